// The touch-panel designer's volume box frame, offscreen: focusing a box
// fills the frame and writes nothing; mode, level class, font list and "...",
// the text colour through the shared colour dialog; the display area's edits
// take any text and limit each other without changing a shown value; the
// "Class" row by designer; an extending applet's name in the zone row; the
// plain separator lines.
#include "designer/imagetools/ColourSwatch.h"
#include "designer/touchpanel/PNCFrm.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "tests/designer/touchpanel/PageDesignerFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// What the user's choice in a list emits.
void Choose(QComboBox* List, int Index) {
    // setCurrentIndex alone makes Qt emit currentIndexChanged but not activated. Emitting
    // activated by hand sends a programmatic pick down the same path a user's pick takes.
    List->setCurrentIndex(Index);
    emit List->activated(Index);
}

// Replaces an up-down edit's text as typing does.
void Type(QSpinBox* Edit, const QString& Text) {
    // The edit takes focus first so the key clicks reach it. selectAll makes the first key replace
    // the whole text, and for an empty text a single Backspace deletes that selection.
    Edit->setFocus();
    Edit->selectAll();
    if (Text.isEmpty())
        QTest::keyClick(Edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(Edit, Text);
}

} // namespace

class VolumeBoxFixture : public PageDesignerFixture {
protected:
    // Each new box gets its bounds and then a MaintainUndo, so a test that takes an undo mark
    // afterwards measures only what happens after the box was added.
    TTouchPanelVolumeCtrl* AddVolume(const QRect& Bounds) {
        TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
        volume->SetBounds(Bounds);
        MaintainUndo();
        return volume;
    }
    static void SetArea(TTouchPanelVolumeCtrl* Volume, int Left, int Top, int Right, int Bottom) {
        Volume->SetDisplayAreaLeft(Left);
        Volume->SetDisplayAreaTop(Top);
        Volume->SetDisplayAreaRight(Right);
        Volume->SetDisplayAreaBottom(Bottom);
    }
    // Selects the box through its designer control (Ctrl). This is the call that fills the volume
    // box frame in every test below.
    void Focus(TTouchPanelVolumeCtrl* Volume) { w->FocusDesignerControl(Ctrl(Volume)); }
    // Left … Bottom as the four edits show them.
    QList<int> ShownArea() const {
        return {w->txtDispAreaX1->text().toInt(), w->txtDispAreaY1->text().toInt(),
                w->txtDispAreaX2->text().toInt(), w->txtDispAreaY2->text().toInt()};
    }
    // Reads the model's four display-area values in the same Left, Top, Right, Bottom order as
    // ShownArea, so one EXPECT_EQ compares edits and model.
    static QList<int> StoredArea(const TTouchPanelVolumeCtrl* Volume) {
        return {Volume->GetDisplayAreaLeft(), Volume->GetDisplayAreaTop(), Volume->GetDisplayAreaRight(),
                Volume->GetDisplayAreaBottom()};
    }
    // These are the widgets the mode test expects enabled only when the mode list stands at index
    // 2, the read-out mode.
    QList<QWidget*> ReadOutControls() const {
        return {w->cmbVolumeCtrlFont, w->lblVolumeCtrlFont, w->btnVolumeCtrlFont, w->ShapeVolumeTextColour,
                w->lblVolumeTextColour};
    }
};

using VolumeBox = VolumeBoxFixture;

TEST_F(VolumeBox, FocusingFillsTheFrameAndWritesNothing) {
    // Two fonts, plus the "<New font>" entry the frame appends, give the list count of 3 checked
    // below, with "<New font>" at index 2.
    TTouchPanelFont* small = Doc()->AddNewFont();
    small->SetName(QStringLiteral("Small"));
    TTouchPanelFont* large = Doc()->AddNewFont();
    large->SetName(QStringLiteral("Large"));
    TTouchPanelVolumeCtrl* volume = AddVolume(QRect(20, 20, 120, 40));
    volume->SetMode(TTouchPanelVolumeCtrl::vcmReadOut);
    volume->SetLevelClass(TTouchPanelVolumeCtrl::lcBalance);
    volume->SetFont(large);
    volume->SetTextColour(0x0000FF);
    volume->SetZone(40);
    volume->SetZoneType(PreampZone);
    volume->SetGlobal(true);
    SetArea(volume, 10, 20, 50, 60);
    // The setup ends with a MaintainUndo and a cleared save flag. Any undo step or modification
    // seen after the mark must therefore come from focusing and refreshing.
    MaintainUndo();
    Doc()->SetNeedsSaving(false);
    const uint64_t mark = UndoMark();

    Focus(volume);
    // A second fill through RefreshFromModel must leave the undo mark and the save flag untouched
    // as well.
    w->RefreshFromModel(nullptr);
    ASSERT_TRUE(w->VolumeBoxPropertiesFrame->isVisibleTo(w));
    EXPECT_FALSE(w->ButtonFrame->isVisibleTo(w));
    EXPECT_EQ(w->cmbVolumeCtrlMode->currentText(), QStringLiteral("Volume read-out"));
    EXPECT_EQ(w->cmbVolumeCtrlLevelClass->currentText(), QStringLiteral("Balance"));
    ASSERT_EQ(w->cmbVolumeCtrlFont->count(), 3);
    EXPECT_EQ(w->cmbVolumeCtrlFont->currentText(), QStringLiteral("Large"));
    EXPECT_EQ(w->cmbVolumeCtrlFont->itemText(2), QStringLiteral("<New font>"));
    // The swatch widget is cast to TColourSwatch to read the colour it shows, which must equal the
    // one stored by SetTextColour.
    EXPECT_EQ(static_cast<zdm::TColourSwatch*>(w->ShapeVolumeTextColour)->Colour(), TColor(0x0000FF));
    for (QWidget* control : ReadOutControls())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_EQ(w->lblVolumeCtrlZone->text(), QStringLiteral("Zone"));
    EXPECT_TRUE(w->cmbVolCtrlZone->isVisibleTo(w));
    EXPECT_EQ(w->cmbVolCtrlZone->currentText(), QStringLiteral("40"));
    EXPECT_FALSE(w->optVolCtrlAmpZone->isEnabled()) << "zones above 31 have no side";
    EXPECT_FALSE(w->optVolCtrlPreampZone->isEnabled());
    EXPECT_TRUE(w->optVolCtrlPreampZone->isChecked());
    EXPECT_TRUE(w->optVolumeCtrlGlobal->isChecked());
    EXPECT_EQ(ShownArea(), (QList<int>{10, 20, 50, 60}));
    EXPECT_EQ(UndoMark(), mark);
    EXPECT_FALSE(Doc()->NeedsSaving());
    testsupport::SaveScreenshot(w->VolumeBoxPropertiesFrame, QStringLiteral("VolumeBoxFrame"));

    // Another box: the page's zone, a zone with a side.
    TTouchPanelVolumeCtrl* other = AddVolume(QRect(20, 80, 120, 40));
    // Zone -1 shows as "(page)", and, as for zone 40, the side options stay disabled for it.
    other->SetZone(-1);
    Focus(other);
    EXPECT_EQ(w->cmbVolCtrlZone->currentText(), QStringLiteral("(page)"));
    EXPECT_FALSE(w->optVolCtrlAmpZone->isEnabled());
    // Setting the zone on the model is enough: the frame updates without another Focus. For zone
    // 31 the side options are enabled, and the new box's default zone type shows as the amp
    // option.
    other->SetZone(31);
    EXPECT_TRUE(w->optVolCtrlAmpZone->isEnabled()) << "the refresh fills the frame again";
    EXPECT_TRUE(w->optVolCtrlAmpZone->isChecked());
    EXPECT_EQ(w->cmbVolumeCtrlFont->currentIndex(), -1) << "a box without a font selects none";
}

TEST_F(VolumeBox, ModeAndLevelClassAreStoredAndOnlyTheReadOutHasFontAndColour) {
    TTouchPanelVolumeCtrl* volume = AddVolume(QRect(20, 20, 120, 40));
    Focus(volume);
    // The loop starts at read-out (2) so the controls are seen enabled, then 0 and 1 turn them
    // off. It ends on 1, which the check after the loop relies on.
    for (int mode : {2, 0, 1}) {
        SCOPED_TRACE(mode);
        Choose(w->cmbVolumeCtrlMode, mode);
        EXPECT_EQ(volume->GetMode(), mode);
        for (QWidget* control : ReadOutControls())
            EXPECT_EQ(control->isEnabled(), mode == 2) << control->objectName().toStdString();
    }
    // Index 8 of the level-class list stores lcZoneGain.
    Choose(w->cmbVolumeCtrlLevelClass, 8);
    EXPECT_EQ(volume->GetLevelClass(), TTouchPanelVolumeCtrl::lcZoneGain);

    // With no volume box focused the lists write nothing.
    w->FocusDesignerControl(w->PageBox);
    Choose(w->cmbVolumeCtrlMode, 2);
    EXPECT_EQ(volume->GetMode(), 1);
}

TEST_F(VolumeBox, DisplayAreaLimitsStartAtTheDisplayAndThenFollowTheOtherEdge) {
    // Narrow and wide store Left below Right and Top below Bottom. Reversed stores them the other
    // way round: 200 > 30 and 90 > 40.
    TTouchPanelVolumeCtrl* narrow = AddVolume(QRect(0, 0, 120, 40));
    SetArea(narrow, 10, 5, 50, 20);
    TTouchPanelVolumeCtrl* wide = AddVolume(QRect(0, 60, 220, 100));
    SetArea(wide, 100, 150, 200, 180);
    TTouchPanelVolumeCtrl* reversed = AddVolume(QRect(0, 170, 220, 40));
    SetArea(reversed, 200, 90, 30, 40);

    Focus(narrow);
    EXPECT_EQ(ShownArea(), (QList<int>{10, 5, 50, 20}));
    // Each edit's limit is the value of the opposite edge: X1 may not pass X2's 50, and Y1 may not
    // pass Y2's 20.
    EXPECT_EQ(w->txtDispAreaX1->maximum(), 50) << "X1 at most X2";
    EXPECT_EQ(w->txtDispAreaX2->minimum(), 10) << "X2 at least X1";
    EXPECT_EQ(w->txtDispAreaY1->maximum(), 20);
    EXPECT_EQ(w->txtDispAreaY2->minimum(), 5);
    // The next box's X1 and Y1 lie beyond the previous box's X2 and Y2.
    Focus(wide);
    // Wide's Left 100 and Top 150 exceed narrow's 50 and 20, which were the X1 and Y1 maxima just
    // before, yet they show unchanged.
    EXPECT_EQ(ShownArea(), (QList<int>{100, 150, 200, 180}));
    Focus(narrow);
    EXPECT_EQ(ShownArea(), (QList<int>{10, 5, 50, 20})) << "X2 and Y2 below the previous X1 and Y1";
    // An area stored the other way round shows as it is.
    Focus(reversed);
    EXPECT_EQ(ShownArea(), (QList<int>{200, 90, 30, 40}));
    // Focusing also keeps the model intact when the stored edges cross each other.
    EXPECT_EQ(StoredArea(reversed), (QList<int>{200, 90, 30, 40})) << "filling wrote nothing";
}

TEST_F(VolumeBox, TypedDisplayAreaIsStoredAndTheEditShowsTheStoredValue) {
    TTouchPanelVolumeCtrl* volume = AddVolume(QRect(0, 0, 120, 40));
    SetArea(volume, 10, 20, 50, 60);
    Focus(volume);
    // Each case types into one edit and gives the four stored values expected afterwards. The
    // cases run in order on one box, so each starts from the previous case's result.
    struct TCase {
        const char* Name;
        QSpinBox* Edit;
        const char* Text;
        QList<int> Stored;
    };
    // Worked values: "300" is stored as 255, the top of the edits' range. "abc" stores 0 in Y1,
    // and an emptied Y2 also stores 0.
    const TCase cases[] = {
        {"X2 above the range", w->txtDispAreaX2, "300", {10, 20, 255, 60}},
        {"Y1 not a number", w->txtDispAreaY1, "abc", {10, 0, 255, 60}},
        {"X1 a number", w->txtDispAreaX1, "30", {30, 0, 255, 60}},
        // The first digit lies below X1: X1 keeps its value while X2 is typed.
        {"X2 typed through a value below X1", w->txtDispAreaX2, "120", {30, 0, 120, 60}},
        {"Y2 emptied", w->txtDispAreaY2, "", {30, 0, 120, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Type(c.Edit, QString::fromLatin1(c.Text));
        EXPECT_EQ(StoredArea(volume), c.Stored);
        EXPECT_EQ(ShownArea(), c.Stored) << "the edits show what was stored";
        // Moving focus to PageBox checks that leaving the edit neither commits nor corrects the
        // value a second time.
        w->PageBox->setFocus();
        EXPECT_EQ(StoredArea(volume), c.Stored) << "leaving the edit changes nothing more";
        EXPECT_EQ(ShownArea(), c.Stored);
    }
    // The arrows step from the shown value and store at once.
    w->txtDispAreaX2->stepBy(1);
    // 121 is the shown 120 plus one step.
    EXPECT_EQ(volume->GetDisplayAreaRight(), 121);
}

TEST_F(VolumeBox, FontListAndDotsEditTheBoxsFontInTheOneFontDialog) {
    TTouchPanelFont* small = Doc()->AddNewFont();
    small->SetName(QStringLiteral("Small"));
    TTouchPanelVolumeCtrl* volume = AddVolume(QRect(0, 0, 120, 40));
    volume->SetMode(TTouchPanelVolumeCtrl::vcmReadOut);
    Focus(volume);
    QList<uint16_t> answers; // the subsets OK takes; none: Cancel
    int runs = 0;
    // Every modal run is counted and must be the extended-chars editor. With an answer queued, the
    // runner takes the next subset mask and accepts; otherwise it rejects.
    platform::SetModalRunner([&](QDialog& Dialog) {
        ++runs;
        auto* editor = qobject_cast<TfrmExtendedChars*>(&Dialog);
        EXPECT_TRUE(editor);
        if (!editor || answers.isEmpty()) return int(QDialog::Rejected);
        editor->SetCharSubsets(answers.takeFirst());
        return int(QDialog::Accepted);
    });

    // Index 0 is Small, a listed font, so the choice only sets the box's font.
    Choose(w->cmbVolumeCtrlFont, 0);
    EXPECT_EQ(volume->GetFont(), small);
    EXPECT_EQ(runs, 0) << "a font of the list opens no dialog";

    // "<New font>": a new font becomes the box's and is edited at once.
    answers = {0x0005};
    // The last entry is "<New font>". The one queued answer makes its dialog run accept 0x0005 for
    // the new font.
    Choose(w->cmbVolumeCtrlFont, w->cmbVolumeCtrlFont->count() - 1);
    // Small was font 0, so the new font is font 1, and the list afterwards selects index 1.
    ASSERT_EQ(Doc()->GetFontCount(), 2);
    TTouchPanelFont* made = Doc()->GetFont(1);
    EXPECT_EQ(volume->GetFont(), made);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(made->GetCharSubsets(), 0x0005);
    EXPECT_EQ(w->cmbVolumeCtrlFont->currentIndex(), 1);

    // "...": OK takes the subsets, Cancel nothing.
    answers = {0x0003};
    // The first click uses the queued 0x0003. The second finds no answer left, so its run, the
    // third, is rejected and the subsets stay 0x0003.
    w->btnVolumeCtrlFont->click();
    EXPECT_EQ(made->GetCharSubsets(), 0x0003);
    w->btnVolumeCtrlFont->click();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(made->GetCharSubsets(), 0x0003);
}

TEST_F(VolumeBox, TextColourComesFromTheSharedColourDialog) {
    TTouchPanelVolumeCtrl* volume = AddVolume(QRect(0, 0, 120, 40));
    volume->SetMode(TTouchPanelVolumeCtrl::vcmReadOut);
    volume->SetTextColour(0x00FF00);
    Focus(volume);
    // A real QColorDialog is placed in the fixture's ColorDialog for the frame to use, and is set
    // back to null at the end.
    QColorDialog colours;
    ColorDialog = &colours;
    QColor preset;
    bool accept = false;
    // mScript.Colour is handed the dialog when it runs. It records the colour the frame preset,
    // picks another, and accepts or rejects according to accept.
    mScript.Colour = [&](QColorDialog& Dialog) {
        preset = Dialog.currentColor();
        Dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        Dialog.setResult(accept ? QDialog::Accepted : QDialog::Rejected);
    };
    QWidget* swatch = w->ShapeVolumeTextColour;
    // A click inside the swatch opens the colour dialog; this first run rejects.
    MouseClick(swatch, QPoint(3, 3));
    EXPECT_EQ(preset, QColor(0, 0xFF, 0)) << "preset to the box's colour";
    EXPECT_EQ(volume->GetTextColour(), TColor(0x00FF00)) << "Cancel changes nothing";
    accept = true;
    MouseClick(swatch, QPoint(3, 3));
    // The accepted colour is stored as zdm::FromQColor of the pick, and the swatch then shows the
    // stored value.
    EXPECT_EQ(volume->GetTextColour(), zdm::FromQColor(QColor(0x12, 0x34, 0x56)));
    EXPECT_EQ(static_cast<zdm::TColourSwatch*>(swatch)->Colour(), volume->GetTextColour());
    ColorDialog = nullptr;
}

TEST_F(VolumeBox, AnExtendingAppletsNameTakesThePlaceOfTheZoneControls) {
    // An applet named "Tuner" is placed on the same page. The box then gets an extender, after
    // which GetExtendingApplet reports an applet.
    TTouchPanelAppletContainer* container = AddApplet(TPageTestAppletA::StaticClass(), QRect(150, 0, 60, 40));
    container->GetApplet()->SetName(QStringLiteral("Tuner"));
    TTouchPanelVolumeCtrl* extended = AddVolume(QRect(0, 60, 120, 40));
    extended->SetExtender(Doc()->AddNewPageItemExtender(TPageTestExtender::StaticClass()));
    MaintainUndo();
    ASSERT_TRUE(extended->GetExtendingApplet());
    Focus(extended);
    EXPECT_EQ(w->lblVolumeCtrlZone->text(), QStringLiteral("Tuner"));
    // The zone list and both side options are hidden, while the label stays visible and carries
    // the applet's name.
    for (QWidget* control :
         {static_cast<QWidget*>(w->cmbVolCtrlZone), static_cast<QWidget*>(w->optVolCtrlAmpZone),
          static_cast<QWidget*>(w->optVolCtrlPreampZone)})
        EXPECT_FALSE(control->isVisibleTo(w)) << control->objectName().toStdString();
    EXPECT_TRUE(w->lblVolumeCtrlZone->isVisibleTo(w));

    // A page without the applet: the zone row again.
    page->DeleteChild(container);
    MaintainUndo();
    ASSERT_FALSE(extended->GetExtendingApplet());
    Focus(extended);
    EXPECT_EQ(w->lblVolumeCtrlZone->text(), QStringLiteral("Zone"));
    EXPECT_TRUE(w->cmbVolCtrlZone->isVisibleTo(w));
    EXPECT_TRUE(w->optVolCtrlPreampZone->isVisibleTo(w));
}

TEST_F(VolumeBox, SeparatorsAreAPlainLine) {
    // Each separator is resized to 80 by 6 and grabbed. The middle row (y 3) must be the palette's
    // Mid colour and the top row must not, so the widget draws a line rather than filling its
    // height.
    w->SelectObject(Doc()->GetSettings());
    for (QWidget* separator : {w->PaintBoxCoolSeparator, w->PaintBoxCoolSeparator2}) {
        SCOPED_TRACE(separator->objectName().toStdString());
        separator->resize(80, 6);
        const QImage shot = separator->grab().toImage();
        const QRgb line = separator->palette().color(QPalette::Mid).rgb();
        EXPECT_EQ(shot.pixel(40, 3), line);
        EXPECT_NE(shot.pixel(40, 0), line);
    }
}

// The "Class" row of the frame belongs to the digital amplifier's display.
class VolumeBoxClassRow : public PanelFixture {};

TEST_F(VolumeBoxClassRow, ShowsOnlyInTheDigitalAmpDesigner) {
    // The configuration hook is replaced with a no-op for this test and reset to empty at its end.
    zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
    struct TCase {
        const char* Name;
        std::function<zdm::TfrmTouchPanel*(QWidget*)> Make;
        bool Shown;
    };
    const TCase cases[] = {
        {"colour keypad", [](QWidget* Owner) { return new zdm::TfrmPNC(Owner); }, false},
        {"digital amp", [](QWidget* Owner) { return new zdm::TfrmVX_620MV_GUI(Owner); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case builds its designer in a fresh host of 1000 by 760, so nothing carries over
        // from the previous case.
        TDesignerTestHost host;
        host.resize(1000, 760);
        zdm::TfrmTouchPanel* w = c.Make(&host);
        w->setGeometry(0, 0, 1000, 760);
        host.show();
        TTouchPanel* doc = w->TouchPanel();
        // Clear may leave no page, so one is added when the count is zero, and page 0 then exists
        // for the new volume box.
        doc->Clear();
        if (doc->GetPageCount() == 0) doc->AddNewPage();
        auto* page = qobject_cast<TTouchPanelPage*>(doc->GetPage(0));
        ASSERT_TRUE(page);
        w->SelectObject(page);
        TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
        w->FocusDesignerControl(w->GetDesignerControl(volume));
        ASSERT_TRUE(w->VolumeBoxPropertiesFrame->isVisibleTo(w));
        // The level-class list and its label are visible only in the digital amp designer.
        EXPECT_EQ(w->cmbVolumeCtrlLevelClass->isVisibleTo(w), c.Shown);
        EXPECT_EQ(w->lblVolumeCtrlLevelClass->isVisibleTo(w), c.Shown);
        // The document is marked saved before the host and designer go out of scope at the end of
        // the iteration.
        doc->SetNeedsSaving(false);
    }
    zdm::SetSetupConfigurationHook({});
}
