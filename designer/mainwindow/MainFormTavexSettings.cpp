// The button keypad's settings dialog, a shared form made at start-up.
#include "designer/mainwindow/MainForm.h"

#include "platform/ModalDialog.h"

#include <QDialog>

namespace zdm {

void TfrmMain::ActionTavexSettingsExecute() {
    if (auto* dialog = qobject_cast<QDialog*>(FindSharedForm(QStringLiteral("frmTavexSettings"))))
        platform::RunModal(*dialog);
}

} // namespace zdm
