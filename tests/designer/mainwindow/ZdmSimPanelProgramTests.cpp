// The designer's main window against sim-panel as a user starts it, in a
// process of its own, reached through the socket that TAVEX_USB_SOCKET names:
// a colour keypad at firmware 3.0 (sim-panel --firmware 3.0), a configuration
// with an applet that needs a newer firmware, Upload, the update asked for
// and run with the starter content's firmware file chosen in the dialog, the
// keypad's own restart; then what the user is told, and the next Upload.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/mainwindow/MainSettings.h"
#include "designer/touchpanel/PNCFrm.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelApplet.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/FileDialog.h"
#include "platform/UsbDevice.h"
#include "platform/UsbSocketWire.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/support/ProgramProcess.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

#include <memory>
#include <unistd.h>

using zdmtest::StatusText;

namespace {

const QString ContentDir = QStringLiteral(TAVEX_CONTENT_DIR);

// One socket for the process: the USB layer reads the variable once, so it
// is set before anything reaches the USB layer.
const QString& SocketPath() {
    return testsupport::ProcessUsbSocketPath("tavex-zdm-sim-panel");
}
const bool gSocketNamed = !SocketPath().isEmpty();

// sim-panel on the process's socket; it ends cleanly and removes its socket.
class SimPanelProgram : public testsupport::ProgramProcess {
public:
    explicit SimPanelProgram(const QStringList& Options)
        : ProgramProcess(QStringLiteral(TAVEX_SIM_PANEL), QStringList{QStringLiteral("--socket"), SocketPath()} + Options) {}
};

class ZdmSimPanelProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gSocketNamed);
        // The build's content (applet programs, firmware) as the machine-wide data folder.
        QDir share(ContentDir);
        ASSERT_TRUE(share.cd(QStringLiteral("../..")));
        dataDirs = std::make_unique<zdmtest::DataDirsScope>(share.path());
        zdmtest::ListBuiltPackages(scope, QStringLiteral(TAVEX_BUILD_PACKAGES_CONF));
        // The devices come through the socket, not the scope's own bus.
        inProcessBus = platform::SetUsbBackend(nullptr);
    }
    void TearDown() override {
        zdmtest::FreeMainAndPanelDesigners(main);
        main = nullptr;
        platform::PumpEvents();
        platform::SetUsbBackend(inProcessBus);
        dataDirs.reset();
    }
    QMenu* DesignerMenu(const char* MenuName) const { return zdmtest::DesignerMenu(main, MenuName); }

    zdmtest::ShellScope scope;
    std::unique_ptr<zdmtest::DataDirsScope> dataDirs;
    platform::IUsbBackend* inProcessBus = nullptr;
    zdmtest::TLinkMain* main = nullptr;
};

} // namespace

// The update an upload asked for ends with a word: the upload stopped, and
// the next one sends the configuration (the control: at the current firmware
// the upload goes with no question). The firmware dialog starts in the
// starter content's firmware folder, the user's own holding none.
TEST_F(ZdmSimPanelProgram, TheFirmwareUpdateAnUploadAskedForSaysThatTheUploadStopped) {
    SimPanelProgram program({QStringLiteral("--colour-only"), QStringLiteral("--firmware"), QStringLiteral("3.0")});
    ASSERT_TRUE(program.WaitForOutput(QStringLiteral("TAVEX_USB_SOCKET="))) << program.Output().toStdString();
    platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
    zdm::RegisterTouchPanelDesigners();
    zdm::RegisterPNDDesigner();
    main = zdmtest::StartMain<zdmtest::TLinkMain>();
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0; }, 20000));
    const QString connected = QStringLiteral("VX-PNC 2.8 connected");
    ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == connected; })) << StatusText(main).toStdString();

    QMenu* menu = DesignerMenu("mnuAddNewApplet");
    ASSERT_NE(menu, nullptr);
    QAction* player = nullptr;
    for (QAction* entry : menu->actions())
        if (entry->text() == QStringLiteral("Tavex Media Player")) player = entry;
    ASSERT_NE(player, nullptr);
    player->trigger();
    auto* document = qobject_cast<TTouchPanel*>(main->GetCurrentKeypad());
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(document->GetAppletCount(), 1);

    platform::RecordingFileDialogAnswerer files;
    const QString firmware = ContentDir + QStringLiteral("/Firmware/VX-PNC.fw");
    files.QueueAnswer(firmware);
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_YES);
    QAction* upload = main->findChild<QAction*>(QStringLiteral("ActionUpload"));
    ASSERT_NE(upload, nullptr);
    {
        zdmtest::WindowSystemDialogs dialogs(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
        upload->trigger();
        EXPECT_EQ(dialogs.Shown(), 3); // the question, the file dialog, the word after the update
    }
    ASSERT_EQ(files.Requests().size(), 1u);
    EXPECT_EQ(files.Requests()[0].title, QStringLiteral("Select firmware file"));
    EXPECT_EQ(QFileInfo(files.Requests()[0].initialDir).canonicalFilePath(),
              QFileInfo(ContentDir + QStringLiteral("/Firmware")).canonicalFilePath());
    QStringList told;
    for (const auto& box : scope.answers.Boxes()) told << box.caption + QStringLiteral(": ") + box.text;
    EXPECT_EQ(told, (QStringList{
                        QStringLiteral("Firmware Update: The firmware must be updated before uploading. Would you like "
                                       "to do this now?"),
                        QStringLiteral("Firmware Update: Firmware updated. Upload again to send the configuration."),
                    }));

    // The keypad restarts by itself and is found again, at the current firmware.
    ASSERT_TRUE(program.WaitForOutput(QStringLiteral("restarted after a firmware update")))
        << program.Output().toStdString();
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() >= 0 && StatusText(main) == connected; },
                                     20000))
        << StatusText(main).toStdString();
    testsupport::SaveScreenshot(main, QStringLiteral("zdm_sim_panel_firmware_updated"));

    scope.answers.Clear();
    ASSERT_TRUE(testsupport::WaitFor([&] { return upload->isEnabled(); }));
    upload->trigger();
    EXPECT_TRUE(scope.answers.Boxes().empty()) << scope.answers.Boxes()[0].text.toStdString();
    EXPECT_EQ(StatusText(main), QStringLiteral("Upload complete"));
    EXPECT_EQ(files.Requests().size(), 1u);
}
