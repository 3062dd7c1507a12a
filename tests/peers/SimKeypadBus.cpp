/*
 * Simulates a bus of keypads reached through a SimAmplifierWire. The constructor installs handlers
 * that answer the device-information broadcast and setup requests from the keypad list. Plug and
 * Unplug open and close the wire's pty and register or withdraw its path as a USB serial device.
 * The keypad list is guarded by a mutex because the handlers run on the wire's thread while tests
 * change the list. A chatter thread can repeat a line on a fixed schedule, and error packets can
 * be sent on demand.
 */
#include "tests/peers/SimKeypadBus.h"

#include "tests/peers/SimUsbDevices.h"

#include <algorithm>
#include <chrono>

namespace peers {
namespace {

// The bus's own codes, as the keypads use them.
constexpr uint8_t Broadcast = 0xFF;
constexpr uint8_t ErrorCommand = 0x0A;
constexpr uint8_t DeviceInformation = 0x14;
constexpr uint8_t DeviceInformationReplyCode = 0x94;
constexpr uint8_t KeypadSetup = 0x18;
constexpr uint8_t RequestKeypadSetup = 0x19;

// Two bytes, high byte first; 1201 gives 04 B1.
QByteArray HighLow(uint16_t serial) {
    QByteArray b;
    b.append(char(serial >> 8));
    b.append(char(serial & 0xFF));
    return b;
}

} // namespace

SimKeypadBus::SimKeypadBus() {
    mWire.SetHandler(DeviceInformation, [this](const SimLine& l) { return OnDeviceInformation(l); });
    mWire.SetHandler(RequestKeypadSetup, [this](const SimLine& l) { return OnRequestSetup(l); });
}

SimKeypadBus::~SimKeypadBus() {
    // The chatter thread is stopped first so it no longer writes to the wire that Unplug closes.
    StopChatter();
    Unplug();
}

bool SimKeypadBus::Plug() {
    // Plug is idempotent; a failed pty open leaves the bus unplugged.
    if (mPlugged) return true;
    if (!mWire.OpenPty()) return false;
    PlugUsbSerial(mWire.PtyPath(), mInterfaceType);
    mPlugged = true;
    return true;
}

void SimKeypadBus::Unplug() {
    if (!mPlugged) return;
    UnplugUsbSerial(mWire.PtyPath());
    mWire.ClosePty();
    mPlugged = false;
}

void SimKeypadBus::AddKeypad(const SimKeypad& keypad) {
    std::lock_guard lock(mKeypadsMutex);
    mKeypads.push_back(keypad);
}

void SimKeypadBus::RemoveKeypad(uint16_t serial) {
    std::lock_guard lock(mKeypadsMutex);
    std::erase_if(mKeypads, [serial](const SimKeypad& k) { return k.serial == serial; });
}

std::vector<SimKeypad> SimKeypadBus::Keypads() const {
    std::lock_guard lock(mKeypadsMutex);
    return mKeypads;
}

void SimKeypadBus::WithKeypads(const std::function<void(std::vector<SimKeypad>&)>& work) {
    std::lock_guard lock(mKeypadsMutex);
    work(mKeypads);
}

void SimKeypadBus::SendError(uint8_t error) {
    mWire.SendLine(SimAmplifierWire::LineText(ErrorCommand, Broadcast, QByteArray(1, char(error))));
}

void SimKeypadBus::SendError(uint8_t error, uint8_t first) {
    QByteArray data;
    data.append(char(error));
    data.append(char(first));
    mWire.SendLine(SimAmplifierWire::LineText(ErrorCommand, Broadcast, data));
}

void SimKeypadBus::SendError(uint8_t error, uint8_t first, uint16_t second) {
    QByteArray data;
    data.append(char(error));
    data.append(char(first));
    // The error byte and the first byte are followed by the second value, high byte first.
    data.append(HighLow(second));
    mWire.SendLine(SimAmplifierWire::LineText(ErrorCommand, Broadcast, data));
}

void SimKeypadBus::StartChatter(const QByteArray& line, uint32_t periodMs, std::function<uint64_t()> clock) {
    StopChatter();
    if (!clock)
        clock = [] {
            return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
        };
    mChatterStop = false;
    // The first line goes out one period after the start, not immediately.
    const uint64_t first = clock() + periodMs;
    mChatter = std::thread([this, line, periodMs, clock, first] {
        uint64_t next = first;
        while (!mChatterStop) {
            if (clock() >= next) {
                mWire.SendLine(line);
                ++mChatterCount;
                // The schedule advances from the planned time rather than the send time, so it
                // does not drift. If the clock jumps several periods ahead, the loop sends once
                // per millisecond until it catches up; a period of 0 sends on every pass.
                next += periodMs;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

void SimKeypadBus::StopChatter() {
    mChatterStop = true;
    if (mChatter.joinable()) mChatter.join();
}

QByteArray SimKeypadBus::DeviceInformationReply(const SimKeypad& keypad) {
    QByteArray data;
    data.append(char(1)); // a keypad
    data.append(char(0));
    // The high nibble is fixed at 1 and the low nibble is the version; version 3 and serial 1201
    // give data 01 00 13 04 B1.
    data.append(char(0x10 | (keypad.version & 0x0F)));
    data.append(HighLow(keypad.serial));
    return SimAmplifierWire::LineText(DeviceInformationReplyCode, Broadcast, data);
}

QByteArray SimKeypadBus::SetupReply(const SimKeypad& keypad) {
    QByteArray data = HighLow(keypad.serial);
    data.append(char(keypad.zoneByte));
    data.append(char(keypad.ledByte));
    data.append(char(keypad.flags));
    // setupLength can shorten the reply, for example to 2 for the serial only; a larger value
    // keeps all five bytes.
    return SimAmplifierWire::LineText(KeypadSetup, Broadcast, data.left(keypad.setupLength));
}

std::vector<QByteArray> SimKeypadBus::OnDeviceInformation(const SimLine& line) {
    std::vector<QByteArray> replies;
    // Only broadcast requests get replies: first the optional stack-amplifier reply, then one
    // reply per keypad in list order.
    if (line.zone != Broadcast) return replies;
    // The amplifier of a stack answers first: device type 0, an amplifier.
    if (mInterfaceType == TavexAmp)
        replies.push_back(
            SimAmplifierWire::LineText(DeviceInformationReplyCode, Broadcast, QByteArray::fromHex("0001200301")));
    std::lock_guard lock(mKeypadsMutex);
    for (const SimKeypad& keypad : mKeypads)
        replies.push_back(DeviceInformationReply(keypad));
    return replies;
}

std::vector<QByteArray> SimKeypadBus::OnRequestSetup(const SimLine& line) {
    if (line.zone != Broadcast || line.data.size() < 2) return {};
    const uint16_t serial = uint16_t(uint8_t(line.data[0]) << 8 | uint8_t(line.data[1]));
    std::lock_guard lock(mKeypadsMutex);
    for (const SimKeypad& keypad : mKeypads)
        if (keypad.serial == serial) return {SetupReply(keypad)};
    return {};
}

} // namespace peers
