// sim-amplifier: a simulated amplifier for trying ZCS without hardware.
//   sim-amplifier            listens on 127.0.0.1:17037 (ZCS: Options > Port > Ethernet)
//   sim-amplifier --pty      opens a pseudo-terminal and prints its path (ZCS: that serial port)
// Over TCP it also writes its diagnostics text on the next port, 17038, as a
// networked amplifier does. --address, --port and --diag-port move them, so
// that several run at once: ZCS reaches the amplifier at any address, but
// always on ports 17037 and 17038, so a second one for ZCS listens on another
// loopback address (--address 127.0.0.2).
//   --usb-socket PATH        also serves the amplifier's USB side (a 620MV)
//                            on that local socket (ZCS: TAVEX_USB_SOCKET=PATH):
//                            the same amplifier, its zones and sound memory
//                            included, and its flash
//   --serial N               answers with serial number N (default 4660), so
//                            that two amplifiers differ as two real ones do
//   --print-received         prints every command line it receives, as
//                            "received: <line>", so that one can see what
//                            reached which amplifier
// Every setting it stores from a command is printed on a line of its own
// ("stored: preset 3 zone 2 bass 8"), so that one sees what reached which
// amplifier.
#include "platform/CommandLine.h"
#include "tests/peers/SimAmpKeypadBanks.h"
#include "tests/peers/SimAmpLock.h"
#include "tests/peers/SimAmpMaintenance.h"
#include "tests/peers/SimAmpSoundSlots.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimAmplifierPeer.h"
#include "tests/peers/SimProgramSignals.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/peers/SimUsbSocketServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

// A port option's value, 0..65535; empty when it is no such number.
std::optional<quint16> PortValue(const QString& text) {
    bool ok = false;
    const uint n = text.toUInt(&ok);
    if (!ok || n > 65535) return std::nullopt;
    return quint16(n);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A simulated amplifier (a VX-620MV, zones 0 to 5) for trying ZCS without hardware.\n"
        "Over TCP it answers on the command port and writes its diagnostics on the next port;\n"
        "ZCS always uses 17037 and 17038, so a second amplifier for ZCS takes another\n"
        "loopback address (--address 127.0.0.2, then IP Address 127.0.0.2 in ZCS)."));
    const QCommandLineOption ptyOption(
        QStringLiteral("pty"),
        QStringLiteral("Answer on a pseudo-terminal instead of TCP; prints its path."));
    const QCommandLineOption addressOption(QStringLiteral("address"),
                                           QStringLiteral("The address to listen on (default 127.0.0.1)."),
                                           QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("The command port (default 17037; 0: any free port)."),
                                        QStringLiteral("port"), QStringLiteral("17037"));
    const QCommandLineOption diagPortOption(
        QStringLiteral("diag-port"),
        QStringLiteral("The diagnostics port (default: the command port + 1; 0: any free port)."),
        QStringLiteral("port"));
    const QCommandLineOption usbOption(
        QStringLiteral("usb-socket"),
        QStringLiteral("Also serve the amplifier's USB side on this local socket\n"
                       "(start ZCS with TAVEX_USB_SOCKET=path)."),
        QStringLiteral("path"));
    const QCommandLineOption serialOption(
        QStringLiteral("serial"), QStringLiteral("The amplifier's serial number, 0..65535 (default 4660)."),
        QStringLiteral("number"), QStringLiteral("4660"));
    const QCommandLineOption printReceivedOption(
        QStringLiteral("print-received"),
        QStringLiteral("Print every command line received (\"received: <line>\")."));
    parser.addOptions(
        {ptyOption, addressOption, portOption, diagPortOption, usbOption, serialOption, printReceivedOption});
    if (const auto rc = platform::ParseCommandLine(parser, QCoreApplication::arguments())) return *rc;
    const QHostAddress address(parser.value(addressOption));
    if (address.isNull())
        return platform::RefuseCommandLine(
            parser, QStringLiteral("'%1' is no IP address.").arg(parser.value(addressOption)));
    const std::optional<quint16> port = PortValue(parser.value(portOption));
    if (!port)
        return platform::RefuseCommandLine(
            parser, QStringLiteral("--port: '%1' is no port 0..65535.").arg(parser.value(portOption)));
    std::optional<quint16> diagPort;
    if (parser.isSet(diagPortOption))
        diagPort = PortValue(parser.value(diagPortOption));
    else if (*port < 65535)
        diagPort = *port == 0 ? quint16(0) : quint16(*port + 1);
    if (!diagPort)
        return platform::RefuseCommandLine(
            parser,
            QStringLiteral("--diag-port: '%1' is no port 0..65535.")
                .arg(parser.isSet(diagPortOption) ? parser.value(diagPortOption) : QStringLiteral("65536")));
    bool serialOk = false;
    const uint serial = parser.value(serialOption).toUInt(&serialOk, 10);
    if (!serialOk || serial > 65535)
        return platform::RefuseCommandLine(
            parser, QStringLiteral("--serial: '%1' is no number 0..65535.").arg(parser.value(serialOption)));
    peers::QuitOnTerminationSignals(app);
    peers::SimAmpConfig config;
    config.serial = uint16_t(serial);
    auto amp = std::make_shared<peers::SimAmplifier>(config);
    const auto printStored = [](const QString& what) {
        std::printf("stored: %s\n", qPrintable(what));
        std::fflush(stdout);
    };
    amp->SetOnStored(printStored);
    amp->SetZoneLabel(0, false, QStringLiteral("Living room"));
    amp->SetZoneLabel(1, false, QStringLiteral("Kitchen"));
    amp->SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    amp->SetSourceLabel(6, QStringLiteral("FM"), QStringLiteral("Tuner"));
    amp->SetPresetName(2, QStringLiteral("Morning"));
    // The Tools windows, the zone setup lock, the on-screen keypads' banks and
    // the sound slots.
    peers::SimAmpMaintenance::Install(*amp)->SetOnStored(printStored);
    peers::SimAmpLock lock(*amp, 1234);
    peers::SimAmpKeypadBanks banks(*amp);
    peers::SimAmpSoundSlots sound(*amp); // File > Upload Audio File...
    // What it took, as it tells it (from the TCP, terminal or USB side).
    sound.SetOnStored([](int slot, const peers::SimSoundSlot& s) {
        std::printf("sound %d stored: %lld bytes, format %d\n", slot, static_cast<long long>(s.pcm.size()),
                    s.format);
        std::fflush(stdout);
    });
    peers::SimAmpDiagnostics diagnostics;
    peers::SimAmplifierPeer peer(amp);
    if (parser.isSet(printReceivedOption))
        peer.SetLineObserver([](const QByteArray& line) {
            std::printf("received: %s\n", line.constData());
            std::fflush(stdout);
        });
    if (parser.isSet(ptyOption)) {
        const QString path = peer.OpenPty();
        if (path.isEmpty()) {
            std::fprintf(stderr, "cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("simulated amplifier on %s\n", qPrintable(path));
    } else {
        const QString host = address.toString();
        const quint16 listening = peer.ListenTcp(*port, address);
        if (!listening) {
            std::fprintf(stderr, "cannot listen on %s:%u (is another amplifier there? see --help)\n",
                         qPrintable(host), unsigned(*port));
            return 1;
        }
        std::printf("simulated amplifier on %s:%u\n", qPrintable(host), unsigned(listening));
        if (const quint16 diagListening = diagnostics.Listen(*diagPort, address)) {
            std::printf("diagnostics on %s:%u\n", qPrintable(host), unsigned(diagListening));
            // A line of status every few seconds, so that the log window shows something.
            auto* tick = new QTimer(&app);
            QObject::connect(tick, &QTimer::timeout, &app, [&diagnostics, n = 0]() mutable {
                diagnostics.Write(QByteArray("simulated amplifier: status ") + QByteArray::number(++n) +
                                  "\r\n");
            });
            tick->start(3000);
        } else {
            std::fprintf(stderr, "diagnostics: cannot listen on %s:%u\n", qPrintable(host),
                         unsigned(*diagPort));
        }
    }
    // The USB side: the same amplifier (its zones, the audio window), and its
    // flash for the memory and firmware windows of ZCS.
    peers::SimUsbBus usbBus;
    peers::SimUsbSocketServer usbServer(usbBus);
    std::unique_ptr<peers::SimAmpUsbSide> usb;
    QTimer usbTick;
    if (parser.isSet(usbOption)) {
        const QString usbPath = parser.value(usbOption);
        if (!usbServer.Listen(usbPath)) {
            std::fprintf(stderr, "cannot serve the USB side on %s\n", qPrintable(usbPath));
            return 1;
        }
        usb = std::make_unique<peers::SimAmpUsbSide>(peers::MakeWinUsbDevice(TavexAmp_620MV));
        usb->ServeBus(amp);
        usbBus.Plug(usb->Device());
        std::printf("USB side on %s (start ZCS with TAVEX_USB_SOCKET=%s)\n", qPrintable(usbPath),
                    qPrintable(usbPath));
        // After a system firmware upload the amplifier restarts: it leaves the
        // bus and comes back with its flash.
        QObject::connect(&usbTick, &QTimer::timeout, &app, [&] {
            if (!usb->Restarted()) return;
            auto next = std::make_unique<peers::SimAmpUsbSide>(peers::MakeWinUsbDevice(TavexAmp_620MV));
            next->ServeBus(amp);
            for (int part = 0; part < 3; ++part)
                for (uint16_t id : usb->IDs(part)) {
                    const peers::SimFlashObject o = usb->Get(part, id);
                    next->Put(part, id, o.type, o.data, o.valid);
                }
            usbBus.Unplug(usb->Device());
            usb = std::move(next);
            usbBus.Plug(usb->Device());
            std::printf("USB side restarted after a firmware update\n");
            std::fflush(stdout);
        });
        usbTick.start(200);
    }
    std::fflush(stdout);
    const int rc = app.exec();
    usbServer.Close();
    return rc;
}
