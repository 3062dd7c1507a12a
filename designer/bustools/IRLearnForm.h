#pragma once
// The designer's IR-learn dialog "Learn IR": while it runs modally the
// connected panel is in IR-learn mode; every code the panel learns is read
// back into the IR command selected in the command-library tree (after a
// question when that command already holds a code), removed from the
// panel's memory, and the selection moves on to the next IR command of the
// model. Made on the main window's link for one run. GUI thread: the learn
// notifications arrive through the link while the modal run lasts.
#include "devlink/TavexBusForm.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class TTavexTreeView;
class TTouchPanel;

namespace zdm {

class TfrmIRLearn : public QDialog, public TTavexBusForm {
    Q_OBJECT
public:
    TfrmIRLearn(QWidget* owner, TTavexBusComms* busComms);
    ~TfrmIRLearn() override;

    // The object type of a learnt code in the panel's memory, and how long
    // reading it back may take.
    static constexpr uint8_t LearntObjectType = 12;
    static constexpr uint32_t LearntObjectTimeoutMs = 2000;

    // Runs one learning run into the commands of TreeView through TouchPanel
    // (nothing when the panel document cannot learn).
    void DoIRLearn(TTavexTreeView* TreeView, TTouchPanel* TouchPanel);
    bool ProcessNotification(TUSBNotification Notification, const QByteArray& Data) override;
    void ShowNextCommand();

    QLabel* lblNextCommand = nullptr;
    QPushButton* btnStop = nullptr;

private:
    void Learnt(uint16_t ID);

    QPointer<TTavexTreeView> mTreeView;
    TTouchPanel* mTouchPanel = nullptr;
};

} // namespace zdm
