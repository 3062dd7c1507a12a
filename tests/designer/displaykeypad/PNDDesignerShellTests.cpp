// The display-keypad designer in the designer's main window: project images,
// memory display and caption follow the document through the refresh timer,
// further windows float on the main window's dock site, and only they close.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/seams/DesignerWindows.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QDockWidget>
#include <QTimer>
#include <QToolBar>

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
    EXPECT_EQ(window->PropertiesPanel(), TfrmPNDDesigner::NoProperties) << "a cleared keypad has no home page";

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
