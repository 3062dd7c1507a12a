// The button keypad's settings dialog: what it shows for a document, the zone
// and zone-type rules, what OK writes and fills, and that Cancel writes nothing.
#include "designer/buttonkeypad/PNBDesignerRules.h"
#include "designer/buttonkeypad/TavexSettingsFrm.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/MessageBox.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

using namespace zdm;

namespace {

// Saves the whole document under a "keypad_configuration" root and returns the bytes, so two
// states of a document can be compared byte for byte, as CancelWritesNothing does.
QByteArray BodyBytes(tPNB& Doc) {
    pugi::xml_document document;
    Doc.Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

// True once the document holds any IR stream; the tests use it to see whether OK generated key
// commands.
bool AnyStream(const tPNB& Doc) {
    return Doc.CountIRStreams() > 0;
}

// Each test starts with undo on, the button keypad classes registered and a source on every bank,
// so every source list has a known choice to keep or lose.
class TavexSettingsDialog : public UndoOnTest {
protected:
    void SetUp() override {
        UndoOnTest::SetUp();
        RegisterButtonKeypadClasses();
        // Bank 0 gets S1 through bank 5 gets S6; ZoneRules later reads S4 back from bank 3.
        const TSource sources[] = {S1, S2, S3, S4, S5, S6};
        for (int bank = 0; bank < PNBBankCount; ++bank)
            mDoc.SetBankSourceAssignment(bank, sources[bank]);
    }

    // The dialog fills its controls from the document it is given, so tests that change mDoc hide
    // the dialog and call Show again to reload it.
    void Show() {
        mDialog.SetKeypad(&mDoc);
        mDialog.show();
    }

    // The zone radio buttons' and the source lists' enabled states.
    std::vector<bool> Enabled() const {
        // Nine entries with six banks: the amp, preamp and amp+preamp radios, then the bank lists
        // in cmbSource order, which is the layout of the expected vectors in ZoneRules.
        std::vector<bool> e{mDialog.optAmpZone->isEnabled(), mDialog.optPreampZone->isEnabled(),
                            mDialog.optAmpPreampZone->isEnabled()};
        for (QComboBox* list : mDialog.cmbSource)
            e.push_back(list->isEnabled());
        return e;
    }

    platform::RecordingAnswerer mAnswers;
    tPNB mDoc;
    TfrmTavexSettings mDialog;
};

} // namespace

TEST_F(TavexSettingsDialog, HasItsListsAndHints) {
    EXPECT_EQ(mDialog.windowTitle(), QStringLiteral("Tavex settings"));
    // "(not used)" sits at index 0 and zones 0 to 95 follow, so a zone's index is zone + 1; index
    // 96 reads "95".
    ASSERT_EQ(mDialog.cmbZone->count(), 97);
    EXPECT_EQ(mDialog.cmbZone->itemText(0), QStringLiteral("(not used)"));
    EXPECT_EQ(mDialog.cmbZone->itemText(96), QStringLiteral("95"));
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        SCOPED_TRACE(bank);
        auto* list =
            testsupport::FindControl<QComboBox>(&mDialog, QStringLiteral("cmbSource%1").arg(bank).toLatin1());
        ASSERT_EQ(list, mDialog.cmbSource[size_t(bank)]);
        // The tooltips count the banks backwards: cmbSource0 is "Bank 6 source" and cmbSource5 is
        // "Bank 1 source".
        EXPECT_EQ(list->toolTip(), QStringLiteral("Bank %1 source").arg(6 - bank));
        ASSERT_EQ(list->count(), 18);
        EXPECT_EQ(list->itemText(0), QStringLiteral("(none)"));
        // Item i + 1 carries SortedSources[i] as its data, after "(none)" at index 0.
        for (int i = 0; i < 17; ++i)
            EXPECT_EQ(list->itemData(i + 1).toInt(), int(SortedSources[size_t(i)]));
    }
    EXPECT_TRUE(mDialog.optAmpPreampZone->toolTip().contains(
        QStringLiteral("pressing bank key 6.\r\n\r\nThe Tavex keys")));
}

TEST_F(TavexSettingsDialog, UnusedZoneDisablesAndOkLeavesTheKeys) {
    Show();
    EXPECT_EQ(mDialog.cmbZone->currentText(), QStringLiteral("(not used)"));
    // With no zone chosen, all three radios and all six lists start disabled.
    EXPECT_EQ(Enabled(), std::vector<bool>(9, false));
    mDialog.btnOK->click();
    EXPECT_EQ(mDialog.result(), QDialog::Accepted);
    // OK on an unused zone generates no IR streams and keeps the zone at -1.
    EXPECT_FALSE(AnyStream(mDoc));
    EXPECT_EQ(mDoc.GetZone(), -1);
}

// Zone -1 disables everything; amp on zone 3 enables all nine; amp+preamp on zone 3 or 31 disables
// only bank 0's list (vector entry 3); zone 40 disables the three radios but keeps every list
// enabled.
TEST_F(TavexSettingsDialog, ZoneRules) {
    Show();
    const struct {
        int zone; // -1: "(not used)"
        bool ampPreamp;
        std::vector<bool> enabled; // three radios, then the lists of banks 0..5
    } cases[] = {
        {-1, false, {false, false, false, false, false, false, false, false, false}},
        {3, false, {true, true, true, true, true, true, true, true, true}},
        {3, true, {true, true, true, false, true, true, true, true, true}},
        {31, true, {true, true, true, false, true, true, true, true, true}},
        {40, true, {false, false, false, true, true, true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        SCOPED_TRACE(c.ampPreamp);
        // A previous case may have disabled the radios, and clicking a disabled button does
        // nothing, so they are enabled before each click.
        mDialog.optAmpZone->setEnabled(true);
        mDialog.optAmpPreampZone->setEnabled(true);
        if (c.ampPreamp)
            mDialog.optAmpPreampZone->click();
        else
            mDialog.optAmpZone->click();
        // Index is zone + 1, so -1 selects "(not used)" and 40 selects index 41.
        mDialog.cmbZone->setCurrentIndex(c.zone + 1);
        // Called directly because setting the index it already has emits no change signal.
        mDialog.cmbZoneChange();
        EXPECT_EQ(Enabled(), c.enabled);
        // From zone 32 up the dialog forces the amp radio on, whatever was clicked before.
        if (c.zone >= 32) {
            EXPECT_TRUE(mDialog.optAmpZone->isChecked());
        }
        // The lists keep their choice through the refill.
        EXPECT_EQ(mDialog.cmbSource[3]->currentData().toInt(), int(S4));
    }
}

// Index 41 is zone 40; the amp radio is checked and locked. OK then writes one short-press command
// to standby with no long press, leaves volume up empty and gives each bank key one short-press
// command.
TEST_F(TavexSettingsDialog, HighZoneIsAnAmplifierWithStandbyOnly) {
    Show();
    mDialog.cmbZone->setCurrentIndex(41);
    EXPECT_TRUE(mDialog.optAmpZone->isChecked());
    EXPECT_FALSE(mDialog.optAmpZone->isEnabled());
    mDialog.btnOK->click();
    EXPECT_EQ(mDoc.GetZone(), 40);
    EXPECT_EQ(mDoc.GetZoneType(), AmpZone);
    tKey* standby = mDoc.GetKey(tPNB::StandbyKey);
    EXPECT_EQ(standby->GetMacro(Press_Short)->GetCommandCount(), 1);
    EXPECT_FALSE(standby->HasLongPress()) << "no mute on a long press";
    EXPECT_TRUE(mDoc.GetKey(tPNB::VolumeUpKey)->IsEmpty());
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        SCOPED_TRACE(bank);
        EXPECT_EQ(mDoc.GetKey(bank)->GetMacro(Press_Short)->GetCommandCount(), 1);
    }
}

TEST_F(TavexSettingsDialog, AmpPreampClearsTheGeneratedKeysAndLeavesBankZero) {
    // Zone 3 with amp functions already set up, so the document holds streams before the dialog
    // opens.
    mDoc.SetZone(3);
    mDoc.SetupVXFunctions(3, AmpCommand);
    mDoc.SetSelectedBank(0);
    ASSERT_TRUE(AnyStream(mDoc));
    Show();
    EXPECT_EQ(mDialog.cmbZone->currentText(), QStringLiteral("3"));
    EXPECT_TRUE(mDialog.optAmpZone->isChecked());
    // Switching to amp+preamp disables bank 0's list while bank 1 stays editable.
    mDialog.optAmpPreampZone->click();
    EXPECT_FALSE(mDialog.cmbSource[0]->isEnabled());
    EXPECT_TRUE(mDialog.cmbSource[1]->isEnabled());
    mDialog.btnOK->click();
    EXPECT_EQ(mDoc.GetZoneType(), BothZones);
    // OK then clears bank 0's source to SourceUnknown, keeps S2 on bank 1, removes every stream
    // and moves the selected bank from 0 to 5.
    EXPECT_EQ(mDoc.GetStoredBankSourceAssignment(0), SourceUnknown);
    EXPECT_EQ(mDoc.GetStoredBankSourceAssignment(1), S2);
    EXPECT_FALSE(AnyStream(mDoc));
    EXPECT_EQ(mDoc.GetSelectedBank(), 5);
}

// Each bar shows maximum minus the stored value: source LED 2 shows 0 and 0 shows 2, volume LED 1
// shows 1, backlight 0 shows 3 and 3 shows 0.
TEST_F(TavexSettingsDialog, TrackBarsShowTheStoredValuesUpsideDown) {
    const struct {
        const char* name;
        std::function<void(tPNB&, uint8_t)> set;
        std::function<uint8_t(const tPNB&)> get;
        QSlider* TfrmTavexSettings::*bar;
        uint8_t stored;
        int position;
    } cases[] = {
        {"source LED 2", &tPNB::SetSourceLEDBrightness, &tPNB::GetSourceLEDBrightness,
         &TfrmTavexSettings::ctrlSourceLEDBrightness, 2, 0},
        {"source LED 0", &tPNB::SetSourceLEDBrightness, &tPNB::GetSourceLEDBrightness,
         &TfrmTavexSettings::ctrlSourceLEDBrightness, 0, 2},
        {"volume LED 1", &tPNB::SetVolumeLEDBrightness, &tPNB::GetVolumeLEDBrightness,
         &TfrmTavexSettings::ctrlVolumeLEDBrightness, 1, 1},
        {"backlight 0", &tPNB::SetBacklightBrightness, &tPNB::GetBacklightBrightness,
         &TfrmTavexSettings::ctrlBacklightBrightness, 0, 3},
        {"backlight 3", &tPNB::SetBacklightBrightness, &tPNB::GetBacklightBrightness,
         &TfrmTavexSettings::ctrlBacklightBrightness, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(mDoc, c.stored);
        // Hiding first lets Show reload the value just stored.
        mDialog.hide();
        Show();
        QSlider* bar = mDialog.*c.bar;
        EXPECT_EQ(bar->value(), c.position);
        // The moved position always differs from the shown one (1 goes to 0, any other to 1), so
        // OK has a change to write; backlight moved to 1 stores 3 - 1 = 2.
        const int moved = c.position == 1 ? 0 : 1;
        bar->setValue(moved);
        const uint8_t expected = uint8_t(bar->maximum() - moved);
        mDialog.btnOK->click();
        EXPECT_EQ(c.get(mDoc), expected);
    }
    mDoc.SetBacklightBrightness(0);
    mDialog.hide();
    Show();
    // The label beside the bottom position of the backlight bar.
    EXPECT_EQ(mDialog.ctrlBacklightBrightness->value(), 3);
    // Inverted appearance puts position 3, the maximum, where the minimum would normally sit.
    EXPECT_TRUE(mDialog.ctrlBacklightBrightness->invertedAppearance());
}

// Zone, zone type, IR receiver, backlight, brightness and a bank source are all changed, then
// Cancel: the saved bytes, the streams and the undo count must all be as before.
TEST_F(TavexSettingsDialog, CancelWritesNothing) {
    mDoc.SetZone(2);
    mDoc.SetIRReceiverEnable(true);
    const QByteArray before = BodyBytes(mDoc);
    const int undoBefore = Undo->Count();
    Show();
    EXPECT_TRUE(mDialog.chkIRreceiver->isChecked());
    // Index 9 is zone 8.
    mDialog.cmbZone->setCurrentIndex(9);
    mDialog.optPreampZone->click();
    mDialog.chkIRreceiver->setChecked(false);
    mDialog.chkBacklightContinuous->setChecked(true);
    mDialog.ctrlBacklightBrightness->setValue(2);
    // Index 0 is "(none)".
    mDialog.cmbSource[4]->setCurrentIndex(0);
    mDialog.btnCancel->click();
    EXPECT_EQ(mDialog.result(), QDialog::Rejected);
    EXPECT_EQ(BodyBytes(mDoc), before);
    EXPECT_FALSE(AnyStream(mDoc));
    EXPECT_EQ(Undo->Count(), undoBefore);
}

TEST_F(TavexSettingsDialog, Screenshot) {
    mDoc.SetZone(7);
    mDoc.SetZoneType(PreampZone);
    Show();
    EXPECT_TRUE(testsupport::SaveScreenshot(&mDialog, QStringLiteral("TavexSettingsDialog")));
}
