/*
 * Main window of the router manager: it finds and watches the router over the bus link, sends
 * requests for the log, the object memory, the firmware update and the settings, and shows the
 * answers that the decoder passes back through the sink methods. Each request sets the decoder's
 * command state before sending. A blocking caller then waits in WaitForResponse until the decoder
 * clears that state, the time runs out or the connection changes. Every open of the router's port
 * has its own generation number, and UpdateConnectionState, the object list and the update steps
 * compare these numbers so that nothing meant for one router reaches another. Device changes are
 * gathered into one posted re-check.
 */
#include "routermanager/Q9ManagerFrm.h"

#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/FileIO.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "routermanager/Ethernet232RoutingFrm.h"
#include "routermanager/Q9Defs.h"
#include "routermanager/ui_Q9ManagerFrm.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>

using namespace q9;

namespace {
// A re-check is already posted (one for the whole program, as device changes
// are).
bool gWMUSBConnectPosted = false;

// Per-user registry key where the last chosen firmware and LGA firmware paths are read at start
// and written on each update.
const QString kRegistryKey = QStringLiteral("\\SOFTWARE\\Tavex\\Q9");
const QString kFirmwareFilter = QStringLiteral("Firmware|*.fw|All files|*.*");
const QString kLGAFirmwareFilter = QStringLiteral("LGA Firmware|*.rbf|All files|*.*");
const QString kSelectFirmwareTitle = QStringLiteral("Select firmware file");
// Status text shown when a request finds no router, and when no port failure explains why there is
// none.
const QString kNoConnection = QStringLiteral("No connection");

// Given to ExpectAnswer after every send: the time the router has to answer before its port is
// given up.
constexpr uint32_t kRouterAnswerMs = 5000;

// Bounds of the log poll interval: 50 ms right after log text has come, doubling on each poll up
// to 500 ms while the log is quiet.
constexpr int kLogPollMinMs = 50;
constexpr int kLogPollMaxMs = 500;
// A log read that has waited this long is given up and asked again.
constexpr uint32_t kLogReadStaleMs = 1000;

// Reads a whole firmware or object file; false with the reason (the system's,
// or the size limit) when it cannot be read or is larger than any firmware.
bool ReadWholeFile(const QString& path, QByteArray& data, QString& error) {
    // The size limit is platform::MaxProgramFileSize for every file read here, whether firmware,
    // LGA firmware or an uploaded object.
    return platform::ReadFileLimited(path, platform::MaxProgramFileSize, data, error);
}

// Decimal text of a number in [0, max]; nullopt otherwise.
std::optional<long long> DecimalValue(const QString& text) {
    // The text is trimmed and read as base-10 only, so " 12 " gives 12 while "0x10" or "" give
    // nullopt. Range checks are left to the caller.
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}
} // namespace

// Builds the window, its timers and the logging menu, and wires every control. It then opens the
// bus link, shows the first connection state, creates the routing dialog once and restores the
// saved firmware paths.
TfrmQ9Manager::TfrmQ9Manager(QWidget* parent)
    : QMainWindow(parent), TTavexBusForm(), ui(std::make_unique<Ui::TfrmQ9Manager>()) {
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tavex-q9manager.png")));
    ui->txtSNTPServer->setText(QString::fromLatin1(kDefaultTimeServer));
    // Every control that has a tooltip keeps it on screen for 15 s.
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->toolTip().isEmpty()) w->setToolTipDuration(15000);

    // Starts at the slowest poll rate. It runs only while a router is connected (see
    // UpdateConnectionState).
    LogPollTimer = new QTimer(this);
    LogPollTimer->setObjectName(QStringLiteral("LogPollTimer"));
    LogPollTimer->setInterval(kLogPollMaxMs);
    connect(LogPollTimer, &QTimer::timeout, this, platform::Guard([this] { LogPollTimerTimer(); }));
    // Fires every 2 s while a settings download is pending. EndExchanges stops it.
    TimerSettingsDownload = new QTimer(this);
    TimerSettingsDownload->setObjectName(QStringLiteral("TimerSettingsDownload"));
    TimerSettingsDownload->setInterval(2000);
    connect(TimerSettingsDownload, &QTimer::timeout, this,
            platform::Guard([this] { TimerSettingsDownloadTimer(); }));
    // A port is one program's at a time: the router's port held by another
    // program is tried again every 2 s, so whichever starts first, the
    // router is reached once the other lets go.
    HeldPortRetryTimer = new QTimer(this);
    HeldPortRetryTimer->setObjectName(QStringLiteral("HeldPortRetryTimer"));
    HeldPortRetryTimer->setInterval(2000);
    HeldPortRetryTimer->setSingleShot(true);
    connect(HeldPortRetryTimer, &QTimer::timeout, this, platform::Guard([this] { WMDeviceChange(); }));

    mPopupMenuLoggingOptions = new QMenu(this);
    mPopupMenuLoggingOptions->setObjectName(QStringLiteral("PopupMenuLoggingOptions"));
    // Each entry becomes a menu action that sends its log-control request when chosen, through
    // SendRaw, which refuses the request when there is no router.
    const std::pair<const char*, TQ9LogControl> logOptions[] = {
        {"Enable communications logging", LogEnableComms},
        {"Enable communications logging (binary)", LogEnableCommsBinary},
        {"Disable communications logging", LogDisableComms},
    };
    for (const auto& logOption : logOptions) {
        const TQ9LogControl option = logOption.second;
        QAction* a = mPopupMenuLoggingOptions->addAction(QString::fromLatin1(logOption.first));
        connect(a, &QAction::triggered, this,
                platform::Guard([this, option] { SendRaw(BuildLogControlRequest(option)); }));
    }

    connect(ui->btnClose, &QPushButton::clicked, this, platform::Guard(this, &QWidget::close));
    connect(ui->btnClear, &QPushButton::clicked, this, platform::Guard([this] { btnClearClick(); }));
    connect(ui->btnMemUsage, &QPushButton::clicked, this, platform::Guard([this] { btnMemUsageClick(); }));
    connect(ui->btnLoggingOptions, &QPushButton::clicked, this,
            platform::Guard([this] { btnLoggingOptionsClick(); }));
    connect(ui->btnListObjects, &QPushButton::clicked, this,
            platform::Guard([this] { btnListObjectsClick(); }));
    connect(ui->btnDownload, &QPushButton::clicked, this, platform::Guard([this] { btnDownloadClick(); }));
    connect(ui->btnUpload, &QPushButton::clicked, this, platform::Guard([this] { btnUploadClick(); }));
    connect(ui->btnDelete, &QPushButton::clicked, this, platform::Guard([this] { btnDeleteClick(); }));
    connect(ui->btnListFragments, &QPushButton::clicked, this,
            platform::Guard([this] { btnListFragmentsClick(); }));
    connect(ui->btnBulkErase, &QPushButton::clicked, this, platform::Guard([this] { btnBulkEraseClick(); }));
    connect(ui->btnMemTest, &QPushButton::clicked, this, platform::Guard([this] { btnMemTestClick(); }));
    connect(ui->btnFirmwareFile, &QToolButton::clicked, this,
            platform::Guard([this] { btnFirmwareFileClick(); }));
    connect(ui->btnLGAFirmwareFile, &QToolButton::clicked, this,
            platform::Guard([this] { btnLGAFirmwareFileClick(); }));
    connect(ui->optUpdateFirmware, &QCheckBox::clicked, this,
            platform::Guard([this] { optUpdateFirmwareClick(); }));
    connect(ui->optUpdateLGAFirmware, &QCheckBox::clicked, this,
            platform::Guard([this] { optUpdateFirmwareClick(); }));
    connect(ui->btnUpdate, &QPushButton::clicked, this, platform::Guard([this] { btnUpdateClick(); }));
    connect(ui->optDHCP, &QRadioButton::toggled, this, platform::Guard([this] { optIPClick(); }));
    connect(ui->optStaticIP, &QRadioButton::toggled, this, platform::Guard([this] { optIPClick(); }));
    connect(ui->optGetInternetTime, &QCheckBox::toggled, this,
            platform::Guard([this] { optGetInternetTimeClick(); }));
    connect(ui->btnEthernet232Routing, &QPushButton::clicked, this,
            platform::Guard([this] { btnEthernet232RoutingClick(); }));
    connect(ui->btnSettingsUpdate, &QPushButton::clicked, this,
            platform::Guard([this] { btnSettingsUpdateClick(); }));
    connect(ui->PageControl, &QTabWidget::currentChanged, this,
            platform::Guard([this](int i) { PageControlChange(i); }));
    // Runs both handlers once so that the enabled state of the IP and time-server controls matches
    // the loaded form before the user touches them.
    optIPClick();
    optGetInternetTimeClick();

    // The link to the first router found; it connects at once when one is there.
    new TTavexBusComms(USBInterface, TCommsDeviceTypes{RouterDevice}, QString(), this);
    // mBusComms may still be null after the link is created, so the error handler is attached only
    // when it is set. Link errors then go to the status line.
    if (mBusComms)
        mBusComms->SetOnError([this](const QString& text, bool& handled) { CommsError(text, handled); });
    UpdateConnectionState();

    // Every device change posts at most one re-check (see WMDeviceChange).
    connect(platform::DeviceMonitor::Instance(), &platform::DeviceMonitor::DeviceChanged, this,
            platform::Guard([this] { WMDeviceChange(); }));

    // The dialog is kept for the window's lifetime and edits RoutingRecords through the reference
    // it is given.
    mRoutingDialog = new TfrmEthernet232Routing(RoutingRecords, this);

    platform::TRegistryKey key(platform::RegistryScope::CurrentUser, kRegistryKey);
    if (key.Exists()) {
        ui->txtFirmwareFile->setText(key.ReadString(QStringLiteral("FirmwareFilename")));
        ui->txtLGAFirmwareFile->setText(key.ReadString(QStringLiteral("LGAFirmwareFilename")));
    }

    // Centres the window on the available area of its screen.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// The order matters. The partly written download file is discarded, the override cursor is
// released and only then is the link closed.
TfrmQ9Manager::~TfrmQ9Manager() {
    // A re-check posted to this window goes with it.
    gWMUSBConnectPosted = false;
    AbortDownload();
    SetBusyCursor(false);
    Disconnect(); // leave the link while this window can still be called
}

// ---------------------------------------------------------------------------
// Connection

void TfrmQ9Manager::WMDeviceChange() {
    // Any number of device changes before the re-check runs collapse into one posted call.
    // WMUSBConnect clears the flag when it starts.
    if (gWMUSBConnectPosted) return;
    gWMUSBConnectPosted = true;
    PostRecheckConnection();
}

void TfrmQ9Manager::WMRecheckConnection() {
    WMUSBConnect();
}

// Checks the connections and refreshes the state only when CheckConnections reports a change. A
// call that arrives while a check is still running is not nested. It is remembered in
// mPostNewWMUSBConnect and posted again once the running check has finished.
void TfrmQ9Manager::WMUSBConnect() {
    gWMUSBConnectPosted = false;
    if (mInWMUSBConnect) {
        mPostNewWMUSBConnect = true;
        return;
    }
    mInWMUSBConnect = true;
    if (mBusComms && mBusComms->CheckConnections()) UpdateConnectionState();
    mInWMUSBConnect = false;
    if (mPostNewWMUSBConnect) {
        mPostNewWMUSBConnect = false;
        PostRecheckConnection();
    }
}

bool TfrmQ9Manager::RouterConnected() const {
    // Connected is not enough: the device on the link must also be of type RouterDevice.
    return mBusComms && mBusComms->GetConnected() && mBusComms->GetConnectedUSBDeviceType() == RouterDevice;
}

quint64 TfrmQ9Manager::RouterConnection() const {
    // Every open of the router's port is a transport of its own generation.
    return RouterConnected() ? mBusComms->TransportGeneration() : 0;
}

// Drops everything in progress: the pending decoder command, the settings-download timer, the busy
// cursor, the object list and any download file.
void TfrmQ9Manager::EndExchanges() {
    mDecoder.SetCommsCommand(q9::NoCommsCommand);
    TimerSettingsDownload->stop();
    SetBusyCursor(false);
    ui->lstObjects->clear();
    AbortDownload();
}

// Marks the link as down and clears mForceRawProcessing, so the router restarting with new
// firmware is treated as a new connection when it comes back.
void TfrmQ9Manager::RouterRestarting() {
    if (mBusComms) {
        mBusComms->SetConnected(false);
        mBusComms->mForceRawProcessing = false;
    }
    UpdateConnectionState();
}

// Shows the current link state and compares it with the generation shown last time. While
// connected, the connection token is sent again on each call and log polling runs. The Settings
// page is left for the Log page, with mChangingPage raised only while setCurrentWidget emits its
// page change. While disconnected, the reason is shown and every exchange is ended. In both cases
// the decoder's device information is reset.
void TfrmQ9Manager::UpdateConnectionState() {
    const quint64 connection = RouterConnection();
    const bool changed = connection != mShownConnection;
    mShownConnection = connection;
    if (connection != 0) {
        // Another connection may be another router: nothing of the one
        // before goes on here.
        if (changed) EndExchanges();
        // The token is sent on every call while connected, not only when the connection is new.
        ShowStatus(QStringLiteral("Q9 connected."));
        mBusComms->SendRaw(QByteArray(kConnectToken, kConnectTokenLength));
        SetRequestButtonsEnabled(true);
        LogPollTimer->start();
        if (ui->PageControl->currentWidget() == ui->tabSettings) {
            mChangingPage = true;
            ui->PageControl->setCurrentWidget(ui->tabLog);
            mChangingPage = false;
        }
    } else {
        // A port the link could not have is named, with why; one held by
        // another program is tried again until it is free.
        const QString held = mBusComms ? mBusComms->PortHeldElsewhere() : QString();
        const QString refused = mBusComms ? mBusComms->PortOpenFailure() : QString();
        if (!held.isEmpty()) {
            ShowStatus(QStringLiteral("The Q9's port %1 is in use by another program.").arg(held));
            HeldPortRetryTimer->start();
        } else if (!refused.isEmpty()) {
            ShowStatus(TTavexBusComms::ErrorTextLine(refused));
        } else {
            ShowStatus(kNoConnection);
        }
        LogPollTimer->stop();
        SetRequestButtonsEnabled(false);
        EndExchanges();
    }
    mDecoder.ResetDeviceInfo();
}

// Every button whose handling needs the router: without one they are greyed
// out beside the status "No connection", never clicks that do nothing.
void TfrmQ9Manager::SetRequestButtonsEnabled(bool enabled) {
    // Update needs a router and at least one of the two firmware boxes checked.
    ui->btnUpdate->setEnabled(enabled &&
                              (ui->optUpdateFirmware->isChecked() || ui->optUpdateLGAFirmware->isChecked()));
    for (QPushButton* b :
         {ui->btnListObjects, ui->btnListFragments, ui->btnDelete, ui->btnBulkErase, ui->btnMemTest,
          ui->btnMemUsage, ui->btnLoggingOptions, ui->btnDownload, ui->btnUpload, ui->btnSettingsUpdate})
        b->setEnabled(enabled);
}

// Returns whether a router is there. When none is, the status line says so, and callers return
// without sending.
bool TfrmQ9Manager::RequireConnection() {
    if (RouterConnected()) return true;
    ShowStatus(kNoConnection);
    return false;
}

// Setting handled tells the link that the error has been reported, here on the status line.
void TfrmQ9Manager::CommsError(const QString& text, bool& handled) {
    ShowStatus(TTavexBusComms::ErrorTextLine(text));
    handled = true;
}

// Returns the message it replaced so a caller can put it back, as the LGA upload does.
QString TfrmQ9Manager::ShowStatus(const QString& status) {
    const QString previous = ui->StatusBar->currentMessage();
    ui->StatusBar->showMessage(status);
    return previous;
}

// ---------------------------------------------------------------------------
// Requests and waits

void TfrmQ9Manager::SendRaw(const QByteArray& bytes) {
    // A request that finds no router (a menu left open while the link went)
    // says so instead of vanishing.
    if (!RequireConnection()) return;
    // Waits up to 500 ms, in 10 ms sleeps without pumping events, for the previous send to finish,
    // then sends anyway.
    const uint32_t start = platform::GetTickCount();
    while (mBusComms->Sending() && platform::TicksSince(start, platform::GetTickCount()) < 500)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    mBusComms->SendRaw(bytes);
    // A router answers its requests (the log's at once, the others in its
    // log); a port where nothing comes back for 5 s is not the router's and
    // is left to other programs.
    mBusComms->ExpectAnswer(kRouterAnswerMs);
}

// Blocks while pumping events until the decoder clears its command, which means the answer is
// complete. It returns false, with a message, if the router connection changes or if more than
// `timeout` ms pass since the decoder's last receive time, which this function sets when the wait
// starts.
bool TfrmQ9Manager::WaitForResponse(uint32_t timeout) {
    const quint64 connection = RouterConnection();
    mDecoder.SetLastRX(platform::GetTickCount());
    while (mDecoder.CommsCommand() != q9::NoCommsCommand) {
        platform::SleepPumping(10);
        if (RouterConnection() != connection) {
            // The router went, or another took the link: the answer cannot
            // come. Said now, not when the time-out would have run out.
            if (RouterConnection() != mShownConnection) UpdateConnectionState();
            mDecoder.SetCommsCommand(q9::NoCommsCommand);
            SetBusyCursor(false);
            mDecoder.SetCommsStatus(Comm_Failure);
            platform::ShowMessageBox(
                QStringLiteral("The connection to the Q9 was lost while waiting for its response."),
                QStringLiteral("Error"), platform::MsgIcon::Warning);
            return false;
        }
        // The pumped events may have finished the answer, so this check comes before the time-out
        // test.
        if (mDecoder.CommsCommand() == q9::NoCommsCommand) break;
        if (platform::TicksSince(mDecoder.LastRX(), platform::GetTickCount()) > timeout) {
            mDecoder.SetCommsCommand(q9::NoCommsCommand);
            SetBusyCursor(false);
            mDecoder.SetCommsStatus(Comm_Failure);
            // Part of an answer may be waiting; it must not prefix the next one.
            if (mBusComms) mBusComms->FlushRawData();
            platform::ShowMessageBox(QStringLiteral("Timeout waiting for response."), QStringLiteral("Error"),
                                     platform::MsgIcon::Warning);
            return false;
        }
    }
    return true;
}

// Decoding errors thrown by the decoder are shown to the user instead of leaving the handler. The
// buffer is emptied and true is returned.
bool TfrmQ9Manager::ProcessRawData(QByteArray& data) {
    try {
        return mDecoder.ProcessRawData(data);
    } catch (const std::exception& e) {
        platform::ShowError(QString::fromLocal8Bit(e.what()));
        data.clear();
        return true;
    }
}

// Sends the upload header and then the data, and waits for the router's status. The wait grows
// with the size: for example, 100000 bytes give 100000 / 20 + 2000 = 7000 ms. NotSent means
// nothing went out (too large, or no router), NoAnswer means the wait failed, and Answered means
// the decoder finished the command, whatever status it set.
TfrmQ9Manager::TUploadEnd TfrmQ9Manager::UploadObject(uint16_t id, uint8_t objectType,
                                                      const QByteArray& data) {
    if (data.size() > kMaxObjectLength) {
        mDecoder.SetCommsStatus(Comm_Failure);
        platform::ShowMessageBox(QStringLiteral("The object is too large to upload."),
                                 QStringLiteral("Error"), platform::MsgIcon::Error);
        return TUploadEnd::NotSent;
    }
    // Only the router's status makes the upload a success; a wait that ends
    // otherwise (lost connection) leaves it failed.
    mDecoder.SetCommsStatus(Comm_Failure);
    if (!RequireConnection()) return TUploadEnd::NotSent; // no wait for an answer that cannot come
    mDecoder.SetCommsCommand(q9::UploadingObject);
    SetBusyCursor(true);
    SendRaw(BuildUploadHeader(id, objectType, data));
    SendRaw(data);
    return WaitForResponse(uint32_t(data.size() / 20 + 2000)) ? TUploadEnd::Answered : TUploadEnd::NoAnswer;
}

// True only if `connection` is a real one (non-zero) and is still the current one. Otherwise it
// tells the user that `what` was not sent.
bool TfrmQ9Manager::StillConnectedTo(quint64 connection, const QString& what, const QString& caption) {
    if (connection != 0 && RouterConnection() == connection) return true;
    platform::ShowMessageBox(
        QStringLiteral("The Q9 was disconnected or replaced meanwhile: %1 was not sent.").arg(what), caption,
        platform::MsgIcon::Warning);
    return false;
}

// Asks for the system information with a 1 s wait. The firmware version is then available from the
// decoder, and the result is read from the decoder's status, which starts as failure.
bool TfrmQ9Manager::FetchDeviceInfo() {
    mDecoder.SetCommsStatus(Comm_Failure);
    if (!RequireConnection()) return false;
    mDecoder.SetCommsCommand(q9::FetchingDeviceInfo);
    SendRaw(BuildRequest(usb_fetch_system_info));
    WaitForResponse(1000);
    return mDecoder.CommsStatus() == Comm_Success;
}

// ---------------------------------------------------------------------------
// Decoder sink

void TfrmQ9Manager::AddObjectItem(uint8_t type, uint16_t id, uint32_t size, bool valid) {
    // Columns hold the type with its suffix, the id, the size and the validity. btnDownloadClick
    // and btnDeleteClick parse the id back out of column 1.
    auto* item = new QTreeWidgetItem(ui->lstObjects);
    item->setText(0, QString::number(type) + ObjectTypeSuffix(type));
    item->setText(1, QString::number(id));
    item->setText(2, QString::number(size));
    item->setText(3, valid ? QStringLiteral("valid") : QStringLiteral("invalid"));
}

void TfrmQ9Manager::AppendFragmentLine(const QString& line) {
    // The clipboard receives the whole text gathered so far on each line, not just the new line.
    mClipboardText += line;
    QApplication::clipboard()->setText(mClipboardText);
}

void TfrmQ9Manager::ShowRouterError(const QString& text) {
    platform::ShowMessageBox(text, QStringLiteral("Error"), platform::MsgIcon::Error);
}

void TfrmQ9Manager::SetBusyCursor(bool busy) {
    // mBusy ensures that exactly one override cursor is pushed and popped, however many times busy
    // or idle is requested in a row.
    if (busy == mBusy) return;
    mBusy = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmQ9Manager::SetProgressMax(int max) {
    // The maximum is at least 1, because a QProgressBar with a 0..0 range shows a busy indicator
    // instead of a value.
    ui->ProgressBar->setRange(0, std::max(max, 1));
}

void TfrmQ9Manager::SetProgress(int position) {
    ui->ProgressBar->setValue(position);
}

bool TfrmQ9Manager::WriteDownloadData(const QByteArray& data) {
    // False when no download file is open or when the write fails.
    return fs && fs->Write(data);
}

void TfrmQ9Manager::DownloadFinished(bool success) {
    if (!fs) return;
    // A failed write (a full disk) is told with its reason; a failed download
    // leaves no file behind either way.
    if (success ? !fs->Commit() : (fs->Cancel(), fs->Failed())) {
        ShowStatus(QStringLiteral("Error downloading object"));
        platform::ShowMessageBox(QStringLiteral("Cannot write file ") + fs->FileName() + QStringLiteral("\r\n\r\n") +
                                     fs->Error(),
                                 QStringLiteral("Error"), platform::MsgIcon::Error);
    }
    fs.reset();
}

void TfrmQ9Manager::AbortDownload() {
    if (fs) DownloadFinished(false);
}

// Control bytes other than CR and LF become '#' and their decimal value, so a tab (9) shows as
// "#9". Every other byte maps to the character with the same code, as in Latin-1.
QString TfrmQ9Manager::RenderLogText(const QByteArray& text) {
    QString out;
    out.reserve(text.size());
    for (char c : text) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (b < 32 && b != 13 && b != 10)
            out += QLatin1Char('#') + QString::number(b);
        else
            out += QChar(b);
    }
    return out;
}

void TfrmQ9Manager::LogTextReceived(const QByteArray& text) {
    QString shown = RenderLogText(text);
    shown.remove(QLatin1Char('\r')); // line ends are LF in the memo
    QTextCursor c(ui->txtLog->document());
    c.movePosition(QTextCursor::End);
    c.insertText(shown);
    ui->txtLog->moveCursor(QTextCursor::End);
    // New text suggests more is coming, so polling returns to its fastest rate.
    LogPollTimer->setInterval(kLogPollMinMs);
}

// ---------------------------------------------------------------------------
// Log page

void TfrmQ9Manager::LogPollTimerTimer() {
    const TTPCommsCommand state = mDecoder.CommsCommand();
    if (state != q9::NoCommsCommand && state != q9::ReadingLog && state != q9::ReadingLogHeader) return;
    if (ui->PageControl->currentWidget() != ui->tabLog) return;
    const uint32_t now = platform::GetTickCount();
    if (state != q9::NoCommsCommand) {
        // A read is still pending: never ask twice, unless it is stale.
        if (platform::TicksSince(mLogRequestTime, now) <= kLogReadStaleMs) return;
        if (mBusComms) mBusComms->FlushRawData();
    }
    mDecoder.SetCommsCommand(q9::ReadingLogHeader);
    mLogRequestTime = now;
    SendRaw(BuildRequest(usb_read_log));
    LogPollTimer->setInterval(std::min(LogPollTimer->interval() * 2, kLogPollMaxMs));
}

void TfrmQ9Manager::btnClearClick() {
    ui->txtLog->clear();
}

void TfrmQ9Manager::btnMemUsageClick() {
    SendRaw(BuildLogControlRequest(LogMemoryUsage));
}

void TfrmQ9Manager::btnLoggingOptionsClick() {
    if (!RequireConnection()) return;
    mPopupMenuLoggingOptions->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------
// Memory management page

void TfrmQ9Manager::btnListObjectsClick() {
    // Queued, so the listing starts only after the click handler has returned.
    QMetaObject::invokeMethod(
        this, [this] { WMListObjects(); }, Qt::QueuedConnection);
}

void TfrmQ9Manager::WMListObjects() {
    if (!RequireConnection()) return;
    ui->lstObjects->clear();
    // Remembers which connection the rows come from, for ObjectListIsCurrent.
    mObjectListConnection = RouterConnection();
    mDecoder.SetCommsCommand(q9::EnumeratingObjects);
    SetBusyCursor(true);
    SendRaw(BuildRequest(usb_enumerate_objects));
}

// The object list belongs to the connection it was read from: its rows are
// no other router's objects.
bool TfrmQ9Manager::ObjectListIsCurrent() {
    // An empty list cannot be stale and counts as current.
    if (ui->lstObjects->topLevelItemCount() == 0 || mObjectListConnection == RouterConnection()) return true;
    ui->lstObjects->clear();
    ShowStatus(QStringLiteral("The object list was read from a Q9 that was disconnected or replaced since: "
                              "list the objects again."));
    return false;
}

// Downloads the selected object into a file the user names. The file is written atomically and
// committed or dropped in DownloadFinished. The request goes out only if the router that listed
// the object is still connected after the save dialog.
void TfrmQ9Manager::btnDownloadClick() {
    if (!RequireConnection()) return;
    if (!ObjectListIsCurrent()) return;
    QTreeWidgetItem* item = ui->lstObjects->currentItem();
    if (!item || !item->isSelected()) {
        ShowStatus(QStringLiteral("Select an object to download first."));
        return;
    }
    const quint64 connection = mObjectListConnection;
    QString typeText = item->text(0);
    // Only the text before " - " is kept. For example, id 12 with type text "3 - x" proposes
    // "ObjectID_12.Type_3".
    typeText.truncate(typeText.indexOf(QStringLiteral(" - ")) < 0 ? typeText.size()
                                                                  : typeText.indexOf(QStringLiteral(" - ")));
    const QString proposed =
        QStringLiteral("ObjectID_") + item->text(1) + QStringLiteral(".Type_") + typeText;
    const uint16_t id = uint16_t(item->text(1).toUInt());
    const QString path = platform::GetSaveFileName(QStringLiteral("Download object"),
                                                   QStringLiteral("All files|*.*"), proposed);
    if (path.isEmpty()) return;
    // The dialog let the link move on meanwhile.
    if (!StillConnectedTo(connection, QStringLiteral("the download request"),
                          QStringLiteral("Download object")))
        return;
    // A download still open from before is finished as failed before this one takes fs.
    AbortDownload();
    auto file = std::make_unique<platform::TAtomicFile>(path);
    if (!file->Open()) {
        platform::ShowMessageBox(QStringLiteral("Cannot create file ") + path + QStringLiteral("\r\n\r\n") +
                                     file->Error(),
                                 QStringLiteral("Error"), platform::MsgIcon::Error);
        return;
    }
    fs = std::move(file);
    mDecoder.SetCommsCommand(q9::DownloadObject_status);
    if (mBusComms) mBusComms->SendRaw(BuildDownloadRequest(id));
}

// Uploads a chosen file as an object whose id and type the user types in. Each value must be
// decimal and in range. The router must be the same one that was connected when the dialogs
// opened.
void TfrmQ9Manager::btnUploadClick() {
    if (!RequireConnection()) return;
    const quint64 connection = RouterConnection();
    const QString path = platform::GetOpenFileName(kSelectFirmwareTitle, kFirmwareFilter);
    if (path.isEmpty()) return;
    QByteArray data;
    QString error;
    if (!ReadWholeFile(path, data, error)) {
        platform::ShowMessageBox(QStringLiteral("Cannot read file ") + path + QStringLiteral("\r\n\r\n") + error,
                                 QStringLiteral("Error"), platform::MsgIcon::Error);
        return;
    }
    QTreeWidgetItem* item = ui->lstObjects->currentItem();
    // Pre-filled with the id of the selected row, if any.
    QString idText = item ? item->text(1) : QString();
    if (!platform::InputQuery(QStringLiteral("Upload object"), QStringLiteral("Enter the object ID:"),
                              idText))
        return;
    const auto id = DecimalValue(idText);
    if (!id) return;
    // -1 is refused by the range check below, so the user must type a type.
    QString typeText = QStringLiteral("-1"); // the list items carry no image index
    if (!platform::InputQuery(QStringLiteral("Upload object"), QStringLiteral("Enter the object type:"),
                              typeText))
        return;
    const auto type = DecimalValue(typeText);
    if (!type) return;
    // Out-of-range numbers would wrap onto other objects (the settings object).
    if (*id < 0 || *id > 0xFFFF) {
        platform::ShowMessageBox(QStringLiteral("The object ID must be between 0 and 65535."),
                                 QStringLiteral("Upload object"), platform::MsgIcon::Warning);
        return;
    }
    if (*type < 0 || *type > 0xFF) {
        platform::ShowMessageBox(QStringLiteral("The object type must be between 0 and 255."),
                                 QStringLiteral("Upload object"), platform::MsgIcon::Warning);
        return;
    }
    // The file chosen and the numbers typed were meant for the router the
    // dialogs were opened on.
    if (!StillConnectedTo(connection, QStringLiteral("the object"), QStringLiteral("Upload object"))) return;
    UploadObject(uint16_t(*id), uint8_t(*type), data);
}

// The row is removed at once, before the router answers the delete request.
void TfrmQ9Manager::btnDeleteClick() {
    if (!RequireConnection()) return;
    if (!ObjectListIsCurrent()) return;
    QTreeWidgetItem* item = ui->lstObjects->currentItem();
    if (!item || !item->isSelected()) {
        ShowStatus(QStringLiteral("Select an object to delete first."));
        return;
    }
    const uint16_t id = uint16_t(item->text(1).toUInt());
    delete item;
    mDecoder.SetCommsCommand(q9::DeletingObject);
    SetBusyCursor(true);
    SendRaw(BuildDeleteRequest(id));
}

void TfrmQ9Manager::btnListFragmentsClick() {
    if (!RequireConnection()) return;
    // The fragment lines of this listing replace whatever the clipboard held.
    mClipboardText.clear();
    QApplication::clipboard()->clear();
    mDecoder.SetCommsCommand(q9::EnumeratingFragments);
    SetBusyCursor(true);
    SendRaw(BuildRequest(usb_enumerate_fragments));
}

void TfrmQ9Manager::btnBulkEraseClick() {
    if (!RequireConnection()) return;
    mDecoder.SetCommsCommand(q9::ErasingAll);
    SetBusyCursor(true);
    // The erase reports its progress on a 0..100 scale.
    ui->ProgressBar->setRange(0, 100);
    SendRaw(BuildBulkEraseRequest());
}

void TfrmQ9Manager::btnMemTestClick() {
    if (!RequireConnection()) return;
    mDecoder.SetCommsCommand(q9::MemoryTest);
    SetBusyCursor(true);
    ui->ProgressBar->setRange(0, 100);
    ui->ProgressBar->setValue(0); // a new test starts from nothing, whatever the last one left
    ShowStatus(QString());        // and so does its result
    SendRaw(BuildRequest(usb_memory_test));
}

// ---------------------------------------------------------------------------
// Firmware update page

void TfrmQ9Manager::btnFirmwareFileClick() {
    const QString path =
        platform::GetOpenFileName(kSelectFirmwareTitle, kFirmwareFilter, ui->txtFirmwareFile->text());
    if (!path.isEmpty()) ui->txtFirmwareFile->setText(path);
}

void TfrmQ9Manager::btnLGAFirmwareFileClick() {
    const QString path =
        platform::GetOpenFileName(kSelectFirmwareTitle, kLGAFirmwareFilter, ui->txtLGAFirmwareFile->text());
    if (!path.isEmpty()) ui->txtLGAFirmwareFile->setText(path);
}

void TfrmQ9Manager::optUpdateFirmwareClick() {
    // The list button's enabled state stands for "router connected", so toggling a firmware box
    // re-evaluates only whether Update can be clicked.
    SetRequestButtonsEnabled(ui->btnListObjects->isEnabled());
}

// Checks and reads every chosen file, then confirms the current firmware version with the user,
// asking again if the router changed meanwhile. The LGA firmware is uploaded before the main
// firmware, both to the same connection. After the firmware, the link is treated as restarting.
void TfrmQ9Manager::btnUpdateClick() {
    if (!RequireConnection()) return;
    const QString firmwareFile = ui->txtFirmwareFile->text();
    const QString lgaFile = ui->txtLGAFirmwareFile->text();
    const bool updateFirmware = ui->optUpdateFirmware->isChecked();
    const bool updateLGA = ui->optUpdateLGAFirmware->isChecked();
    // Nothing happens when neither path names an existing file.
    if (!QFileInfo::exists(firmwareFile) && !QFileInfo::exists(lgaFile)) return;

    {
        // The paths are saved before they are checked, so they are offered again next time even if
        // the update stops.
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, kRegistryKey);
        key.WriteString(QStringLiteral("FirmwareFilename"), firmwareFile);
        key.WriteString(QStringLiteral("LGAFirmwareFilename"), lgaFile);
        key.Flush();
    }

    // Every chosen file is read and checked before anything is sent, so a bad
    // file never leaves the router half updated.
    QByteArray firmware, lga;
    QString error;
    if (updateFirmware) {
        if (!ReadWholeFile(firmwareFile, firmware, error)) {
            platform::ShowMessageBox(QStringLiteral("Cannot read firmware file ") + firmwareFile +
                                         QStringLiteral("\r\n\r\n") + error,
                                     QStringLiteral("Firmware update"), platform::MsgIcon::Warning);
            return;
        }
        // The file must begin with kFirmwareSignature. Files shorter than four bytes are refused
        // without comparing.
        if (firmware.size() < 4 || !std::equal(std::begin(kFirmwareSignature), std::end(kFirmwareSignature),
                                               reinterpret_cast<const uint8_t*>(firmware.constData()))) {
            mDecoder.SetCommsStatus(Comm_Cancel);
            platform::ShowMessageBox(QStringLiteral("This file is not a valid firmware for the Q9"),
                                     QStringLiteral("Invalid firmware file"), platform::MsgIcon::Warning);
            return;
        }
    }
    if (updateLGA) {
        // An empty LGA file is refused as well. The reason is added only when the read itself gave
        // one.
        if (!ReadWholeFile(lgaFile, lga, error) || lga.isEmpty()) {
            platform::ShowMessageBox(QStringLiteral("Cannot read LGA firmware file ") + lgaFile +
                                         (error.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + error),
                                     QStringLiteral("Firmware update"), platform::MsgIcon::Warning);
            return;
        }
    }

    // The router the update is for: the one whose version the user
    // confirmed (or, for the LGA firmware alone, the one there now).
    quint64 connection = RouterConnection();
    // Repeats until the user's answer concerns the router that is still connected. A router that
    // leaves with no other in its place ends the update.
    while (updateFirmware) {
        connection = RouterConnection();
        if (!FetchDeviceInfo()) {
            platform::ShowMessageBox(QStringLiteral("Error fetching firmware version from Q9"),
                                     QStringLiteral("Error"), platform::MsgIcon::Warning);
            return;
        }
        const QString question =
            QStringLiteral(
                "Are you sure you want to update the firmware?\r\n\r\nCurrent firmware is version %1.%2")
                .arg(mDecoder.FirmwareVerMajor())
                .arg(mDecoder.FirmwareVerMinor());
        if (platform::ShowMessageBox(question, QStringLiteral("Firmware update"), platform::MsgIcon::Question,
                                     platform::MB_YESNO) != platform::MB_YES)
            return;
        if (RouterConnection() == connection) break;
        // The answer was about a router the link no longer reaches: nothing
        // is sent; the router there now is asked about in its turn.
        const bool another = RouterConnected();
        platform::ShowMessageBox(
            QStringLiteral(
                "The Q9 was disconnected or replaced while the question was open: nothing was sent.") +
                (another ? QStringLiteral("\r\n\r\nThe firmware version of the Q9 now connected is read, "
                                          "and you are asked again.")
                         : QString()),
            QStringLiteral("Firmware update"), platform::MsgIcon::Warning);
        if (!another) return;
    }

    if (updateLGA) {
        if (!StillConnectedTo(connection, QStringLiteral("the LGA firmware"),
                              QStringLiteral("Firmware upload")))
            return;
        const QString previous = ShowStatus(QStringLiteral("Uploading LGA firmware..."));
        mDecoder.SetCommsStatus(Comm_Success);
        // Success is judged from the decoder's status after the upload, not from its return value.
        UploadObject(kLGAFirmwareObjectID, kLGAFirmwareObjectType, lga);
        if (mDecoder.CommsStatus() != Comm_Success) {
            platform::ShowMessageBox(QStringLiteral("LGA firmware was not uploaded."),
                                     QStringLiteral("Firmware upload"), platform::MsgIcon::Warning);
            return;
        }
        ShowStatus(previous);
    }

    if (updateFirmware) {
        // Also after the LGA firmware: both go to one router.
        if (!StillConnectedTo(connection, QStringLiteral("the firmware"), QStringLiteral("Firmware upload")))
            return;
        ShowStatus(QStringLiteral("Uploading firmware..."));
        mDecoder.SetCommsStatus(Comm_Success);
        UploadObject(kFirmwareObjectID, kFirmwareObjectType, firmware);
        if (mDecoder.CommsStatus() != Comm_Success) {
            platform::ShowMessageBox(QStringLiteral("Firmware was not uploaded."),
                                     QStringLiteral("Firmware upload"), platform::MsgIcon::Warning);
            return;
        }
        // The router restarts with the new firmware.
        RouterRestarting();
        platform::ShowMessageBox(
            QStringLiteral(
                "Firmware successfully uploaded.\r\n\r\nPlease disconnect and re-connect the USB cable."),
            QStringLiteral("Firmware upload"), platform::MsgIcon::Information);
    }
}
