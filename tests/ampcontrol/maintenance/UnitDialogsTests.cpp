#include "ampcontrol/forms/maintenance/PartyModeFrm.h"
#include "ampcontrol/forms/maintenance/RestoreDefaultsFrm.h"
#include "ampcontrol/forms/maintenance/ZoneAssignmentFrm.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>

using namespace mainttest;

namespace {

class UnitDialogs : public MaintTest {
protected:
    static QStringList Items(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Zone assignments

TEST_F(UnitDialogs, ZoneAssignmentsShowCheckAndSend) {
    AddAmp(0x1234, vx_310M, {0, 1, 2, 3});
    AddAmp(7, vx4860, {4});
    auto* w = new TfrmZoneAssignments;
    QPointer<TfrmZoneAssignments> guard(w);
    EXPECT_EQ(Items(w->cmbUnit), QStringList({"4660"}));
    EXPECT_EQ(TakeModelSent(), (std::vector<Packet>{{0x2F, 0xFF, {0x12, 0x34}}}));
    EXPECT_FALSE(w->cmbZoneOutput[0]->isEnabled());

    // The amplifier reports four outputs.
    AmpSettings->ProcessCommand(0xAF, 0xFF, {0x12, 0x34, 3, 3, 7, 9});
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(w->cmbZoneOutput[n]->isEnabled(), n < 4) << n;
    EXPECT_EQ(w->cmbZoneOutput[2]->currentText(), "7");
    EXPECT_EQ(w->cmbZoneOutput[5]->currentText(), "");
    SaveShot(w, "ZoneAssignments");

    // Duplicate and invalid entries are refused with the focus on the box.
    w->show();
    w->btnSetIDs->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes().back().text, "Please assign a unique zone to each output.");
    EXPECT_EQ(boxes.Boxes().back().caption, "Duplicate zone");
    EXPECT_EQ(w->focusWidget(), w->cmbZoneOutput[1]);
    w->cmbZoneOutput[1]->setEditText("96");
    w->btnSetIDs->click();
    EXPECT_EQ(boxes.Boxes().back().text, "Please enter a zone from 0..95.");
    EXPECT_EQ(boxes.Boxes().back().caption, "Invalid zone");
    w->cmbZoneOutput[1]->setEditText("x");
    w->btnSetIDs->click();
    EXPECT_EQ(boxes.Boxes().back().caption, "Invalid zone");
    EXPECT_TRUE(TakeModelSent().empty());
    EXPECT_EQ(AmpSettings->GetUnitSettings(0x1234)->mZoneAssignments,
              (TUnitSettings::TZoneAssignments{3, 3, 7, 9}));

    w->cmbZoneOutput[1]->setEditText("4");
    w->btnSetIDs->click();
    EXPECT_EQ(TakeModelSent(), (std::vector<Packet>{{0x2E, 0xFF, {0x12, 0x34, 3, 4, 7, 9}}}));
    EXPECT_EQ(AmpSettings->GetUnitSettings(0x1234)->mZoneAssignments,
              (TUnitSettings::TZoneAssignments{3, 4, 7, 9}));
    EXPECT_TRUE(w->ZonesSet());
    w->btnClose->click();
    EXPECT_EQ(w->result(), QDialog::Accepted) << "the main window restarts its polling";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// ---------------------------------------------------------------------------
// Party mode

// The amplifier's party-mode configuration: reports it on request and takes settings.
struct SimPartyMode {
    Bytes config{0, 62, 255};
    std::vector<Bytes> Handle(const Packet& p) {
        if (p.Cmd != 0x37 || p.Zone != 0xFF) return {};
        if (p.Data.empty()) return {config};
        if (p.Data.size() >= 3) config = p.Data;
        return {};
    }
};

TEST_F(UnitDialogs, PartyModeRequestReplyAndSettings) {
    AddAmp(31, vx_310M, {0});
    AddAmp(62, vx_620MV, {1, 2});
    AddAmp(74, Vantage_740M_DA, {3});
    RouteModelToLink();
    SimPartyMode amp;
    amp.config = {0, 62, 0x32}; // the media player, with a high bit set
    auto w = std::make_unique<TfrmPartyModeSetup>(nullptr, link);
    EXPECT_EQ(Items(w->cmbUnit), QStringList({"62 (zones 1,2)", "74 (zones 3)"}));
    EXPECT_EQ(w->cmbUnit->currentIndex(), -1);
    auto written = TakeWritten();
    EXPECT_EQ(written, (std::vector<Packet>{{0x37, 0xFF, {}}})) << "the request goes through the model";
    for (const auto& p : written)
        for (const auto& r : amp.Handle(p))
            Receive(0x37, 0xFF, r);
    EXPECT_EQ(w->cmbUnit->currentData().toInt(), 62);
    EXPECT_EQ(Items(w->cmbSource), QStringList({"Media", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8"}));
    EXPECT_EQ(w->GetSource(), SourceMediaPlayer);
    EXPECT_TRUE(TakeWritten().empty()) << "showing the report sends nothing";
    SaveShot(w.get(), "PartyModeSetup");

    w->cmbSource->setCurrentIndex(w->cmbSource->findText("S3"));
    written = TakeWritten();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], (Packet{0x37, 0xFF, {0, 62, S3}}));
    amp.Handle(written[0]);
    EXPECT_EQ(amp.config, (Bytes{0, 62, 7}));

    // Another master unit: its sources, and no source chosen yet.
    w->cmbUnit->setCurrentIndex(1);
    EXPECT_EQ(TakeWritten(), (std::vector<Packet>{{0x37, 0xFF, {0, 74, 255}}}));
    EXPECT_EQ(w->cmbSource->count(), 13);
    EXPECT_EQ(w->cmbSource->itemText(0), "Media");

    // A reply with a source code that is neither physical nor the media player selects none.
    Receive(0x37, 0xFF, {0, 62, 0x10});
    EXPECT_EQ(w->cmbUnit->currentData().toInt(), 62);
    EXPECT_EQ(w->GetSource(), SourceUnknown);
    Receive(0x37, 0xFF, {0, 62}); // too short
    EXPECT_TRUE(TakeWritten().empty());

    // No request when the model already knows the configuration.
    AmpSettings->mAvailableSettings.set(PartyModeConfigSetting);
    TfrmPartyModeSetup w2(nullptr, link);
    EXPECT_TRUE(TakeWritten().empty());
}

// ---------------------------------------------------------------------------
// Restore defaults

TEST_F(UnitDialogs, RestoreDefaultsAsksThenSends) {
    AddAmp(0x0102, vx_620MV, {0}, 1, 9);
    AddAmp(0x0103, vx_310M, {1}, 1, 8);
    AddAmp(0x0104, vx4860, {2}, 3, 0);
    OpenLink();
    auto* w = new TfrmRestoreDefaults(nullptr, link);
    QPointer<TfrmRestoreDefaults> guard(w);
    EXPECT_EQ(Items(w->cmbUnit), QStringList({"258 (zones 0)"}));
    EXPECT_TRUE(w->btnOK->isEnabled());
    SaveShot(w, "RestoreDefaults");

    boxes.QueueAnswer(platform::MB_NO);
    w->btnOK->click();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Are you sure?");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Restore Defaults");
    EXPECT_EQ(boxes.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_TRUE(TakeWritten().empty());
    EXPECT_FALSE(guard.isNull());

    boxes.QueueAnswer(platform::MB_YES);
    TTavexBusComms::SetTraceEnabled(true);
    w->btnOK->click();
    EXPECT_EQ(TakeWritten(), (std::vector<Packet>{{0x42,
                                                   0xFF,
                                                   {1, 2, 3, TfrmRestoreDefaults::RestoreGuard1,
                                                    TfrmRestoreDefaults::RestoreGuard2}}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    Amplifiers.clear();
    TfrmRestoreDefaults empty(nullptr, link);
    EXPECT_FALSE(empty.btnOK->isEnabled());
}

} // namespace
