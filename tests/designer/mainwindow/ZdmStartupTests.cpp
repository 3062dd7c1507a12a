// The designer's start: settings read at the first activation, the
// configuration type (stored or of the connected device), plug-in packages,
// and the headless tables and queue behind them.
#include "designer/mainwindow/HandOverQueue.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/MainSettings.h"
#include "model/ZDMUndo.h"
#include "platform/Package.h"
#include "tests/designer/ZdmTestSupport.h"

#include <QFile>

using zdm::TfrmMain;
using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::TRecordingMain;

namespace {

// Gives an empty string when the window has no configuration type, so a case can compare against
// "" as well as against a class name.
QString ClassNameOf(TfrmMain* main) {
    return main->GetKeypadDeviceClass() ? main->GetKeypadDeviceClass()->GetClassName() : QString();
}

// Each case writes some stored user values, starts a window and checks the values it took.
// Out-of-range macro values come back bounded: 20 repeats become 15, a delay of -3 becomes 0 and a
// delay of 9 becomes 8. Codes 0 and 6 have no class, so they fall back to TPNC_2_8. A last check
// 13 days ago or now starts no check; 15 days ago, or no stored time, starts one.
TEST(ZdmStartup, StoredTypeMacroDefaultsAndVersionCheck) {
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    auto daysAgo = [](int days) { return QDateTime::currentDateTimeUtc().addDays(-days).toString(Qt::ISODate); };
    struct Case {
        const char* name;
        std::optional<int> type;
        std::optional<int> repeats, delay;
        std::optional<QString> lastCheck;
        const char* className;
        std::optional<int> expRepeats, expDelay;
        // How many version checks the start is expected to run; each is recorded as a false
        // (silent) flag.
        int checks;
    } cases[] = {
        {"nothing stored", {}, {}, {}, {}, "TPNC_2_8", {}, {}, 1},
        {"type 0", 0, 20, -3, daysAgo(13), "TPNC_2_8", 15, 0, 0},
        {"type 6", 6, 7, 4, daysAgo(15), "TPNC_2_8", 7, 4, 1},
        {"type 1", 1, 15, 8, now, "tPNB", 15, 8, 0},
        {"type 4", 4, 0, 9, daysAgo(14 + 1), "TPND", 0, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scope per case, so one case's stored values cannot reach the next.
        ShellScope scope;
        if (c.type) scope.WriteUser(QStringLiteral("KeypadDeviceType"), *c.type);
        if (c.repeats) scope.WriteUser(QStringLiteral("DefaultMacroItemRepeats"), *c.repeats);
        if (c.delay) scope.WriteUser(QStringLiteral("DefaultMacroItemDelay"), *c.delay);
        if (c.lastCheck) scope.WriteUser(QStringLiteral("LastVersionCheck"), *c.lastCheck);
        auto* main = StartMain();
        EXPECT_EQ(ClassNameOf(main), QString::fromLatin1(c.className));
        ASSERT_NE(main->CurrentDesigner(), nullptr);
        EXPECT_EQ(main->CurrentDesigner()->GetKeypad()->GetClassName(), QString::fromLatin1(c.className));
        // An empty optional is expected where nothing was stored for the value.
        EXPECT_EQ(main->Settings().macroItemRepeats, c.expRepeats);
        EXPECT_EQ(main->Settings().macroItemDelay, c.expDelay);
        // The panel package's defaults for new macro items.
        if (c.expRepeats) {
            EXPECT_EQ(TTouchPanel::mDefaultMacroItemRepeats, *c.expRepeats);
        }
        if (c.expDelay) {
            EXPECT_EQ(TTouchPanel::mDefaultMacroItemDelay, *c.expDelay);
        }
        // The check at start is the silent one.
        EXPECT_EQ(main->checks, QList<bool>(c.checks, false));
        EXPECT_TRUE(scope.answers.Boxes().empty());
        // The window is freed inside the loop, before the next case writes its stored values.
        delete main;
    }
}

// The stored code 1 names tPNB, but the plugged TPND device decides the type while it is
// connected.
TEST(ZdmStartup, ConnectedDeviceTypeWinsOverTheStoredType) {
    ShellScope scope;
    scope.WriteUser(QStringLiteral("KeypadDeviceType"), 1);
    auto device = peers::MakeWinUsbDevice(TavexPND);
    scope.bus.Plug(device);
    auto* main = StartMain();
    ASSERT_TRUE(main->GetConnected());
    EXPECT_EQ(ClassNameOf(main), QStringLiteral("TPND"));
    EXPECT_EQ(main->GetConnectedKeypadClass(), TPND::StaticClass());
    // The document stands for the connected device.
    EXPECT_TRUE(main->IsKeypadConnected(main->GetCurrentKeypad()));
    delete main;
    // The connected device's type was stored; without the device the stored type is chosen.
    EXPECT_EQ(scope.ReadUser(QStringLiteral("KeypadDeviceType")).toInt(), 4);
    // The code is set back to 1, so the second start shows the stored type chosen once the device
    // is gone.
    scope.WriteUser(QStringLiteral("KeypadDeviceType"), 1);
    scope.bus.Unplug(device);
    main = StartMain();
    EXPECT_FALSE(main->GetConnected());
    EXPECT_EQ(ClassNameOf(main), QStringLiteral("tPNB"));
    delete main;
}

TEST(ZdmStartup, PackageThatFailsToLoadIsReportedAndStartUpGoesOn) {
    ShellScope scope;
    // The file exists but holds plain text, so loading it fails instead of being skipped as
    // missing.
    const QString broken = scope.home.filePath(QStringLiteral("broken.so"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library");
    }
    const QString packages = QString::fromLatin1(zdm::ZDMPackagesKeyPath);
    scope.WriteMachine(packages, QStringLiteral("Good"), QStringLiteral(TAVEX_TEST_PLUGIN));
    scope.WriteMachine(packages, QStringLiteral("Broken"), broken);
    // This path is never created.
    scope.WriteMachine(packages, QStringLiteral("Missing"), scope.home.filePath(QStringLiteral("gone.so")));

    auto* main = StartMain();
    // One box for the package that exists and fails; a missing file is skipped silently.
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
    EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
    EXPECT_TRUE(box.text.contains(broken)) << box.text.toStdString();
    QString reason;
    // Loading the broken file again yields the same reason, which the warning text must contain.
    EXPECT_FALSE(platform::LoadPackage(broken, reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(box.text.contains(reason)) << box.text.toStdString();
    // The good package registered its class; the designer and undo are up.
    EXPECT_NE(GetZDMObjectClass(StringToGUID("{7D3E9A41-2B6C-4F1E-8A0D-5C4B3A291807}")), nullptr);
    EXPECT_NE(main->CurrentDesigner(), nullptr);
    // Undo is enabled while the window lives; deleting the window leaves it disabled again.
    EXPECT_EQ(UndoDisableCount(), 0);
    delete main;
    EXPECT_GT(UndoDisableCount(), 0);
}

TEST(ZdmStartup, ConfigurationTypeTables) {
    struct Row {
        TCommsDeviceType device;
        bool currentIsGUI;
        const char* className;
    } rows[] = {
        {TavexPNB, false, "tPNB"},           {DorodavKey, false, "tPNB"},
        {TavexPNC_legacy, false, "TPNC_2_8"}, {TavexPNC, false, "TPNC_2_8"},
        {TavexAmp_620MV, false, "TAmpWebApp"}, {TavexAmp_620MV, true, "TVX_620MV_GUI"},
        {TavexPND, false, "TPND"},           {TavexAmp_310M, false, "TAmpWebApp"},
        {VantageAmp_740M_DA, false, "TVX_620MV_GUI"}, {NoCommsDevice, false, ""},
        {RS232Device, false, ""},            {TavexAmp, false, ""},
        {Router_Q9, false, ""},              {VideoSwitch_V8, false, ""},
    };
    // Device types without a configuration class map to an empty name. TavexAmp_620MV maps to the
    // GUI class only when currentIsGUI is set.
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.device));
        EXPECT_EQ(zdm::ConnectedKeypadClassName(r.device, r.currentIsGUI), QString::fromLatin1(r.className));
    }
    // The classes are registered before the lookups in both directions that follow.
    zdmtest::RegisterTestKeypadClasses();
    struct Code {
        int code;
        const char* className;
        TKeypadDeviceClass cls;
    } codes[] = {{1, "tPNB", tPNB::StaticClass()}, {2, "TPNC_2_8", TPNC_2_8::StaticClass()},
                 {3, "TVX_620MV_GUI", TVX_620MV_GUI::StaticClass()}, {4, "TPND", TPND::StaticClass()},
                 {5, "TAmpWebApp", TAmpWebApp::StaticClass()},        {0, "TPNC_2_8", nullptr},
                 {6, "TPNC_2_8", nullptr},          {-1, "TPNC_2_8", nullptr}};
    for (const Code& c : codes) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(zdm::KeypadClassNameOfCode(c.code), QString::fromLatin1(c.className));
        // Rows without a class (codes 0, 6 and -1) check only the name direction; all of them fall
        // back to TPNC_2_8.
        if (c.cls) {
            EXPECT_EQ(zdm::KeypadTypeCodeOf(c.cls), c.code);
        }
    }
    // Nothing is stored for no type, nor for a class outside the table.
    EXPECT_EQ(zdm::KeypadTypeCodeOf(nullptr), 0);
    EXPECT_EQ(zdm::KeypadTypeCodeOf(TKeypadDevice::StaticClass()), 0);
    // A class outside the configuration table is not found by name, even if it exists.
    EXPECT_EQ(zdm::FindKeypadClass(QStringLiteral("TIRDB")), nullptr) << "only configuration classes";
    using A = zdm::TKeypadTypeActions;
    EXPECT_EQ(zdm::KeypadTypeActionsOf(tPNB::StaticClass()), (A{true, false, false}));
    EXPECT_EQ(zdm::KeypadTypeActionsOf(TPNC_2_8::StaticClass()), (A{false, true, true}));
    EXPECT_EQ(zdm::KeypadTypeActionsOf(TPND::StaticClass()), (A{false, false, true}));
    EXPECT_EQ(zdm::KeypadTypeActionsOf(TVX_620MV_GUI::StaticClass()), (A{false, true, true}));
    EXPECT_EQ(zdm::KeypadTypeActionsOf(TAmpWebApp::StaticClass()), (A{false, false, true}));
    EXPECT_EQ(zdm::KeypadTypeActionsOf(nullptr), (A{false, false, false}));
}

TEST(ZdmStartup, HandOverQueueOpensInOrderOnceAndNeverInsideATransferOrAnotherOpen) {
    zdm::THandOverQueue queue;
    QStringList opened;
    bool ready = false, transfer = false;
    // Delivery may open only when the window is ready and no transfer runs; otherwise the queue
    // keeps its entries.
    auto canOpen = [&] { return ready && !transfer; };
    auto open = [&](const QString& p) { opened << p; };

    queue.Enqueue(QStringLiteral("/a"));
    // An empty entry is consumed but never reaches open, which is why only /a and /b are expected.
    queue.Enqueue(QString()); // only raises the window
    queue.Enqueue(QStringLiteral("/b"));
    queue.Deliver(canOpen, open); // window not ready yet
    EXPECT_TRUE(opened.isEmpty());
    ready = transfer = true;
    queue.Deliver(canOpen, open); // a transfer runs
    EXPECT_TRUE(opened.isEmpty());
    transfer = false;
    queue.Deliver(canOpen, open);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    // A drained queue opens nothing more, so each path is opened once.
    queue.Deliver(canOpen, open);
    EXPECT_EQ(opened.size(), 2) << "each path once";

    // An open that runs the event loop receives the next hand-over: it waits
    // for the outer delivery instead of opening inside the first.
    opened.clear();
    QStringList nesting;
    int depth = 0;
    // The open of /c enqueues /d and delivers again from inside itself. The expected "/d@1" rather
    // than "/d!" shows the inner delivery opened nothing. The outer delivery then opened /d at
    // depth 1.
    auto reentrant = [&](const QString& p) {
        ++depth;
        nesting << QStringLiteral("%1@%2").arg(p).arg(depth);
        if (p == QLatin1String("/c")) {
            queue.Enqueue(QStringLiteral("/d"));
            queue.Deliver(canOpen, [&](const QString& q) { nesting << q + QStringLiteral("!"); });
        }
        --depth;
    };
    queue.Enqueue(QStringLiteral("/c"));
    queue.Deliver(canOpen, reentrant);
    EXPECT_EQ(nesting, (QStringList{QStringLiteral("/c@1"), QStringLiteral("/d@1")}));
    EXPECT_TRUE(queue.Waiting().isEmpty());

    // An open that fails leaves the rest waiting for the next delivery.
    queue.Enqueue(QStringLiteral("/e"));
    queue.Enqueue(QStringLiteral("/f"));
    // /e is taken from the queue before its open throws, so only /f is still waiting afterwards.
    EXPECT_THROW(queue.Deliver(canOpen, [](const QString&) { throw std::runtime_error("bad file"); }),
                 std::runtime_error);
    EXPECT_EQ(queue.Waiting(), QStringList{QStringLiteral("/f")});
}

// Reading stops at the unreadable "maybe" for DockDevicesWindow. The type read before it stays at
// 4, and the values after it keep their defaults. The stored day count 2.5 reads as noon on
// 1900-01-01: the whole part counts days from two days before that date, and the half adds twelve
// hours.
TEST(ZdmStartup, SettingsReadStopsAtTheFirstUnreadableValue) {
    ShellScope scope;
    scope.WriteUser(QStringLiteral("KeypadDeviceType"), 4);
    scope.WriteUser(QStringLiteral("DockDevicesWindow"), QStringLiteral("maybe"));
    scope.WriteUser(QStringLiteral("SelectedSoundGallery"), 3);
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMKeyPath));
    zdm::TMainSettings s;
    s.Read(key, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(s.keypadDeviceType, 4);
    EXPECT_FALSE(s.dock[1]);
    EXPECT_EQ(s.selectedSoundGallery, 0) << "after the unreadable value the defaults stay";
    // The due flag also keeps its default, because reading stopped before it.
    EXPECT_FALSE(s.versionCheckDue);
    // A check time stored as a day count is read as well.
    EXPECT_EQ(zdm::StoredDateTime(QVariant(2.5)), QDateTime(QDate(1900, 1, 1), QTime(12, 0), Qt::UTC));
}

} // namespace
