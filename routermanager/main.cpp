// Q9Manager: manages the router over its USB connection. No single-instance
// check; closing the main window ends the program.
#include "routermanager/Q9ManagerFrm.h"

#include "platform/Application.h"

int main(int argc, char** argv) {
    platform::TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Q9Manager"));
    QApplication::setApplicationDisplayName(QStringLiteral("Q9 Manager"));
    QApplication::setOrganizationName(QStringLiteral("Tavex"));
    TfrmQ9Manager window;
    window.show();
    return app.exec();
}
