// The USB backend over a local socket reads its server's replies: each
// input is a series of reply frames (a 16-bit little-endian length, then the
// payload) that a server on a socket of the fuzz folder gives, one for each
// request, to a list, an open and the calls on the opened device. Nothing may
// crash, leak or hang, whatever the server answers.
#include "FuzzSupport.h"
#include "platform/UsbSocketBackend.h"
#include "platform/UsbSocketWire.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

using namespace fuzzsupport;
using namespace platform;

namespace {

// Answers every request with the input's next frame; closes the connection
// when the input is used up.
class TFuzzServer {
public:
    TFuzzServer(const QString& path, const QByteArray& input) : mInput(input) {
        ::unlink(path.toLocal8Bit().constData());
        mListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        std::memcpy(addr.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof addr.sun_path - 1));
        if (::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(mListen, 8) != 0)
            Fail("the fuzz server's socket cannot listen");
        mThread = std::thread([this] { Serve(); });
    }
    ~TFuzzServer() {
        mStop = true;
        ::shutdown(mListen, SHUT_RDWR);
        ::close(mListen);
        mThread.join();
    }

private:
    void Serve() {
        while (!mStop) {
            const int fd = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            QByteArray request;
            while (!mStop && usbsocket::ReceiveFrame(fd, request, 500)) {
                if (mAt + 2 > mInput.size()) break;
                const int n = uint8_t(mInput[mAt]) | uint8_t(mInput[mAt + 1]) << 8;
                mAt += 2;
                const QByteArray reply = mInput.mid(mAt, n);
                mAt += reply.size();
                if (!usbsocket::SendFrame(fd, reply)) break;
            }
            ::close(fd);
        }
    }

    QByteArray mInput;
    qsizetype mAt = 0;
    int mListen = -1;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Path("usb.sock");
    TFuzzServer server(path, Bytes(data, size));
    SocketUsbBackend backend(path);
    QString reason;
    backend.Available(&reason);
    QList<UsbDeviceId> devices;
    int code = 0;
    backend.ListDevices(devices, code);
    int stage = 0;
    std::unique_ptr<IUsbDevice> device =
        backend.Open(devices.isEmpty() ? QStringLiteral("fuzz") : devices.first().path, stage, code);
    if (!device) return 0;
    QList<UsbEndpoint> endpoints;
    device->QueryEndpoints(endpoints, code);
    char buffer[64];
    device->BulkWrite(0x01, "abc", 3, 20);
    device->BulkRead(0x82, buffer, sizeof buffer, 20);
    device->ControlTransfer(0xC0, 0x01, 0, 0, buffer, sizeof buffer, 20);
    device->ClearHalt(0x82);
    return 0;
}
