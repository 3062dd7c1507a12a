#pragma once
// The assistants of the touch-panel designers, each reached through one
// hook of its call's shape. The designer's start-up makes the assistant's
// shared form; the default hook calls that form (found by its object name
// through FindSharedForm) and does nothing while there is none. Tests put
// their own hook in place and restore the default (an empty function)
// afterwards. GUI thread.
#include <Qt>
#include <functional>

class TCommandObjectList;
class TTouchPanel;
class TTouchPanelButton;
class TTouchPanelCommandWrapper;
class TTouchPanelPage;
class TTouchPanelPageItemGroup;

namespace zdm {

// The new-configuration assistant: sets up a new or cleared configuration.
// The default calls SetupConfiguration(TTouchPanel*) of the shared form
// "frmNewTPConfig" (a Q_INVOKABLE of that form).
using TSetupConfigurationHook = std::function<void(TTouchPanel* Panel)>;
void SetSetupConfigurationHook(TSetupConfigurationHook Hook);
void SetupConfiguration(TTouchPanel* Panel);

// The add-device assistant: controls for the commands of List on Page (or
// on a new page it makes). True when it placed them; Page then names the
// page holding them and Group the group placed there. The default runs
// AddCommandList of the shared form "frmAddDevice" and takes its mPage and
// mGroup; without that form it refuses.
struct TAddCommandListResult {
    TTouchPanelPage* Page = nullptr;
    TTouchPanelPageItemGroup* Group = nullptr;
};
using TAddCommandListHook = std::function<bool(TCommandObjectList* List, TTouchPanelPage* Page, TTouchPanel* Panel,
                                               TAddCommandListResult& Result)>;
void SetAddCommandListHook(TAddCommandListHook Hook);
bool AddCommandList(TCommandObjectList* List, TTouchPanelPage* Page, TTouchPanel* Panel, TAddCommandListResult& Result);

// The add-command assistant: a themed button on Page for Wrapper. True when
// it added one (Button). Modifiers are those recorded with the drop (the
// call runs after the drag): with Shift the assistant repeats its last
// choice. The default runs AddCommand of the shared form "frmAddIRStream"
// with those modifiers held; without that form it refuses.
using TAddCommandHook = std::function<bool(TTouchPanelCommandWrapper* Wrapper, TTouchPanelPage* Page, TTouchPanel* Panel,
                                           TTouchPanelButton*& Button, Qt::KeyboardModifiers Modifiers)>;
void SetAddCommandHook(TAddCommandHook Hook);
bool AddCommand(TTouchPanelCommandWrapper* Wrapper, TTouchPanelPage* Page, TTouchPanel* Panel,
                TTouchPanelButton*& Button, Qt::KeyboardModifiers Modifiers);

} // namespace zdm
