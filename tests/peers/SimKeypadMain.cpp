// sim-keypad: a keypad bus with two button keypads, behind a simulated
// USB-serial keypad interface on a pseudo-terminal, for trying the designer's
// bus scan and button-keypad transfers without hardware.
//   sim-keypad [--first-serial N] [--first-zone Z] [--second-serial N] [--second-zone Z]
// It prints the terminal's path; name it in ~/.config/Tavex/USB.conf as the
// keypad interface ([SerialPorts] 1781:07DB=<path>). A zone is 0..31, or
// "none" for a keypad without a zone.
#include "platform/CommandLine.h"
#include "tests/peers/SimButtonKeypad.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimProgramSignals.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <optional>

namespace {

// The option's value as a number within `low`..`high`; `none` gives 0xFF.
std::optional<int> Value(const QCommandLineParser& parser, const QCommandLineOption& option, int def, int low,
                         int high, bool noneAllowed = false) {
    if (!parser.isSet(option)) return def;
    const QString v = parser.value(option);
    if (noneAllowed && v == QLatin1String("none")) return 0xFF;
    bool ok = false;
    const int n = v.toInt(&ok, 0);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A keypad bus with two button keypads behind a simulated USB-serial keypad interface\n"
        "on a pseudo-terminal, for the designer's bus scan and button-keypad transfers. It\n"
        "prints the terminal's path, which goes into ~/.config/Tavex/USB.conf as the keypad\n"
        "interface ([SerialPorts] 1781:07DB=<path>)."));
    const QCommandLineOption firstSerialOption(
        QStringLiteral("first-serial"),
        QStringLiteral("The first keypad's serial number, 1..65535 (default 4097)."), QStringLiteral("n"));
    const QCommandLineOption firstZoneOption(
        QStringLiteral("first-zone"), QStringLiteral("The first keypad's zone, 0..31 or none (default 1)."),
        QStringLiteral("zone"));
    const QCommandLineOption secondSerialOption(
        QStringLiteral("second-serial"),
        QStringLiteral("The second keypad's serial number, 1..65535 (default 4098; not the first one's)."),
        QStringLiteral("n"));
    const QCommandLineOption secondZoneOption(
        QStringLiteral("second-zone"), QStringLiteral("The second keypad's zone, 0..31 or none (default 2)."),
        QStringLiteral("zone"));
    parser.addOptions({firstSerialOption, firstZoneOption, secondSerialOption, secondZoneOption});
    if (const auto rc = platform::ParseCommandLine(parser, QCoreApplication::arguments())) return *rc;
    const auto firstSerial = Value(parser, firstSerialOption, 0x1001, 1, 0xFFFF);
    const auto firstZone = Value(parser, firstZoneOption, 1, 0, 31, true);
    const auto secondSerial = Value(parser, secondSerialOption, 0x1002, 1, 0xFFFF);
    const auto secondZone = Value(parser, secondZoneOption, 2, 0, 31, true);
    if (!firstSerial || !firstZone || !secondSerial || !secondZone)
        return platform::RefuseCommandLine(parser,
                                           QStringLiteral("A serial number or zone lies outside its range."));
    if (*firstSerial == *secondSerial)
        return platform::RefuseCommandLine(parser, QStringLiteral("The two serial numbers are the same."));
    peers::QuitOnTerminationSignals(app);
    peers::SimKeypadBus bus;
    // Two button keypads, answering the bus scan in this order (each with
    // the kind byte 0x12); both keep what the designer transfers.
    peers::SimKeypad first;
    first.serial = uint16_t(*firstSerial);
    first.version = 2;
    first.zoneByte = uint8_t(*firstZone);
    peers::SimKeypad second = first;
    second.serial = uint16_t(*secondSerial);
    second.zoneByte = uint8_t(*secondZone);
    bus.AddKeypad(first);
    bus.AddKeypad(second);
    peers::SimButtonKeypad memory(bus);
    if (!bus.Plug()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("simulated keypad bus on %s (button keypads %u and %u)\n", qPrintable(bus.PtyPath()),
                unsigned(first.serial), unsigned(second.serial));
    std::printf("put it in ~/.config/Tavex/USB.conf:\n[SerialPorts]\n1781:07DB=%s\n",
                qPrintable(bus.PtyPath()));
    std::fflush(stdout);
    return app.exec();
}
