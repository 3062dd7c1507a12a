#pragma once
// Dialogs as wide as their whole title. The window system writes a dialog's
// title in its title bar with the program's name after it, bold, beside the
// bar's icon and buttons, and cuts what does not fit: a dialog sized to its
// controls alone lost the middle of its title ("New Touch Panel Config...
// 4.2"). Every dialog of a program grows to its title when it shows, and
// when its title changes while shown: the widget part of the run-time
// installs an application-wide event filter on those events of every QDialog
// when the application object is created, so it reaches dialogs run modally
// (platform::RunModal, exec) and those shown with show() alike. The message
// and input boxes keep the room in their own layouts (their layouts would
// undo a resize), measured by the same helper.
#include "platform/RtlExport.h"

class QString;
class QWidget;

namespace platform {

// The width Window needs to show Caption whole as its title: the caption
// with the application's display name appended (as Qt appends it), bold as
// title bars are, with room for the title bar's icon and buttons; at most the
// available width of the window's screen.
ZDM_RTL_EXPORT int TitleWidth(const QWidget& Window, const QString& Caption);

// Widens Window, a dialog with a title bar, to TitleWidth of its title,
// keeping its centre where it was placed; a dialog of a fixed width stays
// fixed at the wider width. A wide enough one, a frameless window and one
// that is no window are left alone.
ZDM_RTL_EXPORT void FitTitle(QWidget& Window);

} // namespace platform
