#pragma once
// Restores every test seam and process-wide state on destruction: the
// message-box, file-dialog and input answerers, the modal runner, the sleep
// hook, the tick source, the debug sink, the shell-open hooks, the simulated
// serial devices and the real-port switch, the USB backend, the link's
// transport factories, USB device search, trace switch, TCP port and
// reconnect delay and write observer, the undo and save-point counters, the
// undo and redo lists (when they were empty) and the model clipboard slot.
// What it restores is what was in place when it was made. GUI thread only.
#include "devlink/CommThreads.h"
#include "devlink/TavexBusComms.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Shell.h"
#include "platform/TickCount.h"
#include "platform/UsbDevice.h"

#include <QList>

namespace testsupport {

class SeamGuard {
public:
    SeamGuard();
    ~SeamGuard();
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

private:
    platform::MessageBoxAnswerer mMessageBox;
    platform::FileDialogAnswerer mFileDialog;
    platform::InputBoxAnswerer mInputBox;
    platform::ModalRunner mModalRunner;
    platform::SleepHook mSleepHook;
    platform::TickSource mTickSource;
    platform::DebugSink mDebugSink;
    platform::ShellOpenHook mShellOpen;
    platform::ShellOpenUrlHook mShellOpenUrl;
    bool mRealPortsHidden = false;
    QList<platform::UsbSerialPort> mSimulatedPorts;
    platform::IUsbBackend* mUsbBackend = nullptr;
    TTransportFactory mFactories[3];
    TUSBDeviceSearch mUSBDeviceSearch;
    bool mTrace = false;
    quint16 mTcpPort = 0;
    int mReconnectDelayMs = 0;
    TComTXEventHandler::WriteObserver mWriteObserver;
    int mUndoDisableCount = 0;
    bool mSavePointsEnabled = true;
    bool mUndoEmpty = true;
    bool mClipboardEmpty = true;
};

} // namespace testsupport
