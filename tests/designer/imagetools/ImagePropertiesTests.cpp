// The image properties frame: refreshes, sizes, loading and saving through
// the file dialog seam, the internal type conversions with the JPEG
// question, transparency choices, the display check boxes, the text image
// and clipping buttons; and the start-up's shared dialogs.
#include "tests/designer/imagetools/ImageToolsFixture.h"

#include "designer/mainwindow/MainForm.h"
#include "designer/seams/ShellInterfaces.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QImageWriter>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <optional>

using namespace zdm;

namespace {

// Encodes the image into memory through QImageWriter. A quality of -1 leaves the writer's default,
// and a failed write leaves the array empty.
QByteArray Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

// The ASSERT inside this void helper returns only from the helper, not from the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, so a comparison against it fails instead
// of crashing.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts to RGB32 and compares only the low 24 bits, so alpha is ignored. The scan stops at the
// first matching pixel.
bool HasColour(const QImage& image, QRgb colour) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

} // namespace

// Builds a 6x4 image named Logo under an undo suspension, then clears its modified flag and the
// panel's saving flag, so every test starts clean. The frame is sized and shown so visibility and
// geometry checks have real values.
class ImagePropertiesFrame : public ImageToolsFixture {
protected:
    void SetUp() override {
        ImageToolsFixture::SetUp();
        ASSERT_TRUE(mDir.isValid());
        mPanel = MakePanel();
        {
            TUndoSuspension building;
            mImage = mPanel->AddNewImage();
            mImage->SetNameField(QStringLiteral("Logo"));
            mImage->SetGraphic(SolidImage(6, 4, qRgb(200, 40, 10)));
            mImage->SetModified(false);
        }
        mPanel->SetNeedsSaving(false);
        mFrame = std::make_unique<TFrameImageProperties>();
        mFrame->Init(mPanel.get());
        mFrame->resize(400, 720);
        mFrame->show();
    }
    void TearDown() override {
        mFrame.reset();
        mPanel.reset();
        ImageToolsFixture::TearDown();
    }
    QString Field(const char* name) {
        return testsupport::FindControl<QLineEdit>(mFrame.get(), name)->text();
    }
    // Matches the action's text exactly in the internal type menu. A missing entry records a
    // failure and yields null.
    QAction* MenuEntry(const char* text) {
        auto* menu = testsupport::FindControl<QMenu>(mFrame.get(), "mnuInternalImageType");
        for (QAction* a : menu->actions())
            if (a->text() == QLatin1String(text)) return a;
        ADD_FAILURE() << text;
        return nullptr;
    }
    // Every test file lives in the temporary directory, which is removed with the fixture.
    QString Path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir mDir;
    std::unique_ptr<TPNC_2_8> mPanel;
    TTouchPanelImage* mImage = nullptr;
    std::unique_ptr<TFrameImageProperties> mFrame;
};

TEST_F(ImagePropertiesFrame, SameUnchangedImageRefreshesOnceAndAChangedOneAgain) {
    mFrame->ShowImage(mImage);
    EXPECT_EQ(Field("txtImageWidth"), "6");
    EXPECT_EQ(Field("txtImageHeight"), "4");
    EXPECT_EQ(Field("txtImageSize"), QString::number(mImage->GetSize()));
    EXPECT_TRUE(MenuEntry("PNG")->isChecked());
    auto* width = testsupport::FindControl<QLineEdit>(mFrame.get(), "txtImageWidth");
    // Writing stale text into the width field shows whether the second ShowImage of the same
    // unmodified image refilled it; the expectation is that it did not.
    width->setText(QStringLiteral("stale"));
    mFrame->ShowImage(mImage);
    EXPECT_EQ(Field("txtImageWidth"), "stale");
    mImage->SetTransparentColour(0x00FF00);
    ASSERT_TRUE(mImage->GetModified());
    // Setting a transparent colour marks the image modified, so showing it again must refresh. The
    // preview is the logical display plus 2 pixels each way.
    mFrame->ShowImage(mImage);
    EXPECT_EQ(Field("txtImageWidth"), "6");
    EXPECT_EQ(testsupport::FindControl<QWidget>(mFrame.get(), "Preview")->size(),
              QSize(mPanel->GetLogicalDisplayWidth() + 2, mPanel->GetLogicalDisplayHeight() + 2));

    TTouchPanelImage* empty = nullptr;
    {
        TUndoSuspension building;
        empty = mPanel->AddNewImage();
    }
    // An image with no graphic shows a width and height of 0.
    mFrame->ShowImage(empty);
    EXPECT_EQ(Field("txtImageWidth"), "0");
    EXPECT_EQ(Field("txtImageHeight"), "0");
}

TEST_F(ImagePropertiesFrame, FillingTheControlsNeverWritesToTheImage) {
    {
        TUndoSuspension building;
        QImage alpha(5, 5, QImage::Format_ARGB32);
        alpha.fill(qRgba(0, 0, 255, 100));
        mImage->SetGraphic(alpha);
        mImage->SetTransparencyMode(TTouchPanelImage::tmTransparentColour);
        mImage->SetTransparentColour(0x123456);
    }
    // Modes are set under suspension, and the loop ends on mode 1, which the final check expects
    // to show as the transparent-colour radio button.
    for (int mode : {1, 2, 0, 1}) {
        SCOPED_TRACE(mode);
        {
            TUndoSuspension building;
            mImage->SetTransparencyMode(mode);
        }
        mPanel->SetNeedsSaving(false);
        // Showing null first gets around the frame skipping the same unchanged image, so every
        // pass truly refills the controls. Filling must not change the mode, add an undo step or
        // set the saving flag.
        mFrame->ShowImage(nullptr);
        mFrame->ShowImage(mImage);
        EXPECT_EQ(mImage->GetTransparencyMode(), mode);
        EXPECT_FALSE(Undo->CanRevert());
        EXPECT_FALSE(mPanel->NeedsSaving());
    }
    EXPECT_TRUE(testsupport::FindControl<QRadioButton>(mFrame.get(), "optTransparentColour")->isChecked());
}

TEST_F(ImagePropertiesFrame, TransparencyChoicesFollowTheAvailableModes) {
    struct Row {
        QList<int> modes;
        bool colour;
        bool alpha;
    };
    // By these rows, the colour choice is enabled exactly when mode 1 is available and alpha
    // exactly when mode 2 is; {0} alone enables neither.
    const Row rows[] = {
        {{0, 2}, false, true}, {{0, 1}, true, false}, {{0, 1, 2}, true, true}, {{0}, false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(row.modes.begin(), row.modes.end())));
        const TTransparencyChoices c = TransparencyChoicesEnabled(row.modes);
        EXPECT_EQ(c.TransparentColour, row.colour);
        EXPECT_EQ(c.Alpha, row.alpha);
    }
    // An opaque picture offers no alpha; one with an alpha channel does, and
    // the user's choices change the mode, the swatch the colour.
    {
        TUndoSuspension building;
        // An RGB32 picture has no alpha channel, so the alpha radio button is disabled while
        // transparent colour stays enabled.
        mImage->SetGraphic(SolidImage(6, 4, qRgb(200, 40, 10)).convertToFormat(QImage::Format_RGB32));
    }
    mFrame->ShowImage(mImage);
    auto* alpha = testsupport::FindControl<QRadioButton>(mFrame.get(), "optTransparencyAlpha");
    EXPECT_FALSE(alpha->isEnabled());
    EXPECT_TRUE(testsupport::FindControl<QRadioButton>(mFrame.get(), "optTransparentColour")->isEnabled());
    {
        TUndoSuspension building;
        QImage picture(5, 5, QImage::Format_ARGB32);
        picture.fill(qRgba(0, 0, 255, 100));
        mImage->SetGraphic(picture);
    }
    // UpdateProperties refreshes the controls of the image already shown, enabling alpha for the
    // new ARGB picture.
    mFrame->UpdateProperties();
    EXPECT_TRUE(alpha->isEnabled());
    alpha->click();
    EXPECT_EQ(mImage->GetTransparencyMode(), TTouchPanelImage::tmAlpha);
    Click(mFrame.get(), "optTransparentColour");
    EXPECT_EQ(mImage->GetTransparencyMode(), TTouchPanelImage::tmTransparentColour);

    // The shared ColorDialog pointer is set only for the swatch click and reset before the local
    // dialog is destroyed. Choosing QColor(0, 255, 0) stores 0x00FF00.
    QColorDialog colours;
    ColorDialog = &colours;
    mScript.Colour = [](QColorDialog& d) {
        d.setCurrentColor(QColor(0, 255, 0));
        d.accept();
    };
    MouseClick(testsupport::FindControl<QWidget>(mFrame.get(), "ctrlTransparentColour"), QPoint(3, 3));
    ColorDialog = nullptr;
    EXPECT_EQ(mImage->GetTransparentColour(), 0x00FF00);
}

TEST_F(ImagePropertiesFrame, LoadNamesUnnamedImagesAndAFileThatFailsChangesNothing) {
    WriteFile(Path("logo.final.png"), Encoded(SolidImage(7, 3, qRgb(1, 2, 3)), "PNG"));
    // A file that opens like a PNG but holds no picture, used to make the load fail.
    WriteFile(Path("broken.png"), QByteArray("\x89PNG not a picture at all", 25));
    struct Row {
        const char* name;
        const char* file;
        const char* before;
        const char* after;
        int width;
        bool error;
    };
    // An unnamed image takes the file name up to its first dot, so logo.final.png gives logo. A
    // named image keeps its name. The corrupt file keeps width 6, shows one message box and leaves
    // the picture bytes untouched.
    const Row rows[] = {
        {"unnamed image takes the file's name", "logo.final.png", "", "logo", 7, false},
        {"named image keeps its name", "logo.final.png", "Mine", "Mine", 7, false},
        {"corrupt file", "broken.png", "", "", 6, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            TUndoSuspension building;
            mImage->SetNameField(QString::fromLatin1(row.before));
            mImage->SetGraphic(SolidImage(6, 4, qRgb(200, 40, 10)));
        }
        // The bytes are taken before loading so a failed load can be checked to have changed
        // nothing.
        const QByteArray bytes = mImage->GetPicture()->SaveToBytes();
        mFrame->ShowImage(nullptr);
        mFrame->ShowImage(mImage);
        // Boxes are cleared on every row, so the count checked belongs to this row alone.
        mBoxes->Clear();
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(Path(row.file));
        Click(mFrame.get(), "btnLoadImage");
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests()[0].kind, platform::FileDialogKind::Open);
        EXPECT_EQ(files.Requests()[0].title, "Load image");
        // The filter is a '|'-separated list of description and pattern pairs, with patterns
        // joined by ';'.
        EXPECT_EQ(files.Requests()[0].filter,
                  "Images (*.png, *.bmp, *.jpeg, *.gif)|*.BMP;*.PNG;*.JPEG;*.JPG;*.GIF|Windows Bitmap|*.BMP|"
                  "PNG Image|*.PNG|JPEG Image|*.JPEG;*.JPG|GIF Image|*.GIF");
        EXPECT_EQ(mImage->NameRaw(), row.after);
        EXPECT_EQ(mImage->GetWidth(), row.width);
        EXPECT_EQ(Field("txtImageWidth"), QString::number(row.width));
        EXPECT_EQ(mBoxes->Boxes().size(), row.error ? 1u : 0u);
        if (row.error) {
            EXPECT_EQ(mImage->GetPicture()->SaveToBytes(), bytes);
        }
    }
}

TEST_F(ImagePropertiesFrame, SaveWritesThePicturesOwnBytesInItsFormat) {
    const QByteArray jpeg = Encoded(SolidImage(8, 8, qRgb(90, 90, 200)), "JPEG", 70);
    WriteFile(Path("photo.jpg"), jpeg);
    struct Row {
        const char* name;
        const char* source; // a file to load first, or none
        const char* ext;
        const char* filter;
    };
    // The PNG row expects the picture's own saved bytes. The JPEG row loads photo.jpg first and
    // expects the written file to equal it byte for byte, so it is not re-encoded. Rows run in
    // this order, so only the second sees the loaded JPEG.
    const Row rows[] = {
        {"PNG", nullptr, "png", "Portable Network Graphics (*.png)|*.png"},
        {"JPEG as loaded", "photo.jpg", "jpg", "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.source) {
            TUndoSuspension building;
            mImage->LoadFromFile(Path(row.source));
        }
        mFrame->ShowImage(nullptr);
        mFrame->ShowImage(mImage);
        platform::RecordingFileDialogAnswerer files;
        // The .out extension checks that the bytes go to exactly the path returned, whatever its
        // extension.
        const QString target = Path(row.name) + QStringLiteral(".out");
        files.QueueAnswer(target);
        Click(mFrame.get(), "btnSaveImage");
        ASSERT_EQ(files.Requests().size(), 1u);
        const platform::FileDialogRequest& r = files.Requests()[0];
        EXPECT_EQ(r.kind, platform::FileDialogKind::Save);
        EXPECT_EQ(r.title, "Save image");
        EXPECT_EQ(r.fileName, "Logo");
        EXPECT_EQ(r.defaultExt, row.ext);
        EXPECT_EQ(r.filter, row.filter);
        EXPECT_TRUE(r.overwritePrompt);
        EXPECT_EQ(ReadFile(target), row.source ? jpeg : mImage->GetPicture()->SaveToBytes());
    }
}

TEST_F(ImagePropertiesFrame, InternalTypeConversionsAndTheJpegQuestion) {
    const QImage source = SolidImage(6, 4, qRgb(200, 40, 10));
    const QByteArray at80 = Encoded(source.convertToFormat(QImage::Format_RGB32), "JPEG", 80);
    // The 80 and 95 encodings must differ, so matching at80 proves the answered quality was used
    // instead of the suggested 95.
    ASSERT_NE(at80, Encoded(source.convertToFormat(QImage::Format_RGB32), "JPEG", 95));
    struct Row {
        const char* name;
        const char* entry;
        std::optional<QString> answer; // for the JPEG question; nullopt cancels
        TGraphicClass after;
        bool error;
    };
    // The prompt asks for 1..100. Cancel keeps PNG silently, while abc, 0 and 101 keep PNG and
    // show one message box. Bitmap asks nothing.
    const Row rows[] = {
        {"JPEG 80", "JPEG", QStringLiteral("80"), gcJPEG, false},
        {"JPEG cancelled", "JPEG", std::nullopt, gcPNG, false},
        {"JPEG not a number", "JPEG", QStringLiteral("abc"), gcPNG, true},
        {"JPEG quality 0", "JPEG", QStringLiteral("0"), gcPNG, true},
        {"JPEG quality 101", "JPEG", QStringLiteral("101"), gcPNG, true},
        {"Bitmap", "Bitmap", std::nullopt, gcBitmap, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            TUndoSuspension building;
            // Each row restores a PNG picture first, so every conversion starts from the same
            // source.
            mImage->SetGraphic(source, gcPNG);
        }
        mFrame->ShowImage(nullptr);
        mFrame->ShowImage(mImage);
        mBoxes->Clear();
        platform::RecordingInputAnswerer answers;
        if (row.answer)
            answers.QueueAnswer(*row.answer);
        else
            answers.QueueCancel();
        MenuEntry(row.entry)->trigger();
        if (QLatin1String(row.entry) == QLatin1String("JPEG")) {
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].caption, "JPEG Conversion");
            EXPECT_EQ(answers.Requests()[0].prompt, "Compression factor (1..100): ");
            EXPECT_EQ(answers.Requests()[0].value, "95");
        } else {
            EXPECT_TRUE(answers.Requests().empty());
        }
        EXPECT_EQ(mImage->GetPicture()->GraphicClass(), row.after);
        EXPECT_EQ(mBoxes->Boxes().size(), row.error ? 1u : 0u);
        if (row.after == gcJPEG) {
            EXPECT_EQ(mImage->GetPicture()->SaveToBytes(), at80);
        }
        // Exactly one type entry stays checked, and it matches the picture's class.
        EXPECT_EQ(MenuEntry("JPEG")->isChecked(), row.after == gcJPEG);
        EXPECT_EQ(MenuEntry("Bitmap")->isChecked(), row.after == gcBitmap);
        EXPECT_EQ(MenuEntry("PNG")->isChecked(), row.after == gcPNG);
    }
}

TEST_F(ImagePropertiesFrame, BoundariesCentringAndHashedBackground) {
    mFrame->ShowImage(mImage);
    auto* boundary = testsupport::FindControl<QWidget>(mFrame.get(), "shpImageBoundary");
    auto* preview = testsupport::FindControl<QWidget>(mFrame.get(), "Preview");
    EXPECT_FALSE(boundary->isVisible());
    EXPECT_EQ(boundary->size(), QSize(6, 4));
    Click(mFrame.get(), "chkShowBoundaries");
    EXPECT_TRUE(boundary->isVisible());
    Click(mFrame.get(), "chkCenterImage");
    // The offset is half the spare room each way, so a 102x62 preview would put a 6x4 image at
    // (48, 29). Clicking again returns the boundary to (0, 0).
    const QPoint centred((preview->width() - 6) / 2, (preview->height() - 4) / 2);
    EXPECT_EQ(boundary->pos(), centred);
    EXPECT_EQ(testsupport::FindControl<QWidget>(mFrame.get(), "imgPreview")->pos(), centred);
    Click(mFrame.get(), "chkCenterImage");
    EXPECT_EQ(boundary->pos(), QPoint(0, 0));

    // The default background contains 0xD0D0D0 grey pixels and the hashed one has none. The second
    // click restores the default.
    EXPECT_TRUE(HasColour(preview->grab().toImage(), qRgb(0xD0, 0xD0, 0xD0)));
    Click(mFrame.get(), "chkHashedBackground");
    EXPECT_FALSE(HasColour(preview->grab().toImage(), qRgb(0xD0, 0xD0, 0xD0)));
    Click(mFrame.get(), "chkHashedBackground");

    // For review: a larger PNG, centred, with its boundary.
    {
        TUndoSuspension building;
        // With red 2x and green 3y, the 120x80 gradient peaks at 238 and 237, staying within 255.
        QImage picture(120, 80, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(2 * x, 3 * y, 180, 255));
        mImage->SetGraphic(picture);
    }
    Click(mFrame.get(), "chkCenterImage");
    mFrame->UpdateProperties();
    testsupport::SaveScreenshot(mFrame.get(), QStringLiteral("ImagePropertiesFrame"));
}

TEST_F(ImagePropertiesFrame, TextImageAndClippingUseTheSharedDialogs) {
    TfrmTextImage textDialog;
    TfrmDefineClipPolygon clipDialog;
    frmTextImage = &textDialog;
    // The frame uses these shared form pointers, so they are set before the clicks and cleared
    // before the local dialogs are destroyed.
    frmDefineClipPolygon = &clipDialog;
    mFrame->ShowImage(mImage);

    mScript.Clip = [](TfrmDefineClipPolygon& d) {
        QWidget* box = testsupport::FindControl<QWidget>(&d, "PaintBox");
        for (QPoint p : {QPoint(0, 0), QPoint(5, 0), QPoint(2, 3)})
            MouseClick(box, QPoint(p.x() * 8 + 1, p.y() * 8 + 1));
        Click(&d, "btnOK");
    };
    Click(mFrame.get(), "btnImageClipping");
    EXPECT_EQ(mImage->GetClippingPolygon(), TPolygon({{0, 0}, {5, 0}, {2, 3}}));

    const int images = mPanel->GetImageCount();
    mScript.Text = [](TfrmTextImage& d) {
        testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(QStringLiteral("Hi"));
        Click(&d, "btnOK");
    };
    Click(mFrame.get(), "btnTextImage");
    // The text image button adds one image to the panel, and the frame now shows it, with the
    // width field following its size.
    auto* text = qobject_cast<TTouchPanelTextImage*>(mFrame->GetImage());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hi");
    EXPECT_EQ(mPanel->GetImageCount(), images + 1);
    EXPECT_EQ(Field("txtImageWidth"), QString::number(text->GetWidth()));
    frmTextImage = nullptr;
    frmDefineClipPolygon = nullptr;
}

// The shared forms are created in registration order under the owner and can be found by name.
// Destroying the owner nulls both pointers, so they follow the forms' lifetime.
TEST(ImageToolsStartup, SharedDialogsAreMadeOnceInOrderAndGoWithTheirOwner) {
    RegisterTextImageDialog();
    RegisterClipPolygonDialog();
    auto owner = std::make_unique<QWidget>();
    CreateSharedForms(owner.get());
    ASSERT_NE(frmTextImage, nullptr);
    ASSERT_NE(frmDefineClipPolygon, nullptr);
    EXPECT_EQ(FindSharedForm(QStringLiteral("frmTextImage")), frmTextImage);
    EXPECT_EQ(FindSharedForm(QStringLiteral("frmDefineClipPolygon")), frmDefineClipPolygon);
    EXPECT_EQ(frmTextImage->parentWidget(), owner.get());
    EXPECT_EQ(frmDefineClipPolygon->parentWidget(), owner.get());
    const QObjectList children = owner->children();
    EXPECT_LT(children.indexOf(frmTextImage), children.indexOf(frmDefineClipPolygon));
    owner.reset();
    EXPECT_EQ(frmTextImage, nullptr);
    EXPECT_EQ(frmDefineClipPolygon, nullptr);
}
