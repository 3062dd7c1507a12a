#pragma once
// The rule by which the colour- and display-keypad designers take a library
// command into their configuration. GUI thread (it shows the refusal).
class TCommandObject;

namespace zdm {

// False, after a box that says why (unless ShowRefusal is false), for no
// command, an undefined command, and RS-232 and IP commands (they need a
// device first); true otherwise.
bool PanelCanAddCommand(TCommandObject* Command, bool ShowRefusal = true);

} // namespace zdm
