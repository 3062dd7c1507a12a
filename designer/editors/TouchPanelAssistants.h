#pragma once
// The assistants of the touch-panel designers, each reached through one
// hook of its call's shape. The designer's start-up makes the assistant's
// shared form; the default hook calls that form (found by its object name
// through FindSharedForm) and does nothing while there is none. Tests put
// their own hook in place and restore the default (an empty function)
// afterwards. GUI thread.
#include <functional>

class TTouchPanel;

namespace zdm {

// The new-configuration assistant: sets up a new or cleared configuration.
// The default calls SetupConfiguration(TTouchPanel*) of the shared form
// "frmNewTPConfig" (a Q_INVOKABLE of that form).
using TSetupConfigurationHook = std::function<void(TTouchPanel* Panel)>;
void SetSetupConfigurationHook(TSetupConfigurationHook Hook);
void SetupConfiguration(TTouchPanel* Panel);

} // namespace zdm
