#pragma once
// sim-keypad as a user starts it (a program of its own on a pseudo-terminal
// that USB.conf names), what the tests of the designer's main window put
// into a button-keypad configuration and read back from a keypad, and the
// main window those tests start beside the programs.
#include "designer/bustools/FindKeypadsForm.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/buttonkeypad/PNBFrm.h"
#include "designer/mainwindow/MainForm.h"
#include "model/IRDatabase.h"
#include "model/KeypadDevice.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace simkeypad {

class SimKeypadProgram : public testsupport::ProgramProcess {
public:
    explicit SimKeypadProgram(const QStringList& options)
        : ProgramProcess(QStringLiteral(TAVEX_SIM_KEYPAD), options) {}
    // The terminal it prints (once the lines for USB.conf are in too); empty
    // when it did not start.
    QString PtyPath() {
        static const QRegularExpression line(QStringLiteral("simulated keypad bus on (\\S+)(?:.|\\n)*1781:07DB=\\S+\\n"));
        QRegularExpressionMatch m;
        testsupport::WaitFor([&] {
            m = line.match(Output());
            return m.hasMatch() || !Running();
        });
        return m.hasMatch() ? m.captured(1) : QString();
    }
};

// Appends Lines to the user's USB.conf, as the README's printf does.
inline bool AppendToUsbConf(const QByteArray& Lines) {
    const QString dir = testsupport::SettingsRoot() + QStringLiteral("/user/Tavex");
    QDir().mkpath(dir);
    QFile conf(dir + QStringLiteral("/USB.conf"));
    return conf.open(QIODevice::Append) && conf.write(Lines) == Lines.size();
}

inline TIRStream* AddStream(tKey* key, TPressDurationType press, const QString& name, uint16_t modulation,
                            int pairs) {
    auto* s = static_cast<TIRStream*>(key->GetMacro(press)->AddNewCommandObject(TIRStream::StaticClass()));
    s->SetName(name);
    s->SetModulationPeriod(modulation);
    s->SetFormat(RepeatWord1);
    s->SetRepeats(2);
    for (int id = 0; id < 4; ++id)
        s->SetPeriodLength(id, uint16_t(100 * (id + 1)));
    s->SetPeriodLength(14, 9000);
    for (int i = 0; i + 1 < pairs; ++i)
        s->SetPeriodIDPair(i, {TPeriodID(i % 4), TPeriodID((i + 1) % 4)});
    s->SetPeriodIDPair(pairs - 1, {0, TPeriodID(14)});
    return s;
}

// Three definitions on two keys, a long-press time and a bank source.
inline void Fill(tPNB& doc) {
    AddStream(doc.GetKeyInBank(16, 1), Press_Short, QStringLiteral("D5"), 316, 20);
    tKey* standby = doc.GetKeyInBank(tPNB::StandbyKey, 0);
    AddStream(standby, Press_Short, QStringLiteral("Power"), 290, 12);
    AddStream(standby, Press_Long, QStringLiteral("Mute"), 300, 40);
    standby->SetLongPressTime(9);
    doc.SetBankSourceAssignment(2, S8);
}
inline constexpr int FilledDefinitions = 3;

// Doc holds what Fill puts in (the timings as the keypad keeps them).
inline void ExpectFilled(const tPNB& doc) {
    tPNB reference;
    Fill(reference);
    for (int key = 0; key < PNBKeyIndexCount; ++key)
        for (int bank = 0; bank < PNBBankCount; ++bank) {
            const tKey* want = reference.GetKeyInBank(key, bank);
            if (!want || (bank > 0 && !tPNB::BankedKey(key))) continue;
            const tKey* got = doc.GetKeyInBank(key, bank);
            SCOPED_TRACE(QStringLiteral("key %1 bank %2").arg(key).arg(bank).toStdString());
            ASSERT_NE(got, nullptr);
            for (int press = Press_Short; press <= Press_Long; ++press) {
                const TIRMacro* a = want->GetMacro(TPressDurationType(press));
                const TIRMacro* b = got->GetMacro(TPressDurationType(press));
                ASSERT_EQ(a->GetCommandCount(), b->GetCommandCount());
                for (int i = 0; i < a->GetCommandCount(); ++i) {
                    auto* sa = qobject_cast<TIRStream*>(a->GetCommand(i));
                    auto* sb = qobject_cast<TIRStream*>(b->GetCommand(i));
                    ASSERT_NE(sb, nullptr);
                    EXPECT_TRUE(irtiming::Match(sa->Timing(), sb->Timing()));
                }
            }
            if (!want->IsEmpty()) {
                EXPECT_EQ(want->GetLongPressTime(), got->GetLongPressTime());
            }
        }
    EXPECT_EQ(doc.GetBankSourceAssignment(2), S8);
}

// How many function definitions the keypad Serial on the bus the main link
// is on announces when asked for them all; -1 when it does not answer.
// The question is no transfer, so a device check may come between it and
// its answer (the ports named in USB.conf seen arriving by the device
// monitor's rescan refresh a shown Find keypads window, which reopens the
// interfaces and drops the answer in flight): it is asked again then.
inline int AnnouncedDefinitions(zdm::TfrmMain* main, int Serial) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        main->SendCmd(
            BuildCommandPacket(cmdRequestAllFuncDefs, 0xFF, {uint8_t(Serial >> 8), uint8_t(Serial & 0xFF)}));
        TCommandData announced;
        if (main->Receive(ReplyCode(cmdRequestAllFuncDefs), 255, announced, QString(), 2000, 4) != 0) continue;
        if (announced[0] * 256 + announced[1] != Serial) return -1;
        return announced[2] * 256 + announced[3];
    }
    return -1;
}

// The designer's main window as a user starts it beside the simulator
// programs, on a home and settings of the test's own, with no real serial
// ports; no message box but the unimplemented ones.
class MainWindowBesidePrograms : public ::testing::Test {
protected:
    void SetUp() override {
        mOldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(mHome.path()));
        ClearSettings();
        zdm::RegisterButtonKeypadClasses();
        static const bool registered = [] {
            zdm::RegisterButtonKeypadDesigner();
            return true;
        }();
        (void)registered;
        zdm::RegisterFindKeypadsWindow();
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        platform::SetRealSerialPortsHidden(true);
        platform::ClearDeviceNotes();
    }
    void TearDown() override {
        if (main)
            for (QWidget* w : main->findChildren<QWidget*>())
                if (auto* designer = qobject_cast<IKeypadDesigner*>(w)) designer->GetKeypad()->SetNeedsSaving(false);
        delete main;
        main = nullptr;
        platform::PumpEvents();
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        platform::SetRealSerialPortsHidden(false);
        platform::ClearDeviceNotes();
        ClearSettings();
        qputenv("HOME", mOldHome);
        for (const auto& b : answers.Boxes())
            if (b.text != QStringLiteral("Unimplemented")) ADD_FAILURE() << "unexpected box: " << b.text.toStdString();
    }
    static void ClearSettings() {
        QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
        QDir(testsupport::SettingsRoot() + QStringLiteral("/machine")).removeRecursively();
    }
    // The main window shown, its first activation done.
    void ShowMainWindow() {
        main = new zdm::TfrmMain;
        main->show();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->FirstActivationDone(); }, 10000));
    }

    QTemporaryDir mHome;
    QByteArray mOldHome;
    platform::RecordingAnswerer answers;
    zdm::TfrmMain* main = nullptr;
};

} // namespace simkeypad
