// The text image editor: in-place edits and copies of shared text images,
// arrays made and dissolved, one undo step, a cancel that leaves the
// document as it was, the alignment buttons' enabling and values, the text
// box's background and the dialog's font.
#include "tests/designer/imagetools/ImageToolsFixture.h"

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

using namespace zdm;

namespace {

// Row-major from top-left to bottom-right; the nine-flag strings and the checked-button search
// both follow this order.
const char* const ButtonNames[9] = {
    "btnJustifyLeftTop",    "btnJustifyCenterTop",    "btnJustifyRightTop",
    "btnJustifyLeftCenter", "btnJustifyCenter",       "btnJustifyRightCenter",
    "btnJustifyLeftBottom", "btnJustifyCenterBottom", "btnJustifyRightBottom"};

// A pixel size keeps the text's size independent of screen resolution.
QFont PixelFont(int size) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size);
    return font;
}

} // namespace

// One suspension covers all of SetUp. The text image On at 12 px is generated and set to revision
// 1.0, a 6x4 picture is added, and the saving flag is cleared before the dialog is made.
class TextImageEdit : public ImageToolsFixture {
protected:
    void SetUp() override {
        ImageToolsFixture::SetUp();
        mPanel = MakePanel();
        TUndoSuspension building;
        mSound = mPanel->AddNewSound();
        mMacro = mPanel->AddNewMacro();
        mText = mPanel->AddNewTextImage();
        mText->SetText(QStringLiteral("On"));
        mText->SetFont(PixelFont(12));
        mText->GenerateImage();
        mText->SetRevision(1.0);
        mPicture = mPanel->AddNewImage();
        mPicture->SetGraphic(SolidImage(6, 4, qRgb(10, 20, 200)));
        mPanel->SetNeedsSaving(false);
        mDialog = std::make_unique<TfrmTextImage>();
    }
    void TearDown() override {
        mDialog.reset();
        mPanel.reset();
        ImageToolsFixture::TearDown();
    }
    // A "button" of the panel showing Graphic (a macro command with it as overlay).
    TTouchPanelMacroCommand* Button(TTouchPanelGraphic* Graphic) {
        TUndoSuspension building;
        TTouchPanelMacroCommand* command = mMacro->AddNewMacroCommand(mSound, -1, -1);
        command->SetOverlay(Graphic);
        return command;
    }
    // The dialog answers OK with Text typed in.
    void AnswerText(const QString& Text) {
        // Text is copied into the script because the lambda runs later, inside the modal runner.
        mScript.Text = [Text](TfrmTextImage& d) {
            testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(Text);
            Click(&d, "btnOK");
        };
    }
    void AnswerCancel() {
        mScript.Text = [](TfrmTextImage& d) { Click(&d, "btnCancel"); };
    }

    std::unique_ptr<TPNC_2_8> mPanel;
    TTouchPanelSound* mSound = nullptr;
    TTouchPanelMacro* mMacro = nullptr;
    TTouchPanelTextImage* mText = nullptr;
    TTouchPanelImage* mPicture = nullptr;
    std::unique_ptr<TfrmTextImage> mDialog;
};

// With a single reference, the text image itself is changed: same GUID, a revision above 1.0,
// alpha transparency and a regenerated picture.
TEST_F(TextImageEdit, TextImageUsedOnceIsEditedInPlace) {
    Button(mText);
    ASSERT_EQ(mPanel->GetReferenceCount(mText), 1);
    const QUuid guid = mText->GetGUID();
    AnswerText(QStringLiteral("Off"));
    EXPECT_EQ(mDialog->Edit(mText, mPanel.get(), QString(), false), mText);
    EXPECT_EQ(mText->GetGUID(), guid);
    EXPECT_GT(mText->Revision(), 1.0);
    EXPECT_EQ(mText->GetText(), "Off");
    EXPECT_EQ(mText->GetTransparencyMode(), TTouchPanelImage::tmAlpha);
    EXPECT_TRUE(mText->HasPicture());
}

TEST_F(TextImageEdit, SharedTextImageIsCopiedAndOnlyTheCallerGetsTheCopy) {
    TTouchPanelMacroCommand* mine = Button(mText);
    TTouchPanelMacroCommand* other = Button(mText);
    ASSERT_EQ(mPanel->GetReferenceCount(mText), 2);
    const int images = mPanel->GetImageCount();
    AnswerText(QStringLiteral("Off"));
    // With two references, Edit returns a new copy with its own GUID and the shared font, leaving
    // On untouched. Edit re-points no button; the test moves mine itself, after which each image
    // has one reference.
    auto* copy = qobject_cast<TTouchPanelTextImage*>(mDialog->Edit(mText, mPanel.get(), QString(), false));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, mText);
    EXPECT_NE(copy->GetGUID(), mText->GetGUID());
    EXPECT_EQ(copy->GetText(), "Off");
    EXPECT_EQ(copy->GetFont().pixelSize(), 12); // the shared image's font came with the copy
    EXPECT_EQ(mText->GetText(), "On");
    EXPECT_EQ(mPanel->GetImageCount(), images + 1);
    mine->SetOverlay(copy);
    EXPECT_EQ(other->GetOverlay(), mText);
    EXPECT_EQ(mPanel->GetReferenceCount(mText), 1);
    EXPECT_EQ(mPanel->GetReferenceCount(copy), 1);
}

TEST_F(TextImageEdit, ResultsForPicturesArraysAndEmptiedTexts) {
    TTouchPanelGraphicArray* pair = nullptr;
    {
        TUndoSuspension building;
        pair = mPanel->AddNewGraphicArray(mPicture);
        pair->AddImage(mText);
    }
    Button(pair);
    enum Expect { Picture, NewArrayOfPictureAndText, NewText, None };
    struct Row {
        const char* name;
        TTouchPanelGraphic* original;
        bool arrays;
        const char* typed;
        Expect expect;
    };
    // Counts are taken per row because earlier rows add images. Emptying the text of the one-use
    // [picture, text] array returns the plain picture and removes the text image. An empty new
    // text returns null and adds nothing.
    const Row rows[] = {
        {"plain picture, arrays allowed", mPicture, true, "Hi", NewArrayOfPictureAndText},
        {"plain picture, no arrays", mPicture, false, "Hi", NewText},
        {"no graphic", nullptr, true, "Hi", NewText},
        {"new text emptied", mPicture, true, "", None},
        {"array [picture, text] used once, text emptied", pair, true, "", Picture},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int images = mPanel->GetImageCount();
        const int arrays = mPanel->GetGraphicArrayCount();
        AnswerText(QString::fromLatin1(row.typed));
        TTouchPanelGraphic* result = mDialog->Edit(row.original, mPanel.get(), QString(), row.arrays);
        switch (row.expect) {
        case Picture:
            EXPECT_EQ(result, mPicture);
            EXPECT_EQ(mPanel->GetImageCount(), images - 1); // the emptied text image left the document
            break;
        case NewArrayOfPictureAndText: {
            auto* array = qobject_cast<TTouchPanelGraphicArray*>(result);
            ASSERT_NE(array, nullptr);
            ASSERT_EQ(array->GetImageCount(), 2);
            EXPECT_EQ(array->GetImage(0), mPicture);
            auto* text = qobject_cast<TTouchPanelTextImage*>(array->GetImage(1));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText(), row.typed);
            EXPECT_EQ(mPanel->GetImageCount(), images + 1);
            EXPECT_EQ(mPanel->GetGraphicArrayCount(), arrays + 1);
            break;
        }
        case NewText: {
            auto* text = qobject_cast<TTouchPanelTextImage*>(result);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetText(), row.typed);
            EXPECT_EQ(mPanel->GetImageCount(), images + 1);
            EXPECT_EQ(mPanel->GetGraphicArrayCount(), arrays);
            break;
        }
        case None:
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(mPanel->GetImageCount(), images);
            break;
        }
    }
}

TEST_F(TextImageEdit, OneUndoRemovesTheNewTextImageAndItsArray) {
    Button(mPicture);
    mPanel->SetNeedsSaving(false);
    const int images = mPanel->GetImageCount();
    const int arrays = mPanel->GetGraphicArrayCount();
    AnswerText(QStringLiteral("Two\nlines"));
    auto* array =
        qobject_cast<TTouchPanelGraphicArray*>(mDialog->Edit(mPicture, mPanel.get(), QString(), true));
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(mPanel->NeedsSaving());
    ASSERT_TRUE(Undo->CanRevert());
    // A single Revert removes both the new text image and its array and leaves nothing more to
    // revert, so the whole edit was one undo step.
    Undo->Revert();
    EXPECT_EQ(mPanel->GetImageCount(), images);
    EXPECT_EQ(mPanel->GetGraphicArrayCount(), arrays);
    EXPECT_FALSE(Undo->CanRevert());
}

TEST_F(TextImageEdit, CancelLeavesTheDocumentCleanWithNoUndoStep) {
    Button(mText);
    Button(mText); // shared: a copy would be made
    struct Row {
        const char* name;
        TTouchPanelGraphic* original;
        bool arrays;
    };
    const Row rows[] = {
        {"new text image for a picture", mPicture, true},
        {"copy of a shared text image", mText, true},
        {"text image edited in place", nullptr, false},
    };
    TTouchPanelTextImage* single = nullptr;
    {
        TUndoSuspension building;
        single = mPanel->AddNewTextImage();
        single->SetText(QStringLiteral("Solo"));
    }
    Button(single);
    mPanel->SetNeedsSaving(false);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The third row's null original selects single, which has one button and would be edited
        // in place; mText has two, so it would be copied.
        TTouchPanelGraphic* original = row.original ? row.original : single;
        const int images = mPanel->GetImageCount();
        QString shown;
        mScript.Text = [&shown](TfrmTextImage& d) {
            shown = testsupport::FindControl<QTextEdit>(&d, "txtImageText")->toPlainText();
            Click(&d, "btnCancel");
        };
        EXPECT_EQ(mDialog->Edit(original, mPanel.get(), QStringLiteral("Default"), row.arrays), original);
        EXPECT_EQ(mPanel->GetImageCount(), images);
        EXPECT_FALSE(mPanel->NeedsSaving());
        EXPECT_FALSE(Undo->CanRevert());
        // The dialog shows the default text only for a picture; a text image shows its own text.
        EXPECT_EQ(shown, row.original == mPicture ? "Default"
                                                  : qobject_cast<TTouchPanelTextImage*>(original)->GetText());
    }
    EXPECT_EQ(single->GetText(), "Solo");
}

TEST_F(TextImageEdit, AlignmentButtonsEnableByLinesAndEnlargements) {
    struct Row {
        const char* name;
        const char* text;
        int width;
        int height;
        const char* enabled;     // nine flags, left-top to right-bottom
        bool clearWidth = false; // the width box's text then deleted
    };
    // One line with no enlargement enables only the centre button. A width or a second line
    // enables the middle row, a height enables the middle column, and both enable all nine.
    // Deleting the width text counts as no width.
    const Row rows[] = {
        {"one line, no enlargement", "One", 0, 0, "000010000"},
        {"width 10", "One", 10, 0, "000111000"},
        {"two lines", "One\nTwo", 0, 0, "000111000"},
        {"height 5", "One", 0, 5, "010010010"},
        {"width and height", "One", 10, 5, "111111111"},
        {"width typed away", "One", 10, 0, "000010000", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString enabled;
        mScript.Text = [&](TfrmTextImage& d) {
            testsupport::FindControl<QTextEdit>(&d, "txtImageText")
                ->setPlainText(QString::fromLatin1(row.text));
            testsupport::FindControl<QSpinBox>(&d, "UpDownWidthEnlargement")->setValue(row.width);
            testsupport::FindControl<QSpinBox>(&d, "UpDownHeightEnlargement")->setValue(row.height);
            if (row.clearWidth) {
                auto* edit = testsupport::FindControl<QLineEdit>(&d, "txtWidthEnlargement");
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
            }
            for (const char* name : ButtonNames)
                enabled += testsupport::FindControl<QAbstractButton>(&d, name)->isEnabled() ? u'1' : u'0';
            Click(&d, "btnCancel");
        };
        TTouchPanelTextImage* image = mText;
        // Cancel makes EditTextImage return false.
        EXPECT_FALSE(mDialog->EditTextImage(image, true));
        EXPECT_EQ(enabled, row.enabled);
    }
}

TEST_F(TextImageEdit, AlignmentValuesRoundTripThroughTheButtons) {
    struct Row {
        uint32_t value;
        const char* button; // none: no button down
        Qt::Alignment shown;
    };
    // Each value is paired with the button it must check and with the horizontal alignment the
    // text box shows. Value 0 checks no button and shows left alignment, and OK keeps every value
    // unchanged.
    const Row rows[] = {
        {0x8100, "btnJustifyLeftTop", Qt::AlignLeft},      {0x8004, "btnJustifyCenterTop", Qt::AlignHCenter},
        {0x9000, "btnJustifyRightTop", Qt::AlignRight},    {0x10100, "btnJustifyLeftCenter", Qt::AlignLeft},
        {0x10004, "btnJustifyCenter", Qt::AlignHCenter},   {0x11000, "btnJustifyRightCenter", Qt::AlignRight},
        {0x101, "btnJustifyLeftBottom", Qt::AlignLeft},    {0x5, "btnJustifyCenterBottom", Qt::AlignHCenter},
        {0x1001, "btnJustifyRightBottom", Qt::AlignRight}, {0, nullptr, Qt::AlignLeft},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        {
            TUndoSuspension building;
            mText->SetAlignment(row.value);
        }
        QString down;
        Qt::Alignment shown;
        mScript.Text = [&](TfrmTextImage& d) {
            for (const char* name : ButtonNames)
                if (testsupport::FindControl<QAbstractButton>(&d, name)->isChecked())
                    down = QString::fromLatin1(name);
            auto* box = testsupport::FindControl<QTextEdit>(&d, "txtImageText");
            shown = box->document()->defaultTextOption().alignment();
            Click(&d, "btnOK");
        };
        TTouchPanelTextImage* image = mText;
        EXPECT_TRUE(mDialog->EditTextImage(image, true));
        EXPECT_EQ(down, row.button ? QString::fromLatin1(row.button) : QString());
        EXPECT_EQ(shown, row.shown);
        EXPECT_EQ(mText->GetAlignment(), row.value);
        EXPECT_EQ(ToQtAlignment(row.value) & Qt::AlignHorizontal_Mask, row.shown);
    }
}

TEST_F(TextImageEdit, FontColourSetsTheBackgroundAndTheFontStaysBetweenCalls) {
    // Reads the text box's base colour without alpha, which the dialog sets from the font colour.
    auto base = [](TfrmTextImage& d) {
        return testsupport::FindControl<QTextEdit>(&d, "txtImageText")
                   ->palette()
                   .color(QPalette::Base)
                   .rgb() &
               0xFFFFFF;
    };
    struct Row {
        const char* name;
        TColor colour;
        QRgb background;
    };
    // White and yellow fonts get a 0x404040 background, and black and dark blue fonts a white one.
    // The last row leaves dark blue in place for the checks below.
    const Row rows[] = {{"white font", 0xFFFFFF, 0x404040},
                        {"black font", 0x000000, 0xFFFFFF},
                        {"yellow font", 0x00FFFF, 0x404040},
                        {"dark blue font", 0x800000, 0xFFFFFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            TUndoSuspension building;
            mText->SetFontColour(row.colour);
        }
        QRgb seen = 0;
        mScript.Text = [&](TfrmTextImage& d) {
            seen = base(d);
            Click(&d, "btnCancel");
        };
        TTouchPanelTextImage* image = mText;
        mDialog->EditTextImage(image, true);
        EXPECT_EQ(seen, row.background);
    }

    // Without the shared colour dialog the swatch does nothing; with it the
    // chosen colour is applied.
    ASSERT_EQ(ColorDialog, nullptr);
    QColorDialog colours;
    mScript.Colour = [](QColorDialog& d) {
        d.setCurrentColor(QColor(255, 255, 255));
        d.accept();
    };
    const QFont big(QStringLiteral("DejaVu Sans"), 48);
    QFont chosen;
    mScript.Font = [&](QFontDialog& d) {
        d.setCurrentFont(big);
        chosen = d.currentFont();
        d.accept();
    };
    QRgb before = 0, after = 0;
    int runsWithout = 0;
    int minimumHeight = 0;
    mScript.Text = [&](TfrmTextImage& d) {
        const int runs = mScript.Runs;
        auto* swatch = testsupport::FindControl<QWidget>(&d, "ShapeTextColour");
        MouseClick(swatch, QPoint(2, 2));
        // The modal runs counted around the first click show that the swatch opened nothing while
        // ColorDialog was null.
        runsWithout = mScript.Runs - runs;
        before = base(d);
        // The colour dialog is exposed only for the second click, where white is chosen and the
        // background turns 0x404040.
        ColorDialog = &colours;
        MouseClick(swatch, QPoint(2, 2));
        ColorDialog = nullptr;
        after = base(d);
        Click(&d, "btnFont");
        minimumHeight = d.minimumHeight();
        testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(QStringLiteral("Big"));
        Click(&d, "btnOK");
    };
    TTouchPanelTextImage* image = mText;
    ASSERT_TRUE(mDialog->EditTextImage(image, true));
    EXPECT_EQ(runsWithout, 0);
    EXPECT_EQ(before, 0xFFFFFFu); // the last row's dark blue
    EXPECT_EQ(after, 0x404040u);
    EXPECT_EQ(mText->GetFontColour(), 0xFFFFFF);
    EXPECT_EQ(chosen.pointSize(), 48);
    EXPECT_EQ(mText->GetFont(), chosen);
    // After the 48-point font, the dialog's minimum height fits at least two lines of it and
    // exceeds 180.
    EXPECT_GE(minimumHeight, 2 * QFontMetrics(chosen).height());
    EXPECT_GT(minimumHeight, 180);

    // A new text image without the apply flag starts with the dialog's font.
    QFont kept;
    mScript.Text = [&](TfrmTextImage& d) {
        kept = testsupport::FindControl<QTextEdit>(&d, "txtImageText")->font();
        testsupport::SaveScreenshot(&d, QStringLiteral("TextImageDialog"));
        Click(&d, "btnCancel");
    };
    // Cancel is used here, so only the text box's starting font is checked: it must be the font
    // chosen in the previous call.
    mDialog->Edit(mPicture, mPanel.get(), QStringLiteral("Label"), false);
    EXPECT_EQ(kept, chosen);
}
