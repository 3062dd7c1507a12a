#pragma once
// The local-socket stand-in for the USB bus: a thin framing of the calls of
// IUsbBackend and IUsbDevice, so that a simulated device in another process
// (sim-panel, sim-amplifier --usb-socket) can be reached as if it were
// plugged in. Used only when TAVEX_USB_SOCKET names the socket.
//
// A Unix stream socket carries frames: a 32-bit length, then that many bytes.
// Numbers are little-endian; a text is a 16-bit length and UTF-8 bytes; a
// result is status (UsbStatus as a byte), transferred (32 bits) and errorCode
// (32 bits). Every request frame starts with its operation byte and gets one
// reply frame, except kWatch, after which the server sends an empty frame once
// the watch is in place, then one-byte event frames (1 arrival, 0 removal)
// until the connection closes.
//
//   kAvailable                                    -> available (8), reason
//   kList                                         -> ok (8), errorCode (32), count (16),
//                                                    per device: vid (16), pid (16), path
//   kOpen      claim (8), path                    -> stage (32), errorCode (32), handle (32; 0: failed)
//   kClose     handle                             -> (empty)
//   kEndpoints handle                             -> ok (8), errorCode (32), count (8),
//                                                    per endpoint: address (8), type (8), maxPacket (16)
//   kBulkRead  handle, endpoint (8), length (32), timeout (32)   -> result, the bytes read
//   kBulkWrite handle, endpoint (8), timeout (32), the bytes     -> result
//   kControl   handle, requestType (8), request (8), value (16), index (16),
//              length (16), timeout (32), the bytes (host to device only)
//                                                 -> result, the bytes read (device to host only)
//   kClearHalt handle, endpoint (8)               -> result
//
// A handle belongs to the connection that opened it: it is closed with
// kClose or when that connection closes. Other connections of the same
// client may use it meanwhile (one transfer per connection at a time).
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform::usbsocket {

// Environment variable naming the socket.
inline constexpr const char* kEnvironmentVariable = "TAVEX_USB_SOCKET";

enum Op : uint8_t {
    kAvailable = 1,
    kList = 2,
    kOpen = 3,
    kClose = 4,
    kEndpoints = 5,
    kBulkRead = 6,
    kBulkWrite = 7,
    kControl = 8,
    kClearHalt = 9,
    kWatch = 10,
};

// Largest frame either side accepts (a bulk transfer is far smaller).
inline constexpr uint32_t kMaxFrame = 16u * 1024u * 1024u;

// Frame I/O on a connected socket. SendFrame gives up when the peer has
// gone; ReceiveFrame also when nothing complete came within `timeoutMs`
// (negative: no limit) or the frame is longer than kMaxFrame.
bool SendFrame(int fd, const QByteArray& payload);
bool ReceiveFrame(int fd, QByteArray& payload, int timeoutMs);
// A connection to the socket at `path`; -1 when nobody listens there.
int Connect(const QString& path);

// Builds a frame's payload.
class Writer {
public:
    Writer& U8(uint8_t v) { return Raw(&v, 1); }
    Writer& U16(uint16_t v) {
        const char b[2] = {char(v & 0xFF), char(v >> 8)};
        mBytes.append(b, 2);
        return *this;
    }
    Writer& U32(uint32_t v) {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
        mBytes.append(b, 4);
        return *this;
    }
    Writer& I32(int32_t v) { return U32(uint32_t(v)); }
    Writer& Text(const QString& s) {
        const QByteArray u = s.toUtf8().left(0xFFFF);
        U16(uint16_t(u.size()));
        mBytes.append(u);
        return *this;
    }
    Writer& Bytes(const char* data, qsizetype n) {
        if (n > 0) mBytes.append(data, n);
        return *this;
    }
    const QByteArray& Payload() const { return mBytes; }

private:
    Writer& Raw(const uint8_t* p, int n) {
        mBytes.append(reinterpret_cast<const char*>(p), n);
        return *this;
    }
    QByteArray mBytes;
};

// Reads a frame's payload; reading past its end sets Failed() and gives 0.
class Reader {
public:
    explicit Reader(const QByteArray& b) : mBytes(b) {}
    uint8_t U8() { return Take(1) ? uint8_t(mBytes[mAt - 1]) : 0; }
    uint16_t U16() { return Take(2) ? uint16_t(uint8_t(mBytes[mAt - 2]) | uint8_t(mBytes[mAt - 1]) << 8) : 0; }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | uint32_t(U16()) << 16;
    }
    int32_t I32() { return int32_t(U32()); }
    QString Text() {
        const int n = U16();
        return Take(n) ? QString::fromUtf8(mBytes.constData() + mAt - n, n) : QString();
    }
    QByteArray Rest() {
        const QByteArray r = mBytes.mid(mAt);
        mAt = mBytes.size();
        return r;
    }
    bool Failed() const { return mFailed; }

private:
    bool Take(qsizetype n) {
        if (mFailed || mBytes.size() - mAt < n) {
            mFailed = true;
            return false;
        }
        mAt += n;
        return true;
    }
    QByteArray mBytes;
    qsizetype mAt = 0;
    bool mFailed = false;
};

} // namespace platform::usbsocket
