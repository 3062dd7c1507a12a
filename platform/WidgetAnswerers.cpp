#include "platform/WidgetAnswerers.h"

#include "platform/DialogTitle.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QUrl>
#include <algorithm>

namespace platform {
namespace {

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The window a dialog opened over last.
QPointer<QWidget>& LastDialogParent() {
    static QPointer<QWidget> parent;
    return parent;
}

// The window a box or dialog belongs to: the active one. Right after another
// dialog has closed, before the window system has activated its window
// again, no window is active; the box then goes over the window the last
// dialog opened over, while that is still shown, not at the screen's centre.
QWidget* DialogParent() {
    QWidget* parent = QApplication::activeWindow();
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent && LastDialogParent() && LastDialogParent()->isVisible()) parent = LastDialogParent();
    if (parent) LastDialogParent() = parent->window();
    return parent;
}

QMessageBox::StandardButtons ToQt(unsigned buttons) {
    QMessageBox::StandardButtons r;
    if (buttons & MB_OK) r |= QMessageBox::Ok;
    if (buttons & MB_CANCEL) r |= QMessageBox::Cancel;
    if (buttons & MB_YES) r |= QMessageBox::Yes;
    if (buttons & MB_NO) r |= QMessageBox::No;
    if (buttons & MB_ABORT) r |= QMessageBox::Abort;
    if (buttons & MB_RETRY) r |= QMessageBox::Retry;
    if (buttons & MB_IGNORE) r |= QMessageBox::Ignore;
    return r;
}

unsigned FromQt(int button) {
    switch (button) {
    case QMessageBox::Ok: return MB_OK;
    case QMessageBox::Cancel: return MB_CANCEL;
    case QMessageBox::Yes: return MB_YES;
    case QMessageBox::No: return MB_NO;
    case QMessageBox::Abort: return MB_ABORT;
    case QMessageBox::Retry: return MB_RETRY;
    case QMessageBox::Ignore: return MB_IGNORE;
    default: return MB_CANCEL;
    }
}

unsigned ShowQtMessageBox(const MessageBoxRequest& r) {
    if (!HaveWidgets()) return r.defaultButton ? r.defaultButton : DefaultMessageBoxButton(r.buttons);
    QMessageBox::Icon qicon = QMessageBox::NoIcon;
    switch (r.icon) {
    case MsgIcon::Information: qicon = QMessageBox::Information; break;
    case MsgIcon::Warning: qicon = QMessageBox::Warning; break;
    case MsgIcon::Error: qicon = QMessageBox::Critical; break;
    case MsgIcon::Question: qicon = QMessageBox::Question; break;
    case MsgIcon::None: break;
    }
    QMessageBox box(qicon, r.caption, r.text, ToQt(r.buttons), DialogParent());
    if (r.defaultButton) box.setDefaultButton(QMessageBox::StandardButton(ToQt(r.defaultButton).toInt()));
    // The box sizes itself to its text when it shows, and counts its title
    // without the program's name the window system adds: a short text under
    // "Save" came out narrower than "Save \u2014 <program>". A row of its
    // own, empty, takes what the whole title needs beside the margins. Not a
    // minimum width on the text's label: the box then keeps long lines
    // unwrapped at that width and cuts them.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        const int width = std::max(0, TitleWidth(box, r.caption) - margins.left() - margins.right());
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));
    }
    const TModalDialogRun run;
    return FromQt(box.exec());
}

std::optional<QString> ShowQtInputDialog(const InputBoxRequest& r) {
    if (!HaveWidgets()) return std::nullopt;
    QInputDialog dialog(DialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(r.caption);
    dialog.setLabelText(r.prompt);
    dialog.setTextEchoMode(QLineEdit::Normal);
    dialog.setTextValue(r.value);
    // Its own size would cut a long title short. The dialog's layout sets
    // the dialog's own minimum size: the width goes to its label.
    if (auto* label = dialog.findChild<QLabel*>()) {
        const QStyle* style = dialog.style();
        const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &dialog) +
                            style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &dialog);
        label->setMinimumWidth(std::max(0, TitleWidth(dialog, r.caption) - margins));
    }
    const TModalDialogRun run;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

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

// Makes the side bar of Qt's own dialog as wide as its widest place (icon
// and name), so that no name is cut short; the dialog grows where it must.
void FitSidebar(QFileDialog& dialog) {
    auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
    if (!sidebar || !sidebar->model()) return;
    int widest = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        widest = std::max(widest, sidebar->sizeHintForIndex(sidebar->model()->index(row, 0)).width());
    // Room for a scroll bar too: a long list of places shows one.
    const int scrollBar = sidebar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, sidebar);
    sidebar->setMinimumWidth(widest + 2 * sidebar->frameWidth() + scrollBar);
}

// Runs the dialog with Folders (those that exist) after its own places in
// the side bar. The desktops' native dialogs take no places from a program,
// so Qt's own dialog shows then. The places are the program's for this run
// only: the dialog keeps its side bar in Qt's shared settings when it goes.
int ExecWithSidebar(QFileDialog& dialog, const QStringList& folders) {
    const TModalDialogRun run;
    if (folders.isEmpty()) return dialog.exec();
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const QList<QUrl> own = dialog.sidebarUrls();
    QList<QUrl> places = own;
    for (const QString& folder : folders) {
        const QUrl place = QUrl::fromLocalFile(QDir::cleanPath(folder));
        if (QFileInfo(folder).isDir() && !places.contains(place)) places << place;
    }
    dialog.setSidebarUrls(places);
    FitSidebar(dialog);
    const int result = dialog.exec();
    dialog.setSidebarUrls(own);
    return result;
}

QStringList ShowQtFileDialog(const FileDialogRequest& r) {
    if (!HaveWidgets()) return {};
    QWidget* parent = DialogParent();
    QString selected = SelectedQtFilter(r);
    const QString filter = ToQtFilter(r.filter);
    switch (r.kind) {
    case FileDialogKind::Open: {
        if (r.defaultExt.isEmpty() && r.sidebarFolders.isEmpty()) {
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
        if (ExecWithSidebar(dialog, r.sidebarFolders) != QDialog::Accepted) return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QStringList{} : QStringList{files.first()};
    }
    case FileDialogKind::OpenMultiple:
        return QFileDialog::getOpenFileNames(parent, r.title, StartPath(r), filter, &selected);
    case FileDialogKind::Save: {
        QFileDialog::Options opts;
        if (!r.overwritePrompt) opts |= QFileDialog::DontConfirmOverwrite;
        if (r.sidebarFolders.isEmpty()) {
            const QString p = WithDefaultExt(
                r, QFileDialog::getSaveFileName(parent, r.title, StartPath(r), filter, &selected, opts));
            return p.isEmpty() ? QStringList{} : QStringList{p};
        }
        QFileDialog dialog(parent, r.title, StartPath(r), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOptions(opts);
        if (!selected.isEmpty()) dialog.selectNameFilter(selected);
        if (ExecWithSidebar(dialog, r.sidebarFolders) != QDialog::Accepted) return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? QStringList{} : QStringList{WithDefaultExt(r, files.first())};
    }
    case FileDialogKind::Folder: {
        const QString p = QFileDialog::getExistingDirectory(parent, r.title, r.initialDir);
        return p.isEmpty() ? QStringList{} : QStringList{p};
    }
    }
    return {};
}

// Loading the library puts the real dialogs in place.
[[maybe_unused]] const bool gInstalled = InstallWidgetAnswerers();

} // namespace

bool InstallWidgetAnswerers() {
    SetDefaultMessageBoxAnswerer(ShowQtMessageBox);
    SetDefaultInputBoxAnswerer(ShowQtInputDialog);
    SetDefaultFileDialogAnswerer(ShowQtFileDialog);
    return true;
}

void Beep() {
    if (HaveWidgets()) QApplication::beep();
}

} // namespace platform
