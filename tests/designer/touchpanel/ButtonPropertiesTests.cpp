// The touch-panel designer's button frame and the page and button frames'
// handlers on the real window (offscreen): what the frame shows of the
// focused button and that filling writes nothing back, the long-press label
// in both designers and locales, typed overlay offsets, zones and "Global"
// with the selection rule (the volume box frame's controls too), fonts,
// colours, the class menu's openers; and the frames' action boxes: which
// object each shows, drops on them, and a screenshot for review.
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/imagetools/ColourSwatch.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "model/IRStream.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/PanelSound.h"
#include "platform/ModalDialog.h"
#include "tests/designer/touchpanel/PageDesignerFixture.h"
#include "tests/support/WidgetSupport.h"

#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace zdm;

namespace {

// Restores the default locale a test changes.
class TLocaleScope {
public:
    // The member initializer stores the current default locale before the body replaces it, so the
    // destructor can put it back.
    explicit TLocaleScope(const QLocale& Locale) : mOld(QLocale()) { QLocale::setDefault(Locale); }
    // Scopes must end in reverse order: the per-row scope in the long-press test ends inside the
    // fixture's English scope, and each one restores the locale that was default when it began.
    ~TLocaleScope() { QLocale::setDefault(mOld); }

private:
    // The default locale that was in force when this scope was made.
    QLocale mOld;
};

} // namespace

// Adds two things to the page designer fixture: the modal runner is restored after each test, and
// English (US) is the default locale, so the frame's texts match the expected strings.
class ButtonPropertiesFixture : public PageDesignerFixture {
protected:
    void SetUp() override {
        PageDesignerFixture::SetUp();
        // Tests replace the runner with SetModalRunner to answer dialogs without showing them.
        // TearDown puts this saved runner back.
        mOldRunner = platform::GetModalRunner();
        // Held in a unique_ptr so that TearDown can end the scope before the base fixture tears
        // the window down.
        mEnglish = std::make_unique<TLocaleScope>(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        // The runner goes back first. A runner left over from a test would capture locals of that
        // finished test.
        platform::SetModalRunner(mOldRunner);
        // The colour test points ColorDialog at a dialog on its own stack. Resetting it here keeps
        // it from dangling into the next test.
        ColorDialog = nullptr;
        // Ending the scope restores the locale that was default before SetUp.
        mEnglish.reset();
        PageDesignerFixture::TearDown();
    }
    // A button of the page, focused as a click on it does.
    TTouchPanelButton* FocusNewButton(const QRect& Bounds = QRect(20, 20, 40, 30)) {
        // AddButton also calls MaintainUndo, so the new button is one undo group of its own.
        TTouchPanelButton* button = AddButton(Bounds);
        // Focusing the control is what fills the button frame with this button's values.
        w->FocusDesignerControl(Ctrl(button));
        return button;
    }
    // Makes a command wrapper from an IR stream and adds it to the document. Name and Category
    // come back in an action box's status tip as "Name - Category", for example "Power - TV".
    TTouchPanelCommandWrapper* Wrapper(const QString& Name, const QString& Category = {}) {
        TIRStream stream;
        // Every wrapper made here gets the same code. Tests tell the wrappers apart by name and
        // pointer only.
        stream.SetHexCode(QStringLiteral("0000 006D 0002 0000 0157 00AC 0015 0689"));
        stream.SetName(Name);
        stream.SetCategory(Category);
        return Doc()->AddNewCommand(&stream);
    }
    // The user picks entry Index of List.
    static void Choose(QComboBox* List, int Index) {
        // setCurrentIndex alone does not emit activated, which Qt sends only for user picks. The
        // signal is emitted by hand so the frame's handlers run as they would for a real choice.
        List->setCurrentIndex(Index);
        emit List->activated(Index);
    }
    // The user types Text over the edit's content (the edit has the focus).
    void Type(QLineEdit* Edit, const QString& Text) {
        // Activating the host first means setFocus gives real keyboard focus. The offset test
        // asserts hasFocus after typing.
        QApplication::setActiveWindow(host.get());
        Edit->setFocus(Qt::MouseFocusReason);
        // Selecting everything makes the typed text replace the old content instead of being
        // inserted into it.
        Edit->selectAll();
        // Keys go one by one, so the edit's change handlers run for each character, as they do for
        // real typing.
        QTest::keyClicks(Edit, Text);
    }
    // Paired with Unmodify and UndoMark, this proves that an action changed nothing: the flag
    // stays clear and the undo position stays the same.
    bool Modified() const { return Doc()->NeedsSaving(); }
    void Unmodify() { Doc()->SetNeedsSaving(false); }
    // Drags Object onto Box and waits for the queued effect.
    bool Drop(TActionBox* Box, TZDMObject* Object) {
        // The drag is built as though it came from the resources list view, carrying one object.
        TZDMDragObject drag(w->ListViewResources);
        drag.SetZDMObject(Object);
        // Returns false without dropping when the box refuses the object on drag-over. The refusal
        // tests rely on this.
        if (!w->ActionDragOver(Box, &drag)) return false;
        // The drop point (10, 10) lies inside every box used here.
        w->ActionDragDrop(Box, &drag, QPoint(10, 10));
        // The drop's effect is queued. Waiting up to five seconds for the queue to empty lets the
        // caller check the result right away. A timeout is recorded as a failure, but the function
        // still returns true.
        EXPECT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
        return true;
    }

private:
    // The runner that was active before SetUp, restored in TearDown.
    platform::ModalRunner mOldRunner;
    // Keeps English (US) the default locale for the whole test.
    std::unique_ptr<TLocaleScope> mEnglish;
};

using ButtonProperties = ButtonPropertiesFixture;
using ActionBoxFrames = ButtonPropertiesFixture;

// --- filling --------------------------------------------------------------------------------

TEST_F(ButtonProperties, FrameShowsTheFocusedButtonAndWritesNothingBack) {
    // Two named fonts give the font list known entries. They must show up ahead of the final "<New
    // font>" entry.
    TTouchPanelFont* big = Doc()->AddNewFont();
    big->SetName(QStringLiteral("Big"));
    TTouchPanelFont* small = Doc()->AddNewFont();
    small->SetName(QStringLiteral("Small"));
    TTouchPanelButton* button = AddButton(QRect(20, 20, 40, 30));
    // Zone 40 is above 31. The zone-type radio buttons are therefore disabled, yet the stored
    // Preamp type must still show as checked.
    button->SetZone(40);
    button->SetZoneType(PreampZone);
    button->SetOverlayLeft(-7);
    button->SetOverlayTop(12);
    // Position 9 must read "1.1s" in this designer. This fits the keypad rows of the long-press
    // test: 0.2s at 0, plus 0.1s per step (0.2 + 0.9).
    button->SetLongPressTime(9);
    button->SetGlobal(true);
    button->SetTextColour(0x0000FF);
    button->SetTextColourActive(0x00FF00);
    button->SetObjectReference(ort_OverlayFont, small);
    TTouchPanelCommandWrapper* power = Wrapper(QStringLiteral("Power"), QStringLiteral("TV"));
    button->SetObjectReference(ort_ShortPress, power);
    // MaintainUndo closes the setup edits into the undo history and Unmodify clears the save flag.
    // After that, the mark shows whether filling the frame added anything.
    MaintainUndo();
    Unmodify();
    const uint64_t mark = UndoMark();

    w->FocusDesignerControl(Ctrl(button));
    ASSERT_TRUE(w->ButtonFrame->isVisibleTo(w));
    // A button with no class shows "(None)".
    EXPECT_EQ(w->txtButtonClass->text(), QStringLiteral("(None)"));
    EXPECT_EQ(w->cmbButtonZone->currentText(), QStringLiteral("40"));
    // A zone type only for zones 0 … 31.
    EXPECT_FALSE(w->optButtonAmpZone->isEnabled());
    EXPECT_TRUE(w->optButtonPreampZone->isChecked());
    EXPECT_EQ(w->txtButtonOverlayX->text(), QStringLiteral("-7"));
    EXPECT_EQ(w->txtButtonOverlayY->text(), QStringLiteral("12"));
    EXPECT_EQ(w->UpDownButtonOverlayX->value(), -7);
    EXPECT_FALSE(w->optButtonAutoOverlayOffset->isChecked());
    EXPECT_EQ(w->LongPressTrackbar->value(), 9);
    EXPECT_EQ(w->lblLongPressInfo->text(), QStringLiteral("1.1s"));
    EXPECT_TRUE(w->optButtonGlobal->isChecked());
    // The shapes are colour swatches, so the cast is needed to read the colour they show.
    EXPECT_EQ(static_cast<TColourSwatch*>(w->ShapeButtonTextColour)->Colour(), TColor(0x0000FF));
    EXPECT_EQ(static_cast<TColourSwatch*>(w->ShapeButtonActiveTextColour)->Colour(), TColor(0x00FF00));
    QStringList fonts;
    // Only the last three entries are compared. Entries ahead of them are not checked.
    for (int i = 0; i < w->cmbButtonFont->count(); ++i) fonts << w->cmbButtonFont->itemText(i);
    EXPECT_EQ(fonts.mid(fonts.size() - 3), (QStringList{QStringLiteral("Big"), QStringLiteral("Small"),
                                                        QStringLiteral("<New font>")}));
    EXPECT_EQ(w->cmbButtonFont->currentText(), QStringLiteral("Small"));
    // The status tip joins the wrapper's name and category with " - ".
    EXPECT_EQ(w->PaintBoxShortPress->statusTip(), QStringLiteral("Power - TV"));
    EXPECT_TRUE(w->PaintBoxLongPress->statusTip().isEmpty());

    // A second button in its place: the frame follows, still without writing.
    TTouchPanelButton* plain = AddButton(QRect(100, 20, 40, 30));
    MaintainUndo();
    Unmodify();
    const uint64_t mark2 = UndoMark();
    w->FocusDesignerControl(Ctrl(plain));
    // A fresh button has zone -1, which the list shows as "(page)" at index 0.
    EXPECT_EQ(w->cmbButtonZone->currentText(), QStringLiteral("(page)"));
    EXPECT_FALSE(w->optButtonPreampZone->isEnabled());
    EXPECT_TRUE(w->optButtonAutoOverlayOffset->isChecked());
    // With no font set, the list selects no entry at all.
    EXPECT_EQ(w->cmbButtonFont->currentIndex(), -1);
    EXPECT_TRUE(w->PaintBoxShortPress->statusTip().isEmpty());
    EXPECT_EQ(UndoMark(), mark2);
    EXPECT_FALSE(Modified());
    // Adding the second button did move the mark. An unchanged mark after focusing therefore
    // really means that no undo step was made.
    EXPECT_NE(mark, mark2);
    // The first button kept everything.
    EXPECT_EQ(button->GetOverlayLeft(), -7);
    EXPECT_EQ(button->GetLongPressTime(), 9);
    EXPECT_EQ(button->GetObjectReference(ort_OverlayFont), small);
}

TEST_F(ButtonProperties, ClassTextNamesGroupAndCaptionWithTheWholeTextAsHintWhenTooWide) {
    // Names a macro flag so that the named class's caption can quote it.
    Doc()->GetMacroFlags()->SetFlagName(3, QStringLiteral("TV on"));
    // When the text fits, the class edit shares this tooltip with the select button.
    w->btnSelectButtonClass->setToolTip(QStringLiteral("Button classes"));
    TTouchPanelButton* button = AddButton(QRect(20, 20, 40, 30));
    struct Row {
        const char* name;
        TButtonClass buttonClass;
        int editWidth;
        QString text;
        bool fits;
    };
    // The expected texts use the captions shown in the rows: class 71 quotes the flag name set
    // above, and class 72 uses its short name.
    const TButtonClass named(TavexClassGroup, 71), unnamed(TavexClassGroup, 72);
    const Row rows[] = {
        {"named flag", named, 400, named.GetGroupName() + QStringLiteral(" / Show \"TV on\""), true},
        {"unnamed flag", unnamed, 400, unnamed.GetGroupName() + QStringLiteral(" / ") + unnamed.GetShortName(), true},
        {"too narrow", named, 30, named.GetGroupName() + QStringLiteral(" / Show \"TV on\""), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixed width decides whether the text fits. At 30 px even the named class's caption
        // is too wide.
        w->txtButtonClass->setFixedWidth(row.editWidth);
        button->SetButtonClass(row.buttonClass);
        // Refocusing refills the edit for the class just set.
        w->FocusDesignerControl(Ctrl(button));
        EXPECT_EQ(w->txtButtonClass->text(), row.text);
        // A caption that is too wide carries the whole text as its tooltip instead.
        EXPECT_EQ(w->txtButtonClass->toolTip(), row.fits ? QStringLiteral("Button classes") : row.text);
        if (!row.fits) {
            // The cursor at the end keeps the end of the clipped text in view.
            EXPECT_EQ(w->txtButtonClass->cursorPosition(), row.text.size());
        }
    }
}

TEST_F(ButtonProperties, LongPressLabelInBothDesignersAndLocales) {
    // A second designer, the amp GUI form, on its own host. The keypad and this form map trackbar
    // positions to different times.
    auto vxHost = std::make_unique<TDesignerTestHost>();
    auto* vx = new TfrmVX_620MV_GUI(vxHost.get());
    // Clear gives a fresh document whose first page is used below.
    vx->TouchPanel()->Clear();
    auto* vxPage = qobject_cast<TTouchPanelPage*>(vx->TouchPanel()->GetPage(0));
    ASSERT_TRUE(vxPage);
    TTouchPanelButton* vxButton = vxPage->AddNewButton();
    // The page is selected first so that the new button has a designer control to focus.
    vx->SelectObject(vxPage);
    vx->FocusDesignerControl(vx->GetDesignerControl(vxButton));
    ASSERT_EQ(vx->GetFocusedButton(), vxButton);
    TTouchPanelButton* button = FocusNewButton();

    struct Row {
        const char* name;
        TfrmTouchPanel* window;
        TTouchPanelButton* button;
        QLocale locale;
        int position;
        const char* label;
    };
    // German writes a comma as the decimal mark. The German rows check that the label still uses a
    // point.
    const QLocale english(QLocale::English, QLocale::UnitedStates), german(QLocale::German, QLocale::Germany);
    const Row rows[] = {
        {"keypad 0", w, button, english, 0, "0.2s"},     {"keypad 15", w, button, english, 15, "1.7s"},
        {"amp gui 0", vx, vxButton, english, 0, "0.3s"}, {"amp gui 15", vx, vxButton, english, 15, "5.0s"},
        // The label writes a point whatever the locale.
        {"keypad 0 de", w, button, german, 0, "0.2s"},   {"keypad 15 de", w, button, german, 15, "1.7s"},
        {"amp gui 0 de", vx, vxButton, german, 0, "0.3s"}, {"amp gui 15 de", vx, vxButton, german, 15, "5.0s"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This scope is nested inside the fixture's English scope and ends with each iteration.
        TLocaleScope locale(row.locale);
        // From the other end, so that the position changes.
        row.window->LongPressTrackbar->setValue(15 - row.position);
        row.window->LongPressTrackbar->setValue(row.position);
        EXPECT_EQ(row.window->lblLongPressInfo->text(), QString::fromLatin1(row.label));
        // The trackbar position is stored on the button as it is: for example, 15 is stored as 15.
        EXPECT_EQ(row.button->GetLongPressTime(), row.position);
    }
    // The rows edited vx's document. Its save flag is cleared here, as the fixture does for w in
    // TearDown.
    vx->TouchPanel()->SetNeedsSaving(false);
}

// --- typed values -------------------------------------------------------------------------

TEST_F(ButtonProperties, TypedOverlayOffsetsAreClampedAndTheEditShowsTheStoredValue) {
    // A new button starts with automatic offsets. Each row checks that typing turns them off.
    TTouchPanelButton* button = FocusNewButton();
    ASSERT_TRUE(button->GetOverlayOffsetAuto());
    struct Row {
        const char* typed;
        int stored;
    };
    // The stored value stays within ±99: 500 becomes 99 and -500 becomes -99. Text that is not a
    // number stores 0, and -5 is kept as typed.
    const Row rows[] = {{"500", 99}, {"-500", -99}, {"abc", 0}, {"-5", -5}};
    for (const bool y : {false, true}) {
        QLineEdit* edit = y ? w->txtButtonOverlayY : w->txtButtonOverlayX;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(y ? "Y " : "X ") + row.typed);
            Type(edit, QString::fromLatin1(row.typed));
            // While the edit holds the focus, its text stays as typed, even though the value is
            // already stored.
            ASSERT_TRUE(edit->hasFocus());
            EXPECT_EQ(y ? button->GetOverlayTop() : button->GetOverlayLeft(), row.stored);
            // An explicit offset switches the automatic centring off, and the box says so.
            EXPECT_FALSE(button->GetOverlayOffsetAuto());
            EXPECT_FALSE(w->optButtonAutoOverlayOffset->isChecked());
            // Leaving the edit shows what the button stores.
            w->PageBox->setFocus(Qt::MouseFocusReason);
            EXPECT_EQ(edit->text(), QString::number(row.stored));
            // Automatic offsets are switched back on so that the next row again sees the switch to
            // explicit.
            button->SetOverlayOffsetAuto(true);
        }
    }
    // The up-down's arrows step from the stored value.
    w->txtButtonOverlayX->setFocus(Qt::MouseFocusReason);
    // The stored value is 10, so one step up must store 11 and show it in the edit.
    Type(w->txtButtonOverlayX, QStringLiteral("10"));
    w->UpDownButtonOverlayX->stepUp();
    EXPECT_EQ(button->GetOverlayLeft(), 11);
    EXPECT_EQ(w->txtButtonOverlayX->text(), QStringLiteral("11"));
    // "Auto" back on.
    w->optButtonAutoOverlayOffset->click();
    EXPECT_TRUE(button->GetOverlayOffsetAuto());
}

// --- zones and "Global" ---------------------------------------------------------------------

TEST_F(ButtonProperties, ZoneListStoresPageZoneOrTheNumberAndTheTypeOfTheRadioButton) {
    TTouchPanelButton* button = FocusNewButton();
    // Index i stands for zone i - 1. Index 96 stores 95 and index 0, "(page)", stores -1.
    Choose(w->cmbButtonZone, 96);
    EXPECT_EQ(button->GetZone(), 95);
    Choose(w->cmbButtonZone, 0);
    EXPECT_EQ(button->GetZone(), -1);
    Choose(w->cmbButtonZone, 4);
    EXPECT_EQ(button->GetZone(), 3);
    // Zone 3 is within 0 … 31, so the type radio buttons are enabled again.
    ASSERT_TRUE(w->optButtonPreampZone->isEnabled());
    w->optButtonPreampZone->click();
    EXPECT_EQ(button->GetZoneType(), PreampZone);
    w->optButtonAmpZone->click();
    EXPECT_EQ(button->GetZoneType(), AmpZone);

    // The page frame: "(none)" is no zone.
    w->FocusDesignerControl(w->PageBox);
    Choose(w->cmbPageZone, 6);
    EXPECT_EQ(page->GetZone(), 5);
    ASSERT_TRUE(w->optPagePreampZone->isEnabled());
    w->optPagePreampZone->click();
    EXPECT_EQ(page->GetZoneType(), PreampZone);
    Choose(w->cmbPageZone, 0);
    EXPECT_EQ(page->GetZone(), -1);
    const bool home = page->GetHomePage();
    // The home-page box toggles whatever the page had before.
    w->optHomePage->click();
    EXPECT_EQ(page->GetHomePage(), !home);
}

TEST_F(ButtonProperties, ZoneOfASelectionGoesToEveryZonedItemAndSkipsTheOthers) {
    TTouchPanelButton* button = AddButton(QRect(20, 20, 40, 30));
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(100, 20, 60, 20));
    // A picture, which has no zone, completes the selection.
    TTouchPanelStaticImage* picture = page->AddNewStaticImage(Doc()->AddNewImage());
    picture->SetBounds(QRect(20, 100, 30, 30));
    MaintainUndo();
    w->SelectObject(page);
    // A plain click selects the volume box. Shift-clicks add the picture and the button, so the
    // button is focused and its frame shows.
    MouseClick(Ctrl(volume), QPoint(5, 5));
    MouseClick(Ctrl(picture), QPoint(5, 5), Qt::ShiftModifier);
    MouseClick(Ctrl(button), QPoint(5, 5), Qt::ShiftModifier);
    ASSERT_EQ(w->SelectedItems().size(), 3);
    ASSERT_TRUE(w->ButtonFrame->isVisibleTo(w));
    // Index 4, zone 3, goes to both zoned items. The picture is passed over without failing.
    Choose(w->cmbButtonZone, 4);
    EXPECT_EQ(button->GetZone(), 3);
    EXPECT_EQ(volume->GetZone(), 3);
    w->optButtonPreampZone->click();
    EXPECT_EQ(button->GetZoneType(), PreampZone);
    EXPECT_EQ(volume->GetZoneType(), PreampZone);

    // One item: only the focused one of the frame's class; the volume box's
    // frame controls edit a focused volume box.
    MouseClick(w->PageBox, QPoint(300, 200));
    MouseClick(Ctrl(volume), QPoint(5, 5));
    ASSERT_LT(w->SelectedItems().size(), 2);
    ASSERT_EQ(w->GetFocusedItem(), volume);
    // The volume box frame's list stores index 8 as zone 7 on the volume box only.
    Choose(w->cmbVolCtrlZone, 8);
    EXPECT_EQ(volume->GetZone(), 7);
    EXPECT_EQ(button->GetZone(), 3);
    // With a volume box focused, the button frame's list leaves both items unchanged.
    Choose(w->cmbButtonZone, 10);
    EXPECT_EQ(volume->GetZone(), 7);
    EXPECT_EQ(button->GetZone(), 3);
    w->optVolCtrlAmpZone->click();
    EXPECT_EQ(volume->GetZoneType(), AmpZone);
    EXPECT_EQ(button->GetZoneType(), PreampZone);
}

TEST_F(ButtonProperties, GlobalActsOnlyOnAFocusedItemOfItsFramesClass) {
    TTouchPanelButton* button = AddButton(QRect(20, 20, 40, 30));
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(100, 20, 60, 20));
    MaintainUndo();
    w->SelectObject(page);
    w->FocusDesignerControl(Ctrl(button));
    // The box was clear on the new button, so the click turns Global on.
    w->optButtonGlobal->click();
    EXPECT_TRUE(button->GetGlobal());
    // The button frame's box while a volume box is focused: nothing changes.
    w->FocusDesignerControl(Ctrl(volume));
    Unmodify();
    const uint64_t mark = UndoMark();
    // The button frame's box is still clickable, but with a volume box focused it must change
    // nothing, mark nothing and record no undo step.
    w->optButtonGlobal->click();
    EXPECT_FALSE(volume->GetGlobal());
    EXPECT_TRUE(button->GetGlobal());
    EXPECT_FALSE(Modified());
    EXPECT_EQ(UndoMark(), mark);
    // Its own frame's box does.
    w->optVolumeCtrlGlobal->setChecked(false);
    w->optVolumeCtrlGlobal->click();
    EXPECT_TRUE(volume->GetGlobal());
}

// --- fonts, colours, long press, class menu -------------------------------------------------------

TEST_F(ButtonProperties, FontListSetsTheFontAndANewFontOpensTheEditor) {
    TTouchPanelFont* big = Doc()->AddNewFont();
    big->SetName(QStringLiteral("Big"));
    TTouchPanelButton* button = FocusNewButton();
    // Choosing a named font stores that font as the button's overlay font.
    Choose(w->cmbButtonFont, w->cmbButtonFont->findText(QStringLiteral("Big")));
    EXPECT_EQ(button->GetObjectReference(ort_OverlayFont), big);

    QList<TTouchPanelFont*> edited;
    // The runner stands in for showing the editor. It records which font the button holds at that
    // moment and cancels.
    platform::SetModalRunner([&](QDialog& Dialog) {
        EXPECT_TRUE(qobject_cast<TfrmExtendedChars*>(&Dialog));
        edited << qobject_cast<TTouchPanelFont*>(button->GetObjectReference(ort_OverlayFont));
        return int(QDialog::Rejected);
    });
    const int fonts = Doc()->GetFontCount();
    // The last entry, "<New font>", adds a font and assigns it to the button before the editor
    // opens. This is why the runner sees the new font.
    Choose(w->cmbButtonFont, w->cmbButtonFont->count() - 1);
    ASSERT_EQ(Doc()->GetFontCount(), fonts + 1);
    TTouchPanelFont* made = Doc()->GetFont(fonts);
    EXPECT_EQ(button->GetObjectReference(ort_OverlayFont), made);
    // Cancelling the editor keeps the new font, both in the document and on the button.
    EXPECT_EQ(edited, (QList<TTouchPanelFont*>{made}));
    // "..." edits the button's font.
    w->btnButtonFont->click();
    EXPECT_EQ(edited.size(), 2);
    EXPECT_EQ(w->cmbButtonFont->currentText(), made->GetName());
}

TEST_F(ButtonProperties, ColourShapesOpenTheSharedColourDialog) {
    TTouchPanelButton* button = FocusNewButton();
    button->SetTextColour(0x102030);
    button->SetTextColourActive(0x405060);
    QColorDialog colours;
    // A non-native dialog lets the runner read and set its colour directly.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    // The shapes open the dialog ColorDialog points at. TearDown resets it to null.
    ColorDialog = &colours;
    struct Row {
        const char* name;
        QWidget* shape;
        bool accept;
        TColor text, active;
    };
    // The runner always picks red, QColor(255, 0, 0), which is stored as 0x0000FF. A cancelled row
    // keeps both colours, and each accepted row changes only its own shape's colour.
    const Row rows[] = {
        {"text, cancelled", w->ShapeButtonTextColour, false, 0x102030, 0x405060},
        {"text", w->ShapeButtonTextColour, true, 0x0000FF, 0x405060},
        {"active", w->ShapeButtonActiveTextColour, true, 0x0000FF, 0x0000FF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QColor preset;
        platform::SetModalRunner([&](QDialog&) {
            // Records the colour the dialog was opened with, so that it can be compared with the
            // shape's stored colour.
            preset = colours.currentColor();
            colours.setCurrentColor(QColor(255, 0, 0));
            return int(row.accept ? QDialog::Accepted : QDialog::Rejected);
        });
        // The colour the clicked shape holds before the click. The dialog must open preset with
        // it.
        const TColor before = row.shape == w->ShapeButtonTextColour ? button->GetTextColour()
                                                                     : button->GetTextColourActive();
        QTest::mouseClick(row.shape, Qt::LeftButton);
        EXPECT_EQ(preset, ToQColor(before));
        EXPECT_EQ(button->GetTextColour(), row.text);
        EXPECT_EQ(button->GetTextColourActive(), row.active);
    }
}

TEST_F(ButtonProperties, LongPressControlsShowOnlyWithALongPressAction) {
    TTouchPanelButton* button = FocusNewButton();
    // With no long-press action, the label, trackbar and info label are all hidden.
    for (QWidget* control : {static_cast<QWidget*>(w->lblLongPress), static_cast<QWidget*>(w->LongPressTrackbar),
                             static_cast<QWidget*>(w->lblLongPressInfo)})
        EXPECT_FALSE(control->isVisibleTo(w));
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    // Dropping a macro on the long-press box sets the action and brings the controls into view.
    ASSERT_TRUE(Drop(w->PaintBoxLongPress, macro));
    EXPECT_EQ(button->GetObjectReference(ort_LongPress), macro);
    for (QWidget* control : {static_cast<QWidget*>(w->lblLongPress), static_cast<QWidget*>(w->LongPressTrackbar),
                             static_cast<QWidget*>(w->lblLongPressInfo)})
        EXPECT_TRUE(control->isVisibleTo(w));
    // A macro's status tip is only its name, with no category.
    EXPECT_EQ(w->PaintBoxLongPress->statusTip(), macro->GetName());
}

TEST_F(ButtonProperties, ClassButtonAndClassEditOpenTheClassMenu) {
    TTouchPanelButton* button = FocusNewButton();
    button->SetButtonClass(TButtonClass(TavexClassGroup, 6));
    // The test window builds no class menu entries, so the one entry matching the button's class
    // is added by hand.
    auto* six = new TButtonClassMenuItem(w->PopupMenuButtonClass);
    six->SetButtonClass(TButtonClass(TavexClassGroup, 6));
    w->PopupMenuButtonClass->addAction(six);
    w->btnSelectButtonClass->click();
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->PopupMenuButtonClass->isVisible(); }, 5000));
    // Opening the menu marks the entry for the button's class as the default action.
    EXPECT_EQ(w->PopupMenuButtonClass->defaultAction(), six);
    // Hidden so that the next opening can be seen.
    w->PopupMenuButtonClass->hide();
    // Entering the class edit hands the focus on to the select button and opens the menu.
    QApplication::setActiveWindow(host.get());
    // Tab focus on the class edit must open the menu again and pass the focus on to the select
    // button.
    w->txtButtonClass->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->PopupMenuButtonClass->isVisible(); }, 5000));
    w->PopupMenuButtonClass->hide();
    EXPECT_TRUE(testsupport::WaitFor([&] { return w->btnSelectButtonClass->hasFocus(); }, 5000));
}

// --- the frames' action boxes ---------------------------------------------------------------------

TEST_F(ActionBoxFrames, EachFrameBoxShowsItsObjectOnlyWhereItApplies) {
    TTouchPanelButton* button = AddButton(QRect(20, 20, 40, 30));
    TTouchPanelCommandWrapper* press = Wrapper(QStringLiteral("Press"));
    TTouchPanelMacro* hold = Doc()->AddNewMacro();
    TTouchPanelCommandWrapper* release = Wrapper(QStringLiteral("Release"));
    TTouchPanelSound* click = Doc()->AddNewSound();
    button->SetObjectReference(ort_ShortPress, press);
    button->SetObjectReference(ort_LongPress, hold);
    button->SetObjectReference(ort_Release, release);
    button->SetObjectReference(ort_Sound, click);
    TTouchPanelMacro* onLoad = Doc()->AddNewMacro();
    TTouchPanelSound* chime = Doc()->AddNewSound();
    page->SetOnLoadAction(onLoad);
    page->SetOnLoadSound(chime);
    // Closes the setup edits into the undo history before the frames are shown.
    MaintainUndo();

    using Map = QMap<QString, TTouchPanelStoredObject*>;
    struct Row {
        const char* name;
        std::function<void()> arrange;
        Map expected;
    };
    const Row rows[] = {
        {"page designer, focused button",
         [&] {
             w->SelectObject(page);
             w->FocusDesignerControl(Ctrl(button));
         },
         {{"PaintBoxShortPress", press},
          {"PaintBoxLongPress", hold},
          {"PaintBoxRelease", release},
          {"PaintBoxButtonSound", click},
          {"PaintBoxLoadAction", onLoad},
          {"PaintBoxLoadSound", chime}}},
        {"page designer, page box focused", [&] { w->FocusDesignerControl(w->PageBox); },
         {{"PaintBoxLoadAction", onLoad}, {"PaintBoxLoadSound", chime}}},
        {"settings panel, the button focused before",
         [&] {
             w->FocusDesignerControl(Ctrl(button));
             w->SelectObject(Doc()->GetSettings());
         },
         {}},
    };
    // All six boxes are checked in every row, so a box showing an object where it should not also
    // fails.
    const QList<TActionBox*> frameBoxes = {w->PaintBoxShortPress, w->PaintBoxLongPress, w->PaintBoxRelease,
                                           w->PaintBoxButtonSound, w->PaintBoxLoadAction, w->PaintBoxLoadSound};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        for (TActionBox* box : frameBoxes) {
            SCOPED_TRACE(box->objectName().toStdString());
            // value() returns null for names missing from the row, so boxes the row leaves out
            // must show no object.
            EXPECT_EQ(w->GetActionBoxObject(box), row.expected.value(box->objectName()));
        }
    }
    // The boxes sit in their frames' panels.
    EXPECT_EQ(w->PaintBoxShortPress->parentWidget(), w->PanelShortPress);
    EXPECT_EQ(w->PaintBoxLoadSound->parentWidget(), w->PanelLoadSound);
    // The button frame's zone list aims at buttons only. This is the class rule the selection test
    // relies on.
    EXPECT_EQ(w->GetZoneTargetClass(w->cmbButtonZone), TTouchPanelButton::StaticClass());
}

TEST_F(ActionBoxFrames, DropsOnTheFrameBoxesReachTheButtonAndThePage) {
    TTouchPanelButton* button = FocusNewButton();
    TTouchPanelCommandWrapper* a = Wrapper(QStringLiteral("A"));
    TTouchPanelSound* sound = Doc()->AddNewSound();
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    // An empty short-press box takes a command directly.
    ASSERT_TRUE(Drop(w->PaintBoxShortPress, a));
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), a);
    ASSERT_TRUE(Drop(w->PaintBoxButtonSound, sound));
    EXPECT_EQ(button->GetObjectReference(ort_Sound), sound);
    // The sound box takes sounds only; pictures act nowhere.
    EXPECT_FALSE(Drop(w->PaintBoxButtonSound, macro));
    EXPECT_FALSE(Drop(w->PaintBoxShortPress, Doc()->AddNewImage()));
    // A second command on the filled short-press box: a new macro of both,
    // then a third added to that macro.
    const auto commandsOf = [](TTouchPanelMacro* Macro) {
        QList<TTouchPanelStoredObject*> result;
        for (int i = 0; i < Macro->GetItemCount(); ++i)
            if (auto* command = qobject_cast<TTouchPanelMacroCommand*>(Macro->GetItem(i)))
                result << command->GetCommand();
        return result;
    };
    TTouchPanelCommandWrapper* b = Wrapper(QStringLiteral("B"));
    TTouchPanelCommandWrapper* c = Wrapper(QStringLiteral("C"));
    // With a command already in the box, a second drop opens a menu instead of replacing the
    // action.
    ASSERT_TRUE(Drop(w->PaintBoxShortPress, b));
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->PopupMenuActionDrop->isVisible(); }, 5000));
    EXPECT_EQ(w->mnuActionDropMacro->text(), QStringLiteral("Create new macro"));
    // The menu is hidden and its entry triggered directly, which stands in for a click on it.
    w->PopupMenuActionDrop->hide();
    w->mnuActionDropMacro->trigger();
    // The new macro takes the old command first and the dropped one second.
    auto* made = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(made);
    EXPECT_EQ(commandsOf(made), (QList<TTouchPanelStoredObject*>{a, b}));
    // The box now holds a macro, so the entry offers to add to it. The same macro then gains c at
    // its end.
    ASSERT_TRUE(Drop(w->PaintBoxShortPress, c));
    EXPECT_EQ(w->mnuActionDropMacro->text(), QStringLiteral("Add to macro"));
    w->PopupMenuActionDrop->hide();
    w->mnuActionDropMacro->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), made);
    EXPECT_EQ(commandsOf(made), (QList<TTouchPanelStoredObject*>{a, b, c}));

    // The page's load boxes take a macro and a sound, even while a button is focused.
    ASSERT_TRUE(Drop(w->PaintBoxLoadAction, macro));
    EXPECT_EQ(page->GetOnLoadAction(), macro);
    ASSERT_TRUE(Drop(w->PaintBoxLoadSound, sound));
    EXPECT_EQ(page->GetOnLoadSound(), sound);
}

TEST_F(ActionBoxFrames, ScreenshotOfTheButtonFrameWithAWrapperAndAnEmptyBox) {
    TTouchPanelButton* button = AddButton(QRect(20, 20, 40, 30));
    // A wrapper with a category in the short-press box, next to an empty release box, gives the
    // screenshot both kinds of box.
    button->SetObjectReference(ort_ShortPress, Wrapper(QStringLiteral("Power on"), QStringLiteral("Projector")));
    MaintainUndo();
    w->FocusDesignerControl(Ctrl(button));
    ASSERT_TRUE(w->ButtonFrame->isVisibleTo(w));
    // Saves the frame's image under the given name for review.
    EXPECT_TRUE(testsupport::SaveScreenshot(w->ButtonFrame, QStringLiteral("ButtonPropertiesFrame")));
    // The filled box paints more than the empty one beside it.
    const QImage filled = w->PaintBoxShortPress->grab().toImage();
    const QImage empty = w->PaintBoxRelease->grab().toImage();
    // Comparing the two grabbed images shows that the filled box paints its object.
    EXPECT_NE(filled, empty);
}
