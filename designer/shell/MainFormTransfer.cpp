// Progress of long device operations in the status bar.
#include "designer/shell/MainForm.h"

#include "platform/EventPump.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace zdm {

int TfrmMain::GetProgressPosition() { return ProgressBar->value(); }
void TfrmMain::SetProgressPosition(int Position) { ProgressBar->setValue(Position); }
int TfrmMain::GetProgressMax() { return ProgressBar->maximum(); }
void TfrmMain::SetProgressMax(int Max) { ProgressBar->setMaximum(Max); }

void TfrmMain::BeginOperation(int MaxSteps, bool ShowCancel) {
    // Autosave is paused for the operation, and only EndOperation restarts it.
    AutoSaveTimer->stop();
    // Panel 0 is 170 wide with the cancel button and narrower by the button's width without it;
    // the bar fills the rest of the panel after the button and a 4-pixel gap, less 2 pixels.
    const int panel0 = ShowCancel ? 170 : 170 - btnCommsCancel->width();
    const int progressLeft = ShowCancel ? btnCommsCancel->width() + 4 : 0;
    mStatusPanels[0]->setFixedWidth(panel0);
    mStatusPanels[1]->setFixedWidth(0);
    btnCommsCancel->move(0, btnCommsCancel->y());
    ProgressBar->setGeometry(progressLeft, ProgressBar->y(), panel0 - progressLeft - 2, ProgressBar->height());
    ProgressBar->setValue(0);
    ProgressBar->setMaximum(MaxSteps);
    ProgressBar->show();
    btnCommsCancel->setVisible(ShowCancel);
    FormResize();
    // Events are pumped so the new layout is handled before the caller's operation continues.
    platform::PumpEvents();
}

void TfrmMain::EndOperation() {
    // Widths 0 and 140 restore the idle status-bar layout that BeginOperation replaced.
    mStatusPanels[0]->setFixedWidth(0);
    mStatusPanels[1]->setFixedWidth(140);
    ProgressBar->hide();
    btnCommsCancel->hide();
    AutoSaveTimer->start();
}

} // namespace zdm
