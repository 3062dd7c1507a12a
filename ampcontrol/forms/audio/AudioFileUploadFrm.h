#pragma once
// "Audio File Upload": stores a short sound in one of the four sound slots of
// an amplifier, or deletes one. The WAV file is read and checked, converted
// to a PCM format that both the amplifier and the file allow, and sent on the
// bus in chunks (0x25), each released by the amplifier's acknowledgement
// (0xA5). The amplifier's sound memory and formats come from its capability
// reply (0xA4) to the request 0x24.
//
// Waits end: the capability request and every chunk are given an inactivity
// limit, and a lost or re-opened connection ends them at once, each with a
// message; nothing waits until the window is closed.
//
// The window is opened for one amplifier, over the link's connection of that
// moment. Once that connection has changed (a port switch, the amplifier gone
// and a device back at its address) the window says so and sends nothing more:
// another device may have taken the amplifier's place, and the window acts on
// the amplifier it was opened for or on none. The File menu opens a window for
// the amplifier connected now.
#include "ampcontrol/forms/AmplifierRead.h"
#include "ampcontrol/forms/usbtools/PcmConverter.h"
#include "platform/WaveFile.h"
#include "devlink/TavexBusForm.h"
#include "platform/MessageBox.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;

namespace zcs {

class TAmpCtrlMainForm;

// Longest time without the awaited reply before a wait ends (milliseconds).
constexpr uint32_t SoundReplyTimeout = 5000;
// Longest clip the 4-byte length field of the first chunk can announce.
constexpr qint64 MaxSoundClipLength = 0xFFFFFFFFLL;

// Checks a clip's length before an upload: false with the message for an
// empty clip or one too long for the length field.
bool CheckSoundClipLength(qint64 length, QString& error);

class TfrmSoundUpload : public QDialog, public TTavexBusForm {
    Q_OBJECT
public:
    TfrmSoundUpload(QWidget* parent, TTavexBusComms* busComms, quint16 serialNumber);
    ~TfrmSoundUpload() override;

    // --- TTavexBusForm
    int GetZone() const override { return mZone; }
    void SetZone(int zone) override { mZone = zone; }
    void ProcessCommand(const TCommandPacket& packet) override;
    void ConnectionChange() override;

    // --- handlers
    void FormActivate();
    void cmbPurposeChange();
    void btnSelectFileClick();
    void cmbFormatChange();
    void btnOKClick();
    void btnDeleteClick();
    void mnuDeleteSoundClick(int slot);
    void btnCancelClick();

    bool Uploading() const { return mUploading; }
    bool AwaitingCapabilities() const { return mAwaitingCapabilities; }
    int SelectedCode() const;

    QLineEdit* txtFilename = nullptr;
    QLineEdit* txtMemoryAvailable = nullptr;
    QLineEdit* txtMemoryRequired = nullptr;
    QComboBox* cmbFormat = nullptr;
    QComboBox* cmbPurpose = nullptr;
    QPushButton* btnSelectFile = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnCancel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QMenu* mnuDelete = nullptr;
    QTimer WaitTimer; // checks the running wait's limits

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    uint8_t ZoneByte() const;
    void Send(uint8_t cmd, const TCommandData& data);
    void ProcessCapabilities(const TCommandData& data);
    void ProcessAcknowledgement();
    void SendNextChunk();
    void FinishUpload();
    // Ends the running wait (capability request or upload) with a message.
    void FailWait(const QString& text);
    void ShowLater(const QString& text, platform::MsgIcon icon);
    void WaitTimerTick();
    void StartWait();
    void UpdateControls();
    void DiscardFile();
    void LinkChanged();

    // The file and its converted samples.
    TWaveFile mSource;
    bool mHaveSource = false;
    QByteArray mDestWaveData;
    TWaveFormat mDestWaveFormat;

    // The amplifier.
    quint16 mSerialNumber;
    int mZone = 0;
    uint32_t mMemorySize = 0;
    int mPageSoundUploadPacketSize = 0;
    uint16_t mPCMFormats = 0;      // bit per format code
    bool mPCMFormatsKnown = false; // a capability reply came since the last request
    bool mFormatBoxUsed = false;   // a file has been read: the format box is in use

    // The running upload: its own copy of the clip, slot and format.
    bool mUploading = false;
    QByteArray mUploadData;
    int mUploadSlot = 0;
    int mUploadCode = 0;
    qint64 mPageSoundPos = 0;

    // The running wait.
    bool mAwaitingCapabilities = false;
    uint32_t mLastActivity = 0;
    quint64 mTransportGeneration = 0;
    bool mActivated = false;

    // The connection the window was opened on.
    TAmplifierRead mOpened;
    bool mGone = false;
};

// Installs the window as the main window's "Upload Audio File..." handler.
void InstallAudioUpload();

} // namespace zcs
