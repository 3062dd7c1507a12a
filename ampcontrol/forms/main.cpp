// The amplifier control program ZCS.
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/ZoneSetupFrm.h"
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"
#include "ampcontrol/forms/keypads/KeypadWindows.h"
#include "ampcontrol/forms/maintenance/MaintenanceHooks.h"
#include "ampcontrol/forms/usbtools/UsbToolWindows.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/SingleInstance.h"

using zcs::InstallAudioUpload;
using zcs::InstallHandOver;
using zcs::InstallKeypadWindows;
using zcs::InstallMaintenanceWindows;
using zcs::InstallMemoryFirmwareWindows;
using zcs::InstallZoneSetup;
using zcs::TAmpCtrlMainForm;
using zcs::ZCSInstanceName;

int main(int argc, char** argv) {
    // Before the application object: help needs no display and no running ZCS.
    if (const auto rc = platform::AnswerHelp(
            argc, argv,
            {QStringLiteral(
                 "ZCS, the amplifier control program: mirrors, operates and sets up the amplifiers.\n"
                 "The port is chosen under Options > Port. Only one ZCS runs at a time."),
             QStringLiteral("argument"),
             QStringLiteral(
                 "Ignored by a first start; a second start brings the running ZCS to the front and "
                 "ends.")}))
        return *rc;
    platform::TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Only the first argument is handed over; with none, an empty string is sent.
    const QString argument = args.size() > 1 ? args[1] : QString();
    // A second start hands its argument to the running instance and ends.
    platform::TSingleInstance instance(QString::fromLatin1(ZCSInstanceName));
    // Start fails when another instance already runs; this start then ends with 0.
    if (!instance.Start(argument)) return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("Tavex Music Centre 3.2"));
    // The hooks are installed before the first main window is made, since it opens the other
    // windows through them.
    InstallZoneSetup();
    InstallAudioUpload();
    InstallKeypadWindows();
    InstallMaintenanceWindows();
    InstallMemoryFirmwareWindows();
    auto* form = new TAmpCtrlMainForm;
    // Given the instance after the main window exists and before it is shown.
    InstallHandOver(instance);
    form->show();
    // Runs the event loop; its result is the exit code.
    return app.exec();
}
