// Q9Manager acts on the router it read. A router replaced on its port (its
// sim-router program killed, another started on the port USB.conf names: a
// symbolic link as the system makes for a serial port's place, as a user
// swaps one router for another on the cable) while the firmware
// question is open, while the Settings page holds the first one's values, or
// inside an upload's wait, gets nothing read from or meant for the first one.
// A wait ends when its router goes, and an answer that never came is not
// called a failure of the router. Each case beside its control (the same
// steps with the router left in place), as an ordinary user and as root.
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "tests/routermanager/SimRouterProgram.h"
#include "tests/support/OrdinaryUser.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Records every box and lets the test act while one is open (a real box runs
// the event loop meanwhile); answers as Return would.
class ActingAnswerer {
public:
    using Act = std::function<void(const platform::MessageBoxRequest&)>;
    explicit ActingAnswerer(Act act) : mAct(std::move(act)) {
        platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& r) {
            mTexts.append(r.text);
            if (mAct) mAct(r);
            return r.defaultButton ? r.defaultButton : platform::DefaultMessageBoxButton(r.buttons);
        });
    }
    ~ActingAnswerer() { platform::SetMessageBoxAnswerer({}); }
    ActingAnswerer(const ActingAnswerer&) = delete;
    ActingAnswerer& operator=(const ActingAnswerer&) = delete;
    const QStringList& Texts() const { return mTexts; }

private:
    Act mAct;
    QStringList mTexts;
};

void Signal(SimRouterProgram& router, int signal) {
    ::kill(pid_t(router.Process().processId()), signal);
}

std::string Joined(const QStringList& texts) {
    return texts.join(QStringLiteral(" | ")).toStdString();
}

std::unique_ptr<SimRouterProgram> StartRouter(const QString& port,
                                              const QString& firmware = QStringLiteral("2.5")) {
    return std::make_unique<SimRouterProgram>(
        QStringList{QStringLiteral("--link"), port, QStringLiteral("--firmware"), firmware});
}

// The router unplugged (its program killed) and another one plugged into the
// same port (a sim-router reached under the port USB.conf names), both before
// Q9Manager sees either, as when they fall inside one of its waits. Returns
// the new one once Q9Manager opened a session with it.
std::unique_ptr<SimRouterProgram> ReplaceRouter(SimRouterProgram& old, const QString& port,
                                                const QString& firmware = QStringLiteral("2.5")) {
    auto next = StartRouter(port, firmware);
    EXPECT_FALSE(next->Terminal().isEmpty()) << next->Output().toStdString();
    Signal(old, SIGKILL);
    EXPECT_TRUE(old.Process().waitForFinished(10000));
    EXPECT_TRUE(next->WaitForOutput(QStringLiteral("connect token received"), 30000))
        << next->Output().toStdString();
    return next;
}

// A router on its port, named in USB.conf, and Q9Manager's window connected
// to it.
struct Connected {
    QTemporaryDir dir;
    QString port = dir.filePath(QStringLiteral("q9-port"));
    std::unique_ptr<SimRouterProgram> router = StartRouter(port);
    std::unique_ptr<TfrmQ9Manager> win;

    void Open() {
        ASSERT_FALSE(router->Terminal().isEmpty()) << router->Output().toStdString();
        ASSERT_TRUE(router->Output().contains(QStringLiteral("1781:07E0=") + port))
            << router->Output().toStdString();
        WriteUsbConf(QStringLiteral("[SerialPorts]\n1781:07E0=%1\n").arg(port));
        win = std::make_unique<TfrmQ9Manager>();
        win->show();
        ASSERT_TRUE(WaitFor([&] { return StatusOf(*win) == "Q9 connected."; }))
            << StatusOf(*win).toStdString();
        ASSERT_TRUE(router->WaitForOutput(QStringLiteral("connect token received")))
            << router->Output().toStdString();
    }
    void ShowPage(const char* page) {
        C<QTabWidget>(*win, "PageControl")->setCurrentWidget(C<QWidget>(*win, page));
    }
};

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return f.fileName();
}

QByteArray Pattern(int size) {
    QByteArray out(size, 0);
    for (int i = 0; i < size; ++i)
        out[i] = char(i * 7 + 3);
    return out;
}

// A firmware file for the router: its signature, then `size` bytes.
QByteArray Firmware(int size) {
    return QByteArray("\x04\x96\x5A\xA5", 4) + Pattern(size);
}

const QString kFirmwareUploaded =
    QStringLiteral("Firmware successfully uploaded.\r\n\r\nPlease disconnect and re-connect the USB cable.");
const QString kSettingsUpdated = QStringLiteral(
    "Settings updated. Restarting Q9...\r\n\r\nPlease disconnect and re-connect the USB cable.");

QString Question(const char* version) {
    return QStringLiteral(
               "Are you sure you want to update the firmware?\r\n\r\nCurrent firmware is version ") +
           QLatin1String(version);
}

} // namespace

// The firmware page's Update: the question names router E's version; while
// it is open E goes and F takes the link. Nothing reaches F on that answer:
// the user is told, F's version is read and F is asked about, and only the
// Yes to that sends the LGA firmware and the firmware, to F alone. Control:
// E stays; one question, both files to E.
TEST(Q9ManagerRouterChange, FirmwareGoesOnlyToTheRouterWhoseVersionTheUserConfirmed) {
    TAVEX_RUN_AS_ORDINARY_USER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString firmware = WriteFile(dir, QStringLiteral("q9.fw"), Firmware(4000));
    const QString lga = WriteFile(dir, QStringLiteral("q9.rbf"), Pattern(3000));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "router E replaced by F while the question is open" : "router E stays");
        ProgramCaseScope scope;
        Connected e;
        std::unique_ptr<SimRouterProgram> f;
        int questions = 0;
        ActingAnswerer boxes([&](const platform::MessageBoxRequest& r) {
            if (!r.text.startsWith(QLatin1String("Are you sure")) || questions++ > 0 || !replaced) return;
            f = ReplaceRouter(*e.router, e.port, QStringLiteral("2.6"));
        });
        ASSERT_NO_FATAL_FAILURE(e.Open());
        e.ShowPage("tabFirmwareUpdate");
        C<QLineEdit>(*e.win, "txtFirmwareFile")->setText(firmware);
        C<QLineEdit>(*e.win, "txtLGAFirmwareFile")->setText(lga);
        C<QPushButton>(*e.win, "btnUpdate")->click();

        const QStringList expected =
            replaced ? QStringList{Question("2.5"),
                                   QStringLiteral(
                                       "The Q9 was disconnected or replaced while the question was open: "
                                       "nothing was sent.\r\n\r\nThe firmware version of the Q9 now "
                                       "connected is read, and you are asked again."),
                                   Question("2.6"), kFirmwareUploaded}
                     : QStringList{Question("2.5"), kFirmwareUploaded};
        EXPECT_EQ(Joined(boxes.Texts()), Joined(expected));
        SimRouterProgram& took = replaced ? *f : *e.router;
        ASSERT_TRUE(took.WaitForOutput(QStringLiteral("restarting"))) << took.Output().toStdString();
        EXPECT_TRUE(took.Output().contains(QStringLiteral("took object 65477 (type 1, 3000 bytes)\n"
                                                          "took object 65525 (type 10, 4004 bytes)\n")))
            << took.Output().toStdString();
        if (replaced)
            EXPECT_FALSE(e.router->Output().contains(QStringLiteral("took object")))
                << e.router->Output().toStdString();
    }
}

// Router J's Settings page read and edited (a static address 10.9.9.9), then
// left for the firmware page; J replaced by L, whose first read times out (its program
// held still meanwhile). Update writes nothing into L: it says the values
// are another router's and reads L's own, which the page then shows.
// Control: J stays and is held still the same way; Update writes the edited
// page into J, whose values they are.
TEST(Q9ManagerRouterChange, SettingsPageWritesOnlyToTheRouterItWasReadFrom) {
    TAVEX_RUN_AS_ORDINARY_USER();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "router J replaced by L" : "router J stays");
        ProgramCaseScope scope;
        Connected j;
        std::unique_ptr<SimRouterProgram> l;
        SimRouterProgram* now = nullptr;
        ActingAnswerer boxes([&](const platform::MessageBoxRequest& r) {
            if (r.text != QLatin1String("Timeout waiting for response.") || !now) return;
            // The router goes on; its late answer arrives before anything else
            // is asked.
            const uint32_t before = j.win->Decoder().LastRX();
            Signal(*now, SIGCONT);
            EXPECT_TRUE(WaitFor([&] { return j.win->Decoder().LastRX() != before; }));
        });
        ASSERT_NO_FATAL_FAILURE(j.Open());
        j.ShowPage("tabSettings");
        auto* dhcp = C<QRadioButton>(*j.win, "optDHCP");
        ASSERT_TRUE(WaitFor([&] { return !C<QCheckBox>(*j.win, "optGetInternetTime")->isChecked(); }))
            << "J's settings were not read: " << StatusOf(*j.win).toStdString();
        C<QRadioButton>(*j.win, "optStaticIP")->click();
        auto* address = C<QLineEdit>(*j.win, "txtIPAddress");
        address->selectAll();
        QTest::keyClicks(address, QStringLiteral("10.9.9.9"));
        // Left for a page that polls nothing, so that no answer is on its way.
        j.ShowPage("tabFirmwareUpdate");

        if (replaced) {
            l = ReplaceRouter(*j.router, j.port);
            ASSERT_EQ(StatusOf(*j.win).toStdString(), "Q9 connected.");
        }
        now = replaced ? l.get() : j.router.get();
        Signal(*now, SIGSTOP);
        j.ShowPage("tabSettings");
        ASSERT_EQ(Joined(boxes.Texts()), "Timeout waiting for response.") << StatusOf(*j.win).toStdString();

        C<QPushButton>(*j.win, "btnSettingsUpdate")->click();
        if (!replaced) {
            EXPECT_EQ(Joined(boxes.Texts()), Joined({"Timeout waiting for response.", kSettingsUpdated}));
            ASSERT_TRUE(j.router->WaitForOutput(QStringLiteral("restarting")))
                << j.router->Output().toStdString();
            EXPECT_TRUE(j.router->Output().contains(QStringLiteral("IP address 10.9.9.9,")))
                << j.router->Output().toStdString();
            continue;
        }
        EXPECT_EQ(
            Joined(boxes.Texts()),
            Joined({"Timeout waiting for response.",
                    "These settings were read from a Q9 that was disconnected or replaced since: nothing was "
                    "sent.\r\n\r\nThe settings of the Q9 now connected are read; check them and press Update "
                    "again."}));
        // L's own settings (factory: DHCP) are on the page.
        EXPECT_TRUE(WaitFor([&] { return dhcp->isChecked(); })) << StatusOf(*j.win).toStdString();
        EXPECT_FALSE(l->Output().contains(QStringLiteral("took object"))) << l->Output().toStdString();
        EXPECT_FALSE(j.router->Output().contains(QStringLiteral("took object")))
            << j.router->Output().toStdString();
    }
}

namespace {
bool SelectObject(TfrmQ9Manager& win, uint16_t id) {
    auto* list = C<QTreeWidget>(win, "lstObjects");
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->text(1) == QString::number(id)) {
            list->setCurrentItem(item);
            item->setSelected(true);
            return true;
        }
    }
    return false;
}

bool ListsObject(TfrmQ9Manager& win, uint16_t id) {
    auto* list = C<QTreeWidget>(win, "lstObjects");
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(1) == QString::number(id)) return true;
    return false;
}
} // namespace

// Memory management: router X's objects listed (its settings object 65280);
// an upload that X, held still, does not answer; inside that wait X goes and
// Y takes the link. X's list is not Y's: the window holds no row of it, a
// Delete deletes nothing of Y's, and a new listing shows Y's own objects.
// Control: X stays (the upload times out, X takes it late); the row deletes
// X's object, as asked.
TEST(Q9ManagerRouterChange, ObjectListIsUsedOnlyOnTheRouterItWasReadFrom) {
    TAVEX_RUN_AS_ORDINARY_USER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString object = WriteFile(dir, QStringLiteral("object.bin"), Pattern(500));
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "router X replaced by Y inside the upload's wait" : "router X stays");
        ProgramCaseScope scope;
        ActingAnswerer boxes(nullptr);
        platform::RecordingFileDialogAnswerer files;
        platform::RecordingInputAnswerer inputs;
        Connected x;
        ASSERT_NO_FATAL_FAILURE(x.Open());
        x.ShowPage("tabObjectManager");
        C<QPushButton>(*x.win, "btnListObjects")->click();
        ASSERT_TRUE(WaitFor([&] { return ListsObject(*x.win, 0xFF00); }));

        Signal(*x.router, SIGSTOP);
        files.QueueAnswer(object);
        inputs.QueueAnswer(QStringLiteral("100"));
        inputs.QueueAnswer(QStringLiteral("7"));
        std::unique_ptr<SimRouterProgram> y;
        if (replaced) QTimer::singleShot(0, [&] { y = ReplaceRouter(*x.router, x.port); });
        C<QPushButton>(*x.win, "btnUpload")->click();
        if (replaced) {
            ASSERT_TRUE(y);
            ASSERT_TRUE(WaitFor([&] { return StatusOf(*x.win) == "Q9 connected."; }))
                << StatusOf(*x.win).toStdString();
        } else {
            Signal(*x.router, SIGCONT);
            ASSERT_TRUE(x.router->WaitForOutput(QStringLiteral("took object 100 (type 7, 500 bytes)")))
                << x.router->Output().toStdString();
        }

        EXPECT_EQ(SelectObject(*x.win, 0xFF00), !replaced);
        C<QPushButton>(*x.win, "btnDelete")->click();
        SimRouterProgram& now = replaced ? *y : *x.router;
        if (!replaced) {
            EXPECT_TRUE(now.WaitForOutput(QStringLiteral("deleted object 65280")))
                << now.Output().toStdString();
            continue;
        }
        // Y still holds its settings object, and a listing shows Y's.
        C<QPushButton>(*x.win, "btnListObjects")->click();
        EXPECT_TRUE(WaitFor([&] { return ListsObject(*x.win, 0xFF00); }));
        EXPECT_FALSE(ListsObject(*x.win, 100));
        EXPECT_FALSE(now.Output().contains(QStringLiteral("deleted object"))) << now.Output().toStdString();
        EXPECT_FALSE(x.router->Output().contains(QStringLiteral("deleted object")))
            << x.router->Output().toStdString();
    }
}

// A firmware upload whose router goes mid-way (its program killed while the
// upload's bytes are on their way) is reported when the link is lost, not
// when the wait for a 400 kB object would have run out (22 s), and the window
// no longer offers Update to a router that is not there. Control: the router
// stays and takes the firmware.
TEST(Q9ManagerRouterChange, FirmwareUploadCutMidWayIsReportedWhenTheLinkIsLost) {
    TAVEX_RUN_AS_ORDINARY_USER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString firmware = WriteFile(dir, QStringLiteral("q9.fw"), Firmware(400000));
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "router killed during the upload" : "router stays");
        ProgramCaseScope scope;
        Connected r;
        ActingAnswerer boxes([&](const platform::MessageBoxRequest& b) {
            if (!cut || !b.text.startsWith(QLatin1String("Are you sure"))) return;
            // Held still now, killed once the upload waits for its answer.
            Signal(*r.router, SIGSTOP);
            QTimer::singleShot(0, [&] { Signal(*r.router, SIGKILL); });
        });
        ASSERT_NO_FATAL_FAILURE(r.Open());
        r.ShowPage("tabFirmwareUpdate");
        C<QLineEdit>(*r.win, "txtFirmwareFile")->setText(firmware);
        C<QCheckBox>(*r.win, "optUpdateLGAFirmware")->click();
        ASSERT_FALSE(C<QCheckBox>(*r.win, "optUpdateLGAFirmware")->isChecked());
        QElapsedTimer clock;
        clock.start();
        C<QPushButton>(*r.win, "btnUpdate")->click();
        const qint64 took = clock.elapsed();
        if (!cut) {
            EXPECT_EQ(Joined(boxes.Texts()), Joined({Question("2.5"), kFirmwareUploaded}));
            EXPECT_TRUE(r.router->WaitForOutput(QStringLiteral("took object 65525 (type 10, 400004 bytes)")))
                << r.router->Output().toStdString();
            continue;
        }
        EXPECT_EQ(
            Joined(boxes.Texts()),
            Joined({Question("2.5"), "The connection to the Q9 was lost while waiting for its response.",
                    "Firmware was not uploaded."}));
        EXPECT_LT(took, 10000);
        EXPECT_NE(StatusOf(*r.win).toStdString(), "Q9 connected.");
        EXPECT_FALSE(C<QPushButton>(*r.win, "btnUpdate")->isEnabled());
    }
}

// A settings write whose answer comes late (the router held still past the
// wait, then going on: it stores the settings and restarts) is not called a
// failure: the box says the answer did not come and the router may have
// taken them. Control: the router answers in time.
TEST(Q9ManagerRouterChange, SettingsWriteWithoutAnAnswerSaysTheRouterMayHaveTakenThem) {
    TAVEX_RUN_AS_ORDINARY_USER();
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "the answer comes late" : "the answer comes in time");
        ProgramCaseScope scope;
        Connected r;
        ActingAnswerer boxes([&](const platform::MessageBoxRequest& b) {
            if (b.text == QLatin1String("Timeout waiting for response.")) Signal(*r.router, SIGCONT);
        });
        ASSERT_NO_FATAL_FAILURE(r.Open());
        r.ShowPage("tabSettings");
        ASSERT_TRUE(WaitFor([&] { return !C<QCheckBox>(*r.win, "optGetInternetTime")->isChecked(); }))
            << "the settings were not read: " << StatusOf(*r.win).toStdString();
        if (late) Signal(*r.router, SIGSTOP);
        C<QPushButton>(*r.win, "btnSettingsUpdate")->click();
        const QStringList expected =
            late ? QStringList{QStringLiteral("Timeout waiting for response."),
                               QStringLiteral(
                                   "The Q9 did not answer the settings update: it may have taken the "
                                   "settings and be restarting.\r\n\r\nIf it does, disconnect and "
                                   "re-connect the USB cable, then open the Settings page to see what "
                                   "it holds.")}
                 : QStringList{kSettingsUpdated};
        EXPECT_EQ(Joined(boxes.Texts()), Joined(expected));
        // It took them either way.
        ASSERT_TRUE(r.router->WaitForOutput(QStringLiteral("restarting")))
            << r.router->Output().toStdString();
        EXPECT_TRUE(r.router->Output().contains(QStringLiteral("took object 65280 (type 3, 149 bytes)")))
            << r.router->Output().toStdString();
    }
}

// A memory test starts with an empty status: the first test (the control)
// and one after a test that passed show no result until the router's own.
TEST(Q9ManagerRouterChange, MemoryTestShowsNoEarlierResultWhileItRuns) {
    TAVEX_RUN_AS_ORDINARY_USER();
    ProgramCaseScope scope;
    ActingAnswerer boxes(nullptr);
    Connected r;
    ASSERT_NO_FATAL_FAILURE(r.Open());
    r.ShowPage("tabObjectManager");
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "after a test that passed" : "the first test");
        C<QPushButton>(*r.win, "btnMemTest")->click();
        EXPECT_NE(StatusOf(*r.win).toStdString(), "All free sectors passed test");
        EXPECT_TRUE(WaitFor([&] { return StatusOf(*r.win) == "All free sectors passed test"; }))
            << StatusOf(*r.win).toStdString();
    }
    EXPECT_EQ(Joined(boxes.Texts()), "");
}
