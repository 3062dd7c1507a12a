#pragma once
// Simulated router on a pseudo-terminal. It behaves as the router does on its
// USB-serial port: it waits for the connect token, then takes binary requests
// (0x12 0x34, command byte, arguments) and answers each with raw bytes; it
// keeps an object store (the settings object included) and a log text, and it
// restarts after taking new firmware or, on firmware 2 and later, new settings.
// Faults: silence, an error status or a raw answer for the next request of a
// command, answers split into small pieces. The sim-router program serves it
// to a user and tells what it took through the stored-object event.
//
// A router's restart drops its USB connection, as a real one's does, where
// SetReplugOnRestart asks for it: the line hangs up and, once the restart is
// over, the terminal is there again under its name as a device that came
// back (where the line cannot be hung up alone, the terminal goes and the
// router takes its name again as soon as the program has let go of it, after
// a few seconds another name); it reads what was sent meanwhile.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace peers {

struct RouterObject {
    uint16_t id = 0;
    uint8_t type = 0;
    QByteArray data;
    bool valid = true;
};

// One request as the router parsed it.
struct RouterRequest {
    uint8_t command = 0;
    QByteArray frame; // the whole request, 0x12 0x34 included
};

class RouterPeer {
public:
    RouterPeer();
    ~RouterPeer();
    RouterPeer(const RouterPeer&) = delete;
    RouterPeer& operator=(const RouterPeer&) = delete;

    // Path of the terminal side the program opens (for example /dev/pts/7).
    QString DevicePath() const {
        std::lock_guard lock(mMutex);
        return mSlavePath;
    }

    // A restart hangs the line up for `downMs` and brings the router back
    // (0: the line stays, only the session ends). `onBack` runs on the peer's
    // thread with the terminal's path once the router is back.
    void SetReplugOnRestart(int downMs, std::function<void(const QString& path)> onBack = {});
    // Times the router came back after a restart that hung the line up.
    int Replugs() const;

    // Device information.
    void SetFirmwareVersion(uint8_t major, uint8_t minor);
    void SetMemorySize(uint32_t bytes);

    // Object store.
    void PutObject(uint16_t id, uint8_t type, const QByteArray& data, bool valid = true);
    std::optional<RouterObject> Object(uint16_t id) const;
    std::vector<RouterObject> Objects() const;

    // Called on the peer's thread after the answer to an upload it took has
    // been written; `restarting` when the router restarts on it. Set it
    // before the program connects.
    using StoredHandler = std::function<void(const RouterObject& object, bool restarting)>;
    void SetOnStored(StoredHandler handler);
    // Called on the peer's thread after the router deleted an object on
    // request (its answer written).
    void SetOnDeleted(std::function<void(uint16_t id)> handler);
    // Called on the peer's thread when the connect token opens a session.
    void SetOnSession(std::function<void()> handler);

    // Text the router reports on the next log reads.
    void AppendLog(const QByteArray& text);

    // Faults.
    void SetSilent(bool silent);                    // reads everything, answers nothing
    void SilenceAfter(uint8_t command);             // goes silent on the next request of `command`
    void FailNext(uint8_t command, uint8_t status); // next request of `command` fails with `status`
    void SetNextAnswer(uint8_t command, const QByteArray& raw); // next request of `command` gets `raw`
    void SetMemoryTestFailure(int sector);                      // -1: every sector passes
    // Answers are written in pieces of `chunk` bytes with `gapMs` between them
    // (0 = whole answers).
    void SetSplitAnswers(int chunk, int gapMs = 15);
    // Number of separate writes the peer made for its answers so far.
    int ChunksWritten() const;

    // Observations.
    int TokensSeen() const;
    bool Ready() const; // the token of the current connection has arrived
    int Restarts() const;
    std::vector<RouterRequest> Requests() const;
    int RequestCount(uint8_t command) const;
    QByteArray ReceivedBytes() const;
    // Waits until at least `count` requests of `command` arrived.
    bool WaitForRequests(uint8_t command, int count, int timeoutMs = 5000) const;
    void ClearRequests();

private:
    void Run();
    void OnBytes(const QByteArray& bytes);
    void HandleRequest(uint8_t command, const QByteArray& frame);
    QByteArray Answer(uint8_t command, const QByteArray& args, bool& restart,
                      std::optional<RouterObject>& stored, std::optional<uint16_t>& deleted);
    QByteArray ListObjects() const;
    QByteArray ListFragments() const;
    QByteArray DeviceInfo() const;
    void Send(const QByteArray& bytes);
    void Disconnected();
    // Peer thread: hangs the line up and opens it again (SetReplugOnRestart).
    void Replug();
    bool HangUpKeepingTheTerminal(const QString& path, int downMs);
    bool OpenTerminal(const QString& wanted, int& master, QString& path,
                      std::vector<int>* below = nullptr) const;

    int mMaster = -1;
    int mWake[2] = {-1, -1};
    QString mSlavePath;
    std::thread mThread;
    std::atomic<bool> mStop{false};

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    uint8_t mFwMajor = 2, mFwMinor = 5;
    uint32_t mMemorySize = 0x200000;
    std::map<uint16_t, RouterObject> mObjects;
    QByteArray mLog;
    bool mSilent = false;
    std::map<uint8_t, bool> mSilenceAfter;
    std::map<uint8_t, uint8_t> mFailNext;
    std::map<uint8_t, QByteArray> mNextAnswer;
    int mMemTestFailSector = -1;
    int mChunk = 0, mGapMs = 15;
    int mTokens = 0;
    int mChunksWritten = 0;
    bool mReady = false;
    int mRestarts = 0;
    int mReplugDownMs = 0;
    std::function<void(const QString&)> mOnBack;
    bool mReplugPending = false; // peer thread only
    int mReplugs = 0;
    std::vector<RouterRequest> mRequests;
    QByteArray mReceived;
    QByteArray mInput; // bytes not yet parsed
    StoredHandler mOnStored;
    std::function<void(uint16_t)> mOnDeleted;
    std::function<void()> mOnSession;
};

} // namespace peers
