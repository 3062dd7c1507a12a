// The designer program zdm.
#include "designer/webapp/AmpWebAppDesigner.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/imagetools/DefineClipPolygon.h"
#include "designer/imagetools/GraphicArrayEdit.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/imagetools/TextImageFrm.h"
#include "designer/bustools/FindKeypadsForm.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/mainwindow/MainForm.h"
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "platform/Application.h"
#include "platform/CommandLine.h"
#include "platform/SingleInstance.h"

#include <QFileInfo>

int main(int argc, char** argv) {
    // Before the application object: help needs no display and no running designer.
    if (const auto rc = platform::AnswerHelp(
            argc, argv,
            {QStringLiteral(
                 "The designer: the command library, the configurations of the keypads, panels and "
                 "web app,\nand their transfers to and from the devices. One designer runs at a time."),
             QStringLiteral("file"),
             QStringLiteral("A configuration (.keycfg), command library (.zdmdb) or gallery (.gallery, "
                            ".sounds) to open;\na designer already running opens it instead.")}))
        return *rc;
    platform::TApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Absolute before anything else: the running instance works in another
    // folder, and the main window makes the documents folder current.
    const QString file = args.size() > 1 && !args[1].isEmpty() ? QFileInfo(args[1]).absoluteFilePath() : QString();
    // A second start hands its file over whole to the running instance and ends.
    platform::TSingleInstance instance(QString::fromLatin1(zdm::ZDMInstanceName),
                                       platform::TSingleInstance::WholeArgumentBytes);
    if (!instance.Start(file)) return 0;
    QApplication::setApplicationDisplayName(QString::fromLatin1(zdm::ZDMTitle));
    // The configuration classes the designer carries itself.
    zdm::RegisterButtonKeypadClasses();
    // Their designer windows and shared dialogs.
    zdm::RegisterButtonKeypadDesigner();
    zdm::RegisterAmpWebAppDesigner();
    zdm::RegisterTouchPanelDesigners();
    zdm::RegisterPNDDesigner();
    // The shared dialogs of the panel image tools, in their places of the start-up order.
    zdm::RegisterTextImageDialog();
    zdm::RegisterGraphicArrayDialog();
    // The theme assistants of the touch-panel designers.
    zdm::RegisterThemeAssistants();
    zdm::RegisterClipPolygonDialog();
    // The bus scan window.
    zdm::RegisterFindKeypadsWindow();
    // The image gallery tab.
    zdm::RegisterImageGalleryPane();

    // Hand-overs that arrive while the window is being built wait for it.
    zdm::TfrmMain* form = nullptr;
    QStringList early;
    instance.OnHandOver = [&](const QString& path) {
        if (form)
            form->HandOverReceived(path);
        else
            early << path;
    };
    auto* main = new zdm::TfrmMain;
    main->SetCommandLineFile(file);
    zdm::CreateSharedForms(main);
    form = main;
    for (const QString& path : early)
        form->HandOverReceived(path);
    form->show();
    const int rc = app.exec();
    form = nullptr;
    delete main;
    return rc;
}
