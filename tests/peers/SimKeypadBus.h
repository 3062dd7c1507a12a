#pragma once
// Button keypads on one bus, reached through a USB-serial keypad interface:
// a pseudo-terminal listed as a `TavexPNB` USB-serial port, carrying the
// ASCII-hex command lines of the bus with the bus echo (SimAmplifierWire).
//
// Every keypad answers the broadcast device-information request (0x14 to
// zone 0xFF) with its own reply 0x94 [1, 0, 0x10 | version, serial high,
// serial low], and a setup request (0x19 to zone 0xFF, [serial high, serial
// low]) addressed to it with 0x18 [serial high, serial low, zone byte, LED
// byte, flags] (a keypad of an older firmware sends fewer of these bytes).
// The bus can also send an error packet (cmdError), go silent, chatter (an
// unsolicited line at a fixed period, without end), or be unplugged.
//
// The bus is reached through a USB-serial keypad interface (TavexPNB), or is
// the keypad bus of an amplifier stack (TavexAmp): the stack's amplifier
// then answers the device-information request too, before the keypads.
//
// Further commands (the keypads' transfer protocol, the bus scan's needs) are
// added with SetHandler; a handler runs on the bus's thread and may read and
// change the keypads through WithKeypads.
#include "devlink/TavexGlobal.h"
#include "tests/peers/SimAmplifierWire.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

struct SimKeypad {
    uint16_t serial = 0;
    uint8_t version = 0;     // low nibble of the kind byte 0x1v of the 0x94 reply (any: each is a keypad)
    uint8_t zoneByte = 0xFF; // the setup's zone byte: 0xFF none, zone in the low five bits, 0x40 preamplifier
    uint8_t ledByte = 0;     // the setup's LED byte, as the keypad stores it
    uint8_t flags = 0;       // the setup's flags; bit 2: the keypad controls amplifier and preamplifier
    uint8_t setupLength = 5; // data bytes of its setup reply (the first ones of serial, zone, LED, flags)
};

class SimKeypadBus {
public:
    using Handler = SimAmplifierWire::Handler;

    SimKeypadBus();
    ~SimKeypadBus();
    SimKeypadBus(const SimKeypadBus&) = delete;
    SimKeypadBus& operator=(const SimKeypadBus&) = delete;

    // The USB-serial device the bus is reached through (TavexPNB or
    // TavexAmp); set before Plug.
    void SetInterfaceType(TCommsDeviceType type) { mInterfaceType = type; }
    // Plugs the interface in: opens a pseudo-terminal and lists it as a
    // USB-serial port of the interface type. False when no pseudo-terminal could be had.
    bool Plug();
    // Pulls it out: the listing goes and the line hangs up.
    void Unplug();
    bool Plugged() const { return mPlugged; }
    QString PtyPath() const { return mWire.PtyPath(); }

    // Keypads on the bus, in the order they answer a broadcast.
    void AddKeypad(const SimKeypad& keypad);
    void RemoveKeypad(uint16_t serial);
    std::vector<SimKeypad> Keypads() const;
    // Runs `work` on the keypads under the bus's lock (handlers too).
    void WithKeypads(const std::function<void(std::vector<SimKeypad>&)>& work);

    // An error packet from the bus: cmdError (0x0A) to zone 0xFF with the
    // error code (a TError value) and
    // the optional numbers ([1] first, [2..3] second, high byte first).
    void SendError(uint8_t error);
    void SendError(uint8_t error, uint8_t first);
    void SendError(uint8_t error, uint8_t first, uint16_t second);

    // Silence: no echo and no replies (lines are still recorded).
    void SetSilent(bool silent) { mWire.SetSilent(silent); }

    // Chatter: from now on `line` (hex text without CR LF) is sent every
    // `periodMs` of `clock` (milliseconds; default: the steady clock) until
    // StopChatter. ChatterCount tells how many were sent.
    void StartChatter(const QByteArray& line, uint32_t periodMs, std::function<uint64_t()> clock = {});
    void StopChatter();
    int ChatterCount() const { return mChatterCount.load(); }

    // The same bus on TCP on 127.0.0.1 (no echo); port 0 picks a free port.
    bool ListenTcp(uint16_t port = 0) { return mWire.ListenTcp(port); }
    uint16_t TcpPort() const { return mWire.TcpPort(); }
    // An unsolicited line (hex text, CR LF added) to the host; not from a handler.
    void SendLine(const QByteArray& text) { mWire.SendLine(text); }

    // A handler of its own for a command byte (an empty one removes it).
    void SetHandler(uint8_t cmd, Handler handler) { mWire.SetHandler(cmd, std::move(handler)); }

    // What the host sent.
    std::vector<SimLine> Lines() const { return mWire.Lines(); }
    bool WaitForLines(size_t count, int timeoutMs = 5000) const {
        return mWire.WaitForLines(count, timeoutMs);
    }
    void ClearReceived() { mWire.ClearReceived(); }

    // Reply lines (hex text without CR LF).
    static QByteArray DeviceInformationReply(const SimKeypad& keypad);
    static QByteArray SetupReply(const SimKeypad& keypad);

private:
    std::vector<QByteArray> OnDeviceInformation(const SimLine& line);
    std::vector<QByteArray> OnRequestSetup(const SimLine& line);

    SimAmplifierWire mWire;
    TCommsDeviceType mInterfaceType = TavexPNB;
    std::thread mChatter;
    std::atomic<bool> mChatterStop{false};
    std::atomic<int> mChatterCount{0};
    mutable std::mutex mKeypadsMutex;
    std::vector<SimKeypad> mKeypads;
    bool mPlugged = false;
};

} // namespace peers
