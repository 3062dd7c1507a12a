/*
 * Saves, when a SeamGuard is made, what each seam and process-wide switch holds, and puts it all
 * back in its destructor. The USB backend, the three transport factories and the USB device search
 * are read by swapping an empty value in and the returned one straight back; counters are restored
 * by stepping them back to the saved value.
 */
#include "tests/support/SeamGuard.h"

#include "devlink/TcpTransport.h"
#include "model/ZDMObject.h"
#include "model/ZDMUndo.h"

namespace testsupport {
namespace {
// Entry i of mFactories holds the factory for kKinds[i]; both loops run over three entries, so
// this list and that array must stay the same size.
constexpr TTransportKind kKinds[] = {TransportSerial, TransportTCP, TransportWinUSB};
} // namespace

SeamGuard::SeamGuard()
    : mMessageBox(platform::GetMessageBoxAnswerer()), mFileDialog(platform::GetFileDialogAnswerer()),
      mInputBox(platform::GetInputBoxAnswerer()), mModalRunner(platform::GetModalRunner()),
      mSleepHook(platform::GetSleepHook()), mTickSource(platform::GetTickSource()),
      mDebugSink(platform::GetDebugSink()), mShellOpen(platform::GetShellOpenHook()),
      mShellOpenUrl(platform::GetShellOpenUrlHook()),
      mRealPortsHidden(platform::RealSerialPortsHidden()),
      mSimulatedPorts(platform::SimulatedSerialDevices()), mTrace(TTavexBusComms::TraceEnabled()),
      mTcpPort(TTcpTransport::Port()), mReconnectDelayMs(TTcpTransport::ReconnectDelayMs()),
      mWriteObserver(TComTXEventHandler::GetWriteObserver()), mUndoDisableCount(UndoDisableCount()),
      mSavePointsEnabled(SavePointsEnabled()), mUndoEmpty(Undo->Count() == 0 && Redo->Count() == 0),
      mClipboardEmpty(GetClipboardObject() == nullptr) {
    // These seams are read by swapping: the setter returns what was installed.
    mUsbBackend = platform::SetUsbBackend(nullptr);
    platform::SetUsbBackend(mUsbBackend);
    for (int i = 0; i < 3; ++i) {
        mFactories[i] = TTavexBusComms::SetTransportFactory(kKinds[i], {});
        TTavexBusComms::SetTransportFactory(kKinds[i], mFactories[i]);
    }
    mUSBDeviceSearch = TTavexBusComms::SetUSBDeviceSearch({});
    TTavexBusComms::SetUSBDeviceSearch(mUSBDeviceSearch);
}

SeamGuard::~SeamGuard() {
    platform::SetMessageBoxAnswerer(mMessageBox);
    platform::SetFileDialogAnswerer(mFileDialog);
    platform::SetInputBoxAnswerer(mInputBox);
    platform::SetModalRunner(mModalRunner);
    platform::SetSleepHook(mSleepHook);
    platform::SetTickSource(mTickSource);
    platform::SetDebugSink(mDebugSink);
    platform::SetShellOpenHook(mShellOpen);
    platform::SetShellOpenUrlHook(mShellOpenUrl);
    platform::SetRealSerialPortsHidden(mRealPortsHidden);
    // Rebuilds the simulated list from the saved copy: all ports the test added are removed, then
    // each saved port is added again in saved order.
    platform::RemoveAllSimulatedSerialDevices();
    for (const platform::UsbSerialPort& p : mSimulatedPorts)
        platform::AddSimulatedSerialDevice(p.portName, p.hardwareId);
    platform::SetUsbBackend(mUsbBackend);
    for (int i = 0; i < 3; ++i)
        TTavexBusComms::SetTransportFactory(kKinds[i], mFactories[i]);
    TTavexBusComms::SetUSBDeviceSearch(mUSBDeviceSearch);
    TTavexBusComms::SetTraceEnabled(mTrace);
    TTcpTransport::SetPort(mTcpPort);
    TTcpTransport::SetReconnectDelayMs(mReconnectDelayMs);
    TComTXEventHandler::SetWriteObserver(mWriteObserver);
    // Steps the undo-disable counter back from either side; e.g. saved 0 and two DisableUndo calls
    // in the test leave 2, so EnableUndo runs twice.
    while (UndoDisableCount() > mUndoDisableCount)
        EnableUndo(false);
    while (UndoDisableCount() < mUndoDisableCount)
        DisableUndo();
    // Calls EnableSavePoints until save points report enabled, so several disables are all undone;
    // the other way, one DisableSavePoints call is made.
    if (mSavePointsEnabled) {
        while (!SavePointsEnabled())
            EnableSavePoints();
    } else if (SavePointsEnabled()) {
        DisableSavePoints();
    }
    // The lists are only ever emptied: when they held entries at construction, whatever the test
    // left in them stays.
    if (mUndoEmpty) {
        Undo->Empty();
        Redo->Empty();
    }
    // The clipboard slot is only released when it was empty at construction; an object held then
    // is not put back.
    if (mClipboardEmpty) ReleaseClipboardObject();
}

} // namespace testsupport
