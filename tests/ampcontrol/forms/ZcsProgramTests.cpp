// The main window among programs a user runs: the simulated amplifier as the
// program sim-amplifier (on a pseudo-terminal, on TCP and on its USB socket)
// and another ZCS on the same terminal, each in a process of its own, the
// window offscreen in this one. As an ordinary user (and as root, the
// control, where the test run is root).
#include "ampcontrol/forms/AmpCtrlSupport.h"
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "devlink/TcpTransport.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/Settings.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QtEndian>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using zcs::TAmpCtrlMainForm;
using zcs::TfrmSoundUpload;

using testsupport::WaitFor;

namespace {

// The socket on which this process's USB layer meets sim-amplifier's USB side.
const QString& UsbSocket() {
    return testsupport::ProcessUsbSocketPath("tavex-zcs-program-test");
}

class SimAmplifierProgram : public testsupport::ProgramProcess {
public:
    explicit SimAmplifierProgram(const QStringList& options)
        : ProgramProcess(QStringLiteral(TAVEX_SIM_AMPLIFIER), options) {}
    // The terminal it answers on (with --pty), from its first line.
    QString Terminal() {
        if (!WaitForOutput(QStringLiteral("simulated amplifier on /"))) return {};
        static const QRegularExpression line(QStringLiteral("simulated amplifier on (/\\S+)"));
        return line.match(Output()).captured(1);
    }
    // The TCP port it answers on (without --pty).
    quint16 TcpPort() {
        if (!WaitForOutput(QStringLiteral("diagnostics on"))) return 0;
        static const QRegularExpression line(QStringLiteral("simulated amplifier on [0-9.]+:([0-9]+)"));
        return quint16(line.match(Output()).captured(1).toUInt());
    }
};

// ZCS as a program of its own, offscreen, on the options of the test's case.
class ZcsProgram : public testsupport::ProgramProcess {
public:
    ZcsProgram() : ProgramProcess(QStringLiteral(ZCS_EXECUTABLE), QStringList{}, Environment()) {}
    // It holds the lock on `path` now (as /proc/locks shows it).
    bool Locks(const QString& path) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly)) return false;
        // "1: FLOCK  ADVISORY  WRITE 1234 00:1a:5 0 EOF"
        const QString node = QStringLiteral("%1:%2:%3")
                                 .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                                 .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                                 .arg(st.st_ino);
        const QString pid = QString::number(Process().processId());
        for (const QString& line : QString::fromLatin1(locks.readAll()).split(QLatin1Char('\n'))) {
            const QStringList f = line.simplified().split(QLatin1Char(' '));
            if (f.size() > 5 && !f[0].startsWith(QLatin1String("->")) && f[4] == pid && f[5] == node)
                return true;
        }
        return false;
    }

private:
    static QProcessEnvironment Environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), testsupport::SettingsRoot() + QStringLiteral("/user"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"),
                   testsupport::SettingsRoot() + QStringLiteral("/machine"));
        env.insert(QStringLiteral("TAVEX_SINGLE_INSTANCE_NAME"),
                   testsupport::RuntimeDir() + QStringLiteral("/zcs-test-") +
                       QUuid::createUuid().toString(QUuid::WithoutBraces));
        env.remove(QStringLiteral("TAVEX_USB_SOCKET"));
        return env;
    }
};

// An 8 kHz, 8-bit mono WAV file of `samples`.
void WriteWav(const QString& path, const QByteArray& samples) {
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray c(id, 4);
        char n[4];
        qToLittleEndian<uint32_t>(uint32_t(body.size()), n);
        return c.append(n, 4).append(body);
    };
    QByteArray fmt(16, '\0');
    qToLittleEndian<uint16_t>(1, fmt.data());        // PCM
    qToLittleEndian<uint16_t>(1, fmt.data() + 2);    // mono
    qToLittleEndian<uint32_t>(8000, fmt.data() + 4); // rate
    qToLittleEndian<uint32_t>(8000, fmt.data() + 8); // bytes per second
    qToLittleEndian<uint16_t>(1, fmt.data() + 12);   // block alignment
    qToLittleEndian<uint16_t>(8, fmt.data() + 14);   // bits
    const QByteArray body = QByteArray("WAVE") + chunk("fmt ", fmt) + chunk("data", samples);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(chunk("RIFF", body));
}

// The settings an amplifier program said it stored since `from`, an offset
// in what it printed ("preset 3 zone 2 bass 8", "zone 0 label 'Kitchen'").
QStringList StoredSince(SimAmplifierProgram& amp, qsizetype from) {
    QStringList stored;
    for (const QString& line : amp.Output().mid(from).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("stored: "))) stored << line.mid(8);
    return stored;
}

// The presets whose zone settings are among `stored`.
std::set<int> PresetsOfZoneSettings(const QStringList& stored) {
    static const QRegularExpression zone(QStringLiteral("^preset (\\d+) zone "));
    std::set<int> presets;
    for (const QString& s : stored)
        if (const QRegularExpressionMatch m = zone.match(s); m.hasMatch())
            presets.insert(m.captured(1).toInt());
    return presets;
}

// Two amplifiers as a user runs them for ZCS: A on 127.0.0.1 with the
// default serial number 4660, B on 127.0.0.2 with 4661, both on one command
// port (any free one; ZCS is told it), each with diagnostics on a port of
// its own.
struct TwoAmplifiers {
    TwoAmplifiers() {
        a = std::make_unique<SimAmplifierProgram>(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                                              QStringLiteral("--diag-port"),
                                                              QStringLiteral("0")});
        port = a->TcpPort();
        if (!port) return;
        b = std::make_unique<SimAmplifierProgram>(
            QStringList{QStringLiteral("--address"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                        QString::number(port), QStringLiteral("--diag-port"), QStringLiteral("0"),
                        QStringLiteral("--serial"), QStringLiteral("4661")});
        if (!b->TcpPort()) port = 0;
    }
    std::string Output() { return (a->Output() + (b ? b->Output() : QString())).toStdString(); }
    std::unique_ptr<SimAmplifierProgram> a, b;
    quint16 port = 0;
};

// What happens while a configuration transfer runs: nothing, the port
// switched to the other amplifier (Options > Port > Ethernet > IP Address),
// or the amplifier killed.
enum class WhileTransferring { Nothing, PortSwitched, AmplifierKilled };

class ZcsPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        UsbSocket();
        zcstest::ResetProgramState();
        platform::SetRealSerialPortsHidden(true);
    }
    void TearDown() override {
        CloseWindow();
        TAmpCtrlMainForm::Hooks().OpenAudioUpload = {};
        platform::SetRealSerialPortsHidden(false);
        TTcpTransport::SetPort(17037);
    }
    void CloseWindow() {
        for (TAmpCtrlMainForm* w : QList<TAmpCtrlMainForm*>(TAmpCtrlMainForm::Windows()))
            if (w != form) delete w;
        delete form;
        form = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::PumpEvents();
    }
    static void SetOption(const QString& name, const QString& value) {
        platform::TRegistryKey key(platform::RegistryScope::CurrentUser, ampctrl::OptionsKey);
        key.WriteString(name, value);
        key.Flush();
    }
    TAmpCtrlMainForm* Start() {
        form = new TAmpCtrlMainForm;
        // The device poll walks all 96 zones; the tests need not wait 4.8 s for it.
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        return form;
    }
    // The boxes shown, one line each.
    std::string BoxTexts() const {
        QStringList t;
        for (const platform::MessageBoxRequest& b : boxes.Boxes())
            t.append(b.text);
        return t.join(QLatin1Char('\n')).toStdString();
    }
    // The boxes shown with `caption`, one line each.
    std::string BoxTexts(const QString& caption) const {
        QStringList t;
        for (const platform::MessageBoxRequest& b : boxes.Boxes())
            if (b.caption == caption) t.append(b.text);
        return t.join(QLatin1Char('\n')).toStdString();
    }

    // Chooses `item` of the File menu as the user does: the menu opened, the
    // item clicked. A transfer runs inside the click.
    void ChooseFromFileMenu(QAction* item) {
        QMenu* file = form->menuBar()->actions().first()->menu();
        ASSERT_NE(file, nullptr);
        file->popup(form->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }, 3000));
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
    }
    // ZCS started over Ethernet on `address`, with the one amplifier there found.
    void StartOnEthernet(const TwoAmplifiers& amps, const QString& address, quint16 serial) {
        TTcpTransport::SetPort(amps.port);
        SetOption(QStringLiteral("IPAddress"), address);
        SetOption(QStringLiteral("Port"), QStringLiteral("Ethernet"));
        Start();
        ASSERT_TRUE(WaitFor(
            [&] {
                return Amplifiers.size() == 1 && Amplifiers[0].SerialNumber == serial &&
                       Amplifiers[0].Zones.Count() == 6;
            },
            20000))
            << form->StatusText().toStdString();
    }
    // Once the running transfer's progress reaches 3 of its steps, `change`
    // happens: the port is switched to `otherAddress` (the address box
    // answered with it), or `amp` is killed.
    void WhenTransferAtStep3(WhileTransferring change, const QString& otherAddress,
                             SimAmplifierProgram& amp) {
        if (change == WhileTransferring::Nothing) return;
        auto acted = std::make_shared<bool>(false);
        QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form, [=, this, &amp](int value) {
            if (value != 3 || *acted) return;
            *acted = true;
            // Handled by the transfer's own wait, as a user's click is.
            QTimer::singleShot(0, form, [=, this, &amp] {
                if (change == WhileTransferring::AmplifierKilled) {
                    amp.Process().kill();
                    return;
                }
                inputs.QueueAnswer(otherAddress);
                QMenu* ethernet = form->mnuEthernet;
                ethernet->popup(form->mapToGlobal(QPoint(0, 0)));
                ASSERT_TRUE(WaitFor([&] { return ethernet->isVisible(); }, 3000));
                QTest::mouseClick(ethernet, Qt::LeftButton, {},
                                  ethernet->actionGeometry(form->mnuIPAddress).center());
            });
        });
    }

    platform::RecordingAnswerer boxes;
    platform::RecordingInputAnswerer inputs;
    TAmpCtrlMainForm* form = nullptr;
};

const QString kPortChangeRefused =
    QStringLiteral(" is running on the amplifier connected now: the port can be changed once it has ended.");

} // namespace

// A ZCS started on a terminal that another ZCS holds says so in its status,
// naming the port, shows no box, and tries again every 2 s; once the other
// lets go it takes the port by itself within seconds, the status no longer
// names the port, and the amplifier answers. The holder is running before
// the window starts, so its first open finds the port held every time. The
// terminal is the port of the options, or the amplifier's USB-serial port
// named in USB.conf with the port on USB. The control: the same start with
// nobody holding the port.
TEST_F(ZcsPrograms, ASecondZcsOnAHeldTerminalSaysSoAndTakesThePortOnceFree) {
    TAVEX_RUN_AS_ORDINARY_USER();
    const auto start = [&](bool usbConf, bool held) {
        boxes.Clear();
        Amplifiers.clear();
        platform::ClearDeviceNotes();
        SimAmplifierProgram amp({QStringLiteral("--pty")});
        const QString pty = amp.Terminal();
        ASSERT_FALSE(pty.isEmpty()) << amp.Output().toStdString();
        if (usbConf) {
            QDir().mkpath(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex"));
            QFile conf(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
            ASSERT_TRUE(conf.open(QIODevice::WriteOnly | QIODevice::Truncate));
            conf.write(QStringLiteral("[SerialPorts]\n1781:07DA=%1\n").arg(pty).toUtf8());
        }
        SetOption(QStringLiteral("Port"), usbConf ? QStringLiteral("USB") : pty);
        const QString inUse = QStringLiteral("Port %1 is in use by another program.").arg(pty);

        std::unique_ptr<ZcsProgram> holder;
        if (held) {
            holder = std::make_unique<ZcsProgram>();
            ASSERT_TRUE(WaitFor([&] { return holder->Locks(pty); }, 60000)) << holder->Output().toStdString();
        }
        Start();
        EXPECT_EQ(BoxTexts(), "");
        if (held) {
            EXPECT_FALSE(form->GetConnected());
            EXPECT_EQ(form->StatusText().toStdString(), inUse.toStdString());
            EXPECT_TRUE(form->ConnectionRetryTimer.isActive());
            // A retry finds it held again: said once, no box.
            int retries = 0;
            QObject::connect(&form->ConnectionRetryTimer, &QTimer::timeout, form, [&] { ++retries; });
            ASSERT_TRUE(WaitFor([&] { return retries >= 1; }, 10000));
            EXPECT_FALSE(form->GetConnected());
            EXPECT_EQ(form->StatusText().toStdString(), inUse.toStdString());
            EXPECT_EQ(BoxTexts(), "");

            holder->Process().terminate();
            ASSERT_TRUE(holder->Process().waitForFinished(30000));
            ASSERT_TRUE(WaitFor([&] { return form->GetConnected(); }, 10000))
                << form->StatusText().toStdString();
        }
        EXPECT_TRUE(form->GetConnected());
        EXPECT_FALSE(form->StatusText().contains(pty)) << form->StatusText().toStdString();
        EXPECT_EQ(form->StatusConnection->toolTip(), QStringLiteral("Connected"));
        ASSERT_TRUE(WaitFor([] { return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6; }, 20000))
            << form->StatusText().toStdString();
        EXPECT_FALSE(form->StatusText().contains(pty)) << form->StatusText().toStdString();
        EXPECT_EQ(BoxTexts(), "");
    };
    for (const bool usbConf : {false, true})
        for (const bool held : {false, true}) {
            SCOPED_TRACE(usbConf ? "the amplifier's USB-serial port named in USB.conf, the port on USB"
                                 : "the terminal as the port");
            SCOPED_TRACE(held ? "held by another ZCS" : "nobody holds the port");
            start(usbConf, held);
            CloseWindow();
            QFile::remove(testsupport::SettingsRoot() + QStringLiteral("/user/Tavex/USB.conf"));
        }
}

// sim-amplifier's USB side is the amplifier, as the amplifier's USB side is:
// over Port=USB the device poll finds it and File > Upload Audio File... sends
// a clip to its sound memory, which it reports as stored. On a fresh start on
// USB, and after a switch from Ethernet to USB (the control of the same
// amplifier over TCP first).
TEST_F(ZcsPrograms, AudioUploadOverUsbFromTheFileMenuReachesTheSoundMemory) {
    TAVEX_RUN_AS_ORDINARY_USER();
    zcs::InstallAudioUpload();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("chime.wav"));
    QByteArray samples(800, '\0');
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = char(128 + ((i * 37) % 101) - 50);
    WriteWav(wav, samples);

    const auto upload = [&](bool fromEthernet) {
        boxes.Clear();
        Amplifiers.clear();
        SimAmplifierProgram amp({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--diag-port"),
                                 QStringLiteral("0"), QStringLiteral("--usb-socket"), UsbSocket()});
        const quint16 port = amp.TcpPort();
        ASSERT_NE(port, 0) << amp.Output().toStdString();
        ASSERT_TRUE(amp.WaitForOutput(QStringLiteral("USB side on"))) << amp.Output().toStdString();
        if (fromEthernet) {
            TTcpTransport::SetPort(port);
            SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
            SetOption(QStringLiteral("Port"), QStringLiteral("Ethernet"));
            Start();
            ASSERT_TRUE(
                WaitFor([] { return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6; }, 20000))
                << form->StatusText().toStdString();
            EXPECT_TRUE(form->mnuUploadSoundFile->isEnabled());
            form->mnuUSB->trigger(); // Options > Port > USB
            ASSERT_TRUE(form->mnuUSB->isChecked());
        } else {
            SetOption(QStringLiteral("Port"), QStringLiteral("USB"));
            Start();
        }
        ASSERT_TRUE(WaitFor([&] { return form->GetConnected(); }, 10000)) << form->StatusText().toStdString();
        EXPECT_EQ(form->mBusComms->mConnectedCommsInterface, USBInterface);
        ASSERT_TRUE(WaitFor(
            [&] {
                return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6 &&
                       form->mnuUploadSoundFile->isEnabled();
            },
            20000))
            << "amplifiers found: " << Amplifiers.size() << ", File > Upload Audio File... "
            << (form->mnuUploadSoundFile->isEnabled() ? "enabled" : "greyed")
            << ", status: " << form->StatusText().toStdString();

        // File > Upload Audio File..., chosen as the user chooses it.
        QMenu* file = form->menuBar()->actions().first()->menu();
        ASSERT_NE(file, nullptr);
        file->popup(form->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(WaitFor([&] { return file->isVisible(); }, 3000));
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(form->mnuUploadSoundFile).center());
        ASSERT_TRUE(WaitFor([&] { return form->findChildren<TfrmSoundUpload*>().size() == 1; }, 3000));
        TfrmSoundUpload* w = form->findChildren<TfrmSoundUpload*>().front();
        ASSERT_TRUE(WaitFor([&] { return !w->AwaitingCapabilities(); }, 10000));
        EXPECT_EQ(BoxTexts(), "");
        EXPECT_EQ(w->txtMemoryAvailable->text(), QStringLiteral("256 KB"));
        ASSERT_TRUE(w->btnSelectFile->isEnabled());

        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(wav);
        w->btnSelectFile->click();
        EXPECT_EQ(w->cmbFormat->currentText(), QStringLiteral("8 kHz, 8 bit mono PCM"));
        ASSERT_TRUE(w->btnOK->isEnabled());
        w->btnOK->click();
        ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }, 30000));
        EXPECT_EQ(BoxTexts(), "Audio file has been uploaded successfully");
        EXPECT_TRUE(amp.WaitForOutput(QStringLiteral("sound 1 stored: 800 bytes, format 2\n")))
            << amp.Output().toStdString();
        delete w;
    };
    for (const bool fromEthernet : {false, true}) {
        SCOPED_TRACE(fromEthernet ? "after a switch from Ethernet" : "a fresh start on USB");
        upload(fromEthernet);
        CloseWindow();
    }
}

// File > Upload a saved configuration sends the whole file to the amplifier
// it started on (amplifier A), and to no other: a switch of the port to
// amplifier B while it runs is refused with a word, the upload goes on to A
// and completes, B receives nothing; an amplifier killed while it runs stops
// it with the reason, and nothing says it completed. What each amplifier
// program says it stored is checked. The control: the same upload with
// nothing happening meanwhile.
TEST_F(ZcsPrograms, ConfigurationUploadGoesWholeToItsAmplifierOnlyOrSaysWhyItStopped) {
    TAVEX_RUN_AS_ORDINARY_USER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        WhileTransferring change;
    } cases[] = {
        {"nothing happens meanwhile", WhileTransferring::Nothing},
        {"the port switched to amplifier B", WhileTransferring::PortSwitched},
        {"amplifier A killed", WhileTransferring::AmplifierKilled},
    };
    const auto upload = [&](WhileTransferring change) {
        boxes.Clear();
        inputs.Clear();
        Amplifiers.clear();
        TwoAmplifiers amps;
        ASSERT_NE(amps.port, 0) << amps.Output();
        StartOnEthernet(amps, QStringLiteral("127.0.0.1"), 4660);
        if (HasFatalFailure()) return;

        // The configuration to upload: A's, downloaded first.
        const QString file = dir.filePath(QStringLiteral("house.ampcfg"));
        QFile::remove(file);
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(file);
        ChooseFromFileMenu(form->mnuSaveConfig);
        ASSERT_TRUE(QFileInfo::exists(file)) << BoxTexts();
        ASSERT_EQ(BoxTexts(), "");

        const qsizetype fromA = amps.a->Output().size(), fromB = amps.b->Output().size();
        WhenTransferAtStep3(change, QStringLiteral("127.0.0.2"), *amps.a);
        files.QueueAnswer(file);
        ChooseFromFileMenu(form->mnuLoadConfig);
        EXPECT_FALSE(form->ProgressBar->isVisible());
        EXPECT_EQ(form->UpdateNesting(), 0);
        EXPECT_TRUE(AmpSettings->mEnableCommandProcessing);

        // What the upload sent last may still be on its way to A.
        const QStringList last = {QStringLiteral("unit 4660 zone assignments 0,1,2,3,4,5"),
                                  QStringLiteral("unit 4660 host name 'amp'"),
                                  QStringLiteral("zone 0 label 'Living room'"),
                                  QStringLiteral("zone 1 label 'Kitchen'"),
                                  QStringLiteral("source 5 labels 'CD' / 'CD player'"),
                                  QStringLiteral("source 6 labels 'FM' / 'Tuner'")};
        const auto reachedA = [&] {
            const QStringList stored = StoredSince(*amps.a, fromA);
            return std::all_of(last.begin(), last.end(),
                               [&](const QString& s) { return stored.contains(s); });
        };
        if (change != WhileTransferring::AmplifierKilled) EXPECT_TRUE(WaitFor(reachedA, 10000));
        const QStringList storedA = StoredSince(*amps.a, fromA), storedB = StoredSince(*amps.b, fromB);
        EXPECT_EQ(storedB.join(QLatin1Char('\n')).toStdString(), "") << "amplifier B received a part";
        if (change == WhileTransferring::AmplifierKilled) {
            // (The link's own word on a connection reset, if the kill left
            // one, is not the transfer's.)
            EXPECT_EQ(
                BoxTexts(QStringLiteral("Error")),
                "Upload failed: the connection to the amplifier was lost.\r\n\r\nThe amplifier holds an "
                "incomplete configuration and must be uploaded again.");
            EXPECT_NE(form->StatusText(), QStringLiteral("Upload complete"));
            return;
        }
        // Every preset's zone settings, the unit's settings and the labels reached A.
        const std::set<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        EXPECT_EQ(PresetsOfZoneSettings(storedA), all);
        for (const QString& s : last)
            EXPECT_TRUE(storedA.contains(s)) << s.toStdString();
        EXPECT_EQ(form->StatusText(), QStringLiteral("Upload complete"));
        if (change == WhileTransferring::PortSwitched) {
            EXPECT_EQ(BoxTexts(), "The configuration upload" + kPortChangeRefused.toStdString());
            EXPECT_TRUE(inputs.Requests().empty()) << "the address was asked for";
            // The link stays on A.
            EXPECT_EQ(form->GetIPAddress(), QStringLiteral("127.0.0.1"));
            EXPECT_TRUE(form->mnuEthernetSelect->isChecked());
            EXPECT_TRUE(WaitFor([] { return Amplifiers.size() == 1 && Amplifiers[0].SerialNumber == 4660; }));
        } else {
            EXPECT_EQ(BoxTexts(), "");
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        upload(c.change);
        CloseWindow();
    }
}

// File > Download and save configuration saves what the amplifier it started
// on (amplifier B, serial 4661) holds, or nothing: a switch of the port to
// amplifier A while it runs is refused with a word and the file holds B's
// amplifier and unit; an amplifier killed while it runs stops it with the
// reason, no file is written (the file of that name stays as it was) and
// nothing says it was saved. The control: the same download with nothing
// happening meanwhile.
TEST_F(ZcsPrograms, ConfigurationDownloadSavesOnlyWhatItsAmplifierGave) {
    TAVEX_RUN_AS_ORDINARY_USER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        WhileTransferring change;
    } cases[] = {
        {"nothing happens meanwhile", WhileTransferring::Nothing},
        {"the port switched to amplifier A", WhileTransferring::PortSwitched},
        {"amplifier B killed", WhileTransferring::AmplifierKilled},
    };
    const auto download = [&](WhileTransferring change) {
        boxes.Clear();
        inputs.Clear();
        Amplifiers.clear();
        TwoAmplifiers amps;
        ASSERT_NE(amps.port, 0) << amps.Output();
        StartOnEthernet(amps, QStringLiteral("127.0.0.2"), 4661);
        if (HasFatalFailure()) return;

        // A file of that name is there already.
        const QString file = dir.filePath(QStringLiteral("house.ampcfg"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<kept/>");
        }
        WhenTransferAtStep3(change, QStringLiteral("127.0.0.1"), *amps.b);
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(file);
        ChooseFromFileMenu(form->mnuSaveConfig);
        EXPECT_FALSE(form->ProgressBar->isVisible());

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        if (change == WhileTransferring::AmplifierKilled) {
            EXPECT_EQ(
                BoxTexts(QStringLiteral("Error")),
                "Download failed: the connection to the amplifier was lost.\r\n\r\nThe configuration was "
                "not saved.");
            EXPECT_EQ(saved.toStdString(), "<kept/>");
            EXPECT_FALSE(form->StatusText().startsWith(QStringLiteral("Configuration saved")))
                << form->StatusText().toStdString();
            return;
        }
        // B's amplifier and unit, and no other.
        EXPECT_TRUE(saved.contains("<id>4661</id>")) << saved.left(400).toStdString();
        EXPECT_TRUE(saved.contains("<unit id=\"4661\">")) << saved.left(400).toStdString();
        EXPECT_FALSE(saved.contains("4660")) << saved.left(400).toStdString();
        EXPECT_EQ(form->StatusText(), QStringLiteral("Configuration saved to ") + file);
        if (change == WhileTransferring::PortSwitched) {
            EXPECT_EQ(BoxTexts(), "The configuration download" + kPortChangeRefused.toStdString());
            EXPECT_TRUE(inputs.Requests().empty()) << "the address was asked for";
            EXPECT_EQ(form->GetIPAddress(), QStringLiteral("127.0.0.2"));
        } else {
            EXPECT_EQ(BoxTexts(), "");
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        download(c.change);
        CloseWindow();
    }
}
