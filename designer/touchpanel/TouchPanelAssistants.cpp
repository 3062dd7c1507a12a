/*
 * Keeps one hook per assistant in a function-local static and sends each call to that hook when
 * one is set; otherwise the call goes to the shared form found by its name. The outputs are reset
 * before either path runs, so a refusal leaves Result empty or Button null.
 */
#include "designer/touchpanel/TouchPanelAssistants.h"

#include "designer/assistants/AddDeviceFrm.h"
#include "designer/assistants/AddIRStreamFrm.h"
#include "designer/seams/ShellInterfaces.h"
#include "panelkit/TouchPanel.h"

#include <QMetaObject>

namespace zdm {

namespace {
// Function-local statics are built on first use, so each hook exists before any setter or call
// reaches it.
TSetupConfigurationHook& SetupHook() {
    static TSetupConfigurationHook hook;
    return hook;
}
TAddCommandListHook& CommandListHook() {
    static TAddCommandListHook hook;
    return hook;
}
TAddCommandHook& CommandHook() {
    static TAddCommandHook hook;
    return hook;
}
} // namespace

void SetSetupConfigurationHook(TSetupConfigurationHook Hook) { SetupHook() = std::move(Hook); }

void SetupConfiguration(TTouchPanel* Panel) {
    if (SetupHook()) {
        SetupHook()(Panel);
        return;
    }
    // Without the form, or when invokeMethod finds no matching method, nothing is set up.
    if (QWidget* form = FindSharedForm(QStringLiteral("frmNewTPConfig")))
        QMetaObject::invokeMethod(form, "SetupConfiguration", Qt::DirectConnection, Q_ARG(TTouchPanel*, Panel));
}

void SetAddCommandListHook(TAddCommandListHook Hook) { CommandListHook() = std::move(Hook); }

bool AddCommandList(TCommandObjectList* List, TTouchPanelPage* Page, TTouchPanel* Panel, TAddCommandListResult& Result) {
    Result = {};
    if (CommandListHook()) return CommandListHook()(List, Page, Panel, Result);
    auto* form = qobject_cast<TfrmAddDevice*>(FindSharedForm(QStringLiteral("frmAddDevice")));
    if (!form || !form->AddCommandList(List, Page, Panel)) return false;
    Result.Page = form->mPage;
    Result.Group = form->mGroup;
    return true;
}

void SetAddCommandHook(TAddCommandHook Hook) { CommandHook() = std::move(Hook); }

bool AddCommand(TTouchPanelCommandWrapper* Wrapper, TTouchPanelPage* Page, TTouchPanel* Panel,
                TTouchPanelButton*& Button, Qt::KeyboardModifiers Modifiers) {
    Button = nullptr;
    if (CommandHook()) return CommandHook()(Wrapper, Page, Panel, Button, Modifiers);
    auto* form = qobject_cast<TfrmAddIRStream*>(FindSharedForm(QStringLiteral("frmAddIRStream")));
    if (!form) return false;
    // The scope holds the drop's modifiers for as long as the form's call runs.
    TDropModifiersScope held(Modifiers);
    return form->AddCommand(Wrapper, Page, Panel, Button);
}

} // namespace zdm
