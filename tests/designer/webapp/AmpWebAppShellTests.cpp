// The web-app designer in the designer's main window: the main window's
// project images, memory display and caption follow the document, and
// further windows belong to the main window's dock site; undoing a new page
// shows the page shown before.
#include "designer/webapp/AmpWebAppDesigner.h"
#include "designer/seams/DesignerWindows.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QToolBar>

using zdm::TfrmAmpWebAppDesigner;
using zdm::TfrmMain;

namespace {

// Global so the gallery stub can reach it without a pointer; SetUp sets it back to zero because it
// outlives each test.
int gProjectImageUpdates = 0;

// Gallery stub that counts project-image refreshes and inherits every other call from
// TNullGalleries.
class TCountingGalleries : public zdmtest::TNullGalleries {
public:
    void ProjectImagesUpdate() override { ++gProjectImageUpdates; }
};

} // namespace

class AmpWebAppShell : public ::testing::Test {
protected:
    void SetUp() override {
        gProjectImageUpdates = 0;
        // The factory is registered before StartMain so the main window builds its galleries with
        // the counting stub; TearDown registers an empty factory to undo this.
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<TCountingGalleries>(); });
        zdm::RegisterAmpWebAppDesigner();
        main = zdmtest::StartMain();
        // Choosing the web-app device class makes the current designer's form the web-app
        // designer; the cast below is null and the test stops if it is not.
        main->SetKeypadDeviceClass(TAmpWebApp::StaticClass());
        window = qobject_cast<TfrmAmpWebAppDesigner*>(main->CurrentDesigner()->GetForm());
        ASSERT_NE(window, nullptr);
        // A cleared document keeps one page, the home page, which the tests reach as GetPage(0).
        window->Document()->Clear();
    }
    void TearDown() override {
        // Every designer's document is marked as needing no save before the main window is
        // deleted, so teardown does not run into unsaved changes.
        for (TfrmAmpWebAppDesigner* w : main->findChildren<TfrmAmpWebAppDesigner*>())
            w->Document()->SetNeedsSaving(false);
        delete main;
        // SetUp's registrations are undone after the main window is gone, so the next test's SetUp
        // starts from none.
        zdm::UnregisterDesignerWindowClass(TAmpWebApp::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    // Waits until the refresh timer has run.
    bool Settled() {
        // Returns false after 5000 ms if the timer is still running, so callers wrap it in
        // ASSERT_TRUE.
        return testsupport::WaitFor([&] { return !window->TimerUpdate->isActive(); }, 5000);
    }

    // scope.home supplies the directory for the document's file name in the caption check.
    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
    TfrmAmpWebAppDesigner* window = nullptr;
};

TEST_F(AmpWebAppShell, ImagesUpdateAtOnceOtherChangesAfterTheTimerAndTheCaptionNamesTheFile) {
    TAmpWebApp* doc = window->Document();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Amplifier web design"));
    EXPECT_EQ(window->GetSelectedObject(), doc->GetPage(0)) << "a cleared document shows its home page";

    TTouchPanelImage* image = doc->AddNewImage();
    image->SetGraphic(QImage(8, 8, QImage::Format_RGB32));
    ASSERT_TRUE(Settled());
    int updates = gProjectImageUpdates;
    // An image change refreshes the project images at once, without waiting for TimerUpdate; the
    // settle that follows proves the timer adds no second refresh.
    image->SetTransparencyMode(TTouchPanelImage::tmTransparentColour);
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "a changed image: at once";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "and not again after the timer";

    updates = gProjectImageUpdates;
    // A page rename starts TimerUpdate instead of refreshing images at once; the count rises only
    // after the timer has run.
    doc->GetPage(0)->SetName(QStringLiteral("Lounge"));
    EXPECT_EQ(gProjectImageUpdates, updates);
    EXPECT_TRUE(window->TimerUpdate->isActive());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "a renamed page: after 200 ms";

    // The caption shows only the file name of this path; the page rename after it starts the
    // timer, and the caption is checked once that has run.
    doc->SetName(scope.home.filePath(QStringLiteral("Show.keycfg")));
    doc->GetPage(0)->SetName(QStringLiteral("Lounge 2"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Amplifier web design - Show.keycfg"));
}

TEST_F(AmpWebAppShell, AFurtherWindowBelongsToTheMainWindowWithItsToolBarAndANewDocument) {
    // The docked main designer hides its own tool bar, while a further window shows its own
    // (checked below).
    EXPECT_FALSE(window->ToolBar->isVisibleTo(window));
    window->NewDesignerWindow();
    TfrmAmpWebAppDesigner* added = nullptr;
    // Every designer other than the original counts as the new one; with more than one, the last
    // found wins.
    for (TfrmAmpWebAppDesigner* w : main->findChildren<TfrmAmpWebAppDesigner*>())
        if (w != window) added = w;
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->ToolBar->isVisibleTo(added));
    EXPECT_NE(main->DockOf(added), nullptr) << "shown through the dock site";
    EXPECT_EQ(added->Document()->GetPageCount(), 1);
    EXPECT_EQ(added->GetSelectedObject(), added->Document()->GetPage(0));
    EXPECT_NE(added->Document(), window->Document());

    // Closing it frees it; the docked current designer stays.
    EXPECT_TRUE(added->close());
    // The closed window is not gone at once, so the test waits until only the original designer is
    // left.
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->findChildren<TfrmAmpWebAppDesigner*>().size() == 1; }, 5000));
    window->Document()->SetNeedsSaving(false);
    // The docked current designer refuses to close even with nothing to save.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), window);
}

// New Page, Escape (its caption stays), Ctrl+Z: the page editor shows the
// page it showed before the new one (the first page or another), drawn, not
// an empty designer; Redo brings the new page back into the list and leaves
// the page on show.
TEST_F(AmpWebAppShell, UndoingANewPageShowsThePageShownBefore) {
    TAmpWebApp* doc = window->Document();
    TTouchPanelPageBase* first = doc->GetPage(0);
    ASSERT_NE(first, nullptr);
    TTouchPanelPageBase* second = doc->AddNewPage();
    second->SetName(QStringLiteral("Zones"));
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));

    struct Row {
        const char* Name;
        TTouchPanelPageBase* Shown;
    };
    // Both rows run the same steps; starting from a page other than the first shows that undo
    // returns to the page shown before, not just to page 0.
    for (const Row& r : {Row{"from the first page", first}, Row{"from another page", second}}) {
        SCOPED_TRACE(r.Name);
        window->SelectObject(r.Shown);
        MaintainUndo();
        const int pages = doc->GetPageCount();
        // The new page is appended, so its index equals the old page count.
        zdmtest::NewPageAndEscape(main, window->btnNewPage, [&] { return window->ListViewResources->Editing(); });
        ASSERT_EQ(doc->GetPageCount(), pages + 1);
        ASSERT_EQ(window->GetSelectedObject(), doc->GetPage(pages));

        // Ctrl+Z goes to whichever widget has focus, as a user's key press would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(doc->GetPageCount(), pages) << "Ctrl+Z took the new page back";
        EXPECT_EQ(window->GetSelectedObject(), r.Shown);
        EXPECT_EQ(window->PropertiesPanel(), TfrmAmpWebAppDesigner::PageDesigner);
        EXPECT_TRUE(window->PanelPageProperties->isVisible());
        const QList<QListWidgetItem*> selected = window->ListViewResources->selectedItems();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(GetZDMObjectFromListItem(selected.first()), r.Shown);
        QCoreApplication::processEvents();
        // More than two colours tells a drawn page editor apart from a blank panel.
        EXPECT_GT(testsupport::CountColours(window->PanelRight->grab().toImage()), 2) << "the page editor is drawn";

        MaintainUndo();
        // Action states are updated first so the redo shortcut is enabled when pressed.
        main->ActionListUpdate();
        zdmtest::PressShortcut(main, "ActionRedo");
        EXPECT_EQ(doc->GetPageCount(), pages + 1);
        EXPECT_NE(window->ListViewResources->FindItem(doc->GetPage(pages)), nullptr);
        EXPECT_EQ(window->GetSelectedObject(), r.Shown) << "the page on show stays";
    }
    QCoreApplication::processEvents(); // the list lays out its entries anew
    testsupport::SaveScreenshot(main, QStringLiteral("web_app_undone_new_page_shows_page"));
}
