// The simulated devices as programs, in processes of their own, reached
// through the USB layer's socket backend (TAVEX_USB_SOCKET) as a user trying
// the programs without hardware reaches them. sim-panel: upload, verify,
// download back and compare, IR learning, a firmware update after which
// the keypad restarts and is found again, and an older firmware reported on
// request until the build's firmware file updates it. sim-amplifier: its USB side, and
// two of them at once on ports and addresses of their own.
#include "panelkit/TouchPanelDefs.h"
#include "panelkit/TransferSession.h"
#include "devlink/TavexGlobal.h"
#include "platform/DeviceDiscovery.h"
#include "platform/UsbSocketBackend.h"
#include "platform/UsbSocketWire.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <unistd.h>

using testsupport::WaitFor;

namespace {

// One socket for the process: the USB layer reads the variable once.
QString SocketPath() {
    return testsupport::ProcessUsbSocketPath("tavex-sim-panel-test");
}

// The simulators end cleanly when asked to, removing their sockets.
using SimProgram = testsupport::ProgramProcess;

class SimPanelProgram : public SimProgram {
public:
    explicit SimPanelProgram(const QStringList& options)
        : SimProgram(QStringLiteral(TAVEX_SIM_PANEL), QStringList{QStringLiteral("--socket"), SocketPath()} + options) {}
};

class SimulatedDevicePrograms : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        SocketPath();
        platform::SetRealSerialPortsHidden(true);
    }
    void TearDown() override {
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetRealSerialPortsHidden(false);
        PanelFixture::TearDown();
    }
    void Connect() {
        client = std::make_unique<paneltest::PanelLinkClient>([](TCommsDeviceType type) {
            return type == TavexPNC ? TPNC_2_8::StaticClass() : TPND::StaticClass();
        });
        ASSERT_TRUE(WaitFor([&] { return client->GetConnected(); })) << "no keypad found on the socket";
    }
    void Use(TTouchPanel* panelDoc) {
        client->transferKeypad = panelDoc;
        client->documentRawData = [panelDoc](QByteArray& d) { return panelDoc->ProcessRawData(d); };
    }
    static QList<TTouchPanelStoredObject*> Objects(TTouchPanel& p) {
        QList<TTouchPanelStoredObject*> list;
        p.ForEachStoredObject([&](TTouchPanelStoredObject* o) { list.append(o); });
        return list;
    }

    std::unique_ptr<paneltest::PanelLinkClient> client;
};

} // namespace

TEST_F(SimulatedDevicePrograms, SimPanelTakesAConfigurationAndGivesItBack) {
    ASSERT_NE(platform::NamedSocketUsbBackend(), nullptr);
    ASSERT_EQ(platform::NamedSocketUsbBackend()->SocketPath(), SocketPath());
    struct Case {
        const char* option;
        std::function<std::unique_ptr<TTouchPanel>()> make;
        std::function<std::unique_ptr<TTouchPanel>()> empty;
    };
    const Case cases[] = {
        {"--colour-only",
         [] {
             auto p = std::make_unique<TPNC_2_8>();
             AddResources(*p);
             return std::unique_ptr<TTouchPanel>(std::move(p));
         },
         [] { return std::unique_ptr<TTouchPanel>(std::make_unique<TPNC_2_8>()); }},
        {"--display-only", [this] { return std::unique_ptr<TTouchPanel>(MakePND()); },
         [] { return std::unique_ptr<TTouchPanel>(std::make_unique<TPND>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SimPanelProgram program({QString::fromLatin1(c.option)});
        ASSERT_TRUE(program.WaitForOutput(QStringLiteral("TAVEX_USB_SOCKET="))) << program.Output().toStdString();
        Connect();
        std::unique_ptr<TTouchPanel> doc = c.make();
        Use(doc.get());
        ASSERT_EQ(doc->Upload(), USBCommand_Success);
        EXPECT_EQ(doc->Verify(), USBCommand_Success);
        const QList<TTouchPanelStoredObject*> objects = Objects(*doc);
        ASSERT_FALSE(objects.isEmpty());

        std::unique_ptr<TTouchPanel> copy = c.empty();
        Use(copy.get());
        ASSERT_EQ(copy->Download(), USBCommand_Success);
        ASSERT_EQ(Objects(*copy).size(), objects.size());
        for (TTouchPanelStoredObject* o : objects) {
            SCOPED_TRACE(o->GetName().toStdString());
            TTouchPanelStoredObject* r = copy->GetObjectByID(o->GetObjectID());
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->GetClass(), o->GetClass());
            EXPECT_EQ(r->GetGUID(), o->GetGUID());
            EXPECT_EQ(r->GetName(), o->GetName());
            EXPECT_EQ(r->GetData().Bytes(), o->GetData().Bytes());
        }
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SimulatedDevicePrograms, SimPanelLearnsCodesAndRestartsAfterFirmware) {
    // The device monitor hears the program's keypads come and go.
    platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance();
    ASSERT_NE(monitor, nullptr);
    QSignalSpy changes(monitor, &platform::DeviceMonitor::DeviceChanged);
    SimPanelProgram program({QStringLiteral("--colour-only")});
    ASSERT_TRUE(program.WaitForOutput(QStringLiteral("TAVEX_USB_SOCKET="))) << program.Output().toStdString();
    ASSERT_TRUE(WaitFor([&] { return changes.count() >= 1; }));
    Connect();
    auto doc = std::make_unique<TPNC_2_8>();
    Use(doc.get());

    // While learning, the program learns its sample code; it reads as an IR code.
    ASSERT_TRUE(doc->CanLearnIR());
    ASSERT_EQ(doc->SelectIRLearnMode(true), USBCommand_Success);
    ASSERT_TRUE(program.WaitForOutput(QStringLiteral("learnt a code as object %1").arg(panelkit::kLearntFirstID)));
    EXPECT_EQ(doc->SelectIRLearnMode(false), USBCommand_Success);
    TTouchPanelIRStream* learnt = doc->DownloadStoredObject(panelkit::kLearntFirstID, panelkit::kTypeLearntIR, 5000);
    ASSERT_NE(learnt, nullptr);
    TIRTiming timing;
    EXPECT_TRUE(panelkit::ReadIRTimingBlock(learnt->GetData().Bytes(), timing));
    EXPECT_EQ(timing.ModulationPeriod, 105);
    EXPECT_EQ(doc->DeleteStoredObject(panelkit::kLearntFirstID), USBCommand_Success);

    // A firmware image for the colour keypad: the keypad takes it, leaves the
    // bus, comes back with the objects it had, and the link finds it again.
    AddResources(*doc);
    ASSERT_EQ(doc->Upload(), USBCommand_Success);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("pnc.fw"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x28\x96\x5A\xA5", 4) + QByteArray(5000, '\x33'));
    }
    changes.clear();
    ASSERT_EQ(doc->FirmwareUpload(file), USBCommand_Success);
    ASSERT_TRUE(program.WaitForOutput(QStringLiteral("restarted after a firmware update")));
    ASSERT_TRUE(WaitFor([&] { return changes.count() >= 2; })); // gone, and back
    // As the designer does on a device change: look for the keypad again
    // (the old link's threads end with it).
    client.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Connect();
    auto copy = std::make_unique<TPNC_2_8>();
    Use(copy.get());
    ASSERT_EQ(copy->Download(), USBCommand_Success);
    const QList<TTouchPanelStoredObject*> objects = Objects(*doc);
    ASSERT_EQ(Objects(*copy).size(), objects.size());
    for (TTouchPanelStoredObject* o : objects) {
        TTouchPanelStoredObject* r = copy->GetObjectByID(o->GetObjectID());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->GetData().Bytes(), o->GetData().Bytes());
    }
}

// sim-panel --firmware: the keypad reports that version, so the designer
// offers an update; the build's firmware file for its type updates it, and
// it comes back with the current firmware.
TEST_F(SimulatedDevicePrograms, SimPanelReportsTheFirmwareItIsGivenUntilTheBuiltUpdate) {
    struct Case {
        const char* option;
        const char* version;
        panelkit::TFirmwareVersion given, current;
        const char* firmwareFile;
        std::function<std::unique_ptr<TTouchPanel>()> make;
    };
    const Case cases[] = {
        {"--colour-only", "3.0", {3, 0}, panelkit::kCurrentFirmwareColourKeypad, "VX-PNC.fw",
         [] { return std::unique_ptr<TTouchPanel>(std::make_unique<TPNC_2_8>()); }},
        {"--display-only", "1.2", {1, 2}, panelkit::kCurrentFirmwareDisplayKeypad, "VX-PND.fw",
         [] { return std::unique_ptr<TTouchPanel>(std::make_unique<TPND>()); }},
    };
    const auto firmwareOf = [](TTouchPanel& doc) {
        doc.Connect();
        panelkit::TPanelSystemInfo info;
        EXPECT_TRUE(doc.GetFirmwareInfo(info));
        return panelkit::TFirmwareVersion{info.major, info.minor}.Code();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        SimPanelProgram program(
            {QString::fromLatin1(c.option), QStringLiteral("--firmware"), QString::fromLatin1(c.version)});
        ASSERT_TRUE(program.WaitForOutput(QStringLiteral("TAVEX_USB_SOCKET="))) << program.Output().toStdString();
        EXPECT_TRUE(program.Output().contains(QStringLiteral("firmware %1 until").arg(QLatin1String(c.version))))
            << program.Output().toStdString();
        Connect();
        std::unique_ptr<TTouchPanel> doc = c.make();
        Use(doc.get());
        EXPECT_EQ(firmwareOf(*doc), c.given.Code());
        EXPECT_TRUE(doc->IsFirmwareOld());

        ASSERT_EQ(doc->FirmwareUpload(QStringLiteral(TAVEX_CONTENT_DIR "/Firmware/") + QLatin1String(c.firmwareFile)),
                  USBCommand_Success);
        ASSERT_TRUE(program.WaitForOutput(QStringLiteral("restarted after a firmware update")));
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Connect();
        std::unique_ptr<TTouchPanel> updated = c.make();
        Use(updated.get());
        EXPECT_EQ(firmwareOf(*updated), c.current.Code());
        EXPECT_FALSE(updated->IsFirmwareOld());
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(SimulatedDevicePrograms, SimAmplifierServesItsUsbSide) {
    const QString path = testsupport::RuntimeDir() + QStringLiteral("/amp"); // a short socket path
    SimProgram program(QStringLiteral(TAVEX_SIM_AMPLIFIER),
                       {QStringLiteral("--pty"), QStringLiteral("--usb-socket"), path});
    ASSERT_TRUE(program.WaitForOutput(QStringLiteral("USB side on"))) << program.Output().toStdString();
    platform::SocketUsbBackend usb(path);
    platform::IUsbBackend* previous = platform::SetUsbBackend(&usb);
    platform::ClearUsbGuidCache();
    QList<platform::UsbDeviceInfo> devices;
    int code = 0;
    ASSERT_TRUE(platform::ListUsbDevices(devices, code));
    platform::SetUsbBackend(previous);
    platform::ClearUsbGuidCache();
    ASSERT_EQ(devices.size(), 1);
    // The interface GUID of the 620MV amplifier.
    EXPECT_EQ(devices[0].interfaceGuids, QStringList{QStringLiteral("{A029F815-1415-425A-8362-A1651464C4E1}")});

    int stage = 0;
    auto amp = usb.Open(devices[0].path, stage, code);
    ASSERT_TRUE(amp);
    ASSERT_TRUE(platform::VendorRequestOut(*amp, usb_fetch_system_info, 0, 0, QByteArray()).ok());
    QByteArray info;
    WaitFor([&] {
        char buf[64];
        const platform::UsbResult r = platform::ReadPipe(*amp, 0x82, buf, sizeof buf, 100);
        info.append(buf, r.transferred);
        return info.size() >= 16;
    });
    ASSERT_EQ(info.size(), 16);
    EXPECT_EQ(info.left(2), QByteArray("\x03\x0E", 2)); // firmware 3.14
}

// Two simulated amplifiers at once, on ports of their own (any free ports
// here: a user's simulator may hold 17037 and 17038), the second on another
// loopback address, as the one ZCS reaches beside the first: both answer
// commands, each with its own serial number (the default one, or the one
// --serial gives), say each setting they store, and both write their
// diagnostics on a port of their own.
TEST_F(SimulatedDevicePrograms, TwoSimAmplifiersServeAtOnce) {
    const struct {
        QStringList options;
        QByteArray serialHex; // as the device-information reply carries it
    } cases[] = {
        {{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--diag-port"), QStringLiteral("0")},
         "1234"},
        {{QStringLiteral("--address"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"), QStringLiteral("0"),
          QStringLiteral("--serial"), QStringLiteral("4661")},
         "1235"},
    };
    struct Running {
        std::unique_ptr<SimProgram> program;
        QString host;
        quint16 port = 0, diagPort = 0;
        QByteArray serialHex;
    };
    std::vector<Running> amps;
    for (const auto& c : cases) {
        const QStringList& o = c.options;
        SCOPED_TRACE(o.join(QLatin1Char(' ')).toStdString());
        Running r;
        r.serialHex = c.serialHex;
        r.program = std::make_unique<SimProgram>(QStringLiteral(TAVEX_SIM_AMPLIFIER), o);
        ASSERT_TRUE(r.program->WaitForOutput(QStringLiteral("diagnostics on")))
            << r.program->Output().toStdString();
        const QRegularExpressionMatch command =
            QRegularExpression(QStringLiteral("simulated amplifier on ([0-9.]+):([0-9]+)"))
                .match(r.program->Output());
        const QRegularExpressionMatch diag =
            QRegularExpression(QStringLiteral("diagnostics on ([0-9.]+):([0-9]+)"))
                .match(r.program->Output());
        ASSERT_TRUE(command.hasMatch() && diag.hasMatch()) << r.program->Output().toStdString();
        r.host = command.captured(1);
        EXPECT_EQ(diag.captured(1), r.host);
        r.port = quint16(command.captured(2).toUInt());
        r.diagPort = quint16(diag.captured(2).toUInt());
        EXPECT_NE(r.port, 0);
        EXPECT_NE(r.diagPort, 0);
        EXPECT_NE(r.port, r.diagPort);
        amps.push_back(std::move(r));
    }
    EXPECT_EQ(amps[0].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(amps[1].host, QStringLiteral("127.0.0.2"));
    for (Running& r : amps) {
        SCOPED_TRACE(r.host.toStdString());
        ASSERT_EQ(r.program->Process().state(), QProcess::Running) << r.program->Output().toStdString();
        // The device-information request of every zone: the amplifier answers with its zones.
        QTcpSocket command;
        command.connectToHost(r.host, r.port);
        command.write("14FF\r\n");
        QByteArray reply;
        EXPECT_TRUE(WaitFor([&] {
            reply += command.readAll();
            return reply.contains("\r\n");
        })) << reply.toStdString();
        EXPECT_TRUE(reply.startsWith("94")) << reply.toStdString();
        EXPECT_EQ(reply.mid(10, 4), r.serialHex) << reply.toStdString();
        // Zone 1's bass, 10: the amplifier says it stored it.
        command.write("05010A\r\n");
        EXPECT_TRUE(r.program->WaitForOutput(QStringLiteral("stored: preset 0 zone 1 bass 10\n")))
            << r.program->Output().toStdString();
        QTcpSocket diagnostics;
        diagnostics.connectToHost(r.host, r.diagPort);
        QByteArray text;
        EXPECT_TRUE(WaitFor([&] {
            text += diagnostics.readAll();
            return text.contains("simulated amplifier: status");
        })) << text.toStdString();
    }
}
