// The bus scan window: keypads behind USB-serial keypad interfaces and
// amplifier stacks, colour and display keypads on the USB bus, the texts of
// the found keypads, selecting a device to connect the main window, and the
// scan's waits on silent and never-silent buses.
#include "designer/bustools/FindKeypadsForm.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/TickCount.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/peers/SimAmplifierWire.h"
#include "tests/peers/SimKeypadBus.h"
#include "tests/peers/SimPanel.h"

#include <QAction>
#include <QThread>
#include <QTreeWidget>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>

using zdm::TfrmFindKeypads;
using zdmtest::Settle;
using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::StatusText;
using zdmtest::TLinkMain;

namespace {

// The scan's clock: every sleep of the scan moves the manual clock on by its
// length while a little real time passes, so that the simulated devices
// (their own threads) can answer within the scan's 500 ms quiet periods.
class ScanClock {
public:
    ScanClock() {
        mNow = mClock.Now64();
        platform::SetSleepHook([this](int ms) {
            mClock.Advance(uint32_t(ms));
            mNow = mClock.Now64();
            if (onSleep) onSleep();
            QThread::msleep(ulong(std::max(1, ms * 2 / 5)));
        });
    }
    ~ScanClock() { platform::SetSleepHook({}); }
    ScanClock(const ScanClock&) = delete;
    ScanClock& operator=(const ScanClock&) = delete;

    uint64_t Now() const { return mNow; }
    // The clock as a simulated device reads it (from its own thread).
    std::function<uint64_t()> Reader() const {
        return [this] { return mNow.load(); };
    }
    std::function<void()> onSleep;

private:
    platform::ManualClock mClock;
    std::atomic<uint64_t> mNow{0};
};

QStringList ChildTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; node && i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

QTreeWidgetItem* FindNode(QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

class ZdmFindKeypads : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        zdm::RegisterFindKeypadsWindow();
    }
    void TearDown() override {
        for (const auto& b : scope.answers.Boxes())
            ADD_FAILURE() << "unexpected box: " << b.caption.toStdString() << ": " << b.text.toStdString();
        delete main;
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        platform::PumpEvents();
    }
    // The main window with the scan window made at start-up, once the
    // devices have settled.
    void Start() {
        main = StartMain<TLinkMain>();
        zdm::CreateSharedForms(main);
        scan = zdm::FindKeypadsWindow();
        ASSERT_NE(scan, nullptr);
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
        Settle(200);
    }
    // Tools > Find keypads, watching the main link while the scan runs.
    void RunScan(ScanClock& clock) {
        clock.onSleep = [&] {
            if (scan->Updating() && main->GetConnected()) mainConnectedDuringScan = true;
            if (keepUp) keepUp();
        };
        testsupport::FindControl<QAction>(main, "ActionFindKeypads")->trigger();
        clock.onSleep = {};
        EXPECT_FALSE(scan->Updating());
        EXPECT_FALSE(mainConnectedDuringScan);
        EXPECT_TRUE(main->GetConnected());
        EXPECT_TRUE(scan->isVisible());
    }
    QTreeWidgetItem* USBNode() const { return scan->ctrlKeypads->topLevelItem(0); }

    ShellScope scope;
    TLinkMain* main = nullptr;
    TfrmFindKeypads* scan = nullptr;
    bool mainConnectedDuringScan = false;
    // Called on every sleep of a scan, after the test clock has moved on.
    std::function<void()> keepUp;
};

TEST_F(ZdmFindKeypads, KeypadInterfacesListTheirKeypadsWithZonesAndASilentOneSaysNoReply) {
    peers::SimKeypadBus keypads;
    peers::SimKeypadBus silent;
    struct Case {
        peers::SimKeypad keypad;
        const char* text;
    } cases[] = {
        {{1201, 2, 0x03, 0, 0}, "Keypad #1201, Zone 3 (amp)"},
        {{1202, 2, 0x43, 0, 0}, "Keypad #1202, Zone 3 (preamp)"},
        {{1203, 2, 0xFF, 0, 0}, "Keypad #1203"},
        {{1204, 2, 0x05, 0, 0x04}, "Keypad #1204, Zone 5 (amp/preamp)"},
        // A setup reply of three bytes carries no zone: nothing changes.
        {{1205, 2, 0x07, 0, 0x04, 3}, "Keypad #1205"},
    };
    QStringList expected;
    for (const Case& c : cases) {
        keypads.AddKeypad(c.keypad);
        expected << QString::fromLatin1(c.text);
    }
    ASSERT_TRUE(keypads.Plug());
    silent.SetSilent(true);
    ASSERT_TRUE(silent.Plug());
    Start();
    ScanClock clock;
    RunScan(clock);

    ASSERT_EQ(scan->ctrlKeypads->topLevelItemCount(), 1);
    EXPECT_EQ(USBNode()->text(0), QStringLiteral("USB"));
    EXPECT_EQ(Sorted(ChildTexts(USBNode())), Sorted(expected + QStringList{QStringLiteral("<no reply>")}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QTreeWidgetItem* node = FindNode(scan->ctrlKeypads, QString::fromLatin1(c.text));
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->isExpanded());
    }
    // Every keypad was asked for its setup, once, to zone FF by serial number.
    int requests = 0;
    for (const peers::SimLine& l : keypads.Lines())
        if (l.cmd == cmdRequestKeypadSetup) {
            ++requests;
            EXPECT_EQ(l.zone, 0xFF);
            EXPECT_EQ(l.data.size(), 2);
        }
    EXPECT_EQ(requests, int(std::size(cases)));
    // Each keypad is reached through its interface.
    ASSERT_EQ(scan->KeypadInfos().size(), std::size(cases));
    for (const zdm::TKeypadInfo& info : scan->KeypadInfos()) {
        EXPECT_EQ(info.USBDeviceType, TavexPNB);
        EXPECT_EQ(info.DevicePath, keypads.PtyPath());
    }
    // The tree refuses to collapse.
    USBNode()->setExpanded(false);
    EXPECT_TRUE(USBNode()->isExpanded());

    // A keypad interface plugged in while the window shows: the re-check
    // scans again.
    peers::SimKeypadBus later;
    later.AddKeypad({1301, 2, 0x01, 0, 0});
    ASSERT_TRUE(later.Plug());
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return FindNode(scan->ctrlKeypads, QStringLiteral("Keypad #1301, Zone 1 (amp)")) != nullptr; },
        15000));
    Settle(200);
    EXPECT_TRUE(main->GetConnected());
}

TEST_F(ZdmFindKeypads, PanelsAndAmplifierStacksAreListedAndSelectingADeviceConnectsTheMainWindow) {
    peers::SimKeypadBus keypads;
    keypads.AddKeypad({1201, 2, 0x03, 0, 0});
    ASSERT_TRUE(keypads.Plug());
    peers::SimKeypadBus silent;
    silent.SetSilent(true);
    ASSERT_TRUE(silent.Plug());
    peers::SimKeypadBus stack;
    stack.SetInterfaceType(TavexAmp);
    stack.AddKeypad({2301, 1, 0x02, 0, 0});
    stack.AddKeypad({2302, 1, 0x44, 0, 0});
    ASSERT_TRUE(stack.Plug());
    auto colour = peers::MakeWinUsbDevice(TavexPNC);
    peers::SimPanel colourPanel(colour, peers::SimPanel::Kind::ColourKeypad);
    auto display = peers::MakeWinUsbDevice(TavexPND);
    peers::SimPanel displayPanel(display, peers::SimPanel::Kind::DisplayKeypad);
    scope.bus.Plug(colour);
    const QString displayPath = scope.bus.Plug(display);
    Start();
    ScanClock clock;
    RunScan(clock);

    const QStringList top = ChildTexts(USBNode());
    for (const char* text : {"Keypad #1201, Zone 3 (amp)", "<no reply>", "VX-PNC 2.8", "VX-PND", "Amplifier stack"})
        EXPECT_TRUE(top.contains(QString::fromLatin1(text))) << text;
    QTreeWidgetItem* stackNode = FindNode(scan->ctrlKeypads, QStringLiteral("Amplifier stack"));
    ASSERT_NE(stackNode, nullptr);
    // The stack's amplifier answers too, but only keypads are listed.
    EXPECT_EQ(ChildTexts(stackNode),
              (QStringList{QStringLiteral("Keypad #2301, Zone 2 (amp)"), QStringLiteral("Keypad #2302, Zone 4 (preamp)")}));
    // The panels are numbered by their place in the USB list.
    EXPECT_EQ(FindNode(scan->ctrlKeypads, QStringLiteral("VX-PNC 2.8"))->data(0, Qt::UserRole).toInt(), 1);
    EXPECT_EQ(FindNode(scan->ctrlKeypads, QStringLiteral("VX-PND"))->data(0, Qt::UserRole).toInt(), 2);
    // The tree follows the main connection.
    ASSERT_FALSE(scan->ctrlKeypads->selectedItems().isEmpty());
    EXPECT_EQ(scan->ctrlKeypads->selectedItems().front()->data(0, Qt::UserRole).toInt(), main->GetSerialNumber());

    struct Case {
        const char* node;
        int serial;         // -1: only the selection is cleared
        const char* status; // the main window's status afterwards
        TCommsDeviceType type;
    } cases[] = {
        {"VX-PND", 2, "VX-PND connected.", TavexPND},
        {"Amplifier stack", -1, "VX-PND connected.", TavexPND},
        {"<no reply>", -1, "VX-PND connected.", TavexPND},
        {"Keypad #2302, Zone 4 (preamp)", 2302, "Keypad #2302 connected.", TavexAmp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        const int before = main->GetSerialNumber();
        QTreeWidgetItem* node = FindNode(scan->ctrlKeypads, QString::fromLatin1(c.node));
        ASSERT_NE(node, nullptr);
        scan->ctrlKeypads->clearSelection();
        scan->ctrlKeypads->setCurrentItem(node);
        node->setSelected(true);
        Settle();
        EXPECT_EQ(main->GetSerialNumber(), c.serial < 0 ? before : c.serial);
        EXPECT_EQ(StatusText(main), QString::fromLatin1(c.status));
        ASSERT_NE(main->mBusComms, nullptr);
        EXPECT_TRUE(main->GetConnected());
        EXPECT_EQ(main->mBusComms->GetConnectedUSBDeviceType(), c.type);
        if (c.serial < 0) {
            EXPECT_TRUE(scan->ctrlKeypads->selectedItems().isEmpty());
        } else {
            ASSERT_EQ(scan->ctrlKeypads->selectedItems().size(), 1);
            EXPECT_EQ(scan->ctrlKeypads->selectedItems().front(), node);
        }
        if (c.type == TavexPND) {
            EXPECT_EQ(main->mBusComms->mDevicePath, displayPath);
        }
    }
    EXPECT_TRUE(testsupport::SaveScreenshot(scan, QStringLiteral("zdm_find_keypads")));
}

TEST_F(ZdmFindKeypads, ANestedScanReturnsAtOnceAndAnOpenErrorBecomesANode) {
    peers::SimKeypadBus keypads;
    keypads.AddKeypad({1201, 2, 0x03, 0, 0});
    ASSERT_TRUE(keypads.Plug());
    Start();
    auto display = peers::MakeWinUsbDevice(TavexPND);
    scope.bus.FailOpen(1, EBUSY);
    scope.bus.Plug(display);
    Settle(200);
    scope.answers.Clear();

    ScanClock clock;
    int nested = 0;
    QStringList treeDuringNested;
    clock.onSleep = [&] {
        if (nested++ != 0 || !scan->Updating()) return;
        const QStringList before = ChildTexts(USBNode());
        scan->FindKeypads();
        treeDuringNested = ChildTexts(USBNode());
        EXPECT_EQ(treeDuringNested, before);
        EXPECT_TRUE(scan->Updating());
    };
    main->RefreshFindKeypads();
    clock.onSleep = {};
    EXPECT_GT(nested, 1);
    const QStringList texts = ChildTexts(USBNode());
    EXPECT_TRUE(texts.contains(QStringLiteral("Keypad #1201, Zone 3 (amp)"))) << texts.join(u'|').toStdString();
    int errors = 0;
    for (const QString& t : texts)
        if (t.startsWith(u'<') && t.endsWith(u'>') && t != QStringLiteral("<no reply>")) {
            ++errors;
            EXPECT_FALSE(t.contains(u'\r') || t.contains(u'\n')) << t.toStdString();
        }
    EXPECT_GE(errors, 1) << texts.join(u'|').toStdString();
    EXPECT_EQ(FindNode(scan->ctrlKeypads, QStringLiteral("VX-PND")), nullptr);
    // The scan window shows no box of its own.
    EXPECT_TRUE(scope.answers.Boxes().empty());
    scope.bus.FailOpen(0, 0);
    scope.bus.Unplug(display);
    Settle(200);
    scope.answers.Clear();
}

TEST_F(ZdmFindKeypads, ABusThatNeverFallsSilentEndsItsWaitAtTheCap) {
    peers::SimKeypadBus chatty;
    ASSERT_TRUE(chatty.Plug());
    Start();
    ScanClock clock;
    // The scan's link traces what it decodes: the key statuses are counted.
    const auto decodedCount = std::make_shared<std::atomic<int>>(0); // the sink may outlive the test on a thread
    std::atomic<int>& decoded = *decodedCount;
    const platform::DebugSink sink = platform::GetDebugSink();
    TTavexBusComms::SetTraceEnabled(true);
    platform::SetDebugSink([decodedCount](const QString& line) {
        if (line.contains(QLatin1String(" Receive: 23,01,"))) ++*decodedCount;
    });
    // A keypad's key status every 200 ms, without end.
    constexpr uint32_t period = 200;
    const uint64_t first = clock.Now() + period;
    chatty.StartChatter(peers::SimAmplifierWire::LineText(0x23, 0x01, QByteArray::fromHex("0102")), period,
                        clock.Reader());
    // The test clock runs ahead of the real one: before it moves on, the
    // chatter has sent every status due and the scan's link has decoded every
    // one sent while it was open, so that a slow machine is no silent bus.
    std::optional<std::pair<int, int>> openedAt; // statuses sent and decoded when the scan's link was seen open
    keepUp = [&] {
        const uint64_t now = clock.Now();
        if (now >= first) {
            const int due = int((now - first) / period) + 1;
            testsupport::WaitFor([&] { return chatty.ChatterCount() >= due; }, 2000);
        }
        if (!scan->mBusComms || !scan->mBusComms->GetConnected()) {
            openedAt.reset();
            return;
        }
        if (!openedAt) openedAt = std::make_pair(chatty.ChatterCount(), decoded.load());
        testsupport::WaitFor(
            [&] { return decoded - openedAt->second >= chatty.ChatterCount() - openedAt->first; }, 2000);
    };
    const uint64_t start = clock.Now();
    RunScan(clock);
    const uint64_t took = clock.Now() - start;
    keepUp = {};
    chatty.StopChatter();
    platform::SetDebugSink(sink);
    TTavexBusComms::SetTraceEnabled(false);
    EXPECT_GE(took, TfrmFindKeypads::MaxReplyWaitMs);
    EXPECT_LT(took, TfrmFindKeypads::MaxReplyWaitMs + 1000);
    EXPECT_GE(chatty.ChatterCount(), 40);
    // Packets came, so the bus is no "<no reply>"; no keypad answered.
    EXPECT_EQ(ChildTexts(USBNode()), QStringList{QStringLiteral("<nothing found>")});
}

class OutsideFaults : public ZdmFindKeypads {};

// A scan that finds nothing says so under "USB"; the text is no device: it
// carries no serial number and selecting it connects nothing. A scan that
// finds a device has no such node.
TEST_F(OutsideFaults, AScanThatFindsNothingSaysSo) {
    main = StartMain<TLinkMain>();
    zdm::CreateSharedForms(main);
    scan = zdm::FindKeypadsWindow();
    ASSERT_NE(scan, nullptr);
    Settle(200);
    ASSERT_FALSE(main->GetConnected());
    {
        ScanClock clock;
        scan->FindKeypads();
    }
    EXPECT_FALSE(scan->Updating());
    ASSERT_EQ(scan->ctrlKeypads->topLevelItemCount(), 1);
    EXPECT_EQ(USBNode()->text(0), QStringLiteral("USB"));
    ASSERT_EQ(ChildTexts(USBNode()), QStringList{QStringLiteral("<nothing found>")});
    EXPECT_TRUE(USBNode()->isExpanded());
    EXPECT_TRUE(scan->KeypadInfos().empty());
    QTreeWidgetItem* nothing = USBNode()->child(0);
    EXPECT_EQ(nothing->data(0, Qt::UserRole).toInt(), 0);
    scan->ctrlKeypads->setCurrentItem(nothing);
    nothing->setSelected(true);
    Settle();
    EXPECT_TRUE(scan->ctrlKeypads->selectedItems().isEmpty());
    EXPECT_FALSE(main->GetConnected());
    EXPECT_TRUE(testsupport::SaveScreenshot(scan, QStringLiteral("zdm_find_keypads_nothing_found")));

    // Once a device answers, the text goes.
    auto display = peers::MakeWinUsbDevice(TavexPND);
    peers::SimPanel displayPanel(display, peers::SimPanel::Kind::DisplayKeypad);
    scope.bus.Plug(display);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
    Settle(200);
    scope.answers.Clear();
    {
        ScanClock clock;
        main->RefreshFindKeypads();
    }
    EXPECT_EQ(ChildTexts(USBNode()), QStringList{QStringLiteral("VX-PND")});
    scope.bus.Unplug(display);
    Settle(200);
    scope.answers.Clear();
}

} // namespace
