#pragma once
// The auto-paste dialog: while it is open, every hex code copied to the
// clipboard fills the IR command selected in the library tree, and the
// selection moves on to the next command; with "Paste names" a text copied
// before the code renames the command. The clipboard is polled every 300 ms.
// The main window creates it per use and runs it modally; GUI thread.
#include <QDialog>
#include <QPointer>
#include <memory>

class QTimer;

namespace Ui {
class TfrmAutopaste;
}

namespace zdm {

class TDBTreeView;

class TfrmAutopaste : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAutopaste(QWidget* owner);
    ~TfrmAutopaste() override;

    // Runs the dialog modally on the tree; the tree's selection-change
    // handler is detached meanwhile.
    void DoAutoPaste(TDBTreeView* TreeView);
    // "Next command: " and the selected IR command's name, or "(none)".
    void UpdateNextCommandLabel();
    // One poll of the clipboard.
    void TimerTimer();

    QTimer* Timer = nullptr;

protected:
    void done(int r) override;

private:
    std::unique_ptr<Ui::TfrmAutopaste> ui;
    QPointer<TDBTreeView> mTreeView;
    bool mClosed = true;
};

} // namespace zdm
