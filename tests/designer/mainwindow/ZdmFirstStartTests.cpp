// The designer's first start with the colour-keypad designer and its
// new-configuration assistant, as the program builds them: the window shows
// the page designer's page whole where the screen allows, and Undo stays
// disabled behind the assistant over the empty document. Registered twice:
// on the offscreen platform's own screen and on a large one.
#include "designer/assistants/ThemeAssistantWidgets.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/touchpanel/PNCFrm.h"
#include "model/ZDMUndo.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

using zdm::TfrmMain;
using zdm::TfrmTouchPanel;

namespace {

class FirstStart : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            zdm::RegisterThemeAssistants();
            return true;
        }();
        (void)registered;
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<zdmtest::TNullGalleries>(); });
        zdm::RegisterTouchPanelDesigners();
    }
    void TearDown() override {
        if (main)
            for (TfrmTouchPanel* w : main->findChildren<TfrmTouchPanel*>()) w->TouchPanel()->SetNeedsSaving(false);
        delete main;
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
        zdm::UnregisterDesignerWindowClass(TVX_620MV_GUI::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    // Builds the main window and its shared forms as the program does, shows
    // it and waits for the first activation (the assistant's answer comes
    // from OnAssistant, which runs while the assistant shows).
    void Start(std::function<void(QDialog*)> OnAssistant) {
        main = new zdmtest::TRecordingMain;
        zdm::CreateSharedForms(main);
        testsupport::OnModal<QDialog>([this, OnAssistant](QDialog* Dialog) {
            assistantShown = Dialog->objectName() == QStringLiteral("frmNewTPConfig");
            OnAssistant(Dialog);
        });
        main->show();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->FirstActivationDone(); }, 20000));
    }
    TfrmTouchPanel* Designer() const {
        return main->CurrentDesigner() ? qobject_cast<TfrmTouchPanel*>(main->CurrentDesigner()->GetForm()) : nullptr;
    }

    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
    bool assistantShown = false;
};

// The default colour keypad's page shows whole in its page designer when the
// screen's work area has room for it; else the window takes the work area's
// width or height where the page is cut. The window stays on the work area.
TEST_F(FirstStart, TheColourKeypadsPageShowsWholeWhereTheScreenAllows) {
    Start([](QDialog* Dialog) { Dialog->reject(); });
    EXPECT_TRUE(assistantShown);
    TfrmTouchPanel* designer = Designer();
    ASSERT_NE(designer, nullptr) << "the colour keypad by default";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    ASSERT_TRUE(designer->PageBox->isVisible());
    const QRect area = main->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(main->frameGeometry()));
    const QRect page = designer->PageBox->rect();
    const QRect shown = designer->PageBox->visibleRegion().boundingRect();
    const bool whole = shown == page;
    // Where the page is cut, the window is as wide or as tall as the work area.
    const QSize frame = main->frameGeometry().size() - main->size();
    EXPECT_TRUE(shown.width() == page.width() || main->width() == area.width() - frame.width())
        << "page " << page.width() << " wide, " << shown.width() << " shown, screen " << area.width();
    EXPECT_TRUE(shown.height() == page.height() || main->height() == area.height() - frame.height())
        << "page " << page.height() << " high, " << shown.height() << " shown, screen " << area.height();
    // A screen of desktop size has room for it.
    if (area.width() >= 1280 && area.height() >= 1000) {
        EXPECT_TRUE(whole);
    }
    testsupport::SaveScreenshot(main, QStringLiteral("zdm_first_start_%1x%2").arg(area.width()).arg(area.height()));
}

// While the new-configuration assistant shows over the fresh, empty
// document, the main window's Undo (menu and tool bar) is disabled: there is
// nothing to undo. After the assistant the document still has nothing to undo.
TEST_F(FirstStart, UndoIsDisabledBehindTheNewConfigurationAssistant) {
    // The program's galleries over the starter content, whose themes the assistant offers.
    QDir share(QStringLiteral(TAVEX_CONTENT_DIR));
    ASSERT_TRUE(share.cd(QStringLiteral("../..")));
    const zdmtest::DataDirsScope dataDirs(share.path());
    zdm::RegisterImageGalleryPane();
    bool undoEnabled = true, toolButtonEnabled = true, redoEnabled = true;
    Start([&](QDialog* Dialog) {
        auto* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
        auto* redo = testsupport::FindControl<QAction>(main, "ActionRedo");
        auto* bar = testsupport::FindControl<QToolBar>(main, "ctrlToolBar");
        if (undo && redo && bar) {
            undoEnabled = undo->isEnabled();
            redoEnabled = redo->isEnabled();
            QWidget* button = bar->widgetForAction(undo);
            toolButtonEnabled = button && button->isEnabled();
        }
        testsupport::SaveScreenshot(Dialog, QStringLiteral("zdm_first_start_assistant"));
        Dialog->reject();
    });
    ASSERT_TRUE(assistantShown);
    EXPECT_FALSE(undoEnabled);
    EXPECT_FALSE(toolButtonEnabled);
    EXPECT_FALSE(redoEnabled);
    MaintainUndo();
    main->ActionListUpdate();
    EXPECT_FALSE(testsupport::FindControl<QAction>(main, "ActionUndo")->isEnabled());

    // File > New of a colour keypad: the assistant over the new document,
    // with another orientation and theme chosen, leaves Undo disabled behind it.
    undoEnabled = toolButtonEnabled = redoEnabled = true;
    assistantShown = false;
    testsupport::OnModal<QDialog>([&](QDialog* Dialog) {
        assistantShown = Dialog->objectName() == QStringLiteral("frmNewTPConfig");
        if (auto* landscape = Dialog->findChild<QRadioButton*>(QStringLiteral("optLandscape"))) landscape->click();
        if (auto* theme = Dialog->findChild<QComboBox*>(QStringLiteral("cmbTheme")); theme && theme->count() > 1)
            theme->setCurrentIndex(1);
        // Read once the dialog's loop has been idle.
        QTimer::singleShot(50, Dialog, [&, Dialog] {
            auto* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
            QWidget* button = testsupport::FindControl<QToolBar>(main, "ctrlToolBar")->widgetForAction(undo);
            undoEnabled = undo->isEnabled();
            toolButtonEnabled = button && button->isEnabled();
            Dialog->reject();
        });
    });
    testsupport::FindControl<QAction>(main, "ActionNewPNC")->trigger();
    ASSERT_TRUE(assistantShown);
    EXPECT_FALSE(undoEnabled);
    EXPECT_FALSE(toolButtonEnabled);
}

} // namespace
