#pragma once
// Serves a USB bus (normally a SimUsbBus) on a local socket, so that a
// program in another process reaches its devices through the socket backend
// of the USB layer (TAVEX_USB_SOCKET). Each connection is served on a thread
// of its own; the devices' arrivals and removals (seen by listing the bus
// every few milliseconds) go to every connection that watches.
#include "platform/UsbDevice.h"

#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace peers {

class SimUsbSocketServer {
public:
    explicit SimUsbSocketServer(platform::IUsbBackend& bus);
    ~SimUsbSocketServer();
    SimUsbSocketServer(const SimUsbSocketServer&) = delete;
    SimUsbSocketServer& operator=(const SimUsbSocketServer&) = delete;

    // Listens at `path` (a stale socket file there is replaced; the socket is
    // for this user only). False when it cannot.
    bool Listen(const QString& path);
    // Stops listening, drops every connection, closes the open handles and
    // removes the socket file.
    void Close();
    const QString& Path() const { return mPath; }
    // Handles now open (tests: every one is closed when its client goes).
    int OpenHandles() const;

private:
    struct Handle {
        std::shared_ptr<platform::IUsbDevice> device;
        int owner = 0; // connection that opened it
    };

    void AcceptLoop();
    void Serve(int fd, int connection);
    void WatchLoop();
    // Tells the watchers how the bus changed since the devices were last
    // seen, and sees them now. With mMutex held.
    void NoteDeviceChanges();
    QByteArray Answer(const QByteArray& request, int connection, bool& watch);
    std::shared_ptr<platform::IUsbDevice> Find(uint32_t handle) const;

    platform::IUsbBackend& mBus;
    QString mPath;
    int mListenFd = -1;
    int mWakeFds[2] = {-1, -1};
    std::atomic<bool> mStop{false};
    std::thread mAccept;
    std::thread mWatch;

    mutable std::mutex mMutex;
    std::map<int, std::thread> mThreads; // connection -> its thread
    std::vector<int> mFinished;          // connections whose thread has ended
    std::map<int, int> mConnections; // connection -> fd
    std::vector<int> mWatchers;      // fds
    std::set<QString> mDevicesSeen;  // "path vid:pid" of each device
    std::map<uint32_t, Handle> mHandles;
    uint32_t mNextHandle = 1;
    int mNextConnection = 1;
};

} // namespace peers
