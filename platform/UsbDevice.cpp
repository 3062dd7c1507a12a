/*
 * Finds the USB devices on the bus through a pluggable backend, along with each device's interface
 * GUIDs, and offers helpers for pipe reads, time-bounded chunked writes and short vendor control
 * writes. ListUsbDevices asks the backend for ids. For each device not yet cached, it opens the
 * device and ReadInterfaceGuids tries the Microsoft OS 2.0 descriptor set found through the BOS,
 * then the OS 1.0 extended properties. Results go into a mutex-guarded cache keyed by path, vid
 * and pid, which is pruned to the devices present. When a device yields no GUIDs, a registry table
 * keyed by "vid:pid" supplies them.
 */
#include "platform/UsbDevice.h"

#include "platform/DebugOutput.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "platform/UsbSocketBackend.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

// Null means the default choice in UsbBackend; SetUsbBackend replaces it.
std::atomic<IUsbBackend*> gBackend{nullptr};

uint16_t Get16(const QByteArray& b, int at) {
    // Little-endian with no bounds check; callers keep at+1 inside the array. The bytes 0x34 0x12
    // read as 0x1234.
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

uint32_t Get32(const QByteArray& b, int at) {
    return static_cast<uint32_t>(Get16(b, at)) | (static_cast<uint32_t>(Get16(b, at + 2)) << 16);
}

QString Utf16Le(const QByteArray& b, int at, int byteLength) {
    QString s;
    s.reserve(byteLength / 2);
    // A trailing odd byte is ignored, and a byteLength of 0 gives an empty string.
    for (int i = 0; i + 1 < byteLength; i += 2)
        s.append(QChar(Get16(b, at + i)));
    return s;
}

bool IsInterfaceGuidName(const QString& name) {
    QString n = name;
    // Descriptor name lengths include the UTF-16 terminator, so trailing NULs are chopped before
    // the case-insensitive compare.
    while (n.endsWith(QChar(0)))
        n.chop(1);
    return n.compare(QLatin1String("DeviceInterfaceGUID"), Qt::CaseInsensitive) == 0 ||
           n.compare(QLatin1String("DeviceInterfaceGUIDs"), Qt::CaseInsensitive) == 0;
}

// A REG_SZ or REG_MULTI_SZ value in UTF-16LE: every GUID in it.
void AddGuidsFromValue(const QByteArray& b, int at, int byteLength, QStringList& out) {
    // REG_MULTI_SZ separates its strings with NULs, and SkipEmptyParts drops the empty pieces.
    // Invalid text and duplicates are dropped.
    const QStringList parts = Utf16Le(b, at, byteLength).split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        const QString g = NormaliseGuid(p);
        if (!g.isEmpty() && !out.contains(g)) out.append(g);
    }
}

std::mutex gCacheMutex;
QHash<QString, QStringList> gGuidCache; // key: path|vid|pid

QString CacheKey(const UsbDeviceId& id) {
    // The numbers are written in decimal, e.g. "1-2|1204|4100".
    return QStringLiteral("%1|%2|%3").arg(id.path).arg(id.vid).arg(id.pid);
}

QStringList GuidsFromTable(uint16_t vid, uint16_t pid) {
    // Vid 0x04b4 and pid 0x1004 give "04b4:1004", compared case-insensitively. The current user's
    // table is tried first, and a value with no valid GUID is passed over.
    const QString wanted =
        QStringLiteral("%1:%2").arg(vid, 4, 16, QLatin1Char('0')).arg(pid, 4, 16, QLatin1Char('0'));
    for (RegistryScope scope : {RegistryScope::CurrentUser, RegistryScope::LocalMachine}) {
        TRegistryKey key(scope, UsbGuidTableKey());
        for (const QString& name : key.ValueNames()) {
            if (name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            QStringList out;
            for (const QString& part : key.ReadString(name).split(
                     QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts)) {
                const QString g = NormaliseGuid(part);
                if (!g.isEmpty()) out.append(g);
            }
            if (!out.isEmpty()) return out;
        }
    }
    return {};
}

} // namespace

IUsbBackend& UsbBackend() {
    // The choice is made on each call: an installed backend first, then a simulated socket backend
    // if NamedSocketUsbBackend gives one, else LibUsbBackend().
    IUsbBackend* b = gBackend.load();
    if (b) return *b;
    if (SocketUsbBackend* simulated = NamedSocketUsbBackend()) return *simulated;
    return LibUsbBackend();
}

IUsbBackend* SetUsbBackend(IUsbBackend* backend) {
    // Returns the previous backend so callers can restore it; null returns to the default choice.
    return gBackend.exchange(backend);
}

UsbResult ReadPipe(IUsbDevice& device, uint8_t endpoint, char* buffer, int length, unsigned timeoutMs) {
    UsbResult r = device.BulkRead(endpoint, buffer, length, timeoutMs);
    // A stall is cleared and reported as a timeout with errorCode 0, so callers treat it like no
    // data yet. transferred is kept.
    if (r.status == UsbStatus::Stall) {
        device.ClearHalt(endpoint);
        r.status = UsbStatus::Timeout;
        r.errorCode = 0;
    }
    return r;
}

UsbResult WritePipe(IUsbDevice& device, uint8_t endpoint, const char* data, int length,
                    uint16_t maxPacketSize, unsigned limitMs, const std::function<bool()>& stop,
                    unsigned stepMs) {
    UsbResult total;
    total.status = UsbStatus::Ok;
    const uint32_t start = GetTickCount();
    int done = 0;
    while (done < length) {
        // TicksSince keeps the elapsed time right across the 32-bit tick wrap.
        const uint32_t spent = TicksSince(start, GetTickCount());
        if (spent >= limitMs) {
            total.status = UsbStatus::Timeout;
            total.errorCode = ETIMEDOUT;
            break;
        }
        // Each step waits at most stepMs and never past limitMs, and at least 1 ms. With limit
        // 1000, spent 950 and stepMs 200, the step is 50.
        const unsigned step = std::max(1u, std::min(stepMs, limitMs - spent));
        const UsbResult r = device.BulkWrite(endpoint, data + done, length - done, step);
        // A partial write on timeout still counts, and the next write resumes at done. A negative
        // count adds nothing.
        done += std::max(0, r.transferred);
        if (r.status == UsbStatus::Ok) continue;
        if (r.status == UsbStatus::Timeout) {
            // The stop callback is polled only after a step times out, so a busy pipe keeps
            // writing until limitMs.
            if (stop && stop()) {
                total.status = UsbStatus::Timeout;
                total.errorCode = ETIMEDOUT;
                break;
            }
            continue;
        }
        if (r.status == UsbStatus::Stall) device.ClearHalt(endpoint);
        total.status = r.status;
        total.errorCode = r.errorCode;
        break;
    }
    total.transferred = done;
    // A successful write whose length is an exact multiple of the packet size (e.g. 128 bytes with
    // 64-byte packets) is followed by a zero-length packet. That packet's result is ignored.
    if (total.status == UsbStatus::Ok && length > 0 && maxPacketSize > 0 && length % maxPacketSize == 0)
        device.BulkWrite(endpoint, nullptr, 0, std::max(1u, stepMs));
    return total;
}

UsbResult VendorRequestOut(IUsbDevice& device, uint8_t request, uint16_t value, uint16_t index,
                           const QByteArray& data, unsigned timeoutMs) {
    char buf[8] = {};
    // Only the first 8 bytes of data are sent. Empty data sends a null buffer of length 0, with
    // request type 0x40: host to device, vendor, device recipient.
    const uint16_t len = static_cast<uint16_t>(std::min<qsizetype>(data.size(), 8));
    if (len > 0) std::memcpy(buf, data.constData(), len);
    return device.ControlTransfer(0x40, request, value, index, len > 0 ? buf : nullptr, len, timeoutMs);
}

QString UsbErrorText(int errorCode) {
    // Interprets errorCode as an errno value.
    return QString::fromLocal8Bit(std::strerror(errorCode));
}

QByteArray MsOs20PlatformUuidBytes() {
    // {D8DD60DF-4589-4CC7-9CD2-659D9E648A9F}, first three fields little-endian.
    static const unsigned char k[16] = {0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C,
                                        0x9C, 0xD2, 0x65, 0x9D, 0x9E, 0x64, 0x8A, 0x9F};
    return QByteArray(reinterpret_cast<const char*>(k), 16);
}

bool ParseBosForMsOs20(const QByteArray& bos, MsOs20Info& info) {
    // The BOS header holds bLength, type 0x0F and the total length at bytes 2..3. The total is
    // clamped to the bytes actually read, and capabilities start at bLength.
    if (bos.size() < 5 || static_cast<uint8_t>(bos[1]) != 0x0F) return false;
    const int total = std::min<int>(Get16(bos, 2), static_cast<int>(bos.size()));
    int at = static_cast<uint8_t>(bos[0]);
    if (at < 5) return false;
    const QByteArray uuid = MsOs20PlatformUuidBytes();
    while (at + 3 <= total) {
        const int len = static_cast<uint8_t>(bos[at]);
        // One malformed capability length aborts the whole parse.
        if (len < 3 || at + len > total) return false;
        // Platform capability: bLength, 0x10, 0x05, reserved, UUID, then the
        // capability data (windows version, set length, vendor code, alt code).
        if (static_cast<uint8_t>(bos[at + 1]) == 0x10 && static_cast<uint8_t>(bos[at + 2]) == 0x05 &&
            len >= 28 && bos.mid(at + 4, 16) == uuid) {
            info.totalLength = Get16(bos, at + 24);
            info.vendorCode = static_cast<uint8_t>(bos[at + 26]);
            // A set shorter than 10 bytes is refused.
            return info.totalLength >= 10;
        }
        at += len;
    }
    return false;
}

QStringList ParseMsOs20DescriptorSet(const QByteArray& set) {
    QStringList out;
    const int size = static_cast<int>(set.size());
    // The first descriptor must be a set header, type 0x00.
    if (size < 10 || Get16(set, 2) != 0x00) return out;
    int at = 0;
    while (at + 4 <= size) {
        const int len = Get16(set, at);
        const int type = Get16(set, at + 2);
        // The walk steps by each descriptor's own length. A bad length stops it, keeping the GUIDs
        // found so far.
        if (len < 4 || at + len > size) break;
        if (type == 0x04 && len >= 10) {
            // Registry property: type, name length, name, data length, data.
            const int dataType = Get16(set, at + 4);
            const int nameLen = Get16(set, at + 6);
            // There must be room for the name plus the 2-byte data length.
            if (8 + nameLen + 2 <= len) {
                const QString name = Utf16Le(set, at + 8, nameLen);
                const int dataLen = Get16(set, at + 8 + nameLen);
                const int dataAt = at + 10 + nameLen;
                // The data must end inside the descriptor. Types 1 and 7 are the string forms.
                if (dataAt - at + dataLen <= len && (dataType == 1 || dataType == 7) &&
                    IsInterfaceGuidName(name))
                    AddGuidsFromValue(set, dataAt, dataLen, out);
            }
        }
        at += len;
    }
    return out;
}

QStringList ParseMsOs10ExtendedProperties(const QByteArray& d) {
    QStringList out;
    const int size =
        std::min<int>(static_cast<int>(d.size()), d.size() >= 4 ? static_cast<int>(Get32(d, 0)) : 0);
    // The header's wIndex at offset 6 must be 5 (extended properties), and the sections start at
    // 10.
    if (size < 10 || Get16(d, 6) != 0x0005) return out;
    const int count = Get16(d, 8);
    int at = 10;
    for (int i = 0; i < count && at + 14 <= size; ++i) {
        const uint32_t sectionSize = Get32(d, at);
        // Comparing as unsigned against the remaining size keeps a huge dwSize from overflowing
        // at.
        if (sectionSize < 14 || sectionSize > static_cast<uint32_t>(size - at)) break;
        const uint32_t dataType = Get32(d, at + 4);
        const int nameLen = Get16(d, at + 8);
        if (10 + nameLen + 4 <= static_cast<int>(sectionSize)) {
            const QString name = Utf16Le(d, at + 10, nameLen);
            const uint32_t dataLen = Get32(d, at + 10 + nameLen);
            const int dataAt = at + 14 + nameLen;
            // The check above guarantees 14+nameLen ≤ sectionSize, so this subtraction cannot
            // wrap.
            if (dataLen <= sectionSize - static_cast<uint32_t>(14 + nameLen) &&
                (dataType == 1 || dataType == 7) && IsInterfaceGuidName(name))
                AddGuidsFromValue(d, dataAt, static_cast<int>(dataLen), out);
        }
        at += static_cast<int>(sectionSize);
    }
    return out;
}

bool ParseMsOsStringDescriptor(const QByteArray& d, uint8_t& vendorCode) {
    // An 18-byte string descriptor whose 7 UTF-16 characters spell the signature, with the vendor
    // code at byte 16.
    if (d.size() < 18 || static_cast<uint8_t>(d[0]) < 18 || static_cast<uint8_t>(d[1]) != 0x03) return false;
    if (Utf16Le(d, 2, 14) != QLatin1String("MSFT100")) return false;
    vendorCode = static_cast<uint8_t>(d[16]);
    return true;
}

QStringList ReadInterfaceGuids(IUsbDevice& device) {
    constexpr unsigned kTimeout = 500;
    // Microsoft OS 2.0: the BOS descriptor names the vendor code of the set.
    QByteArray head(5, 0);
    // GET_DESCRIPTOR for the BOS. The first 5 bytes give its total length, and the second read
    // fetches all of it.
    UsbResult r = device.ControlTransfer(0x80, 0x06, 0x0F00, 0, head.data(), 5, kTimeout);
    if (r.ok() && r.transferred == 5 && static_cast<uint8_t>(head[1]) == 0x0F) {
        const uint16_t total = Get16(head, 2);
        QByteArray bos(total, 0);
        r = device.ControlTransfer(0x80, 0x06, 0x0F00, 0, bos.data(), total, kTimeout);
        MsOs20Info info;
        if (r.ok() && ParseBosForMsOs20(bos.left(r.transferred), info)) {
            QByteArray set(info.totalLength, 0);
            // The vendor code from the BOS becomes the request, asking for the whole set length
            // that the BOS announced.
            r = device.ControlTransfer(0xC0, info.vendorCode, 0, 0x07, set.data(), info.totalLength,
                                       kTimeout);
            if (r.ok()) {
                const QStringList guids = ParseMsOs20DescriptorSet(set.left(r.transferred));
                if (!guids.isEmpty()) return guids;
            }
        }
    }
    // Microsoft OS 1.0: string descriptor 0xEE, then the extended properties of interface 0.
    QByteArray str(18, 0);
    // String descriptor 0xEE holds the OS 1.0 signature and vendor code.
    r = device.ControlTransfer(0x80, 0x06, 0x03EE, 0, str.data(), 18, kTimeout);
    uint8_t vendorCode = 0;
    if (!r.ok() || !ParseMsOsStringDescriptor(str.left(r.transferred), vendorCode)) return {};
    // Tries interface recipient (0xC1) first, then device recipient (0xC0), moving on whenever one
    // fails or yields nothing.
    for (uint8_t requestType : {uint8_t(0xC1), uint8_t(0xC0)}) {
        QByteArray hdr(10, 0);
        r = device.ControlTransfer(requestType, vendorCode, 0x0000, 0x0005, hdr.data(), 10, kTimeout);
        if (!r.ok() || r.transferred < 10) continue;
        // The length is capped at 4096. A longer claim is parsed only as far as the bytes read.
        const uint32_t len = std::min<uint32_t>(Get32(hdr, 0), 4096);
        if (len < 10) continue;
        QByteArray all(static_cast<int>(len), 0);
        r = device.ControlTransfer(requestType, vendorCode, 0x0000, 0x0005, all.data(),
                                   static_cast<uint16_t>(len), kTimeout);
        if (!r.ok()) continue;
        const QStringList guids = ParseMsOs10ExtendedProperties(all.left(r.transferred));
        if (!guids.isEmpty()) return guids;
    }
    return {};
}

QString NormaliseGuid(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        "^\\{?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}?$"));
    // A bare or braced GUID (each brace optional on its own), trimmed, comes back braced and
    // upper-case. Anything else gives an empty string.
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch()) return {};
    return QLatin1Char('{') + m.captured(1).toUpper() + QLatin1Char('}');
}

QString UsbGuidTableKey() {
    // Holds the registry path GuidsFromTable reads, whose value names are "vid:pid" in hex.
    return QStringLiteral("\\SOFTWARE\\Tavex\\USB\\InterfaceGUIDs");
}

void ClearUsbGuidCache() {
    // Forces the next ListUsbDevices to reread every device's descriptors.
    std::lock_guard lock(gCacheMutex);
    gGuidCache.clear();
}

bool ListUsbDevices(QList<UsbDeviceInfo>& devices, int& errorCode) {
    devices.clear();
    errorCode = 0;
    IUsbBackend& backend = UsbBackend();
    // An unavailable backend is no error: success with an empty list.
    if (!backend.Available()) return true;
    QList<UsbDeviceId> ids;
    if (!backend.ListDevices(ids, errorCode)) return false;
    for (const UsbDeviceId& id : ids) {
        UsbDeviceInfo info;
        info.path = id.path;
        info.vid = id.vid;
        info.pid = id.pid;
        const QString key = CacheKey(id);
        bool cached = false;
        {
            std::lock_guard lock(gCacheMutex);
            auto it = gGuidCache.constFind(key);
            if (it != gGuidCache.constEnd()) {
                info.interfaceGuids = *it;
                cached = true;
            }
        }
        // Only an opened device gets cached. A failed open is retried on the next listing, and the
        // lock is not held during device I/O.
        if (!cached) {
            int code = 0;
            std::unique_ptr<IUsbDevice> dev = backend.OpenForQuery(id.path, code);
            if (dev) {
                info.interfaceGuids = ReadInterfaceGuids(*dev);
                std::lock_guard lock(gCacheMutex);
                gGuidCache.insert(key, info.interfaceGuids);
            }
        }
        // A cached empty list is not reread from the device, but the table is consulted on every
        // listing.
        if (info.interfaceGuids.isEmpty()) info.interfaceGuids = GuidsFromTable(id.vid, id.pid);
        devices.append(info);
    }
    // Forget devices that have gone, so the cache stays as small as the bus.
    std::lock_guard lock(gCacheMutex);
    // Each entry is compared with every current id, so the pruning cost grows with cache size
    // times device count.
    for (auto it = gGuidCache.begin(); it != gGuidCache.end();) {
        const bool present = std::any_of(ids.cbegin(), ids.cend(),
                                         [&](const UsbDeviceId& id) { return CacheKey(id) == it.key(); });
        it = present ? std::next(it) : gGuidCache.erase(it);
    }
    return true;
}

} // namespace platform
