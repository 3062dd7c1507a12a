// sim-router: the router on its USB-serial line, served on a pseudo-terminal,
// for trying Q9Manager without hardware.
//   sim-router [--firmware 2.5] [--link PATH]
// It prints the terminal's path first; name it in ~/.config/Tavex/USB.conf as
// the router's port ([SerialPorts] 1781:07E0=<path>) and start Q9Manager. The
// router runs firmware 2.5 (or the version given) with 2 MiB of memory and
// holds factory settings (no time server, addresses from DHCP, no routing).
// With --link the terminal is also reached under PATH, a symbolic link as
// the system makes for a serial port's place (/dev/serial/by-path): named in
// USB.conf, a second sim-router started with the same link stands for
// another router plugged into the same port. It prints every session the
// connect token opens, every object it takes (the settings decoded) and
// every object it deletes. After new firmware or new settings it restarts
// as a router does: its USB connection drops (the terminal hangs up and goes
// away) and comes back about a second later under the same name, where
// Q9Manager finds it again.
#include "platform/CommandLine.h"
#include "tests/peers/RouterPeer.h"
#include "tests/peers/SimProgramSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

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

// "major.minor", each 0..255.
std::optional<std::pair<uint8_t, uint8_t>> FirmwareVersion(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 2) return std::nullopt;
    bool okMajor = false, okMinor = false;
    const uint major = parts[0].toUInt(&okMajor);
    const uint minor = parts[1].toUInt(&okMinor);
    if (!okMajor || !okMinor || major > 255 || minor > 255) return std::nullopt;
    return std::pair{uint8_t(major), uint8_t(minor)};
}

// Points the symbolic link `link` at `target`, replacing at once what it
// pointed at before.
bool PointLink(const QString& link, const QString& target) {
    const QByteArray made = (link + QStringLiteral(".new-%1").arg(::getpid())).toLocal8Bit();
    ::unlink(made.constData());
    if (::symlink(target.toLocal8Bit().constData(), made.constData()) != 0) return false;
    if (::rename(made.constData(), link.toLocal8Bit().constData()) == 0) return true;
    ::unlink(made.constData());
    return false;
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
        "([SerialPorts] 1781:07E0=<path>), then every session Q9Manager opens, every object it\n"
        "takes and every object it deletes. After new firmware or new settings it restarts: the\n"
        "terminal hangs up and comes back under the same name."));
    const QCommandLineOption firmwareOption(
        QStringLiteral("firmware"), QStringLiteral("The firmware version, major.minor (default 2.5)."),
        QStringLiteral("version"));
    const QCommandLineOption linkOption(
        QStringLiteral("link"),
        QStringLiteral("Reach the terminal also under this path, a symbolic link made (or turned to this\n"
                       "router) at the start, as the system names a serial port by its place: a second\n"
                       "sim-router with the same link is another router plugged into the same port."),
        QStringLiteral("path"));
    parser.addOptions({firmwareOption, linkOption});
    if (const auto rc = platform::ParseCommandLine(parser, QCoreApplication::arguments())) return *rc;
    const auto version =
        FirmwareVersion(parser.isSet(firmwareOption) ? parser.value(firmwareOption) : QStringLiteral("2.5"));
    if (!version)
        return platform::RefuseCommandLine(
            parser, QStringLiteral("The firmware version is major.minor, each 0..255."));
    peers::QuitOnTerminationSignals(app);
    peers::RouterPeer router;
    if (router.DevicePath().isEmpty()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    const QString link = parser.value(linkOption);
    if (!link.isEmpty() && !PointLink(link, router.DevicePath())) {
        std::fprintf(stderr, "cannot make the link %s\n", qPrintable(link));
        return 1;
    }
    router.SetFirmwareVersion(version->first, version->second);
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
    router.SetOnDeleted([](uint16_t id) { PrintLine(QStringLiteral("deleted object %1").arg(id)); });
    router.SetOnSession([] { PrintLine(QStringLiteral("connect token received: a session begins")); });
    router.SetReplugOnRestart(1000, [link](const QString& path) {
        // Back perhaps under another name: the link follows it.
        if (!link.isEmpty()) PointLink(link, path);
        PrintLine(QStringLiteral("back on %1").arg(path));
    });
    PrintLine(QStringLiteral("simulated router on %1 (firmware %2.%3, 2097152 bytes of memory)")
                  .arg(router.DevicePath())
                  .arg(version->first)
                  .arg(version->second));
    PrintLine(QStringLiteral("put it in ~/.config/Tavex/USB.conf:\n[SerialPorts]\n1781:07E0=%1")
                  .arg(link.isEmpty() ? router.DevicePath() : link));
    // The peer records every request for the tests; a program left running
    // for hours forgets them (the log polls alone come several a second).
    QTimer forget;
    QObject::connect(&forget, &QTimer::timeout, [&router] { router.ClearRequests(); });
    forget.start(60000);
    const int rc = app.exec();
    // Unplugged: a link that still leads here goes with the router.
    if (!link.isEmpty() && QFile::symLinkTarget(link) == router.DevicePath()) QFile::remove(link);
    return rc;
}
