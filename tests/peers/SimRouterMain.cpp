// sim-router: the router on its USB-serial line, served on a pseudo-terminal,
// for trying Q9Manager without hardware.
//   sim-router
// It prints the terminal's path first; name it in ~/.config/Tavex/USB.conf as
// the router's port ([SerialPorts] 1781:07E0=<path>) and start Q9Manager. The
// router runs firmware 2.5 with 2 MiB of memory and holds factory settings
// (no time server, addresses from DHCP, no routing). It prints every object
// it takes, the settings decoded; after new firmware or new settings it
// restarts as a router does: its USB connection drops (the terminal hangs up
// and goes away) and comes back about a second later under the same name,
// where Q9Manager finds it again.
#include "platform/CommandLine.h"
#include "tests/peers/RouterPeer.h"
#include "tests/peers/SimProgramSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>

namespace {

constexpr uint16_t kSettingsId = 0xFF00;
constexpr uint8_t kSettingsType = 3;
constexpr int kRecordSize = 33;
constexpr int kAddressesSize = 16;

// A routing record as the router keeps it after a reset: routing off, 9600
// baud, 8 data bits, packets of at most 255 bytes ended by 100 ms of silence.
QByteArray FactoryRoutingRecord() {
    QByteArray r(kRecordSize, 0);
    r[2] = char(9600 & 0xFF);
    r[3] = char(9600 >> 8);
    r[7] = 8;          // data bits
    r[27] = 100;       // packet time-out, ms
    r[28] = char(255); // maximum packet length, low byte
    return r;
}

// Factory settings: no time server, every address 0.0.0.0 (DHCP), four
// records with routing off.
QByteArray FactorySettings() {
    QByteArray s(1 + kAddressesSize, 0);
    for (int port = 0; port < 4; ++port)
        s += FactoryRoutingRecord();
    return s;
}

uint32_t LE(const QByteArray& d, int at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(d[at + i])) << (8 * i);
    return v;
}

QString Address(const QByteArray& d, int at) {
    if (LE(d, at, 4) == 0) return QStringLiteral("DHCP");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(uint8_t(d[at]))
        .arg(uint8_t(d[at + 1]))
        .arg(uint8_t(d[at + 2]))
        .arg(uint8_t(d[at + 3]));
}

// The settings object as lines a person reads; empty when it is too short
// to hold its addresses.
QStringList DescribeSettings(const QByteArray& d) {
    const int end = int(d.indexOf('\0'));
    if (end < 0 || d.size() < end + 1 + kAddressesSize) return {};
    const QByteArray name = d.left(end);
    const int a = end + 1;
    QStringList lines{
        QStringLiteral(
            "settings: time server %1, IP address %2, subnet mask %3, DNS server %4, default router %5")
            .arg(name.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(name), Address(d, a),
                 Address(d, a + 4), Address(d, a + 8), Address(d, a + 12))};
    const int records = a + kAddressesSize;
    if (d.size() >= records + 4 * kRecordSize) {
        QStringList ports;
        for (int port = 0; port < 4; ++port) {
            const int r = records + port * kRecordSize;
            const uint32_t tcp = LE(d, r, 2);
            ports << (tcp == 0 ? QStringLiteral("port %1 off").arg(port + 1)
                               : QStringLiteral("port %1 from TCP port %2 at %3 baud")
                                     .arg(port + 1)
                                     .arg(tcp)
                                     .arg(LE(d, r + 2, 4)));
        }
        lines << QStringLiteral("routing: ") + ports.join(QStringLiteral(", "));
    }
    return lines;
}

void PrintLine(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The router on its USB-serial line, served on a pseudo-terminal, for trying Q9Manager\n"
        "without hardware: firmware 2.5, 2 MiB of memory, factory settings. It prints the\n"
        "terminal's path first, which goes into ~/.config/Tavex/USB.conf as the router's port\n"
        "([SerialPorts] 1781:07E0=<path>), then every object it takes. After new firmware or\n"
        "new settings it restarts: the terminal hangs up and comes back under the same name."));
    if (const auto rc = platform::ParseCommandLine(parser, QCoreApplication::arguments())) return *rc;
    peers::QuitOnTerminationSignals(app);
    peers::RouterPeer router;
    if (router.DevicePath().isEmpty()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    router.SetFirmwareVersion(2, 5);
    router.SetMemorySize(2097152);
    router.PutObject(kSettingsId, kSettingsType, FactorySettings());
    router.SetOnStored([](const peers::RouterObject& object, bool restarting) {
        PrintLine(QStringLiteral("took object %1 (type %2, %3 bytes)")
                      .arg(object.id)
                      .arg(object.type)
                      .arg(object.data.size()));
        if (object.id == kSettingsId)
            for (const QString& line : DescribeSettings(object.data))
                PrintLine(line);
        if (restarting) PrintLine(QStringLiteral("restarting: the line hangs up and comes back"));
    });
    router.SetReplugOnRestart(1000, [](const QString& path) { PrintLine(QStringLiteral("back on %1").arg(path)); });
    PrintLine(QStringLiteral("simulated router on %1 (firmware 2.5, 2097152 bytes of memory)")
                  .arg(router.DevicePath()));
    PrintLine(QStringLiteral("put it in ~/.config/Tavex/USB.conf:\n[SerialPorts]\n1781:07E0=%1")
                  .arg(router.DevicePath()));
    // The peer records every request for the tests; a program left running
    // for hours forgets them (the log polls alone come several a second).
    QTimer forget;
    QObject::connect(&forget, &QTimer::timeout, [&router] { router.ClearRequests(); });
    forget.start(60000);
    return app.exec();
}
