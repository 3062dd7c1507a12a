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
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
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

    platform::RecordingAnswerer boxes;
    TAmpCtrlMainForm* form = nullptr;
};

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
