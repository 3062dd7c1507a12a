#include "platform/FileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace platform {
namespace {
FileDialogAnswerer gAnswerer;

QString StartPath(const FileDialogRequest& r) {
    if (r.fileName.isEmpty()) return r.initialDir;
    if (r.initialDir.isEmpty() || QFileInfo(r.fileName).isAbsolute()) return r.fileName;
    return QDir(r.initialDir).filePath(r.fileName);
}

QString SelectedQtFilter(const FileDialogRequest& r) {
    const QStringList filters = ToQtFilter(r.filter).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size()) return filters[r.filterIndex - 1];
    return QString();
}

QString WithDefaultExt(const FileDialogRequest& r, const QString& path) {
    if (path.isEmpty() || r.defaultExt.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1Char('.') + r.defaultExt;
}
} // namespace

QString ToQtFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return out.join(QStringLiteral(";;"));
}

QStringList RunFileDialog(const FileDialogRequest& r) {
    if (gAnswerer) return gAnswerer(r);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return {};
    QWidget* parent = QApplication::activeWindow();
    QString selected = SelectedQtFilter(r);
    const QString filter = ToQtFilter(r.filter);
    switch (r.kind) {
    case FileDialogKind::Open: {
        if (r.defaultExt.isEmpty()) {
            const QString p = QFileDialog::getOpenFileName(parent, r.title, StartPath(r), filter, &selected);
            return p.isEmpty() ? QStringList{} : QStringList{p};
        }
        // The dialog appends the default suffix to a typed name without '.'
        // before it checks that the file exists.
        QFileDialog dialog(parent, r.title, StartPath(r), filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(r.defaultExt);
        if (!selected.isEmpty()) dialog.selectNameFilter(selected);
        if (dialog.exec() != QDialog::Accepted) return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QStringList{} : QStringList{files.first()};
    }
    case FileDialogKind::OpenMultiple:
        return QFileDialog::getOpenFileNames(parent, r.title, StartPath(r), filter, &selected);
    case FileDialogKind::Save: {
        QFileDialog::Options opts;
        if (!r.overwritePrompt) opts |= QFileDialog::DontConfirmOverwrite;
        const QString p = WithDefaultExt(
            r, QFileDialog::getSaveFileName(parent, r.title, StartPath(r), filter, &selected, opts));
        return p.isEmpty() ? QStringList{} : QStringList{p};
    }
    case FileDialogKind::Folder: {
        const QString p = QFileDialog::getExistingDirectory(parent, r.title, r.initialDir);
        return p.isEmpty() ? QStringList{} : QStringList{p};
    }
    }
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

RecordingFileDialogAnswerer::RecordingFileDialogAnswerer() {
    SetFileDialogAnswerer([this](const FileDialogRequest& r) -> QStringList {
        mRequests.push_back(r);
        if (mAnswers.empty()) return {};
        QStringList a = mAnswers.front();
        mAnswers.erase(mAnswers.begin());
        return a;
    });
}

RecordingFileDialogAnswerer::~RecordingFileDialogAnswerer() {
    SetFileDialogAnswerer({});
}

} // namespace platform
