#pragma once
// The device link: one TTavexBusComms per open connection to one device over
// RS-232, USB (USB-serial or WinUSB) or TCP.
//
// Everything in this class runs on the GUI thread. Worker threads belong to the
// transports; they only move bytes and post events to the link's receiver
// object (see TavexBusForm.h), which forwards them to the owner form, whose
// TTavexBusForm base calls back into the link (RXEvent, CheckConnections).
//
// Transport seam
// --------------
// The link knows its open device only through a TBusTransport (below). Each
// opening path of SetDevicePath asks the transport factory of its kind:
//   TransportSerial - serial port or USB-serial virtual COM port
//   TransportTCP    - TCP client to the amplifier
//   TransportWinUSB - WinUSB device (bulk pipes and vendor requests)
// The default factories are the real transports; tests replace a kind with
// SetTransportFactory (for example an in-memory transport). The USB device
// search that fills mUSBDevices is likewise a replaceable function
// (SetUSBDeviceSearch), used by SearchUSBDevices, SetSelectedDeviceTypes and
// CheckConnections.
//
// Lifetime: a link is created by a form (its owner and first user) with new and
// is deleted by TTavexBusForm::Disconnect when its last user leaves. When that
// happens while the link is delivering or waiting (a user leaving inside
// ProcessCommand), deletion is deferred until the outermost call returns.
#include "devlink/TavexGlobal.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <vector>

class TTavexBusComms;
class TTavexBusForm;
class TBusEventReceiver;

// Receive pipe ids (the parameter of RXEvent and of the receive event).
constexpr int PipeSerial = 0;
constexpr int PipeUSBData = 0x82;
constexpr int PipeUSBNotify = 0x83;

// Longest run of received command-line text without a line feed that is kept;
// a longer remainder is discarded (a device or wrong port sending binary data
// must not grow the buffer without end).
constexpr qsizetype MaxPendingLineBytes = 64 * 1024;

// How long the port of a USB-serial device may stay silent after a request
// its device answers before the link lets go of it (ExpectAnswer).
constexpr uint32_t PortAnswerTimeoutMs = 2000;

// Interface of the object that runs a USB object transfer. The link calls only
// USBCommandStatusChanged, on every status change after the one that
// registered the user, until the status returns to NoUSBCommand.
class TIUSBCommandUser {
public:
    virtual ~TIUSBCommandUser() = default;
    virtual void USBCommandProgress(TTavexBusComms* link, int position) = 0;
    virtual void USBCommandStatusChanged(TTavexBusComms* link, TUSBCommandStatus newStatus,
                                         TUSBCommandStatus oldStatus) = 0;
    virtual bool USBCommandData(TTavexBusComms* link, QByteArray& data) = 0;
};
#define TIUSBCommandUser_iid "{FD5833B0-874C-4136-B872-23C7DF98B61D}"
Q_DECLARE_INTERFACE(TIUSBCommandUser, TIUSBCommandUser_iid)

// Error event: receives every link error text first; set Handled to keep the
// link from showing its own message box.
using TCommsError = std::function<void(const QString& msg, bool& handled)>;

// One found USB device: its path (WinUSB device path, or the serial port name
// of a USB-serial device) and its kind.
struct TUSBDeviceEntry {
    QString Path;
    TCommsDeviceType Type = NoCommsDevice;
};
using TUSBDeviceList = QList<TUSBDeviceEntry>;

// ---------------------------------------------------------------------------
// Transport seam

// An open connection. Created by a factory when SetDevicePath opens a device,
// destroyed after Close() when the link closes it. Called on the GUI thread.
class TBusTransport {
public:
    explicit TBusTransport(TTavexBusComms& link) : mLink(link) {}
    virtual ~TBusTransport() = default;
    TBusTransport(const TBusTransport&) = delete;
    TBusTransport& operator=(const TBusTransport&) = delete;

    // The device is open (serial, WinUSB) or the socket is not unconnected (TCP).
    virtual bool IsActive() const = 0;
    // Active, but the connection is still being set up (TCP connect in
    // progress); its connect event follows.
    virtual bool IsOpening() const { return false; }
    // The device's line hung up or failed, so the transport is no longer
    // active: the device went away (the link closes it at the next check).
    virtual bool LineLost() const { return false; }

    // Data transmit path (serial port or USB data-out pipe). Transports without a
    // transmit thread (TCP) answer false and ignore Send.
    virtual bool HasTransmitThread() const { return false; }
    virtual void Send(const TTXItem& item) { (void)item; }
    virtual int TXQueueLength() const { return 0; }

    // Separate command-line pipe (WinUSB pipe 0x04), when the device has one.
    virtual bool HasCommandPipe() const { return false; }
    virtual void SendCommandPipe(const TTXItem& item) { (void)item; }

    // Stream transports (TCP): buffer the bytes and write what the socket takes.
    virtual void WriteStream(const QByteArray& bytes) { (void)bytes; }

    // On a receive event: appends the receive buffer of `pipeId` to `out` and
    // releases the receiving thread. False when no receive thread serves the pipe.
    virtual bool TakeReceived(int pipeId, QByteArray& out) = 0;
    // Releases the receiving thread of `pipeId` without using its buffer (a
    // receive event that nobody handles).
    virtual void DiscardReceived(int pipeId) {
        QByteArray ignored;
        TakeReceived(pipeId, ignored);
    }
    // Discards data the driver still holds for the output pipe (WinUSB).
    virtual void FlushDriverData() {}

    // Ends the worker threads (data receive, data transmit, notification
    // receive, command transmit, in that order) and closes the device. False
    // when the device handle did not close (the link reports it).
    virtual bool Close() = 0;

protected:
    TTavexBusComms& mLink;
};

enum TTransportKind { TransportSerial, TransportTCP, TransportWinUSB };

// What a transport factory reports.
struct TTransportOpenResult {
    std::unique_ptr<TBusTransport> Transport; // null on failure
    QString Message;                          // failure: first line of the error text
    int ErrorCode = 0;                        // failure: errno of the failing call
    bool AlreadyReported = false;             // failure was shown already; the link stays quiet
    bool HeldElsewhere = false;               // failure: another program holds the port (Message says so)
};

// Opens `path` as a device of `type` for `link`. Serial and WinUSB transports
// open synchronously; TCP starts an asynchronous connect.
using TTransportFactory =
    std::function<TTransportOpenResult(TTavexBusComms& link, const QString& path, TCommsDeviceType type)>;

// Lists the present USB devices of the given kinds, in the order the link tries
// them (WinUSB devices by kind, then USB-serial ports).
using TUSBDeviceSearch = std::function<TUSBDeviceList(const TCommsDeviceTypes& types)>;

// The serial ports present, sorted ("ttyS0", "ttyUSB0", ...; a simulated port
// of the tests by its path): the ports a window offers for RS-232 links.
QStringList GetComPorts();

// ---------------------------------------------------------------------------

class TTavexBusComms {
public:
    // Serial link on `device`: opened at once with visible errors.
    TTavexBusComms(const QString& device, TTavexBusForm* owner);
    // USB link for the given kinds: opens the first device found that opens.
    TTavexBusComms(const TCommsDeviceTypes& usbDeviceTypes, TTavexBusForm* owner);
    // General form: a non-empty path is opened at once with visible errors, an
    // empty path runs CheckConnections.
    TTavexBusComms(TCommsInterface commsInterface, const TCommsDeviceTypes& deviceTypes,
                   const QString& devicePath, TTavexBusForm* owner);
    ~TTavexBusComms();
    TTavexBusComms(const TTavexBusComms&) = delete;
    TTavexBusComms& operator=(const TTavexBusComms&) = delete;

    // --- users
    void AddUser(TTavexBusForm* form);
    // Removes a form from the user list (TTavexBusForm::Disconnect).
    void RemoveUser(TTavexBusForm* form);
    // Deletes the link now, or when the outermost running call returns.
    void Release();

    // --- connection state
    bool GetConnected() const;
    // Connected, but a TCP connect is still in progress (its event follows).
    bool IsOpening() const;
    void SetConnected(bool value);
    bool CheckConnections();
    void SetDevicePath(const QString& path) { SetDevicePath(path, true); }
    bool SetDevicePath(const QString& path, bool showErrors);
    void CloseDevice();
    void SetSelectedCommsInterface(TCommsInterface value);
    void SetSelectedDeviceTypes(const TCommsDeviceTypes& value);
    // Lists the present USB devices of the selected kinds, without the ports
    // the link has let go (LetGoOfPort) while they stay as they were.
    void SearchUSBDevices();
    void SetUSBDeviceIndex(int index);
    int GetUSBDeviceIndex() const;
    int GetUSBDeviceCount() const { return static_cast<int>(mUSBDevices.size()); }
    QString GetUSBDevicePath(int index) const;
    TCommsDeviceType GetUSBDeviceType(int index) const;
    TCommsDeviceType GetConnectedUSBDeviceType() const;
    void SetConnectedDeviceType(TCommsDeviceType value);

    // A serial port is one program's at a time: the port the last open found
    // held by another program (empty after an open that worked).
    const QString& PortHeldElsewhere() const { return mPortHeldElsewhere; }
    // The error text of the last port the link could not open for another
    // reason (no permission, ...), as the error event had it; empty after an
    // open that worked. The attempts of SetConnected(true) begin afresh.
    const QString& PortOpenFailure() const { return mPortOpenFailure; }
    // Called by an owner that has just sent what a device of its kind
    // answers: when the open port of a USB-serial device has given back
    // nothing since it was opened, and still gives nothing within `timeoutMs`,
    // no device of the owner's kind is there and the link lets go of it.
    void ExpectAnswer(uint32_t timeoutMs);
    // Closes the port and leaves it to other programs: the link opens it no
    // more until it goes away or is made again; one line in the device log;
    // every user hears ConnectionChange.
    void LetGoOfPort();
    // True while `port` is let go (LetGoOfPort) and still the node it was.
    bool PortLetGo(const QString& port);
    // Forgets that `port` was let go (the user chose it, or a scan heard a
    // device of ours on it): the link opens it again. True when it was.
    bool ForgetPortLetGo(const QString& port);

    // --- sending
    void Send(const TTXItem& item);
    void SendRaw(const QByteArray& rawData);
    void SendCmd(const TCommandPacket& packet);
    void AckCmd(const TCommandPacket& packet);
    void SendKeypress(uint8_t zone, uint8_t key, uint8_t repeats);
    void SendXON();
    void SendXOFF();
    bool Sending() const;
    // Queues one vendor request; with `wait`, first waits (10 ms steps, no event
    // processing) up to 500 ms while the transmit queue is busy.
    void SendUSBCommand(TUSBCommand command, uint16_t wValue, uint16_t wIndex, const QByteArray& data,
                        bool wait);
    // The command line of a packet: upper-case hex of command, zone and each data
    // byte, then CR LF.
    static QByteArray CommandLine(const TCommandPacket& packet);

    // --- receiving (GUI thread)
    void RXEvent(int pipeId);
    int ProcessRawTavexCommandString(const QString& received);
    void ProcessCommands(const QList<TCommandPacket>& packets);
    void ProcessCommand(const TCommandPacket& packet);
    void ProcessRawData(QByteArray& data);
    bool ProcessNotification(TUSBNotification notification, const QByteArray& data);
    // Calls ConnectionChange of every user (TCP error handling).
    void CallConnectionChange();
    void FlushRawData();
    // Bytes received from a stream transport (TCP): always parsed as command lines.
    void StreamDataReceived(const QByteArray& bytes);

    // --- waiting (GUI thread, 10 ms sleeps with event processing)
    bool ExpectEcho() const;
    bool WaitUntilEchoReceived(uint32_t timeout);
    void WaitForCommands(uint32_t timeout, bool commandsExpected);

    // --- USB object transfers
    // The transfer state is written only through these operations, so the
    // registered user hears of every status change.
    TUSBCommandStatus USBCommandStatus() const { return mUSBCommandStatus; }
    TUSBCommandResult USBCommandResult() const { return mUSBCommandResult; }
    // The registered transfer object; null when no transfer runs.
    const std::shared_ptr<TIUSBCommandUser>& USBCommandUser() const { return mUSBCommandUser; }
    // Changes the transfer state: the registered user (if any) is told of a
    // change first; then `user` is registered unless the state is NoUSBCommand,
    // which releases the registration.
    void SetUSBCommandStatus(TUSBCommandStatus newStatus, std::shared_ptr<TIUSBCommandUser> user);
    // The outcome of the transfer (preset by transfer code before a request,
    // set by the reply handling); the status stays as it is.
    void SetUSBCommandResult(TUSBCommandResult result) { mUSBCommandResult = result; }
    // Ends the running transfer from outside its reply handling (a cancel, a
    // time-out, a lost device): the result becomes `result`, then the status
    // returns to NoUSBCommand, which tells the registered user and releases it.
    void AbandonUSBCommand(TUSBCommandResult result);
    // Tick count of the last raw-data delivery; transfer waits measure their
    // inactivity limit from it.
    uint32_t LastRX() const { return mLastRX; }
    // Starts an inactivity limit now, as if data had just arrived.
    void RestartUSBInactivityTimer();
    // Waits (handling events as they arrive, at least every 10 ms) until the
    // state returns to NoUSBCommand. `timeout` is an inactivity limit: every
    // raw-data delivery renews it. Time-out or a lost connection end the transfer with
    // USBCommand_Failure and a box; with `canIgnoreError` the user may choose to
    // continue (True). True when the state ended without these failures.
    bool WaitUSBCommandResponse(uint32_t timeout, bool canIgnoreError);

    // --- error reporting
    const TCommsError& OnError() const { return mOnError; }
    void SetOnError(TCommsError handler) { mOnError = std::move(handler); }
    bool ProcessingEcho() const { return mProcessingEcho; }
    // Reports a failing open: calls the error event, then shows the text in an
    // "Error" box when unhandled and `showErrors`. Returns the full text.
    QString ReportOpenError(const QString& message, int errorCode, bool showErrors);
    // The full text of a failing open: the message, two line breaks, "Error: ",
    // the system's text and the code.
    static QString OpenErrorText(const QString& message, int errorCode);
    // An error text of the link on one line, as a status bar or a list shows
    // it: every CR LF one blank.
    static QString ErrorTextLine(QString text);
    // Offers `text` to the error event; true when handled.
    bool CallOnError(const QString& text);

    // The receiver that worker threads and sockets post bus events to (lives on
    // the GUI thread, forwards to the owner form while it exists).
    QObject* EventReceiver() const;
    // Posts the TCP connect/disconnect event to the owner (through the receiver).
    void PostConnectionEvent();
    TBusTransport* Transport() const { return mTransport.get(); }
    // Changes whenever a transport is opened; worker threads stamp their events
    // with it, so events of a closed transport are recognised and dropped.
    quint64 TransportGeneration() const { return mTransportGeneration; }
    // Changes whenever the connection is opened, closed, made or lost (a TCP
    // transport reconnects within one generation): what holds a device
    // compares it to know that the link still reaches that device.
    quint64 ConnectionChanges() const { return mConnectionChanges; }

    // --- seams
    static TTransportFactory SetTransportFactory(TTransportKind kind, TTransportFactory factory);
    static TUSBDeviceSearch SetUSBDeviceSearch(TUSBDeviceSearch search);
    // The traffic trace (send and receive lines, category "tavex.link"): on under a debugger, or while
    // that category's debug lines are enabled; tests switch it (off yields to the enabled category).
    static bool TraceEnabled();
    static void SetTraceEnabled(bool on);

    // --- state (read by the programs; written only through the operations above,
    // except mForceRawProcessing, which owners set)
    QByteArray mRawData;
    int mRawDataProcessCount = 0;
    QByteArray mNotificationData;
    int mNotificationDataProcessCount = 0;
    QString mDevicePath;
    TUSBDeviceList mUSBDevices;
    QList<TTavexBusForm*> mUsers;
    int mInProcessCmd = 0;
    TTavexBusForm* mOwner = nullptr;
    TCommsDeviceTypes mSelectedDeviceTypes;
    TCommsDeviceType mConnectedDeviceType = NoCommsDevice;
    TCommsInterface mSelectedCommsInterface = NoCommsInterface;
    TCommsInterface mConnectedCommsInterface = NoCommsInterface;
    TCommsError mOnError;
    uint32_t mTimeLastCommand = 0;
    std::array<TCommandPacket, 80> mCommandsRecentlySent; // read-only outside the link
    bool mProcessingEcho = false;
    bool mForceRawProcessing = false;

private:
    friend class TBusBusyGuard;
    void CommonInit(TTavexBusForm* owner);
    void FinishConstruction(TTavexBusForm* owner);
    bool OpenTransport(TTransportKind kind, const QString& path, TCommsDeviceType type, bool showErrors);
    // Parses complete lines of `buf`, starting the line-feed search at `scanFrom`
    // (bytes before it are known to hold none). Returns the bytes consumed and
    // delivers the batch; `scanFrom` becomes the length of the remainder.
    qsizetype ParseCommandLines(const QByteArray& buf, qsizetype& scanFrom);
    // Runs the data path over mRawData (parse or offer raw) with nesting rules.
    // `pipeId` -1: stream data (TCP), always parsed as command lines.
    void ProcessReceived(int pipeId);
    // Notification-pipe data (taken from the transport into mNotificationData).
    void RXNotificationEvent();
    void LimitPendingLine(QByteArray& remainder, qsizetype& scan);
    static void DropFront(QByteArray& bytes, qsizetype n);
    // ProcessCommand with the arrival time given (one clock reading per batch,
    // on the 64-bit clock), for a caller that holds a TBusBusyGuard. Inline,
    // and defined where it is used (the .cpp), so the parser's delivery loop
    // does not pay a call per line.
    inline void ProcessCommandAt(const TCommandPacket& packet, uint64_t now);
    // Rebuilds mRecentCmds from the recent list.
    void UpdateRecentCmds();
    void TraceSend(const TCommandPacket& packet) const;
    void TraceReceive(const TCommandPacket& packet, bool echo) const;

    // The parse's batch buffers, kept for the next call when small (a call
    // nested in a delivery uses buffers of its own). A line's command, zone
    // and data bytes lie in Bytes from Offset on; Count data bytes follow the
    // zone (ReplacedLine: a later line of the batch replaces this one).
    struct TParsedLine {
        uint32_t Offset;
        uint32_t Count;
    };
    static constexpr uint32_t ReplacedLine = 0xFFFFFFFFu;
    struct TParseBuffers {
        std::unique_ptr<TParsedLine[]> Lines;
        size_t LineCapacity = 0;
        std::unique_ptr<uint8_t[]> Bytes;
        size_t ByteCapacity = 0;
        TCommandPacket Packet; // each line's packet in turn (its data kept allocated)
    };
    TParseBuffers mParseBuffers;
    bool mParseBuffersInUse = false;

    std::unique_ptr<TBusTransport> mTransport;
    TBusEventReceiver* mReceiver = nullptr;
    quint64 mTransportGeneration = 0;
    quint64 mConnectionChanges = 0;
    qsizetype mScanOffset = 0;          // bytes at the start of mRawData without a line feed
    bool mDiscardNoticeWritten = false; // the oversized remainder was traced
    std::bitset<256> mRecentCmds;       // command codes of uncleared recent entries (fast echo pre-check)
    // When each entry of mCommandsRecentlySent was built, on the 64-bit clock
    // (the echo window must not wrap with the 32-bit time stamps).
    std::array<uint64_t, 80> mRecentSentAt{};
    int mBusy = 0; // running calls that must finish before deletion
    bool mReleasePending = false;
    // The running USB object transfer (see the operations above).
    TUSBCommandStatus mUSBCommandStatus = NoUSBCommand;
    TUSBCommandResult mUSBCommandResult = USBCommand_Success;
    // Registered transfer object; the link keeps it alive until the status returns
    // to NoUSBCommand.
    std::shared_ptr<TIUSBCommandUser> mUSBCommandUser;
    uint32_t mLastRX = 0;
    QString mPortHeldElsewhere;
    QString mPortOpenFailure;
    bool mAnsweredSinceOpen = false; // the open device has sent something
    bool mAnswerCheckPending = false;
    // Ports let go because nothing answered there, by device path, with the
    // identity of the node then (DeviceNodeIdentity).
    QHash<QString, QString> mPortsLetGo;
    void AnswerCheck(quint64 generation);
};
