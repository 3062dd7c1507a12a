#pragma once
// Modal dialog that edits the routing of TCP connections to the router's four
// RS-232 ports. It works on a copy of the program's routing records; OK writes
// the copy back, Cancel drops it. The records reach the router only with the
// next settings upload.
#include "routermanager/Q9Settings.h"

#include <QDialog>
#include <memory>

class QAction;
class QButtonGroup;
class QLineEdit;
class QMenu;

namespace Ui {
class TfrmEthernet232Routing;
}

class TfrmEthernet232Routing : public QDialog {
    Q_OBJECT
public:
    // `records` is the program's copy, which lives as long as the dialog.
    TfrmEthernet232Routing(q9::TRoutingRecords& records, QWidget* parent = nullptr);
    ~TfrmEthernet232Routing() override;

    const q9::TRoutingRecords& EditRoutingRecords() const { return mEditRoutingRecords; }
    QMenu* PopupMenuCtrlChars() const { return mPopupMenuCtrlChars; }
    QLineEdit* PopupTarget() const { return mPopupTarget; }

    // Copies between the working record of a port and the controls. Saving
    // refuses a TCP port outside 0..65535 (false, with a message).
    void LoadPortSettings();
    bool SavePortSettings();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Activate();
    void cmbRS232PortChange(int index);
    void btnOKClick();
    void btnCtrlCharClick(QLineEdit* target, QWidget* button);
    void mnuCtrlCharClick(QAction* item);
    void mnuHexClick();
    void InsertAtCaret(const QString& text);

    std::unique_ptr<Ui::TfrmEthernet232Routing> ui;
    q9::TRoutingRecords& mRoutingRecords;
    q9::TRoutingRecords mEditRoutingRecords;
    int mCurrentPort = 0;
    bool mUpdating = false;
    QButtonGroup* mParityGroup = nullptr;
    QButtonGroup* mDataBitsGroup = nullptr;
    QButtonGroup* mStopBitsGroup = nullptr;
    QMenu* mPopupMenuCtrlChars = nullptr;
    QLineEdit* mPopupTarget = nullptr;
};
