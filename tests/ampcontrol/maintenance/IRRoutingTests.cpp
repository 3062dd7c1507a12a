/*
 * Tests the IR routing window, opened modally from the Tools menu. The unit list holds the stack's
 * other units. The input list and the enabled part of the 8x8 output/source grid follow the
 * selected unit's model. Choosing an input reads its table, and each grid or row-button click
 * writes the whole table as one 0x35 packet. Bytes are compared against what the simulated
 * amplifier stores. Tables with zone 255 show a "(none)" zone and a single source column.
 */
#include "ampcontrol/forms/maintenance/IRRoutingFrm.h"
#include "ampcontrol/settings/ZoneLabels.h"
#include "tests/ampcontrol/maintenance/MaintTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <map>

using zcs::TfrmIRRoutingTables;

using namespace mainttest;

namespace {

using peers::SimIRTable;

class IRRouting : public MaintTest {
protected:
    // Opens the window from the Tools menu and runs `f` while it is open.
    void Open(const std::function<void(TfrmIRRoutingTables&)>& f) {
        // The handler is set before the trigger; Settle inside lets the first table reply be shown
        // before f runs.
        bool ran = false;
        WhenModal([&](QDialog& d) {
            ran = true;
            Settle();
            f(static_cast<TfrmIRRoutingTables&>(d));
        });
        ASSERT_TRUE(form->mnuIRRouting->isEnabled());
        form->mnuIRRouting->trigger();
        EXPECT_TRUE(ran);
    }
};

TEST_F(IRRouting, UnitListInputsAndGridFollowTheModel) {
    UseAmp(Unit(100, Model4860, {0, 1}));
    AddUnit(Unit(310, Model310M, {8, 9, 10}));
    AddUnit(Unit(620, Model620MV, {16, 17}));
    Start();
    Open([&](TfrmIRRoutingTables& w) {
        // The link's own unit (100) is left out; only units 310 and 620 are listed, each with its
        // zones.
        EXPECT_EQ(Items(w.cmbUnit), QStringList({"310 (zones 8,9,10)", "620 (zones 16,17)"}));
        EXPECT_EQ(Items(w.cmbIRInput),
                  QStringList({"Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Bus run", "Expansion bus"}));
        // The read for unit 310, input 0, goes to zone 0xFF as serial high byte, serial low byte,
        // then the input.
        EXPECT_EQ(Written(0x35), (std::vector<Packet>{{0x35, 0xFF, {310 >> 8, 310 & 0xFF, 0}}}));
        // The 310M enables only a 6x6 part of the grid; the 620MV, selected below, has 10 inputs
        // and all 8x8.
        for (int k = 0; k < 8; ++k)
            for (int s = 0; s < 8; ++s)
                EXPECT_EQ(w.optIR[k][s]->isEnabled(), k < 6 && s < 6) << k << "/" << s;
        EXPECT_FALSE(w.lblIROut[6]->isEnabled());
        EXPECT_FALSE(w.lblS[7]->isEnabled());
        EXPECT_TRUE(w.cmbZone->isEnabled());

        // For Bus run, the zone is disabled and only the first source column stays visible.
        w.cmbIRInput->setCurrentIndex(4); // Bus run
        Settle();
        EXPECT_FALSE(w.cmbZone->isEnabled());
        EXPECT_FALSE(w.lblZone->isEnabled());
        EXPECT_FALSE(w.optIR[0][0]->isHidden());
        EXPECT_TRUE(w.optIR[0][1]->isHidden());
        EXPECT_TRUE(w.lblS[0]->isHidden());
        EXPECT_TRUE(w.btnAllIROut[0]->isHidden());

        w.cmbUnit->setCurrentIndex(1);
        EXPECT_EQ(w.cmbIRInput->count(), 10);
        EXPECT_TRUE(w.optIR[7][7]->isEnabled());
    });
}

TEST_F(IRRouting, TableReadEditedAndWrittenBackByteExact) {
    auto amp = UseAmp(Unit(0x0262, Model620MV, {0, 1, 2, 3}));
    amps[0]->SetSourceLabel(6, "Sat", "Satellite"); // S2
    // Keypad 2: zone 5, one mask per source column (S1..S8).
    amp->SetIRTable(1, SimIRTable{5, {0x0301, 0x0302, 0x0304, 0x0308, 0x0310, 0x0320, 0x0340, 0x0380}});
    Start();
    form->SetZone(3);
    Settle();
    Open([&](TfrmIRRoutingTables& w) {
        // A label stored on the amplifier replaces the default "Sn" header, and every header keeps
        // a trailing space.
        EXPECT_EQ(w.lblS[1]->text(), "Satellite ");
        EXPECT_EQ(w.lblS[0]->text(), "S1 ");
        w.cmbIRInput->setCurrentIndex(1);
        Settle();
        EXPECT_EQ(w.cmbZone->currentText(), "5");
        for (int k = 0; k < 8; ++k)
            for (int s = 0; s < 8; ++s)
                EXPECT_EQ(w.optIR[k][s]->isChecked(), k == s) << k << "/" << s;
        EXPECT_FALSE(w.optIR[0][7]->isHidden()) << "all columns show with a zone";
        // Draining the written packets here makes the next read show only what the click sent.
        Written();

        w.optIR[7][0]->click(); // output 8 while S1 is selected
        const auto sent = Written(0x35);
        ASSERT_EQ(sent.size(), 1u) << "showing a reply sends nothing; a click sends the table once";
        // The table layout is serial high, serial low, input, zone, then a high byte and a mask
        // byte for each column. Output 8 sets bit 0x80 in S1, so 0x01 becomes 0x81.
        EXPECT_EQ(sent[0].Data, (Bytes{0x02, 0x62, 1, 5,    3, 0x81, 3, 0x02, 3, 0x04,
                                       3,    0x08, 3, 0x10, 3, 0x20, 3, 0x40, 3, 0x80}));
        EXPECT_EQ(amp->IRTable(1),
                  (SimIRTable{5, {0x0381, 0x0302, 0x0304, 0x0308, 0x0310, 0x0320, 0x0340, 0x0380}}));

        // Reading the table again shows what was written.
        w.cmbIRInput->setCurrentIndex(0);
        Settle();
        w.cmbIRInput->setCurrentIndex(1);
        Settle();
        EXPECT_TRUE(w.optIR[7][0]->isChecked());
        EXPECT_TRUE(w.optIR[0][0]->isChecked());
        // The columns take the width of their content and the grid the sum of
        // them: no band spread between the columns, every label whole.
        QWidget* grid = w.lblS[0]->parentWidget();
        EXPECT_EQ(grid->width(), grid->sizeHint().width());
        for (int s = 0; s < 8; ++s) {
            EXPECT_TRUE(w.lblS[s]->isVisible()) << s;
            EXPECT_GE(w.lblS[s]->width(), w.lblS[s]->fontMetrics().horizontalAdvance(w.lblS[s]->text())) << s;
        }
        EXPECT_LT(w.lblS[0]->width(), w.lblS[1]->width()) << "columns differ with their labels";
        testsupport::SaveScreenshot(&w, "IRRoutingTables");
        Written();

        // Row buttons: the first click clears the row, the next checks it; one table each.
        w.btnAllIROut[2]->click();
        EXPECT_EQ(w.btnAllIROut[2]->text(), "All");
        auto cleared = Written(0x35);
        ASSERT_EQ(cleared.size(), 1u);
        // Index 4 + 2*2 + 1 is the mask byte of the third column (S3); bit 0x04 is output 3.
        EXPECT_EQ(cleared[0].Data[4 + 2 * 2 + 1], 0x00) << "S3 no longer routes to output 3";
        w.btnAllIROut[2]->click();
        EXPECT_EQ(w.btnAllIROut[2]->text(), "None");
        auto all = Written(0x35);
        ASSERT_EQ(all.size(), 1u);
        for (int s = 0; s < 8; ++s)
            EXPECT_TRUE(all[0].Data[5 + 2 * s] & 0x04) << s;
        for (int m : amp->IRTable(1).masks)
            EXPECT_TRUE(m & 0x04) << m;

        // A busy main window stops every send.
        form->BeginUpdate();
        w.optIR[1][1]->click();
        EXPECT_TRUE(Written(0x35).empty());
        form->EndUpdate();
    });
}

// Zone 255 is shown as "(none)" with one column. Mask 0x05 checks outputs 1 and 3. The three
// clicks take it to 0x04, then 0x00, then 0x02, one packet each.
TEST_F(IRRouting, TablesWithoutZone) {
    auto amp = UseAmp(Unit(620, Model620MV, {0}));
    amp->SetIRTable(0, SimIRTable{255, {0x0305}});
    Start();
    Open([&](TfrmIRRoutingTables& w) {
        EXPECT_EQ(w.cmbZone->currentIndex(), 0) << "(none)";
        EXPECT_TRUE(w.optIR[0][0]->isChecked());
        EXPECT_FALSE(w.optIR[1][0]->isChecked());
        EXPECT_TRUE(w.optIR[2][0]->isChecked());
        EXPECT_TRUE(w.optIR[0][1]->isHidden());
        Written();

        w.optIR[0][0]->click();
        w.optIR[2][0]->click();
        w.optIR[1][0]->click();
        auto sent = Written(0x35);
        ASSERT_EQ(sent.size(), 3u);
        EXPECT_EQ(sent[2], (Packet{0x35, 0xFF, {620 >> 8, 620 & 0xFF, 0, 255, 0x03, 0x02}}));
        EXPECT_EQ(amp->IRTable(0), (SimIRTable{255, {0x0302}}));

        // A reply for another input, or too short, changes nothing.
        Inject(0x35, 0xFF, {620 >> 8, 620 & 0xFF, 3, 255, 3, 0xFF});
        Inject(0x35, 0xFF, {620 >> 8, 620 & 0xFF, 0, 255, 3});
        EXPECT_FALSE(w.optIR[0][0]->isChecked());

        // The expansion bus always sends the table without zone.
        w.cmbIRInput->setCurrentIndex(9);
        Settle();
        Written();
        w.optIR[3][0]->click();
        sent = Written(0x35);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], (Packet{0x35, 0xFF, {620 >> 8, 620 & 0xFF, 9, 255, 0x03, 0x08}}));
        EXPECT_EQ(amp->IRTable(9), (SimIRTable{255, {0x0308}}));
    });
}

} // namespace
