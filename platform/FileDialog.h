#pragma once
// The one place where the programs show open, save and folder dialogs. Tests
// install an answerer that records the request and answers from a queue.
//
// Filters are written as pairs "Description|patterns|Description|patterns"
// (for example "Firmware|*.fw|All files|*.*"); patterns are separated by ';'.
//
// The dialogs themselves (QFileDialog) are the default answerer that the
// widget part of the run-time installs; without it every dialog is cancelled.
#include "platform/RtlExport.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

enum class FileDialogKind { Open, OpenMultiple, Save, Folder };

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    QString title;
    QString initialDir;
    QString fileName;            // proposed name (save) or preselected file (open)
    QString filter;              // "Description|patterns|..." as above
    int filterIndex = 1;         // 1-based, as the filter pairs count
    QString defaultExt;          // without the dot; appended to a save name without extension, and
                                 // to an open name without '.' before the check that it exists
    bool overwritePrompt = true; // save: ask before replacing an existing file
    QStringList sidebarFolders;  // open and save: folders offered in the side bar after the
                                 // desktop's own places (those that exist when it shows)
};

// Runs the dialog; returns the chosen path(s), or an empty list when cancelled.
// Open, Save and Folder return at most one path.
QStringList RunFileDialog(const FileDialogRequest& request);

// Convenience forms; an empty string means cancelled.
QString GetOpenFileName(const QString& title, const QString& filter, const QString& fileName = QString(),
                        const QString& initialDir = QString(), const QString& defaultExt = QString());
QString GetSaveFileName(const QString& title, const QString& filter, const QString& fileName = QString(),
                        const QString& initialDir = QString(), bool overwritePrompt = true,
                        const QString& defaultExt = QString());
QString GetExistingDirectory(const QString& title, const QString& initialDir = QString());

// "Firmware|*.fw|All files|*.*" -> "Firmware (*.fw *.FW);;All files (*.*)": each
// pattern in its own and both letter cases (file names are case-sensitive).
QString ToQtFilter(const QString& filter);

using FileDialogAnswerer = std::function<QStringList(const FileDialogRequest&)>;
// Test answerer: takes precedence over the default one; empty removes it.
ZDM_RTL_EXPORT void SetFileDialogAnswerer(FileDialogAnswerer answerer);
ZDM_RTL_EXPORT FileDialogAnswerer GetFileDialogAnswerer();
// Default answerer: shows the dialogs (set by the widget part of the run-time).
ZDM_RTL_EXPORT void SetDefaultFileDialogAnswerer(FileDialogAnswerer answerer);

// Test helper: records every dialog and answers from a queue; an empty queue
// or a queued cancel answers "cancelled".
class RecordingFileDialogAnswerer {
public:
    RecordingFileDialogAnswerer();
    ~RecordingFileDialogAnswerer();
    RecordingFileDialogAnswerer(const RecordingFileDialogAnswerer&) = delete;
    RecordingFileDialogAnswerer& operator=(const RecordingFileDialogAnswerer&) = delete;

    void QueueAnswer(const QString& path) { mAnswers.push_back(QStringList{path}); }
    void QueueAnswers(const QStringList& paths) { mAnswers.push_back(paths); }
    void QueueCancel() { mAnswers.push_back(QStringList{}); }
    const std::vector<FileDialogRequest>& Requests() const { return mRequests; }
    void Clear() { mRequests.clear(); }

private:
    std::vector<FileDialogRequest> mRequests;
    std::vector<QStringList> mAnswers;
};

} // namespace platform
