#include "ampcontrol/forms/maintenance/IRRoutingFrm.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <map>

using namespace mainttest;

namespace {

// The IR routing tables an amplifier keeps per input: it reports the stored
// table (bytes after unit and input) for a request and stores each setting.
struct SimIRTables {
    int unit = 0;
    std::map<int, Bytes> tables;

    std::vector<Bytes> Handle(const Packet& p) {
        if (p.Cmd != 0x35 || p.Zone != 0xFF || p.Data.size() < 3 || (p.Data[0] << 8 | p.Data[1]) != unit)
            return {};
        const int input = p.Data[2];
        if (p.Data.size() == 3) {
            Bytes reply{p.Data[0], p.Data[1], input};
            const Bytes& t = tables.count(input) ? tables[input] : Bytes{255, 3, 0};
            reply.insert(reply.end(), t.begin(), t.end());
            return {reply};
        }
        tables[input] = Bytes(p.Data.begin() + 3, p.Data.end());
        return {};
    }
};

class IRRouting : public MaintTest {
protected:
    void Serve(SimIRTables& amp) {
        for (int guard = 0; guard < 20; ++guard) {
            auto written = TakeWritten();
            if (written.empty()) return;
            for (const auto& p : written)
                for (const auto& r : amp.Handle(p))
                    Receive(0x35, 0xFF, r);
        }
    }
    static QStringList Items(QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
};

TEST_F(IRRouting, UnitListInputsAndGridFollowTheModel) {
    AddAmp(100, vx4860, {0, 1});
    AddAmp(310, vx_310M, {8, 9, 10});
    AddAmp(620, vx_620MV, {16, 17});
    OpenLink();
    auto w = std::make_unique<TfrmIRRoutingTables>(nullptr, link);
    EXPECT_EQ(Items(w->cmbUnit), QStringList({"310 (zones 8,9,10)", "620 (zones 16,17)"}));
    EXPECT_EQ(Items(w->cmbIRInput),
              QStringList({"Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Bus run", "Expansion bus"}));
    EXPECT_EQ(TakeWritten(), (std::vector<Packet>{{0x35, 0xFF, {310 >> 8, 310 & 0xFF, 0}}}));
    for (int k = 0; k < 8; ++k)
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(w->optIR[k][s]->isEnabled(), k < 6 && s < 6) << k << "/" << s;
    EXPECT_FALSE(w->lblIROut[6]->isEnabled());
    EXPECT_FALSE(w->lblS[7]->isEnabled());
    EXPECT_TRUE(w->cmbZone->isEnabled());

    w->cmbIRInput->setCurrentIndex(4); // Bus run
    EXPECT_FALSE(w->cmbZone->isEnabled());
    EXPECT_FALSE(w->lblZone->isEnabled());
    EXPECT_FALSE(w->optIR[0][0]->isHidden());
    EXPECT_TRUE(w->optIR[0][1]->isHidden());
    EXPECT_TRUE(w->lblS[0]->isHidden());
    EXPECT_TRUE(w->btnAllIROut[0]->isHidden());

    w->cmbUnit->setCurrentIndex(1);
    EXPECT_EQ(w->cmbIRInput->count(), 10);
    EXPECT_TRUE(w->optIR[7][7]->isEnabled());
}

TEST_F(IRRouting, TableReadEditedAndWrittenBackByteExact) {
    AddAmp(0x0262, vx_620MV, {0, 1, 2, 3});
    AmpSettings->GetZoneLabels(3)->SetSourceLabels(S2, "Sat", "Satellite", false);
    zcsmaint::MainWindowZone = [] { return 3; };
    SimIRTables amp{0x0262, {}};
    // Keypad 2: zone 5, one mask per source column (S1..S8).
    amp.tables[1] = {5, 3, 0x01, 3, 0x02, 3, 0x04, 3, 0x08, 3, 0x10, 3, 0x20, 3, 0x40, 3, 0x80};
    OpenLink();
    auto w = std::make_unique<TfrmIRRoutingTables>(nullptr, link);
    w->show();
    EXPECT_EQ(w->lblS[1]->text(), "Satellite ");
    EXPECT_EQ(w->lblS[0]->text(), "S1 ");
    Serve(amp);
    w->cmbIRInput->setCurrentIndex(1);
    Serve(amp);
    EXPECT_EQ(w->cmbZone->currentText(), "5");
    for (int k = 0; k < 8; ++k)
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ(w->optIR[k][s]->isChecked(), k == s) << k << "/" << s;
    EXPECT_FALSE(w->optIR[0][7]->isHidden()) << "all columns show with a zone";
    EXPECT_TRUE(TakeWritten().empty()) << "showing a reply sends nothing";

    w->optIR[7][0]->click(); // output 8 while S1 is selected
    const auto sent = TakeWritten();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Data.size(), 20u);
    EXPECT_EQ(sent[0].Data, (Bytes{0x02, 0x62, 1, 5,    3, 0x81, 3, 0x02, 3, 0x04,
                                   3,    0x08, 3, 0x10, 3, 0x20, 3, 0x40, 3, 0x80}));
    for (const auto& r : amp.Handle(sent[0]))
        Receive(0x35, 0xFF, r);
    EXPECT_EQ(amp.tables[1],
              (Bytes{5, 3, 0x81, 3, 0x02, 3, 0x04, 3, 0x08, 3, 0x10, 3, 0x20, 3, 0x40, 3, 0x80}));

    // Reading the table again shows what was written.
    w->cmbIRInput->setCurrentIndex(0);
    Serve(amp);
    w->cmbIRInput->setCurrentIndex(1);
    Serve(amp);
    EXPECT_TRUE(w->optIR[7][0]->isChecked());
    EXPECT_TRUE(w->optIR[0][0]->isChecked());
    SaveShot(w.get(), "IRRoutingTables");

    // Row buttons: the first click clears the row, the next checks it; one table each.
    w->btnAllIROut[2]->click();
    EXPECT_EQ(w->btnAllIROut[2]->text(), "All");
    auto cleared = TakeWritten();
    ASSERT_EQ(cleared.size(), 1u);
    EXPECT_EQ(cleared[0].Data[4 + 2 * 2 + 1], 0x00) << "S3 no longer routes to output 3";
    w->btnAllIROut[2]->click();
    EXPECT_EQ(w->btnAllIROut[2]->text(), "None");
    auto all = TakeWritten();
    ASSERT_EQ(all.size(), 1u);
    for (int s = 0; s < 8; ++s)
        EXPECT_TRUE(all[0].Data[5 + 2 * s] & 0x04) << s;

    // A busy main window stops every send.
    zcsmaint::MainWindowBusy = [] { return true; };
    w->optIR[1][1]->click();
    EXPECT_TRUE(TakeWritten().empty());
}

TEST_F(IRRouting, TablesWithoutZone) {
    AddAmp(620, vx_620MV, {0});
    SimIRTables amp{620, {}};
    amp.tables[0] = {255, 3, 0x05};
    OpenLink();
    auto w = std::make_unique<TfrmIRRoutingTables>(nullptr, link);
    Serve(amp);
    EXPECT_EQ(w->cmbZone->currentIndex(), 0) << "(none)";
    EXPECT_TRUE(w->optIR[0][0]->isChecked());
    EXPECT_FALSE(w->optIR[1][0]->isChecked());
    EXPECT_TRUE(w->optIR[2][0]->isChecked());
    EXPECT_TRUE(w->optIR[0][1]->isHidden());

    w->optIR[0][0]->click();
    w->optIR[2][0]->click();
    w->optIR[1][0]->click();
    auto sent = TakeWritten();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2], (Packet{0x35, 0xFF, {620 >> 8, 620 & 0xFF, 0, 255, 0x03, 0x02}}));

    // A reply for another input, or too short, changes nothing.
    Receive(0x35, 0xFF, {620 >> 8, 620 & 0xFF, 3, 255, 3, 0xFF});
    Receive(0x35, 0xFF, {620 >> 8, 620 & 0xFF, 0, 255, 3});
    EXPECT_FALSE(w->optIR[0][0]->isChecked());

    // The expansion bus always sends the table without zone.
    w->cmbIRInput->setCurrentIndex(9);
    Serve(amp);
    w->optIR[3][0]->click();
    sent = TakeWritten();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Packet{0x35, 0xFF, {620 >> 8, 620 & 0xFF, 9, 255, 0x03, 0x08}}));
}

} // namespace
