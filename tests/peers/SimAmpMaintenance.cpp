/*
 * Simulates an amplifier's maintenance settings (event log, IR routing tables, zone assignments,
 * network, media servers, user accounts, party mode and factory reset) behind one extension that
 * Install adds. Handle runs under mMutex and dispatches by command. Apart from 0x22 and 0x37, a
 * command is only taken with zone byte 0xFF and this unit's serial in its first two data bytes.
 * Short payloads read a setting and answer with lines; longer ones write it, some passing a
 * description to Stored. ShareBus puts further units behind the first one, and SimAmpDiagnostics
 * feeds log text to TCP clients and a simulated USB device.
 */
#include "tests/peers/SimAmpMaintenance.h"

#include "devlink/UsbGuardValues.h"
#include "tests/peers/SimUsbDevice.h"

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>

namespace peers {

namespace {
constexpr uint8_t AllZones = 0xFF;
constexpr uint8_t EndOfLog = 255;

bool IsDigitalModel(uint8_t modelByte) {
    return modelByte == 0x84 || modelByte == 0x85 || modelByte == 0x86; // 620MV, 740M, 310M
}

// IR inputs of the routing tables: keypads, the bus run and the expansion bus.
int IRInputs(uint8_t modelByte) {
    // Every other model has zero inputs, so IRRouting drops every 0x35 line for them.
    return modelByte == 0x84 ? 10 : modelByte == 0x86 ? 6 : 0;
}

// Each UTF-8 byte becomes one int 0..255; the uint8_t cast stops bytes above 127 from going
// negative through signed char.
std::vector<int> Bytes(const QString& s) {
    std::vector<int> out;
    for (char c : s.toUtf8())
        out.push_back(uint8_t(c));
    return out;
}

void Append(std::vector<int>& to, const std::vector<int>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Text of d[from, to): UTF-8, trimmed of blanks and control characters.
QString Text(const std::vector<int>& d, size_t from, size_t to) {
    // Bounds past d.size() are clamped. Code points up to 32, which covers space and the control
    // characters, are trimmed from both ends.
    QByteArray b;
    for (size_t i = from; i < to && i < d.size(); ++i)
        b.append(char(d[i]));
    QString s = QString::fromUtf8(b);
    while (!s.isEmpty() && s.back().unicode() <= 32)
        s.chop(1);
    while (!s.isEmpty() && s.front().unicode() <= 32)
        s.remove(0, 1);
    return s;
}

// Index of the first zero byte at or after `from`, or -1.
long Zero(const std::vector<int>& d, size_t from) {
    for (size_t i = from; i < d.size(); ++i)
        if (d[i] == 0) return long(i);
    return -1;
}
} // namespace

// The extension lambda holds the shared_ptr, so the object lives while either the amplifier keeps
// the extension or the caller keeps the pointer.
std::shared_ptr<SimAmpMaintenance> SimAmpMaintenance::Install(SimAmplifier& amp) {
    std::shared_ptr<SimAmpMaintenance> m(new SimAmpMaintenance(amp.Config()));
    amp.AddExtension([m](uint8_t cmd, uint8_t zone, const std::vector<int>& data,
                         std::vector<QByteArray>& out) { return m->Handle(cmd, zone, data, out); });
    return m;
}

// The zone list and IP address are kept as factory values for LoadDefaults; the party master
// starts as this unit's serial and is never reset by LoadDefaults.
SimAmpMaintenance::SimAmpMaintenance(const SimAmpConfig& config)
    : mSerial(config.serial), mDigital(IsDigitalModel(config.modelByte)),
      mIRInputs(IRInputs(config.modelByte)), mDefaultAssignments(config.zones.begin(), config.zones.end()),
      mDefaultAddress{config.ip[0], config.ip[1], config.ip[2], config.ip[3]}, mPartyMaster(config.serial) {
    LoadDefaults();
}

// Takes no lock of its own because it runs either in the constructor or inside Handle, which
// already holds mMutex.
void SimAmpMaintenance::LoadDefaults() {
    mIRTables.clear();
    mZoneAssignments = mDefaultAssignments;
    mNetwork = SimNetwork{};
    for (int i = 0; i < 4; ++i)
        mNetwork.addresses[size_t(i)] = mDefaultAddress[size_t(i)];
    const std::array<int, 12> rest{255, 255, 255, 0, 192, 168, 1, 1, 192, 168, 1, 1};
    std::copy(rest.begin(), rest.end(), mNetwork.addresses.begin() + 4);
    mMediaServers.clear();
    mUserAccounts.clear();
    mPartySource = 255;
}

std::vector<int> SimAmpMaintenance::Unit() const {
    return {mSerial >> 8, mSerial & 0xFF};
}

bool SimAmpMaintenance::Handle(uint8_t cmd, uint8_t zoneByte, const std::vector<int>& d,
                               std::vector<QByteArray>& out) {
    std::lock_guard lock(mMutex);
    // A unit names its amplifier by serial, high byte first: serial 0x1234 arrives as 0x12, 0x34.
    const bool forUnit = d.size() >= 2 && d[0] == mSerial >> 8 && d[1] == (mSerial & 0xFF);
    switch (cmd) {
    case 0x22: // event log request, on the zone the amplifier serves
        if (!forUnit) return false;
        EventLog(zoneByte, d, out);
        return true;
    case 0x37: // party-mode configuration
        // Party-mode lines sent to a single zone are consumed and ignored. An empty payload is a
        // query, answered only after SetKeepsPartyMode(true). Three or more bytes set the master
        // serial and the source. One or two bytes change nothing.
        if (zoneByte != AllZones) return true;
        if (d.empty()) {
            if (mKeepsPartyMode)
                out.push_back(SimAmplifier::Line(0x37, AllZones,
                                                 {mPartyMaster >> 8, mPartyMaster & 0xFF, mPartySource}));
        } else if (d.size() >= 3) {
            mPartyMaster = d[0] << 8 | d[1];
            mPartySource = d[2];
        }
        return true;
    default:
        break;
    }
    if (zoneByte != AllZones || !forUnit) return false; // no unit command of this unit
    switch (cmd) {
    case 0x35:
        IRRouting(d, out);
        return true;
    case 0x2F: { // zone assignment request
        std::vector<int> r = Unit();
        Append(r, mZoneAssignments);
        out.push_back(SimAmplifier::Line(0xAF, AllZones, r));
        return true;
    }
    case 0x2E: // zone assignments: one zone 0..95 per output
        // The list is only taken when at least one output follows the serial and every zone is at
        // most 95; a single 96 drops the whole message.
        if (d.size() > 2 && std::all_of(d.begin() + 2, d.end(), [](int z) { return z <= 95; })) {
            mZoneAssignments.assign(d.begin() + 2, d.end());
            QStringList zones;
            for (int z : mZoneAssignments)
                zones << QString::number(z);
            Stored(
                QStringLiteral("unit %1 zone assignments %2").arg(mSerial).arg(zones.join(QLatin1Char(','))));
        }
        return true;
    case 0x3A:
        NetworkMessage(d, out);
        return true;
    case 0x3B:
        MediaServerMessage(d, out);
        return true;
    case 0x45:
        UserAccountMessage(d, out);
        return true;
    case 0x42: // unit operation; 3 = load the factory defaults
        // Operation 3 restores only when both guard bytes match, and any other pair counts as
        // refused. Every 0x42 line for this unit returns true, whatever its operation.
        if (d.size() >= 5 && d[2] == 3) {
            if (d[3] == usbguard::kRestoreDefaultsGuard1 && d[4] == usbguard::kRestoreDefaultsGuard2) {
                LoadDefaults();
                ++mRestores;
            } else {
                ++mRefusedRestores;
            }
        }
        return true;
    default:
        return false;
    }
}

void SimAmpMaintenance::EventLog(uint8_t zoneByte, const std::vector<int>& d,
                                 std::vector<QByteArray>& out) const {
    // The start-of-log request (two zero bytes after the serial) asks for entry 0 on both
    // generations. Digital models then send a 16-bit little-endian start and a count, and older
    // models a single start byte. Example: digital data serial, 0x05, 0x01, 3 asks for entries
    // 261..263.
    int first = 0, count = 1;
    if (d.size() == 4 && d[2] == 0 && d[3] == 0) {
        first = 0; // the first request: entry 0 on both generations
    } else if (mDigital && d.size() >= 5) {
        first = d[2] | d[3] << 8;
        count = d[4];
    } else if (!mDigital && d.size() == 3) {
        first = d[2];
    } else {
        return;
    }
    // Entry numbers go out as their low byte only. Past the end, a single end-of-log record is
    // sent: 255 and seven zeros, plus one more zero on digital models. The loop then stops, so a
    // request beyond the log gets exactly one line.
    for (int n = first; n < first + count; ++n) {
        std::vector<int> r = Unit();
        r.push_back(n & 0xFF);
        if (n >= int(mEvents.size())) {
            Append(r, {EndOfLog, 0, 0, 0, 0, 0, 0, 0});
            if (mDigital) r.push_back(0);
            out.push_back(SimAmplifier::Line(0xA2, zoneByte, r));
            return;
        }
        Append(r, mEvents[size_t(n)]);
        out.push_back(SimAmplifier::Line(0xA2, zoneByte, r));
    }
}

void SimAmpMaintenance::IRRouting(const std::vector<int>& d, std::vector<QByteArray>& out) {
    // Inputs at or above the model's input count are ignored. A three-byte payload reads the table
    // and a longer one writes it.
    if (d.size() < 3 || d[2] >= mIRInputs) return;
    const int input = d[2];
    if (d.size() == 3) { // request
        // The map is only indexed when the key exists, so reading an unset input returns a default
        // table without adding an entry.
        const SimIRTable t = mIRTables.count(input) ? mIRTables[input] : SimIRTable{};
        std::vector<int> r = Unit();
        r.push_back(input);
        r.push_back(t.zone);
        // Each 16-bit mask goes out high byte first.
        for (int m : t.masks)
            Append(r, {m >> 8, m & 0xFF});
        out.push_back(SimAmplifier::Line(0x35, AllZones, r));
        return;
    }
    // A table: no zone and one mask, or a zone and one mask per source.
    const int zone = d[3];
    const size_t maskBytes = d.size() - 4;
    // With zone 255 exactly one mask is allowed; otherwise the zone must be 0..95 and the mask
    // bytes an even, non-zero count. Example: serial, 2, 7, 0x01, 0x02, 0x00, 0x10 stores input 2
    // for zone 7 with masks 0x0102 and 0x0010.
    if (maskBytes == 0 || maskBytes % 2 != 0 || (zone == 255 && maskBytes != 2) || (zone != 255 && zone > 95))
        return;
    SimIRTable t;
    t.zone = zone;
    t.masks.clear();
    for (size_t i = 4; i + 1 < d.size(); i += 2)
        t.masks.push_back(d[i] << 8 | d[i + 1]);
    mIRTables[input] = t;
}

void SimAmpMaintenance::NetworkMessage(const std::vector<int>& d, std::vector<QByteArray>& out) {
    if (d.size() < 3) return;
    const int message = d[2];
    // Messages 0x81..0x84 read settings 1..4, and the answer carries the number without its high
    // bit. For example, 0x83 is answered with 3, the flags byte and the 16 address bytes.
    if (message >= 0x81 && message <= 0x84) {
        std::vector<int> r = Unit();
        r.push_back(message - 0x80);
        switch (message - 0x80) {
        case 1:
            Append(r, Bytes(mNetwork.hostName));
            break;
        case 2:
            Append(r, Bytes(mNetwork.timeServer));
            break;
        case 3:
            r.push_back(mNetwork.flags);
            Append(r, std::vector<int>(mNetwork.addresses.begin(), mNetwork.addresses.end()));
            break;
        default:
            Append(r, std::vector<int>(mNetwork.knxAddress.begin(), mNetwork.knxAddress.end()));
            r.push_back(mNetwork.knxType);
            break;
        }
        out.push_back(SimAmplifier::Line(0x3A, AllZones, r));
        return;
    }
    // Messages 1..4 write the same settings. Names take the rest of the payload, trimmed by Text.
    // Messages 3 and 4 need at least 20 and 8 bytes and are ignored when shorter.
    switch (message) {
    case 1:
        mNetwork.hostName = Text(d, 3, d.size());
        Stored(QStringLiteral("unit %1 host name '%2'").arg(mSerial).arg(mNetwork.hostName));
        break;
    case 2:
        mNetwork.timeServer = Text(d, 3, d.size());
        Stored(QStringLiteral("unit %1 time server '%2'").arg(mSerial).arg(mNetwork.timeServer));
        break;
    case 3:
        if (d.size() >= 20) {
            mNetwork.flags = d[3];
            std::copy(d.begin() + 4, d.begin() + 20, mNetwork.addresses.begin());
            Stored(QStringLiteral("unit %1 addresses").arg(mSerial));
        }
        break;
    case 4:
        if (d.size() >= 8) {
            std::copy(d.begin() + 3, d.begin() + 7, mNetwork.knxAddress.begin());
            mNetwork.knxType = d[7];
            Stored(QStringLiteral("unit %1 KNX interface").arg(mSerial));
        }
        break;
    default:
        break;
    }
}

void SimAmpMaintenance::MediaServerMessage(const std::vector<int>& d, std::vector<QByteArray>& out) {
    if (d.size() < 3) return;
    // A lone 0xFF asks for the whole list. Each entry becomes one line: its index, then path, user
    // and password, each followed by a zero byte. A closing line then carries only the serial and
    // the entry count.
    if (d.size() == 3 && d[2] == 0xFF) { // request: every entry, then the count
        for (size_t n = 0; n < mMediaServers.size(); ++n) {
            std::vector<int> r = Unit();
            r.push_back(int(n));
            for (const QString* s :
                 {&mMediaServers[n].path, &mMediaServers[n].user, &mMediaServers[n].password}) {
                Append(r, Bytes(*s));
                r.push_back(0);
            }
            out.push_back(SimAmplifier::Line(0x3B, AllZones, r));
        }
        out.push_back(
            SimAmplifier::Line(0x3B, AllZones, {mSerial >> 8, mSerial & 0xFF, int(mMediaServers.size())}));
        return;
    }
    // Any other single byte ends an upload by cutting or growing the list to that many entries,
    // which drops entries left over from a longer list.
    if (d.size() == 3) { // end: the number of entries
        mMediaServers.resize(size_t(d[2]));
        return;
    }
    // An entry needs three zero-terminated strings after its index, and anything after the third
    // zero is ignored. Example: serial, 1, 'a', 0, 'b', 0, 'c', 0 fills entry 1, growing the list
    // to two if needed.
    const long z1 = Zero(d, 3);
    const long z2 = z1 < 0 ? -1 : Zero(d, size_t(z1) + 1);
    const long z3 = z2 < 0 ? -1 : Zero(d, size_t(z2) + 1);
    if (z3 < 0) return;
    const size_t n = size_t(d[2]);
    if (mMediaServers.size() <= n) mMediaServers.resize(n + 1);
    mMediaServers[n] = {Text(d, 3, size_t(z1)), Text(d, size_t(z1) + 1, size_t(z2)),
                        Text(d, size_t(z2) + 1, size_t(z3))};
}

void SimAmpMaintenance::UserAccountMessage(const std::vector<int>& d, std::vector<QByteArray>& out) {
    if (d.size() < 3) return;
    if (d.size() == 3 && d[2] == 0xFF) {
        for (size_t n = 0; n < mUserAccounts.size(); ++n) {
            std::vector<int> r = Unit();
            r.push_back(int(n));
            Append(r, Bytes(mUserAccounts[n].user));
            r.push_back(0);
            Append(r, Bytes(mUserAccounts[n].password));
            r.push_back(0);
            Append(r, mUserAccounts[n].rights);
            out.push_back(SimAmplifier::Line(0x45, AllZones, r));
        }
        out.push_back(
            SimAmplifier::Line(0x45, AllZones, {mSerial >> 8, mSerial & 0xFF, int(mUserAccounts.size())}));
        return;
    }
    if (d.size() == 3) {
        mUserAccounts.resize(size_t(d[2]));
        return;
    }
    // The account rights are every byte after the second zero, kept raw; a message without both
    // zeros is dropped.
    const long z1 = Zero(d, 3);
    const long z2 = z1 < 0 ? -1 : Zero(d, size_t(z1) + 1);
    if (z2 < 0) return;
    const size_t n = size_t(d[2]);
    if (mUserAccounts.size() <= n) mUserAccounts.resize(n + 1);
    mUserAccounts[n] = {Text(d, 3, size_t(z1)), Text(d, size_t(z1) + 1, size_t(z2)),
                        std::vector<int>(d.begin() + z2 + 1, d.end())};
}

void SimAmpMaintenance::SetOnStored(std::function<void(const QString& what)> observer) {
    std::lock_guard lock(mMutex);
    mOnStored = std::move(observer);
}

void SimAmpMaintenance::SetEventLog(std::vector<SimEventRecord> entries) {
    std::lock_guard lock(mMutex);
    mEvents = std::move(entries);
}

SimIRTable SimAmpMaintenance::IRTable(int input) const {
    std::lock_guard lock(mMutex);
    const auto it = mIRTables.find(input);
    return it == mIRTables.end() ? SimIRTable{} : it->second;
}

void SimAmpMaintenance::SetIRTable(int input, const SimIRTable& table) {
    std::lock_guard lock(mMutex);
    mIRTables[input] = table;
}

std::vector<int> SimAmpMaintenance::ZoneAssignments() const {
    std::lock_guard lock(mMutex);
    return mZoneAssignments;
}

void SimAmpMaintenance::SetZoneAssignments(std::vector<int> zones) {
    std::lock_guard lock(mMutex);
    mZoneAssignments = std::move(zones);
}

SimNetwork SimAmpMaintenance::Network() const {
    std::lock_guard lock(mMutex);
    return mNetwork;
}

void SimAmpMaintenance::SetNetwork(const SimNetwork& network) {
    std::lock_guard lock(mMutex);
    mNetwork = network;
}

std::vector<SimMediaServer> SimAmpMaintenance::MediaServers() const {
    std::lock_guard lock(mMutex);
    return mMediaServers;
}

void SimAmpMaintenance::SetMediaServers(std::vector<SimMediaServer> servers) {
    std::lock_guard lock(mMutex);
    mMediaServers = std::move(servers);
}

std::vector<SimUserAccount> SimAmpMaintenance::UserAccounts() const {
    std::lock_guard lock(mMutex);
    return mUserAccounts;
}

void SimAmpMaintenance::SetUserAccounts(std::vector<SimUserAccount> accounts) {
    std::lock_guard lock(mMutex);
    mUserAccounts = std::move(accounts);
}

std::pair<int, int> SimAmpMaintenance::PartyMode() const {
    std::lock_guard lock(mMutex);
    return {mPartyMaster, mPartySource};
}

void SimAmpMaintenance::SetPartyMode(int master, int source) {
    std::lock_guard lock(mMutex);
    mPartyMaster = master;
    mPartySource = source;
}

void SimAmpMaintenance::SetKeepsPartyMode(bool keeps) {
    std::lock_guard lock(mMutex);
    mKeepsPartyMode = keeps;
}

int SimAmpMaintenance::RestoreCount() const {
    std::lock_guard lock(mMutex);
    return mRestores;
}

int SimAmpMaintenance::RefusedRestoreCount() const {
    std::lock_guard lock(mMutex);
    return mRefusedRestores;
}

// Each line the first unit receives is passed to every unit in the stack in turn, and all their
// answers are collected. Returning false lets the first unit answer too. The lambda shares the
// vector, so units added later are served as well.
std::shared_ptr<SimAmpStack> ShareBus(SimAmplifier& first) {
    auto stack = std::make_shared<SimAmpStack>();
    first.AddExtension(
        [stack](uint8_t cmd, uint8_t zone, const std::vector<int>& data, std::vector<QByteArray>& out) {
            for (const auto& unit : *stack)
                for (const QByteArray& line : unit->HandleLine(SimAmplifier::Line(cmd, zone, data)))
                    out.push_back(line);
            return false; // the first unit handles the line as well
        });
    return stack;
}

// ---------------------------------------------------------------------------
// Diagnostics

SimAmpDiagnostics::SimAmpDiagnostics(QObject* parent) : QObject(parent) {}

SimAmpDiagnostics::~SimAmpDiagnostics() {
    // The callback holds its own copies of the shared records and a weak device pointer; clearing
    // it stops the device from calling into this object's records.
    if (mDevice) mDevice->onVendorRequest = nullptr;
}

// Returns the bound port, which is useful when port 0 is asked for, or 0 when listening fails.
// Accepted sockets delete themselves on disconnect, so later loops check each entry before using
// it.
quint16 SimAmpDiagnostics::Listen(quint16 port, const QHostAddress& address) {
    mServer = new QTcpServer(this);
    if (!mServer->listen(address, port)) return 0;
    connect(mServer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = mServer->nextPendingConnection()) {
            mClients.emplace_back(s);
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return mServer->serverPort();
}

int SimAmpDiagnostics::ClientCount() const {
    int n = 0;
    for (const auto& c : mClients)
        n += c && c->state() == QAbstractSocket::ConnectedState;
    return n;
}

void SimAmpDiagnostics::CloseClients() {
    for (const auto& c : mClients)
        if (c) c->disconnectFromHost();
}

QByteArray SimAmpDiagnostics::ResourceReport() {
    return QByteArrayLiteral("Heap: 41236 bytes free\nTasks: 12\nStack high water: 812\n");
}

// Chains onto any earlier vendor-request handler, which still gets every request other than
// LogDataRequest. Each log value is recorded: 1 turns bus logging on, 2 turns it off, and 0 is
// answered at once with the resource report as a LogRecord notification ending in a zero byte. The
// device is captured weakly, so the callback does not keep it alive.
void SimAmpDiagnostics::AttachUsb(std::shared_ptr<SimUsbDevice> device) {
    mDevice = std::move(device);
    auto previous = mDevice->onVendorRequest;
    std::weak_ptr<SimUsbDevice> weak = mDevice;
    auto mutex = mMutex;
    auto requests = mRequests;
    auto logging = mBusLogging;
    // Runs on the host's transfer thread: only the device and the shared records are touched.
    mDevice->onVendorRequest = [previous, weak, mutex, requests, logging](const SimVendorRequest& r) {
        if (r.request != LogDataRequest) {
            if (previous) previous(r);
            return;
        }
        {
            std::lock_guard lock(*mutex);
            requests->push_back(r.value);
            if (r.value == 1 || r.value == 2) *logging = r.value == 1;
        }
        if (r.value == 0)
            if (auto d = weak.lock())
                d->SendNotification(QByteArray(1, char(LogRecord)) + ResourceReport() + '\0');
    };
}

void SimAmpDiagnostics::SendUsb(const QByteArray& text) {
    // Nothing is sent before AttachUsb; a notification is the LogRecord byte, the text and a
    // terminating zero.
    if (mDevice) mDevice->SendNotification(QByteArray(1, char(LogRecord)) + text + '\0');
}

// The same text goes to every connected TCP client and to the USB device.
void SimAmpDiagnostics::Write(const QByteArray& text) {
    for (const auto& c : mClients)
        if (c && c->state() == QAbstractSocket::ConnectedState) c->write(text);
    SendUsb(text);
}

std::vector<int> SimAmpDiagnostics::LogRequests() const {
    std::lock_guard lock(*mMutex);
    return *mRequests;
}

bool SimAmpDiagnostics::EthernetBusLogging() const {
    std::lock_guard lock(*mMutex);
    return *mBusLogging;
}

} // namespace peers
