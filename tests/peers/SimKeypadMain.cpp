// sim-keypad: a keypad bus with a button keypad and a display keypad, behind
// a simulated USB-serial keypad interface on a pseudo-terminal, for trying
// the designer's bus scan and button-keypad transfers without hardware.
//   sim-keypad [--button-serial N] [--button-zone Z] [--display-serial N] [--display-zone Z]
// It prints the terminal's path; name it in ~/.config/Tavex/USB.conf as the
// keypad interface ([SerialPorts] 1781:07DB=<path>). A zone is 0..31, or
// "none" for a keypad without a zone.
#include "tests/peers/SimButtonKeypad.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimProgramSignals.h"

#include <QCoreApplication>
#include <cstdio>
#include <optional>

namespace {

// The option's value as a number within `low`..`high`; `none` gives 0xFF.
std::optional<int> Option(const QStringList& args, const char* name, int def, int low, int high,
                          bool noneAllowed = false) {
    const int i = int(args.indexOf(QLatin1String(name)));
    if (i < 0) return def;
    if (i + 1 >= args.size()) return std::nullopt;
    const QString v = args[i + 1];
    if (noneAllowed && v == QLatin1String("none")) return 0xFF;
    bool ok = false;
    const int n = v.toInt(&ok, 0);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    peers::QuitOnTerminationSignals(app);
    const QStringList args = QCoreApplication::arguments();
    const auto buttonSerial = Option(args, "--button-serial", 0x1001, 1, 0xFFFF);
    const auto buttonZone = Option(args, "--button-zone", 1, 0, 31, true);
    const auto displaySerial = Option(args, "--display-serial", 0x1002, 1, 0xFFFF);
    const auto displayZone = Option(args, "--display-zone", 2, 0, 31, true);
    if (!buttonSerial || !buttonZone || !displaySerial || !displayZone || *buttonSerial == *displaySerial) {
        std::fprintf(stderr, "usage: sim-keypad [--button-serial 1..65535] [--button-zone 0..31|none]\n"
                             "                  [--display-serial 1..65535] [--display-zone 0..31|none]\n"
                             "(the two serial numbers differ)\n");
        return 2;
    }
    peers::SimKeypadBus bus;
    // The button keypad and the display keypad answer the bus scan each with
    // its kind's version; both keep what the designer transfers.
    peers::SimKeypad button;
    button.serial = uint16_t(*buttonSerial);
    button.version = 1;
    button.zoneByte = uint8_t(*buttonZone);
    peers::SimKeypad display;
    display.serial = uint16_t(*displaySerial);
    display.version = 2;
    display.zoneByte = uint8_t(*displayZone);
    bus.AddKeypad(button);
    bus.AddKeypad(display);
    peers::SimButtonKeypad memory(bus);
    if (!bus.Plug()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    std::printf("simulated keypad bus on %s (button keypad %u, display keypad %u)\n", qPrintable(bus.PtyPath()),
                unsigned(button.serial), unsigned(display.serial));
    std::printf("put it in ~/.config/Tavex/USB.conf:\n[SerialPorts]\n1781:07DB=%s\n", qPrintable(bus.PtyPath()));
    std::fflush(stdout);
    return app.exec();
}
