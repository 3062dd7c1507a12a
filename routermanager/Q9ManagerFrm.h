#pragma once
// Main window of the router manager: a bus form that owns its link to the
// router and runs the router's request protocol. Pages: Log, Firmware update,
// Memory management, Settings. Without a router the status bar says "No
// connection" (or names the port another program holds, tried again every
// 2 s, or the port that could not be opened and why) and every button that
// needs one is greyed out.
//
// The protocol names no router (no serial number or address in its device
// information), so a router put in place of another on the same port is
// told apart only as a new connection (RouterConnection). What the window
// read from a router (the object list, the Settings page, the firmware
// version the user confirmed) acts on that connection only: a wait ends when
// it goes, and nothing read from one router is written to another.
#include "devlink/TavexBusForm.h"
#include "routermanager/Q9Protocol.h"
#include "routermanager/Q9Settings.h"

#include <QMainWindow>
#include <memory>

class QMenu;
namespace platform {
class TAtomicFile;
}
class QTimer;
class QWidget;
class TfrmEthernet232Routing;

namespace Ui {
class TfrmQ9Manager;
}

class TfrmQ9Manager : public QMainWindow, public TTavexBusForm, public q9::TQ9DecoderSink {
    Q_OBJECT
public:
    explicit TfrmQ9Manager(QWidget* parent = nullptr);
    ~TfrmQ9Manager() override;

    // --- bus form
    bool ProcessRawData(QByteArray& data) override;
    // Re-check of the connection (posted after device changes and by the link
    // after a worker failure).
    void WMRecheckConnection() override;

    // A device came or went: posts one re-check unless one is already posted.
    void WMDeviceChange();
    // The link connected, lost its device or let go of a port where no
    // router answered.
    void ConnectionChange() override { UpdateConnectionState(); }

    // Status bar text; returns the previous one.
    QString ShowStatus(const QString& status);
    // Hands the bytes to the link once it has finished sending (at most 500 ms).
    void SendRaw(const QByteArray& bytes);
    // Waits while an exchange runs; false after `timeout` ms of silence.
    bool WaitForResponse(uint32_t timeout);
    // The link's error event: the text goes to the status bar.
    void CommsError(const QString& text, bool& handled);
    void UpdateConnectionState();
    // The router restarts (new firmware, new settings): the link lets go of it
    // and the window shows it disconnected.
    void RouterRestarting();

    // How an upload ended: not sent at all, answered by the router (its
    // status in CommsStatus), or sent without an answer (a time-out or a lost
    // connection: the router may have taken it).
    enum class TUploadEnd { NotSent, Answered, NoAnswer };
    // Uploads an object and waits for the router's status (result in CommsStatus).
    TUploadEnd UploadObject(uint16_t id, uint8_t objectType, const QByteArray& data);
    bool FetchDeviceInfo();
    void RequestSettings();
    void ProcessSettings(const QByteArray& object);

    q9::TQ9ReplyDecoder& Decoder() { return mDecoder; }
    q9::TRoutingRecords RoutingRecords = q9::DefaultRoutingRecords();
    TfrmEthernet232Routing* RoutingDialog() const { return mRoutingDialog; }
    QMenu* PopupMenuLoggingOptions() const { return mPopupMenuLoggingOptions; }

    // --- decoder sink
    void AddObjectItem(uint8_t type, uint16_t id, uint32_t size, bool valid) override;
    void AppendFragmentLine(const QString& line) override;
    void ReportStatus(const QString& text) override { ShowStatus(text); }
    void ShowRouterError(const QString& text) override;
    void SetBusyCursor(bool busy) override;
    void SetProgressMax(int max) override;
    void SetProgress(int position) override;
    bool WriteDownloadData(const QByteArray& data) override;
    void DownloadFinished(bool success) override;
    void SettingsReceived(const QByteArray& object) override { ProcessSettings(object); }
    void LogTextReceived(const QByteArray& text) override;

    // The log text as shown: control characters other than CR and LF become
    // '#' and their decimal code.
    static QString RenderLogText(const QByteArray& text);

    // The connection to the router the window talks over: the link's
    // transport generation while a router is connected, 0 without one. It
    // changes with every loss and every new connection.
    quint64 RouterConnection() const;

private:
    void LogPollTimerTimer();
    void TimerSettingsDownloadTimer();
    void WMUSBConnect();
    void WMListObjects();
    void PageControlChange(int index);
    void SetRequestButtonsEnabled(bool enabled);
    // The link is up to a router.
    bool RouterConnected() const;
    // True with a router; otherwise shows "No connection" and is false.
    bool RequireConnection();
    void AbortDownload();
    // True while the object list was read over the connection there is now;
    // otherwise empties it and says to list again.
    bool ObjectListIsCurrent();
    // A connection went or came: what ran or was read on the one before ends
    // (the exchange waited for, a download, the object list).
    void EndExchanges();
    // Reads the router's settings into the Settings page (device information
    // first: old firmware has none).
    void ReadSettingsPage();
    // The Settings page's values as the program starts.
    void ShowDefaultSettings();
    // True while the link still reaches the router of `connection`;
    // otherwise says so in a box (`what` was not sent).
    bool StillConnectedTo(quint64 connection, const QString& what, const QString& caption);

    void btnClearClick();
    void btnMemUsageClick();
    void btnLoggingOptionsClick();
    void btnListObjectsClick();
    void btnDownloadClick();
    void btnUploadClick();
    void btnDeleteClick();
    void btnListFragmentsClick();
    void btnBulkEraseClick();
    void btnMemTestClick();
    void btnFirmwareFileClick();
    void btnLGAFirmwareFileClick();
    void optUpdateFirmwareClick();
    void btnUpdateClick();
    void optIPClick();
    void optGetInternetTimeClick();
    void btnEthernet232RoutingClick();
    void btnSettingsUpdateClick();

    std::unique_ptr<Ui::TfrmQ9Manager> ui;
    q9::TQ9ReplyDecoder mDecoder{*this};
    bool mInWMUSBConnect = false;
    bool mPostNewWMUSBConnect = false;
    bool mBusy = false;         // the hourglass cursor is shown
    bool mChangingPage = false; // page switched by the program, not the user
    uint32_t mLogRequestTime = 0;
    std::unique_ptr<platform::TAtomicFile> fs; // file of a running object download
    quint64 mShownConnection = 0;              // the connection the window last applied
    quint64 mObjectListConnection = 0;         // the connection the object list was read from
    // The connection whose settings the Settings page shows; 0 while it shows
    // the defaults.
    quint64 mSettingsConnection = 0;
    QString mClipboardText;
    QTimer* LogPollTimer = nullptr;
    QTimer* TimerSettingsDownload = nullptr;
    // While another program holds the router's port: the next try.
    QTimer* HeldPortRetryTimer = nullptr;
    QMenu* mPopupMenuLoggingOptions = nullptr;
    TfrmEthernet232Routing* mRoutingDialog = nullptr;
};
