#pragma once
// "Firmware Update": loads new firmware into a networked digital amplifier
// connected over USB, either from an object image file (*.img, one or more
// partition blocks) or from component files (FPGA *.rbf, MP3 decoder, system
// *.fw). Every file is checked whole before the first request, so a corrupt
// or mismatched file is refused before anything is erased or written. The
// last file names are kept per amplifier model. One instance for the run;
// closing hides it.
#include "devlink/TavexBusComms.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
struct TImageBlock;

namespace zcs {

class TAmpCtrlMainForm;

class TfrmFirmwareUpdate : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFirmwareUpdate(TAmpCtrlMainForm* mainForm, QWidget* parent = nullptr);
    ~TfrmFirmwareUpdate() override;

    // Enables the update for a connected 620MV, 310M or 740M over USB and
    // fills the file names kept for the model.
    void ConnectionChange();

    void btnUpdateClick();
    void btnCancelClick();
    void btnSelectImageFileClick();
    void btnSelectLGAFileClick();
    void btnSelectFileClick();
    void btnSelectMP3FileClick();

    bool Busy() const { return mBusy; }

    // --- the link's transfer-user interface
    void USBCommandProgress(TTavexBusComms* link, int position);

    QTabWidget* PageControl = nullptr;
    QWidget* tabImage = nullptr;
    QWidget* tabFiles = nullptr;
    QLineEdit* txtImageFile = nullptr;
    QPushButton* btnSelectImageFile = nullptr;
    QCheckBox* optUpdateLGAFirmware = nullptr;
    QCheckBox* optUpdateMP3Firmware = nullptr;
    QCheckBox* optUpdateFirmware = nullptr;
    QLineEdit* txtLGAFirmwareFile = nullptr;
    QLineEdit* txtMP3FirmwareFile = nullptr;
    QLineEdit* txtFirmwareFile = nullptr;
    QPushButton* btnSelectLGAFile = nullptr;
    QPushButton* btnSelectMP3File = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QPushButton* btnUpdate = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblStatus = nullptr;
    QProgressBar* ProgressBar = nullptr;

protected:
    // Escape closes the window as its close button does; during an image
    // upload it is Cancel, and a component upload (which has no Cancel) goes on.
    void keyPressEvent(QKeyEvent* event) override;

private:
    TTavexBusComms* Link() const;
    TCommsDeviceType DeviceType() const;
    bool ConfirmUpdate();
    void UploadComponents();
    void UploadImage(const QList<TImageBlock>& blocks, qint64 fileSize);

    QPointer<TAmpCtrlMainForm> mMainForm;
    std::shared_ptr<TIUSBCommandUser> mUser;
    bool mBusy = false;
};

// The program's firmware-update window, created at the first use of its menu
// entry; null before.
extern QPointer<TfrmFirmwareUpdate> frmFirmwareUpdate;

} // namespace zcs
