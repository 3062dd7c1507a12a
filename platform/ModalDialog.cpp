#include "platform/ModalDialog.h"

#include <QDialog>

namespace platform {
namespace {
ModalRunner gRunner;
}

int RunModal(QDialog& dialog) {
    if (gRunner) return gRunner(dialog);
    return dialog.exec();
}

void SetModalRunner(ModalRunner runner) {
    gRunner = std::move(runner);
}

ModalRunner GetModalRunner() {
    return gRunner;
}

} // namespace platform
