#pragma once
// Maintenance behaviour of a simulated amplifier, added to a SimAmplifier as
// an extension: the event log (single entries on the bus-only models, blocks
// on the networked ones), the IR routing tables per input, the unit settings
// (zone assignments, network settings, user accounts, media servers), the
// party-mode configuration and the restore-defaults operation behind its
// guard bytes. Unit commands carry the serial number first, high byte first,
// and go to the all-zones byte.
//
// The diagnostics text of a networked amplifier streams on its diagnostics
// TCP port (SimAmpDiagnostics) and as log records on the USB notification
// pipe, where the amplifier also answers the log requests.
#include "tests/peers/SimAmplifier.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QTcpServer;

namespace peers {

class SimUsbDevice;

// One event as the amplifier stores it: code, hour, minute, second, weekday
// (0 = Sunday), day, month, year - 2000, and on the networked models the
// detail byte.
using SimEventRecord = std::vector<int>;

struct SimNetwork {
    QString hostName = QStringLiteral("amp");
    QString timeServer = QStringLiteral("pool.ntp.org");
    int flags = 0;                   // bit 0 static address, bit 1 Internet time
    std::array<int, 16> addresses{}; // address, subnet mask, DNS, default router
    std::array<int, 4> knxAddress{};
    int knxType = 0;
    bool operator==(const SimNetwork&) const = default;
};

struct SimMediaServer {
    QString path, user, password;
    bool operator==(const SimMediaServer&) const = default;
};

struct SimUserAccount {
    QString user, password;
    std::vector<int> rights; // the bytes after the password's terminator, as received
    bool operator==(const SimUserAccount&) const = default;
};

// An IR routing table of one input: the zone byte (255: none) and the masks
// as the amplifier keeps them (one without a zone, one per source with one).
struct SimIRTable {
    int zone = 255;
    std::vector<int> masks{0x0300};
    bool operator==(const SimIRTable&) const = default;
};

class SimAmpMaintenance {
public:
    // Adds the behaviour to `amp` (which keeps it alive) and returns it.
    static std::shared_ptr<SimAmpMaintenance> Install(SimAmplifier& amp);

    // ---- the event log (entries 0, 1, ... followed by the end marker)
    void SetEventLog(std::vector<SimEventRecord> entries);

    // ---- IR routing, per input number
    SimIRTable IRTable(int input) const;
    void SetIRTable(int input, const SimIRTable& table);

    // ---- unit settings
    std::vector<int> ZoneAssignments() const;
    void SetZoneAssignments(std::vector<int> zones);
    SimNetwork Network() const;
    void SetNetwork(const SimNetwork& network);
    std::vector<SimMediaServer> MediaServers() const;
    void SetMediaServers(std::vector<SimMediaServer> servers);
    std::vector<SimUserAccount> UserAccounts() const;
    void SetUserAccounts(std::vector<SimUserAccount> accounts);

    // ---- party mode: the master unit and its source code (255 none).
    // Only a unit that keeps the configuration answers its request (in a
    // stack of several simulated units, one of them).
    std::pair<int, int> PartyMode() const;
    void SetPartyMode(int master, int source);
    void SetKeepsPartyMode(bool keeps);

    // ---- restore defaults: operations carried out and refused (bad guard)
    int RestoreCount() const;
    int RefusedRestoreCount() const;

    // Told of the zone assignments and network settings this unit stores
    // from a command, as a line of text ("unit 4660 zone assignments
    // 0,1,2"), under the unit's lock: it must not call back into this object.
    void SetOnStored(std::function<void(const QString& what)> observer);

private:
    explicit SimAmpMaintenance(const SimAmpConfig& config);
    bool Handle(uint8_t cmd, uint8_t zoneByte, const std::vector<int>& data, std::vector<QByteArray>& out);
    void EventLog(uint8_t zoneByte, const std::vector<int>& d, std::vector<QByteArray>& out) const;
    void IRRouting(const std::vector<int>& d, std::vector<QByteArray>& out);
    void NetworkMessage(const std::vector<int>& d, std::vector<QByteArray>& out);
    void MediaServerMessage(const std::vector<int>& d, std::vector<QByteArray>& out);
    void UserAccountMessage(const std::vector<int>& d, std::vector<QByteArray>& out);
    void LoadDefaults();
    std::vector<int> Unit() const;

    mutable std::mutex mMutex;
    const uint16_t mSerial;
    const bool mDigital;
    const int mIRInputs;
    const std::vector<int> mDefaultAssignments;
    const std::array<int, 4> mDefaultAddress;
    std::vector<SimEventRecord> mEvents;
    std::map<int, SimIRTable> mIRTables;
    std::vector<int> mZoneAssignments;
    SimNetwork mNetwork;
    std::vector<SimMediaServer> mMediaServers;
    std::vector<SimUserAccount> mUserAccounts;
    int mPartyMaster;
    int mPartySource = 255;
    bool mKeepsPartyMode = true;
    int mRestores = 0;
    int mRefusedRestores = 0;
    std::function<void(const QString&)> mOnStored;
    void Stored(const QString& what) const {
        if (mOnStored) mOnStored(what);
    }
};

// Lets further simulated units hear and answer every line the first one gets,
// as the units of a stack share one bus: units put into the returned list take
// part. Install it before the first unit's other extensions.
using SimAmpStack = std::vector<std::shared_ptr<SimAmplifier>>;
std::shared_ptr<SimAmpStack> ShareBus(SimAmplifier& first);

// The diagnostics stream of a networked amplifier: a TCP server on loopback
// that writes the amplifier's diagnostic text to every connected client, and
// the same text as log records (usb_log_event, text, 0) on the notification
// pipe of a USB device. On USB the amplifier answers the log requests
// (usb_log_data): value 0 writes a resource-usage report, 1 and 2 switch its
// Ethernet bus logging on and off. Runs on the thread that creates it.
class SimAmpDiagnostics : public QObject {
    Q_OBJECT
public:
    static constexpr uint8_t LogDataRequest = 14; // usb_log_data
    static constexpr uint8_t LogRecord = 5;       // usb_log_event

    explicit SimAmpDiagnostics(QObject* parent = nullptr);
    ~SimAmpDiagnostics() override;

    // Listens on `address`:`port` (0: any free port); returns the port, 0 on failure.
    quint16 Listen(quint16 port, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    int ClientCount() const;
    // Closes every client connection in order (the amplifier restarts); the
    // server keeps listening.
    void CloseClients();
    // Answers the log requests of `device` and mirrors the text on its
    // notification pipe. Other vendor requests go to the handler installed before.
    void AttachUsb(std::shared_ptr<SimUsbDevice> device);

    // Writes diagnostic text (TCP clients and the USB notification pipe).
    void Write(const QByteArray& text);

    // Log requests received over USB (their values) and the logging switch.
    std::vector<int> LogRequests() const;
    bool EthernetBusLogging() const;

    // The report sent for a resource-usage request.
    static QByteArray ResourceReport();

private:
    void SendUsb(const QByteArray& text);

    QTcpServer* mServer = nullptr;
    std::vector<QPointer<QTcpSocket>> mClients;
    std::shared_ptr<SimUsbDevice> mDevice;
    std::shared_ptr<std::mutex> mMutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<int>> mRequests = std::make_shared<std::vector<int>>();
    std::shared_ptr<bool> mBusLogging = std::make_shared<bool>(false);
};

} // namespace peers
