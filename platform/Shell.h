#pragma once
// Opening a document with the desktop's default application, and the user's
// trash (the desktop's recycle bin). GUI thread.
#include <QString>
#include <functional>

namespace platform {

// Opens the file with the desktop's handler. Returns false when it could not.
bool ShellOpen(const QString& path);

// Tests record what would have been opened; an empty function restores the desktop.
using ShellOpenHook = std::function<bool(const QString& path)>;
void SetShellOpenHook(ShellOpenHook hook);
ShellOpenHook GetShellOpenHook();

// Moves a file or folder into the user's trash (freedesktop.org trash: the one
// of its file system, else the home trash). Returns false and leaves it where
// it was when no trash can take it; QFile::moveToTrash (Qt 6.4) would then move
// it into a "files" folder under the current directory and report success.
bool MoveToTrash(const QString& path);

} // namespace platform
