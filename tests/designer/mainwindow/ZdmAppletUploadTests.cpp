// Configurations that hold applets, moved to the simulated keypads as a user
// moves them: every applet the designer's menus offer, added from those
// menus, uploads with its program file (the build's, found in the common
// application data folder) at the firmware the keypad reports; a keypad with
// an older firmware gets the question first, No tells why nothing went, and
// the update with the build's firmware file lets the upload through.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/mainwindow/MainSettings.h"
#include "designer/touchpanel/PNCFrm.h"
#include "model/Utils.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelApplet.h"
#include "panelkit/TouchPanelDefs.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/FileIO.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <memory>

using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::StatusText;
using zdmtest::TLinkMain;

namespace {

const QString ContentDir = QStringLiteral(TAVEX_CONTENT_DIR);

QByteArray FileBytes(const QString& Path) {
    QByteArray bytes;
    QString reason;
    EXPECT_TRUE(platform::ReadFileLimited(Path, platform::MaxProgramFileSize, bytes, reason))
        << Path.toStdString() << ": " << reason.toStdString();
    return bytes;
}

class ZdmAppletUpload : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        // The build's content (applet programs, firmware) as the machine-wide data folder.
        QDir share(ContentDir);
        ASSERT_TRUE(share.cd(QStringLiteral("../..")));
        dataDirs = std::make_unique<zdmtest::DataDirsScope>(share.path());
        // The run-time packages the build made, listed where the designer loads them from.
        zdmtest::ListBuiltPackages(scope, QStringLiteral(TAVEX_BUILD_PACKAGES_CONF));
    }
    void TearDown() override {
        zdmtest::FreeMainAndPanelDesigners(main);
        main = nullptr;
        panel.reset();
        platform::SetFileDialogAnswerer({});
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
        platform::PumpEvents();
        dataDirs.reset();
    }

    // A keypad of Kind on the bus; the window, once started, finds it.
    void PlugKeypad(TCommsDeviceType Type, peers::SimPanel::Kind Kind,
                    const QList<QPair<uint16_t, peers::SimFlashObject>>& Objects = {}) {
        device = peers::MakeWinUsbDevice(Type);
        panel = std::make_unique<peers::SimPanel>(device, Kind);
        for (const auto& o : Objects)
            panel->Put(o.first, o.second.type, o.second.data, o.second.valid);
        scope.bus.Plug(device);
    }
    // The window with the keypads' own designers, whose menus offer the applets.
    void StartWindow() {
        zdm::RegisterTouchPanelDesigners();
        zdm::RegisterPNDDesigner();
        main = StartMain<TLinkMain>();
    }
    void StartOn(TCommsDeviceType Type, peers::SimPanel::Kind Kind) {
        PlugKeypad(Type, Kind);
        StartWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
    }
    TTouchPanel* Document() const { return qobject_cast<TTouchPanel*>(main->GetCurrentKeypad()); }

    // The designer's menu of that name.
    QMenu* DesignerMenu(const char* MenuName) const { return zdmtest::DesignerMenu(main, MenuName); }
    // Every entry of the designer's "add new applet" menu, chosen as a user chooses it.
    QStringList AddEveryOfferedApplet(const char* MenuName) {
        QMenu* menu = DesignerMenu(MenuName);
        EXPECT_NE(menu, nullptr) << MenuName;
        QStringList offered;
        if (!menu) return offered;
        for (QAction* entry : menu->actions()) {
            if (entry->isSeparator() || entry->menu()) continue;
            offered << entry->text();
            entry->trigger();
        }
        scope.answers.Clear(); // the applets' notes on their settings
        return offered;
    }
    // The distinct program files the document's applets name.
    QStringList ProgramsOf(TTouchPanel* Doc) const {
        QStringList programs;
        for (int i = 0; i < Doc->GetAppletCount(); ++i) {
            const QString file = Doc->GetApplet(i)->GetExecutableFilename();
            if (!file.isEmpty() && !programs.contains(file)) programs << file;
        }
        return programs;
    }
    // What the keypad holds as applet programs, by content.
    QList<QByteArray> ProgramsOnTheKeypad() const {
        QList<QByteArray> held;
        for (uint16_t id : panel->IDs())
            if (panel->Get(id).type == panelkit::kTypeAppletProgram) {
                EXPECT_GE(id, panelkit::kAppletProgramFirstID);
                EXPECT_LE(id, panelkit::kAppletProgramLastID);
                held << panel->Get(id).data;
            }
        return held;
    }

    ShellScope scope;
    std::unique_ptr<zdmtest::DataDirsScope> dataDirs;
    TLinkMain* main = nullptr;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
};

// One applet of every class each keypad's designer offers: the upload ends
// complete and the verify too, the keypad holds every applet and, under the
// program IDs, exactly the build's program file of each.
TEST_F(ZdmAppletUpload, EveryOfferedAppletUploadsWithItsProgramAndVerifiesAtTheCurrentFirmware) {
    const struct {
        const char* name;
        TCommsDeviceType type;
        peers::SimPanel::Kind kind;
        const char* menu;
        int offered;
    } cases[] = {
        {"colour keypad", TavexPNC, peers::SimPanel::Kind::ColourKeypad, "mnuAddNewApplet", 14},
        {"display keypad", TavexPND, peers::SimPanel::Kind::DisplayKeypad, "NewAppletMenu", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartOn(c.type, c.kind);
        TTouchPanel* doc = Document();
        ASSERT_NE(doc, nullptr);
        const QStringList offered = AddEveryOfferedApplet(c.menu);
        EXPECT_EQ(offered.size(), c.offered) << offered.join(QStringLiteral(", ")).toStdString();
        ASSERT_EQ(doc->GetAppletCount(), offered.size());
        const QStringList programs = ProgramsOf(doc);
        ASSERT_FALSE(programs.isEmpty());

        main->Upload();
        QStringList told;
        for (const auto& box : scope.answers.Boxes()) told << box.caption + QStringLiteral(": ") + box.text;
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
        for (int i = 0; i < doc->GetAppletCount(); ++i) {
            TTouchPanelApplet* applet = doc->GetApplet(i);
            SCOPED_TRACE(applet->GetClass()->GetClassName().toStdString());
            ASSERT_TRUE(panel->Has(applet->GetObjectID()));
            EXPECT_EQ(panel->Get(applet->GetObjectID()).data, applet->GetData().Bytes());
        }
        QList<QByteArray> expected;
        for (const QString& program : programs)
            expected << FileBytes(ContentDir + QStringLiteral("/Applets/") + program);
        QList<QByteArray> held = ProgramsOnTheKeypad();
        std::sort(expected.begin(), expected.end());
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, expected);

        main->Verify();
        EXPECT_EQ(StatusText(main), QStringLiteral("Verify complete"));
        if (c.type == TavexPNC) testsupport::SaveScreenshot(main, QStringLiteral("zdm_applets_uploaded"));

        zdmtest::FreeMainAndPanelDesigners(main);
        main = nullptr;
        scope.bus.Unplug(device);
        panel.reset();
        platform::PumpEvents();
        scope.answers.Clear();
    }
}

// A colour keypad with firmware 3.0, as sim-panel --firmware 3.0 reports it:
// the media player needs 4.0. No to the question uploads nothing and says so;
// Yes offers the firmware file dialog where firmware files are (the user's
// firmware folder once it holds any, else the installed content's), the
// build's firmware file goes to the keypad, the upload stops and a box says
// so; the keypad restarts with the current firmware, and the upload then goes
// through without a question (the control). Dialogs and boxes are answered as
// the window system answers them.
TEST_F(ZdmAppletUpload, AnOlderFirmwareAsksFirstAndTheUpdateLetsTheUploadThrough) {
    const QString installedFirmware = QFileInfo(ContentDir + QStringLiteral("/Firmware")).canonicalFilePath();
    const QString userFirmware = GetFirmwarePath();
    const struct {
        const char* name;
        bool userHasFirmware;
    } cases[] = {
        {"no firmware file of the user's", false},
        {"a firmware file in the user's firmware folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.userHasFirmware) {
            QDir().mkpath(userFirmware);
            QFile own(userFirmware + QStringLiteral("Own.fw"));
            ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        }
        PlugKeypad(TavexPNC, peers::SimPanel::Kind::ColourKeypad);
        panel->SetFirmware(3, 0, panelkit::kFirmwareTypeColourKeypad);
        StartWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
        const QString connected = StatusText(main);
        EXPECT_EQ(connected, QStringLiteral("VX-PNC 2.8 connected"));
        QMenu* menu = DesignerMenu("mnuAddNewApplet");
        ASSERT_NE(menu, nullptr);
        QAction* player = nullptr;
        for (QAction* entry : menu->actions())
            if (entry->text() == QStringLiteral("Tavex Media Player")) player = entry;
        ASSERT_NE(player, nullptr);
        player->trigger();
        const QString question =
            QStringLiteral("The firmware must be updated before uploading. Would you like to do this now?");
        platform::RecordingFileDialogAnswerer files;
        zdmtest::WindowSystemDialogs dialogs(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);

        // No: nothing reaches the keypad, and the status bar says why.
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_NO);
        const QList<uint8_t> before = panel->Requests();
        main->Upload();
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].text, question);
        EXPECT_EQ(StatusText(main), QStringLiteral("Nothing uploaded: the keypad's firmware must be updated first"));
        EXPECT_TRUE(panel->IDs().isEmpty());
        for (uint8_t r : panel->Requests().mid(before.size()))
            EXPECT_NE(r, peers::SimPanel::SendObject);

        // Yes: the firmware file dialog, answered with the build's firmware file.
        const QString firmware = ContentDir + QStringLiteral("/Firmware/VX-PNC.fw");
        files.QueueAnswer(firmware);
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_YES);
        main->Upload();
        ASSERT_EQ(files.Requests().size(), 1u);
        const platform::FileDialogRequest& dialog = files.Requests()[0];
        EXPECT_EQ(dialog.title, QStringLiteral("Select firmware file"));
        EXPECT_EQ(dialog.filter, QStringLiteral("Firmware|*.fw|All files|*.*"));
        EXPECT_EQ(QFileInfo(dialog.initialDir).canonicalFilePath(),
                  c.userHasFirmware ? QFileInfo(userFirmware).canonicalFilePath() : installedFirmware);
        QStringList offered;
        for (const QString& folder : dialog.sidebarFolders)
            offered << QFileInfo(folder).canonicalFilePath();
        EXPECT_TRUE(offered.contains(installedFirmware)) << dialog.sidebarFolders.join(QLatin1Char(' ')).toStdString();
        ASSERT_TRUE(testsupport::WaitFor([&] { return panel->Restarted(); }));
        EXPECT_EQ(panel->FirmwareImage(), FileBytes(firmware));
        EXPECT_TRUE(panel->IDs().isEmpty()) << "the upload stopped for the update";
        // The update ended: a box says that the configuration did not go.
        ASSERT_EQ(scope.answers.Boxes().size(), 2u);
        EXPECT_EQ(scope.answers.Boxes()[0].text, question);
        EXPECT_EQ(scope.answers.Boxes()[1].text,
                  QStringLiteral("Firmware updated. Upload again to send the configuration."));
        EXPECT_EQ(scope.answers.Boxes()[1].caption, QStringLiteral("Firmware Update"));
        EXPECT_EQ(scope.answers.Boxes()[1].buttons, unsigned(platform::MB_OK));
        EXPECT_EQ(dialogs.Shown(), 4); // No's question, Yes's question, the file dialog, the box

        // The keypad restarts as sim-panel restarts it: back on the bus with its
        // objects and the current firmware.
        QList<QPair<uint16_t, peers::SimFlashObject>> objects;
        for (uint16_t id : panel->IDs())
            objects.append({id, panel->Get(id)});
        scope.bus.Unplug(device);
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == -1; }));
        PlugKeypad(TavexPNC, peers::SimPanel::Kind::ColourKeypad, objects);
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
        EXPECT_EQ(StatusText(main), connected);
        if (!c.userHasFirmware) testsupport::SaveScreenshot(main, QStringLiteral("zdm_firmware_updated"));

        // The control: at the current firmware the upload goes with no question.
        scope.answers.Clear();
        main->Upload();
        EXPECT_TRUE(scope.answers.Boxes().empty()) << scope.answers.Boxes()[0].text.toStdString();
        EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
        EXPECT_EQ(ProgramsOnTheKeypad(),
                  QList<QByteArray>{FileBytes(ContentDir + QStringLiteral("/Applets/vx_play_ctrl.tpx"))});
        main->Verify();
        EXPECT_EQ(StatusText(main), QStringLiteral("Verify complete"));
        EXPECT_EQ(files.Requests().size(), 1u);

        zdmtest::FreeMainAndPanelDesigners(main);
        main = nullptr;
        scope.bus.Unplug(device);
        panel.reset();
        platform::PumpEvents();
        scope.answers.Clear();
        QDir(userFirmware).removeRecursively();
    }
}

} // namespace
