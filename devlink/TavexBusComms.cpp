#include "devlink/TavexBusComms.h"

#include "devlink/SerialTransport.h"
#include "devlink/TavexBusForm.h"
#include "devlink/UsbNotificationParser.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/HexDigits.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Opening functions of the real transports (TransportSerial.cpp, TransportTcp.cpp,
// and the USB transport).
TTransportOpenResult OpenSerialTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType type);
TTransportOpenResult OpenTcpTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType type);
TTransportOpenResult OpenWinUSBTransport(TTavexBusComms& link, const QString& path, TCommsDeviceType type);
TUSBDeviceList SearchPresentUSBDevices(const TCommsDeviceTypes& types);

namespace {

std::mutex gSeamMutex;
TTransportFactory gFactories[3];
TUSBDeviceSearch gUSBSearch;

TTransportFactory FactoryFor(TTransportKind kind) {
    {
        std::lock_guard lock(gSeamMutex);
        if (gFactories[kind]) return gFactories[kind];
    }
    switch (kind) {
    case TransportSerial:
        return OpenSerialTransport;
    case TransportTCP:
        return OpenTcpTransport;
    case TransportWinUSB:
    default:
        return OpenWinUSBTransport;
    }
}

// -1: not yet decided (asks the debugger probe on first use).
std::atomic<int> gTrace{-1};

// TTavexBusComms::TraceEnabled without the call, for the receive path.
inline bool TraceOn() {
    const int t = gTrace.load(std::memory_order_relaxed);
    if (t < 0) return TTavexBusComms::TraceEnabled();
    return t == 1 || lcTavexLink().isDebugEnabled();
}

constexpr uint32_t EchoWindowMs = 5000;

// Commands whose data are secrets (user accounts, media servers, the unlock
// code); their replies carry the same data.
bool IsSecretCommand(uint8_t cmd) {
    const uint8_t c = cmd & 0x7F;
    return c == cmdMediaServers || c == cmdUserAccounts || c == cmdUnitOperation;
}

struct HexTable {
    int8_t v[256];
    constexpr HexTable() : v() {
        for (int i = 0; i < 256; ++i)
            v[i] = -1;
        for (int i = 0; i < 10; ++i)
            v['0' + i] = static_cast<int8_t>(i);
        for (int i = 0; i < 6; ++i) {
            v['A' + i] = static_cast<int8_t>(10 + i);
            v['a' + i] = static_cast<int8_t>(10 + i);
        }
    }
};
constexpr HexTable kHex;

// Two hex digits; -1 when either is not a hex digit.
inline int HexByte(const char* p) {
    const int hi = kHex.v[static_cast<uint8_t>(p[0])];
    const int lo = kHex.v[static_cast<uint8_t>(p[1])];
    return (hi < 0 || lo < 0) ? -1 : (hi << 4) | lo;
}

#if defined(__SSE2__)
// Sixteen characters at once: which are hex digits, which are line feeds, and
// the eight bytes their pairs read as (meaningful where both digits are).
struct HexBlock : platform::THexPairs16 {
    unsigned lineFeeds;

    explicit HexBlock(const char* p) : HexBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) {}
    explicit HexBlock(__m128i x)
        : THexPairs16(x),
          lineFeeds(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))))) {}
};
#endif

// Sets `data` to the `count` bytes at `from`, one element each. `from` may be
// read up to 24 bytes past its start whatever `count` is.
void WidenInto(TCommandData& data, const uint8_t* from, size_t count) {
#if defined(__SSE2__)
    if (count <= 24) {
        // A fixed 24 elements are widened in place and the vector then cut
        // to the count: no branch depends on the count (nor on the count
        // before, as a resize from the old size would).
        data.clear();
        data.resize(24);
        int32_t* const to = data.data();
        const __m128i zero = _mm_setzero_si128();
        for (size_t at = 0; at < 24; at += 8) {
            const __m128i b =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + at)), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi16(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 4), _mm_unpackhi_epi16(b, zero));
        }
        data.resize(count);
        return;
    }
#endif
    data.resize(count);
    int32_t* const to = data.data();
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

// Reads `pairs` pairs of hex digits from `s` into `out`; false as soon as one
// of the characters is no hex digit (what was written to `out` is then
// meaningless). Bytes up to `end` may be read past the pairs, and `out` must
// have room for 8 bytes more than the pairs.
bool DecodeHexPairs(const char* s, size_t pairs, const char* end, uint8_t* out) {
    size_t done = 0;
#if defined(__SSE2__)
    while (done < pairs && end - (s + 2 * done) >= 16) {
        const HexBlock block(s + 2 * done);
        const size_t take = std::min<size_t>(8, pairs - done);
        const unsigned wanted = take == 8 ? 0xFFFFu : (1u << (2 * take)) - 1;
        if ((block.Hex & wanted) != wanted) return false;
        block.Store(out + done);
        done += take;
    }
#else
    (void)end;
#endif
    for (; done < pairs; ++done) {
        const int v = HexByte(s + 2 * done);
        if (v < 0) return false;
        out[done] = static_cast<uint8_t>(v);
    }
    return true;
}

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(QByteArray& out, uint8_t b) {
    out.append(kHexDigits[b >> 4]);
    out.append(kHexDigits[b & 0x0F]);
}

} // namespace

// Keeps the link alive while a call that reaches users or pumps events runs; the
// outermost guard deletes a link whose last user left meanwhile.
class TBusBusyGuard {
public:
    explicit TBusBusyGuard(TTavexBusComms* link) : mLink(link) { ++mLink->mBusy; }
    ~TBusBusyGuard() {
        if (--mLink->mBusy == 0 && mLink->mReleasePending && mLink->mUsers.isEmpty()) delete mLink;
    }
    TBusBusyGuard(const TBusBusyGuard&) = delete;
    TBusBusyGuard& operator=(const TBusBusyGuard&) = delete;

private:
    TTavexBusComms* mLink;
};

// ---------------------------------------------------------------------------
// Construction and users

void TTavexBusComms::CommonInit(TTavexBusForm* owner) {
    for (auto& p : mCommandsRecentlySent)
        p = TCommandPacket{};
    mOwner = owner;
    mReceiver = new TBusEventReceiver(this);
    mReceiver->SetOwner(owner);
}

void TTavexBusComms::FinishConstruction(TTavexBusForm* owner) {
    AddUser(owner);
}

TTavexBusComms::TTavexBusComms(const QString& device, TTavexBusForm* owner) {
    CommonInit(owner);
    mSelectedCommsInterface = RS232Interface;
    mSelectedDeviceTypes.Clear();
    SetDevicePath(device, true);
    FinishConstruction(owner);
}

TTavexBusComms::TTavexBusComms(const TCommsDeviceTypes& usbDeviceTypes, TTavexBusForm* owner) {
    CommonInit(owner);
    mSelectedCommsInterface = USBInterface;
    SetSelectedDeviceTypes(usbDeviceTypes);
    FinishConstruction(owner);
}

TTavexBusComms::TTavexBusComms(TCommsInterface commsInterface, const TCommsDeviceTypes& deviceTypes,
                               const QString& devicePath, TTavexBusForm* owner) {
    CommonInit(owner);
    mSelectedCommsInterface = commsInterface;
    mSelectedDeviceTypes = deviceTypes;
    if (!devicePath.isEmpty())
        SetDevicePath(devicePath, true);
    else
        CheckConnections();
    FinishConstruction(owner);
}

TTavexBusComms::~TTavexBusComms() {
    CloseDevice();
    // Users still listed lose their link (they would otherwise point at a dead one).
    for (TTavexBusForm* f : mUsers)
        if (f->mBusComms == this) f->mBusComms = nullptr;
    mUsers.clear();
    mReceiver->DetachLink();
    if (mReceiver->Dispatching())
        mReceiver->deleteLater();
    else
        delete mReceiver;
}

void TTavexBusComms::AddUser(TTavexBusForm* form) {
    if (!form) return;
    if (!mUsers.contains(form)) mUsers.append(form);
    form->mBusComms = this;
}

void TTavexBusComms::RemoveUser(TTavexBusForm* form) {
    mUsers.removeAll(form);
    if (mOwner == form) mOwner = nullptr;
}

void TTavexBusComms::Release() {
    if (mBusy > 0)
        mReleasePending = true;
    else
        delete this;
}

QObject* TTavexBusComms::EventReceiver() const {
    return mReceiver;
}

void TTavexBusComms::PostConnectionEvent() {
    ++mConnectionChanges; // the socket has just connected or disconnected
    if (mOwner) PostBusEvent(mReceiver, BusEvent_Connection);
}

// ---------------------------------------------------------------------------
// Seams

TTransportFactory TTavexBusComms::SetTransportFactory(TTransportKind kind, TTransportFactory factory) {
    std::lock_guard lock(gSeamMutex);
    TTransportFactory old = std::move(gFactories[kind]);
    gFactories[kind] = std::move(factory);
    return old;
}

TUSBDeviceSearch TTavexBusComms::SetUSBDeviceSearch(TUSBDeviceSearch search) {
    std::lock_guard lock(gSeamMutex);
    TUSBDeviceSearch old = std::move(gUSBSearch);
    gUSBSearch = std::move(search);
    return old;
}

bool TTavexBusComms::TraceEnabled() {
    int t = gTrace.load();
    if (t < 0) {
        t = platform::IsDebuggerPresent() ? 1 : 0;
        gTrace.store(t);
    }
    return t == 1 || lcTavexLink().isDebugEnabled();
}

void TTavexBusComms::SetTraceEnabled(bool on) {
    gTrace.store(on ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Connection state

bool TTavexBusComms::GetConnected() const {
    return mTransport && mTransport->IsActive();
}

bool TTavexBusComms::IsOpening() const {
    return mTransport && mTransport->IsOpening();
}

void TTavexBusComms::SetConnected(bool value) {
    if (!value) {
        // Also a transport whose line was lost: its port is let go.
        if (GetConnected() || (mTransport && mTransport->LineLost())) CloseDevice();
        return;
    }
    if (GetConnected()) return;
    // The attempts below say again where a port is held or refused.
    mPortHeldElsewhere.clear();
    mPortOpenFailure.clear();
    if (!mSelectedDeviceTypes.IsEmpty() && mSelectedCommsInterface == USBInterface) {
        // A port let go where nothing answered stays with other programs
        // (the list may be older than the letting go).
        auto letGo = [this](const TUSBDeviceEntry& d) {
            return DeviceTypeIsUSBSerial(d.Type) && PortLetGo(d.Path);
        };
        const int index = GetUSBDeviceIndex();
        if (!mDevicePath.isEmpty() && index >= 0 && !letGo(mUSBDevices[index]))
            SetDevicePath(mDevicePath, true);
        const TUSBDeviceList devices = mUSBDevices;
        for (const auto& d : devices)
            if (!letGo(d) && SetDevicePath(d.Path, false)) break;
    } else {
        SetDevicePath(mDevicePath, true);
    }
}

bool TTavexBusComms::CheckConnections() {
    if (mSelectedDeviceTypes.IsEmpty()) return false;
    if (mSelectedCommsInterface != USBInterface) {
        if (GetConnected()) return false;
        SetConnected(true);
        return true;
    }
    const int oldIndex = GetUSBDeviceIndex();
    // The line of the open device was lost (it went away, perhaps to come
    // back at once under the same name): that device is gone.
    const bool lost = mTransport && mTransport->LineLost();
    if (lost) CloseDevice();
    SearchUSBDevices();
    if (!mUSBDevices.isEmpty()) {
        if (!mDevicePath.isEmpty() && GetUSBDeviceIndex() < 0) SetConnected(false);
        if (GetConnected()) return lost || GetUSBDeviceIndex() != oldIndex;
        SetConnected(true);
        return true;
    }
    if (!GetConnected()) return lost;
    SetConnected(false);
    return true;
}

bool TTavexBusComms::SetDevicePath(const QString& path, bool showErrors) {
    CloseDevice();
    mDevicePath = path;
    TCommsDeviceType type = NoCommsDevice;
    if (mSelectedCommsInterface == RS232Interface) {
        type = RS232Device;
    } else if (mSelectedCommsInterface == USBInterface && !mSelectedDeviceTypes.IsEmpty()) {
        const int i = GetUSBDeviceIndex();
        if (i >= 0) type = mUSBDevices[i].Type;
    }
    if (path.isEmpty()) return GetConnected();

    if (mSelectedCommsInterface == EthernetInterface) {
        if (!OpenTransport(TransportTCP, path, NoCommsDevice, showErrors)) return false;
        mConnectedCommsInterface = EthernetInterface;
        mConnectedDeviceType = NoCommsDevice;
    } else if (DeviceTypeIsSerial(type)) {
        if (!OpenTransport(TransportSerial, path, type, showErrors)) return false;
        mConnectedCommsInterface = DeviceTypeIsUSBSerial(type) ? USBInterface : RS232Interface;
        mConnectedDeviceType = type;
    } else {
        if (!OpenTransport(TransportWinUSB, path, type, showErrors)) return false;
        mConnectedCommsInterface = USBInterface;
        mConnectedDeviceType = type;
    }
    return GetConnected();
}

bool TTavexBusComms::OpenTransport(TTransportKind kind, const QString& path, TCommsDeviceType type,
                                   bool showErrors) {
    ++mTransportGeneration; // threads of the new transport stamp their events with it
    ++mConnectionChanges;
    TTransportFactory factory = FactoryFor(kind);
    TTransportOpenResult r = factory(*this, path, type);
    if (!r.Transport) {
        if (r.HeldElsewhere) {
            // Not a fault of the port: the text says who has it.
            mPortHeldElsewhere = path;
            if (!CallOnError(r.Message) && showErrors)
                platform::ShowMessageBox(r.Message, QStringLiteral("Error"), platform::MsgIcon::Warning,
                                         platform::MB_OK);
        } else if (!r.AlreadyReported) {
            if (kind == TransportSerial) {
                // Said where the user looks: the status (through the error
                // event, or PortOpenFailure where no event was bound yet) and
                // the device log, once while it lasts.
                mPortOpenFailure = OpenErrorText(r.Message, r.ErrorCode);
                platform::NoteDeviceOnce(QStringLiteral("open:") + SerialDevicePath(path),
                                         mPortOpenFailure.simplified());
            }
            ReportOpenError(r.Message, r.ErrorCode, showErrors);
        }
        return false;
    }
    if (kind == TransportSerial) platform::ForgetDeviceNote(QStringLiteral("open:") + SerialDevicePath(path));
    mPortHeldElsewhere.clear();
    mPortOpenFailure.clear();
    mTransport = std::move(r.Transport);
    mAnsweredSinceOpen = false;
    mAnswerCheckPending = false;
    return true;
}

void TTavexBusComms::ExpectAnswer(uint32_t timeoutMs) {
    if (mAnsweredSinceOpen || mAnswerCheckPending || !GetConnected()) return;
    if (mConnectedCommsInterface != USBInterface || !DeviceTypeIsUSBSerial(mConnectedDeviceType)) return;
    mAnswerCheckPending = true;
    QTimer::singleShot(std::chrono::milliseconds(timeoutMs), mReceiver,
                       [receiver = mReceiver, generation = mTransportGeneration] {
                           if (TTavexBusComms* link = receiver->Link()) link->AnswerCheck(generation);
                       });
}

void TTavexBusComms::AnswerCheck(quint64 generation) {
    if (generation != mTransportGeneration) return;
    mAnswerCheckPending = false;
    if (mAnsweredSinceOpen || !GetConnected()) return;
    platform::Guarded([&] { LetGoOfPort(); });
}

void TTavexBusComms::LetGoOfPort() {
    if (!mTransport) return;
    const QString port = mDevicePath;
    const QString path = SerialDevicePath(port);
    CloseDevice();
    mPortsLetGo.insert(path, platform::DeviceNodeIdentity(path));
    platform::NoteDeviceOnce(QStringLiteral("quiet:") + path,
                             QStringLiteral("%1: no device this program looks for answers there: "
                                            "the port is left to other programs")
                                 .arg(port));
    CallConnectionChange();
}

void TTavexBusComms::CloseDevice() {
    if (mTransport) {
        ++mConnectionChanges;
        // The field is cleared first, so nothing new reaches a closing transport.
        std::unique_ptr<TBusTransport> t = std::move(mTransport);
        const bool closed = t->Close();
        t.reset();
        if (!closed)
            platform::ShowMessageBox(QStringLiteral("Error closing device"), QStringLiteral("Error"),
                                     platform::MsgIcon::Error, platform::MB_OK);
    }
    mRawData.clear();
    mScanOffset = 0;
    mDiscardNoticeWritten = false;
    mNotificationData.clear();
    mConnectedCommsInterface = NoCommsInterface;
    mConnectedDeviceType = NoCommsDevice;
}

void TTavexBusComms::SetSelectedCommsInterface(TCommsInterface value) {
    if (mSelectedCommsInterface == value) return;
    SetConnected(false);
    mDevicePath.clear();
    mSelectedCommsInterface = value;
    CheckConnections();
    SetConnected(true);
}

void TTavexBusComms::SetSelectedDeviceTypes(const TCommsDeviceTypes& value) {
    if (mSelectedDeviceTypes == value) return;
    mSelectedDeviceTypes = value;
    if (mSelectedCommsInterface != USBInterface) return;
    SearchUSBDevices();
    if (!mUSBDevices.isEmpty()) {
        const TUSBDeviceList devices = mUSBDevices;
        for (const auto& d : devices)
            if (SetDevicePath(d.Path, false)) break;
    } else {
        SetDevicePath(QString());
    }
}

void TTavexBusComms::SearchUSBDevices() {
    mUSBDevices.clear();
    if (mSelectedDeviceTypes.IsEmpty()) return;
    TUSBDeviceSearch search;
    {
        std::lock_guard lock(gSeamMutex);
        search = gUSBSearch;
    }
    mUSBDevices = search ? search(mSelectedDeviceTypes) : SearchPresentUSBDevices(mSelectedDeviceTypes);
    if (!mPortsLetGo.isEmpty())
        mUSBDevices.removeIf(
            [this](const TUSBDeviceEntry& d) { return DeviceTypeIsUSBSerial(d.Type) && PortLetGo(d.Path); });
}

bool TTavexBusComms::PortLetGo(const QString& port) {
    const QString path = SerialDevicePath(port);
    const auto it = mPortsLetGo.constFind(path);
    if (it == mPortsLetGo.constEnd()) return false;
    if (platform::DeviceNodeIdentity(path) == it.value()) return true;
    // Gone, or made again under its name: another device, tried again.
    mPortsLetGo.erase(it);
    platform::ForgetDeviceNote(QStringLiteral("quiet:") + path);
    return false;
}

bool TTavexBusComms::ForgetPortLetGo(const QString& port) {
    const QString path = SerialDevicePath(port);
    if (!mPortsLetGo.remove(path)) return false;
    platform::ForgetDeviceNote(QStringLiteral("quiet:") + path);
    return true;
}

void TTavexBusComms::SetUSBDeviceIndex(int index) {
    if (index != GetUSBDeviceIndex()) SetDevicePath(GetUSBDevicePath(index), true);
}

int TTavexBusComms::GetUSBDeviceIndex() const {
    for (int i = 0; i < mUSBDevices.size(); ++i)
        if (mUSBDevices[i].Path.compare(mDevicePath, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString TTavexBusComms::GetUSBDevicePath(int index) const {
    return (index >= 0 && index < mUSBDevices.size()) ? mUSBDevices[index].Path : QString();
}

TCommsDeviceType TTavexBusComms::GetUSBDeviceType(int index) const {
    return (index >= 0 && index < mUSBDevices.size()) ? mUSBDevices[index].Type : NoCommsDevice;
}

TCommsDeviceType TTavexBusComms::GetConnectedUSBDeviceType() const {
    return mConnectedCommsInterface == USBInterface ? mConnectedDeviceType : NoCommsDevice;
}

void TTavexBusComms::SetConnectedDeviceType(TCommsDeviceType value) {
    mConnectedDeviceType = NoCommsDevice;
    bool allowed = false;
    switch (mSelectedCommsInterface) {
    case RS232Interface:
        allowed = value == RS232Device || value == TavexAmp || value == DorodavAmp ||
                  value == VideoSwitch_V8 || value == TavexAmp_620MV || value == TavexAmp_310M;
        break;
    case USBInterface:
        allowed = value >= TavexAmp && value <= TavexAmp_310M;
        break;
    case EthernetInterface:
        allowed = value == TavexAmp_620MV || value == TavexAmp_310M;
        break;
    default:
        break;
    }
    if (allowed) mConnectedDeviceType = value;
}

// ---------------------------------------------------------------------------
// Sending

void TTavexBusComms::Send(const TTXItem& item) {
    if (GetConnected() && mSelectedCommsInterface != EthernetInterface && mTransport->HasTransmitThread())
        mTransport->Send(item);
}

void TTavexBusComms::SendRaw(const QByteArray& rawData) {
    if (rawData.isEmpty()) return;
    TTXItem item;
    item.RawData = rawData;
    Send(item);
}

QByteArray TTavexBusComms::CommandLine(const TCommandPacket& packet) {
    QByteArray line;
    line.reserve(static_cast<qsizetype>(6 + 2 * packet.Data.size()));
    AppendHex(line, packet.Cmd);
    AppendHex(line, packet.Zone);
    for (int32_t v : packet.Data)
        AppendHex(line, static_cast<uint8_t>(v & 0xFF));
    line.append("\r\n");
    return line;
}

void TTavexBusComms::SendCmd(const TCommandPacket& packet) {
    if (!GetConnected()) return;
    const QByteArray line = CommandLine(packet);
    TraceSend(packet);
    if (mSelectedCommsInterface == EthernetInterface) {
        if (mTransport && mTransport->IsActive()) mTransport->WriteStream(line);
        return; // TCP packets are not recorded: TCP links never echo
    }
    if (mTransport->HasCommandPipe()) {
        TTXItem item;
        item.RawData = line;
        if (GetConnected()) mTransport->SendCommandPipe(item);
    } else {
        SendUSBCommand(usb_tavex_cmd_num_bytes, static_cast<uint16_t>(line.size()), 0, QByteArray(), true);
        SendRaw(line);
    }
    for (int i = static_cast<int>(mCommandsRecentlySent.size()) - 1; i > 0; --i) {
        mCommandsRecentlySent[i] = std::move(mCommandsRecentlySent[i - 1]);
        mRecentSentAt[i] = mRecentSentAt[i - 1];
    }
    mCommandsRecentlySent[0] = packet;
    // The packet's 32-bit time stamp (when it was built) on the 64-bit clock.
    const uint64_t now = platform::GetTickCount64();
    const uint32_t age = static_cast<uint32_t>(now) - packet.Timestamp;
    mRecentSentAt[0] = now >= age ? now - age : 0;
    UpdateRecentCmds();
}

void TTavexBusComms::AckCmd(const TCommandPacket& packet) {
    TCommandPacket ack = packet;
    ack.Cmd = static_cast<uint8_t>(packet.Cmd + 0x80);
    SendCmd(ack);
}

void TTavexBusComms::SendKeypress(uint8_t zone, uint8_t key, uint8_t repeats) {
    SendCmd(BuildCommandPacket(cmdDoKeypressOnKeypad, zone, {(repeats * 32) | key}));
}

void TTavexBusComms::SendXON() {
    SendRaw(QByteArray(1, '\x11'));
}

void TTavexBusComms::SendXOFF() {
    SendRaw(QByteArray(1, '\x13'));
}

bool TTavexBusComms::Sending() const {
    return GetConnected() && mTransport->HasTransmitThread() && mTransport->TXQueueLength() > 0;
}

void TTavexBusComms::SendUSBCommand(TUSBCommand command, uint16_t wValue, uint16_t wIndex,
                                    const QByteArray& data, bool wait) {
    if (wait) {
        const uint32_t start = platform::GetTickCount();
        // At most 50 steps as well, so a stopped test clock cannot hold the loop.
        for (int n = 0; n < 50 && Sending() && platform::TicksSince(start, platform::GetTickCount()) < 500;
             ++n)
            QThread::msleep(10);
    }
    TTXItem item;
    item.USBCommand = command;
    item.wValue = wValue;
    item.wIndex = wIndex;
    item.RawData = data;
    Send(item);
}

// ---------------------------------------------------------------------------
// Receiving

void TTavexBusComms::RXEvent(int pipeId) {
    TBusBusyGuard guard(this);
    if (!mTransport) return;
    if (pipeId == PipeUSBNotify) {
        RXNotificationEvent();
        return;
    }
    // The transport appends straight to the unprocessed bytes.
    const qsizetype before = mRawData.size();
    if (!mTransport->TakeReceived(pipeId, mRawData)) return; // no receive thread for that pipe
    if (mRawData.size() > before) mAnsweredSinceOpen = true;
    ProcessReceived(pipeId);
}

void TTavexBusComms::StreamDataReceived(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    TBusBusyGuard guard(this);
    mRawData.append(bytes);
    ProcessReceived(-1);
}

void TTavexBusComms::ProcessReceived(int pipeId) {
    ++mRawDataProcessCount;
    if (mRawDataProcessCount == 1) {
        quint64 generation = mTransportGeneration;
        QByteArray work = std::move(mRawData);
        mRawData = QByteArray();
        qsizetype scan = mScanOffset;
        for (;;) {
            const bool parse = pipeId < 0 || (DeviceTypeParsesCommandLines(mConnectedDeviceType) &&
                                              !mForceRawProcessing && pipeId != PipeUSBData);
            if (parse) {
                const qsizetype consumed = ParseCommandLines(work, scan);
                if (consumed > 0) DropFront(work, consumed);
                LimitPendingLine(work, scan);
            } else {
                ProcessRawData(work);
                scan = 0;
            }
            // A user closed or reopened the link meanwhile: the unfinished rest
            // belongs to the old device and must not run into the new device's
            // bytes (mRawData now holds only those).
            if (generation != mTransportGeneration || !mTransport) {
                work.clear();
                scan = 0;
                generation = mTransportGeneration;
            }
            if (!mRawData.isEmpty()) { // bytes that arrived meanwhile
                work.append(mRawData);
                mRawData.clear();
                continue;
            }
            mRawData = std::move(work);
            mScanOffset = scan;
            break;
        }
    }
    --mRawDataProcessCount;
}

// Removes the first `n` bytes. The rest (an unfinished line, short) moves to
// the front of the buffer, which keeps its room for the next delivery; a
// buffer still shared with the transport gives up only a copy of the rest.
void TTavexBusComms::DropFront(QByteArray& bytes, qsizetype n) {
    const qsizetype rest = bytes.size() - n;
    if (!bytes.isDetached()) {
        bytes = bytes.sliced(n);
        return;
    }
    char* const d = bytes.data();
    std::memmove(d, d + n, static_cast<size_t>(rest));
    bytes.resize(rest);
}

void TTavexBusComms::LimitPendingLine(QByteArray& remainder, qsizetype& scan) {
    if (remainder.size() <= MaxPendingLineBytes) {
        if (remainder.isEmpty()) mDiscardNoticeWritten = false;
        return;
    }
    if (!mDiscardNoticeWritten) {
        platform::OutputDebugString(
            lcTavexLink(),
            QStringLiteral("Discarded %1 received bytes without a line feed").arg(remainder.size()));
        mDiscardNoticeWritten = true;
    }
    remainder.clear();
    scan = 0;
}

namespace {

// Calls mark(k) for each of the n packets of a batch that a later packet of
// the batch replaces: volume, bass, treble and balance (0x04..0x07) count only
// once per command and zone byte.
template <typename CmdAt, typename ZoneAt, typename Mark>
void MarkReplaced(size_t n, CmdAt cmdAt, ZoneAt zoneAt, Mark mark) {
    // The seen marks are cleared with vector stores: the compiler clears a
    // bitset this size with a string instruction, slow to start, and a
    // delivery of a few lines pays it each time.
    alignas(16) uint64_t later[4 * 256 / 64];
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i* const marks = reinterpret_cast<__m128i*>(later);
    _mm_store_si128(marks + 0, zero);
    _mm_store_si128(marks + 1, zero);
    _mm_store_si128(marks + 2, zero);
    _mm_store_si128(marks + 3, zero);
    _mm_store_si128(marks + 4, zero);
    _mm_store_si128(marks + 5, zero);
    _mm_store_si128(marks + 6, zero);
    _mm_store_si128(marks + 7, zero);
#else
    std::memset(later, 0, sizeof later);
#endif
    for (size_t k = n; k-- > 0;) {
        const uint8_t c = cmdAt(k);
        if (c >= cmdVolume && c <= cmdBalance) {
            const size_t key = static_cast<size_t>(c - cmdVolume) * 256 + zoneAt(k);
            const uint64_t bit = uint64_t(1) << (key % 64);
            if (later[key / 64] & bit)
                mark(k);
            else
                later[key / 64] |= bit;
        }
    }
}

} // namespace

qsizetype TTavexBusComms::ParseCommandLines(const QByteArray& buf, qsizetype& scanFrom) {
    const char* const d = buf.constData();
    const qsizetype n = buf.size();
    const char* const end = d + n;
    qsizetype lineStart = 0;
    qsizetype searchFrom = std::min(scanFrom, n);
    // The batch is kept compact (line records and one byte arena holding each
    // line's command, zone and data bytes) and turned into packets one at a
    // time while it is delivered. A line holds at most one byte per 2
    // characters; the arena has room for that and for the decoders' spare bytes.
    TParseBuffers nested;
    const bool kept = !mParseBuffersInUse;
    TParseBuffers& buffers = kept ? mParseBuffers : nested;
    // The kept buffers are released after a large batch, so that one large
    // delivery does not hold its size for the life of the link.
    struct TRelease {
        TTavexBusComms* link;
        bool kept;
        ~TRelease() {
            if (!kept) return;
            link->mParseBuffersInUse = false;
            TParseBuffers& b = link->mParseBuffers;
            if (b.ByteCapacity > 64 * 1024) b = TParseBuffers();
        }
    } release{this, kept};
    mParseBuffersInUse = true;
    const size_t arenaSize = static_cast<size_t>(n / 2 + 32);
    if (buffers.ByteCapacity < arenaSize) {
        buffers.Bytes.reset(new uint8_t[arenaSize]);
        buffers.ByteCapacity = arenaSize;
    }
    // A kept line takes at least 5 characters (command, zone and the line
    // feed), so the records cannot outgrow this.
    const size_t maxLines = static_cast<size_t>(n / 5 + 1);
    if (buffers.LineCapacity < maxLines) {
        buffers.Lines.reset(new TParsedLine[maxLines]);
        buffers.LineCapacity = maxLines;
    }
    uint8_t* const arena = buffers.Bytes.get();
    TParsedLine* const lines = buffers.Lines.get();
    size_t used = 0;
    size_t lineCount = 0;
    const auto keepLine = [&](size_t pairs) {
        lines[lineCount++] = {static_cast<uint32_t>(used), static_cast<uint32_t>(pairs - 2)};
        used += pairs;
    };
    while (lineStart < n) {
        const char* const s = d + lineStart;
#if defined(__SSE2__)
        // The usual line (under 48 characters) is found and read in one go:
        // three blocks of 16 characters, their line feeds and hex digits. The
        // last characters of a delivery are read from a zero-padded copy.
        alignas(16) char padded[48];
        const char* at = s;
        if (end - s < 48) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, s, static_cast<size_t>(end - s));
            at = padded;
        }
        {
            const HexBlock b0(at), b1(at + 16), b2(at + 32);
            const uint64_t lineFeeds =
                b0.lineFeeds | uint64_t(b1.lineFeeds) << 16 | uint64_t(b2.lineFeeds) << 32;
            if (lineFeeds) {
                const int len = __builtin_ctzll(lineFeeds); // characters before the line feed
                if (len >= 4) {
                    const uint64_t hex = b0.Hex | uint64_t(b1.Hex) << 16 | uint64_t(b2.Hex) << 32;
                    // A CR or one odd character before the line feed is ignored.
                    const uint64_t wanted = (uint64_t(1) << (len & ~1)) - 1;
                    if ((hex & wanted) == wanted) {
                        b0.Store(arena + used);
                        b1.Store(arena + used + 8);
                        b2.Store(arena + used + 16);
                        keepLine(static_cast<size_t>(len / 2));
                    } // else: a malformed line, dropped
                }
                lineStart += len + 1;
                continue;
            }
            if (at == padded) break; // the rest is an unfinished line
        }
#endif
        const qsizetype from = std::max(searchFrom, lineStart);
        const void* hit = std::memchr(d + from, '\n', static_cast<size_t>(n - from));
        if (!hit) break;
        const qsizetype lf = static_cast<const char*>(hit) - d;
        const qsizetype len = lf - lineStart; // characters before the line feed
        if (len >= 4) {
            // A CR or one odd character before the line feed is ignored.
            const size_t pairs = static_cast<size_t>(len / 2);
            if (DecodeHexPairs(s, pairs, end, arena + used)) keepLine(pairs);
        }
        lineStart = lf + 1;
    }
    scanFrom = n - lineStart;
    if (lineStart > 0) mDiscardNoticeWritten = false;
    if (lineCount > 0) {
        // Lines that a later line of the batch replaces are skipped.
        MarkReplaced(
            lineCount, [&](size_t k) { return arena[lines[k].Offset]; },
            [&](size_t k) { return arena[lines[k].Offset + 1]; },
            [&](size_t k) { lines[k].Count = ReplacedLine; });
        // Callers hold the link already; this one guard covers the whole
        // delivery instead of one per packet.
        TBusBusyGuard guard(this);
        const uint64_t now = platform::GetTickCount64();
        TCommandPacket& p = buffers.Packet;
        p.Timestamp = static_cast<uint32_t>(now);
        for (size_t k = 0; k < lineCount; ++k) {
            const TParsedLine line = lines[k];
            if (line.Count == ReplacedLine) continue;
            const uint8_t* from = arena + line.Offset;
            p.Cmd = from[0];
            p.Zone = from[1];
            WidenInto(p.Data, from + 2, line.Count);
            ProcessCommandAt(p, now);
        }
    }
    return lineStart;
}

int TTavexBusComms::ProcessRawTavexCommandString(const QString& received) {
    TBusBusyGuard guard(this);
    const QByteArray bytes = received.toLatin1();
    qsizetype scan = 0;
    return static_cast<int>(ParseCommandLines(bytes, scan));
}

void TTavexBusComms::ProcessCommands(const QList<TCommandPacket>& packets) {
    TBusBusyGuard guard(this);
    std::vector<bool> skip(static_cast<size_t>(packets.size()), false);
    MarkReplaced(
        static_cast<size_t>(packets.size()), [&](size_t k) { return packets[qsizetype(k)].Cmd; },
        [&](size_t k) { return packets[qsizetype(k)].Zone; }, [&](size_t k) { skip[k] = true; });
    for (qsizetype k = 0; k < packets.size(); ++k)
        if (!skip[static_cast<size_t>(k)]) ProcessCommand(packets[k]);
}

bool TTavexBusComms::ExpectEcho() const {
    if (mSelectedCommsInterface == EthernetInterface) return false;
    if (mSelectedCommsInterface != USBInterface) return true;
    return DeviceTypeEchoesOnUSB(mConnectedDeviceType);
}

void TTavexBusComms::ProcessCommand(const TCommandPacket& packet) {
    TBusBusyGuard guard(this);
    ProcessCommandAt(packet, platform::GetTickCount64());
}

void TTavexBusComms::UpdateRecentCmds() {
    mRecentCmds.reset();
    for (const auto& e : mCommandsRecentlySent)
        if (e.Cmd != 0) mRecentCmds.set(e.Cmd);
}

inline void TTavexBusComms::ProcessCommandAt(const TCommandPacket& packet, uint64_t now) {
    const bool outerEcho = mProcessingEcho;
    ++mInProcessCmd;
    mProcessingEcho = false;
    // Only a command code present in the recent list can be an echo.
    if (mRecentCmds.test(packet.Cmd) && ExpectEcho()) {
        for (size_t i = 0; i < mCommandsRecentlySent.size(); ++i) {
            TCommandPacket& e = mCommandsRecentlySent[i];
            // Compared on the 64-bit clock, so an entry sent weeks ago is old
            // however the 32-bit tick count has wrapped. A packet sent while
            // this batch is being handled is newer than `now`: inside the window.
            if (now > mRecentSentAt[i] + EchoWindowMs) break;
            // Entries already matched (command cleared) never match again.
            if (e.Cmd == 0 || e.Cmd != packet.Cmd || e.Zone != packet.Zone ||
                e.Data.size() != packet.Data.size())
                continue;
            bool same = true;
            // Compared as the bytes on the wire: a sent element of 300 comes back as 0x2C.
            for (size_t i = 0; i < e.Data.size() && same; ++i)
                same = (e.Data[i] & 0xFF) == (packet.Data[i] & 0xFF);
            if (same) {
                mProcessingEcho = true;
                e.Cmd = 0;
                UpdateRecentCmds();
                break;
            }
        }
    }
    if (!mProcessingEcho) mTimeLastCommand = static_cast<uint32_t>(now);
    if (TraceOn()) TraceReceive(packet, mProcessingEcho);
    // Read through a const reference: the list is not detached per packet.
    const QList<TTavexBusForm*>& users = mUsers;
    for (int i = 0; i < users.size();) {
        TTavexBusForm* f = users[i];
        f->ProcessCommand(packet);
        if (i < users.size() && users[i] == f) ++i;
    }
    --mInProcessCmd;
    if (mInProcessCmd > 0) mProcessingEcho = outerEcho; // the outer delivery goes on with its own flag
}

void TTavexBusComms::ProcessRawData(QByteArray& data) {
    TBusBusyGuard guard(this);
    mLastRX = platform::GetTickCount();
    for (int i = 0; i < mUsers.size();) {
        TTavexBusForm* f = mUsers[i];
        if (f->ProcessRawData(data)) return;
        if (i < mUsers.size() && mUsers[i] == f) ++i;
    }
    data.clear();
}

bool TTavexBusComms::ProcessNotification(TUSBNotification notification, const QByteArray& data) {
    TBusBusyGuard guard(this);
    for (int i = 0; i < mUsers.size();) {
        TTavexBusForm* f = mUsers[i];
        if (f->ProcessNotification(notification, data)) return true;
        if (i < mUsers.size() && mUsers[i] == f) ++i;
    }
    return false;
}

void TTavexBusComms::CallConnectionChange() {
    TBusBusyGuard guard(this);
    ++mConnectionChanges;
    for (int i = 0; i < mUsers.size();) {
        TTavexBusForm* f = mUsers[i];
        f->ConnectionChange();
        if (i < mUsers.size() && mUsers[i] == f) ++i;
    }
}

void TTavexBusComms::FlushRawData() {
    mRawData.clear();
    mScanOffset = 0;
    if (mTransport) mTransport->FlushDriverData();
}

// ---------------------------------------------------------------------------
// Waiting

bool TTavexBusComms::WaitUntilEchoReceived(uint32_t timeout) {
    if (!ExpectEcho()) return true;
    TBusBusyGuard guard(this);
    const uint32_t start = platform::GetTickCount();
    for (;;) {
        if (platform::TicksSince(start, platform::GetTickCount()) > timeout) return false;
        platform::SleepPumping(10);
        if (mCommandsRecentlySent[0].Cmd == 0) return true;
    }
}

void TTavexBusComms::WaitForCommands(uint32_t timeout, bool commandsExpected) {
    TBusBusyGuard guard(this);
    if (commandsExpected) mTimeLastCommand = platform::GetTickCount();
    for (;;) {
        if (platform::TicksSince(mTimeLastCommand, platform::GetTickCount()) >= timeout) return;
        platform::SleepPumping(10);
    }
}

// ---------------------------------------------------------------------------
// Errors and trace

bool TTavexBusComms::CallOnError(const QString& text) {
    bool handled = false;
    if (mOnError) mOnError(text, handled);
    return handled;
}

QString TTavexBusComms::OpenErrorText(const QString& message, int errorCode) {
    return message + QStringLiteral("\r\n\r\nError: ") + SystemErrorText(errorCode) + QStringLiteral(" (") +
           QString::number(errorCode) + QStringLiteral(")");
}

QString TTavexBusComms::ErrorTextLine(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return text;
}

QString TTavexBusComms::ReportOpenError(const QString& message, int errorCode, bool showErrors) {
    const QString text = OpenErrorText(message, errorCode);
    const bool handled = CallOnError(text);
    if (!handled && showErrors)
        platform::ShowMessageBox(text, QStringLiteral("Error"), platform::MsgIcon::Error, platform::MB_OK);
    return text;
}

void TTavexBusComms::TraceSend(const TCommandPacket& packet) const {
    if (!TraceEnabled()) return;
    QByteArray t;
    AppendHex(t, packet.Cmd);
    t.append(',');
    AppendHex(t, packet.Zone);
    if (IsSecretCommand(packet.Cmd)) {
        t.append(" (" + QByteArray::number(static_cast<qulonglong>(packet.Data.size())) + " data bytes)");
    } else {
        for (int32_t v : packet.Data) {
            t.append(',');
            AppendHex(t, static_cast<uint8_t>(v & 0xFF));
        }
    }
    platform::OutputDebugString(lcTavexLink(), QString::number(platform::GetTickCount()) +
                                                   QStringLiteral(" Send: ") + QString::fromLatin1(t));
}

void TTavexBusComms::TraceReceive(const TCommandPacket& packet, bool echo) const {
    if (!TraceEnabled()) return;
    QByteArray t;
    AppendHex(t, packet.Cmd);
    t.append(',');
    AppendHex(t, packet.Zone);
    if (IsSecretCommand(packet.Cmd)) {
        t.append(" (" + QByteArray::number(static_cast<qulonglong>(packet.Data.size())) + " data bytes)");
    } else {
        for (int32_t v : packet.Data) {
            t.append(',');
            AppendHex(t, static_cast<uint8_t>(v & 0xFF));
        }
    }
    if (echo) t.append(" (echo)");
    platform::OutputDebugString(lcTavexLink(), QString::number(platform::GetTickCount()) +
                                                   QStringLiteral(" Receive: ") + QString::fromLatin1(t));
}

// ---------------------------------------------------------------------------
// USB object transfers and the notification pipe

void TTavexBusComms::SetUSBCommandStatus(TUSBCommandStatus newStatus,
                                         std::shared_ptr<TIUSBCommandUser> user) {
    if (newStatus != mUSBCommandStatus) {
        const TUSBCommandStatus old = mUSBCommandStatus;
        if (std::shared_ptr<TIUSBCommandUser> registered = mUSBCommandUser)
            registered->USBCommandStatusChanged(this, newStatus, old);
        mUSBCommandStatus = newStatus;
    }
    if (newStatus != NoUSBCommand)
        mUSBCommandUser = std::move(user);
    else
        mUSBCommandUser.reset();
}

void TTavexBusComms::AbandonUSBCommand(TUSBCommandResult result) {
    mUSBCommandResult = result;
    SetUSBCommandStatus(NoUSBCommand, nullptr);
}

void TTavexBusComms::RestartUSBInactivityTimer() {
    mLastRX = platform::GetTickCount();
}

bool TTavexBusComms::WaitUSBCommandResponse(uint32_t timeout, bool canIgnoreError) {
    TBusBusyGuard guard(this);
    bool result = true;
    mLastRX = platform::GetTickCount();
    while (mUSBCommandStatus != NoUSBCommand) {
        // Wakes as soon as events arrive (each received block is handled at
        // once), at the latest after 10 ms, so the checks below keep their pace.
        platform::PumpEventsWaiting(10);
        if (mUSBCommandStatus == NoUSBCommand) break;
        if (platform::TicksSince(mLastRX, platform::GetTickCount()) < timeout) {
            if (!GetConnected()) {
                AbandonUSBCommand(USBCommand_Failure);
                result = false;
                platform::ShowMessageBox(QStringLiteral("Connection lost."), QStringLiteral("Error"),
                                         platform::MsgIcon::Warning, platform::MB_OK);
            }
        } else {
            AbandonUSBCommand(USBCommand_Failure);
            result = false;
            if (!canIgnoreError) {
                platform::ShowMessageBox(QStringLiteral("Timeout waiting for response."),
                                         QStringLiteral("Error"), platform::MsgIcon::Warning,
                                         platform::MB_OK);
            } else if (platform::ShowMessageBox(
                           QStringLiteral("Timeout waiting for response.\r\n\r\nTry to continue?"),
                           QStringLiteral("Error"), platform::MsgIcon::Question,
                           platform::MB_YESNO) == platform::MB_YES) {
                result = true;
            }
        }
    }
    return result;
}

void TTavexBusComms::RXNotificationEvent() {
    QByteArray bytes;
    if (!mTransport->TakeReceived(PipeUSBNotify, bytes)) return;
    mNotificationData.append(bytes);
    ++mNotificationDataProcessCount;
    if (mNotificationDataProcessCount == 1) {
        const quint64 generation = mTransportGeneration;
        QByteArray work = std::move(mNotificationData);
        mNotificationData = QByteArray();
        for (;;) {
            std::vector<TCommandPacket> batch;
            ParseUSBNotifications(
                work, [this](TUSBNotification n, const QByteArray& data) { ProcessNotification(n, data); },
                batch);
            if (!batch.empty()) ProcessCommands(QList<TCommandPacket>(batch.begin(), batch.end()));
            // A user may have closed or reopened the link meanwhile: the bytes
            // of the old device are dropped.
            if (generation != mTransportGeneration || !mTransport) {
                work.clear();
                break;
            }
            if (mNotificationData.isEmpty()) break;
            work.append(mNotificationData);
            mNotificationData = QByteArray();
        }
        if (generation == mTransportGeneration && mTransport) mNotificationData = std::move(work);
    }
    --mNotificationDataProcessCount;
}
