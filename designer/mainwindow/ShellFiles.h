#pragma once
// The designer's file rules as plain functions: the file kinds by extension,
// the configuration class a file's `keypad_type` selects, the name a Save As
// gives, comparing files, and the recent-file list with its menu captions.
// Headless; GUI thread.
#include "platform/Settings.h"

#include <QString>
#include <QStringList>

namespace zdm {

// Extensions, compared in lower case.
inline constexpr const char* ConfigurationExt = ".keycfg";
inline constexpr const char* LibraryExt = ".zdmdb";
inline constexpr const char* ImageGalleryExt = ".gallery";
inline constexpr const char* SoundGalleryExt = ".sounds";

// The recent-file key and its length.
inline constexpr const char* ZDMRecentKeyPath = "\\SOFTWARE\\Tavex\\ZDM\\Recent";
inline constexpr int RecentFileCount = 5;

// The extension of a path in lower case, with its dot: from the last "." of
// the file name (not of the folders); empty without one.
QString LowerFileExt(const QString& Path);

// The class name a configuration file's `keypad_type` selects; empty for an
// unsupported type ("digi_amp_gui" only while the digital-amp GUI type is enabled).
QString KeypadClassNameOfFileType(const QString& KeypadType, bool EnableDigitalAmpGUI);
// The message for a file whose type KeypadClassNameOfFileType refuses. A
// digital-amp GUI configuration is refused only because its type is off:
// the message says how to switch it on.
QString UnsupportedKeypadTypeMessage(const QString& KeypadType, bool EnableDigitalAmpGUI);

// The name Save As gives: ".keycfg" appended when the extension (with its
// dot) is shorter than two characters.
QString ConfigurationSaveName(const QString& FileName);

// Files are the same when their canonical paths (the absolute path for a
// missing file) are equal with case: Linux file names differ by case, and a
// file reached through a link is still the same file.
QString FileIdentity(const QString& Path);
bool SameFile(const QString& A, const QString& B);

// The recent list as stored: values "1".."5" in order, up to the first missing one.
QStringList ReadRecentList(const platform::TRegistryKey& Key);
// Puts FileName (when it exists) at the front, dropping its other entry, and
// writes the first five entries back as "1".."5" (values beyond are left).
// Returns the list as it then stands.
QStringList PushRecentFile(platform::TRegistryKey& Key, const QString& FileName);

// One recent-menu item: the caption "&<n> <path>", the per-user documents
// folder removed when the path lies in it; Tag = n, the 1-based position of
// the file in the stored list.
struct TRecentMenuItem {
    bool visible = false;
    QString caption;
    int tag = 0;
};
// The five items for the stored list: files that no longer exist are skipped
// (their positions are not shown), later items are hidden.
QList<TRecentMenuItem> RecentMenuItems(const QStringList& List, const QString& DocumentsFolder);

} // namespace zdm
