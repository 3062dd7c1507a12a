/*
 * Sends the new-configuration call to a hook if one is set. Otherwise it goes to the shared form
 * "frmNewTPConfig" as a direct meta-call, and does nothing if that form is missing.
 */
#include "designer/editors/TouchPanelAssistants.h"

#include "designer/shell/ShellInterfaces.h"
#include "panelkit/TouchPanel.h"

#include <QMetaObject>

namespace zdm {

namespace {
// A function-local static is built on its first use, so setting the hook does not depend on
// start-up order.
TSetupConfigurationHook& SetupHook() {
    static TSetupConfigurationHook hook;
    return hook;
}
} // namespace

void SetSetupConfigurationHook(TSetupConfigurationHook Hook) { SetupHook() = std::move(Hook); }

void SetupConfiguration(TTouchPanel* Panel) {
    if (SetupHook()) {
        SetupHook()(Panel);
        return;
    }
    if (QWidget* form = FindSharedForm(QStringLiteral("frmNewTPConfig")))
        QMetaObject::invokeMethod(form, "SetupConfiguration", Qt::DirectConnection, Q_ARG(TTouchPanel*, Panel));
}

} // namespace zdm
