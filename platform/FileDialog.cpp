/*
 * Sends every file dialog through one of two answerers: the test answerer first, then the default
 * one. With neither, the empty list reads as a cancel. The Get* forms fill a FileDialogRequest and
 * return only the first path. RecordingFileDialogAnswerer installs itself as the test answerer for
 * its lifetime.
 */
#include "platform/FileDialog.h"

namespace platform {
namespace {
FileDialogAnswerer gAnswerer;
FileDialogAnswerer gDefaultAnswerer;

} // namespace

QString ToQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Descriptions and patterns are read two at a time, so a trailing description without patterns
    // is dropped: "A|*.a|B" gives only "A (*.a)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // File names are case-sensitive here: each pattern is listed in both
        // letter cases, so "*.PNG" also finds "logo.png".
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // A form is added only once, so "*.*" stays single while "*.fw" gives "*.fw *.FW".
            for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
                if (!form.isEmpty() && !patterns.contains(form)) patterns << form;
        }
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

QStringList RunFileDialog(const FileDialogRequest& r) {
    // A test answerer hides the default one completely, even when it answers with a cancel.
    if (gAnswerer) return gAnswerer(r);
    if (gDefaultAnswerer) return gDefaultAnswerer(r);
    return {};
}

QString GetOpenFileName(const QString& title, const QString& filter, const QString& fileName,
                        const QString& initialDir, const QString& defaultExt) {
    FileDialogRequest r;
    r.kind = FileDialogKind::Open;
    r.title = title;
    r.filter = filter;
    r.fileName = fileName;
    r.initialDir = initialDir;
    r.defaultExt = defaultExt;
    const QStringList paths = RunFileDialog(r);
    return paths.isEmpty() ? QString() : paths.first();
}

QString GetSaveFileName(const QString& title, const QString& filter, const QString& fileName,
                        const QString& initialDir, bool overwritePrompt, const QString& defaultExt) {
    FileDialogRequest r;
    r.kind = FileDialogKind::Save;
    r.title = title;
    r.filter = filter;
    r.fileName = fileName;
    r.initialDir = initialDir;
    r.overwritePrompt = overwritePrompt;
    r.defaultExt = defaultExt;
    const QStringList paths = RunFileDialog(r);
    return paths.isEmpty() ? QString() : paths.first();
}

QString GetExistingDirectory(const QString& title, const QString& initialDir) {
    FileDialogRequest r;
    r.kind = FileDialogKind::Folder;
    r.title = title;
    r.initialDir = initialDir;
    const QStringList paths = RunFileDialog(r);
    return paths.isEmpty() ? QString() : paths.first();
}

void SetFileDialogAnswerer(FileDialogAnswerer answerer) {
    gAnswerer = std::move(answerer);
}

FileDialogAnswerer GetFileDialogAnswerer() {
    return gAnswerer;
}

void SetDefaultFileDialogAnswerer(FileDialogAnswerer answerer) {
    gDefaultAnswerer = std::move(answerer);
}

RecordingFileDialogAnswerer::RecordingFileDialogAnswerer() {
    // The lambda holds this, so the recorder must outlive its installation. Each request is
    // recorded, even one answered with a cancel, and queued answers are taken oldest first.
    SetFileDialogAnswerer([this](const FileDialogRequest& r) -> QStringList {
        mRequests.push_back(r);
        if (mAnswers.empty()) return {};
        QStringList a = mAnswers.front();
        mAnswers.erase(mAnswers.begin());
        return a;
    });
}

RecordingFileDialogAnswerer::~RecordingFileDialogAnswerer() {
    // Removes the test answerer, so later dialogs go to the default answerer again.
    SetFileDialogAnswerer({});
}

} // namespace platform
