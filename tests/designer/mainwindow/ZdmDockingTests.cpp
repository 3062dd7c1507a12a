// The designer's dock site and the Tools > Docking switches: which windows
// may dock, where they first appear, the window's own say before docking and
// undocking, and dragging with the caption bar (Ctrl prevents docking).
#include "designer/mainwindow/DockRules.h"
#include "model/DesignerInterfaces.h"
#include "model/widgets/CaptionedDock.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QVBoxLayout>

using zdm::TfrmMain;
using zdmtest::ShellScope;
using zdmtest::StartMain;

namespace docktest {

// A dockable window that counts the dock site's calls and may refuse.
class TToolWindow : public QWidget, public IDockClient {
    Q_OBJECT
    Q_INTERFACES(IDockClient)
public:
    TToolWindow() {
        setWindowTitle(QStringLiteral("Tool"));
        setObjectName(QStringLiteral("ToolWindow"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Tool window contents"), this));
        setMinimumSize(180, 120);
    }
    void AfterDock() override { ++afterDock; }
    void AfterUndock() override { ++afterUndock; }
    void BeforeDock(bool& Accept) override {
        ++beforeDock;
        if (refuseDock) Accept = false;
    }
    void BeforeUndock(bool& Accept) override {
        if (refuseUndock) Accept = false;
    }
    bool refuseDock = false, refuseUndock = false;
    int beforeDock = 0, afterDock = 0, afterUndock = 0;
};

// Windows of the kinds the switches govern, under their class names.
#define DOCK_KIND(Name)                                                                                      \
    class Name : public TToolWindow {                                                                        \
        Q_OBJECT                                                                                             \
    };
DOCK_KIND(TfrmButtonImages)
DOCK_KIND(TfrmDevicesToolWindow)
DOCK_KIND(TfrmFindKeypads)
DOCK_KIND(TfrmIRStreamEdit)
DOCK_KIND(TfrmRS232Edit)
DOCK_KIND(TfrmIPCommandEdit)
DOCK_KIND(TfrmTouchPanel)
DOCK_KIND(TfrmPNDDesigner)
DOCK_KIND(TCustomPageItemExtenderProperties)
// A window of no listed kind.
DOCK_KIND(TfrmAmpWebAppDesigner)

} // namespace docktest

namespace {

using namespace docktest;

struct TKindRow {
    const char* name;
    int switchIndex; // -1: no listed kind
    std::function<TToolWindow*()> make;
};

const std::vector<TKindRow>& KindRows() {
    static const std::vector<TKindRow> rows = {
        {"TfrmButtonImages", 0, [] { return new TfrmButtonImages; }},
        {"TfrmDevicesToolWindow", 1, [] { return new TfrmDevicesToolWindow; }},
        {"TfrmFindKeypads", 2, [] { return new TfrmFindKeypads; }},
        {"TfrmIRStreamEdit", 3, [] { return new TfrmIRStreamEdit; }},
        {"TfrmRS232Edit", 4, [] { return new TfrmRS232Edit; }},
        {"TfrmIPCommandEdit", 4, [] { return new TfrmIPCommandEdit; }},
        {"TfrmTouchPanel", 5, [] { return new TfrmTouchPanel; }},
        {"TfrmPNDDesigner", 5, [] { return new TfrmPNDDesigner; }},
        {"TCustomPageItemExtenderProperties", 6, [] { return new TCustomPageItemExtenderProperties; }},
        {"TToolWindow", -1, [] { return new TToolWindow; }},
        {"TfrmAmpWebAppDesigner", -1, [] { return new TfrmAmpWebAppDesigner; }},
    };
    return rows;
}

std::array<bool, zdm::DockSwitchCount> AllSwitches(bool on) {
    std::array<bool, zdm::DockSwitchCount> s{};
    s.fill(on);
    return s;
}

TEST(ZdmDocking, EachKindDocksExactlyWhileItsSwitchIsOn) {
    for (const TKindRow& row : KindRows()) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<TToolWindow> w(row.make());
        EXPECT_EQ(zdm::DockSwitchIndexOf(w.get()), row.switchIndex);
        for (int index = 0; index < zdm::DockSwitchCount; ++index) {
            // Only this switch on, then only this switch off.
            auto onlyThis = AllSwitches(false);
            onlyThis[size_t(index)] = true;
            auto allButThis = AllSwitches(true);
            allButThis[size_t(index)] = false;
            const bool governs = index == row.switchIndex;
            EXPECT_EQ(zdm::DockSiteAccepts(w.get(), onlyThis), governs || row.switchIndex < 0) << index;
            EXPECT_EQ(zdm::DockSiteAccepts(w.get(), allButThis), !governs) << index;
        }
        // The window's own refusal wins over every switch.
        w->refuseDock = true;
        EXPECT_FALSE(zdm::DockSiteAccepts(w.get(), AllSwitches(true)));
    }
}

// A class derived from the scan window's class, without a meta-object of its own.
class TSubFindKeypads : public TfrmFindKeypads {};

TEST(ZdmDocking, ASubclassCountsAsItsClass) {
    TSubFindKeypads plain;
    EXPECT_EQ(zdm::DockSwitchIndexOf(&plain), 2);
    auto onlyScan = AllSwitches(false);
    onlyScan[2] = true;
    EXPECT_TRUE(zdm::DockSiteAccepts(&plain, onlyScan));
    EXPECT_FALSE(zdm::DockSiteAccepts(&plain, AllSwitches(false)));
    // A plain widget and an unlisted designer dock with every switch off.
    QWidget bare;
    EXPECT_TRUE(zdm::DockSiteAccepts(&bare, AllSwitches(false)));
}

class ZdmDockingWindow : public ::testing::Test {
protected:
    void SetUp() override { main = StartMain(); }
    void TearDown() override { delete main; }

    QAction* Switch(int index) { return main->DockSwitch(index); }
    QDockWidget* Show(TToolWindow* w) {
        QDockWidget* dock = main->ShowDockable(w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dock->isFloating() ? static_cast<QWidget*>(dock) : main));
        return dock;
    }
    // Presses on the dock's caption, moves by `offsets` (each from the press
    // point, in global coordinates), then releases.
    void Drag(QDockWidget* dock, const QList<QPoint>& offsets, Qt::KeyboardModifiers mods = {},
              const std::function<void()>& whileHeld = {}) {
        QWidget* bar = dock->titleBarWidget();
        ASSERT_NE(bar, nullptr);
        const QPoint start = bar->mapToGlobal(QPoint(20, bar->height() / 2));
        QTest::mousePress(bar, Qt::LeftButton, {}, bar->mapFromGlobal(start));
        for (const QPoint& offset : offsets) {
            QWidget* target = dock->titleBarWidget();
            QTest::mouseEvent(QTest::MouseMove, target, Qt::NoButton, mods,
                              target->mapFromGlobal(start + offset));
        }
        if (whileHeld) whileHeld();
        QWidget* target = dock->titleBarWidget();
        QTest::mouseRelease(target, Qt::LeftButton, mods, target->mapFromGlobal(start + offsets.last()));
    }
    QLabel* HintPanel() { return main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel3")); }

    ShellScope scope;
    TfrmMain* main = nullptr;
};

TEST_F(ZdmDockingWindow, ASwitchedOnWindowFirstAppearsDockedOnTheRightElseFloating) {
    Switch(2)->setChecked(false);
    auto* scan = new TfrmFindKeypads;
    QDockWidget* scanDock = Show(scan);
    EXPECT_TRUE(scanDock->isFloating());
    EXPECT_EQ(scanDock->allowedAreas(), Qt::NoDockWidgetArea);
    EXPECT_EQ(scan->afterDock, 0);

    auto* editor = new TfrmIRStreamEdit; // its switch is on at start
    QDockWidget* editorDock = Show(editor);
    EXPECT_FALSE(editorDock->isFloating());
    EXPECT_EQ(main->KeyDeviceDockSite->dockWidgetArea(editorDock), Qt::RightDockWidgetArea);
    EXPECT_EQ(editorDock->parent(), main->KeyDeviceDockSite);
    EXPECT_NE(qobject_cast<TCaptionedDockWidget*>(editorDock), nullptr);
    EXPECT_EQ(editorDock->windowTitle(), QStringLiteral("Tool"));
    EXPECT_EQ(editor->afterDock, 1);
    // The window refusing floats whatever its switch.
    auto* refusing = new TfrmIRStreamEdit;
    refusing->refuseDock = true;
    EXPECT_TRUE(Show(refusing)->isFloating());
    // Shown again: the same dock.
    EXPECT_EQ(main->ShowDockable(editor), editorDock);
    // The designer never floats: it is the dock site's central client.
    EXPECT_TRUE(main->KeyDeviceDockSite->centralWidget()->isAncestorOf(main->CurrentDesigner()->GetForm()));

    main->resize(900, 600);
    EXPECT_TRUE(testsupport::SaveScreenshot(main, QStringLiteral("zdm_docked_tool_window")));
    EXPECT_TRUE(testsupport::SaveScreenshot(scanDock, QStringLiteral("zdm_floating_tool_window")));
}

TEST_F(ZdmDockingWindow, DraggingOutUndocksOnceUnlessTheWindowRefuses) {
    auto* kept = new TfrmRS232Edit;
    kept->refuseUndock = true;
    QDockWidget* keptDock = Show(kept);
    ASSERT_FALSE(keptDock->isFloating());
    Drag(keptDock, {{30, 30}, {500, 400}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(keptDock->isFloating());
    EXPECT_EQ(kept->afterUndock, 0);
    EXPECT_EQ(kept->afterDock, 1);

    auto* editor = new TfrmRS232Edit;
    QDockWidget* dock = Show(editor);
    ASSERT_FALSE(dock->isFloating());
    EXPECT_EQ(editor->afterDock, 1);
    Drag(dock, {{30, 30}, {500, 400}});
    EXPECT_TRUE(dock->isFloating());
    // AfterUndock arrives once the undock has completed.
    EXPECT_TRUE(testsupport::WaitFor([&] { return editor->afterUndock == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->afterUndock, 1);
    EXPECT_EQ(editor->afterDock, 1);
    // Docking it back tells it once more.
    dock->setFloating(false);
    EXPECT_TRUE(testsupport::WaitFor([&] { return editor->afterDock == 2; }));
    EXPECT_EQ(editor->afterUndock, 1);
}

TEST_F(ZdmDockingWindow, ARefusedWindowMayDockOnTheNextDragOnceItsSwitchIsChecked) {
    Switch(2)->setChecked(false);
    auto* scan = new TfrmFindKeypads;
    QDockWidget* dock = Show(scan);
    ASSERT_TRUE(dock->isFloating());
    const int asked = scan->beforeDock;
    // Moves shorter than the drag distance: the window stays where it is.
    Drag(dock, {{3, 3}});
    EXPECT_EQ(scan->beforeDock, asked + 1); // asked again at the drag's start
    EXPECT_EQ(dock->allowedAreas(), Qt::NoDockWidgetArea);

    Switch(2)->setChecked(true);
    Qt::DockWidgetAreas during;
    Drag(dock, {{3, 3}}, {}, [&] { during = dock->allowedAreas(); });
    EXPECT_EQ(during, Qt::AllDockWidgetAreas);
    // Ctrl held: no docking for that drag; the rule holds again afterwards.
    Drag(dock, {{3, 3}}, Qt::ControlModifier, [&] { during = dock->allowedAreas(); });
    EXPECT_EQ(during, Qt::NoDockWidgetArea);
    EXPECT_EQ(dock->allowedAreas(), Qt::AllDockWidgetAreas);
    dock->setFloating(false);
    EXPECT_TRUE(testsupport::WaitFor([&] { return scan->afterDock == 1; }));
}

TEST_F(ZdmDockingWindow, DraggingOverTheDockSiteShowsTheCtrlHintUntilLeavingOrDropping) {
    Switch(2)->setChecked(false);
    auto* scan = new TfrmFindKeypads;
    QDockWidget* dock = Show(scan);
    ASSERT_TRUE(dock->isFloating());
    const QPoint site = main->KeyDeviceDockSite->mapToGlobal(main->KeyDeviceDockSite->rect().center());
    const QPoint outside = main->KeyDeviceDockSite->mapToGlobal(QPoint(-200, -200));
    const QPoint press =
        dock->titleBarWidget()->mapToGlobal(QPoint(20, dock->titleBarWidget()->height() / 2));
    QString shown;
    // In, out again: shown, then cleared.
    Drag(dock, {site - press, outside - press}, {},
         [&] { shown = HintPanel() ? HintPanel()->text() : QString(); });
    EXPECT_EQ(shown, QString());
    EXPECT_EQ(HintPanel(), nullptr);
    // In and dropped there: shown while over the site, cleared at the drop.
    const QPoint press2 =
        dock->titleBarWidget()->mapToGlobal(QPoint(20, dock->titleBarWidget()->height() / 2));
    Drag(dock, {site - press2}, {}, [&] { shown = HintPanel() ? HintPanel()->text() : QString(); });
    EXPECT_EQ(shown, QStringLiteral("Use Ctrl key to prevent docking"));
    EXPECT_EQ(HintPanel(), nullptr);
}

} // namespace

#include "ZdmDockingTests.moc"
