// The designer's device link: button keypads on a simulated bus and USB
// devices coming and going, the device-information exchange, the
// received-packet queue and its waits, link errors and retries.
#include "designer/mainwindow/KeypadTypes.h"
#include "platform/DebugOutput.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/TickCount.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/peers/SimAmplifierWire.h"
#include "tests/peers/SimKeypadBus.h"

#include <QAction>
#include <QTabWidget>
#include <QTimer>

using zdmtest::Settle;
using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::StatusText;
using zdmtest::TLinkMain;

namespace {

// Builds one simulated amplifier wire line for `cmd`, addressed to zone 0xFF and carrying `data`,
// for use as the reply lines that the bus handlers below return.
QByteArray Line(uint8_t cmd, const QByteArray& data) {
    return peers::SimAmplifierWire::LineText(cmd, 0xFF, data);
}

// Each test gets a fresh TLinkMain window, a shell scope that records every message box, and a
// simulated keypad bus that starts unplugged.
class ZdmConnection : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero re-check delay makes device changes be examined without the usual wait; TearDown
        // puts back 1000 ms.
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        main = StartMain<TLinkMain>();
    }
    void TearDown() override {
        // Any message box still recorded at the end fails the test, so a test that expects a box
        // must clear the recorded answers before it ends.
        for (const auto& b : scope.answers.Boxes()) ADD_FAILURE() << "unexpected box: " << b.caption.toStdString() << ": " << b.text.toStdString();
        delete main;
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        // Events posted while the window was being deleted are pumped here, inside this test, so
        // they don't run during the next test's SetUp.
        platform::PumpEvents();
    }
    // Plugs the keypad bus in and waits until the window names the keypad.
    void PlugBus(uint16_t serial) {
        // The keypad is added before the bus is plugged in, so it is already on the bus when the
        // arrival is reported.
        bus.AddKeypad({serial, 2});
        ASSERT_TRUE(bus.Plug());
        // Polls until the status bar shows the exact text for this keypad, e.g. "Keypad #300
        // connected." for serial 300.
        ASSERT_TRUE(testsupport::WaitFor(
            [&] { return StatusText(main) == QStringLiteral("Keypad #%1 connected.").arg(serial); }));
        // The arrival's second signal comes and goes.
        Settle();
    }
    // The packets of `cmd` waiting in the queue.
    int Queued(uint8_t cmd) const {
        // Counts by command byte alone, across the whole queue, whatever the packets' zones or
        // data.
        int n = 0;
        for (const TCommandPacket& p : main->ReceivedQueue().Packets())
            n += p.Cmd == cmd;
        return n;
    }

    ShellScope scope;
    peers::SimKeypadBus bus;
    // Created in SetUp and deleted in TearDown; the fixture owns it.
    TLinkMain* main = nullptr;
};

TEST_F(ZdmConnection, KeypadOnTheBusIsAskedWhoItIsAndUnpluggingDisconnects) {
    PlugBus(300);
    EXPECT_EQ(main->GetSerialNumber(), 300);
    // One broadcast device-information request, to zone FF.
    int requests = 0;
    // Scans every line that the window wrote to the bus since the plug.
    for (const peers::SimLine& l : bus.Lines())
        if (l.cmd == cmdDeviceInformation) {
            ++requests;
            EXPECT_EQ(l.zone, 0xFF);
            EXPECT_TRUE(l.data.isEmpty());
        }
    // Exactly one request: connecting and settling in PlugBus must not ask the keypad twice.
    EXPECT_EQ(requests, 1);
    // An untouched document took the keypad's type.
    ASSERT_NE(main->GetKeypadDeviceClass(), nullptr);
    EXPECT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QStringLiteral("tPNB"));
    // The actions that need a device are on.
    EXPECT_TRUE(testsupport::FindControl<QAction>(main, "ActionUpload")->isEnabled());

    // A reply of another kind of device (0x2v) is neither taken nor queued.
    bus.SetHandler(cmdDeviceInformation, [](const peers::SimLine&) {
        // The 0x94 line is the other device kind's information and must be dropped; the ordinary
        // 0x95 line only marks that the whole reply batch has been processed.
        return std::vector<QByteArray>{Line(0x94, QByteArray::fromHex("0100200301")),
                                       Line(0x95, QByteArray::fromHex("01"))};
    });
    main->RequestDeviceInformation();
    // Waiting on the 0x95 packet first means the 0x94 check below isn't racing the bus: both lines
    // have been handled by then.
    ASSERT_TRUE(testsupport::WaitFor([&] { return Queued(0x95) == 1; }));
    EXPECT_EQ(Queued(0x94), 0);
    // Serial and status are unchanged, so the foreign reply did not replace the connected keypad.
    EXPECT_EQ(main->GetSerialNumber(), 300);
    EXPECT_EQ(StatusText(main), QStringLiteral("Keypad #300 connected."));

    // Pulled out: one re-check, and the window says so.
    main->rechecks = 0;
    bus.Unplug();
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == QStringLiteral("No connection"); }));
    // Settle lets any trailing device-change events run, so a second re-check would show up in the
    // count.
    Settle();
    EXPECT_EQ(main->rechecks, 1);
    EXPECT_FALSE(main->GetConnected());
    // -1 is the serial number reported while no device is connected.
    EXPECT_EQ(main->GetSerialNumber(), -1);
    EXPECT_FALSE(testsupport::FindControl<QAction>(main, "ActionUpload")->isEnabled());
    // Unplugging is reported only in the status bar, never in a box.
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmConnection, DigitalAmplifierIsAskedAndNumberedByItsUsbIndexAtOnce) {
    // The amplifier arrives as a WinUSB device on the shell scope's bus, not on the fixture's
    // keypad bus.
    auto amp = peers::MakeWinUsbDevice(TavexAmp_620MV);
    scope.bus.Plug(amp);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
    // The serial number comes with the connect, not with a reply.
    EXPECT_EQ(main->GetSerialNumber(), 1);
    EXPECT_EQ(StatusText(main), QStringLiteral("VX-620MV connected."));
    // The output on channels 0x04 and 0x01 is joined, so the expected request line is found on
    // whichever of the two carried it.
    ASSERT_TRUE(testsupport::WaitFor([&] { return (amp->Received(0x04) + amp->Received(0x01)).contains("14FF\r\n"); }));
    EXPECT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QStringLiteral("TAmpWebApp"));
}

TEST_F(ZdmConnection, NodeChangesAreDebouncedAndArrivalsCheckAtOnce) {
    // 2000 ms is the window's own debounce interval for device changes.
    EXPECT_EQ(main->DeviceChangeTimer->interval(), 2000);
    platform::DeviceMonitor* monitor = platform::DeviceMonitor::Instance();
    struct Case {
        const char* name;
        int nodeChanges;
        bool arrivalAfter;
    } cases[] = {
        {"five node changes", 5, false},
        {"node changes, then an arrival", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settle();
        main->rechecks = 0;
        // A short interval stands for the two seconds; every change restarts it.
        main->DeviceChangeTimer->setInterval(40);
        // With `hotplug` off, a change counts as a node change and only restarts the debounce
        // timer; with it on, the change is an arrival and is checked at once.
        main->hotplug = false;
        for (int i = 0; i < c.nodeChanges; ++i) {
            emit monitor->DeviceChanged();
            EXPECT_TRUE(main->DeviceChangeTimer->isActive());
            platform::PumpEvents();
        }
        // No re-check yet: every node change only pushed the timer back.
        EXPECT_EQ(main->rechecks, 0);
        if (c.arrivalAfter) {
            main->hotplug = true;
            emit monitor->DeviceChanged();
            // The arrival re-checks without waiting for the timer to run out.
            ASSERT_TRUE(testsupport::WaitFor([&] { return main->rechecks == 1; }));
        }
        ASSERT_TRUE(testsupport::WaitFor([&] { return !main->DeviceChangeTimer->isActive(); }));
        Settle();
        // Still exactly one re-check: in the first case it comes from the single timeout; in the
        // second, the timer's end adds nothing after the arrival's check.
        EXPECT_EQ(main->rechecks, 1);
        // Restores arrival mode for the next case and for the window's later use.
        main->hotplug = true;
    }
}

TEST_F(ZdmConnection, LinkErrorGoesToTheStatusBarAndIsRetried) {
    auto panel = peers::MakeWinUsbDevice(TavexPND);
    // Opening the device fails with EBUSY until FailOpen(0, 0) below lifts the failure.
    scope.bus.FailOpen(1, EBUSY);
    scope.bus.Plug(panel);
    // A failed open does not give up; it schedules a retry on this timer.
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->ConnectionRetryTimer->isActive(); }));
    EXPECT_EQ(main->ConnectionRetryTimer->interval(), 2000);
    const QString error = StatusText(main);
    EXPECT_FALSE(error.isEmpty());
    // The error text must sit on a single status-bar line, without CR or LF, e.g. from a
    // multi-line system message.
    EXPECT_FALSE(error.contains(QLatin1Char('\r')) || error.contains(QLatin1Char('\n'))) << error.toStdString();
    // Link errors go only to the status bar; no box is raised.
    EXPECT_TRUE(scope.answers.Boxes().empty());
    // Every failing retry starts the next one.
    int retries = 0;
    // This extra connection only counts timeouts; the window's own retry handler still runs on
    // each one.
    QObject::connect(main->ConnectionRetryTimer, &QTimer::timeout, main, [&] { ++retries; });
    // A 10 ms interval makes three retries quick; start() is called again so the new interval
    // takes effect.
    main->ConnectionRetryTimer->setInterval(10);
    main->ConnectionRetryTimer->start();
    ASSERT_TRUE(testsupport::WaitFor([&] { return retries >= 3; }));
    // Still active after three failures: each failed retry restarts the timer.
    EXPECT_TRUE(main->ConnectionRetryTimer->isActive());
    EXPECT_FALSE(main->GetConnected());
    // Once the device opens, the retry connects and stops.
    scope.bus.FailOpen(0, 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetConnected(); }));
    Settle();
    // A successful connect stops the retry timer.
    EXPECT_FALSE(main->ConnectionRetryTimer->isActive());
    EXPECT_EQ(StatusText(main), QStringLiteral("VX-PND connected."));
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// --- the received-packet queue

TEST_F(ZdmConnection, ReceiveTakesTheFirstPacketLongEnoughAndKeepsTheRest) {
    PlugBus(300);
    // One request is answered with two 0x95 packets, the first with two data bytes and the second
    // with three.
    bus.SetHandler(cmdRequestAllFuncDefs, [](const peers::SimLine&) {
        return std::vector<QByteArray>{Line(0x95, QByteArray::fromHex("0102")),
                                       Line(0x95, QByteArray::fromHex("010203"))};
    });
    main->SendCmd(BuildCommandPacket(cmdRequestAllFuncDefs, 0, {}));
    ASSERT_TRUE(testsupport::WaitFor([&] { return Queued(0x95) == 2; }));
    // Receive's sleeps go through the hook and advance a virtual clock instead of real time, so
    // its 2000 ms time-out costs nothing.
    platform::ManualClock clock;
    platform::SetSleepHook([&](int ms) { clock.Advance(uint32_t(ms)); });
    TCommandData data;
    // Result 0 is success; the two-byte packet is skipped as too short for a minimum length of 3,
    // and the three-byte packet is taken.
    EXPECT_EQ(main->Receive(0x95, 255, data, QStringLiteral("Reading keys"), 2000, 3), 0);
    EXPECT_EQ(data, (TCommandData{1, 2, 3}));
    // The short one stays for whoever wants it.
    ASSERT_EQ(Queued(0x95), 1);
    // With a minimum of 2 the short packet is now taken; zone 0xFF is the same as the 255 used
    // above.
    EXPECT_TRUE(main->FetchReceived(0x95, 0xFF, data, 2));
    EXPECT_EQ(data, (TCommandData{1, 2}));
    // No 0x95 is left, so the fetch fails even with a minimum of 0, and `data` is cleared rather
    // than left holding the old bytes.
    EXPECT_FALSE(main->FetchReceived(0x95, 255, data, 0));
    EXPECT_TRUE(data.empty());
    // The hook is removed so later code sleeps for real again.
    platform::SetSleepHook({});
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmConnection, ReceiveEndsOnDeviceErrorsAndTimeOuts) {
    PlugBus(300);
    platform::ManualClock clock;
    // `result` is Receive's code (1 time-out, 2 device error); `maxElapsed` is the upper bound on
    // virtual milliseconds spent.
    struct Case {
        const char* name;
        bool deviceError;
        QString errorMsg;
        uint8_t result;
        QString box; // empty: none
        uint32_t maxElapsed;
    } cases[] = {
        {"device error", true, QStringLiteral("Reading keys"), 2,
         QStringLiteral("Reading keys\r\n\r\n") + TavexErrorMsg(8, 3, 4), 100},
        {"time-out with a text", false, QStringLiteral("X"), 1, QStringLiteral("X\r\n\r\nNo reply."), 2100},
        {"time-out without a text", false, QString(), 1, QString(), 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scope.answers.Clear();
        // A transfer runs: device errors cancel it.
        main->LockUserInterface();
        bool sent = false;
        // On Receive's first sleep in the error case, the hook makes the bus send an error packet
        // and waits, in real time, until the window has requested cancellation; Receive's next
        // check then ends it.
        platform::SetSleepHook([&](int ms) {
            if (c.deviceError && !sent) {
                sent = true;
                bus.SendError(8, 3, 4);
                testsupport::WaitFor([&] { return main->CancelRequested(); });
            }
            clock.Advance(uint32_t(ms));
        });
        const uint32_t start = clock.Now();
        TCommandData data;
        // The error text and its box only follow the failure; the return code tells the caller
        // which failure it was.
        EXPECT_EQ(main->Receive(0x95, 255, data, c.errorMsg, 2000, 1), c.result);
        // An error ends within 100 virtual ms; a time-out within 2100, i.e. the 2000 ms limit plus
        // at most one step past it.
        EXPECT_LE(clock.Now() - start, c.maxElapsed);
        // Receive sleeps at least once before returning, so at least one step of 10 ms or more
        // passes.
        EXPECT_GE(clock.Now() - start, 10u); // at least one step
        platform::SetSleepHook({});
        main->UnlockUserInterface();
        // An empty error text suppresses the box for a time-out.
        if (c.box.isEmpty()) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
        } else {
            ASSERT_EQ(scope.answers.Boxes().size(), 1u);
            // The box text is the caller's text, a blank line, then the reason, e.g. "X\r\n\r\nNo
            // reply.".
            EXPECT_EQ(scope.answers.Boxes()[0].text, c.box);
            EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Error"));
            EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Warning);
        }
        // The error packet itself is never queued.
        EXPECT_EQ(Queued(cmdError), 0);
    }
}

TEST_F(ZdmConnection, QueueKeepsTheNewestPacketsAndTracesTheDropOnce) {
    PlugBus(300);
    // One reply more than the queue can hold.
    constexpr int kReplies = int(zdm::TReceivedQueue::Capacity) + 1;
    bus.SetHandler(cmdRequestAllFuncDefs, [](const peers::SimLine&) {
        std::vector<QByteArray> lines;
        for (int i = 0; i < kReplies; ++i)
            lines.push_back(Line(0x95, QByteArray::fromHex(QByteArray::number(0x10000 + i, 16).mid(1))));
        return lines;
    });
    QStringList traces;
    // Only the queue-full traces are kept, so the count below sees nothing else.
    platform::SetDebugSink([&](const QString& t) {
        if (t.contains(QStringLiteral("queue full"))) traces << t;
    });
    main->SendCmd(BuildCommandPacket(cmdRequestAllFuncDefs, 0, {}));
    // Data of the newest queued packet, or empty data while the queue is empty.
    const auto last = [&] {
        const auto& q = main->ReceivedQueue().Packets();
        return q.empty() ? TCommandData{} : q.back().Data;
    };
    // The data of the final reply, high byte then low, made by the same encoding as above.
    const TCommandData lastData{(kReplies - 1) >> 8, (kReplies - 1) & 0xFF};
    // A 20 s allowance, since many replies pass through the simulated bus before the last one
    // arrives.
    ASSERT_TRUE(testsupport::WaitFor([&] { return last() == lastData; }, 20000));
    platform::SetDebugSink({});
    const auto& q = main->ReceivedQueue().Packets();
    // The queue stays at its capacity, with no more packets and no fewer.
    EXPECT_EQ(q.size(), zdm::TReceivedQueue::Capacity);
    // The request's echo and the first reply made room for the last.
    EXPECT_EQ(q.front().Cmd, 0x95);
    EXPECT_EQ(q.front().Data, (TCommandData{0, 1}));
    // Two packets were dropped but only one trace was written.
    EXPECT_EQ(traces.size(), 1);
    // The lock empties the queue.
    main->LockUserInterface();
    EXPECT_EQ(main->ReceivedQueue().Size(), 0u);
    main->UnlockUserInterface();
}

// --- New actions and the library browser

TEST_F(ZdmConnection, NewConfigurationAsksTheDocumentAndSwitchesTheType) {
    struct Case {
        const char* name;
        // The answer given to the save question.
        unsigned answer;
        const char* className;
        bool emptied;
    } cases[] = {
        {"save question cancelled", platform::MB_CANCEL, "tPNB", false},
        {"changes dropped", platform::MB_NO, "TPND", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a tPNB document, so the second case is not affected by the switch
        // made in the first.
        main->SetKeypadDeviceClass(tPNB::StaticClass());
        TKeypadDevice* keypad = main->GetCurrentKeypad();
        keypad->SetName(QStringLiteral("Hall"));
        // A modified document makes NewConfiguration ask before it replaces it.
        keypad->SetNeedsSaving(true);
        scope.answers.Clear();
        scope.answers.QueueAnswer(c.answer);
        main->NewConfiguration(TPND::StaticClass());
        // Exactly one box: the save question.
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(main->GetKeypadDeviceClass()->GetClassName(), QString::fromLatin1(c.className));
        // The name is emptied only when the changes are dropped; cancelling keeps "Hall" and the
        // tPNB type.
        EXPECT_EQ(main->GetCurrentKeypad()->GetName().isEmpty(), c.emptied);
    }
    // Clears the recorded boxes so TearDown does not report them as unexpected.
    scope.answers.Clear();
}

namespace {
// Gallery stub that counts fills; once it has been filled it reports the list as filled, so the
// window has no reason to fill it again.
class TFillGalleries : public zdmtest::TNullGalleries {
public:
    bool ImageGalleryListFilled() const override { return fills > 0; }
    void FillImageGalleryList(bool) override { ++fills; }
    // Static so the test can read the count although the window owns the instance; it is reset at
    // the start of the test.
    static inline int fills = 0;
};
} // namespace

TEST(ZdmLibraryBrowser, ImageGalleryListIsFilledWhenItsPageIsFirstShown) {
    ShellScope scope;
    TFillGalleries::fills = 0;
    // Registered before StartMain so that the new window makes its galleries through this factory.
    zdm::RegisterShellGalleries([](zdm::TfrmMain*) { return std::make_unique<TFillGalleries>(); });
    auto* main = StartMain();
    QTabWidget* pages = main->PageControlLibraryBrowser;
    const int gallery = pages->indexOf(main->ImageGalleryPage());
    ASSERT_GE(gallery, 0);
    // Shows another page first, index 1 or 0, whichever is not the gallery.
    pages->setCurrentIndex(gallery == 0 ? 1 : 0);
    // No fill while the gallery page has not been shown.
    EXPECT_EQ(TFillGalleries::fills, 0);
    pages->setCurrentIndex(gallery);
    EXPECT_EQ(TFillGalleries::fills, 1);
    pages->setCurrentIndex(gallery == 0 ? 1 : 0);
    pages->setCurrentIndex(gallery);
    // Showing the page a second time does not fill it again.
    EXPECT_EQ(TFillGalleries::fills, 1);
    delete main;
    // Clears the registration so windows made later get the default galleries.
    zdm::RegisterShellGalleries({});
}

} // namespace
