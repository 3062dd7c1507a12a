// The panel's object manager window on the designer's link to the simulated
// panel, offscreen: the listing with types, sizes, validity and names,
// Refresh and Delete.
#include "panelkit/TouchPanelDefs.h"
#include "panelkit/TransferSession.h"
#include "panelkit/widgets/TPTestFrm.h"
#include "platform/DeviceDiscovery.h"
#include "platform/MessageBox.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using peers::SimPanel;

// Fills the simulated panel with five objects, lists them through the object manager window, then
// checks that Delete needs a selection and removes the selected object from both the panel and the
// list.
TEST(ObjectManagerWindow, ListsThePanelsObjectsAndDeletesTheSelectedOne) {
    platform::SetRealSerialPortsHidden(true);
    peers::SimUsbBus bus;
    auto device = peers::MakeWinUsbDevice(TavexPND);
    SimPanel panel(device, SimPanel::Kind::DisplayKeypad);
    bus.Plug(device);
    // Put takes an object ID, a type number and the stored bytes; the false passed for object 3 is
    // what the listing shows as "invalid".
    panel.Put(1, 14, QByteArray(40, 'd'));
    panel.Put(2, 11, QByteArray(1200, 'f'));
    panel.Put(3, 55, QByteArray(30, 'a'), false);
    panel.Put(panelkit::kLearntFirstID, 12, QByteArray(60, 'i'));
    // The names object supplies the last column for IDs 1 to 3; the learnt object and the names
    // object itself have no entry, so their names are empty.
    panel.Put(panelkit::kNamesObjectID, 8,
              panelkit::BuildNamesObject({{1, QStringLiteral("Amplifier"), {}, {}},
                                          {2, QStringLiteral("Title font"), {}, {}},
                                          {3, QStringLiteral("Tuner"), {}, {}}}));
    platform::RecordingAnswerer boxes;
    {
        paneltest::PanelLinkClient client([](TCommsDeviceType) { return TKeypadDevice::StaticClass(); });
        ASSERT_TRUE(client.GetConnected());
        TfrmTPTest window(nullptr, client.Link());
        window.show();
        auto* list = window.findChild<QTreeWidget*>(QStringLiteral("lstObjects"));
        auto* refresh = window.findChild<QPushButton*>(QStringLiteral("btnRefresh"));
        auto* del = window.findChild<QPushButton*>(QStringLiteral("btnDelete"));
        // Fails here if a widget is renamed, instead of crashing on a null pointer below.
        ASSERT_TRUE(list && refresh && del);
        ASSERT_TRUE(refresh->isEnabled());
        refresh->click();

        struct Row {
            const char* id;
            const char* type;
            const char* size;
            const char* valid;
            const char* name;
        };
        const Row rows[] = {
            {"1", "14 - device", "40", "valid", "Amplifier"},
            {"2", "11 - font", "1200", "valid", "Title font"},
            {"3", "55 - applet", "30", "invalid", "Tuner"},
            {"61440", "12 - IR command (learnt)", "60", "valid", ""},
            {"65534", "8 - host specific data", "", "valid", ""},
        };
        ASSERT_EQ(list->topLevelItemCount(), 5);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            QTreeWidgetItem* item = list->topLevelItem(i);
            EXPECT_EQ(item->text(0), QString::fromLatin1(rows[i].id));
            EXPECT_EQ(item->text(1), QString::fromLatin1(rows[i].type));
            // An empty expected size skips column 2, because the names object's size is whatever
            // BuildNamesObject produced.
            if (*rows[i].size) {
                EXPECT_EQ(item->text(2), QString::fromLatin1(rows[i].size));
            }
            EXPECT_EQ(item->text(3), QString::fromLatin1(rows[i].valid));
            EXPECT_EQ(item->text(4), QString::fromUtf8(rows[i].name));
        }
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
                  QStringLiteral("5 objects"));
        window.grab().save(QStringLiteral(TAVEX_SHOT_DIR "/panel_object_manager.png"));

        // With no current item, Delete only raises one box and changes nothing.
        del->click(); // nothing selected
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Select an object to delete first."));
        // Row 1 holds object 2, the 1200-byte font.
        list->setCurrentItem(list->topLevelItem(1));
        del->click();
        EXPECT_FALSE(panel.Has(2));
        // Object 3 moves up into row 1 after the deletion.
        ASSERT_EQ(list->topLevelItemCount(), 4);
        EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("3"));
    }
    // Destroys objects queued with deleteLater while the window and link were alive, before the
    // serial-port setting is restored.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    platform::SetRealSerialPortsHidden(false);
}
