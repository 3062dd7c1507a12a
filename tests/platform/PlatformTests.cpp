/*
 * Checks the platform layer behind system services. It covers a tick counter that a ManualClock
 * can replace, event pumping whose sleeps can be routed through a hook, message boxes answered by
 * a RecordingAnswerer, a replaceable debug sink, registry-style settings kept in files, and a
 * single-byte code page conversion. Hooks and sinks are global, so each test that sets one resets
 * it with an empty function before it ends.
 */
#include "platform/CodePage.h"
#include "platform/DebugOutput.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "platform/TickCount.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

// While a ManualClock lives, GetTickCount reports its value. After it is destroyed the real clock
// is back, shown by 20 ms of real sleep measuring at least 15 ticks.
TEST(TickCount, ManualClockReplacesAndRestores) {
    {
        ManualClock clock(500);
        EXPECT_EQ(GetTickCount(), 500u);
        clock.Advance(25);
        EXPECT_EQ(GetTickCount(), 525u);
    }
    const uint32_t a = GetTickCount();
    QThread::msleep(20);
    EXPECT_GE(TicksSince(a, GetTickCount()), 15u);
    // TicksSince works modulo 2^32: from 0xFFFFFFF0 to 0x10 the counter wrapped, and 0x10 minus
    // 0xFFFFFFF0 is 0x20, or 32 ticks.
    EXPECT_EQ(TicksSince(0xFFFFFFF0u, 0x10u), 0x20u);
}

TEST(EventPump, SleepHookDrivesClockAndEventsStillRun) {
    ManualClock clock(0);
    // The hook replaces the real sleep, so ten SleepPumping(10) calls advance the manual clock by
    // exactly 100. The zero-delay timer still fires from the pumped events.
    SetSleepHook([&](int ms) { clock.Advance(static_cast<uint32_t>(ms)); });
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    for (int i = 0; i < 10; ++i) SleepPumping(10);
    SetSleepHook({});
    EXPECT_EQ(clock.Now(), 100u);
    EXPECT_TRUE(fired);
}

TEST(EventPump, WaitingPumpEndsWithAPostedEventOrGoesThroughTheSleepHook) {
    // An event posted from another thread is handled and ends the wait long
    // before its bound.
    bool handled = false;
    // The target lives on the test thread, so the queued call runs only when PumpEventsWaiting
    // handles events. The 60-second guard ends the loop if it never does.
    QObject target;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QMetaObject::invokeMethod(&target, [&] { handled = true; }, Qt::QueuedConnection);
    });
    QElapsedTimer t;
    t.start();
    while (!handled && t.elapsed() < 60000)
        PumpEventsWaiting(30000);
    poster.join();
    EXPECT_TRUE(handled);
    // This is far below the 30-second bound, so the wait ended on the event and not on its bound.
    EXPECT_LT(t.elapsed(), 20000);

    // With the test hook the wait is the hook's.
    ManualClock clock(0);
    SetSleepHook([&](int ms) { clock.Advance(static_cast<uint32_t>(ms)); });
    // With a hook set, the waiting pump hands its whole bound of 10 ms to the hook.
    PumpEventsWaiting(10);
    SetSleepHook({});
    EXPECT_EQ(clock.Now(), 10u);
}

TEST(MessageBox, AnswererRecordsAndChooses) {
    RecordingAnswerer answers;
    answers.QueueAnswer(MB_NO);
    // The first box takes the queued No; the second finds the queue empty and gets Yes.
    EXPECT_EQ(ShowMessageBox("Try to continue?", "Error", MsgIcon::Question, MB_YESNO), MB_NO);
    EXPECT_EQ(ShowMessageBox("second", "Caption", MsgIcon::Warning, MB_YESNO), MB_YES);
    // ShowError records a box of its own, with the Error icon and the caption "Error".
    ShowError("boom");
    ASSERT_EQ(answers.Boxes().size(), 3u);
    EXPECT_EQ(answers.Boxes()[0].text, "Try to continue?");
    EXPECT_EQ(answers.Boxes()[0].caption, "Error");
    EXPECT_EQ(answers.Boxes()[0].icon, MsgIcon::Question);
    EXPECT_EQ(answers.Boxes()[0].buttons, unsigned(MB_YESNO));
    EXPECT_EQ(answers.Boxes()[2].icon, MsgIcon::Error);
    EXPECT_EQ(answers.Boxes()[2].caption, "Error");
}

TEST(DebugOutput, SinkCapturesAndProbeAnswers) {
    QStringList lines;
    SetDebugSink([&](const QString& s) { lines << s; });
    OutputDebugString("hello");
    SetDebugSink({});
    EXPECT_EQ(lines, QStringList{"hello"});
    // Run under a debugger or not, the probe must answer without failing.
    (void)IsDebuggerPresent();
}

TEST(Settings, KeyPathsSplit) {
    // A key must start with SOFTWARE and the vendor folder, with or without a leading backslash
    // and with either kind of slash. The next segment is the application, and the rest, joined
    // with '/', is the group, which is empty when there is none. A key under another vendor is
    // refused.
    struct Case {
        const char* key;
        bool ok;
        const char* app;
        const char* group;
    } cases[] = {
        {"\\SOFTWARE\\Tavex\\ZCS\\Options", true, "ZCS", "Options"},
        {"SOFTWARE/Tavex/ZCS/Zone3/Bank1", true, "ZCS", "Zone3/Bank1"},
        {"\\SOFTWARE\\Tavex\\Q9", true, "Q9", ""},
        {"\\SOFTWARE\\Other\\X", false, "", ""},
    };
    for (const auto& c : cases) {
        QString app, group;
        EXPECT_EQ(SplitRegistryKey(c.key, app, group), c.ok) << c.key;
        if (c.ok) {
            EXPECT_EQ(app, c.app);
            EXPECT_EQ(group, c.group);
        }
    }
}

TEST(Settings, ScopesAreSeparateFilesAndValuesRoundTrip) {
    {
        TRegistryKey user(RegistryScope::CurrentUser, "\\SOFTWARE\\Tavex\\ZCS\\Options");
        user.WriteString("Port", "Ethernet");
        user.WriteInteger("Zone", 7);
        user.WriteBool("ShowMemory", true);
        // Flushing writes the user file, so the later checks can open it.
        EXPECT_TRUE(user.Flush());
    }
    {
        TRegistryKey machine(RegistryScope::LocalMachine, "\\SOFTWARE\\Tavex\\ZCS\\Options");
        // The machine scope is a separate file and does not see the user's value, so ReadString
        // falls back to its default.
        EXPECT_FALSE(machine.ValueExists("Port"));
        EXPECT_EQ(machine.ReadString("Port", "USB"), "USB");
    }
    TRegistryKey user(RegistryScope::CurrentUser, "\\SOFTWARE\\Tavex\\ZCS\\Options");
    EXPECT_EQ(user.ReadString("Port"), "Ethernet");
    EXPECT_EQ(user.ReadInteger("Zone", -1), 7);
    EXPECT_TRUE(user.ReadBool("ShowMemory"));
    EXPECT_EQ(user.ReadInteger("Missing", 42), 42);
    // The user scope is stored under SettingsRoot() as user/<vendor>/<application>.conf, with the
    // group as an INI section.
    QFile file(testsupport::SettingsRoot() + "/user/Tavex/ZCS.conf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[Options]"));
    EXPECT_TRUE(text.contains("Port=Ethernet"));
}

TEST(Settings, SubKeysListAndDelete) {
    TRegistryKey root(RegistryScope::CurrentUser, "\\SOFTWARE\\Tavex\\ZDM");
    // A slash in a value name puts the value in a sub key, so Recent appears among KeyNames and
    // its two values among the sub key's ValueNames.
    root.WriteString("Recent/1", "/tmp/a.keycfg");
    root.WriteString("Recent/2", "/tmp/b.keycfg");
    root.WriteString("ConfigType", "x");
    EXPECT_TRUE(root.KeyNames().contains("Recent"));
    TRegistryKey recent(RegistryScope::CurrentUser, "\\SOFTWARE\\Tavex\\ZDM\\Recent");
    EXPECT_EQ(recent.ValueNames().size(), 2);
    // Deleting the sub key removes its values but leaves the parent's own value in place.
    root.DeleteKey("Recent");
    EXPECT_FALSE(root.KeyNames().contains("Recent"));
    EXPECT_TRUE(root.ValueExists("ConfigType"));
}

TEST(CodePage, EveryByteRoundTripsAndKnownCharactersMap) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Each of the 256 bytes must decode to exactly one character and encode back to the same byte.
    const QString text = FromSingleByteCodePage(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(ToSingleByteCodePage(text), all);
    struct Case {
        uint8_t byte;
        char16_t unicode;
    } cases[] = {{0x41, u'A'}, {0x80, u'\u20AC'}, {0x81, u'\u0081'}, {0x8A, u'\u0160'},
                 {0x9F, u'\u0178'}, {0xA0, u'\u00A0'}, {0xE9, u'\u00E9'}, {0xFF, u'\u00FF'}};
    // The samples cover ASCII, some bytes from 0x80 to 0x9F that map to other characters, 0x81
    // mapping to the control character of the same value, and bytes from 0xA0 up mapping to the
    // character of the same value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(text[c.byte].unicode(), c.unicode);
    }
    // Characters without a byte in the code page, whatever their low byte.
    for (const char16_t u : {u'\u0100', u'\u0180', u'\u20AD', u'\u4E2D', char16_t(0xD83D)}) {
        SCOPED_TRACE(int(u));
        // The low bytes 0x00, 0x80 and 0xAD are all bytes of the page, so a conversion that kept
        // only the low byte would succeed. The conversion must fail instead, as it must for the
        // lone surrogate 0xD83D.
        EXPECT_FALSE(ToSingleByteCodePage(QString(QChar(u))));
    }
}
