#pragma once
// Opening the on-screen keypads from the main window's "Keypad window" menu.
class QWidget;

// Opens keypad `which` (0 VX-PNB, 1 PSLm, 2 PSL) on the link of `owner` and
// shows it; the button keypad first gets the source labels of the owner's
// zone. Returns the window (it frees itself when closed), null for another `which`.

namespace zcs {

class TAmpCtrlMainForm;

QWidget* OpenKeypadWindow(TAmpCtrlMainForm* owner, int which);

// Lets the main windows open the keypads (before the first main window is made).
void InstallKeypadWindows();

} // namespace zcs
