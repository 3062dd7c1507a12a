#pragma once
// A simulated amplifier on the wire, speaking the ASCII-hex command lines of the bus:
// "CCZZDD..DD" + CR LF, upper-case hex of command, zone byte and data bytes.
//
// It listens on a pseudo-terminal (the bus echoes every line it carries, so the
// peer returns each received line as it came) and on TCP on loopback (no
// echo). Every received line is recorded. Requests are answered through a table
// of handlers by command byte; the default table answers the device-information
// request (0x14 to zone 0xFF) with a reply 0x94 carrying the configured device
// information; lines without a handler go to an attached command-level
// amplifier (SimAmplifier), when there is one. Faults: silence, garbage, lines split across writes, a pulled
// plug (pty closed), a dropped or reset TCP connection.
//
// All descriptors belong to the peer's own thread; the public operations run
// their work there and wait for it (so handlers must not call them).
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

class SimAmplifier;

struct SimLine {
    QByteArray text; // the line without CR LF
    bool valid = false;
    uint8_t cmd = 0;
    uint8_t zone = 0;
    QByteArray data;
    bool viaTcp = false;
};

class SimAmplifierWire {
public:
    // Reply lines (text without CR LF) to a request; empty for none.
    using Handler = std::function<std::vector<QByteArray>(const SimLine&)>;

    SimAmplifierWire();
    ~SimAmplifierWire();
    SimAmplifierWire(const SimAmplifierWire&) = delete;
    SimAmplifierWire& operator=(const SimAmplifierWire&) = delete;

    // Pseudo-terminal: the path the host opens ("/dev/pts/N").
    bool OpenPty();
    QString PtyPath() const { return mPtyPath; }
    // Pulls the plug: closes the pty; the host side sees a hang-up.
    void ClosePty();

    // TCP on 127.0.0.1; port 0 picks a free port.
    bool ListenTcp(uint16_t port = 0);
    uint16_t TcpPort() const { return mTcpPort; }
    void StopTcp();
    // Drops the current TCP client: an orderly close, or a reset (RST).
    void DropTcp(bool reset);
    int TcpConnections() const { return mTcpAccepted.load(); }
    bool TcpClientConnected() const;

    // Device information (data of reply 0x94); default: an amplifier.
    void SetDeviceInformation(const QByteArray& data);
    // Lines without a handler of their own go to `amplifier` (not owned; null: none).
    void SetAmplifier(SimAmplifier* amplifier);
    // Replaces the handler of a command byte (an empty function removes it).
    void SetHandler(uint8_t cmd, Handler handler);
    // Silence: no echo and no replies (lines are still recorded).
    void SetSilent(bool silent) { mSilent = silent; }
    // Echo on the pty (default on).
    void SetEcho(bool echo) { mEcho = echo; }
    // Replies are written in two parts, split in the middle of the line.
    void SetSplitReplies(bool split) { mSplitReplies = split; }

    // Unsolicited output to the pty and the TCP client: a command line (CR LF
    // added) or raw bytes (garbage).
    void SendLine(const QByteArray& text);
    void SendRaw(const QByteArray& bytes);

    std::vector<SimLine> Lines() const;
    QByteArray ReceivedBytes() const;
    qsizetype ReceivedByteCount() const;
    void ClearReceived();
    // Waits until at least `count` lines were received.
    bool WaitForLines(size_t count, int timeoutMs = 5000) const;
    bool WaitForBytes(qsizetype count, int timeoutMs = 5000) const;

    // Hex text of a line: "94" "FF" + data.
    static QByteArray LineText(uint8_t cmd, uint8_t zone, const QByteArray& data);

private:
    void Run();
    void Invoke(std::function<void()> work);
    void OnBytes(const QByteArray& bytes, bool viaTcp);
    void Reply(const QByteArray& text, bool viaTcp);
    void WriteTo(int fd, const QByteArray& bytes);
    void CloseClient(bool reset);

    std::thread mThread;
    int mWake = -1;
    std::atomic<bool> mStop{false};
    std::mutex mWorkMutex;
    std::deque<std::function<void()>> mWork;

    // Peer-thread state.
    int mMaster = -1;
    int mSlaveKeep = -1; // keeps the pty's line open while no host has it open
    int mListen = -1;
    int mClient = -1;
    QByteArray mPtyPending;
    QByteArray mTcpPending;
    std::map<uint8_t, Handler> mHandlers;
    SimAmplifier* mAmplifier = nullptr;

    QString mPtyPath;
    uint16_t mTcpPort = 0;
    std::atomic<int> mTcpAccepted{0};
    std::atomic<bool> mClientUp{false};
    std::atomic<bool> mSilent{false};
    std::atomic<bool> mEcho{true};
    std::atomic<bool> mSplitReplies{false};

    mutable std::mutex mDataMutex;
    mutable std::condition_variable mDataCv;
    std::vector<SimLine> mLines;
    QByteArray mReceived;
    QByteArray mDeviceInfo;
};

} // namespace peers
