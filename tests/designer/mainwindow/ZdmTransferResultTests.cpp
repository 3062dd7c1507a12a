// The transfer result in the status bar stands beside the document it was
// for: a refused transfer, a file opened and a new document (Ctrl+5) show
// the connection text in its place; a status that is no transfer result
// stays, and so does the result while its document stays. The real main
// window with the panel designers, against a simulated colour keypad (the
// keypad bus's road is with the button keypad's transfer window tests).
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/mainwindow/DockRules.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/webapp/AmpWebAppDesigner.h"
#include "panelkit/TouchPanel.h"
#include "platform/DeviceDiscovery.h"
#include "platform/FileDialog.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QTest>
#include <QToolBar>

using zdm::TfrmMain;
using zdmtest::StatusText;

namespace {

class ZdmTransferResult : public ::testing::Test {
protected:
    void SetUp() override {
        scope.WriteUser(QStringLiteral("EnableVX620MVGUI"), true);
        zdm::RegisterTouchPanelDesigners();
        zdm::RegisterPNDDesigner();
        zdm::RegisterAmpWebAppDesigner();
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
        main = zdmtest::StartMain<TfrmMain>();
        ASSERT_NE(main->CurrentDesigner(), nullptr);
    }
    void TearDown() override {
        zdmtest::FreeMainAndPanelDesigners(main);
        panel.reset();
        platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000);
    }

    QString Path(const QString& name) const { return dir.filePath(name); }
    // A configuration of the class as that class writes it, with one macro.
    QString WriteConfig(const QString& name, TZDMObjectClass cls) {
        return zdmtest::WriteConfigWithMacro(Path(name), cls);
    }
    QAction* Action(const char* name) const { return testsupport::FindControl<QAction>(main, name); }
    // The simulated colour keypad, plugged; the status names it.
    void PlugColourKeypad() {
        device = peers::MakeWinUsbDevice(TavexPNC);
        panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
        scope.bus.Plug(device);
        ASSERT_TRUE(testsupport::WaitFor([&] { return StatusText(main) == QStringLiteral("VX-PNC 2.8 connected"); }));
        zdmtest::Settle();
    }
    // File > Open, the dialog answered with File (Cancel when empty) as on a desktop.
    void Open(const QString& file) {
        zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
        if (file.isEmpty())
            dialogs.QueueCancel();
        else
            dialogs.QueueAnswer(file);
        Action("ActionFileOpen")->trigger();
    }
    // The main window active, the focus in its docked designer.
    void ActivateMain() {
        main->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
        main->CurrentDesigner()->GetForm()->setFocus();
    }
    // The main tool bar's button of the action, else its menu item, the
    // boxes answered as on a desktop.
    void Press(const char* name) {
        zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
        if (QWidget* button = main->ctrlToolBar->widgetForAction(Action(name)))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            Action(name)->trigger();
    }
    // File > New designer... floating: the further designer, active, the focus in it.
    QWidget* FloatingFurtherDesigner() {
        for (int i = 0; i < zdm::DockSwitchCount; ++i) main->DockSwitch(i)->setChecked(false);
        QList<QWidget*> before;
        for (QWidget* w : main->findChildren<QWidget*>())
            if (qobject_cast<IKeypadDesigner*>(w)) before << w;
        main->ActionNewTPDesignerExecute();
        QWidget* further = nullptr;
        for (QWidget* w : main->findChildren<QWidget*>())
            if (qobject_cast<IKeypadDesigner*>(w) && !before.contains(w)) further = w;
        QDockWidget* dock = further ? main->DockOf(further) : nullptr;
        if (!dock) return nullptr;
        if (!dock->isFloating()) dock->setFloating(true);
        if (!testsupport::WaitFor([&] { return dock->isFloating() && dock->isVisible(); })) return nullptr;
        dock->activateWindow();
        if (!testsupport::WaitFor([&] { return QApplication::activeWindow() == dock; })) return nullptr;
        further->setFocus();
        return further;
    }
    std::string Boxes() const {
        std::string texts;
        for (const platform::MessageBoxRequest& box : scope.answers.Boxes()) texts += box.text.toStdString() + " | ";
        return texts;
    }

    zdmtest::ShellScope scope;
    platform::RecordingFileDialogAnswerer dialogs;
    QTemporaryDir dir;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
    TfrmMain* main = nullptr;
};

// The amplifier display refused on a colour keypad, after a further
// designer's colour-keypad document was uploaded: the refusal shows the
// connection text in place of that document's result. Without an upload
// before, the status text stays as it was.
TEST_F(ZdmTransferResult, AnAmplifierDisplayRefusedOnAColourKeypadShowsTheConnection) {
    PlugColourKeypad();
    const QString needed = QStringLiteral("A 740M-DA or VX-620MV must be connected for this type of configuration.");
    for (const bool uploadedBefore : {true, false}) {
        SCOPED_TRACE(uploadedBefore ? "a further designer's upload before" : "no transfer result before");
        Open(WriteConfig(QStringLiteral("colour.keycfg"), TPNC_2_8::StaticClass()));
        QPointer<QWidget> further = FloatingFurtherDesigner();
        ASSERT_TRUE(further);
        // The main designer opens the amplifier display; the further one keeps its colour keypad.
        ActivateMain();
        Open(WriteConfig(QStringLiteral("display.keycfg"), TVX_620MV_GUI::StaticClass()));
        ASSERT_EQ(main->GetKeypadDeviceClass(), TVX_620MV_GUI::StaticClass());
        if (uploadedBefore) {
            main->DockOf(further)->activateWindow();
            ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main->DockOf(further); }));
            further->setFocus();
            Press("ActionUpload");
            ASSERT_EQ(StatusText(main).toStdString(), "Upload complete") << Boxes();
        }
        const QString before = StatusText(main);
        ActivateMain();
        scope.answers.Clear();
        Press("ActionUpload");
        ASSERT_EQ(scope.answers.Boxes().size(), 1u) << Boxes();
        EXPECT_EQ(scope.answers.Boxes()[0].text.toStdString(), needed.toStdString());
        EXPECT_EQ(StatusText(main).toStdString(),
                  uploadedBefore ? std::string("VX-PNC 2.8 connected") : before.toStdString());
        EXPECT_TRUE(testsupport::SaveScreenshot(
            main, uploadedBefore ? QStringLiteral("transfer_result_refused_amplifier_display")
                                 : QStringLiteral("transfer_result_refused_amplifier_display_control")));
        qobject_cast<IKeypadDesigner*>(further.data())->GetKeypad()->SetNeedsSaving(false);
        delete further;
        main->GetCurrentKeypad()->SetNeedsSaving(false);
    }
}

// Another document after an upload or a verify of the colour keypad's:
// File > Open of another file, or Ctrl+5 (a new amplifier web design in the
// main designer), shows the connection text. The controls: the dialog
// cancelled, or Ctrl+5 cancelled at the save question, keep the document and
// its result; without a result before, the status text stays.
TEST_F(ZdmTransferResult, AnotherDocumentShowsTheConnectionInsteadOfTheResultBefore) {
    PlugColourKeypad();
    const QString first = WriteConfig(QStringLiteral("first.keycfg"), TPNC_2_8::StaticClass());
    const QString second = WriteConfig(QStringLiteral("second.keycfg"), TPNC_2_8::StaticClass());
    enum class Road { Open, OpenCancelled, CtrlFive, CtrlFiveCancelled };
    const struct {
        const char* name;
        const char* transfer; // the transfer before (a verify after an upload), or none
        Road road;
        const char* status;   // after the road; null: as before it
        const char* shot;
    } rows[] = {
        {"File > Open after an upload", "ActionUpload", Road::Open, "VX-PNC 2.8 connected",
         "transfer_result_after_open"},
        {"File > Open after a verify", "ActionVerify", Road::Open, "VX-PNC 2.8 connected", nullptr},
        {"File > Open without a result before", nullptr, Road::Open, nullptr, nullptr},
        {"File > Open cancelled: the same document", "ActionUpload", Road::OpenCancelled, "Upload complete",
         "transfer_result_after_open_cancelled"},
        {"Ctrl+5 after an upload", "ActionUpload", Road::CtrlFive, "VX-PNC 2.8 connected",
         "transfer_result_after_ctrl5"},
        {"Ctrl+5 after a verify", "ActionVerify", Road::CtrlFive, "VX-PNC 2.8 connected", nullptr},
        {"Ctrl+5 without a result before", nullptr, Road::CtrlFive, nullptr, nullptr},
        {"Ctrl+5 cancelled at the save question: the same document", "ActionUpload", Road::CtrlFiveCancelled,
         "Upload complete", "transfer_result_after_ctrl5_cancelled"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ActivateMain();
        Open(first);
        ASSERT_EQ(main->GetKeypadDeviceClass(), TPNC_2_8::StaticClass());
        TKeypadDevice* doc = main->GetCurrentKeypad();
        if (row.transfer) {
            if (QByteArray(row.transfer) == "ActionVerify") Press("ActionUpload"); // something to verify
            Press(row.transfer);
            const std::string result =
                QByteArray(row.transfer) == "ActionUpload" ? "Upload complete" : "Verify complete";
            ASSERT_EQ(StatusText(main).toStdString(), result) << Boxes();
        }
        const QString before = StatusText(main);
        scope.answers.Clear();
        ActivateMain();
        switch (row.road) {
        case Road::Open:
            Open(second);
            ASSERT_EQ(main->GetCurrentKeypad()->GetName(), second);
            break;
        case Road::OpenCancelled:
            Open(QString());
            break;
        case Road::CtrlFive:
        case Road::CtrlFiveCancelled: {
            EXPECT_EQ(Action("ActionNewAmpWebApp")->shortcut(), QKeySequence(QStringLiteral("Ctrl+5")));
            const bool cancel = row.road == Road::CtrlFiveCancelled;
            if (cancel) {
                qobject_cast<TTouchPanel*>(doc)->AddNewMacro(); // unsaved work: the question comes
                scope.answers.QueueAnswer(platform::MB_CANCEL);
            }
            zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
            zdmtest::PressShortcut(main, "ActionNewAmpWebApp");
            zdmtest::Settle();
            EXPECT_EQ(scope.answers.Boxes().size(), cancel ? 1u : 0u) << Boxes();
            EXPECT_EQ(main->GetKeypadDeviceClass(), cancel ? TPNC_2_8::StaticClass() : TAmpWebApp::StaticClass());
            break;
        }
        }
        zdmtest::Settle();
        EXPECT_EQ(StatusText(main).toStdString(), row.status ? std::string(row.status) : before.toStdString());
        if (row.shot) EXPECT_TRUE(testsupport::SaveScreenshot(main, QString::fromLatin1(row.shot)));
        if (TKeypadDevice* current = main->GetCurrentKeypad()) current->SetNeedsSaving(false);
    }
}

} // namespace
