/*
 * Firmware-update window: the constructor builds an image tab and a components tab, and
 * btnUpdateClick checks the chosen files, saves their names for the model, marks the form busy and
 * runs either UploadComponents or UploadImage through the usbxfer calls. Progress reaches the form
 * through TFirmwareUpdateUser, which holds only a guarded pointer to it. Cancel and Escape abandon
 * the link's current USB command, and UploadImage then reads the link's command result to tell a
 * cancel from an error. ConnectionChange recomputes which controls are enabled after each run and
 * whenever it is called from outside.
 */
#include "ampcontrol/forms/usbtools/FirmwareUpdateFrm.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "devlink/UsbObjectTransfer.h"
#include "platform/FileDialog.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace zcs {

// A QPointer, so it reads as null again once the window object is destroyed.
QPointer<TfrmFirmwareUpdate> frmFirmwareUpdate;

namespace {

const QString kUploadCaption = QStringLiteral("Firmware upload");
const QString kImageCaption = QStringLiteral("Firmware image upload");

// Adapter passed to every usbxfer call; progress is forwarded only while the form still exists,
// status changes are ignored and data requests are declined by returning false.
class TFirmwareUpdateUser final : public TIUSBCommandUser {
public:
    explicit TFirmwareUpdateUser(TfrmFirmwareUpdate* form) : mForm(form) {}
    void USBCommandProgress(TTavexBusComms* link, int position) override {
        if (mForm) mForm->USBCommandProgress(link, position);
    }
    void USBCommandStatusChanged(TTavexBusComms*, TUSBCommandStatus, TUSBCommandStatus) override {}
    bool USBCommandData(TTavexBusComms*, QByteArray&) override { return false; }
    QPointer<TfrmFirmwareUpdate> mForm;
};

void Warn(const QString& text, const QString& caption) {
    platform::ShowMessageBox(text, caption, platform::MsgIcon::Warning, platform::MB_OK);
}

// Reads a whole firmware or image file; false with the message when it cannot
// be read or is larger than any firmware.
bool ReadWhole(const QString& path, QByteArray& bytes, QString& error) {
    QString reason;
    if (platform::ReadFileLimited(path, platform::MaxProgramFileSize, bytes, reason)) return true;
    error = QStringLiteral("Cannot read the file ") + path + QStringLiteral(": ") + reason;
    return false;
}

// One component file to upload: its row widgets, the object ID and partition it goes to, the
// status text shown while it is sent, the warning shown when it fails (empty for system firmware),
// and the file bytes filled in by the read step.
struct TComponent {
    QCheckBox* Check;
    QLineEdit* Edit;
    uint16_t ObjectID;
    int Partition;
    QString Status;
    QString Failed;
    QByteArray Data;
};

} // namespace

TfrmFirmwareUpdate::TfrmFirmwareUpdate(TAmpCtrlMainForm* mainForm, QWidget* parent)
    : QWidget(parent, Qt::Window), mMainForm(mainForm) {
    // Created before any transfer so every usbxfer call can share the same user object for the
    // form's lifetime.
    mUser = std::make_shared<TFirmwareUpdateUser>(this);
    setWindowTitle(QStringLiteral("Firmware Update"));
    resize(520, 260);

    PageControl = new QTabWidget(this);
    tabImage = new QWidget;
    tabFiles = new QWidget;
    PageControl->addTab(tabImage, QStringLiteral("Image"));
    PageControl->addTab(tabFiles, QStringLiteral("Components"));

    // Puts the row's label or checkbox, a new line edit and a narrow "..." button in columns 0 to
    // 2 of the given grid row, handing the new edit and button back through the reference
    // parameters.
    auto fileRow = [](QWidget* tab, QGridLayout* grid, int row, QWidget* first, QLineEdit*& edit,
                      QPushButton*& button) {
        edit = new QLineEdit(tab);
        button = new QPushButton(QStringLiteral("..."), tab);
        button->setFixedWidth(32);
        grid->addWidget(first, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(button, row, 2);
    };
    auto* imageGrid = new QGridLayout(tabImage);
    fileRow(tabImage, imageGrid, 0, new QLabel(QStringLiteral("Firmware image file:"), tabImage),
            txtImageFile, btnSelectImageFile);
    imageGrid->setRowStretch(1, 1);

    auto* filesGrid = new QGridLayout(tabFiles);
    optUpdateLGAFirmware = new QCheckBox(QStringLiteral("FPGA firmware file:"), tabFiles);
    optUpdateMP3Firmware = new QCheckBox(QStringLiteral("MP3 decoder firmware file:"), tabFiles);
    optUpdateFirmware = new QCheckBox(QStringLiteral("System firmware file:"), tabFiles);
    // By default FPGA and system firmware are selected and the MP3 decoder is not.
    optUpdateLGAFirmware->setChecked(true);
    optUpdateFirmware->setChecked(true);
    optUpdateMP3Firmware->setChecked(false);
    fileRow(tabFiles, filesGrid, 0, optUpdateLGAFirmware, txtLGAFirmwareFile, btnSelectLGAFile);
    fileRow(tabFiles, filesGrid, 1, optUpdateMP3Firmware, txtMP3FirmwareFile, btnSelectMP3File);
    fileRow(tabFiles, filesGrid, 2, optUpdateFirmware, txtFirmwareFile, btnSelectFile);
    filesGrid->setRowStretch(3, 1);

    btnUpdate = new QPushButton(QStringLiteral("Update"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Cancel stays hidden except during an image upload, when UploadImage swaps it with Update;
    // the progress bar is likewise shown only during uploads.
    btnCancel->hide();
    lblStatus = new QLabel(this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblStatus, 1);
    bottom->addWidget(btnUpdate);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(ProgressBar);
    layout->addLayout(bottom);

    auto bind = [this](QPushButton* b, void (TfrmFirmwareUpdate::*handler)()) {
        connect(b, &QPushButton::clicked, this, platform::Guard(this, handler));
    };
    bind(btnUpdate, &TfrmFirmwareUpdate::btnUpdateClick);
    bind(btnCancel, &TfrmFirmwareUpdate::btnCancelClick);
    bind(btnSelectImageFile, &TfrmFirmwareUpdate::btnSelectImageFileClick);
    bind(btnSelectLGAFile, &TfrmFirmwareUpdate::btnSelectLGAFileClick);
    bind(btnSelectFile, &TfrmFirmwareUpdate::btnSelectFileClick);
    bind(btnSelectMP3File, &TfrmFirmwareUpdate::btnSelectMP3FileClick);

    lblStatus->clear();
    // Run once here so the initial enabled state and file names match the current connection.
    ConnectionChange();
}

TfrmFirmwareUpdate::~TfrmFirmwareUpdate() = default;

TTavexBusComms* TfrmFirmwareUpdate::Link() const {
    // Null when the main form is gone, because mMainForm is a QPointer.
    return mMainForm ? mMainForm->mBusComms : nullptr;
}

TCommsDeviceType TfrmFirmwareUpdate::DeviceType() const {
    TTavexBusComms* link = Link();
    // A link that is absent or not connected yields NoCommsDevice, so the model lookups then
    // report no model.
    return link && link->GetConnected() ? link->GetConnectedUSBDeviceType() : NoCommsDevice;
}

void TfrmFirmwareUpdate::ConnectionChange() {
    TTavexBusComms* link = Link();
    const TCommsDeviceType type = DeviceType();
    // Update needs a connected link, a model with an object store and the USB interface selected,
    // and it stays disabled while an update is running.
    const bool usable = link && link->GetConnected() && ModelHasObjectStore(type) &&
                        link->mSelectedCommsInterface == USBInterface;
    btnUpdate->setEnabled(usable && !mBusy);
    // The MP3 controls follow the model alone, whether or not the link is usable.
    const bool mp3 = ModelHasMp3Decoder(type);
    txtMP3FirmwareFile->setEnabled(mp3);
    btnSelectMP3File->setEnabled(mp3);
    optUpdateMP3Firmware->setEnabled(mp3);
    TFirmwareFileNames names;
    // The fields are overwritten only when the model has stored names; otherwise they keep
    // whatever text they had.
    if (LoadFirmwareFileNames(type, names)) {
        txtImageFile->setText(names.Image);
        txtFirmwareFile->setText(names.System);
        txtLGAFirmwareFile->setText(names.LGA);
        txtMP3FirmwareFile->setText(names.MP3);
    }
}

namespace {
void SelectInto(QWidget* parent, QLineEdit* edit, const QString& title, const QString& filter,
                const QString& ext) {
    platform::FileDialogRequest req;
    req.kind = platform::FileDialogKind::Open;
    req.title = title;
    req.filter = filter;
    req.defaultExt = ext;
    req.fileName = edit->text();
    (void)parent;
    // The dialog opens on the edit's current text, and the edit changes only when a file is
    // chosen, so cancelling leaves it as it was.
    const QStringList chosen = platform::RunFileDialog(req);
    if (!chosen.isEmpty()) edit->setText(chosen.first());
}
} // namespace

void TfrmFirmwareUpdate::btnSelectImageFileClick() {
    SelectInto(this, txtImageFile, QStringLiteral("Select firmware image file"),
               QStringLiteral("Firmware Image|*.img|All files|*.*"), QStringLiteral("fw"));
}

void TfrmFirmwareUpdate::btnSelectLGAFileClick() {
    SelectInto(this, txtLGAFirmwareFile, QStringLiteral("Select firmware file"),
               QStringLiteral("FPGA Firmware|*.rbf|All files|*.*"), QStringLiteral("rbf"));
}

void TfrmFirmwareUpdate::btnSelectFileClick() {
    SelectInto(this, txtFirmwareFile, QStringLiteral("Select system firmware file"),
               QStringLiteral("System firmware|*.fw|All files|*.*"), QStringLiteral("fw"));
}

void TfrmFirmwareUpdate::btnSelectMP3FileClick() {
    SelectInto(this, txtMP3FirmwareFile, QStringLiteral("Select MP3 decoder firmware file"),
               QStringLiteral("All files|*.*"), QString());
}

void TfrmFirmwareUpdate::USBCommandProgress(TTavexBusComms* link, int position) {
    // On the image tab only the erase phase drives the bar from the link, because UploadImage sets
    // the bar itself from the file position.
    if (link->USBCommandStatus() == ErasingAll || PageControl->currentWidget() == tabFiles)
        ProgressBar->setValue(position);
}

bool TfrmFirmwareUpdate::ConfirmUpdate() {
    // Fails when the system information cannot be fetched or the main form is gone; otherwise the
    // question shows the main form's major.minor firmware version.
    if (!usbxfer::FetchSystemInfo(Link(), mUser) || !mMainForm) {
        platform::ShowMessageBox(QStringLiteral("Error fetching firmware version from amplifier"),
                                 QStringLiteral("Error"), platform::MsgIcon::Error, platform::MB_OK);
        return false;
    }
    const QString text =
        QStringLiteral("Are you sure you want to update the firmware?\r\n\r\nCurrent firmware is "
                       "version ") +
        QString::number(mMainForm->FirmwareVerMajor()) + u'.' +
        QString::number(mMainForm->FirmwareVerMinor());
    return platform::ShowMessageBox(text, QStringLiteral("Firmware update"), platform::MsgIcon::Question,
                                    platform::MB_YESNO) == platform::MB_YES;
}

void TfrmFirmwareUpdate::btnUpdateClick() {
    // A second click while an update runs, or a click with no link, only beeps.
    if (mBusy || !Link()) {
        platform::Beep();
        return;
    }
    const bool components = PageControl->currentWidget() == tabFiles;
    const TCommsDeviceType type = DeviceType();
    // Taken from the MP3 field's enabled state, which ConnectionChange set from the model's
    // decoder.
    const bool mp3Enabled = txtMP3FirmwareFile->isEnabled();

    // 1. The files must exist.
    auto missing = [](QLineEdit* edit) { return !QFileInfo(edit->text()).isFile(); };
    QString notFound;
    if (components) {
        if (optUpdateFirmware->isChecked() && missing(txtFirmwareFile))
            notFound = QStringLiteral("System firmware file not found");
        else if (optUpdateLGAFirmware->isChecked() && missing(txtLGAFirmwareFile))
            notFound = QStringLiteral("FPGA firmware file not found");
        else if (mp3Enabled && optUpdateMP3Firmware->isChecked() && missing(txtMP3FirmwareFile))
            notFound = QStringLiteral("MP3 decoder firmware file not found");
    } else if (missing(txtImageFile)) {
        notFound = QStringLiteral("Firmware image file not found");
    }
    if (!notFound.isEmpty()) {
        Warn(notFound, QStringLiteral("File not found"));
        return;
    }

    // 2. The names are kept for the model.
    TFirmwareFileNames names{txtImageFile->text(), txtFirmwareFile->text(), txtLGAFirmwareFile->text(),
                             txtMP3FirmwareFile->text()};
    // The names are saved before any content check, so they are kept even when a later check
    // refuses the file.
    SaveFirmwareFileNames(type, names, mp3Enabled);

    mBusy = true;
    btnUpdate->setEnabled(false);
    // Its destructor runs on every return below, clearing mBusy and letting ConnectionChange
    // re-enable Update for the current connection.
    struct TEnd {
        TfrmFirmwareUpdate* f;
        ~TEnd() {
            f->mBusy = false;
            f->ConnectionChange();
        }
    } end{this};

    if (components) {
        UploadComponents();
        return;
    }

    // The whole image is checked before the first request: check bytes,
    // CRC-32, record and block lengths, object checksums and the system
    // firmware's signature for the connected model.
    QByteArray file;
    QString error;
    QList<TImageBlock> blocks;
    if (!ReadWhole(txtImageFile->text(), file, error) || !ParseObjectImage(file, blocks, error)) {
        Warn(QStringLiteral("Error reading image file.\r\n\r\n") + error, kImageCaption);
        return;
    }
    // An empty result means the image suits the connected model.
    error = CheckImageForModel(blocks, type);
    if (!error.isEmpty()) {
        Warn(error, kImageCaption);
        return;
    }
    if (!ConfirmUpdate()) return;
    // The file size is passed so progress can be reported as a fraction of the whole file.
    UploadImage(blocks, file.size());
}

void TfrmFirmwareUpdate::UploadComponents() {
    TTavexBusComms* link = Link();
    const TCommsDeviceType type = DeviceType();
    const bool mp3 = ModelHasMp3Decoder(type);
    QList<TComponent> parts;
    // Parts are added in the order FPGA, MP3, system and sent in that order, so the system
    // firmware, after which the main form is disconnected, always goes last.
    if (optUpdateLGAFirmware->isChecked())
        parts.append({optUpdateLGAFirmware,
                      txtLGAFirmwareFile,
                      kFpgaFirmwareObjectID,
                      1,
                      QStringLiteral("Uploading FPGA firmware..."),
                      QStringLiteral("FPGA firmware was not uploaded."),
                      {}});
    if (mp3 && optUpdateMP3Firmware->isChecked())
        parts.append({optUpdateMP3Firmware,
                      txtMP3FirmwareFile,
                      kMp3FirmwareObjectID,
                      1,
                      QStringLiteral("Uploading MP3 decoder firmware..."),
                      QStringLiteral("MP3 decoder firmware was not uploaded."),
                      {}});
    if (optUpdateFirmware->isChecked())
        parts.append({optUpdateFirmware,
                      txtFirmwareFile,
                      kSystemFirmwareObjectID,
                      0,
                      QStringLiteral("Uploading firmware..."),
                      QString(),
                      {}});
    // With nothing checked the method returns without a message.
    if (parts.isEmpty()) return;

    // Every file is read and checked before the first request.
    for (TComponent& c : parts) {
        QString error;
        if (!ReadWhole(c.Edit->text(), c.Data, error)) {
            Warn(error, kUploadCaption);
            return;
        }
        error = CheckUploadSize(c.Data.size(), c.Edit->text());
        if (!error.isEmpty()) {
            Warn(error, kUploadCaption);
            return;
        }
        // A system file without the model's signature can still be sent if the user answers OK;
        // with no model name there is no prompt and the file is refused.
        if (c.ObjectID == kSystemFirmwareObjectID && !FirmwareSignatureMatches(c.Data, type)) {
            const QString model = FirmwareModelName(type);
            if (model.isEmpty() ||
                platform::ShowMessageBox(QStringLiteral("This file is not a valid firmware for the ") +
                                             model + QStringLiteral("\r\n\r\nAre you sure?"),
                                         QStringLiteral("Invalid firmware file"), platform::MsgIcon::Warning,
                                         platform::MB_OKCANCEL) != platform::MB_OK) {
                // A declined upload leaves the link's command result at Cancel.
                link->SetUSBCommandResult(USBCommand_Cancel);
                return;
            }
        }
    }
    // The version question is asked only when system firmware is among the parts.
    if (optUpdateFirmware->isChecked() && !ConfirmUpdate()) return;

    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->show();
    // Hides the progress bar on every return, including failures.
    struct THide {
        QProgressBar* p;
        ~THide() { p->hide(); }
    } hide{ProgressBar};
    for (const TComponent& c : parts) {
        const bool system = c.ObjectID == kSystemFirmwareObjectID;
        if (!usbxfer::SelectPartition(Link(), c.Partition, mUser)) {
            Warn(QStringLiteral("Error selecting partition."), kUploadCaption);
            // A partition failure stops the run when it is the system firmware; an FPGA or MP3
            // part is skipped and the loop goes on.
            if (system) return;
            continue;
        }
        lblStatus->setText(c.Status);
        ProgressBar->setValue(0);
        const bool ok =
            usbxfer::UploadObject(Link(), c.ObjectID, kFirmwareObjectType, c.Data, NegatedSum(c.Data), mUser);
        if (!ok) {
            lblStatus->clear();
            // Any failed upload stops the remaining parts; the system part has no Failed text, so
            // its failure shows no warning here.
            if (!system) Warn(c.Failed, kUploadCaption);
            return;
        }
        lblStatus->clear();
        // The amplifier restarts with its new firmware.
        if (system && mMainForm) mMainForm->SetConnected(false);
    }
}

void TfrmFirmwareUpdate::UploadImage(const QList<TImageBlock>& blocks, qint64 fileSize) {
    TTavexBusComms* link = Link();
    btnUpdate->hide();
    btnCancel->show();
    ProgressBar->show();
    // Resets the command result so that a Cancel left by an earlier run does not make the first
    // failure look like a user cancel.
    link->SetUSBCommandResult(USBCommand_Success);
    int lastPercent = -1;
    // Its destructor restores the idle look on every exit: status cleared, bar hidden, Update
    // shown and Cancel hidden.
    struct TRestore {
        TfrmFirmwareUpdate* f;
        ~TRestore() {
            f->lblStatus->clear();
            f->ProgressBar->hide();
            f->btnUpdate->show();
            f->btnCancel->hide();
        }
    } restore{this};

    // Used after a failed request to stay quiet when the failure was the user's Cancel.
    auto cancelled = [this] { return Link() && Link()->USBCommandResult() == USBCommand_Cancel; };
    for (const TImageBlock& block : blocks) {
        if (!usbxfer::SelectPartition(Link(), block.Partition, mUser)) {
            Warn(QStringLiteral("Error selecting partition."), kImageCaption);
            return;
        }
        // Only partition 1 is bulk-erased before its objects are written; other partitions are
        // written without erasing.
        if (block.Partition == 1) {
            lblStatus->setText(QStringLiteral("Erasing components..."));
            ProgressBar->setRange(0, 100);
            ProgressBar->setValue(0);
            if (!usbxfer::BulkErase(Link(), mUser)) {
                Warn(QStringLiteral("Error erasing partition."), kImageCaption);
                return;
            }
        }
        lblStatus->setText(QStringLiteral("Uploading components..."));
        ProgressBar->setRange(0, 1000);
        // Position tracks the file offset reached: the block's offset plus the image header, then
        // a record header and data for each object. For a 200000-byte file at position 50000 the
        // bar shows 250 of 1000 and the percent is 25.
        qint64 position = block.FileOffset + kImageHeaderSize;
        for (const TImageObject& object : block.Objects) {
            // The partition is selected again before each object, and a failure here also ends the
            // whole upload.
            if (!usbxfer::SelectPartition(Link(), block.Partition, mUser)) {
                if (!cancelled()) Warn(QStringLiteral("Error selecting partition."), kImageCaption);
                return;
            }
            // The image's system firmware ID is replaced by the object ID used for system
            // firmware; every other ID is sent unchanged.
            const uint16_t id = object.ID == kSystemFirmwareImageID ? kSystemFirmwareObjectID : object.ID;
            if (!usbxfer::UploadObject(Link(), id, object.Type, object.Data, object.Checksum, mUser)) {
                if (!cancelled()) Warn(QStringLiteral("Error uploading file."), kImageCaption);
                return;
            }
            position += kImageRecordHeaderSize + object.Data.size();
            // The divisor is at least 1, so an empty file size cannot divide by zero.
            ProgressBar->setValue(int(position * 1000 / std::max<qint64>(fileSize, 1)));
            const int percent = int(position * 100 / std::max<qint64>(fileSize, 1));
            // Progress is sent to the amplifier only when the whole percent changes, so it is sent
            // at most 101 times.
            if (percent != lastPercent) {
                lastPercent = percent;
                usbxfer::SendProgressInfo(Link(), percent);
            }
        }
    }
    // Reached only when every object of every block was sent; any failure returned earlier without
    // this message.
    platform::ShowMessageBox(QStringLiteral("Firmware image upload successful."), kImageCaption,
                             platform::MsgIcon::Information, platform::MB_OK);
}

void TfrmFirmwareUpdate::keyPressEvent(QKeyEvent* event) {
    // Only Escape without modifiers is handled here; every other key goes to the default handling.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Not busy closes the window; busy with Cancel visible clicks it; a component upload, which
    // never shows Cancel, ignores Escape.
    if (!mBusy)
        close();
    else if (btnCancel->isVisibleTo(this))
        btnCancel->click();
}

void TfrmFirmwareUpdate::btnCancelClick() {
    TTavexBusComms* link = Link();
    if (!link) return;
    // Ends the running upload's wait; the registered transfer user is told.
    link->AbandonUSBCommand(USBCommand_Cancel);
    // After abandoning the command, the link's raw data is flushed as well.
    link->FlushRawData();
}

} // namespace zcs
