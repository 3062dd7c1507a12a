// Writes the panel programs a fresh install holds into a folder (the common
// application data folder of the build tree or of the install):
//   Applets/<name>     the program file of an applet, which an upload sends to
//                      the panel beside the configuration (one per program
//                      name that an applet class gives);
//   Firmware/VX-PNC.fw the firmware of the colour keypad and of the display
//   Firmware/VX-PND.fw keypad, for the designer's firmware update.
// The panels these files are for are the simulated ones of this suite: an
// applet program is our own small image (signature, format, the program's
// name), a firmware file the header the panel's boot loader checks followed
// by a line of text; a simulated panel that takes it restarts with the
// current firmware of its type. Every run writes the same bytes.
//
// Usage: make-panel-programs <folder> <program name>...
#include "panelkit/TouchPanelDefs.h"
#include "platform/FileIO.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdio>

namespace {

// The applet program image: "TVXA", format 1, the name's length and the
// name (Latin-1).
QByteArray AppletProgram(const QString& Name) {
    const QByteArray name = Name.toLatin1();
    QByteArray b("TVXA", 4);
    b.append(char(1)).append(char(uint8_t(name.size()))).append(name);
    return b;
}

// A firmware file: model code and signature, then a line of text.
QByteArray Firmware(uint8_t ModelCode, const char* Text) {
    QByteArray b(1, char(ModelCode));
    for (uint8_t s : panelkit::kFirmwareSignature)
        b.append(char(s));
    b.append(Text);
    return b;
}

bool Write(const QString& Path, const QByteArray& Bytes) {
    QString error;
    if (platform::WriteFileAtomically(Path, Bytes, error)) return true;
    std::fprintf(stderr, "make-panel-programs: %s: %s\n", qPrintable(Path), qPrintable(error));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make-panel-programs <folder> <program name>...\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder + QStringLiteral("/Applets")) || !QDir().mkpath(folder + QStringLiteral("/Firmware"))) {
        std::fprintf(stderr, "make-panel-programs: cannot make the folders in %s\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLocal8Bit(argv[i]);
        if (!Write(folder + QStringLiteral("/Applets/") + name, AppletProgram(name))) return 1;
    }
    if (!Write(folder + QStringLiteral("/Firmware/VX-PNC.fw"),
               Firmware(panelkit::kModelCodeColourKeypad, "Colour keypad firmware of the simulated panels\n")) ||
        !Write(folder + QStringLiteral("/Firmware/VX-PND.fw"),
               Firmware(panelkit::kModelCodeDisplayKeypad, "Display keypad firmware of the simulated panels\n")))
        return 1;
    return 0;
}
