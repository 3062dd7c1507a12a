// sim-amplifier: a simulated amplifier for trying ZCS without hardware.
//   sim-amplifier            listens on 127.0.0.1:17037 (ZCS: Options > Port > Ethernet)
//   sim-amplifier --pty      opens a pseudo-terminal and prints its path (ZCS: that serial port)
// Over TCP it also writes its diagnostics text on 127.0.0.1:17038 (--diag-port
// sets another port), as a networked amplifier does.
//   --usb-socket PATH        also serves the amplifier's USB side (a 620MV)
//                            on that local socket (ZCS: TAVEX_USB_SOCKET=PATH)
#include "tests/peers/SimAmpKeypadBanks.h"
#include "tests/peers/SimAmpLock.h"
#include "tests/peers/SimAmpMaintenance.h"
#include "tests/peers/SimAmpSoundSlots.h"
#include "tests/peers/SimAmpUsbSide.h"
#include "tests/peers/SimAmplifierPeer.h"
#include "tests/peers/SimProgramSignals.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/peers/SimUsbSocketServer.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    peers::QuitOnTerminationSignals(app);
    const QStringList args = QCoreApplication::arguments();
    auto amp = std::make_shared<peers::SimAmplifier>();
    amp->SetZoneLabel(0, false, QStringLiteral("Living room"));
    amp->SetZoneLabel(1, false, QStringLiteral("Kitchen"));
    amp->SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    amp->SetSourceLabel(6, QStringLiteral("FM"), QStringLiteral("Tuner"));
    amp->SetPresetName(2, QStringLiteral("Morning"));
    // The Tools windows, the zone setup lock, the on-screen keypads' banks and
    // the sound slots.
    peers::SimAmpMaintenance::Install(*amp);
    peers::SimAmpLock lock(*amp, 1234);
    peers::SimAmpKeypadBanks banks(*amp);
    peers::SimAmpSoundSlots sound(*amp); // File > Upload Audio File...
    peers::SimAmpDiagnostics diagnostics;
    peers::SimAmplifierPeer peer(amp);
    if (args.contains(QStringLiteral("--pty"))) {
        const QString path = peer.OpenPty();
        if (path.isEmpty()) {
            std::fprintf(stderr, "cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("simulated amplifier on %s\n", qPrintable(path));
    } else {
        const int i = int(args.indexOf(QStringLiteral("--port")));
        const quint16 port = i > 0 && i + 1 < args.size() ? quint16(args[i + 1].toUInt()) : 17037;
        const quint16 listening = peer.ListenTcp(port);
        if (!listening) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
            return 1;
        }
        std::printf("simulated amplifier on 127.0.0.1:%u\n", listening);
        const int d = int(args.indexOf(QStringLiteral("--diag-port")));
        const quint16 diagPort = d > 0 && d + 1 < args.size() ? quint16(args[d + 1].toUInt()) : 17038;
        if (diagnostics.Listen(diagPort)) {
            std::printf("diagnostics on 127.0.0.1:%u\n", diagPort);
            // A line of status every few seconds, so that the log window shows something.
            auto* tick = new QTimer(&app);
            QObject::connect(tick, &QTimer::timeout, &app, [&diagnostics, n = 0]() mutable {
                diagnostics.Write(QByteArray("simulated amplifier: status ") + QByteArray::number(++n) +
                                  "\r\n");
            });
            tick->start(3000);
        } else {
            std::fprintf(stderr, "diagnostics: cannot listen on 127.0.0.1:%u\n", diagPort);
        }
    }
    // The USB side: memory, firmware and audio windows of ZCS.
    peers::SimUsbBus usbBus;
    peers::SimUsbSocketServer usbServer(usbBus);
    std::unique_ptr<peers::SimAmpUsbSide> usb;
    QTimer usbTick;
    const int u = int(args.indexOf(QStringLiteral("--usb-socket")));
    if (u > 0) {
        if (u + 1 >= args.size() || !usbServer.Listen(args[u + 1])) {
            std::fprintf(stderr, "cannot serve the USB side on %s\n",
                         u + 1 < args.size() ? qPrintable(args[u + 1]) : "(no path)");
            return 1;
        }
        usb = std::make_unique<peers::SimAmpUsbSide>(peers::MakeWinUsbDevice(TavexAmp_620MV));
        usbBus.Plug(usb->Device());
        std::printf("USB side on %s (start ZCS with TAVEX_USB_SOCKET=%s)\n", qPrintable(args[u + 1]),
                    qPrintable(args[u + 1]));
        // After a system firmware upload the amplifier restarts: it leaves the
        // bus and comes back with its flash.
        QObject::connect(&usbTick, &QTimer::timeout, &app, [&] {
            if (!usb->Restarted()) return;
            auto next = std::make_unique<peers::SimAmpUsbSide>(peers::MakeWinUsbDevice(TavexAmp_620MV));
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
