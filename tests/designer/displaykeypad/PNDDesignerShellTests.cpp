// The display-keypad designer in the designer's main window: project images,
// memory display and caption follow the document through the refresh timer,
// further windows float on the main window's dock site, and only they close.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/displaykeypad/PNDPageTree.h"
#include "designer/seams/DesignerWindows.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using zdm::TfrmMain;
using zdm::TfrmPNDDesigner;

namespace {

int gProjectImageUpdates = 0;

class TCountingGalleries : public zdmtest::TNullGalleries {
public:
    void ProjectImagesUpdate() override { ++gProjectImageUpdates; }
};

} // namespace

class PNDDesignerShell : public ::testing::Test {
protected:
    void SetUp() override {
        gProjectImageUpdates = 0;
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<TCountingGalleries>(); });
        zdm::RegisterPNDDesigner();
        main = zdmtest::StartMain();
        main->SetKeypadDeviceClass(TPND::StaticClass());
        window = qobject_cast<TfrmPNDDesigner*>(main->CurrentDesigner()->GetForm());
        ASSERT_NE(window, nullptr);
        window->Document()->Clear();
    }
    void TearDown() override {
        for (TfrmPNDDesigner* w : main->findChildren<TfrmPNDDesigner*>()) w->Document()->SetNeedsSaving(false);
        delete main;
        zdm::UnregisterDesignerWindowClass(TPND::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    bool Settled() {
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
    image->SetGraphic(QImage(8, 8, QImage::Format_RGB32));
    ASSERT_TRUE(Settled());
    int updates = gProjectImageUpdates;
    image->SetTransparencyMode(TTouchPanelImage::tmTransparentColour);
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "a changed image: at once";
    ASSERT_TRUE(Settled());
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "and not again after the timer";

    TTouchPanelPageBase* page = doc->AddNewPage();
    ASSERT_TRUE(Settled());
    updates = gProjectImageUpdates;
    page->SetName(QStringLiteral("Lounge"));
    EXPECT_EQ(gProjectImageUpdates, updates);
    EXPECT_TRUE(window->TimerUpdate->isActive());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(gProjectImageUpdates, updates + 1) << "a renamed page: after 200 ms";

    doc->SetName(QStringLiteral("/x/y.keycfg"));
    page->SetName(QStringLiteral("Lounge 2"));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("VX-PND - y.keycfg"));
}

TEST_F(PNDDesignerShell, AFurtherWindowFloatsWithItsToolBarAndOnlyItCloses) {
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
    EXPECT_TRUE(testsupport::WaitFor([&] { return main->findChildren<TfrmPNDDesigner*>().size() == 1; }, 5000));
    window->Document()->SetNeedsSaving(false);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(main->CurrentDesigner()->GetForm(), window);
}

class OutsideFaultsWindow : public PNDDesignerShell {
protected:
    QStringList PageNames() const {
        QStringList names;
        for (int i = 0; i < window->Document()->GetPageCount(); ++i)
            names << window->Document()->GetPage(i)->GetName();
        return names;
    }
    // Ends the caption editing a new resource starts, keeping the name.
    void EndEditing() {
        if (!window->ListViewResources->Editing()) return;
        if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::WaitFor([&] { return !window->ListViewResources->Editing(); }, 2000));
    }
};

// File > New VX-PND opens on the new configuration's home page (its tree of
// items and keys shown), as the touch-panel designers do; the new document
// is still empty and has nothing to undo. Pages added with the "New Page"
// button, the tree's Add menu and a zone selection get names "Page N" that
// no page has; one Undo takes a new page back, name and all.
TEST_F(OutsideFaultsWindow, NewDisplayKeypadShowsItsHomePageAndNewPagesHaveNames) {
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main));
    testsupport::FindControl<QAction>(main, "ActionNewPND")->trigger();
    ASSERT_EQ(main->CurrentDesigner()->GetForm(), window);
    TPND* doc = window->Document();
    ASSERT_TRUE(Settled());
    TTouchPanelPageBase* home = doc->GetHomePage();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(PageNames(), QStringList{QStringLiteral("Home")});
    EXPECT_EQ(window->GetSelectedObject(), home);
    EXPECT_EQ(window->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
    EXPECT_TRUE(window->PanelPageProperties->isVisible());
    EXPECT_EQ(window->PageHeaderCaption(), QStringLiteral("Page Designer - Home"));
    EXPECT_EQ(window->TreeViewPageItems->topLevelItemCount(), 6) << "the page's items and its four keys and load";
    ASSERT_NE(window->ListViewResources->FindItem(home), nullptr);
    EXPECT_EQ(window->ListViewResources->FindItem(home)->text(), QStringLiteral("Home"));
    EXPECT_TRUE(window->optHomePage->isChecked());
    EXPECT_TRUE(doc->GetEmpty()) << "the home page is no content";
    EXPECT_FALSE(doc->NeedsSaving());
    MaintainUndo();
    EXPECT_FALSE(Undo->CanRevert());
    EXPECT_TRUE(testsupport::SaveScreenshot(main, QStringLiteral("outside_faults_new_pnd")));

    // The "New Page" button: the name shows in the list and the page designer's caption.
    window->btnNewPage->click();
    auto* second = qobject_cast<TTouchPanelPageBase*>(window->GetSelectedObject());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetName(), QStringLiteral("Page 2"));
    EXPECT_EQ(window->ListViewResources->FindItem(second)->text(), QStringLiteral("Page 2"));
    EXPECT_EQ(window->PageHeaderCaption(), QStringLiteral("Page Designer - Page 2"));
    EndEditing();
    EXPECT_EQ(second->GetName(), QStringLiteral("Page 2"));
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(PageNames(), QStringList{QStringLiteral("Home")}) << "one Undo takes the page back";
    Redo->Revert();
    EXPECT_EQ(PageNames(), (QStringList{QStringLiteral("Home"), QStringLiteral("Page 2")}));
    MaintainUndo();

    // A name a page already has is skipped.
    doc->GetPage(1)->SetName(QStringLiteral("page 3"));
    window->btnNewPage->click();
    EndEditing();
    EXPECT_EQ(PageNames().last(), QStringLiteral("Page 4"));

    // The page tree's Add menu: "New Page" and "New Page && Zone Selection".
    window->SelectObject(home);
    window->TreeViewPageItems->setCurrentItem(window->TreeViewPageItems->topLevelItem(0));
    ASSERT_NE(window->TreeViewPageItems->SelectedPageNode(), nullptr);
    window->AddNewPageClick(-1);
    EXPECT_EQ(PageNames().last(), QStringLiteral("Page 5"));
    window->SelectObject(home);
    window->TreeViewPageItems->setCurrentItem(window->TreeViewPageItems->topLevelItem(0));
    window->AddZoneClick(1);
    EXPECT_EQ(PageNames().last(), QStringLiteral("Page 6"));
    for (const QString& name : PageNames()) EXPECT_FALSE(name.isEmpty());
    doc->SetNeedsSaving(false);
}

class OutsideFaults : public PNDDesignerShell {};

// Opening a display-keypad file through the main window, once and again
// after an edit, leaves nothing to undo or redo and the Undo action disabled.
TEST_F(OutsideFaults, OpeningADisplayKeypadFileLeavesNothingToUndo) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hall.keycfg"));
    TPND* doc = window->Document();
    doc->GetHomePage()->SetName(QStringLiteral("Lounge"));
    doc->AddNewPage();
    doc->SetName(file);
    ASSERT_TRUE(doc->FileSave());
    QAction* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
    QAction* redo = testsupport::FindControl<QAction>(main, "ActionRedo");
    for (const char* step : {"opened", "reopened after an edit and an undo"}) {
        SCOPED_TRACE(step);
        doc->GetPage(1)->SetName(QStringLiteral("Edited"));
        MaintainUndo();
        doc->GetPage(1)->SetName(QStringLiteral("Edited again"));
        MaintainUndo();
        Undo->Revert();
        MaintainUndo();
        ASSERT_TRUE(doc->NeedsSaving());
        scope.answers.QueueAnswer(platform::MB_NO);
        main->OpenFile(file);
        doc = window->Document();
        ASSERT_EQ(doc->GetName(), file);
        ASSERT_TRUE(Settled());
        main->ActionListUpdate();
        QStringList left;
        for (TUndo* protocol : {Undo, Redo})
            for (int i = 0; i < protocol->Count(); ++i)
                if (const TZDMObject* o = protocol->GetChange(i)->AffectedModelObject())
                    left << o->metaObject()->className();
        EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
        EXPECT_FALSE(Undo->CanRevert());
        EXPECT_EQ(Redo->Count(), 0);
        EXPECT_FALSE(undo->isEnabled());
        EXPECT_FALSE(redo->isEnabled());
        EXPECT_FALSE(doc->NeedsSaving());
        QStringList names;
        for (int i = 0; i < doc->GetPageCount(); ++i) names << doc->GetPage(i)->GetName();
        EXPECT_EQ(names, (QStringList{QStringLiteral("Lounge"), QStringLiteral("Page 2")}));
    }
}
