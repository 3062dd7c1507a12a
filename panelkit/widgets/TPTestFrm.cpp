/*
 * Lists, refreshes and deletes the objects stored in the connected panel through a
 * panelkit::TPanelTransfer built on the form's bus link; ProcessRawData hands it the link's raw
 * replies. Each button action opens a transfer session first. A refresh fetches the object list,
 * then the names object if the panel holds one, and makes one row per object. A successful delete
 * ends in a refresh.
 */
#include "panelkit/widgets/TPTestFrm.h"

#include "model/widgets/ZDMWidgets.h"
#include "panelkit/TouchPanelDefs.h"
#include "panelkit/TransferSession.h"
#include "platform/MessageBox.h"
#include "ui_TPTestFrm.h"

#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>

TfrmTPTest::TfrmTPTest(QWidget* Owner, TTavexBusComms* BusComms)
    : QWidget(Owner, Qt::Window), TTavexBusForm(BusComms), ui(std::make_unique<Ui::TfrmTPTest>()),
      mTransfer(BusComms) {
    ui->setupUi(this);
    connect(ui->btnRefresh, &QPushButton::clicked, this, platform::Guard([this] { btnRefreshClick(); }));
    connect(ui->btnDelete, &QPushButton::clicked, this, platform::Guard([this] { btnDeleteClick(); }));
    // Sets the buttons from the link state before the window first shows, so they start disabled
    // on a closed link.
    ConnectionChange();
    // The panel's objects are listed as soon as the window shows.
    if (mBusComms && mBusComms->GetConnected())
        QTimer::singleShot(0, this, platform::Guard([this] {
                               // The listing waits for the event loop, so it runs after
                               // construction; the check skips it when the link dropped meanwhile
                               // or a list was already fetched by hand.
                               if (ui->btnRefresh->isEnabled() && ui->lstObjects->topLevelItemCount() == 0)
                                   btnRefreshClick();
                           }));
}

void TfrmTPTest::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // Over the owner and on its screen, whole, once its frame is known.
    if (mPlaced) return;
    // Set before centring, so later shows keep wherever the user moved the window.
    mPlaced = true;
    if (QWidget* owner = parentWidget()) CentreOverOwner(this, owner->window());
}

void TfrmTPTest::keyPressEvent(QKeyEvent* Event) {
    // The controls leave Escape to the window, as in a dialog.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        Event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(Event);
}

TfrmTPTest::~TfrmTPTest() {
    Disconnect();
}

bool TfrmTPTest::ProcessRawData(QByteArray& RawData) {
    return mTransfer.ProcessRawData(RawData);
}

void TfrmTPTest::ConnectionChange() {
    const bool connected = mBusComms && mBusComms->GetConnected();
    ui->btnRefresh->setEnabled(connected);
    ui->btnDelete->setEnabled(connected);
}

void TfrmTPTest::btnRefreshClick() {
    // A request that arrives while a listing waits is dropped, not queued.
    if (mListing) return;
    mListing = true;
    // Clears the flag on every return, the failure path included.
    const auto done = qScopeGuard([this] { mListing = false; });
    ui->lstObjects->clear();
    mTransfer.BeginSession();
    QList<usbxfer::TObjectRecord> records;
    if (mTransfer.ListObjects(records) != USBCommand_Success) {
        ui->lblStatus->setText(QStringLiteral("Listing failed"));
        return;
    }
    QList<panelkit::TNamesEntry> names;
    // The names object is fetched before any row is made, so each row takes its name in the same
    // pass; a failed receive leaves names empty and the name column blank.
    for (const usbxfer::TObjectRecord& r : records)
        if (r.id == panelkit::kNamesObjectID && r.type == panelkit::kTypeNames) {
            usbxfer::TObjectHeader header;
            QByteArray data;
            if (mTransfer.ReceiveObject(r.id, header, data, panelkit::kTransferInactivityMs) ==
                USBCommand_Success)
                names = panelkit::ParseNamesObject(data);
        }
    for (const usbxfer::TObjectRecord& r : records) {
        auto* item = new QTreeWidgetItem(ui->lstObjects);
        item->setText(0, QString::number(r.id));
        item->setData(0, Qt::UserRole, r.id);
        item->setText(1, QString::number(r.type) + usbxfer::ObjectTypeSuffix(r.type));
        item->setText(2, QString::number(r.size));
        item->setText(3, r.valid ? QStringLiteral("valid") : QStringLiteral("invalid"));
        for (const panelkit::TNamesEntry& e : names)
            if (e.id == r.id) item->setText(4, e.name);
    }
    for (int c = 0; c < ui->lstObjects->columnCount(); ++c)
        ui->lstObjects->resizeColumnToContents(c);
    // For example, three records give "3 objects"; this line is reached only when the listing
    // succeeded.
    ui->lblStatus->setText(QStringLiteral("%1 objects").arg(records.size()));
}

void TfrmTPTest::btnDeleteClick() {
    QTreeWidgetItem* item = ui->lstObjects->currentItem();
    if (!item) {
        platform::ShowMessageBox(QStringLiteral("Select an object to delete first."),
                                 QStringLiteral("Delete"), platform::MsgIcon::Information, platform::MB_OK);
        return;
    }
    mTransfer.BeginSession();
    // The ID comes from the UserRole data stored at listing, not from the column text.
    if (mTransfer.DeleteObject(uint16_t(item->data(0, Qt::UserRole).toUInt())) != USBCommand_Success) {
        ui->lblStatus->setText(QStringLiteral("Delete failed"));
        return;
    }
    // Relists so the deleted object disappears; a failed delete leaves the list as it was.
    btnRefreshClick();
}
