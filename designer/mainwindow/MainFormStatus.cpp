// The main window's status bar: the room for the progress bar and Cancel
// (panel 0), memory usage (1), the status text (2) and the hint (3).
#include "designer/mainwindow/MainForm.h"

#include "platform/MessageBox.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QStatusBar>

namespace zdm {

QString TfrmMain::MemoryUsageText(int Percent) {
    return Percent >= 0 ? QStringLiteral("Memory usage: %1%").arg(Percent)
                        : QStringLiteral("Memory usage: unknown");
}

QString TfrmMain::ShowStatus(const QString& sStatus) {
    const QString previous = mStatusPanels[2]->text();
    mStatusPanels[2]->setText(sStatus);
    return previous;
}

QString TfrmMain::StatusText() const { return mStatusPanels[2]->text(); }

void TfrmMain::ShowTransferResult(const QString& Text) {
    mTransferResult = Text;
    ShowStatus(Text);
}

void TfrmMain::DropTransferResult() {
    // Only while the status still shows it: a newer text (a link error, a
    // state that changed) stays.
    if (!mTransferResult.isEmpty() && StatusText() == mTransferResult) ShowStatus(ConnectionText());
    mTransferResult.clear();
}

void TfrmMain::ShowMemoryUsage(int Percent) { mStatusPanels[1]->setText(MemoryUsageText(Percent)); }

void TfrmMain::ShowHintText(const QString& Text) {
    // What the status bar shows never sizes the window: the hint shows in
    // the room the bar has (its text cut where it has less), and the status
    // text's width is a most, never a least, so neither widens the window.
    if (!Text.isEmpty()) {
        if (mStatusPanels.size() < 4) {
            auto* panel = new QLabel(StatusBar);
            panel->setObjectName(QStringLiteral("StatusPanel3"));
            panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            panel->setMinimumWidth(1);
            StatusBar->addWidget(panel, 0);
            mStatusPanels << panel;
        }
        mStatusPanels[3]->setText(Text);
        const QFontMetrics metrics(StatusBar->font());
        const int room = StatusBar->contentsRect().width() -
                         (mStatusPanels[0]->width() + mStatusPanels[1]->width() +
                          metrics.horizontalAdvance(Text) + StatusBar->height() + 8);
        // The status text takes what the hint leaves, down to 50.
        mStatusPanels[2]->setMaximumWidth(qMax(50, room));
    } else if (mStatusPanels.size() > 3) {
        QLabel* panel = mStatusPanels.takeLast();
        StatusBar->removeWidget(panel);
        delete panel;
        // The hint's room goes back to the status text.
        mStatusPanels[2]->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void TfrmMain::ApplicationHint(const QString& Hint) {
    // The long part follows the bar that separates a short hint from a long one.
    const int bar = Hint.indexOf(QLatin1Char('|'));
    ShowHintText(bar >= 0 ? Hint.mid(bar + 1) : Hint);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    platform::Guarded([this] { FormResize(); });
}

void TfrmMain::FormResize() {
    const QRect bar = StatusBar->geometry();
    for (QWidget* w : {static_cast<QWidget*>(ProgressBar), static_cast<QWidget*>(btnCommsCancel)}) {
        w->move(w->x(), bar.top() + (bar.height() - w->height()) / 2 + 1);
        w->raise();
    }
}

} // namespace zdm
