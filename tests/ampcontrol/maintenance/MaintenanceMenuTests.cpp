// The Tools menu of the main window opens the maintenance windows on its
// link: modal dialogs freed when closed, one event viewer per amplifier, one
// diagnostics log for the run.
#include "ampcontrol/forms/maintenance/EventViewerFrm.h"
#include "ampcontrol/forms/maintenance/IRRoutingFrm.h"
#include "ampcontrol/forms/maintenance/MediaServersFrm.h"
#include "ampcontrol/forms/maintenance/NetworkSettingsFrm.h"
#include "ampcontrol/forms/maintenance/PartyModeFrm.h"
#include "ampcontrol/forms/maintenance/RestoreDefaultsFrm.h"
#include "ampcontrol/forms/maintenance/UserAccountsFrm.h"
#include "ampcontrol/forms/maintenance/ZoneAssignmentFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

using zcs::TAmpCtrlMainForm;
using zcs::TfrmLog;
using zcs::TfrmZoneAssignments;

using namespace mainttest;

namespace {

// Adds nothing to MaintTest; it only names the menu tests.
class MaintenanceMenu : public MaintTest {};

// Each case triggers one Tools entry. The modal runner shows the dialog and records it, and for
// TTavexBusForm dialogs checks that the dialog uses the main window's link. busForm is false where
// the dialog is not a TTavexBusForm.
TEST_F(MaintenanceMenu, EachToolsEntryOpensItsModalWindowOnTheLink) {
    Start();
    struct Case {
        // A pointer to member lets one loop read each action from the form.
        QAction* TAmpCtrlMainForm::*entry;
        const char* title;
        bool busForm;
    } cases[] = {
        {&TAmpCtrlMainForm::mnuIRRouting, "IR Routing Tables", true},
        {&TAmpCtrlMainForm::mnuMediaServers, "Media Servers", false},
        {&TAmpCtrlMainForm::mnuNetworkSettings, "Network Settings", false},
        {&TAmpCtrlMainForm::mnuPartyMode, "Party Mode Set up", true},
        {&TAmpCtrlMainForm::mnuRestoreDefaults, "Restore Defaults", true},
        {&TAmpCtrlMainForm::mnuUserAccounts, "User accounts", false},
        {&TAmpCtrlMainForm::mnuZoneAssignments, "Zone Assignments", false},
    };
    for (const Case& c : cases) {
        QAction* entry = form->*c.entry;
        ASSERT_TRUE(entry->isEnabled()) << c.title;
        QPointer<QDialog> seen;
        bool onLink = false;
        WhenModal([&](QDialog& d) {
            seen = &d;
            if (auto* bus = dynamic_cast<TTavexBusForm*>(&d)) onLink = bus->mBusComms == Link();
            EXPECT_TRUE(d.isVisible());
        });
        entry->trigger();
        // The modal runner clears modal when it takes a handler, so a handler still set means no
        // dialog reached it.
        ASSERT_FALSE(modal) << c.title << ": no modal window ran";
        // Flushes deferred deletes so a dialog that freed itself with deleteLater is really gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.isNull()) << c.title << ": the window frees itself when closed";
        EXPECT_EQ(onLink, c.busForm) << c.title;
    }
    // The windows ask the first main window for its zone and whether it is busy.
    form->SetZone(3);
    EXPECT_EQ(zcs::zcsmaint::CurrentZone(), 3);
    EXPECT_FALSE(zcs::zcsmaint::IsMainWindowBusy());
    form->BeginUpdate();
    EXPECT_TRUE(zcs::zcsmaint::IsMainWindowBusy());
    form->EndUpdate();
}

// Each unit in the stack gets its own viewer, keyed here by serial number. Each viewer uses the
// lowest of its unit's zones: 4 of {4,5} and 9 of {9,10}. Row counts are records plus the end
// marker: 1 + 1 and 2 + 1.
TEST_F(MaintenanceMenu, EventViewerOpensOnePerAmplifierOnItsLowestZone) {
    auto first = UseAmp(Unit(0x1234, Model620MV, {4, 5}));
    auto second = AddUnit(Unit(7, Model4860, {9, 10}));
    first->SetEventLog({{4, 10, 20, 30, 3, 15, 6, 22, 0}});
    second->SetEventLog({{12, 8, 0, 0, 1, 0, 0, 0}, {5, 9, 0, 0, 1, 0, 0, 0}});
    Start();
    form->mnuEventViewer->trigger();
    Settle();
    const QList<TfrmLog*> viewers = form->findChildren<TfrmLog*>();
    ASSERT_EQ(viewers.size(), 2);
    std::map<int, TfrmLog*> bySerial;
    for (TfrmLog* v : viewers) {
        EXPECT_TRUE(v->isVisible());
        bySerial[v->mSerialNumber] = v;
    }
    ASSERT_EQ(bySerial.size(), 2u);
    EXPECT_EQ(bySerial[0x1234]->GetZone(), 4);
    EXPECT_EQ(bySerial[7]->GetZone(), 9);
    EXPECT_EQ(bySerial[0x1234]->lvLog->topLevelItemCount(), 2);
    ASSERT_EQ(bySerial[7]->lvLog->topLevelItemCount(), 3);
    EXPECT_EQ(bySerial[7]->lvLog->topLevelItem(1)->text(2), "Setup unlocked");
    EXPECT_EQ(bySerial[7]->lvLog->topLevelItem(2)->text(2), "End of log");

    // Without an amplifier the viewer is not opened.
    Amplifiers.clear();
    form->mnuEventViewer->trigger();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No amplifiers reported");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Log");
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(form->findChildren<TfrmLog*>().size(), 2);
}

// Closing without Set IDs writes no 0x14 poll. Setting output 2 to zone 7 stores {0, 7} and
// restarts polling with an empty 0x14 to zone 0.
TEST_F(MaintenanceMenu, ZoneAssignmentsRestartDevicePollingOnlyAfterSettingZones) {
    auto amp = UseAmp(Unit(0x1234, Model620MV, {0, 1}));
    Start();
    // Closed without setting zones: no new poll.
    WhenModal([](QDialog& d) { static_cast<TfrmZoneAssignments&>(d).btnClose->click(); });
    form->mnuZoneAssignments->trigger();
    EXPECT_TRUE(Written(0x14).empty());

    WhenModal([this](QDialog& d) {
        auto& w = static_cast<TfrmZoneAssignments&>(d);
        Settle();
        w.cmbZoneOutput[1]->setEditText("7");
        w.btnSetIDs->click();
        w.btnClose->click();
    });
    form->mnuZoneAssignments->trigger();
    EXPECT_EQ(amp->ZoneAssignments(), (std::vector<int>{0, 7}));
    const auto polls = Written(0x14);
    ASSERT_FALSE(polls.empty()) << "device polling restarts";
    EXPECT_EQ(polls[0], (Packet{0x14, 0, {}}));
}

} // namespace
