// sim-amplifier: a simulated amplifier for trying ZCS without hardware.
//   sim-amplifier            listens on 127.0.0.1:17037 (ZCS: Options > Port > Ethernet)
//   sim-amplifier --pty      opens a pseudo-terminal and prints its path (ZCS: that serial port)
#include "tests/peers/SimAmpSoundSlots.h"
#include "tests/peers/SimAmplifierPeer.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    auto amp = std::make_shared<peers::SimAmplifier>();
    amp->SetZoneLabel(0, false, QStringLiteral("Living room"));
    amp->SetZoneLabel(1, false, QStringLiteral("Kitchen"));
    amp->SetSourceLabel(5, QStringLiteral("CD"), QStringLiteral("CD player"));
    amp->SetSourceLabel(6, QStringLiteral("FM"), QStringLiteral("Tuner"));
    amp->SetPresetName(2, QStringLiteral("Morning"));
    peers::SimAmpSoundSlots sound(*amp); // File > Upload Audio File...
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
    }
    std::fflush(stdout);
    return app.exec();
}
