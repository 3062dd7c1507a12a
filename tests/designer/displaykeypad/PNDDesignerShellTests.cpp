// The display-keypad designer in the designer's main window: project images,
// memory display and caption follow the document through the refresh timer,
// further windows float on the main window's dock site, and only they close;
// undoing a new page shows the home page again.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/seams/DesignerWindows.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using zdm::TfrmMain;
using zdm::TfrmPNDDesigner;

namespace {

// Counts ProjectImagesUpdate calls across the whole run; SetUp resets it because it is global.
int gProjectImageUpdates = 0;

// Galleries that do nothing but count project-image refreshes.
class TCountingGalleries : public zdmtest::TNullGalleries {
public:
    void ProjectImagesUpdate() override { ++gProjectImageUpdates; }
};

} // namespace

class PNDDesignerShell : public ::testing::Test {
protected:
    void SetUp() override {
        gProjectImageUpdates = 0;
        // The factory is registered before the main window starts, so the window gets the counting
        // galleries.
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<TCountingGalleries>(); });
        zdm::RegisterPNDDesigner();
        main = zdmtest::StartMain();
        // Switching the device class makes the current designer a TfrmPNDDesigner; Clear then
        // gives every test the same document.
        main->SetKeypadDeviceClass(TPND::StaticClass());
        window = qobject_cast<TfrmPNDDesigner*>(main->CurrentDesigner()->GetForm());
        ASSERT_NE(window, nullptr);
        window->Document()->Clear();
    }
    void TearDown() override {
        // Unsaved flags are cleared on every designer so deleting the main window meets no unsaved
        // document; the class and the gallery factory are then unregistered.
        for (TfrmPNDDesigner* w : main->findChildren<TfrmPNDDesigner*>()) w->Document()->SetNeedsSaving(false);
        delete main;
        zdm::UnregisterDesignerWindowClass(TPND::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    bool Settled() {
        // Waits up to 5000 ms for the refresh timer to stop; false if it is still running.
        return testsupport::WaitFor([&] { return !window->TimerUpdate->isActive(); }, 5000);
    }

    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
    TfrmPNDDesigner* window = nullptr;
};

TEST_F(PNDDesignerShell, ImagesUpdateAtOnceOtherChangesAfterTheTimerAndTheCaptionNamesTheFile) {
    TPND* doc = window->Document();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("VX-PND"));
    EXPECT_EQ(window->PropertiesPanel(), TfrmPNDDesigner::PageDesigner) << "a cleared keypad shows its home page";

    TTouchPanelImage* image = doc->AddNewImage();
    // Settled before counting, so the graphic's own refresh is not counted below.
    image->SetGraphic(QImage(8, 8, QImage::Format_RGB32));
    ASSERT_TRUE(Settled());
    int updates = gProjectImageUpdates;
    // An image change refreshes the images at once and adds none when the timer runs out.
    image->SetTransparencyMode(TTouchPanelImage::tmTransparentColour);
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "a changed image: at once";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "and not again after the timer";

    TTouchPanelPageBase* page = doc->AddNewPage();
    ASSERT_TRUE(Settled());
    updates = gProjectImageUpdates;
    // A page rename refreshes nothing at once but starts the timer, which refreshes once when it
    // stops.
    page->SetName(QStringLiteral("Lounge"));
    EXPECT_EQ(gProjectImageUpdates, updates);
    EXPECT_TRUE(window->TimerUpdate->isActive());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "a renamed page: after 200 ms";

    // The caption names only the file: "/x/y.keycfg" gives "VX-PND - y.keycfg"; the rename
    // restarts the timer that updates it.
    doc->SetName(QStringLiteral("/x/y.keycfg"));
    page->SetName(QStringLiteral("Lounge 2"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("VX-PND - y.keycfg"));
}

TEST_F(PNDDesignerShell, AFurtherWindowFloatsWithItsToolBarAndOnlyItCloses) {
    // The main designer hides its toolbar; a further window shows its own, floats in a dock and
    // gets its own cleared document.
    EXPECT_FALSE(window->ToolBar->isVisibleTo(window));
    window->NewDesignerWindow();
    TfrmPNDDesigner* added = nullptr;
    // Owned by the main window: found among its children.
    for (TfrmPNDDesigner* w : main->findChildren<TfrmPNDDesigner*>())
        if (w != window) added = w;
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->ToolBar->isVisibleTo(added));
    QDockWidget* dock = main->DockOf(added);
    ASSERT_NE(dock, nullptr) << "shown through the dock site";
    EXPECT_TRUE(dock->isFloating());
    EXPECT_NE(added->Document(), window->Document());
    EXPECT_TRUE(added->Document()->GetSettings()) << "its document was cleared";

    EXPECT_TRUE(added->close());
    // Waits up to 5000 ms until only one designer is left among the main window's children.
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->findChildren<TfrmPNDDesigner*>().size() == 1; }, 5000));
    // The main designer is marked saved, so the refused close is not about unsaved changes; it
    // stays the current designer.
    window->Document()->SetNeedsSaving(false);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), window);
}

class OutsideFaults : public PNDDesignerShell {};

// Opening a display-keypad file through the main window, once and again
// after an edit, leaves nothing to undo or redo and the Undo action disabled.
TEST_F(OutsideFaults, OpeningADisplayKeypadFileLeavesNothingToUndo) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hall.keycfg"));
    TPND* doc = window->Document();
    // A two-page file is saved: the home page named "Lounge" and a second page keeping "Page 2".
    doc->GetHomePage()->SetName(QStringLiteral("Lounge"));
    doc->AddNewPage();
    doc->SetName(file);
    ASSERT_TRUE(doc->FileSave());
    QAction* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
    QAction* redo = testsupport::FindControl<QAction>(main, "ActionRedo");
    // Run twice, so a second opening, after more edits and an undo, must also leave nothing to
    // undo.
    for (const char* step : {"opened", "reopened after an edit and an undo"}) {
        SCOPED_TRACE(step);
        doc->GetPage(1)->SetName(QStringLiteral("Edited"));
        MaintainUndo();
        doc->GetPage(1)->SetName(QStringLiteral("Edited again"));
        MaintainUndo();
        Undo->Revert();
        MaintainUndo();
        ASSERT_TRUE(doc->NeedsSaving());
        // MB_NO is queued as the reply to a message box during opening, with the document unsaved.
        scope.answers.QueueAnswer(platform::MB_NO);
        main->TfrmMain::OpenFile(file); // the main window's own opening, not the recording one
        // The document is read from the window again after opening, not reused.
        doc = window->Document();
        ASSERT_EQ(doc->GetName(), file);
        ASSERT_TRUE(Settled());
        main->ActionListUpdate();
        const QStringList left = zdmtest::UndoEntriesLeft();
        EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
        EXPECT_FALSE(Undo->CanRevert());
        EXPECT_EQ(Redo->Count(), 0);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        EXPECT_FALSE(doc->NeedsSaving());
        QStringList names;
        for (int i = 0; i < doc->GetPageCount(); ++i) names << doc->GetPage(i)->GetName();
        // The names come from the file, so neither "Edited" rename survives.
        EXPECT_EQ(names, (QStringList{QStringLiteral("Lounge"), QStringLiteral("Page 2")}));
    }
}

// Undoing a new page that the page designer shows brings the home page back
// into the page designer (selected in the resources list) instead of leaving
// the designer blank; redo brings the page back into the list.
TEST_F(OutsideFaults, UndoingANewPageShowsTheHomePageAgain) {
    TPND* doc = window->Document();
    TTouchPanelPageBase* home = doc->GetHomePage();
    ASSERT_NE(home, nullptr);
    // A cleared keypad selects its home page, which the undo must bring back.
    ASSERT_EQ(window->GetSelectedObject(), home);
    MaintainUndo();
    QAction* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
    QAction* redo = testsupport::FindControl<QAction>(main, "ActionRedo");

    // The new page is selected and its caption edit may open; Escape closes that edit unchanged.
    window->btnNewPageClick();
    TZDMObject* added = window->GetSelectedObject();
    ASSERT_NE(added, home);
    ASSERT_EQ(doc->GetPageCount(), 2);
    // Its caption edit ends as it began.
    if (window->ListViewResources->Editing()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !window->ListViewResources->Editing(); }, 2000));
    MaintainUndo();
    // Undo is enabled only after MaintainUndo and a refresh of the action list.
    main->ActionListUpdate();
    ASSERT_TRUE(undo->isEnabled());

    undo->trigger();
    ASSERT_EQ(doc->GetPageCount(), 1);
    // Undo removes the page and selects the home page again, in the page designer and in the
    // resources list.
    EXPECT_EQ(window->GetSelectedObject(), home);
    EXPECT_EQ(window->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
    const QList<QListWidgetItem*> selected = window->ListViewResources->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(GetZDMObjectFromListItem(selected.first()), home);
    QCoreApplication::processEvents(); // the list lays out its entries anew
    testsupport::SaveScreenshot(main, QStringLiteral("PNDUndoneNewPageShowsHome"));

    MaintainUndo();
    main->ActionListUpdate();
    ASSERT_TRUE(redo->isEnabled());
    // Redo puts the page back in the list while the home page stays selected and shown.
    redo->trigger();
    EXPECT_EQ(doc->GetPageCount(), 2);
    EXPECT_NE(window->ListViewResources->FindItem(doc->GetPage(1)), nullptr);
    EXPECT_EQ(window->GetSelectedObject(), home) << "the page that shows stays";
    EXPECT_EQ(window->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
}
