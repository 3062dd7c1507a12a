#pragma once
// The widget part of the run-time shows the real dialogs: loading it installs
// the default answerers of platform/MessageBox.h, InputBox.h and FileDialog.h
// over QMessageBox, QInputDialog and QFileDialog (they answer as if cancelled,
// or with the first button, in a process without a QApplication). A dialog
// goes over the active window; while none is active (right after another
// dialog closed) over the window the last dialog went over. An input box and
// a message box are wide enough for their whole title (DialogTitle.h).
#include "platform/RtlExport.h"

namespace platform {

// Installs them again (after a test replaced a default answerer); true once
// they are in place. Loading the library already did it.
ZDM_RTL_EXPORT bool InstallWidgetAnswerers();

} // namespace platform
