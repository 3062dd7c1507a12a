// The seam guard puts back every seam and process-wide state a test changed.
#include "tests/support/SeamGuard.h"

#include "devlink/TcpTransport.h"
#include "model/ZDMObject.h"
#include "model/ZDMUndo.h"

#include <gtest/gtest.h>
#include <typeinfo>

namespace {

// An undo entry with no object whose Revert does nothing, so the test can change the Undo and Redo
// counts without a model behind them.
class TNoteEntry : public TChangeProtocolEntry {
public:
    TNoteEntry() : TChangeProtocolEntry(nullptr) {}
    void Revert() override {}
};

// A USB backend that reports itself unavailable and opens nothing; only its address matters,
// checked against what SetUsbBackend reports.
class TNoBus : public platform::IUsbBackend {
public:
    bool Available(QString*) override { return false; }
    bool ListDevices(QList<platform::UsbDeviceId>&, int&) override { return false; }
    std::unique_ptr<platform::IUsbDevice> OpenForQuery(const QString&, int&) override { return nullptr; }
    std::unique_ptr<platform::IUsbDevice> Open(const QString&, int&, int&) override { return nullptr; }
};

// Same order as in the guard, so "transport kind i" in a failure names the same kind on both
// sides.
constexpr TTransportKind kKinds[] = {TransportSerial, TransportTCP, TransportWinUSB};

// What the process has installed now, as far as a test can see it.
struct SeamState {
    bool messageBox, fileDialog, inputBox, modalRunner, sleepHook, tickSource, debugSink, shellOpen, shellOpenUrl;
    bool realPortsHidden;
    QStringList simulatedPorts;
    platform::IUsbBackend* usbBackend;
    const std::type_info* factories[3];
    const std::type_info* usbSearch;
    bool trace;
    quint16 tcpPort;
    int reconnectDelayMs;
    bool writeObserver;
    int undoDisableCount;
    bool savePointsEnabled;
    int undoCount, redoCount;
    TZDMObject* clipboard;

    // Reads the swap-only seams the way the guard does, putting each value back at once, so taking
    // a snapshot leaves the state as it found it.
    static SeamState Now() {
        SeamState s{};
        s.messageBox = bool(platform::GetMessageBoxAnswerer());
        s.fileDialog = bool(platform::GetFileDialogAnswerer());
        s.inputBox = bool(platform::GetInputBoxAnswerer());
        s.modalRunner = bool(platform::GetModalRunner());
        s.sleepHook = bool(platform::GetSleepHook());
        s.tickSource = bool(platform::GetTickSource());
        s.debugSink = bool(platform::GetDebugSink());
        s.shellOpen = bool(platform::GetShellOpenHook());
        s.shellOpenUrl = bool(platform::GetShellOpenUrlHook());
        s.realPortsHidden = platform::RealSerialPortsHidden();
        for (const platform::UsbSerialPort& p : platform::SimulatedSerialDevices())
            s.simulatedPorts << p.portName + '=' + p.hardwareId;
        s.usbBackend = platform::SetUsbBackend(nullptr);
        platform::SetUsbBackend(s.usbBackend);
        for (int i = 0; i < 3; ++i) {
            TTransportFactory f = TTavexBusComms::SetTransportFactory(kKinds[i], {});
            // The pointer stays valid after f goes: type_info objects live for the whole program;
            // an empty function gives typeid(void).
            s.factories[i] = &f.target_type();
            TTavexBusComms::SetTransportFactory(kKinds[i], f);
        }
        TUSBDeviceSearch search = TTavexBusComms::SetUSBDeviceSearch({});
        s.usbSearch = &search.target_type();
        TTavexBusComms::SetUSBDeviceSearch(search);
        s.trace = TTavexBusComms::TraceEnabled();
        s.tcpPort = TTcpTransport::Port();
        s.reconnectDelayMs = TTcpTransport::ReconnectDelayMs();
        s.writeObserver = bool(TComTXEventHandler::GetWriteObserver());
        s.undoDisableCount = UndoDisableCount();
        s.savePointsEnabled = SavePointsEnabled();
        s.undoCount = Undo->Count();
        s.redoCount = Redo->Count();
        s.clipboard = GetClipboardObject();
        return s;
    }
};

// Compares the type_info objects themselves, so two factories holding the same lambda type count
// as the same.
void ExpectSame(const SeamState& a, const SeamState& b) {
    EXPECT_EQ(a.messageBox, b.messageBox);
    EXPECT_EQ(a.fileDialog, b.fileDialog);
    EXPECT_EQ(a.inputBox, b.inputBox);
    EXPECT_EQ(a.modalRunner, b.modalRunner);
    EXPECT_EQ(a.sleepHook, b.sleepHook);
    EXPECT_EQ(a.tickSource, b.tickSource);
    EXPECT_EQ(a.debugSink, b.debugSink);
    EXPECT_EQ(a.shellOpen, b.shellOpen);
    EXPECT_EQ(a.shellOpenUrl, b.shellOpenUrl);
    EXPECT_EQ(a.realPortsHidden, b.realPortsHidden);
    EXPECT_EQ(a.simulatedPorts, b.simulatedPorts);
    EXPECT_EQ(a.usbBackend, b.usbBackend);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*a.factories[i], *b.factories[i]) << "transport kind " << i;
    EXPECT_EQ(*a.usbSearch, *b.usbSearch);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(a.tcpPort, b.tcpPort);
    EXPECT_EQ(a.reconnectDelayMs, b.reconnectDelayMs);
    EXPECT_EQ(a.writeObserver, b.writeObserver);
    EXPECT_EQ(a.undoDisableCount, b.undoDisableCount);
    EXPECT_EQ(a.savePointsEnabled, b.savePointsEnabled);
    EXPECT_EQ(a.undoCount, b.undoCount);
    EXPECT_EQ(a.redoCount, b.redoCount);
    EXPECT_EQ(a.clipboard, b.clipboard);
}

// copied and bus are made outside the guard so they outlive it while it is in place; the kept port
// is added before the snapshot, so the guard has to re-add it after the test removes it.
TEST(SeamGuard, RestoresEverySeamAfterATestThatChangesThemAll) {
    TZDMObject copied;
    TNoBus bus;
    platform::AddSimulatedSerialDevice("/dev/pts/kept", "USB\\VID_1781&PID_07E0");
    const SeamState before = SeamState::Now();
    {
        testsupport::SeamGuard guard;
        platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest&) { return platform::MB_NO; });
        platform::SetFileDialogAnswerer([](const platform::FileDialogRequest&) { return QStringList(); });
        platform::SetInputBoxAnswerer(
            [](const platform::InputBoxRequest&) { return std::optional<QString>(); });
        platform::SetModalRunner([](QDialog&) { return 0; });
        platform::SetSleepHook([](int) {});
        platform::SetTickSource([] { return 5u; });
        platform::SetDebugSink([](const QString&) {});
        platform::SetShellOpenHook([](const QString&, QString*) { return true; });
        platform::SetShellOpenUrlHook([](const QString&) { return true; });
        // Every switch is flipped and every number offset from its own snapshot value, so each
        // differs whatever the process started with; the port wraps within quint16 and still
        // differs.
        platform::SetRealSerialPortsHidden(!before.realPortsHidden);
        platform::RemoveAllSimulatedSerialDevices();
        platform::AddSimulatedSerialDevice("/dev/pts/seam", "USB\\VID_1781&PID_07E0");
        platform::SetUsbBackend(&bus);
        for (TTransportKind kind : kKinds)
            TTavexBusComms::SetTransportFactory(kind, [](TTavexBusComms&, const QString&, TCommsDeviceType) {
                return TTransportOpenResult{};
            });
        TTavexBusComms::SetUSBDeviceSearch([](const TCommsDeviceTypes&) { return TUSBDeviceList(); });
        TTavexBusComms::SetTraceEnabled(!before.trace);
        TTcpTransport::SetPort(quint16(before.tcpPort + 1));
        TTcpTransport::SetReconnectDelayMs(before.reconnectDelayMs + 7);
        TComTXEventHandler::SetWriteObserver([](qsizetype) {});
        // Two disables, so the guard's loop has to run more than once to reach the saved count.
        DisableUndo();
        DisableUndo();
        DisableSavePoints();
        // The final comparison expects the counts back, which the guard gives only by emptying
        // lists that were empty when it was made.
        Undo->Add(new TNoteEntry);
        Redo->Add(new TNoteEntry);
        // Fills the clipboard slot; as with the lists, the guard clears it only when it was empty
        // at construction.
        copied.CopyToClipboard();

        // Everything changed.
        const SeamState during = SeamState::Now();
        EXPECT_TRUE(during.messageBox && during.fileDialog && during.inputBox && during.modalRunner &&
                    during.sleepHook && during.tickSource && during.debugSink && during.shellOpen);
        EXPECT_NE(during.realPortsHidden, before.realPortsHidden);
        EXPECT_NE(during.simulatedPorts, before.simulatedPorts);
        EXPECT_EQ(during.usbBackend, &bus);
        for (int i = 0; i < 3; ++i)
            EXPECT_NE(*during.factories[i], *before.factories[i]);
        EXPECT_NE(*during.usbSearch, *before.usbSearch);
        EXPECT_NE(during.trace, before.trace);
        EXPECT_NE(during.tcpPort, before.tcpPort);
        EXPECT_NE(during.reconnectDelayMs, before.reconnectDelayMs);
        EXPECT_TRUE(during.writeObserver);
        EXPECT_EQ(during.undoDisableCount, before.undoDisableCount + 2);
        EXPECT_FALSE(during.savePointsEnabled);
        EXPECT_EQ(during.undoCount, before.undoCount + 1);
        EXPECT_EQ(during.redoCount, before.redoCount + 1);
        EXPECT_NE(during.clipboard, nullptr);
    }
    // After the guard's destructor, every field must match the snapshot taken before it; the kept
    // port is removed afterwards so later tests start without it.
    ExpectSame(SeamState::Now(), before);
    platform::RemoveAllSimulatedSerialDevices();
}

// Expects outer and clock, which are in place when the guard is made, to answer again once it is
// gone, after the guard-time answerer and tick source shadowed them.
TEST(SeamGuard, PutsBackWhatWasInstalledBeforeIt) {
    platform::RecordingAnswerer outer;
    platform::ManualClock clock(4000);
    {
        testsupport::SeamGuard guard;
        platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest&) { return platform::MB_NO; });
        platform::SetTickSource([] { return 1u; });
        EXPECT_EQ(platform::ShowMessageBox("inner", "C", platform::MsgIcon::None, platform::MB_YESNO),
                  platform::MB_NO);
        EXPECT_EQ(platform::GetTickCount(), 1u);
    }
    EXPECT_EQ(platform::ShowMessageBox("outer", "C", platform::MsgIcon::None, platform::MB_YESNO),
              platform::MB_YES);
    // One box only: the "inner" one went to the answerer installed under the guard, not to outer.
    ASSERT_EQ(outer.Boxes().size(), 1u);
    EXPECT_EQ(outer.Boxes()[0].text, "outer");
    EXPECT_EQ(platform::GetTickCount(), 4000u);
}

} // namespace
