// The designer's main window: layout, button-class menus, switching the
// configuration type, status bar, close query and destruction order.
#include "designer/seams/DesignerWindows.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/IRDatabase.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

using zdm::TfrmMain;
using zdmtest::ShellScope;
using zdmtest::StartMain;
using zdmtest::TRecordingMain;

namespace {

QStringList gLog;

// A designer that notes, when it goes, what of the main window still exists.
class TOrderDesigner : public QWidget, public IKeypadDesigner, public ICloseQuery {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner ICloseQuery)
public:
    explicit TOrderDesigner(QWidget* owner) : QWidget(owner), mKeypad(new tPNB) {}
    ~TOrderDesigner() override {
        auto* main = TfrmMain::frmMain;
        gLog << QStringLiteral("designer freed, libraries %1").arg(main ? main->GetDatabaseCount() : -1);
    }
    TKeypadDevice* GetKeypad() override { return mKeypad.get(); }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    void SelectObject(TZDMObject*) override {}
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject*) override { return false; }
    void FormCloseQuery(QObject*, bool& CanClose) override {
        ++queries;
        CanClose = allowClose;
    }
    bool allowClose = true;
    int queries = 0;

private:
    std::unique_ptr<tPNB> mKeypad;
};

class TLogGalleries : public zdm::IShellGalleries {
public:
    void LoadGalleries(const QString&, TGalleryKind kind) override { gLog << QStringLiteral("load %1").arg(kind); }
    void SelectGalleries(int image, int sound) override { mImage = image, mSound = sound; }
    int SelectedImageGallery() const override { return mImage; }
    int SelectedSoundGallery() const override { return mSound; }
    void SaveGalleries() override {}
    void FreeGalleries() override { gLog << QStringLiteral("galleries freed"); }
    void ProjectImagesUpdate() override {}
    TZDMObject* FindStandardSound(const QUuid&, TZDMObjectClass) override { return nullptr; }

private:
    int mImage = 0, mSound = 0;
};

class ZdmMainWindow : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    void TearDown() override {
        zdm::UnregisterDesignerWindowClass(tPNB::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    ShellScope scope;
};

TEST_F(ZdmMainWindow, LayoutMenusAndScreenshot) {
    auto* main = StartMain();
    EXPECT_EQ(main->windowTitle(), QApplication::applicationDisplayName());
    auto* tabs = testsupport::FindControl<QTabWidget>(main, "PageControlLibraryBrowser");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Commands"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Image Gallery"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Sounds"));
    // The current designer sits in the dock site's client.
    ASSERT_NE(main->CurrentDesigner(), nullptr);
    EXPECT_TRUE(main->KeyDeviceDockSite->isAncestorOf(main->CurrentDesigner()->GetForm()));
    // Both numeric class submenus: the classes with a short name, a separator, then 17 and 18.
    for (const char* name : {"mnuEditClassNumeric", "mnuPopupClassNumeric"}) {
        SCOPED_TRACE(name);
        auto* numeric = testsupport::FindControl<QMenu>(main, name);
        ASSERT_NE(numeric, nullptr);
        const QList<QAction*> items = numeric->actions();
        ASSERT_EQ(items.size(), 15);
        for (int i = 0; i < 12; ++i)
            EXPECT_FALSE(items[i]->isSeparator()) << i;
        EXPECT_TRUE(items[12]->isSeparator());
        EXPECT_EQ(items[13]->text(), QStringLiteral("Channel+"));
        EXPECT_EQ(items[14]->text(), QStringLiteral("Channel-"));
        EXPECT_EQ(items[13]->data().toUInt(), TButtonClass(NumericClassGroup, 17).GetOrdValue());
    }
    // The seven dock switches with their marks at start; one ampersand shows.
    auto* rs232 = testsupport::FindControl<QAction>(main, "mnuDockRS232CommandEditWindow");
    ASSERT_NE(rs232, nullptr);
    EXPECT_TRUE(rs232->isChecked());
    EXPECT_EQ(rs232->text(), QStringLiteral("RS232 && IP Command Edit Windows"));
    EXPECT_FALSE(testsupport::FindControl<QAction>(main, "mnuDockDevicesWindow")->isChecked());
    // The idle loop keeps the save timer waiting for a quiet minute.
    // (The loop goes idle only when it waits; a wake-up timer ends the wait.)
    EXPECT_TRUE(testsupport::WaitFor([&] {
        QTimer::singleShot(1, [] {});
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return main->SaveTimer->isActive();
    }));
    EXPECT_EQ(main->SaveTimer->interval(), 60000);
    // Control images other windows use.
    for (int i : {TfrmMain::ImageCut, TfrmMain::ImageCopy, TfrmMain::ImagePaste, TfrmMain::ImagePlay})
        EXPECT_FALSE(main->ControlImage(i).isNull()) << i;
    main->ShowMemoryUsage(42);
    main->ShowStatus(QStringLiteral("Ready"));
    EXPECT_TRUE(testsupport::SaveScreenshot(main, QStringLiteral("zdm_main_window")));
    delete main;
}

TEST_F(ZdmMainWindow, SwitchingTypesKeepsOrReplacesTheDesigner) {
    auto* main = StartMain();
    QWidget* first = main->CurrentDesigner()->GetForm();
    QPointer<QWidget> watch(first);
    main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), first) << "the same class keeps the window";
    EXPECT_TRUE(main->ActionSimulate->isEnabled());
    EXPECT_FALSE(main->ActionTavexSettings->isVisible());

    main->SetKeypadDeviceClass(tPNB::StaticClass());
    EXPECT_TRUE(watch.isNull()) << "the old window goes with its document";
    EXPECT_EQ(main->GetCurrentKeypad()->GetClassName(), QStringLiteral("tPNB"));
    EXPECT_FALSE(main->ActionSimulate->isEnabled());
    EXPECT_FALSE(main->ActionNewTPDesigner->isEnabled());

    // A further designer window goes where the program puts it, into a dock
    // of the dock site: floating there or docked beside the current designer,
    // the focus in it makes its document the active one; the focus back in
    // the current designer makes that one's.
    auto* further = new zdm::TfrmBareDesigner(TPND::StaticClass(), main);
    main->ShowFloatingDesigner(further);
    QDockWidget* dock = main->DockOf(further);
    ASSERT_NE(dock, nullptr);
    QWidget* current = main->CurrentDesigner()->GetForm();
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "floating" : "docked beside");
        dock->setFloating(floating);
        QWidget* window = floating ? static_cast<QWidget*>(dock) : main;
        ASSERT_TRUE(testsupport::WaitFor([&] { return dock->isVisible() && dock->isFloating() == floating; }));
        window->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == window; }));
        further->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == further; }));
        EXPECT_EQ(main->GetActiveKeypad(), further->GetKeypad());
        EXPECT_NE(main->GetActiveKeypad(), main->GetCurrentKeypad());
    }
    main->activateWindow();
    current->setFocus();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == current; }));
    EXPECT_EQ(main->GetActiveKeypad(), main->GetCurrentKeypad());
    delete further;

    main->SetKeypadDeviceClass(nullptr);
    EXPECT_EQ(main->CurrentDesigner(), nullptr);
    EXPECT_EQ(main->GetCurrentKeypad(), nullptr);
    EXPECT_EQ(main->GetActiveKeypad(), nullptr);
    delete main;
}

TEST_F(ZdmMainWindow, StatusBarPanels) {
    auto* main = StartMain();
    struct Case {
        int percent;
        const char* text;
    } cases[] = {{-1, "Memory usage: unknown"}, {0, "Memory usage: 0%"}, {100, "Memory usage: 100%"}};
    auto* panel1 = testsupport::FindControl<QLabel>(main, "StatusPanel1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        main->ShowMemoryUsage(c.percent);
        EXPECT_EQ(panel1->text(), QString::fromLatin1(c.text));
    }
    // The window starts showing the disconnected state.
    EXPECT_EQ(main->ShowStatus(QStringLiteral("Uploading...")), QStringLiteral("No connection"));
    EXPECT_EQ(main->ShowStatus(QStringLiteral("Done")), QStringLiteral("Uploading..."));

    // Progress bar and Cancel lie centred on the status bar at every size.
    for (QSize size : {QSize(842, 746), QSize(700, 500), QSize(1000, 801)}) {
        SCOPED_TRACE(size.height());
        main->resize(size);
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->size() == size; }));
        const QRect bar = main->StatusBar->geometry();
        for (QWidget* w : {static_cast<QWidget*>(main->ProgressBar), static_cast<QWidget*>(main->btnCommsCancel)})
            EXPECT_EQ(w->y(), bar.top() + (bar.height() - 17) / 2 + 1) << w->objectName().toStdString();
    }

    // An operation widens panel 0 for Cancel and the progress bar, hiding the memory usage.
    auto* panel0 = testsupport::FindControl<QLabel>(main, "StatusPanel0");
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel);
        main->BeginOperation(50, cancel);
        EXPECT_EQ(panel0->width(), cancel ? 170 : 110);
        EXPECT_EQ(panel1->width(), 0);
        EXPECT_TRUE(main->ProgressBar->isVisible());
        EXPECT_EQ(main->btnCommsCancel->isVisible(), cancel);
        EXPECT_EQ(main->ProgressBar->x(), cancel ? 64 : 0);
        EXPECT_EQ(main->ProgressBar->x() + main->ProgressBar->width(), panel0->width() - 2);
        EXPECT_EQ(main->GetProgressMax(), 50);
        EXPECT_FALSE(main->AutoSaveTimer->isActive());
        main->EndOperation();
        EXPECT_EQ(panel0->width(), 0);
        EXPECT_EQ(panel1->width(), 140);
        EXPECT_FALSE(main->ProgressBar->isVisible());
        EXPECT_FALSE(main->btnCommsCancel->isVisible());
        EXPECT_TRUE(main->AutoSaveTimer->isActive());
    }

    // Hints take a fourth panel, reused by the next one, gone when cleared.
    main->ShowHintText(QStringLiteral("Use Ctrl key to prevent docking"));
    main->ShowHintText(QString(400, QLatin1Char('w')));
    EXPECT_EQ(main->StatusBar->findChildren<QLabel*>(QStringLiteral("StatusPanel3")).size(), 1);
    EXPECT_EQ(testsupport::FindControl<QLabel>(main, "StatusPanel2")->width(), 50) << "a wide hint leaves 50";
    main->ShowHintText(QString());
    EXPECT_EQ(main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel3")), nullptr);
    main->ShowHintText(QString());

    // What the status bar shows never sizes the window: hints one after
    // another, short or wider than the room, leave the window as wide as it
    // was and its least width as it was, also once cleared; the control
    // shows none.
    main->resize(1600, 800);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->width() == 1600; }));
    const int least = main->minimumSizeHint().width();
    ASSERT_LT(least, 1000);
    for (const QString& hint : {QString(), QStringLiteral("Opens a new designer window"), QString(400, QLatin1Char('w'))}) {
        SCOPED_TRACE(hint.left(30).toStdString());
        for (int i = 0; i < 3; ++i) {
            main->ShowHintText(hint);
            QCoreApplication::processEvents();
            EXPECT_EQ(main->width(), 1600);
            EXPECT_EQ(main->minimumSizeHint().width(), least);
        }
        if (!hint.isEmpty()) EXPECT_EQ(testsupport::FindControl<QLabel>(main, "StatusPanel3")->text(), hint);
        main->ShowHintText(QString());
        QCoreApplication::processEvents();
        EXPECT_EQ(main->minimumSizeHint().width(), least) << "cleared";
        // Once the hint goes, the status text has the bar's room again.
        EXPECT_GT(testsupport::FindControl<QLabel>(main, "StatusPanel2")->width(), 1000) << "cleared";
    }
    delete main;
}

TEST_F(ZdmMainWindow, CloseQueryAsksTheOwnedWindowsUntilOneRefuses) {
    TOrderDesigner* designer = nullptr;
    zdm::RegisterDesignerWindowClass(tPNB::StaticClass(), [&](QWidget* owner) {
        designer = new TOrderDesigner(owner);
        return designer;
    });
    scope.WriteUser(QStringLiteral("KeypadDeviceType"), 1);
    auto* main = StartMain();
    ASSERT_NE(designer, nullptr);
    designer->allowClose = false;
    EXPECT_FALSE(main->close());
    EXPECT_EQ(designer->queries, 1);
    designer->allowClose = true;
    EXPECT_TRUE(main->close());
    // A designer without a close query of its own asks its document.
    main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
    EXPECT_TRUE(main->close());
    delete main;
}

TEST_F(ZdmMainWindow, DestructionWritesTheSettingsAndFreesDesignersBeforeLibraries) {
    zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<TLogGalleries>(); });
    zdm::RegisterDesignerWindowClass(tPNB::StaticClass(), [](QWidget* owner) { return new TOrderDesigner(owner); });
    scope.WriteUser(QStringLiteral("KeypadDeviceType"), 1);
    scope.WriteUser(QStringLiteral("SelectedSoundGallery"), 2);
    auto* main = StartMain();
    EXPECT_EQ(gLog.count(QStringLiteral("load 0")), 2) << "common, then per-user galleries";
    testsupport::FindControl<QAction>(main, "mnuDockDevicesWindow")->setChecked(true);
    // A floating designer window opened beside the docked one goes as well.
    auto* floating = new TOrderDesigner(main);
    floating->setWindowFlag(Qt::Window);
    gLog.clear();
    delete main;
    EXPECT_EQ(gLog, (QStringList{QStringLiteral("designer freed, libraries 2"),
                                 QStringLiteral("designer freed, libraries 2"), QStringLiteral("galleries freed")}));
    EXPECT_EQ(scope.ReadUser(QStringLiteral("KeypadDeviceType")).toInt(), 1);
    EXPECT_EQ(scope.ReadUser(QStringLiteral("SelectedSoundGallery")).toInt(), 2);
    EXPECT_TRUE(scope.ReadUser(QStringLiteral("DockDevicesWindow")).toBool());
    EXPECT_EQ(scope.ReadUser(QStringLiteral("DefaultMacroItemRepeats")).toInt(), TTouchPanel::mDefaultMacroItemRepeats);
    EXPECT_EQ(scope.ReadUser(QStringLiteral("DefaultMacroItemDelay")).toInt(), TTouchPanel::mDefaultMacroItemDelay);

    // With no type nothing is written for it.
    QDir(testsupport::SettingsRoot() + QStringLiteral("/user")).removeRecursively();
    main = StartMain();
    main->SetKeypadDeviceClass(nullptr);
    delete main;
    EXPECT_FALSE(scope.UserValueExists(QStringLiteral("KeypadDeviceType")));
    EXPECT_TRUE(scope.UserValueExists(QStringLiteral("SelectedImageGallery")));
}

} // namespace

#include "ZdmMainWindowTests.moc"
