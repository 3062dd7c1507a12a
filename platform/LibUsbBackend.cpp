// The libusb-1.0 backend of the USB layer: one context for the process, an
// event thread only while hot-plug callbacks are registered.
#include "platform/LibUsbBackend.h"

#include "platform/DebugOutput.h"
#include "platform/UsbDevice.h"

#include <QStringList>
#include <atomic>
#include <cerrno>
#include <libusb.h>
#include <mutex>
#include <thread>

namespace platform {
namespace {

// Maps libusb's negative error codes to errno values for callers that report errno; any code not
// listed here, such as LIBUSB_ERROR_OTHER, becomes EIO.
int ErrnoOf(int libusbError) {
    switch (libusbError) {
    case LIBUSB_ERROR_IO:
        return EIO;
    case LIBUSB_ERROR_INVALID_PARAM:
        return EINVAL;
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
        return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
        return ENOENT;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return ETIMEDOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return EOVERFLOW;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    case LIBUSB_ERROR_INTERRUPTED:
        return EINTR;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    default:
        return EIO;
    }
}

// Non-negative codes leave status and errorCode at the UsbResult defaults and only set
// transferred. Negative codes also set the errno mapping and a status, and only timeout, pipe
// (stall) and missing device get a status of their own.
UsbResult ResultOf(int rc, int transferred) {
    UsbResult r;
    // Set on failure too, so a bulk transfer that times out still reports the bytes it moved
    // first.
    r.transferred = transferred;
    if (rc >= 0) return r;
    r.errorCode = ErrnoOf(rc);
    switch (rc) {
    case LIBUSB_ERROR_TIMEOUT:
        r.status = UsbStatus::Timeout;
        break;
    case LIBUSB_ERROR_PIPE:
        r.status = UsbStatus::Stall;
        break;
    case LIBUSB_ERROR_NO_DEVICE:
        r.status = UsbStatus::NoDevice;
        break;
    default:
        r.status = UsbStatus::Error;
        break;
    }
    return r;
}

// Names a device by its bus and the chain of hub ports to it. Example: bus 3 with ports 1 then 4
// gives usb:3-1.4. With no port numbers (n of 0, or negative when the query fails) it falls back
// to the address, e.g. usb:3-a7.
QString PathOf(libusb_device* dev) {
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(dev, ports, 8);
    QStringList parts;
    for (int i = 0; i < n; ++i)
        parts.append(QString::number(ports[i]));
    QString path = QStringLiteral("usb:%1").arg(libusb_get_bus_number(dev));
    if (n > 0)
        path += QLatin1Char('-') + parts.join(QLatin1Char('.'));
    else
        path += QStringLiteral("-a%1").arg(libusb_get_device_address(dev));
    return path;
}

class LibUsbDevice final : public IUsbDevice {
public:
    // The object owns the handle; claimed says whether interface 0 was claimed and must be
    // released before the handle is closed.
    LibUsbDevice(libusb_device_handle* handle, bool claimed) : mHandle(handle), mClaimed(claimed) {}
    ~LibUsbDevice() override {
        if (mClaimed) libusb_release_interface(mHandle, 0);
        libusb_close(mHandle);
    }

    bool QueryEndpoints(QList<UsbEndpoint>& endpoints, int& errorCode) override {
        endpoints.clear();
        libusb_config_descriptor* config = nullptr;
        // Endpoints are read only from the first alternate setting of interface 0 in the active
        // configuration.
        const int rc = libusb_get_active_config_descriptor(libusb_get_device(mHandle), &config);
        if (rc < 0 || !config) {
            errorCode = ErrnoOf(rc);
            return false;
        }
        bool ok = false;
        if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = config->interface[0].altsetting[0];
            for (int i = 0; i < alt.bNumEndpoints; ++i) {
                UsbEndpoint e;
                e.address = alt.endpoint[i].bEndpointAddress;
                // The low two attribute bits are the USB transfer type, cast straight to
                // UsbEndpointType.
                e.type = static_cast<UsbEndpointType>(alt.endpoint[i].bmAttributes & 0x03);
                // Bits 0 to 10 are the packet size; the bits above them (extra transactions per
                // microframe) are dropped.
                e.maxPacketSize = alt.endpoint[i].wMaxPacketSize & 0x7FF;
                endpoints.append(e);
            }
            ok = true;
        } else {
            errorCode = ENOENT;
        }
        // Freed on both the success path and the ENOENT path.
        libusb_free_config_descriptor(config);
        return ok;
    }

    UsbResult BulkRead(uint8_t endpoint, char* buffer, int length, unsigned timeoutMs) override {
        int transferred = 0;
        // Setting bit 7 forces the IN direction whatever the caller passes, e.g. 2 reads from
        // 0x82.
        const int rc =
            libusb_bulk_transfer(mHandle, endpoint | 0x80, reinterpret_cast<unsigned char*>(buffer), length,
                                 &transferred, timeoutMs);
        return ResultOf(rc, transferred);
    }

    UsbResult BulkWrite(uint8_t endpoint, const char* data, int length, unsigned timeoutMs) override {
        int transferred = 0;
        // Clearing bit 7 forces OUT, e.g. 0x81 writes to 0x01; libusb takes a non-const buffer for
        // both directions, hence the const_cast.
        const int rc = libusb_bulk_transfer(mHandle, endpoint & 0x7F,
                                            reinterpret_cast<unsigned char*>(const_cast<char*>(data)), length,
                                            &transferred, timeoutMs);
        return ResultOf(rc, transferred);
    }

    UsbResult ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                              char* data, uint16_t length, unsigned timeoutMs) override {
        const int rc = libusb_control_transfer(mHandle, requestType, request, value, index,
                                               reinterpret_cast<unsigned char*>(data), length, timeoutMs);
        // On success libusb returns the byte count, which becomes transferred with a result code
        // of 0; a failure reports no bytes.
        return ResultOf(rc < 0 ? rc : 0, rc < 0 ? 0 : rc);
    }

    UsbResult ClearHalt(uint8_t endpoint) override {
        return ResultOf(libusb_clear_halt(mHandle, endpoint), 0);
    }

private:
    libusb_device_handle* mHandle;
    bool mClaimed;
};

class LibUsb final : public IUsbBackend {
public:
    // Hot-plug is stopped before the context is released, since the event thread and the
    // registered callback both use it.
    ~LibUsb() override {
        libusb_detail::StopHotplug();
        if (mContext) libusb_exit(mContext);
    }

    libusb_context* Context() {
        // Runs once for the process, whichever thread calls first; a failed init stays failed,
        // with its reason kept for Available.
        std::call_once(mInitOnce, [this] {
            const int rc = libusb_init(&mContext);
            if (rc < 0) {
                mContext = nullptr;
                mReason = QString::fromUtf8(libusb_strerror(static_cast<libusb_error>(rc)));
                OutputDebugString(QStringLiteral("USB unavailable: ") + mReason);
            }
        });
        return mContext;
    }

    bool Available(QString* reason) override {
        const bool ok = Context() != nullptr;
        if (!ok && reason) *reason = mReason;
        return ok;
    }

    bool ListDevices(QList<UsbDeviceId>& devices, int& errorCode) override {
        devices.clear();
        libusb_context* ctx = Context();
        if (!ctx) {
            errorCode = ENODEV;
            return false;
        }
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        if (n < 0) {
            errorCode = ErrnoOf(static_cast<int>(n));
            return false;
        }
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor desc{};
            // A device whose descriptor cannot be read is left out instead of failing the whole
            // listing.
            if (libusb_get_device_descriptor(list[i], &desc) < 0) continue;
            devices.append({PathOf(list[i]), desc.idVendor, desc.idProduct});
        }
        // Passing 1 drops the list's references to the devices once their paths and ids have been
        // read.
        libusb_free_device_list(list, 1);
        return true;
    }

    std::unique_ptr<IUsbDevice> OpenForQuery(const QString& path, int& errorCode) override {
        libusb_device_handle* h = OpenHandle(path, errorCode);
        if (!h) return nullptr;
        return std::make_unique<LibUsbDevice>(h, false);
    }

    // stage tells the caller where it failed: 1 while finding or opening the device, 2 while
    // claiming interface 0, and 0 on success.
    std::unique_ptr<IUsbDevice> Open(const QString& path, int& stage, int& errorCode) override {
        stage = 1;
        libusb_device_handle* h = OpenHandle(path, errorCode);
        if (!h) return nullptr;
        stage = 2;
        // libusb detaches a kernel driver bound to the interface when it is claimed and reattaches
        // it on release, where the platform supports this.
        libusb_set_auto_detach_kernel_driver(h, 1);
        const int rc = libusb_claim_interface(h, 0);
        if (rc < 0) {
            errorCode = ErrnoOf(rc);
            // No LibUsbDevice owns this handle yet, so it is closed here.
            libusb_close(h);
            return nullptr;
        }
        stage = 0;
        return std::make_unique<LibUsbDevice>(h, true);
    }

private:
    // Enumerates the bus again on every open and opens the first device whose PathOf equals path.
    // errorCode stays ENOENT when nothing matches, becomes 0 on a successful open, and holds the
    // mapped error when the open fails.
    libusb_device_handle* OpenHandle(const QString& path, int& errorCode) {
        libusb_context* ctx = Context();
        if (!ctx) {
            errorCode = ENODEV;
            return nullptr;
        }
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        if (n < 0) {
            errorCode = ErrnoOf(static_cast<int>(n));
            return nullptr;
        }
        libusb_device_handle* h = nullptr;
        errorCode = ENOENT;
        for (ssize_t i = 0; i < n; ++i) {
            if (PathOf(list[i]) != path) continue;
            const int rc = libusb_open(list[i], &h);
            errorCode = rc < 0 ? ErrnoOf(rc) : 0;
            if (rc < 0) h = nullptr;
            break;
        }
        // An open handle keeps its own device reference, so the list can drop its references here.
        libusb_free_device_list(list, 1);
        return h;
    }

    std::once_flag mInitOnce;
    libusb_context* mContext = nullptr;
    QString mReason;
};

// Built on first use and destroyed at exit, and its destructor stops hot-plug.
LibUsb& Instance() {
    static LibUsb instance;
    return instance;
}

// Hot-plug: callbacks run on the event thread; they only hand the news on.
std::mutex gHotplugMutex;
// Joinable exactly while hot-plug runs; StartHotplug and StopHotplug use this as the running flag,
// under gHotplugMutex.
std::thread gEventThread;
std::atomic<bool> gStopEvents{false};
libusb_hotplug_callback_handle gHotplugHandle = 0;
std::function<void(bool)> gHotplugCallback;

int LIBUSB_CALL OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event event, void*) {
    if (gHotplugCallback) gHotplugCallback(event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED);
    // Returning 0 keeps the callback registered for later events.
    return 0;
}

} // namespace

IUsbBackend& LibUsbBackend() {
    return Instance();
}

namespace libusb_detail {

bool StartHotplug(std::function<void(bool arrived)> callback) {
    std::lock_guard lock(gHotplugMutex);
    libusb_context* ctx = Instance().Context();
    // Fails when USB could not be initialised or when this libusb build or platform lacks
    // hot-plug.
    if (!ctx || !libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) return false;
    // If hot-plug is already running, the new callback is dropped and the first one keeps
    // receiving events.
    if (gEventThread.joinable()) return true;
    gHotplugCallback = std::move(callback);
    const int rc = libusb_hotplug_register_callback(
        ctx,
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                          LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
        LIBUSB_HOTPLUG_NO_FLAGS, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
        OnHotplug, nullptr, &gHotplugHandle);
    if (rc != LIBUSB_SUCCESS) {
        gHotplugCallback = nullptr;
        return false;
    }
    // Reset before the thread starts, so a flag left by an earlier stop does not end the new loop
    // at once.
    gStopEvents = false;
    gEventThread = std::thread([ctx] {
        while (!gStopEvents) {
            // Each wait lasts at most 100 ms, so the loop checks the stop flag at least that
            // often, and StopHotplug's join waits about that long.
            timeval tv{0, 100000};
            libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
        }
    });
    return true;
}

void StopHotplug() {
    std::lock_guard lock(gHotplugMutex);
    if (!gEventThread.joinable()) return;
    libusb_context* ctx = Instance().Context();
    gStopEvents = true;
    libusb_hotplug_deregister_callback(ctx, gHotplugHandle);
    gEventThread.join();
    // Cleared only after the join, so OnHotplug cannot run while the function is being emptied.
    gHotplugCallback = nullptr;
}

} // namespace libusb_detail
} // namespace platform
