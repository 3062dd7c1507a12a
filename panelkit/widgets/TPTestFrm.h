#pragma once
// The panel's object manager: a bus form on the link it is created with (the
// designer's main link) that lists the objects in the connected panel's
// memory (ID, type, size, validity and, from the names object, the name)
// as soon as it shows on a connected link, refreshes the list and deletes
// the selected object. It opens centred over its owner, on the screen, and
// Escape closes it as it closes a dialog. Its requests go straight through
// the link; the replies reach it as raw data that the forms before it on
// the link leave. GUI thread.
#include "devlink/TavexBusForm.h"
#include "panelkit/PanelTransfer.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmTPTest;
}

class TfrmTPTest : public QWidget, public TTavexBusForm {
    Q_OBJECT
public:
    TfrmTPTest(QWidget* Owner, TTavexBusComms* BusComms);
    ~TfrmTPTest() override;

    void btnRefreshClick();
    void btnDeleteClick();

    // TTavexBusForm
    bool ProcessRawData(QByteArray& RawData) override;
    void ConnectionChange() override;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    std::unique_ptr<Ui::TfrmTPTest> ui;
    panelkit::TPanelTransfer mTransfer;
    // A listing runs; one asked for from its waits (they pump events) is skipped.
    bool mListing = false;
    bool mPlaced = false;
};
