// Q9Manager: manages the router over its USB connection. No single-instance
// check; closing the main window ends the program.
#include "routermanager/Q9ManagerFrm.h"

#include "platform/Application.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
    // Before the application object: help needs no display.
    if (const auto rc = platform::AnswerHelp(
            argc, argv,
            {QStringLiteral(
                 "Q9 Manager: the router's log, firmware, memory, network settings and TCP-to-RS-232 "
                 "routing,\nover its USB connection. It takes no arguments."),
             {},
             {}}))
        return *rc;
    platform::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q9Manager"));
    QApplication::setApplicationDisplayName(QStringLiteral("Q9 Manager"));
    QApplication::setOrganizationName(QStringLiteral("Tavex"));
    TfrmQ9Manager window;
    window.show();
    return app.exec();
}
