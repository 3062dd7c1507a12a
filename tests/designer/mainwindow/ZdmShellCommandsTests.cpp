// The main window's hint panel and its simple commands: New designer, Exit,
// the hidden Reformat memory, the help file, About and the object manager.
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/seams/DesignerWindows.h"
#include "model/widgets/AboutForm.h"
#include "panelkit/widgets/TPTestFrm.h"
#include "platform/Shell.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/SeamGuard.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

using zdm::TfrmMain;
using zdmtest::ShellScope;
using zdmtest::StartMain;

namespace {

class ZdmStatusBar : public ::testing::Test {
protected:
    void SetUp() override { main = StartMain(); }
    void TearDown() override { delete main; }
    QLabel* Panel(int i) {
        return main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
    }
    int PanelCount() { return int(main->StatusBar->findChildren<QLabel*>().size()); }

    ShellScope scope;
    TfrmMain* main = nullptr;
};

// The hint gets panel 3, created on demand, and panel 2 is expected to take whatever client width
// is left after panels 0 and 1, the bar's height, 8 more pixels and the hint's text width, but
// never less than 50. For instance, a client width of 790, a fixed part of 300 and a text 200 wide
// would give panel 2 a width of 290.
TEST_F(ZdmStatusBar, HintPanelTakesTheRoomLeftAndReusesItsPanel) {
    main->resize(800, 500);
    // The widths below are read from the bar's laid-out geometry, so the test waits until the
    // resize has reached the status bar.
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->StatusBar->width() == 800; }));
    const QFontMetrics metrics(main->StatusBar->font());
    const int client = main->StatusBar->contentsRect().width();
    const int fixed = Panel(0)->width() + Panel(1)->width() + main->StatusBar->height() + 8;
    struct Case {
        QString hint;
        int panel2;
    } cases[] = {
        {QStringLiteral("Opens a new designer window"),
         qMax(50,
              client - (fixed + metrics.horizontalAdvance(QStringLiteral("Opens a new designer window"))))},
        {QString(400, QLatin1Char('w')), 50}, // wider than the room: panel 2 keeps 50
    };
    // If the first case also came out at 50, it would not tell the stretching branch apart from
    // the clamp to 50.
    ASSERT_GT(cases[0].panel2, 50);
    for (const Case& c : cases) {
        // Only the first 20 characters go into the trace, so the 400-character hint does not flood
        // the output.
        SCOPED_TRACE(c.hint.left(20).toStdString());
        main->ShowHintText(c.hint);
        ASSERT_NE(Panel(3), nullptr);
        EXPECT_EQ(Panel(3)->text(), c.hint);
        EXPECT_EQ(Panel(2)->width(), c.panel2);
        // A count of four means the second hint rewrote panel 3's text rather than adding a fifth
        // label.
        EXPECT_EQ(PanelCount(), 4); // the second hint reuses the fourth panel
    }
    // Cleared: the fourth panel goes, panel 2 keeps its width; clearing again changes nothing.
    main->ShowHintText(QString());
    EXPECT_EQ(Panel(3), nullptr);
    EXPECT_EQ(Panel(2)->width(), 50);
    // Clearing when there is no hint panel must neither remove nor create a label.
    main->ShowHintText(QString());
    EXPECT_EQ(PanelCount(), 3);
    EXPECT_EQ(Panel(2)->width(), 50);
}

// A status tip is cut at its first '|' and only what follows is shown. A tip with no '|' shows
// whole, and "short|long|more" shows "long|more", so any later bars stay in the text.
TEST_F(ZdmStatusBar, StatusTipsShowTheirLongPart) {
    struct Case {
        const char* tip;
        const char* shown;
    } cases[] = {{"New|Opens a new designer window", "Opens a new designer window"},
                 {"Opens a new designer window", "Opens a new designer window"},
                 {"short|long|more", "long|more"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        QStatusTipEvent tip{QString::fromLatin1(c.tip)};
        QApplication::sendEvent(main, &tip);
        ASSERT_NE(Panel(3), nullptr);
        EXPECT_EQ(Panel(3)->text(), QString::fromLatin1(c.shown));
    }
    // An empty status tip removes the hint panel, just as clearing the hint directly does.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(main, &none);
    EXPECT_EQ(Panel(3), nullptr);
    // The command's hint is its tool tip and its status tip.
    EXPECT_EQ(main->ActionNewTPDesigner->toolTip(), QStringLiteral("Opens a new designer window"));
    EXPECT_EQ(main->ActionNewTPDesigner->statusTip(), QStringLiteral("Opens a new designer window"));
}

// The help path is the program's path with a trailing ".exe" dropped, matched in any case as
// ZDM.EXE shows, followed by " Help.pdf". A name without that extension is kept whole, and ".exe"
// inside a folder name is left alone.
TEST(ZdmToolCommands, HelpFileSitsBesideTheProgram) {
    const struct {
        const char* program;
        const char* help;
    } cases[] = {{"/opt/tavex/bin/zdm", "/opt/tavex/bin/zdm Help.pdf"},
                 {"/usr/bin/ZCS", "/usr/bin/ZCS Help.pdf"},
                 {"/mnt/c/Tavex/ZDM.EXE", "/mnt/c/Tavex/ZDM Help.pdf"},
                 {"/opt/a.exe.d/zdm", "/opt/a.exe.d/zdm Help.pdf"}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::HelpFilePath(QString::fromLatin1(c.program)), QString::fromLatin1(c.help))
            << c.program;
}

// A designer that counts its further windows.
class TCountingDesigner : public zdm::TfrmBareDesigner {
public:
    using TfrmBareDesigner::TfrmBareDesigner;
    // The override counts the call instead of opening a window, so the test sees how often the
    // main window asks this designer.
    void NewDesignerWindow() override { ++newWindows; }
    int newWindows = 0;
};

class ZdmToolCommandsWindow : public ::testing::Test {
protected:
    // The factory is registered before StartMain, so the designer the main window builds for the
    // colour class is a TCountingDesigner the test can reach through designer.
    void SetUp() override {
        colourClass = zdm::FindKeypadClass(QString::fromLatin1(zdm::ColourKeypadClassName));
        ASSERT_NE(colourClass, nullptr);
        zdm::RegisterDesignerWindowClass(colourClass, [this](QWidget* owner) {
            designer = new TCountingDesigner(colourClass, owner);
            return designer;
        });
        main = StartMain();
    }
    // The main window is deleted before its designer class is unregistered, the reverse of the
    // order SetUp used.
    void TearDown() override {
        delete main;
        zdm::UnregisterDesignerWindowClass(colourClass);
    }
    QAction* Action(const char* name) { return testsupport::FindControl<QAction>(main, name); }

    ShellScope scope;
    testsupport::SeamGuard seams;
    TKeypadDeviceClass colourClass = nullptr;
    TCountingDesigner* designer = nullptr;
    TfrmMain* main = nullptr;
};

TEST_F(ZdmToolCommandsWindow, NewDesignerAsksTheCurrentDesignerOnly) {
    ASSERT_NE(designer, nullptr);
    ASSERT_EQ(main->CurrentDesigner(), designer);
    Action("ActionNewTPDesigner")->trigger();
    // One trigger must give exactly one call on the current designer.
    EXPECT_EQ(designer->newWindows, 1);
    // Without a designer the command does nothing.
    main->SetKeypadDeviceClass(nullptr);
    ASSERT_EQ(main->CurrentDesigner(), nullptr);
    main->ActionNewTPDesignerExecute();
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// The hook records each path it is asked to open, always sets a reason and returns opens, so one
// hook serves both the failing and the succeeding open.
TEST_F(ZdmToolCommandsWindow, HelpNamesAMissingFileAndAFailingOpen) {
    const QString help = platform::HelpFilePath(QCoreApplication::applicationFilePath());
    // The missing-file half of this test only holds if no help file sits beside the test binary.
    ASSERT_FALSE(QFile::exists(help));
    QStringList opened;
    bool opens = false;
    platform::SetShellOpenHook([&](const QString& path, QString* reason) {
        opened << path;
        *reason = QStringLiteral("No program to open it was found.");
        return opens;
    });
    Action("mnuOpenHelp")->trigger();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, help + QStringLiteral(" does not exist."));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Help"));
    EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Error);
    // For a missing file the shell hook is never reached.
    EXPECT_TRUE(opened.isEmpty());

    // The file is there but the desktop cannot open it: the user learns
    // which file and why, to open it by hand; then the desktop opens it.
    QFile file(help);
    // An empty file is enough, because the command checks only that the file exists before asking
    // the shell.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    scope.answers.Clear();
    Action("mnuOpenHelp")->trigger();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(
        scope.answers.Boxes()[0].text,
        QStringLiteral("Error opening help file %1.\n\nNo program to open it was found.\n\nThe file can be "
                       "opened with any PDF viewer.")
            .arg(help));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Help"));
    EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Error);
    opens = true;
    scope.answers.Clear();
    Action("mnuOpenHelp")->trigger();
    EXPECT_TRUE(scope.answers.Boxes().empty());
    // The hook saw the same path twice, once for the failed open and once for the successful one.
    EXPECT_EQ(opened, QStringList({help, help}));
    // The file is removed so that the precondition above holds on the next run.
    QFile::remove(help);
}

TEST_F(ZdmToolCommandsWindow, ObjectManagerOpensOnTheMainLink) {
    ASSERT_NE(main->mBusComms, nullptr);
    Action("ActionObjectManager")->trigger();
    // The object manager is looked up among the main window's children, and it must be a visible
    // top-level window sharing the main window's link.
    const QList<TfrmTPTest*> managers = main->findChildren<TfrmTPTest*>();
    ASSERT_EQ(managers.size(), 1);
    EXPECT_TRUE(managers[0]->isVisible());
    EXPECT_TRUE(managers[0]->isWindow());
    EXPECT_EQ(managers[0]->mBusComms, main->mBusComms);
    // A second one is another window on the same link; both go with the main window.
    Action("ActionObjectManager")->trigger();
    // Each trigger creates a new manager rather than raising the first.
    EXPECT_EQ(main->findChildren<TfrmTPTest*>().size(), 2);
}

// Escape closes the object manager as it closes a dialog, whichever of its
// controls has the focus; other keys leave it open.
TEST_F(ZdmToolCommandsWindow, EscapeClosesTheObjectManager) {
    // Each pass opens a fresh manager and takes the last child found, so the one closed in the
    // previous pass is not reused.
    for (const char* focused : {"lstObjects", "btnRefresh"}) {
        SCOPED_TRACE(focused);
        Action("ActionObjectManager")->trigger();
        TfrmTPTest* manager = main->findChildren<TfrmTPTest*>().last();
        ASSERT_TRUE(manager->isVisible());
        // The manager is activated so that setFocus takes effect on its control before the keys
        // are sent.
        QApplication::setActiveWindow(manager);
        auto* control = manager->findChild<QWidget*>(QString::fromLatin1(focused));
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(control, Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_TRUE(manager->isVisible()) << "Shift+Escape is no Escape";
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_FALSE(manager->isVisible());
    }
}

TEST_F(ZdmToolCommandsWindow, AboutIsModelessReformatIsHiddenAndExitCloses) {
    // Several About forms may exist, so the last one found is checked.
    Action("mnuAbout")->trigger();
    const QList<TfrmAbout*> abouts = main->findChildren<TfrmAbout*>();
    ASSERT_FALSE(abouts.isEmpty());
    EXPECT_TRUE(abouts.last()->isVisible());
    EXPECT_FALSE(abouts.last()->isModal());

    QAction* reformat = Action("ActionEraseMemory");
    // The reformat action is hidden yet can still be triggered, and doing so must show no message
    // box.
    EXPECT_FALSE(reformat->isVisible());
    reformat->trigger();
    EXPECT_TRUE(scope.answers.Boxes().empty());

    ASSERT_TRUE(main->isVisible());
    // After Exit the main window is only hidden here; TearDown still deletes it.
    Action("mnuExit")->trigger();
    EXPECT_FALSE(main->isVisible());
}

} // namespace
