#pragma once
// "Memory Management": the object store in the flash of a networked digital
// amplifier over USB. Lists the objects of a partition, downloads one object
// to a file, uploads a file as an object, deletes objects, copies the
// fragment listing to the clipboard, reformats a partition, runs the flash
// memory test, writes an image file of selected objects and uploads a
// directory as HTTP content with its file map. All requests go through the
// main window's link; the replies arrive through the main window's raw-data
// handling. One instance for the run; closing hides it.
#include "ampcontrol/forms/usbtools/HttpUploadPlan.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "devlink/TavexBusComms.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
namespace platform {
class TAtomicFile;
}

// " - IR command", " - RGB bitmap", ...: the caption suffix of an object type.

namespace zcs {

class TAmpCtrlMainForm;

QString ObjectTypeSuffix(uint8_t type);

// One entry of the names object (ID 0xFFFE).
struct TObjectNameEntry {
    QString ID;
    QString Name;
    QString Description;
};
// Entries up to the first zero byte; stops at an entry without a TAB before
// its CR, with the TAB first, or without a CR after it.
QList<TObjectNameEntry> ParseObjectNames(const QByteArray& bytes);

// Defaults of the upload's input boxes taken from a file path written by a
// download ("...ObjectID_513.Type_9"); empty when the path does not give them.
QString UploadIDFromPath(const QString& path);
QString UploadTypeFromPath(const QString& path);

class TfrmObjectManager : public QWidget {
    Q_OBJECT
public:
    explicit TfrmObjectManager(TAmpCtrlMainForm* mainForm, QWidget* parent = nullptr);
    ~TfrmObjectManager() override;

    // Enables the operations for a connected 620MV, 310M or 740M over USB.
    void ConnectionChange();

    void btnListObjectsClick();
    void btnDownloadClick();
    void btnUploadClick();
    void btnDeleteClick();
    void btnListFragmentsClick();
    void btnBulkEraseClick();
    void btnMemTestClick();
    void btnCreateImageClick();
    void btnHTTPDirUploadClick();
    void btnAbortClick();
    void lstObjectsColumnClick(int column);

    // An operation is running (its wait processes events).
    bool Busy() const { return mBusy; }

    // --- the link's transfer-user interface
    void USBCommandProgress(TTavexBusComms* link, int position);
    void USBCommandStatusChanged(TTavexBusComms* link, TUSBCommandStatus newStatus,
                                 TUSBCommandStatus oldStatus);
    bool USBCommandData(TTavexBusComms* link, QByteArray& data);

    QTreeWidget* lstObjects = nullptr;
    QPushButton* btnListObjects = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnUpload = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnListFragments = nullptr;
    QPushButton* btnBulkErase = nullptr;
    QPushButton* btnMemTest = nullptr;
    QPushButton* btnCreateImage = nullptr;
    QPushButton* btnHTTPDirUpload = nullptr;
    QPushButton* btnAbort = nullptr;
    QComboBox* cmbPartition = nullptr;
    QLabel* lblNumObjects = nullptr;
    QProgressBar* ProgressBar = nullptr;

    QString HTTPUploadDir;

private:
    TTavexBusComms* Link() const;
    bool Connected() const;
    bool SelectPartition();
    bool BeginOperation();
    void EndOperation();
    void UpdateEnabling();
    void ListObjects();
    void DownloadNames();
    void AddObjectItem(uint16_t id, uint8_t type, uint32_t size, bool valid);
    void SortItems();
    QList<QTreeWidgetItem*> SelectedItemsInOrder() const;
    // Uploads with the size checks; false after a message.
    bool UploadBytes(uint16_t id, uint8_t type, const QByteArray& bytes, const QString& what);
    // The three download statuses (single, names, image) share this parser.
    bool ParseDownload(QByteArray& data);
    // Shows the single download's byte count. A progress bar repaints itself
    // at once on every visible step, which would cost a fast download more
    // than writing its data: the count is shown at most every
    // kProgressIntervalMs, and a count held back is shown when that is over.
    void ShowDownloadProgress(qint64 received);
    void Info(const QString& text);
    void Warn(const QString& text);

    QPointer<TAmpCtrlMainForm> mMainForm;
    std::shared_ptr<TIUSBCommandUser> mUser;
    bool mBusy = false;
    bool mConnectedEnable = false;

    // the running transfer
    std::unique_ptr<platform::TAtomicFile> mDownloadFile; // single download
    std::optional<TImageWriter> mImage;       // image download
    QByteArray mNamesData;                    // names download
    bool mObjectNamesAvailable = false;
    uint8_t ObjectType = 0;
    qint64 Filesize = 0;
    qint64 mReceived = 0; // data bytes of the single download so far
    QElapsedTimer mProgressShown;
    QTimer mProgressLater;
    uint8_t Checksum = 0;
    int mStatusCode = -1; // status byte of a download or result of a listing
    bool mDownloadOk = false;
    QString mFragments;
    QString mMemTestMessage;
    bool mMemTestDone = false;

    int SortColumn = 0;
    THttpUploadState mHttpState;
};

// The program's memory-management window, created at the first use of its
// menu entry; null before.
extern QPointer<TfrmObjectManager> frmObjectManager;

} // namespace zcs
