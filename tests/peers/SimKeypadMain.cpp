// sim-keypad: a keypad bus with a button keypad and a display keypad, behind
// a simulated USB-serial keypad interface on a pseudo-terminal, for trying
// the designer's bus scan and button-keypad transfers without hardware.
//   sim-keypad [--button-serial N] [--button-zone Z] [--display-serial N] [--display-zone Z]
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
        "A keypad bus with a button keypad and a display keypad behind a simulated USB-serial\n"
        "keypad interface on a pseudo-terminal, for the designer's bus scan and button-keypad\n"
        "transfers. It prints the terminal's path, which goes into ~/.config/Tavex/USB.conf\n"
        "as the keypad interface ([SerialPorts] 1781:07DB=<path>)."));
    const QCommandLineOption buttonSerialOption(QStringLiteral("button-serial"),
                                                QStringLiteral("The button keypad's serial number, 1..65535 "
                                                               "(default 4097)."),
                                                QStringLiteral("n"));
    const QCommandLineOption buttonZoneOption(
        QStringLiteral("button-zone"), QStringLiteral("The button keypad's zone, 0..31 or none (default 1)."),
        QStringLiteral("zone"));
    const QCommandLineOption displaySerialOption(
        QStringLiteral("display-serial"),
        QStringLiteral("The display keypad's serial number, 1..65535 "
                       "(default 4098; not the button keypad's)."),
        QStringLiteral("n"));
    const QCommandLineOption displayZoneOption(
        QStringLiteral("display-zone"),
        QStringLiteral("The display keypad's zone, 0..31 or none (default 2)."), QStringLiteral("zone"));
    parser.addOptions({buttonSerialOption, buttonZoneOption, displaySerialOption, displayZoneOption});
    if (const auto rc = platform::ParseCommandLine(parser, QCoreApplication::arguments())) return *rc;
    const auto buttonSerial = Value(parser, buttonSerialOption, 0x1001, 1, 0xFFFF);
    const auto buttonZone = Value(parser, buttonZoneOption, 1, 0, 31, true);
    const auto displaySerial = Value(parser, displaySerialOption, 0x1002, 1, 0xFFFF);
    const auto displayZone = Value(parser, displayZoneOption, 2, 0, 31, true);
    if (!buttonSerial || !buttonZone || !displaySerial || !displayZone)
        return platform::RefuseCommandLine(parser,
                                           QStringLiteral("A serial number or zone lies outside its range."));
    if (*buttonSerial == *displaySerial)
        return platform::RefuseCommandLine(parser, QStringLiteral("The two serial numbers are the same."));
    peers::QuitOnTerminationSignals(app);
    peers::SimKeypadBus bus;
    // The button keypad and the display keypad answer the bus scan each with
    // its kind; both keep what the designer transfers.
    peers::SimKeypad button;
    button.serial = uint16_t(*buttonSerial);
    button.version = peers::ButtonKeypadKind;
    button.zoneByte = uint8_t(*buttonZone);
    peers::SimKeypad display;
    display.serial = uint16_t(*displaySerial);
    display.version = peers::DisplayKeypadKind;
    display.zoneByte = uint8_t(*displayZone);
    bus.AddKeypad(button);
    bus.AddKeypad(display);
    peers::SimButtonKeypad memory(bus);
    if (!bus.Plug()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("simulated keypad bus on %s (button keypad %u, display keypad %u)\n",
                qPrintable(bus.PtyPath()), unsigned(button.serial), unsigned(display.serial));
    std::printf("put it in ~/.config/Tavex/USB.conf:\n[SerialPorts]\n1781:07DB=%s\n",
                qPrintable(bus.PtyPath()));
    std::fflush(stdout);
    return app.exec();
}
