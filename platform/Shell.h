#pragma once
// Opening a document with the desktop's default application.
#include <QString>
#include <functional>

namespace platform {

// Opens the file with the desktop's handler. Returns false when it could not.
bool ShellOpen(const QString& path);

// Tests record what would have been opened; an empty function restores the desktop.
using ShellOpenHook = std::function<bool(const QString& path)>;
void SetShellOpenHook(ShellOpenHook hook);

} // namespace platform
