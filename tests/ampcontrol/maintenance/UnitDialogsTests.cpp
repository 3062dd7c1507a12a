/*
 * Drives the zone-assignment, party-mode and restore-defaults dialogs against a simulated
 * amplifier bus. Each test builds units with UseAmp and AddUnit, calls Start, then opens a form
 * through its menu action and checks it inside the callback given to Open. Written lists the
 * packets the program sent, and a bare call also empties that record. The simulator's state shows
 * whether a command took effect. Message boxes are recorded for comparison, and QueueAnswer sets
 * the reply the next box returns.
 */
#include "ampcontrol/forms/maintenance/PartyModeFrm.h"
#include "ampcontrol/forms/maintenance/RestoreDefaultsFrm.h"
#include "ampcontrol/forms/maintenance/ZoneAssignmentFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

using zcs::TfrmPartyModeSetup;
using zcs::TfrmRestoreDefaults;
using zcs::TfrmZoneAssignments;

using namespace mainttest;

namespace {

using UnitDialogs = MaintTest;

// ---------------------------------------------------------------------------
// Zone assignments

TEST_F(UnitDialogs, ZoneAssignmentsShowCheckAndSend) {
    // The amplifier in use has ID 0x1234, which the unit list shows in decimal as 4660; the 4860
    // added as unit 7 is expected to be left out of that list.
    auto amp = UseAmp(Unit(0x1234, Model310M, {0, 1, 2, 3}));
    AddUnit(Unit(7, Model4860, {4}));
    // Outputs 0 and 1 share zone 3, so the first click on the set button meets a duplicate.
    amp->SetZoneAssignments({3, 3, 7, 9});
    Start();
    QPointer<TfrmZoneAssignments> guard;
    Open<TfrmZoneAssignments>(form->mnuZoneAssignments, [&](TfrmZoneAssignments& w) {
        guard = &w;
        EXPECT_EQ(Items(w.cmbUnit), QStringList({"4660"}));
        // Opening the form requests the assignments with the unit ID split into its high and low
        // bytes, 0x12 then 0x34.
        EXPECT_EQ(Written(0x2F), (std::vector<Packet>{{0x2F, 0xFF, {0x12, 0x34}}}));
        // The amplifier reported four outputs.
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(w.cmbZoneOutput[n]->isEnabled(), n < 4) << n;
        // Output 2 shows the third reported assignment, 7; output 5 lies past the four reported
        // outputs and shows nothing.
        EXPECT_EQ(w.cmbZoneOutput[2]->currentText(), "7");
        EXPECT_EQ(w.cmbZoneOutput[5]->currentText(), "");
        testsupport::SaveScreenshot(&w, "ZoneAssignments");

        // Duplicate and invalid entries are refused with the focus on the box.
        w.activateWindow();
        // Focus lands on output 1, the second box holding the repeated zone 3.
        w.btnSetIDs->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes().back().text, "Please assign a unique zone to each output.");
        EXPECT_EQ(boxes.Boxes().back().caption, "Duplicate zone");
        EXPECT_EQ(w.focusWidget(), w.cmbZoneOutput[1]);
        // 96 is one past the highest accepted zone, 95; a non-number such as x gets the same
        // caption.
        w.cmbZoneOutput[1]->setEditText("96");
        w.btnSetIDs->click();
        EXPECT_EQ(boxes.Boxes().back().text, "Please enter a zone from 0..95.");
        EXPECT_EQ(boxes.Boxes().back().caption, "Invalid zone");
        w.cmbZoneOutput[1]->setEditText("x");
        w.btnSetIDs->click();
        EXPECT_EQ(boxes.Boxes().back().caption, "Invalid zone");
        // None of the refused clicks wrote the 0x2E command or changed the model's stored
        // assignments.
        EXPECT_TRUE(Written(0x2E).empty());
        EXPECT_EQ(AmpSettings->GetUnitSettings(0x1234)->mZoneAssignments,
                  (TUnitSettings::TZoneAssignments{3, 3, 7, 9}));

        w.cmbZoneOutput[1]->setEditText("4");
        w.btnSetIDs->click();
        // The write carries the two ID bytes followed by one zone per reported output, in output
        // order; the simulator and the model both take the new list.
        EXPECT_EQ(Written(0x2E), (std::vector<Packet>{{0x2E, 0xFF, {0x12, 0x34, 3, 4, 7, 9}}}));
        EXPECT_EQ(amp->ZoneAssignments(), (std::vector<int>{3, 4, 7, 9}));
        EXPECT_EQ(AmpSettings->GetUnitSettings(0x1234)->mZoneAssignments,
                  (TUnitSettings::TZoneAssignments{3, 4, 7, 9}));
        EXPECT_TRUE(w.ZonesSet());
        w.btnClose->click();
    });
    // The QPointer turns null only if the form was deleted, so processing deferred deletes here
    // shows that closing it also destroyed it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// ---------------------------------------------------------------------------
// Party mode

TEST_F(UnitDialogs, PartyModeRequestReplyAndSettings) {
    auto amp = UseAmp(Unit(31, Model310M, {0}));
    AddUnit(Unit(62, Model620MV, {1, 2}));
    AddUnit(Unit(74, Model740M, {3}));
    amp->SetPartyMode(62, 0x32); // the media player, with a high bit set
    Start();
    Open<TfrmPartyModeSetup>(form->mnuPartyMode, [&](TfrmPartyModeSetup& w) {
        // Units other than the amplifier in use are listed by ID with their zones; unit 31 itself
        // is absent.
        EXPECT_EQ(Items(w.cmbUnit), QStringList({"62 (zones 1,2)", "74 (zones 3)"}));
        EXPECT_EQ(Written(), (std::vector<Packet>{{0x37, 0xFF, {}}})) << "the request goes through the model";
        EXPECT_EQ(w.cmbUnit->currentData().toInt(), 62);
        EXPECT_EQ(Items(w.cmbSource), QStringList({"Media", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}));
        EXPECT_EQ(w.GetSource(), SourceMediaPlayer);
        EXPECT_TRUE(Written().empty()) << "showing the report sends nothing";
        testsupport::SaveScreenshot(&w, "PartyModeSetup");

        // Choosing a source writes it at once as a 0, the unit ID 62 and the source code, and the
        // simulator records the pair.
        w.cmbSource->setCurrentIndex(w.cmbSource->findText("S3"));
        EXPECT_EQ(Written(), (std::vector<Packet>{{0x37, 0xFF, {0, 62, S3}}}));
        EXPECT_EQ(amp->PartyMode(), std::make_pair(62, int(S3)));

        // Another master unit: its sources, and no source chosen yet.
        w.cmbUnit->setCurrentIndex(1);
        // Switching the unit writes 255 as its source for none chosen; the 740M offers 13 sources
        // against nine for the 620MV, Media first in both.
        EXPECT_EQ(Written(), (std::vector<Packet>{{0x37, 0xFF, {0, 74, 255}}}));
        EXPECT_EQ(amp->PartyMode(), std::make_pair(74, 255));
        EXPECT_EQ(w.cmbSource->count(), 13);
        EXPECT_EQ(w.cmbSource->itemText(0), "Media");

        // A report with a source code that is neither physical nor the media player selects none.
        Inject(0x37, 0xFF, {0, 62, 0x10});
        EXPECT_EQ(w.cmbUnit->currentData().toInt(), 62);
        EXPECT_EQ(w.GetSource(), SourceUnknown);
        // A report one byte short draws no packet in reply.
        Inject(0x37, 0xFF, {0, 62}); // too short
        EXPECT_TRUE(Written().empty());
    });

    // No request when the model marks the configuration as known.
    AmpSettings->mAvailableSettings.set(PartyModeConfigSetting);
    Open<TfrmPartyModeSetup>(form->mnuPartyMode,
                             [&](TfrmPartyModeSetup&) { EXPECT_TRUE(Written().empty()); });
}

// ---------------------------------------------------------------------------
// Restore defaults

TEST_F(UnitDialogs, RestoreDefaultsAsksThenSendsWithTheGuardBytes) {
    // Of these three units only the amplifier in use, 0x0102 or 258, is offered in the unit list.
    auto amp = UseAmp(Unit(0x0102, Model620MV, {0}, 1, 9));
    AddUnit(Unit(0x0103, Model310M, {1}, 1, 8));
    AddUnit(Unit(0x0104, Model4860, {2}, 3, 0));
    amp->SetMediaServers({{"\\\\nas\\music", "bob", "pw"}});
    Start();
    Open<TfrmRestoreDefaults>(form->mnuRestoreDefaults, [&](TfrmRestoreDefaults& w) {
        EXPECT_EQ(Items(w.cmbUnit), QStringList({"258 (zones 0)"}));
        EXPECT_TRUE(w.btnOK->isEnabled());
        testsupport::SaveScreenshot(&w, "RestoreDefaults");

        // Unanswered, the box takes its default button, as Return does: No.
        w.btnOK->click();
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Are you sure?");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Restore Defaults");
        EXPECT_EQ(boxes.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
        EXPECT_EQ(boxes.Boxes()[0].defaultButton, unsigned(platform::MB_NO));
        EXPECT_TRUE(Written().empty());
        EXPECT_TRUE(w.isVisible());

        boxes.QueueAnswer(platform::MB_YES);
        w.btnOK->click();
    });
    // The restore packet starts with the unit ID bytes 1 and 2 and ends with the form's two guard
    // constants; the simulator counts it as accepted and drops its media servers.
    EXPECT_EQ(Written(), (std::vector<Packet>{{0x42,
                                               0xFF,
                                               {1, 2, 3, TfrmRestoreDefaults::RestoreGuard1,
                                                TfrmRestoreDefaults::RestoreGuard2}}}));
    EXPECT_EQ(amp->RestoreCount(), 1);
    EXPECT_EQ(amp->RefusedRestoreCount(), 0);
    EXPECT_TRUE(amp->MediaServers().empty()) << "the unit loaded its defaults";

    // The amplifier refuses the operation without its guard bytes.
    Link()->SendCmd(BuildCommandPacket(0x42, 0xFF, {1, 2, 3, 0, 0}));
    Settle();
    EXPECT_EQ(amp->RestoreCount(), 1);
    EXPECT_EQ(amp->RefusedRestoreCount(), 1);

    // With no amplifiers known, the form opens with OK disabled.
    Amplifiers.clear();
    Open<TfrmRestoreDefaults>(form->mnuRestoreDefaults,
                              [&](TfrmRestoreDefaults& w) { EXPECT_FALSE(w.btnOK->isEnabled()); });
}

} // namespace
