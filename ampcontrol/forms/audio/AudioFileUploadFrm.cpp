/*
 * Uploads a sound clip from a wave file into one of the amplifier's four sound slots over the bus,
 * and deletes slots. When the dialog is first shown it asks the amplifier about the chosen slot.
 * The reply gives the memory size, the packet size and the format mask, and Browse stays off until
 * then. A chosen file is converted to one of the formats that both the file and the amplifier
 * allow. Upload sends the first chunk, and each acknowledgement sends the next one until the whole
 * clip is sent. A 100 ms timer ends any wait on a lost or re-opened connection, a vanished
 * amplifier or a missing reply, and message boxes are posted so they run after the link's delivery
 * returns.
 */
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"

#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/DebugOutput.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace zcs {

namespace {

const QString kUploadCaption = QStringLiteral("Audio file upload");
// Shown whenever the amplifier this window was opened for is no longer the one connected.
const QString kReopenHint =
    QStringLiteral("Open the window again from the File menu for the amplifier connected now.");

using platform::Guarded;

// The integer division truncates, so 1500 bytes shows as "1 KB" and 1023 bytes as "0 KB".
QString KB(qint64 bytes) {
    return QString::number(bytes / 1024) + QStringLiteral(" KB");
}

// Only 8-bit mono clips get a trimmed constant start and an end cut at a crossing of the mid
// level.
bool IsEightBitMono(const TPcmFormat& f) {
    return f.Bits == 8 && f.Channels == 1;
}

} // namespace

// Fills error and returns false for a length of zero or less, or above MaxSoundClipLength; the
// length is checked after any truncation to the amplifier's memory.
bool CheckSoundClipLength(qint64 length, QString& error) {
    if (length <= 0) {
        error = QStringLiteral("The audio clip is empty: there is nothing to upload.");
        return false;
    }
    if (length > MaxSoundClipLength) {
        error = QStringLiteral(
                    "The audio clip is too large to upload: it holds %1 bytes, at most %2 can be sent.")
                    .arg(length)
                    .arg(MaxSoundClipLength);
        return false;
    }
    return true;
}

TfrmSoundUpload::TfrmSoundUpload(QWidget* parent, TTavexBusComms* busComms, quint16 serialNumber)
    : QDialog(parent), TTavexBusForm(busComms), mSerialNumber(serialNumber) {
    // The dialog is modeless and is destroyed when it closes, so closeEvent is its last chance to
    // stop a running upload.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("Audio File Upload"));

    txtFilename = new QLineEdit(this);
    txtFilename->setReadOnly(true);
    txtMemoryAvailable = new QLineEdit(this);
    txtMemoryAvailable->setReadOnly(true);
    txtMemoryRequired = new QLineEdit(this);
    txtMemoryRequired->setReadOnly(true);
    cmbFormat = new QComboBox(this);
    cmbFormat->setEnabled(false);
    cmbFormat->setMinimumContentsLength(26);
    cmbPurpose = new QComboBox(this);
    // The slot sent on the bus is the combo index plus one, so items 0..3 address slots 1..4.
    for (int i = 1; i <= 4; ++i)
        cmbPurpose->addItem(QStringLiteral("Sound %1").arg(i));
    btnSelectFile = new QPushButton(QStringLiteral("Browse"), this);
    btnSelectFile->setEnabled(false);
    btnOK = new QPushButton(QStringLiteral("Upload"), this);
    btnOK->setEnabled(false);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnCancel = new QPushButton(QStringLiteral("Close"), this);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();
    mnuDelete = new QMenu(this);
    // Each delete item captures its own slot 1..4 for mnuDeleteSoundClick.
    for (int slot = 1; slot <= 4; ++slot) {
        QAction* a = mnuDelete->addAction(QStringLiteral("Sound %1").arg(slot));
        a->setData(slot);
        connect(a, &QAction::triggered, this, [this, slot] { Guarded([&] { mnuDeleteSoundClick(slot); }); });
    }

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Audio File"), this), 0, 0);
    grid->addWidget(txtFilename, 0, 1);
    grid->addWidget(btnSelectFile, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Format"), this), 1, 0);
    grid->addWidget(cmbFormat, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Purpose"), this), 2, 0);
    grid->addWidget(cmbPurpose, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Memory available"), this), 3, 0);
    grid->addWidget(txtMemoryAvailable, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Memory required"), this), 4, 0);
    grid->addWidget(txtMemoryRequired, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(ProgressBar);
    layout->addLayout(buttons);

    connect(cmbPurpose, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([&] { cmbPurposeChange(); }); });
    connect(cmbFormat, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([&] { cmbFormatChange(); }); });
    connect(btnSelectFile, &QPushButton::clicked, this, [this] { Guarded([&] { btnSelectFileClick(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { Guarded([&] { btnOKClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { Guarded([&] { btnDeleteClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { Guarded([&] { btnCancelClick(); }); });

    // The timer only polls; the timeout itself is measured against mLastActivity in WaitTimerTick.
    WaitTimer.setInterval(100);
    connect(&WaitTimer, &QTimer::timeout, this, [this] { Guarded([&] { WaitTimerTick(); }); });
    // mOpened is read here, and later a false mOpened.Current() is treated as the amplifier being
    // gone (in LinkChanged, btnOKClick and mnuDeleteSoundClick).
    mOpened.Read();
    connect(&TLinkConnection::Instance(), &TLinkConnection::Changed, this,
            [this] { Guarded([&] { LinkChanged(); }); });
}

TfrmSoundUpload::~TfrmSoundUpload() {
    // The timer is stopped before disconnecting, so no tick can run on a half-destroyed dialog.
    WaitTimer.stop();
    Disconnect();
}

// ---------------------------------------------------------------------------
// Bus

uint8_t TfrmSoundUpload::ZoneByte() const {
    // The page-preset mark is only used while the amplifier's settings report the page-preset
    // state.
    const bool pagePreset = AmpSettings && AmpSettings->mPresetStatus == PresetPagePreset;
    uint8_t b = EncodeZone(mZone, false, pagePreset);
    // Zone 95 with the page-preset mark would be 0xFF, every zone: address the
    // zone without the mark instead.
    if (b == AllZonesByte && mZone >= 0) b = EncodeZone(mZone, false, false);
    return b;
}

void TfrmSoundUpload::Send(uint8_t cmd, const TCommandData& data) {
    // Without bus comms (an owner of null) every request is silently dropped.
    if (mBusComms) mBusComms->SendCmd(BuildCommandPacket(cmd, ZoneByte(), data));
}

void TfrmSoundUpload::ProcessCommand(const TCommandPacket& packet) {
    // Runs inside the link's delivery: nothing may escape from here.
    try {
        // Only replies for all zones or for this window's zone are handled; other reply codes are
        // ignored.
        if (packet.Zone != AllZonesByte && GetDecodedZone(packet.Zone) != mZone) return;
        if (packet.Cmd == ReplyCode(cmdPCMCapabilities))
            ProcessCapabilities(packet.Data);
        else if (packet.Cmd == ReplyCode(cmdPCMStream))
            ProcessAcknowledgement();
    } catch (const std::exception& e) {
        platform::OutputDebugString(QStringLiteral("Audio upload: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmSoundUpload::ConnectionChange() {
    // On a drop during a wait, the tick runs at once so the failure shows without waiting for the
    // next timer tick.
    if ((mUploading || mAwaitingCapabilities) && !GetConnected()) WaitTimerTick();
}

void TfrmSoundUpload::LinkChanged() {
    // Runs its work only once, because mGone stays set; a link change that still leaves mOpened
    // current changes nothing.
    if (mGone || mOpened.Current()) return;
    mGone = true;
    // A running wait ends with its own word.
    if (mUploading || mAwaitingCapabilities) {
        WaitTimerTick();
        return;
    }
    // What the amplifier reported is no longer known: nothing can be uploaded.
    mPCMFormatsKnown = false;
    txtMemoryAvailable->clear();
    UpdateControls();
    ShowLater(AmplifierGoneText(kReopenHint), platform::MsgIcon::Warning);
}

void TfrmSoundUpload::ProcessCapabilities(const TCommandData& data) {
    TSoundCapabilities caps;
    QString reason;
    // A reply that cannot be parsed is only logged, unless this window asked for it; then the wait
    // fails with the parser's reason.
    if (!ParseSoundCapabilities(QList<int>(data.begin(), data.end()), caps, reason)) {
        platform::OutputDebugString(QStringLiteral("Audio upload: capability reply ignored: ") + reason);
        if (mAwaitingCapabilities)
            FailWait(QStringLiteral("The amplifier's sound memory report cannot be used (") + reason +
                     QStringLiteral(")."));
        return;
    }
    mMemorySize = caps.MemorySize;
    txtMemoryAvailable->setText(KB(mMemorySize));
    mPageSoundUploadPacketSize = caps.PacketSize;
    // A reply without formats keeps the previous format mask, but still marks the formats as
    // known.
    if (caps.FormatsGiven) mPCMFormats = caps.Formats;
    mPCMFormatsKnown = true;
    const bool answered = mAwaitingCapabilities;
    mAwaitingCapabilities = false;
    // The timer keeps running during an upload, because it also watches the acknowledgements.
    if (!mUploading) WaitTimer.stop();
    UpdateControls();
    // Warns only when the reply answers this window's own request and explicitly gives an empty
    // format mask.
    if (answered && caps.FormatsGiven && caps.Formats == 0)
        ShowLater(QStringLiteral("The amplifier offers no sound format that can be uploaded."),
                  platform::MsgIcon::Warning);
}

void TfrmSoundUpload::ProcessAcknowledgement() {
    // Acknowledgements drive an upload; without one running they mean nothing.
    if (!mUploading) {
        platform::OutputDebugString(
            QStringLiteral("Audio upload: acknowledgement without an upload ignored"));
        return;
    }
    // Each acknowledgement resets the reply timeout; the one that follows the last chunk ends the
    // upload.
    mLastActivity = platform::GetTickCount();
    if (mPageSoundPos >= mUploadData.size()) {
        FinishUpload();
        return;
    }
    SendNextChunk();
}

// Each chunk has an 8-byte header: serial high and low byte, slot, format code or 0, and a
// big-endian 32-bit word. For example, with a 10000-byte clip and a packet size of 72, the first
// chunk carries the code and 10000 with bytes 0..63, the second carries 0 and 64, and the last one
// starts at 9984 and carries 16 bytes.
void TfrmSoundUpload::SendNextChunk() {
    const qint64 total = mUploadData.size();
    const qint64 pos = mPageSoundPos;
    // The first chunk carries the format code and the total length, later
    // ones a 0 and their offset; then at most packet length - 8 clip bytes.
    const uint32_t word = uint32_t(pos == 0 ? total : pos);
    TCommandData d{(mSerialNumber >> 8) & 0xFF, mSerialNumber & 0xFF, mUploadSlot,
                   pos == 0 ? mUploadCode : 0,  int(word >> 24),      int((word >> 16) & 0xFF),
                   int((word >> 8) & 0xFF),     int(word & 0xFF)};
    const qint64 n = std::min<qint64>(mPageSoundUploadPacketSize - 8, total - pos);
    d.reserve(d.size() + size_t(n));
    const char* p = mUploadData.constData() + pos;
    for (qint64 i = 0; i < n; ++i)
        d.push_back(uint8_t(p[i]));
    // The position moves forward before the send, so the next acknowledgement compares against the
    // end of this chunk.
    mPageSoundPos = pos + n;
    // The bar shows the offset before this chunk (for example 64 of 10000 on the second chunk), so
    // it is only filled in FinishUpload.
    ProgressBar->setValue(int(pos * ProgressBar->maximum() / total));
    mLastActivity = platform::GetTickCount();
    Send(cmdPCMStream, d);
}

void TfrmSoundUpload::FinishUpload() {
    mUploading = false;
    WaitTimer.stop();
    ProgressBar->setValue(ProgressBar->maximum());
    UpdateControls();
    // The box and the new request run after the link's delivery has returned.
    QTimer::singleShot(0, this, [this] {
        Guarded([&] {
            ProgressBar->hide();
            platform::ShowMessageBox(QStringLiteral("Audio file has been uploaded successfully"),
                                     kUploadCaption, platform::MsgIcon::Information, platform::MB_OK);
            cmbPurposeChange();
        });
    });
}

// ---------------------------------------------------------------------------
// Waits

void TfrmSoundUpload::StartWait() {
    mLastActivity = platform::GetTickCount();
    // The transport generation is saved so that WaitTimerTick can spot a transport re-opened
    // during the wait.
    mTransportGeneration = mBusComms ? mBusComms->TransportGeneration() : 0;
    WaitTimer.start();
}

void TfrmSoundUpload::WaitTimerTick() {
    // A tick with no wait running stops the timer and does nothing else.
    if (!mUploading && !mAwaitingCapabilities) {
        WaitTimer.stop();
        return;
    }
    // A re-opened transport is a new connection: the amplifier lost the upload.
    const bool lost = !mBusComms || !mBusComms->GetConnected() ||
                      mBusComms->TransportGeneration() != mTransportGeneration || mGone;
    // A wait is late after more than SoundReplyTimeout ticks with no send or acknowledgement.
    const bool late = platform::TicksSince(mLastActivity, platform::GetTickCount()) > SoundReplyTimeout;
    if (!lost && !late) return;
    QString text;
    // The message depends on the kind of wait (upload or capability request) and on the cause
    // (lost connection or timeout).
    if (mUploading)
        text = lost
                   ? QStringLiteral(
                         "The connection to the amplifier was lost. The audio file upload was stopped.")
                   : QStringLiteral("The amplifier did not acknowledge the audio data. The audio file upload "
                                    "was stopped.");
    else
        text = lost ? QStringLiteral("There is no connection to the amplifier.")
                    : QStringLiteral("The amplifier did not report its sound memory.");
    FailWait(text);
}

// Clears both waits and the progress bar before the box, so the controls are usable again when the
// user reads it.
void TfrmSoundUpload::FailWait(const QString& text) {
    mUploading = false;
    mAwaitingCapabilities = false;
    WaitTimer.stop();
    ProgressBar->hide();
    UpdateControls();
    ShowLater(text, platform::MsgIcon::Error);
}

// The text and icon are captured by value, and the call is tied to this dialog through its context
// object.
void TfrmSoundUpload::ShowLater(const QString& text, platform::MsgIcon icon) {
    // Boxes wait for the user: they run after the link's delivery has returned.
    QTimer::singleShot(
        0, this, [text, icon] { platform::ShowMessageBox(text, kUploadCaption, icon, platform::MB_OK); });
}

// ---------------------------------------------------------------------------
// Handlers

void TfrmSoundUpload::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first activation chooses "Sound 1": later ones (after a file
    // dialog or a message box) keep the slot the user chose.
    if (!mActivated) {
        mActivated = true;
        Guarded([&] { FormActivate(); });
    }
}

void TfrmSoundUpload::closeEvent(QCloseEvent* e) {
    // Closing ends a running upload; nothing more is sent.
    mUploading = false;
    mAwaitingCapabilities = false;
    WaitTimer.stop();
    QDialog::closeEvent(e);
}

void TfrmSoundUpload::FormActivate() {
    {
        // The blocker stops the index change from sending a request, so the call below sends
        // exactly one.
        const QSignalBlocker block(cmbPurpose);
        cmbPurpose->setCurrentIndex(0);
    }
    cmbPurposeChange();
}

void TfrmSoundUpload::cmbPurposeChange() {
    // Changing the slot is ignored during an upload, whose slot is fixed in mUploadSlot.
    if (mUploading) return;
    // A device that took the amplifier's place is not asked.
    if (mGone) {
        TellAmplifierGone(kUploadCaption, kReopenHint);
        return;
    }
    txtMemoryAvailable->clear();
    // Marking the formats unknown keeps Browse and Upload disabled until the new reply arrives.
    mPCMFormatsKnown = false;
    UpdateControls();
    const int slot = cmbPurpose->currentIndex() + 1;
    Send(cmdPCMCapabilities, {(mSerialNumber >> 8) & 0xFF, mSerialNumber & 0xFF, slot});
    mAwaitingCapabilities = true;
    StartWait();
}

void TfrmSoundUpload::DiscardFile() {
    // Resets the source and the converted data, so Upload stays disabled until a new file
    // converts.
    mSource = TWaveFile{};
    mHaveSource = false;
    mDestWaveData.clear();
    txtMemoryRequired->clear();
    UpdateControls();
}

void TfrmSoundUpload::btnSelectFileClick() {
    if (mUploading) return;
    DiscardFile();
    const QString path = platform::GetOpenFileName(
        QStringLiteral("Upload sound"), QStringLiteral("Wave files (*.wav)|*.wav|All files (*.*)|*.*"));
    if (path.isEmpty()) return;
    txtFilename->setText(path);
    TWaveFile wave;
    QString error;
    // A readable file that has no data or no frames is rejected with its own message.
    if (ReadWaveFile(path, wave, error) && (wave.Data.isEmpty() || wave.Frames <= 0)) {
        error = path + QStringLiteral(" does not contain sound data.");
    }
    if (!error.isEmpty()) {
        // On any error the file name is cleared and the dialog is left with no source.
        txtFilename->clear();
        platform::ShowMessageBox(error, QString(), platform::MsgIcon::None, platform::MB_OK);
        return;
    }
    mSource = std::move(wave);
    mHaveSource = true;

    // The formats both the amplifier and the file allow, sorted by name.
    QList<int> offered = OfferedPcmCodes(mSource.Format, mPCMFormats);
    // The preselected code is chosen before sorting and found again by its item data; a code of 0
    // leaves nothing selected, so Upload stays off.
    const int preselected = PreselectPcmCode(offered);
    std::sort(offered.begin(), offered.end(),
              [](int a, int b) { return PcmFormatName(a) < PcmFormatName(b); });
    {
        const QSignalBlocker block(cmbFormat);
        cmbFormat->clear();
        for (int code : offered)
            cmbFormat->addItem(PcmFormatName(code), code);
        cmbFormat->setCurrentIndex(preselected ? cmbFormat->findData(preselected) : -1);
    }
    // The format combo stays disabled until the first file has filled it.
    mFormatBoxUsed = true;
    cmbFormatChange();
}

int TfrmSoundUpload::SelectedCode() const {
    // Returns 0 when no item is selected, which PcmFormat has no entry for in the checks below.
    return cmbFormat->currentIndex() < 0 ? 0 : cmbFormat->currentData().toInt();
}

void TfrmSoundUpload::cmbFormatChange() {
    if (mUploading) return;
    txtMemoryRequired->clear();
    mDestWaveData.clear();
    const int code = SelectedCode();
    const TPcmFormat* f = PcmFormat(code);
    if (!f || !mHaveSource) {
        UpdateControls();
        return;
    }
    // Derives the header from the chosen format; for example 8000 Hz 16-bit mono gives a
    // BlockAlign of 2 and an AvgBytesPerSec of 16000.
    mDestWaveFormat = TWaveFormat{};
    mDestWaveFormat.FormatTag = kWaveFormatPcm;
    mDestWaveFormat.Channels = uint16_t(f->Channels);
    mDestWaveFormat.SamplesPerSec = uint32_t(f->Rate);
    mDestWaveFormat.BlockAlign = uint16_t(f->Channels * f->Bits / 8);
    mDestWaveFormat.AvgBytesPerSec = uint32_t(f->Rate) * mDestWaveFormat.BlockAlign;
    mDestWaveFormat.BitsPerSample = uint16_t(f->Bits);
    mDestWaveData = ConvertWaveToCode(mSource, code);
    // An empty conversion result counts as a failure and leaves Upload disabled.
    if (mDestWaveData.isEmpty()) {
        UpdateControls();
        platform::ShowMessageBox(QStringLiteral("Unable to convert the wav file to the selected format."),
                                 QStringLiteral("Format conversion failed"), platform::MsgIcon::Warning,
                                 platform::MB_OK);
        return;
    }
    if (IsEightBitMono(*f)) TrimLeadingConstant(mDestWaveData);
    txtMemoryRequired->setText(KB(mDestWaveData.size()));
    UpdateControls();
}

void TfrmSoundUpload::btnOKClick() {
    if (mUploading || mDestWaveData.isEmpty()) return;
    const int code = SelectedCode();
    const TPcmFormat* f = PcmFormat(code);
    if (!f) return;
    QByteArray clip = mDestWaveData;
    // A clip larger than the reported memory is only sent if the user agrees, and then it is cut
    // to fit that memory.
    if (clip.size() > qint64(mMemorySize)) {
        if (platform::ShowMessageBox(QStringLiteral("The file is too large. Continue anyway?"),
                                     QStringLiteral("Sound upload"), platform::MsgIcon::Question,
                                     platform::MB_YESNO) != platform::MB_YES)
            return;
        qint64 limit = mMemorySize;
        // An 8-bit mono clip ends at a crossing of the mid level, not in a click.
        if (IsEightBitMono(*f) && limit <= INT_MAX) limit = CutAtZeroCrossing(clip, int(limit), f->Rate);
        clip.truncate(limit);
    }
    QString error;
    if (!CheckSoundClipLength(clip.size(), error)) {
        platform::ShowMessageBox(error, QStringLiteral("Sound upload"), platform::MsgIcon::Error,
                                 platform::MB_OK);
        return;
    }
    // The connection and the amplifier's identity are checked last, just before any state changes.
    if (!GetConnected()) {
        platform::ShowMessageBox(QStringLiteral("There is no connection to the amplifier."), kUploadCaption,
                                 platform::MsgIcon::Error, platform::MB_OK);
        return;
    }
    if (mGone || !mOpened.Current()) {
        TellAmplifierGone(kUploadCaption, kReopenHint);
        return;
    }
    // The upload works on its own copy, with the slot and code fixed for its whole run.
    mUploadData = clip;
    mUploadSlot = cmbPurpose->currentIndex() + 1;
    mUploadCode = code;
    mPageSoundPos = 0;
    mUploading = true;
    mAwaitingCapabilities = false;
    // The bar range is capped at INT_MAX, while the value computation in SendNextChunk still
    // scales by the real total.
    ProgressBar->setRange(0, int(std::min<qint64>(clip.size(), INT_MAX)));
    ProgressBar->setValue(0);
    ProgressBar->show();
    UpdateControls();
    StartWait();
    SendNextChunk();
}

void TfrmSoundUpload::btnDeleteClick() {
    // The slot menu opens at the mouse pointer, and its items call mnuDeleteSoundClick.
    mnuDelete->popup(QCursor::pos());
}

void TfrmSoundUpload::mnuDeleteSoundClick(int slot) {
    if (mUploading) return;
    if (mGone || !mOpened.Current()) {
        TellAmplifierGone(kUploadCaption, kReopenHint);
        return;
    }
    // The delete request carries the slot and a trailing 1; it is followed by a new capability
    // request for the slot in the Purpose box.
    Send(cmdDeleteSound, {(mSerialNumber >> 8) & 0xFF, mSerialNumber & 0xFF, slot, 1});
    cmbPurposeChange();
}

void TfrmSoundUpload::btnCancelClick() {
    // close() runs closeEvent, which ends any wait, and the dialog is then deleted.
    close();
}

void TfrmSoundUpload::UpdateControls() {
    const bool idle = !mUploading;
    // Browse needs an idle dialog, a present amplifier and a known non-empty format mask; Upload
    // also needs converted data.
    const bool canBrowse = idle && !mGone && mPCMFormatsKnown && mPCMFormats != 0;
    btnSelectFile->setEnabled(canBrowse);
    btnOK->setEnabled(canBrowse && !mDestWaveData.isEmpty());
    cmbFormat->setEnabled(idle && mFormatBoxUsed);
    cmbPurpose->setEnabled(idle);
    btnDelete->setEnabled(idle);
}

// ---------------------------------------------------------------------------

void InstallAudioUpload() {
    // The zone is set before show(), because the first show sends the capability request addressed
    // by ZoneByte.
    TAmpCtrlMainForm::Hooks().OpenAudioUpload = [](TAmpCtrlMainForm* owner, quint16 serial, int zone) {
        auto* w = new TfrmSoundUpload(owner, owner ? owner->mBusComms : nullptr, serial);
        w->SetZone(zone);
        w->show();
    };
}

} // namespace zcs
