// The property frames of the alarm set-up and set-up applets: the preset
// lists, and the set-up's font list with the system font (added without a
// change report, neither removable nor editable there), Add, Remove and the
// font dialog. Screenshots for review.
#include "tests/plugins/OutsideFaultsSupport.h"

#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/ModalDialog.h"
#include "plugins/core/SetupAppProperties.h"
#include "plugins/core/SetupApplets.h"
#include "tests/support/WidgetSupport.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace applettest;
using testsupport::FindControl;

namespace {

// Fixture for the set-up frame tests: SetUp keeps the modal runner in force before the test, and
// TearDown puts it back, so a runner a test installs does not outlive that test.
class SetupAppletsFrame : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Taken before any test body replaces the runner with SetModalRunner.
        mRunner = platform::GetModalRunner();
    }
    void TearDown() override {
        // Those runners capture the test's locals by reference, so they must be gone before the
        // next test runs; the runner is restored before the base fixture tears down.
        platform::SetModalRunner(mRunner);
        PanelFixture::TearDown();
    }
    platform::ModalRunner mRunner;
};

// Returns the text of each combo entry in display order, or an empty list for an empty combo, so a
// whole list can be compared in one expectation.
QStringList Items(const QComboBox* Combo) {
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i) items << Combo->itemText(i);
    return items;
}

// The list widget counterpart; it reads item(i) for every row below count().
QStringList Items(const QListWidget* List) {
    QStringList items;
    for (int i = 0; i < List->count(); ++i) items << List->item(i)->text();
    return items;
}

} // namespace

TEST_F(SetupAppletsFrame, ColourKeypadAlarmOffersSixPresetsInPlaceOfTheDevice) {
    TPNC_2_8 panel;
    TTavexAlarmConfigApplet* applet = nullptr;
    {
        // The applet is added with undo suspended, so the one undo step recorded later is the
        // preset change alone.
        TUndoSuspension quiet;
        applet = qobject_cast<TTavexAlarmConfigApplet*>(panel.AddNewApplet(TTavexAlarmConfigApplet::StaticClass()));
    }
    TTavexAlarmCnfgFrameAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.show();
    auto* presets = FindControl<QComboBox>(&frame, "cmbDefaultPreset");
    EXPECT_EQ(FindControl<QLabel>(&frame, "Label4")->text(), QStringLiteral("Default preset"));
    EXPECT_FALSE(FindControl<QComboBox>(&frame, "cmbDevice")->isVisible());
    // Only the device combo is hidden; the frame's other controls are still shown.
    EXPECT_TRUE(FindControl<QComboBox>(&frame, "cmbFont")->isVisible()) << "the colour keypad's own controls stay";
    EXPECT_EQ(Items(presets), (QStringList{QStringLiteral("(none)"), QStringLiteral("1"), QStringLiteral("2"),
                                           QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"),
                                           QStringLiteral("6")}));
    // In this frame the combo index equals the preset number: a new applet's preset 0 shows as
    // "(none)" at index 0, and index 4 below gives preset 4.
    EXPECT_EQ(presets->currentIndex(), 0);
    presets->setCurrentIndex(4);
    EXPECT_EQ(applet->GetPreset(), 4);
    // MaintainUndo records the pending change as an undo step, so Revert takes the preset back to
    // 0.
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(applet->GetPreset(), 0);
    testsupport::SaveScreenshot(&frame, QStringLiteral("alarm-setup-frame"));

    // Preset 7 (from a file or the display keypad's range) selects nothing and changes nothing.
    {
        TUndoSuspension quiet;
        applet->SetPreset(7);
    }
    // Refresh rereads the applet; because no entry matches 7, nothing is selected, and the frame
    // writes nothing back, so the preset is still 7.
    frame.Refresh();
    EXPECT_EQ(presets->currentIndex(), -1);
    EXPECT_EQ(applet->GetPreset(), 7);
}

TEST_F(SetupAppletsFrame, DisplayKeypadAlarmOffersFourteenPresets) {
    TPND panel;
    TTavexAlarmConfigPNDApplet* applet = nullptr;
    {
        TUndoSuspension quiet;
        applet = qobject_cast<TTavexAlarmConfigPNDApplet*>(panel.AddNewApplet(TTavexAlarmConfigPNDApplet::StaticClass()));
    }
    TFrameTavexAlarmCnfgPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.show();
    auto* presets = FindControl<QComboBox>(&frame, "cmbPreset");
    EXPECT_FALSE(FindControl<QComboBox>(&frame, "cmbDevice")->isVisible());
    EXPECT_EQ(FindControl<QLabel>(&frame, "lblPreset")->text(), QStringLiteral("Preset"));
    EXPECT_EQ(presets->toolTip(), QStringLiteral("The preset that is configured by the applet."));
    // Fifteen entries: "(none)" followed by the presets 1 to 14.
    ASSERT_EQ(presets->count(), 15);
    EXPECT_EQ(presets->itemText(0), QStringLiteral("(none)"));
    EXPECT_EQ(presets->itemText(14), QStringLiteral("14"));
    // Index and preset number match here too (index 14 gives preset 14), so a new applet starts on
    // the first numbered entry.
    EXPECT_EQ(presets->currentIndex(), 1);
    presets->setCurrentIndex(14);
    EXPECT_EQ(applet->GetPreset(), 14);
    testsupport::SaveScreenshot(&frame, QStringLiteral("alarm-setup-pnd-frame"));
}

TEST_F(SetupAppletsFrame, SystemFontJoinsQuietlyAndIsProtectedOthersAreAddedRemovedAndEdited) {
    TPND panel;
    // Init is called before the panel's settings are used; the assertion below checks that
    // GetPNDSettings then returns settings.
    panel.Init();
    TTavexSetupPNDApplet* applet = nullptr;
    TTouchPanelFont* system = nullptr;
    TTouchPanelFont* large = nullptr;
    {
        TUndoSuspension quiet;
        system = panel.AddNewFont();
        system->SetNameField(QStringLiteral("System"));
        ASSERT_NE(panel.GetPNDSettings(), nullptr);
        // This makes `system` the panel's system font, which the frame reports through
        // GetSystemFont.
        panel.GetPNDSettings()->SetFont(system);
        large = panel.AddNewFont();
        large->SetNameField(QStringLiteral("Large"));
        applet = qobject_cast<TTavexSetupPNDApplet*>(panel.AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        // Before the frame is shown, the applet holds only Large, in slot 0.
        applet->SetFont(0, large);
    }
    int reports = 0;
    // Counts the applet's update reports; the callback captures a stack variable and is cleared at
    // the end of the test.
    applet->SetOnUpdate([&](TZDMObject*) { ++reports; });

    TFrameTavexSetupPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.resize(320, 300);
    frame.show();
    auto* fonts = FindControl<QListWidget>(&frame, "lstFonts");
    auto* add = FindControl<QPushButton>(&frame, "btnAdd");
    auto* remove = FindControl<QPushButton>(&frame, "btnRemove");
    auto* edit = FindControl<QPushButton>(&frame, "btnEdit");
    EXPECT_FALSE(FindControl<QComboBox>(&frame, "cmbDevice")->isVisible());
    // Showing the frame appended the system font as slot 1 without an update report, as the next
    // checks show.
    EXPECT_EQ(frame.GetSystemFont(), system);
    EXPECT_EQ(Items(fonts), (QStringList{QStringLiteral("Large"), QStringLiteral("System")}));
    EXPECT_EQ(applet->GetFont(1), system);
    EXPECT_EQ(reports, 0) << "adding the system font is no change of the user's";
    // With no row selected, Remove and Edit are off.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    // Shown again, the system font is not added twice.
    frame.Refresh();
    // A second Refresh finds the system font already in the list and leaves the count at 2.
    EXPECT_EQ(applet->GetFontCount(), 2);

    // Row 1 is the system font: selecting it still leaves Remove and Edit off, while the ordinary
    // font in row 0 turns them on.
    fonts->setCurrentRow(1);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(edit->isEnabled());
    fonts->setCurrentRow(0);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_TRUE(edit->isEnabled());

    // Edit: the one font dialog, answered here, gives face and subsets.
    int runs = 0;
    // The runner replaces running the dialog: it receives the dialog and returns its result code.
    // Here it expects TfrmExtendedChars with its own QFontDialog as a child, sets a point size and
    // subsets in place of a user, and accepts.
    platform::SetModalRunner([&](QDialog& dialog) {
        ++runs;
        auto* chars = qobject_cast<TfrmExtendedChars*>(&dialog);
        EXPECT_NE(chars, nullptr);
        if (!chars || !chars->GetFontDialog()) return int(QDialog::Rejected);
        EXPECT_EQ(chars->GetFontDialog()->parentWidget(), chars);
        QFont chosen = chars->GetFontDialog()->currentFont();
        chosen.setPointSize(21);
        chars->GetFontDialog()->setCurrentFont(chosen);
        chars->SetCharSubsets(0x0012);
        return int(QDialog::Accepted);
    });
    // Edit works on the selected row (Large) and opens exactly one dialog; the chosen size and
    // subsets land on that font.
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(large->GetFont().pointSize(), 21);
    EXPECT_EQ(large->GetCharSubsets(), 0x0012);

    const int panelFonts = panel.GetFontCount();
    reports = 0;
    // Add makes a new panel font, which takes panel index panelFonts, appends it to the applet as
    // slot 2, adds a row and sends at least one update report.
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(panel.GetFontCount(), panelFonts + 1);
    ASSERT_EQ(applet->GetFontCount(), 3);
    EXPECT_EQ(applet->GetFont(2), panel.GetFont(panelFonts));
    EXPECT_EQ(fonts->count(), 3);
    EXPECT_GT(reports, 0);
    testsupport::SaveScreenshot(&frame, QStringLiteral("setup-frame"));

    fonts->setCurrentRow(0);
    // Removing row 0 (Large) moves the system font up to slot 0; the font itself is left in the
    // panel.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(applet->GetFontCount(), 2);
    EXPECT_EQ(applet->GetFont(0), system) << "the following entries move up";
    EXPECT_EQ(panel.GetFontCount(), panelFonts + 1) << "the font stays in the panel";
    // Clears the callback before `reports`, which it captures, goes out of scope.
    applet->SetOnUpdate({});
}


// With as many fonts as the block can count (the system font included), Add
// is disabled and says why; a removed entry makes room again.
TEST_F(OutsideFaults, SetupFrameAddStopsAtTheLastFontTheBlockCanCount) {
    TPND panel;
    panel.Init();
    TTavexSetupPNDApplet* applet = nullptr;
    {
        TUndoSuspension quiet;
        TTouchPanelFont* system = panel.AddNewFont();
        system->SetNameField(QStringLiteral("System"));
        panel.GetPNDSettings()->SetFont(system);
        TTouchPanelFont* other = panel.AddNewFont();
        other->SetNameField(QStringLiteral("Other"));
        applet = qobject_cast<TTavexSetupPNDApplet*>(panel.AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        // MaxFonts - 1 slots are filled with the same font, since the list accepts repeats; with
        // the system font the frame appends, the count becomes MaxFonts, which the assertion below
        // pins at 255.
        for (int i = 0; i < TTavexSetupPNDApplet::MaxFonts - 1; ++i) applet->SetFont(i, other);
    }
    TFrameTavexSetupPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.resize(320, 300);
    frame.show();
    auto* fonts = FindControl<QListWidget>(&frame, "lstFonts");
    auto* add = FindControl<QPushButton>(&frame, "btnAdd");
    auto* remove = FindControl<QPushButton>(&frame, "btnRemove");
    ASSERT_EQ(applet->GetFontCount(), 255) << "the system font took the last place";
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), QStringLiteral("A set-up applet holds at most 255 fonts."));
    const int panelFonts = panel.GetFontCount();
    // Calling the handler directly gets past the disabled button; the handler checks the limit
    // itself and makes no panel font.
    frame.btnAddClick(); // even when called, no font is made
    EXPECT_EQ(panel.GetFontCount(), panelFonts);
    EXPECT_EQ(applet->GetFontCount(), 255);

    fonts->setCurrentRow(0);
    // Removing one "Other" entry leaves 254, which turns Add back on and clears its tooltip; one
    // Add brings the list back to the limit and turns Add off again.
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(applet->GetFontCount(), 254);
    EXPECT_TRUE(add->isEnabled());
    EXPECT_TRUE(add->toolTip().isEmpty());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(applet->GetFontCount(), 255);
    EXPECT_FALSE(add->isEnabled());
}

// A file's list of 255 fonts without the system font stays as it is: the
// frame cannot add the system font without making a list the block cannot count.
TEST_F(OutsideFaults, SetupFrameLeavesAFullListWithoutTheSystemFontAsItIs) {
    TPND panel;
    panel.Init();
    TTavexSetupPNDApplet* applet = nullptr;
    {
        TUndoSuspension quiet;
        TTouchPanelFont* system = panel.AddNewFont();
        panel.GetPNDSettings()->SetFont(system);
        TTouchPanelFont* other = panel.AddNewFont();
        applet = qobject_cast<TTavexSetupPNDApplet*>(panel.AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        // Setting only the slot at MaxFontIndex gives a 255-entry list with no system font, as the
        // first check shows.
        applet->SetFont(TTavexSetupPNDApplet::MaxFontIndex, other);
    }
    TFrameTavexSetupPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.show();
    EXPECT_EQ(applet->GetFontCount(), 255);
    // The frame shows every entry and appends nothing, because one more would pass the limit; so
    // Add stays off.
    EXPECT_EQ(FindControl<QListWidget>(&frame, "lstFonts")->count(), 255);
    EXPECT_FALSE(FindControl<QPushButton>(&frame, "btnAdd")->isEnabled());
}


// The one font dialog offers a colour only where the caller takes it: the
// set-up's Edit shows the colour row, and a chosen colour other than black
// becomes the applet's text colour; the base frame's font button shows no
// colour. Screenshots of the dialog with its colour row.
TEST_F(OutsideFaultsWindow, FontDialogOffersTheColourWhereTheSetupTakesIt) {
    TPND panel;
    panel.Init();
    TTavexSetupPNDApplet* applet = nullptr;
    TTouchPanelFont* large = nullptr;
    {
        TUndoSuspension quiet;
        large = panel.AddNewFont();
        large->SetNameField(QStringLiteral("Large"));
        applet = qobject_cast<TTavexSetupPNDApplet*>(panel.AddNewApplet(TTavexSetupPNDApplet::StaticClass()));
        applet->SetFont(0, large);
        // White is set first, so the first row's chosen colour shows as a change.
        applet->SetTextColour(0x00FFFFFF);
        // The cast calls the base class's SetFont, which is separate from the slot-indexed SetFont
        // above.
        static_cast<TTouchPanelApplet*>(applet)->SetFont(large);
    }
    QColorDialog colours;
    // The colour dialog is this local one, so the runner below can recognise it as a QColorDialog.
    ColorDialog = &colours;
    TFrameTavexSetupPNDAppProperties frame;
    frame.SetDocument(&panel);
    frame.SetApplet(applet);
    frame.resize(320, 300);
    frame.show();
    FindControl<QListWidget>(&frame, "lstFonts")->setCurrentRow(0);

    // Each row: the colour chosen in the colour dialog, and the text colour after OK.
    const struct {
        QColor chosen;
        TColor expected;
    } rows[] = {{QColor(0x12, 0x34, 0x56), 0x563412}, {QColor(0, 0, 0), 0x563412}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen.name().toStdString());
        QStringList shown;
        // One runner handles both dialogs: the font dialog runs first, and its swatch click runs
        // the colour dialog nested inside it, so `shown` ends with two names per Edit.
        platform::SetModalRunner([&](QDialog& dialog) {
            shown << dialog.objectName();
            if (auto* picker = qobject_cast<QColorDialog*>(&dialog)) {
                picker->setCurrentColor(row.chosen);
                return int(QDialog::Accepted);
            }
            auto* chars = qobject_cast<TfrmExtendedChars*>(&dialog);
            EXPECT_NE(chars, nullptr);
            if (!chars) return int(QDialog::Rejected);
            EXPECT_TRUE(chars->TakesFontColour());
            auto* swatch = FindControl<QToolButton>(chars, "btnFontColour");
            EXPECT_TRUE(swatch && swatch->isVisibleTo(chars));
            // Sized to its size hint so the screenshot shows the whole dialog, colour row
            // included.
            chars->resize(chars->sizeHint());
            testsupport::SaveScreenshot(chars, QStringLiteral("font-dialog-with-colour"));
            if (swatch) swatch->click();
            return int(QDialog::Accepted);
        });
        QTest::mouseClick(FindControl<QPushButton>(&frame, "btnEdit"), Qt::LeftButton);
        EXPECT_EQ(shown.size(), 2) << shown.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(applet->GetTextColour(), row.expected) << "black is not taken";
    }

    // The base frame's font button: the same dialog without a colour.
    bool colourOffered = true;
    // colourOffered starts as true, so the check also fails if the dialog never runs; rejecting
    // leaves the applet unchanged.
    platform::SetModalRunner([&](QDialog& dialog) {
        if (auto* chars = qobject_cast<TfrmExtendedChars*>(&dialog)) {
            colourOffered = chars->TakesFontColour() ||
                            FindControl<QToolButton>(chars, "btnFontColour")->isVisibleTo(chars);
        }
        return int(QDialog::Rejected);
    });
    TFrameAppProperties plain;
    plain.SetDocument(&panel);
    plain.SetApplet(applet);
    plain.btnFontClick();
    EXPECT_FALSE(colourOffered);
}
