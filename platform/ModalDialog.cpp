/*
 * RunModal counts itself among the running dialogs for the whole run, whether a test runner or
 * QDialog::exec handles it. The counter changes only through the TModalDialogRun constructor and
 * destructor.
 */
#include "platform/ModalDialog.h"

#include <QDialog>

namespace platform {
namespace {
ModalRunner gRunner;
int gRunning = 0;
}

int RunModal(QDialog& dialog) {
    const TModalDialogRun run;
    if (gRunner) return gRunner(dialog);
    return dialog.exec();
}

int ModalDialogsRunning() { return gRunning; }

TModalDialogRun::TModalDialogRun() { ++gRunning; }
TModalDialogRun::~TModalDialogRun() { --gRunning; }

void SetModalRunner(ModalRunner runner) {
    gRunner = std::move(runner);
}

ModalRunner GetModalRunner() {
    return gRunner;
}

} // namespace platform
