#pragma once
// The router's settings object (ID 0xFF00, type 3): time-server name, four
// addresses and the routing of TCP connections to the four RS-232 ports, and
// the escape texts the routing dialog shows for preamble and postamble bytes.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace q9 {

// Routing of one RS-232 port.
struct TRS232Routing {
    uint16_t TCPPort = 0; // 0 = routing off
    uint32_t BaudRate = 0;
    uint8_t Parity = 0;   // 0 None, 1 Odd, 2 Even, 3 Mark, 4 Space
    uint8_t DataBits = 0; // 7 or 8
    uint8_t StopBits = 0; // 1 one, 2 one and a half, 3 two
    uint8_t PreambleLength = 0;
    uint8_t PostambleLength = 0;
    std::array<uint8_t, 8> Preamble{};
    std::array<uint8_t, 8> Postamble{};
    uint8_t PacketTimeout = 0;    // ms
    uint16_t MaxPacketLength = 0; // 0 = RS-232 receive off
    bool RemovePreamble = false;
    bool RemovePostamble = false;

    bool operator==(const TRS232Routing&) const = default;
};

inline constexpr int kRS232Ports = 4;
using TRoutingRecords = std::array<TRS232Routing, kRS232Ports>;

inline constexpr int kRoutingRecordSize = 33;
inline constexpr int kAddressesSize = 16;
inline constexpr int kMaxPacketLengthLimit = 1500;

// The routing of a port before the router's own is known.
TRS232Routing DefaultRouting();
TRoutingRecords DefaultRoutingRecords();

QByteArray EncodeRouting(const TRS232Routing& r);
TRS232Routing DecodeRouting(const char* record33);

using TIPAddress = std::array<uint8_t, 4>;

// Dotted quad: four decimal numbers 0..255 joined by '.'.
std::optional<TIPAddress> ParseIPAddress(const QString& text);
QString IPAddressText(const TIPAddress& a);

// Contents of the settings object.
struct TQ9Settings {
    QString TimeServer; // empty: internet time off
    TIPAddress IPAddress{};
    TIPAddress SubnetMask{};
    TIPAddress DNSServer{};
    TIPAddress DefaultRouter{};
    TRoutingRecords Routing = DefaultRoutingRecords();
    bool HasRouting = false; // the object held the routing records
};

// The time-server name as the object holds it: one byte of the system's
// single-byte code page per character. nullopt when a character has no byte
// there or is the zero byte that ends the name (either would cut the name and
// shift every address behind it).
std::optional<QByteArray> EncodeTimeServer(const QString& name);

// Name, zero byte, the four addresses, the four routing records. A name that
// EncodeTimeServer refuses is checked by the caller first; here each character
// without a byte is sent as '?'.
QByteArray BuildSettingsObject(const TQ9Settings& s);
// Reads an object. Fails (nullopt) when it is too short to hold the name, its
// end mark and the four addresses; routing is read only when all four records
// are present.
std::optional<TQ9Settings> ParseSettingsObject(const QByteArray& object);

// Escapes of the routing dialog.
bool IsEscapedByte(uint8_t b);
QString CtrlCharToEscape(uint8_t b);
QString CharToText(uint8_t b);
QString BytesToText(const uint8_t* bytes, int count);
// Decodes escape text into at most `maximum` bytes; returns the count.
int DecodeEscapes(const QString& text, uint8_t* dest, int maximum);

} // namespace q9
