// sim-panel: a colour keypad and a display keypad on a simulated USB bus,
// served on a local socket that the designer reaches when TAVEX_USB_SOCKET
// names it, for trying the panel transfers without hardware.
//   sim-panel [--socket PATH] [--colour-only | --display-only] [--firmware X.Y]
// The default socket is $XDG_RUNTIME_DIR/tavex-sim-usb (else
// /tmp/tavex-sim-usb-<uid>). The keypads report the current firmware of their
// type, or the version --firmware gives until a firmware update. While a
// keypad learns IR codes it learns a sample code every few seconds. After a
// firmware update a keypad restarts: it leaves the bus and comes back with
// its objects and the current firmware.
#include "platform/CommandLine.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimProgramSignals.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/peers/SimUsbSocketServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

QString DefaultSocket() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) return runtime + QStringLiteral("/tavex-sim-usb");
    return QStringLiteral("/tmp/tavex-sim-usb-%1").arg(::getuid());
}

// A learnt code as the keypad stores it: carrier period, format, repeats, the
// 16 period lengths, the pair count and the pairs (on ID × 16 + off ID), a
// header and eight bits ending with the end marker.
QByteArray SampleLearntCode() {
    QByteArray b;
    auto word = [&b](uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    word(105);
    b.append(char(0)).append(char(1));
    const uint16_t lengths[16] = {560, 1690, 9000, 4500};
    for (uint16_t l : lengths)
        word(l);
    const char pairs[] = {0x23, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x0F};
    b.append(char(sizeof pairs));
    b.append(pairs, sizeof pairs);
    return b;
}

// "major.minor", each 0 to 255; none for anything else.
std::optional<panelkit::TFirmwareVersion> ParseVersion(const QString& text) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})$")).match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int major = m.captured(1).toInt(), minor = m.captured(2).toInt();
    if (major > 255 || minor > 255) return std::nullopt;
    return panelkit::TFirmwareVersion{uint8_t(major), uint8_t(minor)};
}

// One keypad on the bus; a restart puts a fresh device with the same objects in its place.
struct Keypad {
    peers::SimUsbBus& bus;
    TCommsDeviceType type;
    peers::SimPanel::Kind kind;
    std::unique_ptr<peers::SimPanel> panel;
    qint64 learnTicks = 0;
    // The version reported until a firmware update; the current one without it.
    std::optional<panelkit::TFirmwareVersion> firmware;

    void Plug(const QList<QPair<uint16_t, peers::SimFlashObject>>& objects = {}) {
        panel = std::make_unique<peers::SimPanel>(peers::MakeWinUsbDevice(type), kind);
        if (firmware)
            panel->SetFirmware(firmware->major, firmware->minor,
                               kind == peers::SimPanel::Kind::ColourKeypad ? panelkit::kFirmwareTypeColourKeypad
                                                                           : panelkit::kFirmwareTypeDisplayKeypad);
        for (const auto& o : objects)
            panel->Put(o.first, o.second.type, o.second.data, o.second.valid);
        bus.Plug(panel->Device());
    }

    void Tick() {
        if (panel->Restarted()) {
            QList<QPair<uint16_t, peers::SimFlashObject>> objects;
            for (uint16_t id : panel->IDs())
                objects.append({id, panel->Get(id)});
            bus.Unplug(panel->Device());
            firmware.reset(); // the update installed the current firmware
            Plug(objects);
            std::printf("%s restarted after a firmware update\n", Name());
            std::fflush(stdout);
            return;
        }
        if (!panel->LearnMode()) {
            learnTicks = 0;
            return;
        }
        if (++learnTicks % 15 == 0) { // every three seconds
            const int id = panel->Learn(SampleLearntCode());
            std::printf("%s learnt a code as object %d\n", Name(), id);
            std::fflush(stdout);
        }
    }

    const char* Name() const {
        return kind == peers::SimPanel::Kind::ColourKeypad ? "colour keypad" : "display keypad";
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A colour keypad and a display keypad on a simulated USB bus, served on a local socket,\n"
        "for trying the designer's panel transfers without hardware: start the designer with\n"
        "TAVEX_USB_SOCKET=<socket>."));
    const QCommandLineOption socketOption(
        QStringLiteral("socket"),
        QStringLiteral("The local socket to serve (default %1).").arg(DefaultSocket()),
        QStringLiteral("path"));
    const QCommandLineOption colourOnlyOption(QStringLiteral("colour-only"),
                                              QStringLiteral("Plug the colour keypad alone."));
    const QCommandLineOption displayOnlyOption(QStringLiteral("display-only"),
                                               QStringLiteral("Plug the display keypad alone."));
    const QCommandLineOption firmwareOption(
        QStringLiteral("firmware"),
        QStringLiteral("The firmware version the keypads report until a firmware update (default: the current "
                       "one, %1.%2 on the colour keypad, %3.%4 on the display keypad); an older one makes the "
                       "designer ask for an update.")
            .arg(panelkit::kCurrentFirmwareColourKeypad.major)
            .arg(panelkit::kCurrentFirmwareColourKeypad.minor)
            .arg(panelkit::kCurrentFirmwareDisplayKeypad.major)
            .arg(panelkit::kCurrentFirmwareDisplayKeypad.minor),
        QStringLiteral("major.minor"));
    parser.addOptions({socketOption, colourOnlyOption, displayOnlyOption, firmwareOption});
    if (const auto rc = platform::ParseCommandLine(parser, QCoreApplication::arguments())) return *rc;
    if (parser.isSet(colourOnlyOption) && parser.isSet(displayOnlyOption))
        return platform::RefuseCommandLine(
            parser, QStringLiteral("--colour-only and --display-only exclude each other."));
    std::optional<panelkit::TFirmwareVersion> firmware;
    if (parser.isSet(firmwareOption)) {
        firmware = ParseVersion(parser.value(firmwareOption));
        if (!firmware)
            return platform::RefuseCommandLine(
                parser, QStringLiteral("--firmware takes a version such as 3.0 (major.minor, each 0 to 255)."));
    }
    peers::QuitOnTerminationSignals(app);
    const QString path = parser.isSet(socketOption) ? parser.value(socketOption) : DefaultSocket();
    const bool colour = !parser.isSet(displayOnlyOption);
    const bool display = !parser.isSet(colourOnlyOption);

    peers::SimUsbBus bus;
    std::vector<std::unique_ptr<Keypad>> keypads;
    if (colour)
        keypads.push_back(
            std::make_unique<Keypad>(Keypad{bus, TavexPNC, peers::SimPanel::Kind::ColourKeypad, nullptr, 0, firmware}));
    if (display)
        keypads.push_back(
            std::make_unique<Keypad>(Keypad{bus, TavexPND, peers::SimPanel::Kind::DisplayKeypad, nullptr, 0, firmware}));
    for (auto& k : keypads)
        k->Plug();

    peers::SimUsbSocketServer server(bus);
    if (!server.Listen(path)) {
        std::fprintf(stderr, "cannot serve %s (is another simulator running there?)\n", qPrintable(path));
        return 1;
    }
    std::printf("simulated %s on %s\n",
                colour && display ? "colour keypad and display keypad"
                : colour          ? "colour keypad"
                                  : "display keypad",
                qPrintable(path));
    if (firmware)
        std::printf("firmware %d.%d until a firmware update\n", firmware->major, firmware->minor);
    std::printf("start the designer with TAVEX_USB_SOCKET=%s\n", qPrintable(path));
    std::fflush(stdout);

    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        for (auto& k : keypads)
            k->Tick();
    });
    tick.start(200);
    const int rc = app.exec();
    server.Close();
    return rc;
}
