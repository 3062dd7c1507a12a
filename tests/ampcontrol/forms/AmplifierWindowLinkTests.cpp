// Windows opened for an amplifier while the link moves to another device: two
// sim-amplifier programs as a user starts them, at 127.0.0.1 and 127.0.0.2 on
// one port, each printing the command lines it receives; ZCS's real windows
// in this process, offscreen. A port switch (Options > Port > IP Address), an
// amplifier gone, and a new one started at its address: what the preset
// window, the IR routing tables, the network settings and the audio upload
// read from one amplifier never reaches another; a window reads the amplifier
// now connected again or says that nothing was sent. Each case beside its
// control (no switch, no loss); as an ordinary user and as root.
#include "ampcontrol/forms/MainForm.h"
#include "ampcontrol/forms/PresetSetupFrm.h"
#include "ampcontrol/forms/audio/AudioFileUploadFrm.h"
#include "ampcontrol/forms/maintenance/IRRoutingFrm.h"
#include "ampcontrol/forms/maintenance/MaintenanceHooks.h"
#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/forms/maintenance/NetworkSettingsFrm.h"
#include "ampcontrol/settings/AmpModels.h"
#include "devlink/TcpTransport.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/InputBox.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/Settings.h"
#include "tests/ampcontrol/forms/ZcsTestState.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using zcs::frmPresetSetup;
using zcs::TAmpCtrlMainForm;
using zcs::TfrmIRRoutingTables;
using zcs::TfrmNetworkSettings;
using zcs::TfrmPresetSetup;
using zcs::TfrmSoundUpload;

using testsupport::WaitFor;

namespace {

const QString kGone =
    QStringLiteral("The connection to the amplifier has changed since this window read it: nothing was sent.");

// sim-amplifier at `address` on `port` (0: any free port), printing what it receives.
class SimAmplifierProgram : public testsupport::ProgramProcess {
public:
    SimAmplifierProgram(const QString& address, quint16 port)
        : ProgramProcess(QStringLiteral(TAVEX_SIM_AMPLIFIER),
                         {QStringLiteral("--address"), address, QStringLiteral("--port"), QString::number(port),
                          QStringLiteral("--diag-port"), QStringLiteral("0"), QStringLiteral("--print-received")}) {}
    // The port it answers on; 0 when it did not start.
    quint16 TcpPort() {
        if (!WaitForOutput(QStringLiteral("diagnostics on"))) return 0;
        static const QRegularExpression line(QStringLiteral("simulated amplifier on [0-9.]+:([0-9]+)"));
        return quint16(line.match(Output()).captured(1).toUInt());
    }
    // The command lines it received so far that start with `prefix`.
    QStringList Received(const QString& prefix = QString()) {
        QStringList out;
        static const QRegularExpression line(QStringLiteral("received: ([0-9A-F]+)"));
        for (auto it = line.globalMatch(Output()); it.hasNext();) {
            const QString l = it.next().captured(1);
            if (l.startsWith(prefix)) out << l;
        }
        return out;
    }
    bool WaitForReceived(const QString& prefix, int count = 1) {
        return WaitFor([&] { return Received(prefix).size() >= count; }, 10000);
    }
};

// The amplifier zones of a preset block line ("1BFF" + 24 bytes).
std::set<int> BlockZones(const QString& line) {
    const QByteArray b = QByteArray::fromHex(line.toLatin1()).mid(2);
    std::set<int> zones;
    if (b.size() < 24) return zones;
    for (int z = 0; z < 32; ++z)
        if (uint8_t(b[11 - z / 8]) & (1 << (z % 8))) zones.insert(z);
    for (int z = 32; z <= 95; ++z)
        if (uint8_t(b[23 - (z - 32) / 8]) & (1 << (z % 8))) zones.insert(z);
    return zones;
}

std::string Text(const std::set<int>& zones) {
    QStringList t;
    for (int z : zones)
        t << QString::number(z);
    return t.join(QLatin1Char(',')).toStdString();
}

// An 8 kHz, 8-bit mono WAV file of `samples`.
void WriteWav(const QString& path, const QByteArray& samples) {
    auto chunk = [](const char* id, const QByteArray& body) {
        QByteArray c(id, 4);
        char n[4];
        qToLittleEndian<uint32_t>(uint32_t(body.size()), n);
        return c.append(n, 4).append(body);
    };
    QByteArray fmt(16, '\0');
    qToLittleEndian<uint16_t>(1, fmt.data());
    qToLittleEndian<uint16_t>(1, fmt.data() + 2);
    qToLittleEndian<uint32_t>(8000, fmt.data() + 4);
    qToLittleEndian<uint32_t>(8000, fmt.data() + 8);
    qToLittleEndian<uint16_t>(1, fmt.data() + 12);
    qToLittleEndian<uint16_t>(8, fmt.data() + 14);
    const QByteArray body = QByteArray("WAVE") + chunk("fmt ", fmt) + chunk("data", samples);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(chunk("RIFF", body));
}

// What happens to the link while a window is open.
enum class Change { None, PortSwitch, GoneAndBack, Gone };

const char* Name(Change c) {
    switch (c) {
    case Change::None:
        return "control: the link stays on the amplifier";
    case Change::PortSwitch:
        return "the port switched to the second amplifier";
    case Change::GoneAndBack:
        return "the amplifier gone and a new one started at its address";
    case Change::Gone:
        return "the amplifier gone";
    }
    return "";
}

class AmplifierWindowLink : public ::testing::Test {
protected:
    void SetUp() override {
        zcstest::ResetProgramState();
        platform::SetRealSerialPortsHidden(true);
        zcs::InstallMaintenanceWindows();
        zcs::InstallAudioUpload();
        TTcpTransport::SetReconnectDelayMs(100);
        platform::SetModalRunner([this](QDialog& d) {
            auto run = std::exchange(modal, {});
            if (!run) return int(QDialog::Rejected);
            int result = QDialog::Rejected;
            QObject::connect(&d, &QDialog::finished, [&result](int r) { result = r; });
            QPointer<QDialog> guard(&d);
            d.show();
            run(d);
            return guard && guard->isVisible() ? guard->result() : result;
        });
    }
    void TearDown() override {
        CloseWindow();
        platform::SetModalRunner({});
        TAmpCtrlMainForm::Hooks() = {};
        zcs::zcsmaint::MainWindowBusy = {};
        zcs::zcsmaint::MainWindowZone = {};
        platform::SetRealSerialPortsHidden(false);
        TTcpTransport::SetPort(17037);
        TTcpTransport::SetReconnectDelayMs(1000);
        zcstest::ResetProgramState();
    }
    void CloseWindow() {
        if (frmPresetSetup) delete frmPresetSetup.data();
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
    static bool AmplifierFound() {
        return Amplifiers.size() == 1 && Amplifiers[0].Zones.Count() == 6 && Amplifiers[0].UnitID_32 != 0;
    }

    // The first amplifier, and with `second` the other one on the same port.
    void StartAmplifiers(bool second) {
        a = std::make_unique<SimAmplifierProgram>(QStringLiteral("127.0.0.1"), 0);
        port = a->TcpPort();
        ASSERT_NE(port, 0) << a->Output().toStdString();
        if (second) {
            b = std::make_unique<SimAmplifierProgram>(QStringLiteral("127.0.0.2"), port);
            ASSERT_EQ(b->TcpPort(), port) << b->Output().toStdString();
        }
    }
    // ZCS on the first amplifier, over Ethernet.
    void StartZcs() {
        TTcpTransport::SetPort(port);
        SetOption(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
        SetOption(QStringLiteral("Port"), QStringLiteral("Ethernet"));
        form = new TAmpCtrlMainForm;
        form->PollZonesForDevicesTimer.setInterval(2);
        form->show();
        ASSERT_TRUE(WaitFor(AmplifierFound, 20000)) << form->StatusText().toStdString();
    }
    // The link changes as the case says; `target` is the amplifier it reaches afterwards.
    void ChangeLink(Change change, SimAmplifierProgram*& target) {
        target = a.get();
        switch (change) {
        case Change::None:
            return;
        case Change::PortSwitch: {
            // Options > Port > IP Address, to the second amplifier.
            platform::RecordingInputAnswerer inputs;
            inputs.QueueAnswer(QStringLiteral("127.0.0.2"));
            form->mnuIPAddress->trigger();
            target = b.get();
            break;
        }
        case Change::GoneAndBack:
        case Change::Gone:
            a.reset();
            ASSERT_TRUE(WaitFor([&] { return !form->GetConnected() || Amplifiers.empty(); }, 10000));
            if (change == Change::Gone) {
                target = nullptr;
                return;
            }
            a = std::make_unique<SimAmplifierProgram>(QStringLiteral("127.0.0.1"), port);
            ASSERT_EQ(a->TcpPort(), port) << a->Output().toStdString();
            target = a.get();
            break;
        }
        ASSERT_TRUE(WaitFor([&] { return AmplifierFound() && !target->Received(QStringLiteral("14")).isEmpty(); },
                            20000))
            << form->StatusText().toStdString();
    }
    std::string BoxTexts() const {
        QStringList t;
        for (const platform::MessageBoxRequest& box : boxes.Boxes())
            t.append(box.text);
        return t.join(QLatin1Char('\n')).toStdString();
    }
    bool SaidGone() const {
        for (const platform::MessageBoxRequest& box : boxes.Boxes())
            if (box.text.startsWith(kGone)) return true;
        return false;
    }

    std::unique_ptr<SimAmplifierProgram> a, b;
    quint16 port = 0;
    TAmpCtrlMainForm* form = nullptr;
    platform::RecordingAnswerer boxes;
    std::function<void(QDialog&)> modal;
};

// Chooses input `index` of the IR routing window and waits until the
// amplifier's report of its table has been shown: the zone box, moved aside
// beforehand without sending, comes back with the report.
bool ReadIRInput(TfrmIRRoutingTables& w, int index) {
    {
        const QSignalBlocker quiet(w.cmbZone);
        w.cmbZone->setCurrentIndex(1);
    }
    if (w.cmbIRInput->currentIndex() == index)
        w.cmbInputChange(); // the same input again
    else
        w.cmbIRInput->setCurrentIndex(index);
    return WaitFor([&] { return w.cmbZone->currentIndex() == 0; }, 10000);
}

} // namespace

// The preset window open on Preset 1 of the first amplifier, whose zones 0 and
// 2 it set. After a port switch to the second amplifier, or with a new
// amplifier started at the first one's address, the window chooses its preset
// again on the device the link reaches, shows that device's zones (none) and a
// tick of zone 5 gives that device's preset zone 5 alone, never the first
// amplifier's zones with it. A tick while the amplifier is gone sends nothing
// and says so. The control: no change, the tick adds zone 5 to zones 0 and 2.
TEST_F(AmplifierWindowLink, PresetWindowWritesOnlyWhatItReadFromTheAmplifierConnected) {
    TAVEX_RUN_AS_ORDINARY_USER();
    for (const Change change : {Change::None, Change::PortSwitch, Change::GoneAndBack}) {
        SCOPED_TRACE(Name(change));
        boxes.Clear();
        zcstest::ResetProgramState();
        StartAmplifiers(change == Change::PortSwitch);
        StartZcs();
        form->btnPresetSetup->click();
        ASSERT_TRUE(frmPresetSetup);
        TfrmPresetSetup* w = frmPresetSetup;
        ASSERT_TRUE(WaitFor([&] { return w->isVisible(); }, 3000));
        // The amplifier reports the preset it loads: the ticks follow its
        // report, or the report would replace them.
        int reported = 0;
        const QMetaObject::Connection report = QObject::connect(
            AmpSettings, &TTavexAmpSettings::ZoneSettingChange, [&reported](TSetting s, int) {
                if (s == PresetEnabledZonesAmpSetting) ++reported;
            });
        w->PresetRadios[2]->click(); // "Preset 1"
        ASSERT_TRUE(a->WaitForReceived(QStringLiteral("1EFF02FF")));
        const bool presetReported = WaitFor([&] { return reported > 0; }, 10000);
        QObject::disconnect(report);
        ASSERT_TRUE(presetReported);
        ASSERT_TRUE(w->lstAmpZones->isEnabled());
        w->lstAmpZones->item(0)->setCheckState(Qt::Checked); // as a click on the item does
        ASSERT_TRUE(a->WaitForReceived(QStringLiteral("1BFF02"), 1));
        w->lstAmpZones->item(2)->setCheckState(Qt::Checked);
        ASSERT_TRUE(a->WaitForReceived(QStringLiteral("1BFF02"), 2));
        EXPECT_EQ(Text(BlockZones(a->Received(QStringLiteral("1BFF02")).last())), "0,2");

        if (change == Change::GoneAndBack) {
            // While the amplifier is gone a tick sends nothing and says so.
            a.reset();
            ASSERT_TRUE(WaitFor([&] { return !form->GetConnected() || Amplifiers.empty(); }, 10000));
            w->lstAmpZones->item(4)->setCheckState(Qt::Checked);
            EXPECT_TRUE(SaidGone()) << BoxTexts();
            EXPECT_EQ(w->lstAmpZones->item(4)->checkState(), Qt::Unchecked);
            boxes.Clear();
            a = std::make_unique<SimAmplifierProgram>(QStringLiteral("127.0.0.1"), port);
            ASSERT_EQ(a->TcpPort(), port) << a->Output().toStdString();
            ASSERT_TRUE(WaitFor([&] { return AmplifierFound() && !a->Received(QStringLiteral("14")).isEmpty(); },
                                20000));
        }
        SimAmplifierProgram* target = a.get();
        if (change == Change::PortSwitch) ChangeLink(change, target);
        ASSERT_NE(target, nullptr);

        if (change != Change::None) {
            // The window reads the preset of the amplifier connected now.
            EXPECT_TRUE(WaitFor(
                [&] {
                    return !target->Received(QStringLiteral("1EFF02FF")).isEmpty() &&
                           w->lstAmpZones->item(0)->checkState() == Qt::Unchecked &&
                           w->lstAmpZones->item(2)->checkState() == Qt::Unchecked;
                },
                10000))
                << "the window still shows zones 0 and 2 of the first amplifier";
        }
        const int before = target->Received(QStringLiteral("1BFF02")).size();
        w->lstAmpZones->item(5)->setCheckState(Qt::Checked);
        ASSERT_TRUE(target->WaitForReceived(QStringLiteral("1BFF02"), before + 1)) << target->Output().toStdString();
        const QStringList blocks = target->Received(QStringLiteral("1BFF02"));
        EXPECT_EQ(blocks.size(), before + 1);
        EXPECT_EQ(Text(BlockZones(blocks.last())), change == Change::None ? "0,2,5" : "5")
            << "what the amplifier the link reaches received for Preset 1";
        EXPECT_EQ(BoxTexts(), "");
        CloseWindow();
        a.reset();
        b.reset();
    }
}

// The IR routing tables of the first amplifier: output 1 set for Keypad 1,
// output 3 for Keypad 2, Keypad 2 chosen. The amplifier goes and a new one
// comes back at its address: the grid shows nothing of the table read before,
// a tick sends nothing and says so; choosing the input reads the new device's
// table, and a tick of output 2 gives it output 2 alone. The control: the tick
// on the amplifier read adds output 2 to its output 3.
TEST_F(AmplifierWindowLink, IRRoutingWritesOnlyATableReadFromTheAmplifierConnected) {
    TAVEX_RUN_AS_ORDINARY_USER();
    for (const Change change : {Change::None, Change::GoneAndBack}) {
        SCOPED_TRACE(Name(change));
        boxes.Clear();
        zcstest::ResetProgramState();
        StartAmplifiers(false);
        StartZcs();
        bool ran = false;
        modal = [&](QDialog& d) {
            ran = true;
            auto& w = static_cast<TfrmIRRoutingTables&>(d);
            ASSERT_TRUE(ReadIRInput(w, 0)); // Keypad 1
            w.optIR[0][0]->click();
            ASSERT_TRUE(a->WaitForReceived(QStringLiteral("35FF123400FF0301")));
            ASSERT_TRUE(ReadIRInput(w, 1)); // Keypad 2
            EXPECT_FALSE(w.optIR[0][0]->isChecked());
            w.optIR[2][0]->click();
            ASSERT_TRUE(a->WaitForReceived(QStringLiteral("35FF123401FF0304")));

            SimAmplifierProgram* target = nullptr;
            ChangeLink(change, target);
            ASSERT_NE(target, nullptr);
            if (change != Change::None) {
                EXPECT_FALSE(w.optIR[2][0]->isChecked()) << "the grid still shows the table read before";
                w.optIR[1][0]->click();
                EXPECT_TRUE(SaidGone()) << BoxTexts();
                boxes.Clear();
                // Choosing the input again reads the new amplifier's table.
                ASSERT_TRUE(ReadIRInput(w, 0));
                ASSERT_TRUE(ReadIRInput(w, 1));
            }
            // Output 2 ticked: the amplifier receives its own table with it.
            const int before = target->Received(QStringLiteral("35FF123401FF")).size();
            EXPECT_EQ(w.optIR[2][0]->isChecked(), change == Change::None);
            w.optIR[1][0]->click();
            ASSERT_TRUE(target->WaitForReceived(QStringLiteral("35FF123401FF"), before + 1))
                << BoxTexts() << target->Output().toStdString();
            const QStringList tables = target->Received(QStringLiteral("35FF123401FF"));
            EXPECT_EQ(tables.size(), before + 1) << tables.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(tables.last().toStdString(),
                      change == Change::None ? "35FF123401FF0306" : "35FF123401FF0302");
            EXPECT_EQ(BoxTexts(), "");
            d.reject();
        };
        ASSERT_TRUE(form->mnuIRRouting->isEnabled());
        form->mnuIRRouting->trigger(); // Tools > IR Routing Tables
        EXPECT_TRUE(ran);
        CloseWindow();
        a.reset();
    }
}

// Network Settings open with a new network name typed; the amplifier goes
// (and a new one comes back at its address): OK says that nothing was sent and
// the window stays open; the new amplifier receives no name until the window
// is opened again for it. The control: OK sends the name and closes.
TEST_F(AmplifierWindowLink, NetworkSettingsOkSendsNothingOnceTheAmplifierIsGoneAndSaysSo) {
    TAVEX_RUN_AS_ORDINARY_USER();
    const QString hall = QStringLiteral("3AFF123401") + QString::fromLatin1(QByteArray("hall").toHex().toUpper());
    for (const Change change : {Change::None, Change::Gone, Change::GoneAndBack}) {
        SCOPED_TRACE(Name(change));
        boxes.Clear();
        zcstest::ResetProgramState();
        StartAmplifiers(false);
        StartZcs();
        SimAmplifierProgram* target = nullptr;
        bool ran = false, stayedOpen = false;
        modal = [&](QDialog& d) {
            ran = true;
            auto& w = static_cast<TfrmNetworkSettings&>(d);
            ASSERT_TRUE(WaitFor([&] { return w.txtHostName->text() == QStringLiteral("amp"); }, 10000));
            w.txtHostName->setText(QStringLiteral("hall"));
            ChangeLink(change, target);
            w.btnOK->click();
            stayedOpen = w.isVisible();
            if (stayedOpen) w.reject();
        };
        ASSERT_TRUE(form->mnuNetworkSettings->isEnabled());
        form->mnuNetworkSettings->trigger(); // Tools > Network Settings
        ASSERT_TRUE(ran);
        if (change == Change::None) {
            EXPECT_FALSE(stayedOpen);
            EXPECT_TRUE(a->WaitForReceived(hall)) << a->Output().toStdString();
            EXPECT_EQ(BoxTexts(), "");
        } else {
            EXPECT_TRUE(stayedOpen);
            EXPECT_TRUE(SaidGone()) << BoxTexts();
        }
        if (change == Change::GoneAndBack) {
            // Opened again, the window reads the new amplifier and sends to it
            // what the user typed there, and nothing before it.
            boxes.Clear();
            modal = [&](QDialog& d) {
                auto& w = static_cast<TfrmNetworkSettings&>(d);
                ASSERT_TRUE(WaitFor([&] { return w.txtHostName->text() == QStringLiteral("amp"); }, 10000));
                w.txtHostName->setText(QStringLiteral("den"));
                w.btnOK->click();
            };
            form->mnuNetworkSettings->trigger();
            const QString den =
                QStringLiteral("3AFF123401") + QString::fromLatin1(QByteArray("den").toHex().toUpper());
            EXPECT_TRUE(target->WaitForReceived(den)) << target->Output().toStdString();
            const QStringList names = target->Received(QStringLiteral("3AFF123401"));
            ASSERT_EQ(names.size(), 1) << names.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(names[0].startsWith(den)) << names[0].toStdString();
            EXPECT_EQ(BoxTexts(), "");
        }
        CloseWindow();
        a.reset();
    }
}

// File > Upload Audio File... open on the first amplifier with a clip ready;
// the port switched to the second: the window says that its amplifier is gone
// and uploads nothing; the second amplifier stores only the clip uploaded from
// a window opened for it. The control: the upload reaches the first amplifier.
TEST_F(AmplifierWindowLink, AudioUploadWindowActsOnlyOnTheAmplifierItWasOpenedFor) {
    TAVEX_RUN_AS_ORDINARY_USER();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wav = dir.filePath(QStringLiteral("chime.wav"));
    QByteArray samples(800, '\0');
    for (int i = 0; i < samples.size(); ++i)
        samples[i] = char(128 + ((i * 37) % 101) - 50);
    WriteWav(wav, samples);
    const QString stored = QStringLiteral("sound 1 stored: 800 bytes, format 2\n");
    const QString uploaded = QStringLiteral("Audio file has been uploaded successfully");

    // File > Upload Audio File..., chosen as the user chooses it; the window with the clip ready.
    const auto open = [&]() -> TfrmSoundUpload* {
        QMenu* file = form->menuBar()->actions().first()->menu();
        file->popup(form->mapToGlobal(QPoint(0, 0)));
        if (!WaitFor([&] { return file->isVisible(); }, 3000)) return nullptr;
        const int before = int(form->findChildren<TfrmSoundUpload*>().size());
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(form->mnuUploadSoundFile).center());
        if (!WaitFor([&] { return int(form->findChildren<TfrmSoundUpload*>().size()) == before + 1; }, 3000))
            return nullptr;
        TfrmSoundUpload* w = form->findChildren<TfrmSoundUpload*>().back();
        if (!WaitFor([&] { return !w->AwaitingCapabilities() && w->btnSelectFile->isEnabled(); }, 10000))
            return nullptr;
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(wav);
        w->btnSelectFile->click();
        return w->btnOK->isEnabled() ? w : nullptr;
    };

    for (const Change change : {Change::None, Change::PortSwitch}) {
        SCOPED_TRACE(Name(change));
        boxes.Clear();
        zcstest::ResetProgramState();
        StartAmplifiers(true);
        StartZcs();
        TfrmSoundUpload* w = open();
        ASSERT_NE(w, nullptr) << BoxTexts();
        QPointer<TfrmSoundUpload> first(w);
        SimAmplifierProgram* target = nullptr;
        ChangeLink(change, target);
        if (change == Change::None) {
            w->btnOK->click();
            ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }, 30000));
            EXPECT_EQ(BoxTexts(), uploaded.toStdString());
            EXPECT_TRUE(a->WaitForOutput(stored)) << a->Output().toStdString();
        } else {
            EXPECT_TRUE(WaitFor([&] { return SaidGone(); }, 5000)) << BoxTexts();
            EXPECT_FALSE(w->btnOK->isEnabled());
            if (w->btnOK->isEnabled()) {
                w->btnOK->click();
                WaitFor([&] { return boxes.Boxes().size() > 1; }, 30000);
            }
            // Nor does it ask the device now connected for a slot's memory.
            boxes.Clear();
            w->cmbPurpose->setCurrentIndex(1);
            EXPECT_TRUE(SaidGone()) << BoxTexts();
            boxes.Clear();
            // A window opened for the amplifier connected now uploads to it.
            TfrmSoundUpload* second = open();
            ASSERT_NE(second, nullptr) << BoxTexts();
            second->btnOK->click();
            ASSERT_TRUE(WaitFor([&] { return !boxes.Boxes().empty(); }, 30000));
            EXPECT_EQ(BoxTexts(), uploaded.toStdString());
            EXPECT_TRUE(b->WaitForOutput(stored)) << b->Output().toStdString();
            EXPECT_EQ(b->Output().count(QStringLiteral("stored:")), 1) << b->Output().toStdString();
            EXPECT_FALSE(a->Output().contains(QStringLiteral("stored:"))) << a->Output().toStdString();
            // The old window's slot choice would ask for sound 2; the new
            // window asks for sound 1 (the whole upload has been answered by
            // now, so every line B received is in its output).
            EXPECT_TRUE(b->Received(QStringLiteral("24FF123402")).isEmpty()) << "only the new window asked";
            delete second;
        }
        delete first.data();
        CloseWindow();
        a.reset();
        b.reset();
    }
}
