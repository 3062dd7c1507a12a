// A keypad chosen in Tools > Find keypads, in the designer's main window with
// the real scan window, takes a button-keypad configuration and gives it back
// whichever way it is reached: on a second keypad interface that USB.conf
// names, having joined the bus after the designer connected, or beside a
// colour keypad (sim-panel) whose configuration was open. The control on
// each road is the keypad the main link heard answer itself.
#include "designer/bustools/FindKeypadsForm.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/touchpanel/PNCFrm.h"
#include "devlink/TavexBusComms.h"
#include "model/XMLHelpers.h"
#include "panelkit/TouchPanel.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/UsbDevice.h"
#include "platform/UsbSocketWire.h"
#include "tests/designer/buttonkeypad/SimKeypadProgram.h"
#include "tests/peers/SimButtonKeypad.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevice.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>
#include <optional>
#include <unistd.h>

using simkeypad::SimKeypadProgram;

// The real opener of serial ports (the link's default for them).
TTransportOpenResult OpenSerialTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType type);

namespace {

QString StatusText(zdm::TfrmMain* main) {
    auto* label = main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel2"));
    return label ? label->text() : QString();
}

// One socket for the process, named before anything reaches the USB layer
// (which reads the variable once); the other cases plug a bus of their own
// in its place.
const QString& SocketPath() {
    return testsupport::ProcessUsbSocketPath("tavex-keypad-choice");
}
const bool gSocketNamed = !SocketPath().isEmpty();

QString Connected(int serial) { return QStringLiteral("Keypad #%1 connected.").arg(serial); }

// sim-panel as a user starts it, on a socket of this process's own that
// TAVEX_USB_SOCKET names; it ends cleanly and removes its socket.
class SimPanelProgram : public testsupport::ProgramProcess {
public:
    explicit SimPanelProgram(const QString& socket)
        : ProgramProcess(QStringLiteral(TAVEX_SIM_PANEL),
                         {QStringLiteral("--socket"), socket, QStringLiteral("--colour-only")}) {}
    bool Started() { return WaitForOutput(QStringLiteral("TAVEX_USB_SOCKET=")); }
};

// The main window with the colour keypad's designer too.
class KeypadChosenInFindKeypads : public simkeypad::MainWindowBesidePrograms {
protected:
    void SetUp() override {
        MainWindowBesidePrograms::SetUp();
        zdm::RegisterTouchPanelDesigners();
    }
    void TearDown() override {
        MainWindowBesidePrograms::TearDown();
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
    }

    // The designer as a user starts it, once it names a connection; the bus
    // scan window made at start-up.
    void StartDesigner() {
        ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0; }, 20000));
        Settle(300); // further answers and the arrival's second signal come and go
        zdm::CreateSharedForms(main);
        scan = zdm::FindKeypadsWindow();
        ASSERT_NE(scan, nullptr);
    }
    static void Settle(int ms) {
        testsupport::WaitFor([] { return false; }, ms);
    }
    // Tools > Find keypads; then the entry of Serial clicked.
    void Choose(int serial) {
        testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
        ASSERT_FALSE(scan->Updating());
        QTreeWidgetItem* node = nullptr;
        for (QTreeWidgetItem* item : scan->ctrlKeypads->findItems(QStringLiteral("Keypad #%1").arg(serial),
                                                                  Qt::MatchStartsWith | Qt::MatchRecursive))
            if (item->data(0, Qt::UserRole).toInt() == serial) node = item;
        ASSERT_NE(node, nullptr) << "not listed: " << serial;
        Click(node);
        // The keypad is named once it answered.
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == Connected(serial); }, 5000))
            << StatusText(main).toStdString();
    }
    // One step, as a click: the choice connects, and a device check the
    // connection lets run may fill the list anew, so the item is not
    // touched afterwards.
    void Click(QTreeWidgetItem* node) {
        scan->ctrlKeypads->clearSelection();
        scan->ctrlKeypads->setCurrentItem(node, 0, QItemSelectionModel::ClearAndSelect);
    }
    // The node of Serial in the scan's list; null when none.
    QTreeWidgetItem* NodeOf(int serial) const {
        for (QTreeWidgetItem* item : scan->ctrlKeypads->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive))
            if (item->data(0, Qt::UserRole).toInt() == serial) return item;
        return nullptr;
    }
    // Upload of a filled button-keypad configuration, and Download into the
    // cleared document: what was uploaded comes back; then every other keypad
    // the scan found is asked and holds nothing.
    void UploadAndDownload(int serial) {
        auto* doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        simkeypad::Fill(*doc);
        main->Upload();
        EXPECT_EQ(StatusText(main).toStdString(), "Upload complete");
        doc->SetNeedsSaving(false);
        doc->Clear();
        main->Download();
        EXPECT_EQ(StatusText(main).toStdString(), "Download complete");
        doc = qobject_cast<tPNB*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        simkeypad::ExpectFilled(*doc);
        // A copy: a device check while a keypad is asked fills the scan's
        // list anew.
        const std::vector<zdm::TKeypadInfo> found = scan->KeypadInfos();
        for (const zdm::TKeypadInfo& info : found) {
            if (info.SerialNumber == serial || info.USBDeviceType != TavexPNB) continue;
            SCOPED_TRACE(info.SerialNumber);
            main->ChangeConnection(info.USBDeviceType, info.DevicePath, info.SerialNumber);
            EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, info.SerialNumber), 0);
        }
    }

    zdm::TfrmFindKeypads* scan = nullptr;
};

// Two keypad interfaces named for one id in USB.conf ("several separated by
// commas"), each with two keypads: the link opens the first and hears its
// keypads; a keypad on the second is chosen (the control: the keypad the
// link named itself).
TEST_F(KeypadChosenInFindKeypads, OnASecondKeypadInterfaceTakesAndGivesTheConfiguration) {
    for (const bool secondInterface : {true, false}) {
        SCOPED_TRACE(secondInterface ? "second interface" : "control");
        peers::SimUsbBus usb; // no USB devices
        SimKeypadProgram first({});
        SimKeypadProgram second({QStringLiteral("--first-serial"), QStringLiteral("5001"),
                                 QStringLiteral("--second-serial"), QStringLiteral("5002")});
        const QString ptyA = first.PtyPath(), ptyB = second.PtyPath();
        ASSERT_FALSE(ptyA.isEmpty()) << first.Output().toStdString();
        ASSERT_FALSE(ptyB.isEmpty()) << second.Output().toStdString();
        ASSERT_TRUE(simkeypad::AppendToUsbConf(
            QStringLiteral("[SerialPorts]\n1781:07DB=%1,%2\n").arg(ptyA, ptyB).toLocal8Bit()));
        StartDesigner();
        const int heard = main->GetSerialNumber();
        ASSERT_EQ(StatusText(main), Connected(heard));
        ASSERT_TRUE(heard == 4097 || heard == 4098 || heard == 5001 || heard == 5002) << heard;
        // A keypad on the interface the link is not on.
        const int chosen = !secondInterface ? heard : heard < 5000 ? 5001 : 4097;
        Choose(chosen);
        // The scan run again leaves the designer on the keypad chosen.
        testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
        ASSERT_EQ(StatusText(main), Connected(chosen));
        UploadAndDownload(chosen);
        delete main;
        main = nullptr;
        platform::PumpEvents();
        ClearSettings();
    }
}

// A keypad that joins the bus after the designer connected never answered
// the main link; the bus scan finds it and it is chosen (the control: the
// keypad that was there, which the link heard).
TEST_F(KeypadChosenInFindKeypads, ThatJoinedTheBusLaterTakesAndGivesTheConfiguration) {
    for (const bool joinedLater : {true, false}) {
        SCOPED_TRACE(joinedLater ? "joined later" : "control");
        peers::SimUsbBus usb;
        peers::SimKeypadBus bus;
        peers::SimButtonKeypad memory(bus);
        bus.AddKeypad({1201, 2, 0x01, 0, 0});
        ASSERT_TRUE(bus.Plug());
        StartDesigner();
        ASSERT_EQ(StatusText(main), Connected(1201));
        bus.AddKeypad({1202, 2, 0x02, 0, 0});
        const int chosen = joinedLater ? 1202 : 1201;
        Choose(chosen);
        UploadAndDownload(chosen);
        // The keypads' own memories: the chosen one holds the definitions.
        EXPECT_EQ(memory.Definitions(uint16_t(chosen)).size(), size_t(simkeypad::FilledDefinitions));
        EXPECT_TRUE(memory.Definitions(uint16_t(joinedLater ? 1201 : 1202)).empty());
        delete main;
        main = nullptr;
        platform::PumpEvents();
    }
}

// The README's pair: sim-panel's colour keypad and sim-keypad's two button
// keypads. The designer is on the colour keypad with its configuration
// open when a button keypad is chosen (the control: the designer started
// with sim-keypad alone, on the keypad it heard).
TEST_F(KeypadChosenInFindKeypads, BesideAColourKeypadTakesAndGivesTheConfiguration) {
    // The devices come through the socket, not an in-process bus.
    ASSERT_TRUE(gSocketNamed);
    const QString socket = SocketPath();
    struct TBackBackend {
        platform::IUsbBackend* inProcess = platform::SetUsbBackend(nullptr);
        ~TBackBackend() { platform::SetUsbBackend(inProcess); }
    } back;
    for (const bool besidePanel : {true, false}) {
        SCOPED_TRACE(besidePanel ? "beside a colour keypad" : "control");
        std::optional<SimPanelProgram> panel;
        if (besidePanel) {
            panel.emplace(socket);
            ASSERT_TRUE(panel->Started()) << panel->Output().toStdString();
        }
        SimKeypadProgram keypads({});
        const QString pty = keypads.PtyPath();
        ASSERT_FALSE(pty.isEmpty()) << keypads.Output().toStdString();
        ASSERT_TRUE(simkeypad::AppendToUsbConf(QStringLiteral("[SerialPorts]\n1781:07DB=%1\n").arg(pty).toLocal8Bit()));
        StartDesigner();
        if (besidePanel) {
            // The link opened the colour keypad, whose configuration the
            // untouched document took.
            ASSERT_EQ(StatusText(main), QStringLiteral("VX-PNC 2.8 connected"));
            ASSERT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QLatin1String(zdm::ColourKeypadClassName));
        }
        const int chosen = besidePanel ? 4097 : main->GetSerialNumber();
        Choose(chosen);
        ASSERT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QLatin1String(zdm::ButtonKeypadClassName));
        UploadAndDownload(chosen);
        delete main;
        main = nullptr;
        platform::PumpEvents();
        ClearSettings();
    }
}

// A device that arrives while the port of the keypad chosen in Find keypads
// opens (its check fills the scan's list anew, here with one device more
// than before) leaves the choice whole: the keypad chosen is named and
// answers, on the bus it is on. The seam of the serial opener hands the
// arrival over and handles events while the chosen port opens, as the work
// of a choice that waits does. Control: no device arrives.
TEST_F(KeypadChosenInFindKeypads, ADeviceArrivingWhileTheChosenPortOpensLeavesTheChoiceWhole) {
    for (const bool arrival : {true, false}) {
        SCOPED_TRACE(arrival ? "a device arrives while the port opens" : "control");
        peers::SimUsbBus usb;
        peers::SimKeypadBus first, second;
        peers::SimButtonKeypad memoryFirst(first), memorySecond(second);
        first.AddKeypad({1201, 2, 0x01, 0, 0});
        first.AddKeypad({1202, 2, 0x02, 0, 0});
        second.AddKeypad({1301, 2, 0x03, 0, 0});
        second.AddKeypad({1302, 2, 0x04, 0, 0});
        ASSERT_TRUE(first.Plug());
        ASSERT_TRUE(second.Plug());
        StartDesigner();
        testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
        ASSERT_EQ(scan->KeypadInfos().size(), size_t(4));
        const int heard = main->GetSerialNumber();
        // A keypad on the bus the link is not on.
        const int chosen = heard < 1300 ? 1301 : 1201;
        QTreeWidgetItem* node = NodeOf(chosen);
        ASSERT_NE(node, nullptr);

        auto colour = peers::MakeWinUsbDevice(TavexPNC);
        peers::SimPanel panel(colour, peers::SimPanel::Kind::ColourKeypad);
        bool plugged = false;
        TTavexBusComms::SetTransportFactory(
            TransportSerial, [&](TTavexBusComms& link, const QString& path, TCommsDeviceType type) {
                if (arrival && !plugged) {
                    plugged = true;
                    usb.Plug(colour);
                    testsupport::WaitFor([&] { return scan->KeypadInfos().size() == 5; }, 2000);
                }
                return OpenSerialTransport(link, path, type);
            });
        struct TBack {
            ~TBack() { TTavexBusComms::SetTransportFactory(TransportSerial, nullptr); }
        } back;
        Click(node);
        EXPECT_EQ(plugged, arrival);
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == Connected(chosen); }, 5000))
            << StatusText(main).toStdString();
        // The arrival's check has run: the scan lists the colour keypad, and
        // the designer is still on the keypad chosen, which answers it.
        if (arrival)
            EXPECT_TRUE(testsupport::WaitFor([&] { return scan->KeypadInfos().size() == 5; }, 5000));
        EXPECT_EQ(simkeypad::AnnouncedDefinitions(main, chosen), 0);
        EXPECT_EQ(StatusText(main), Connected(chosen));
        delete main;
        main = nullptr;
        platform::PumpEvents();
    }
}

// A colour keypad (VX-PNC 2.8) that an untouched button-keypad document
// switches to makes the same configuration whichever road switched it: its
// first page "Home", in the document and in what it saves. Picked in Find
// keypads; the control: the connection's own switch, when the keypad bus goes
// and the colour keypad comes.
TEST_F(KeypadChosenInFindKeypads, AColourKeypadOnAnUntouchedDocumentGivesItsFirstPageOnEveryRoad) {
    for (const bool picked : {true, false}) {
        SCOPED_TRACE(picked ? "picked in Find keypads" : "control: the connection switches");
        peers::SimUsbBus usb;
        peers::SimKeypadBus bus;
        bus.AddKeypad({1201, 2, 0x01, 0, 0});
        ASSERT_TRUE(bus.Plug());
        StartDesigner();
        ASSERT_EQ(StatusText(main), Connected(1201));
        ASSERT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QLatin1String(zdm::ButtonKeypadClassName));
        auto colour = peers::MakeWinUsbDevice(TavexPNC);
        peers::SimPanel panel(colour, peers::SimPanel::Kind::ColourKeypad);
        if (picked) {
            usb.Plug(colour);
            Settle(300); // the arrival's check comes and goes; the document keeps its keypad
            testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
            QTreeWidgetItem* node = nullptr;
            for (QTreeWidgetItem* item :
                 scan->ctrlKeypads->findItems(QStringLiteral("VX-PNC 2.8"), Qt::MatchExactly | Qt::MatchRecursive))
                node = item;
            ASSERT_NE(node, nullptr);
            Click(node);
        } else {
            bus.Unplug();
            usb.Plug(colour);
        }
        ASSERT_TRUE(
            testsupport::WaitFor([&] { return StatusText(main) == QStringLiteral("VX-PNC 2.8 connected"); }, 10000))
            << StatusText(main).toStdString();
        ASSERT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QLatin1String(zdm::ColourKeypadClassName));
        auto* doc = qobject_cast<TTouchPanel*>(main->GetCurrentKeypad());
        ASSERT_NE(doc, nullptr);
        EXPECT_NE(doc->GetHomePage(), nullptr);
        pugi::xml_document written;
        doc->Save(NewXMLDocument(written, QStringLiteral("keypad_configuration")));
        const QByteArray saved = XMLDocumentBytes(written);
        EXPECT_TRUE(saved.contains("Home")) << saved.left(2000).toStdString();
        delete main;
        main = nullptr;
        platform::PumpEvents();
    }
}

} // namespace
