#pragma once
// Opening a document or an address with the desktop's default application,
// the programs' help file, and the user's
// trash (the desktop's recycle bin). GUI thread.
#include <QString>
#include <functional>

namespace platform {

// Opens the file with the desktop's handler. Returns false when it could not,
// and then puts into `reason` (when given) why, in words for the user.
bool ShellOpen(const QString& path, QString* reason = nullptr);

// Tests stand in for the desktop: they record what would have been opened and
// answer whether it opened, with the reason when not (`reason` may be null).
// An empty function restores the desktop.
using ShellOpenHook = std::function<bool(const QString& path, QString* reason)>;
void SetShellOpenHook(ShellOpenHook hook);
ShellOpenHook GetShellOpenHook();

// Opens an address (a download, a web page) with the desktop's handler.
// Returns false when it could not.
bool ShellOpenUrl(const QString& url);
// Tests record the addresses; an empty function restores the desktop.
using ShellOpenUrlHook = std::function<bool(const QString& url)>;
void SetShellOpenUrlHook(ShellOpenUrlHook hook);
ShellOpenUrlHook GetShellOpenUrlHook();

// The help file beside a program: ".exe" at the end of the name replaced
// (ignoring case) by " Help.pdf", or " Help.pdf" appended when there is none.
QString HelpFilePath(const QString& executablePath);

// F1 of the programs: opens the help file beside the program with the
// desktop's handler. A missing file is named; a file the desktop cannot open
// is named with the reason, so that the user can open it by hand.
void OpenHelpFile(const QString& executablePath);

// Moves a file or folder into the user's trash (freedesktop.org trash: the one
// of its file system, else the home trash, made with the data folder above it
// when a fresh account has none yet). Returns false and leaves it where
// it was when no trash can take it; QFile::moveToTrash (Qt 6.4) would then move
// it into a "files" folder under the current directory and report success.
bool MoveToTrash(const QString& path);

// Moves a file (with IsFolder, a folder) into the user's trash, so that the
// user can take it back; never deletes it for good. Nothing happens, and
// false comes back, when the path does not exist, is not of the kind IsFolder
// names, or no trash can take it. True when it was moved.
bool DeleteToRecycleBin(const QString& Path, bool IsFolder);

} // namespace platform
