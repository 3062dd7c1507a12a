/*
 * A window for managing the flash objects of an amplifier connected over USB. It can list,
 * download, upload and delete objects, list fragments, reformat, run a memory test, save selected
 * objects as an image file and upload a directory for the HTTP server. Each button handler starts
 * an operation that disables the controls and selects the chosen partition. It then sets the
 * link's command status, sends a USB command and blocks until the response ends. While it waits,
 * the link passes incoming bytes to USBCommandData, which dispatches on the current status to
 * parsers. These fill the list, mFragments, mMemTestMessage or the download state (mStatusCode,
 * Filesize, Checksum, mDownloadOk), which the handler reads once the wait returns.
 */
#include "ampcontrol/forms/usbtools/ObjectManagerFrm.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include "devlink/UsbGuardValues.h"
#include "devlink/UsbObjectTransfer.h"
#include "platform/FileDialog.h"
#include "platform/FileIO.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtEndian>
#include <algorithm>
#include <exception>

namespace zcs {

// Becomes null by itself once the window is destroyed.
QPointer<TfrmObjectManager> frmObjectManager;

namespace {

const QString kCaption = QStringLiteral("Memory Management");
const QString kHttpCaption = QStringLiteral("Directory upload for HTTP server");

// Forwards the link's calls to the window while it exists.
class TObjectManagerUser final : public TIUSBCommandUser {
public:
    // The link holds this object through mUser. The QPointer lets calls that arrive after the
    // window is gone be dropped rather than reach a deleted form.
    explicit TObjectManagerUser(TfrmObjectManager* form) : mForm(form) {}
    void USBCommandProgress(TTavexBusComms* link, int position) override {
        if (mForm) mForm->USBCommandProgress(link, position);
    }
    void USBCommandStatusChanged(TTavexBusComms* link, TUSBCommandStatus n, TUSBCommandStatus o) override {
        if (mForm) mForm->USBCommandStatusChanged(link, n, o);
    }
    // With no window left, the bytes are discarded and reported as handled.
    bool USBCommandData(TTavexBusComms* link, QByteArray& data) override {
        if (mForm) return mForm->USBCommandData(link, data);
        data.clear();
        return true;
    }
    QPointer<TfrmObjectManager> mForm;
};

// These are the three stages of one object's download during image creation. They select the image
// branch of ParseDownload and are the condition the image loop waits on.
bool IsImageStatus(TUSBCommandStatus s) {
    return s == ImageDownloadObject_status || s == ImageDownloadObject_header ||
           s == ImageDownloadObject_data;
}

// For example, Hex(0x1A, 4) gives "001A".
QString Hex(uint value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Integer value of a list cell; text that is no number counts as 0.
qlonglong CellNumber(const QString& text) {
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

QString ObjectTypeSuffix(uint8_t type) {
    return usbxfer::ObjectTypeSuffix(type);
}

// Reads the names object as Latin-1 text up to its first NUL byte. Each entry ends in a CR and has
// tab-separated fields: ID, Name and an optional Description. For example, "5\tMain\tFirst\r"
// gives the ID "5", the Name "Main" and the Description "First".
QList<TObjectNameEntry> ParseObjectNames(const QByteArray& bytes) {
    // Bytes after the first NUL are ignored.
    const qsizetype zero = bytes.indexOf('\0');
    const QString text = QString::fromLatin1(zero >= 0 ? bytes.left(zero) : bytes);
    QList<TObjectNameEntry> out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), pos);
        if (cr < 0) break;
        const QString entry = text.mid(pos, cr - pos);
        const qsizetype tab = entry.indexOf(QLatin1Char('\t'));
        // Parsing stops at the first entry with no tab or an empty ID, and any text after the last
        // CR is dropped.
        if (tab <= 0) break;
        TObjectNameEntry e;
        e.ID = entry.left(tab);
        const QString rest = entry.mid(tab + 1);
        const qsizetype tab2 = rest.indexOf(QLatin1Char('\t'));
        // Any further tabs stay in the description.
        e.Name = tab2 < 0 ? rest : rest.left(tab2);
        if (tab2 >= 0) e.Description = rest.mid(tab2 + 1);
        out.append(e);
        pos = cr + 1;
    }
    return out;
}

// Reads back the ID that btnDownloadClick puts into its default file name. For example,
// "/tmp/ObjectID_12.Type_8" has "ObjectID_" at index 5, so the digits start at 14 and the first
// '.' is at 16, which gives "12".
QString UploadIDFromPath(const QString& path) {
    const qsizetype p = path.indexOf(QStringLiteral("ObjectID_"));
    const qsizetype dot = path.indexOf(QLatin1Char('.'));
    // A match at index 0 counts as none, as does a path with no '.'.
    if (p <= 0 || dot <= 0) return QString();
    const qsizetype from = p + 9;
    return dot > from ? path.mid(from, dot - from) : QString();
}

// Everything after ".Type_" is taken. In "/tmp/ObjectID_12.Type_8" that is "8".
QString UploadTypeFromPath(const QString& path) {
    const qsizetype p = path.indexOf(QStringLiteral(".Type_"));
    return p > 0 ? path.mid(p + 6) : QString();
}

// ---------------------------------------------------------------------------

TfrmObjectManager::TfrmObjectManager(TAmpCtrlMainForm* mainForm, QWidget* parent)
    : QWidget(parent, Qt::Window), mMainForm(mainForm) {
    // Created first, so that every command the window sends can be given this user.
    mUser = std::make_shared<TObjectManagerUser>(this);
    setWindowTitle(kCaption);
    resize(640, 420);

    lstObjects = new QTreeWidget(this);
    lstObjects->setRootIsDecorated(false);
    lstObjects->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObjects->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstObjects->setHeaderLabels({QStringLiteral("Object Type"), QStringLiteral("Object ID"),
                                 QStringLiteral("Object Size"), QStringLiteral("Checksum"),
                                 QStringLiteral("Name")});
    lstObjects->header()->setSectionsClickable(true);
    lstObjects->setColumnWidth(0, 190);
    connect(lstObjects->header(), &QHeaderView::sectionClicked, this,
            platform::Guard(this, &TfrmObjectManager::lstObjectsColumnClick));

    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    mProgressLater.setSingleShot(true);
    mProgressLater.setTimerType(Qt::PreciseTimer); // not early: the count is then due
    // The timer shows the latest count that ShowDownloadProgress stored while it was holding
    // updates back.
    connect(&mProgressLater, &QTimer::timeout, this, [this] { ShowDownloadProgress(mReceived); });
    btnAbort = new QPushButton(QStringLiteral("Abort"), this);
    btnAbort->hide();

    auto button = [this](const QString& text, void (TfrmObjectManager::*handler)(),
                         const QString& hint = {}) {
        auto* b = new QPushButton(text, this);
        if (!hint.isEmpty()) b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, platform::Guard(this, handler));
        return b;
    };
    btnListObjects = button(QStringLiteral("List objects"), &TfrmObjectManager::btnListObjectsClick);
    btnDownload = button(QStringLiteral("Download file"), &TfrmObjectManager::btnDownloadClick);
    btnUpload = button(QStringLiteral("Upload file"), &TfrmObjectManager::btnUploadClick);
    btnDelete = button(QStringLiteral("Delete object"), &TfrmObjectManager::btnDeleteClick);
    btnListFragments = button(QStringLiteral("List fragments"), &TfrmObjectManager::btnListFragmentsClick);
    btnBulkErase = button(QStringLiteral("Reformat"), &TfrmObjectManager::btnBulkEraseClick);
    btnMemTest = button(QStringLiteral("Memory test"), &TfrmObjectManager::btnMemTestClick,
                        QStringLiteral("Tests free sectors of flash memory (tip: perform a reformat first)"));
    btnCreateImage = button(QStringLiteral("Create image"), &TfrmObjectManager::btnCreateImageClick,
                            QStringLiteral("Creates an image of all selected objects."));
    btnHTTPDirUpload = button(QStringLiteral("http dir upload"), &TfrmObjectManager::btnHTTPDirUploadClick,
                              QStringLiteral("Uploads a directory of files for serving via http."));
    connect(btnAbort, &QPushButton::clicked, this, platform::Guard(this, &TfrmObjectManager::btnAbortClick));

    cmbPartition = new QComboBox(this);
    cmbPartition->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    cmbPartition->setCurrentIndex(0);
    lblNumObjects = new QLabel(this);

    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar, 1);
    progressRow->addSpacing(8);
    progressRow->addWidget(btnAbort);

    auto* grid = new QGridLayout;
    grid->addWidget(btnListObjects, 0, 0);
    grid->addWidget(btnDownload, 0, 1);
    grid->addWidget(btnUpload, 0, 2);
    grid->addWidget(btnDelete, 0, 3);
    grid->addWidget(btnCreateImage, 0, 4);
    grid->addWidget(btnListFragments, 1, 0);
    grid->addWidget(btnBulkErase, 1, 1);
    grid->addWidget(btnMemTest, 1, 2);
    grid->addWidget(btnHTTPDirUpload, 1, 3);
    auto* partitionRow = new QHBoxLayout;
    partitionRow->addWidget(new QLabel(QStringLiteral("Partition"), this));
    partitionRow->addWidget(cmbPartition);
    partitionRow->addStretch(1);
    partitionRow->addWidget(lblNumObjects);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstObjects, 1);
    layout->addLayout(progressRow);
    layout->addLayout(grid);
    layout->addLayout(partitionRow);

    // Sets the initial enabling from the current connection.
    ConnectionChange();
}

TfrmObjectManager::~TfrmObjectManager() = default;

// Null when there is no main form, and BeginOperation then refuses to start.
TTavexBusComms* TfrmObjectManager::Link() const {
    return mMainForm ? mMainForm->mBusComms : nullptr;
}

// The object tools apply only to a connected model that has an object store, and only when the USB
// interface is the selected one.
bool TfrmObjectManager::Connected() const {
    TTavexBusComms* link = Link();
    return link && link->GetConnected() && ModelHasObjectStore(link->GetConnectedUSBDeviceType()) &&
           link->mSelectedCommsInterface == USBInterface;
}

void TfrmObjectManager::ConnectionChange() {
    mConnectedEnable = Connected();
    UpdateEnabling();
}

// The Abort button is not in this list. It is shown and hidden only while an image is being built.
void TfrmObjectManager::UpdateEnabling() {
    const bool on = mConnectedEnable && !mBusy;
    for (QWidget* w : {static_cast<QWidget*>(btnListObjects), static_cast<QWidget*>(btnDownload),
                       static_cast<QWidget*>(btnUpload), static_cast<QWidget*>(btnDelete),
                       static_cast<QWidget*>(btnListFragments), static_cast<QWidget*>(btnBulkErase),
                       static_cast<QWidget*>(btnMemTest), static_cast<QWidget*>(btnCreateImage),
                       static_cast<QWidget*>(btnHTTPDirUpload), static_cast<QWidget*>(cmbPartition)})
        w->setEnabled(on);
}

// Refuses, with a beep, while another operation is running, so that only one command is ever
// outstanding.
bool TfrmObjectManager::BeginOperation() {
    if (mBusy || !Link()) {
        platform::Beep();
        return false;
    }
    mBusy = true;
    UpdateEnabling();
    return true;
}

// The connection is read again because it may have changed while the operation ran.
void TfrmObjectManager::EndOperation() {
    mBusy = false;
    mConnectedEnable = Connected();
    UpdateEnabling();
}

namespace {
// Runs an operation of the window: one at a time, buttons disabled meanwhile.
class TOperation {
public:
    // The end callback runs only when the start succeeded. A refused start therefore leaves the
    // busy flag of the running operation alone.
    TOperation(bool ok, std::function<void()> end) : mOk(ok), mEnd(std::move(end)) {}
    ~TOperation() {
        if (mOk) mEnd();
    }
    explicit operator bool() const { return mOk; }

private:
    bool mOk;
    std::function<void()> mEnd;
};
} // namespace

void TfrmObjectManager::Info(const QString& text) {
    platform::ShowMessageBox(text, kCaption, platform::MsgIcon::Information, platform::MB_OK);
}

void TfrmObjectManager::Warn(const QString& text) {
    platform::ShowMessageBox(text, kCaption, platform::MsgIcon::Warning, platform::MB_OK);
}

// The combo index (0 to 2) is the partition sent to the device. The call blocks, so a wait cursor
// is shown meanwhile.
bool TfrmObjectManager::SelectPartition() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = usbxfer::SelectPartition(Link(), cmbPartition->currentIndex(), mUser);
    QApplication::restoreOverrideCursor();
    if (!ok)
        platform::ShowMessageBox(QStringLiteral("Error selecting partition."),
                                 QStringLiteral("Select partition"), platform::MsgIcon::Information,
                                 platform::MB_OK);
    return ok;
}

// ---------------------------------------------------------------------------
// Listing

void TfrmObjectManager::btnListObjectsClick() {
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    ListObjects();
}

// The object records arrive through USBCommandData, which calls AddObjectItem for each one until
// the all-zero end record. A status byte follows that record.
void TfrmObjectManager::ListObjects() {
    TTavexBusComms* link = Link();
    mObjectNamesAvailable = false;
    lstObjects->clear();
    lblNumObjects->clear();
    // Starts at -1, so a reply that never reaches the status byte reads as an error.
    mStatusCode = -1;
    link->SetUSBCommandStatus(EnumeratingObjects, mUser);
    link->SendUSBCommand(usb_enumerate_objects, 0, 0, QByteArray(), true);
    if (!link->WaitUSBCommandResponse(usbxfer::kTransferInactivityMs, false)) return;
    if (mStatusCode != 0) {
        Warn(QStringLiteral("Error listing objects ") + QString::number(mStatusCode));
        return;
    }
    lblNumObjects->setText(QString::number(lstObjects->topLevelItemCount()) + QStringLiteral(" objects"));
    SortItems();
    // The names are fetched only when the listing held the names object.
    if (mObjectNamesAvailable) DownloadNames();
}

// Column 0 shows the type with its suffix, and Qt::UserRole keeps the raw type number for
// btnUploadClick's default.
void TfrmObjectManager::AddObjectItem(uint16_t id, uint8_t type, uint32_t size, bool valid) {
    auto* item = new QTreeWidgetItem(lstObjects);
    item->setText(0, QString::number(type) + ObjectTypeSuffix(type));
    item->setData(0, Qt::UserRole, int(type));
    item->setText(1, QString::number(id));
    item->setText(2, QString::number(size));
    // Type 23 shows "-" instead of the valid or invalid flag.
    item->setText(3, type == 23 ? QStringLiteral("-")
                     : valid    ? QStringLiteral("valid")
                                : QStringLiteral("invalid"));
    // Marks that a names object exists, which ListObjects then downloads.
    if (type == kHostDataObjectType && id == kNamesObjectID) mObjectNamesAvailable = true;
}

// Runs while the operation that ListObjects belongs to is still going, so it sends its request on
// the same selected partition.
void TfrmObjectManager::DownloadNames() {
    TTavexBusComms* link = Link();
    // Clears bytes still buffered from the listing, so they are not parsed as the reply to this
    // request.
    link->FlushRawData();
    mNamesData.clear();
    mDownloadOk = false;
    mStatusCode = -1;
    link->SetUSBCommandStatus(DownloadObjectName_status, mUser);
    link->SendUSBCommand(usb_receive_object, kNamesObjectID, 0, QByteArray(), true);
    if (!link->WaitUSBCommandResponse(usbxfer::kTransferInactivityMs, false)) return;
    ProgressBar->setValue(0);
    if (mStatusCode > 0) {
        Warn(QStringLiteral("Error ") + QString::number(mStatusCode));
        return;
    }
    if (!mDownloadOk) {
        Warn(QStringLiteral("Error downloading names"));
        return;
    }
    // Names are matched by number, so an ID "007" becomes "7" and matches the list cell "7". When
    // several entries share an ID, the last one wins.
    const QList<TObjectNameEntry> names = ParseObjectNames(mNamesData);
    for (int i = 0; i < lstObjects->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstObjects->topLevelItem(i);
        for (const TObjectNameEntry& e : names) {
            bool ok = false;
            const int id = e.ID.toInt(&ok);
            if (!ok || QString::number(id) != item->text(1)) continue;
            item->setText(4, e.Description.isEmpty()
                                 ? e.Name
                                 : e.Name + QStringLiteral(" (") + e.Description + QStringLiteral(")"));
        }
    }
}

void TfrmObjectManager::lstObjectsColumnClick(int column) {
    SortColumn = column;
    SortItems();
}

// Takes every row out, sorts and puts the rows back. The sort is stable, so rows with equal keys
// keep the order left by the previous sort.
void TfrmObjectManager::SortItems() {
    QList<QTreeWidgetItem*> items;
    while (lstObjects->topLevelItemCount() > 0)
        items.append(lstObjects->takeTopLevelItem(0));
    const int col = SortColumn;
    // Columns 1 and 2 compare as numbers, so 9 sorts before 10. The other columns compare as text,
    // ignoring case.
    std::stable_sort(items.begin(), items.end(), [col](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        if (col == 1 || col == 2) return CellNumber(a->text(col)) < CellNumber(b->text(col));
        return a->text(col).compare(b->text(col), Qt::CaseInsensitive) < 0;
    });
    lstObjects->addTopLevelItems(items);
}

// Returns the selected rows in the list's current order, so an image holds its objects in the
// order shown.
QList<QTreeWidgetItem*> TfrmObjectManager::SelectedItemsInOrder() const {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < lstObjects->topLevelItemCount(); ++i)
        if (lstObjects->topLevelItem(i)->isSelected()) out.append(lstObjects->topLevelItem(i));
    return out;
}

// ---------------------------------------------------------------------------
// Download, upload, delete

void TfrmObjectManager::btnDownloadClick() {
    QTreeWidgetItem* item = lstObjects->currentItem();
    if (!item || !item->isSelected()) {
        Info(QStringLiteral("Select an object to download first."));
        return;
    }
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    const QString id = item->text(1);
    // Takes the text before the first " - ", or the whole text when there is none.
    const QString type = item->text(0).section(QStringLiteral(" - "), 0, 0);
    // The suggested name follows the pattern that UploadIDFromPath and UploadTypeFromPath read
    // back when the file is uploaded again.
    const QString path =
        platform::GetSaveFileName(QStringLiteral("Save object"), QStringLiteral("All files|*.*"),
                                  QStringLiteral("ObjectID_") + id + QStringLiteral(".Type_") + type);
    if (path.isEmpty()) return;
    if (!SelectPartition()) return;

    // The object goes to a temporary file that replaces the target only when
    // the whole object arrived with a matching checksum.
    mDownloadFile = std::make_unique<platform::TAtomicFile>(path);
    if (!mDownloadFile->Open()) {
        Warn(QStringLiteral("Cannot create the file ") + path + QStringLiteral(": ") + mDownloadFile->Error());
        mDownloadFile.reset();
        return;
    }
    TTavexBusComms* link = Link();
    mDownloadOk = false;
    mStatusCode = -1;
    link->SetUSBCommandStatus(DownloadObject_status, mUser);
    link->SendUSBCommand(usb_receive_object, uint16_t(id.toUInt()), 0, QByteArray(), true);
    const bool waited = link->WaitUSBCommandResponse(usbxfer::kTransferInactivityMs, false);
    // Taking the file from the member stops ParseDownload from writing to it after the wait.
    std::unique_ptr<platform::TAtomicFile> file = std::move(mDownloadFile);
    // A pending delayed progress update is dropped, so it cannot overwrite the reset below.
    mProgressLater.stop();
    ProgressBar->setValue(0);
    if (!waited) {
        file->Cancel();
        return;
    }
    if (mStatusCode > 0) {
        file->Cancel();
        Warn(QStringLiteral("Error ") + QString::number(mStatusCode));
        return;
    }
    // A write that failed while the object arrived is reported as the write
    // failure it is, not as a failed transfer.
    if (!mDownloadOk && !file->Failed()) {
        file->Cancel();
        Warn(QStringLiteral("Error downloading object"));
        return;
    }
    // The target file is replaced only here, after the transfer has ended without an error.
    if (!file->Commit()) {
        Warn(QStringLiteral("Cannot write the file ") + path + QStringLiteral(": ") + file->Error());
        return;
    }
    Info(QStringLiteral("Object successfully downloaded"));
}

// The checksum sent with the object is the negated sum of its bytes.
bool TfrmObjectManager::UploadBytes(uint16_t id, uint8_t type, const QByteArray& bytes, const QString& what) {
    const QString sizeError = CheckUploadSize(bytes.size(), what);
    if (!sizeError.isEmpty()) {
        Warn(sizeError);
        return false;
    }
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    return usbxfer::UploadObject(Link(), id, type, bytes, NegatedSum(bytes), mUser);
}

void TfrmObjectManager::btnUploadClick() {
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    const QString path =
        platform::GetOpenFileName(QStringLiteral("Upload object"), QStringLiteral("All files|*.*"));
    if (path.isEmpty()) return;
    if (!SelectPartition()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Warn(QStringLiteral("Cannot read the file ") + path + QStringLiteral(": ") + file.errorString());
        return;
    }
    // Checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxUploadObjectSize || file.size() == 0) {
        Warn(CheckUploadSize(file.size(), path));
        return;
    }
    const QByteArray bytes = file.readAll();
    QTreeWidgetItem* selected = lstObjects->currentItem();
    if (selected && !selected->isSelected()) selected = nullptr;

    // The default ID comes from the file name. Only when the name lacks "ObjectID_" does the
    // selected row's ID stand in.
    QString idText = UploadIDFromPath(path);
    // A name with "ObjectID_" that yields no ID leaves the field empty rather than falling back to
    // the selected row.
    if (idText.isEmpty() && path.indexOf(QStringLiteral("ObjectID_")) <= 0 && selected)
        idText = selected->text(1);
    if (!platform::InputQuery(QStringLiteral("Upload object"), QStringLiteral("Enter the object ID:"),
                              idText))
        return;
    bool ok = false;
    const uint id = idText.trimmed().toUInt(&ok);
    if (!ok || id > 65535) {
        Warn(QStringLiteral("'") + idText + QStringLiteral("' is not an object ID (0 to 65535)."));
        return;
    }
    QString typeText = UploadTypeFromPath(path);
    // Without ".Type_" in the path, the selected row's raw type is used. Otherwise the text from
    // the name is kept, even if it is empty.
    if (path.indexOf(QStringLiteral(".Type_")) <= 0 && selected)
        typeText = QString::number(selected->data(0, Qt::UserRole).toInt());
    if (!platform::InputQuery(QStringLiteral("Upload object"), QStringLiteral("Enter the object type:"),
                              typeText))
        return;
    const uint type = typeText.trimmed().toUInt(&ok);
    if (!ok || type > 255) {
        Warn(QStringLiteral("'") + typeText + QStringLiteral("' is not an object type (0 to 255)."));
        return;
    }
    if (UploadBytes(uint16_t(id), uint8_t(type), bytes, path))
        Info(QStringLiteral("Object successfully uploaded"));
    ProgressBar->setValue(0);
}

// The row is removed before the command is sent, whatever the outcome.
void TfrmObjectManager::btnDeleteClick() {
    QTreeWidgetItem* item = lstObjects->currentItem();
    if (!item || !item->isSelected()) {
        Info(QStringLiteral("Select an object to delete first."));
        return;
    }
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    // Read before the delete below frees the item.
    const uint16_t id = uint16_t(item->text(1).toUInt());
    delete item;
    TTavexBusComms* link = Link();
    link->SetUSBCommandResult(USBCommand_Success);
    link->SetUSBCommandStatus(DeletingObject, mUser);
    link->SendUSBCommand(usb_delete_object, id, 0, QByteArray(), true);
    link->WaitUSBCommandResponse(usbxfer::kTransferInactivityMs, false);
    ProgressBar->setValue(0);
}

// ---------------------------------------------------------------------------
// Fragments, reformat, memory test

void TfrmObjectManager::btnListFragmentsClick() {
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    // Cleared first, so after a failed listing the clipboard holds no earlier listing.
    QApplication::clipboard()->clear();
    mFragments.clear();
    mStatusCode = -1;
    TTavexBusComms* link = Link();
    link->SetUSBCommandStatus(EnumeratingFragments, mUser);
    link->SendUSBCommand(usb_enumerate_fragments, 0, 0, QByteArray(), true);
    if (!link->WaitUSBCommandResponse(usbxfer::kTransferInactivityMs, false)) return;
    if (mStatusCode == 0) {
        QApplication::clipboard()->setText(mFragments);
        Info(QStringLiteral("Fragment listing has been copied to the clipboard"));
    } else {
        Warn(QStringLiteral("Error listing fragments ") + QString::number(mStatusCode));
    }
}

void TfrmObjectManager::btnBulkEraseClick() {
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    // "Memory erased." comes from the status change when the erase succeeded.
    usbxfer::BulkErase(Link(), mUser);
    ProgressBar->setValue(0);
}

void TfrmObjectManager::btnMemTestClick() {
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    // These are filled by the MemoryTest case of USBCommandData.
    mMemTestMessage.clear();
    mMemTestDone = false;
    TTavexBusComms* link = Link();
    link->SetUSBCommandStatus(MemoryTest, mUser);
    link->SendUSBCommand(usb_memory_test, usbguard::kMemoryTestValue, 0, QByteArray(), true);
    const bool waited = link->WaitUSBCommandResponse(usbxfer::kTransferInactivityMs, false);
    ProgressBar->setValue(0);
    // Nothing is shown after a timeout or when no result record arrived.
    if (waited && !mMemTestMessage.isEmpty()) Info(mMemTestMessage);
}

// ---------------------------------------------------------------------------
// Image of selected objects

void TfrmObjectManager::btnCreateImageClick() {
    const QList<QTreeWidgetItem*> items = SelectedItemsInOrder();
    if (items.isEmpty()) {
        Info(QStringLiteral("Select objects to include in the image first."));
        return;
    }
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    platform::FileDialogRequest req;
    req.kind = platform::FileDialogKind::Save;
    req.title = QStringLiteral("Save image");
    req.filter = QStringLiteral("Image file|*.img|All files|*.*");
    req.defaultExt = QStringLiteral("img");
    const QStringList chosen = platform::RunFileDialog(req);
    if (chosen.isEmpty()) return;
    const QString path = chosen.first();

    TTavexBusComms* link = Link();
    // The progress bar counts whole objects here, not bytes.
    ProgressBar->setRange(0, int(items.size()));
    ProgressBar->setValue(0);
    btnAbort->show();
    // The writer's block is tagged with the selected partition index. Its ID is added here, and
    // ParseDownload adds the header and data as they arrive.
    mImage.emplace(uint8_t(cmbPartition->currentIndex()));
    bool ok = true;
    for (QTreeWidgetItem* item : items) {
        const uint16_t id = uint16_t(item->text(1).toUInt());
        // Written ahead of the request, because the device's reply starts with the type and size,
        // not the ID.
        mImage->AppendObjectID(id);
        mDownloadOk = false;
        mStatusCode = -1;
        link->SetUSBCommandStatus(ImageDownloadObject_status, mUser);
        link->SendUSBCommand(usb_receive_object, id, 0, QByteArray(), true);
        // Ends on the object's end, an error, Abort, a lost device or silence.
        if (!usbxfer::WaitWhile(
                link, [link] { return IsImageStatus(link->USBCommandStatus()); },
                usbxfer::kTransferInactivityMs) ||
            link->USBCommandStatus() != ImageDownloadNext) {
            // Only ImageDownloadNext, which ParseDownload sets when the size and checksum both
            // came out to 0, counts as a complete object. Abort, an error status or a timeout all
            // end the loop.
            ok = false;
            break;
        }
        // The progress bar advances by one for each object that arrived complete.
        ProgressBar->setValue(ProgressBar->value() + 1);
    }
    // Returns the link to idle even after success, when ImageDownloadNext would otherwise remain.
    // No user is passed here.
    if (link->USBCommandStatus() != NoUSBCommand) link->SetUSBCommandStatus(NoUSBCommand, nullptr);
    btnAbort->hide();
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    if (!ok) {
        mImage.reset();
        Warn(QStringLiteral("Error downloading objects"));
        return;
    }
    const QByteArray image = mImage->Finish();
    mImage.reset();
    QString error;
    if (!platform::WriteFileAtomically(path, image, error)) {
        Warn(QStringLiteral("Cannot write the file ") + path + QStringLiteral(": ") + error);
        return;
    }
    Info(QStringLiteral("Successfully created image of ") + QString::number(items.size()) +
         QStringLiteral(" objects."));
}

void TfrmObjectManager::btnAbortClick() {
    // Setting NoUSBCommand ends the image loop's wait, and the loop then reports the download as
    // failed.
    if (TTavexBusComms* link = Link()) link->SetUSBCommandStatus(NoUSBCommand, mUser);
}

// ---------------------------------------------------------------------------
// HTTP content

void TfrmObjectManager::btnHTTPDirUploadClick() {
    TOperation op(BeginOperation(), [this] { EndOperation(); });
    if (!op) return;
    if (!SelectPartition()) return;
    const QString dir = platform::GetExistingDirectory(QStringLiteral("Select a directory"), HTTPUploadDir);
    if (dir.isEmpty()) return;
    HTTPUploadDir = dir;

    // Taken before the files are read, and passed on to StateAfterUpload.
    const QDateTime started = QDateTime::currentDateTime();
    const QList<THttpFile> files = ListHttpFiles(dir);
    QList<THttpUploadEntry> plan;
    QString error;
    if (files.isEmpty()) error = QStringLiteral("The directory holds no files.");
    // An empty directory is reported without calling PlanHttpUpload.
    if (!error.isEmpty() || !PlanHttpUpload(files, mHttpState, plan, error)) {
        platform::ShowMessageBox(error, kHttpCaption, platform::MsgIcon::Warning, platform::MB_OK);
        return;
    }
    for (const THttpUploadEntry& e : plan) {
        // Entries the plan does not mark for upload are skipped.
        if (!e.Upload) continue;
        QFile f(e.File.AbsolutePath);
        QByteArray bytes;
        QString problem;
        if (!f.open(QIODevice::ReadOnly) || (bytes = f.readAll(), f.error() != QFileDevice::NoError))
            problem = QStringLiteral("Cannot read the file ") + e.File.AbsolutePath + QStringLiteral(": ") +
                      f.errorString();
        else
            problem = CheckUploadSize(bytes.size(), e.File.RelativePath); // changed since it was listed
        // Stops at the first file that cannot be read, has a bad size or fails to upload. The file
        // map is not sent and mHttpState stays as it was.
        const bool ok =
            problem.isEmpty() && usbxfer::UploadObject(Link(), uint16_t(e.ObjectID), kHttpFileObjectType,
                                                       bytes, NegatedSum(bytes), mUser);
        if (!ok) {
            if (!problem.isEmpty())
                platform::ShowMessageBox(problem, kHttpCaption, platform::MsgIcon::Warning, platform::MB_OK);
            platform::ShowMessageBox(QStringLiteral("Directory upload failed."), kHttpCaption,
                                     platform::MsgIcon::Warning, platform::MB_OK);
            ProgressBar->setValue(0);
            return;
        }
    }
    const QByteArray map = BuildHttpFileMap(plan);
    const bool mapOk =
        usbxfer::UploadObject(Link(), kHttpFileMapObjectID, kHostDataObjectType, map, NegatedSum(map), mUser);
    ProgressBar->setValue(0);
    if (!mapOk) {
        platform::ShowMessageBox(
            QStringLiteral("Success uploading directory but failed to create file map object."), kHttpCaption,
            platform::MsgIcon::Warning, platform::MB_OK);
        return;
    }
    // The state is kept only after every file and the map have uploaded.
    mHttpState = StateAfterUpload(plan, started);
    platform::ShowMessageBox(QStringLiteral("Successfully uploaded directory."), kHttpCaption,
                             platform::MsgIcon::Information, platform::MB_OK);
}

// ---------------------------------------------------------------------------
// The link's transfer-user interface

void TfrmObjectManager::USBCommandProgress(TTavexBusComms*, int position) {
    ProgressBar->setValue(position);
}

void TfrmObjectManager::USBCommandStatusChanged(TTavexBusComms* link, TUSBCommandStatus,
                                                TUSBCommandStatus old) {
    // The old status tells which command has just ended. For example, a successful change away
    // from ErasingAll reports the erase.
    if (old == ErasingAll && link->USBCommandResult() == USBCommand_Success)
        Info(QStringLiteral("Memory erased."));
}

// Parses one object download in three stages: the status byte, a 5-byte header (type, 3-byte
// little-endian size, checksum) and the data. The same code serves plain downloads, the names
// object and image downloads, each with its own stage statuses. It returns false when the bytes
// are too few for the current stage, so USBCommandData waits for more.
bool TfrmObjectManager::ParseDownload(QByteArray& data) {
    TTavexBusComms* link = Link();
    const TUSBCommandStatus s = link->USBCommandStatus();
    const bool names =
        s == DownloadObjectName_status || s == DownloadObjectName_header || s == DownloadObjectName_data;
    const bool image = IsImageStatus(s);
    const TUSBCommandStatus headerStatus = names   ? DownloadObjectName_header
                                           : image ? ImageDownloadObject_header
                                                   : DownloadObject_header;
    const TUSBCommandStatus dataStatus = names   ? DownloadObjectName_data
                                         : image ? ImageDownloadObject_data
                                                 : DownloadObject_data;

    // The object is complete once no byte is outstanding.
    auto finish = [&] {
        // The header checksum plus every data byte wraps to 0 when the data is intact. For
        // example, data 01 02 with checksum FD gives FD + 03 = 0x100, which is 0 modulo 256.
        mDownloadOk = Filesize == 0 && Checksum == 0;
        if (image)
            link->SetUSBCommandStatus(mDownloadOk ? ImageDownloadNext : NoUSBCommand, mUser);
        else
            link->SetUSBCommandStatus(NoUSBCommand, mUser);
    };

    // A nonzero status ends the command, and that code is kept for the caller to report.
    if (s == DownloadObject_status || s == DownloadObjectName_status || s == ImageDownloadObject_status) {
        if (data.isEmpty()) return false;
        mStatusCode = uchar(data[0]);
        data.remove(0, 1);
        if (mStatusCode == 0)
            link->SetUSBCommandStatus(headerStatus, mUser);
        else
            link->SetUSBCommandStatus(NoUSBCommand, mUser);
        return true;
    }
    if (s == headerStatus) {
        // The header is read only once all five bytes are here.
        if (data.size() < 5) return false;
        ObjectType = uchar(data[0]);
        // Only three size bytes are read, so an object is at most 0xFFFFFF bytes.
        Filesize = uchar(data[1]) | uchar(data[2]) << 8 | uchar(data[3]) << 16;
        Checksum = uchar(data[4]);
        data.remove(0, 5);
        if (image) {
            mImage->AppendObjectHeader(ObjectType, uint32_t(Filesize), Checksum);
        } else if (!names) {
            // The range is at least 1. A range of 0 to 0 would make QProgressBar show a busy
            // indicator.
            ProgressBar->setRange(0, int(std::max<qint64>(Filesize, 1)));
            ProgressBar->setValue(0);
            mReceived = 0;
            mProgressShown.start();
        }
        link->SetUSBCommandStatus(dataStatus, mUser);
        // An empty object is finished at once. Its checksum must then already be 0.
        if (Filesize <= 0) finish();
        return true;
    }
    if (s == dataStatus) {
        if (names) {
            // The names object is taken only once all of it is buffered.
            if (data.size() < Filesize) return false;
            const QByteArray bytes = data.left(Filesize);
            data.remove(0, Filesize);
            // The same running checksum as in the general case below.
            Checksum = uint8_t(Checksum + [&] {
                uint8_t sum = 0;
                for (char c : bytes)
                    sum = uint8_t(sum + uchar(c));
                return sum;
            }());
            mNamesData = bytes;
            Filesize = 0;
            finish();
            return true;
        }
        if (data.isEmpty()) return false;
        uint8_t sum = 0;
        for (char c : data)
            sum = uint8_t(sum + uchar(c));
        // Every byte delivered counts, including any beyond the announced size.
        Checksum = uint8_t(Checksum + sum);
        Filesize -= data.size();
        if (image) {
            // Only the announced bytes go into the image. For example, with 4 bytes outstanding
            // and 6 delivered, Filesize becomes -2 and 6 - 2 = 4 bytes are appended.
            mImage->AppendData(data.constData(), Filesize < 0 ? data.size() + Filesize : data.size());
        } else {
            if (mDownloadFile) mDownloadFile->Write(data); // a failure is kept and reported at the end
            ShowDownloadProgress(mReceived + data.size());
        }
        data.clear();
        // Filesize below 0 means more bytes came than announced, and finish then reports failure.
        if (Filesize <= 0) finish();
        return true;
    }
    // The current status is none of this download's stages.
    return false;
}

// Updates the bar at most every 50 ms. If the last update was 20 ms ago, the timer is set for 30
// ms and then shows the count stored by then.
void TfrmObjectManager::ShowDownloadProgress(qint64 received) {
    constexpr int kProgressIntervalMs = 50;
    mReceived = received;
    // An update is already scheduled, and it will show the count just stored.
    if (mProgressLater.isActive()) return;
    // mProgressShown was started when the header arrived and again at each update shown.
    const qint64 wait = kProgressIntervalMs - mProgressShown.elapsed();
    if (wait > 0) {
        mProgressLater.start(int(wait));
        return;
    }
    mProgressShown.start();
    ProgressBar->setValue(int(std::min<qint64>(ProgressBar->maximum(), received)));
}

// Runs the parser for the current status as long as it consumes bytes. A parser may change the
// status in the middle of a delivery, so the loop dispatches again on what is left.
bool TfrmObjectManager::USBCommandData(TTavexBusComms* link, QByteArray& data) {
    bool progress = true;
    // The loop stops when a parser could not consume anything, which leaves the rest for a later
    // delivery.
    while (progress && !data.isEmpty()) {
        progress = false;
        switch (link->USBCommandStatus()) {
        case EnumeratingObjects:
            // Each object record has 7 bytes: ID (2, little-endian), type, size (3, little-endian)
            // and a valid flag, where 1 means valid.
            while (data.size() >= 7 && link->USBCommandStatus() == EnumeratingObjects) {
                const uchar* r = reinterpret_cast<const uchar*>(data.constData());
                int sum = 0;
                for (int i = 0; i < 7; ++i)
                    sum += r[i];
                // A sum of 0 means all seven bytes are zero, which marks the end of the list.
                if (sum == 0)
                    link->SetUSBCommandStatus(EndEnumeratingObjects, mUser);
                else
                    AddObjectItem(qFromLittleEndian<uint16_t>(r), r[2], r[3] | r[4] << 8 | r[5] << 16,
                                  r[6] == 1);
                data.remove(0, 7);
                progress = true;
            }
            break;
        case EndEnumeratingObjects:
        case EndEnumeratingFragments:
            // The single status byte that follows the end record.
            mStatusCode = uchar(data[0]);
            data.remove(0, 1);
            link->SetUSBCommandStatus(NoUSBCommand, mUser);
            progress = true;
            break;
        case EnumeratingFragments:
            // Each fragment record has 9 bytes: type, ID (2), address (2), pages (2), fragment ID
            // and fragmented flag, with the 16-bit fields little-endian.
            while (data.size() >= 9 && link->USBCommandStatus() == EnumeratingFragments) {
                const uchar* r = reinterpret_cast<const uchar*>(data.constData());
                int sum = 0;
                for (int i = 0; i < 9; ++i)
                    sum += r[i];
                if (sum == 0) {
                    link->SetUSBCommandStatus(EndEnumeratingFragments, mUser);
                } else {
                    mFragments += QStringLiteral("Type: ") + Hex(r[0], 2) + QStringLiteral(", ID: ") +
                                  Hex(qFromLittleEndian<uint16_t>(r + 1), 4) + QStringLiteral(", Addr: ") +
                                  Hex(qFromLittleEndian<uint16_t>(r + 3), 4) + QStringLiteral(", Pages: ") +
                                  QString::number(qFromLittleEndian<uint16_t>(r + 5)) +
                                  QStringLiteral(", Fragment ID: ") + QString::number(r[7]) +
                                  QStringLiteral(", Fragmented: ") + QString::number(r[8]) +
                                  QStringLiteral("\r\n");
                }
                data.remove(0, 9);
                progress = true;
            }
            break;
        case MemoryTest:
            // Every complete record of the delivery is handled, so a result
            // that arrives with the last progress record is not left waiting.
            while (data.size() >= 3 && link->USBCommandStatus() == MemoryTest) {
                const uchar* r = reinterpret_cast<const uchar*>(data.constData());
                // A record starting FF FE carries the progress percentage in its third byte. Any
                // other record is the result and ends the test.
                if (r[0] == 0xFF && r[1] == 0xFE) {
                    ProgressBar->setValue(r[2]);
                } else {
                    if (r[2] == 0) {
                        // The sector number is big-endian, and 0xFFFF stands for a pass over all
                        // free sectors.
                        const int sector = r[0] << 8 | r[1];
                        mMemTestMessage = sector == 0xFFFF ? QStringLiteral("All free sectors passed test")
                                                           : QStringLiteral("Test failed on sector ") +
                                                                 QString::number(sector);
                    }
                    link->SetUSBCommandStatus(NoUSBCommand, mUser);
                }
                data.remove(0, 3);
                progress = true;
            }
            break;
        case DownloadObject_status:
        case DownloadObject_header:
        case DownloadObject_data:
        case DownloadObjectName_status:
        case DownloadObjectName_header:
        case DownloadObjectName_data:
        case ImageDownloadObject_status:
        case ImageDownloadObject_header:
        case ImageDownloadObject_data:
            progress = ParseDownload(data);
            break;
        // The rest of the delivery is discarded while a command this window does not parse is
        // active.
        default:
            // A status this window does not parse: the bytes are not its.
            if (link->USBCommandStatus() == NoUSBCommand) return false;
            data.clear();
            return true;
        }
    }
    // Bytes still left once the link is idle are reported as not handled.
    if (link->USBCommandStatus() == NoUSBCommand && !data.isEmpty()) return false;
    return true;
}

} // namespace zcs
