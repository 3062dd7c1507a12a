// Files handed over by later starts of the designer.
#include "designer/shell/MainForm.h"

#include "platform/MessageBox.h"

#include <QApplication>

namespace zdm {

// The file handling opens configurations, libraries and galleries by extension.
void TfrmMain::OpenFile(const QString&) {}

// The file handling asks for a name.
void TfrmMain::SaveAs(TKeypadDevice*) {}

void TfrmMain::HandOverReceived(const QString& Path) {
    // Under Wayland a window may not take the focus itself: it is then only
    // flagged. A window not shown yet is left to the entry to show.
    if (isVisible()) {
        if (isMinimized()) showNormal();
        raise();
        activateWindow();
        QApplication::alert(this);
    }
    mHandOvers.Enqueue(Path);
    // Opened from the event loop, never inside the hand-over's own handling.
    if (!mDeliverPosted) {
        mDeliverPosted = true;
        QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
    }
}

void TfrmMain::DeliverHandOvers() {
    mDeliverPosted = false;
    mHandOvers.Deliver([this] { return mActivated && !mActivating && !mCommsInProgress && !mDestroying; },
                       [this](const QString& path) { OpenFile(path); });
}

void TfrmMain::SetCommsInProgress(bool Value) {
    mCommsInProgress = Value;
    if (!Value && !mHandOvers.Waiting().isEmpty() && !mDeliverPosted) {
        mDeliverPosted = true;
        QTimer::singleShot(0, this, platform::Guard(this, &TfrmMain::DeliverHandOvers));
    }
}

} // namespace zdm
