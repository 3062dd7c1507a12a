// Windows of the panel package, offscreen: the applet property frame, the
// font dialog with the character subsets, the background adjuster and the
// simulator, each answered through the modal seam.
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/WidgetSupport.h"

#include "model/ZDMUndo.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "panelkit/widgets/PageItemExtenderProperties.h"
#include "panelkit/widgets/SimulatorFrm.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/DialogTitle.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QRadioButton>
#include <QTest>

namespace {

using testsupport::FindControl;

// Each test may replace the process-wide modal runner. SetUp saves the current runner and TearDown
// restores it, so a replacement never reaches the next test.
class PanelWindowTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mRunner = platform::GetModalRunner();
    }
    void TearDown() override {
        platform::SetModalRunner(mRunner);
        PanelFixture::TearDown();
    }
    platform::ModalRunner mRunner;
};

using AppletFrame = PanelWindowTest;
using ExtendedChars = PanelWindowTest;
using AdjustBackground = PanelWindowTest;
using PanelSimulator = PanelWindowTest;

// A property frame is filled once the document and applet are set. The font list has two entries,
// with "Title" at index 1 selected. The device list starts with "(none)", followed by the panel's
// two devices, and "Player" is selected.
TEST_F(AppletFrame, ListsTheDocumentsFontsAndDevicesAndSetsTheChosenDeviceUndoably) {
    auto panel = MakePanel();
    TTouchPanelApplet* applet = panel->GetApplet(0);
    TFrameAppProperties frame;
    IAppletPropertyEditor* editor = qobject_cast<IAppletPropertyEditor*>(&frame);
    ASSERT_TRUE(editor);
    editor->SetDocument(panel.get());
    editor->SetApplet(applet);
    auto* fonts = FindControl<QComboBox>(&frame, "cmbFont");
    auto* devices = FindControl<QComboBox>(&frame, "cmbDevice");
    ASSERT_EQ(fonts->count(), 2);
    EXPECT_EQ(fonts->itemText(1), QStringLiteral("Title"));
    EXPECT_EQ(fonts->currentIndex(), 1);
    ASSERT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->itemText(0), QStringLiteral("(none)"));
    EXPECT_EQ(devices->currentText(), QStringLiteral("Player"));
    testsupport::SaveScreenshot(&frame, QStringLiteral("AppletFrame"));

    // Index 1 is the first entry after "(none)", so it selects device 0. Reverting the recorded
    // step restores device 1, the applet's device before the change.
    MaintainUndo();
    devices->setCurrentIndex(1);
    EXPECT_EQ(applet->GetDevice().Get(), panel->GetDevice(0));
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(applet->GetDevice().Get(), panel->GetDevice(1));

    // The colour swatches choose through the shared colour dialog, when set.
    auto* textSwatch = FindControl<QFrame>(&frame, "ShapeTextColour");
    // The frame is shown so that clicks reach the swatch widget.
    frame.show();
    int runs = 0;
    // The runner counts each modal dialog it is given and, for a colour dialog, picks red 0x12,
    // green 0x34, blue 0x56 before accepting.
    platform::SetModalRunner([&](QDialog& d) {
        ++runs;
        if (auto* colours = qobject_cast<QColorDialog*>(&d)) colours->setCurrentColor(QColor(0x12, 0x34, 0x56));
        return int(QDialog::Accepted);
    });
    const TColor before = applet->GetTextColour();
    QTest::mouseClick(textSwatch, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(runs, 0) << "no shared colour dialog: nothing opens";
    EXPECT_EQ(applet->GetTextColour(), before);
    QColorDialog colours;
    // ColorDialog is global and the dialog is local, so the pointer is cleared straight after the
    // click and never outlives the object.
    ColorDialog = &colours;
    QTest::mouseClick(textSwatch, Qt::LeftButton, {}, QPoint(2, 2));
    ColorDialog = nullptr;
    EXPECT_EQ(runs, 1);
    // The chosen red 0x12, green 0x34, blue 0x56 is stored as TColor 0x563412, with red in the
    // lowest byte.
    EXPECT_EQ(applet->GetTextColour(), TColor(0x563412));

    // The display keypad's frame shows only the device list, even with the same document and
    // applet.
    TFrameAppPropertiesPND pnd;
    pnd.SetDocument(panel.get());
    pnd.SetApplet(applet);
    pnd.show();
    EXPECT_FALSE(FindControl<QComboBox>(&pnd, "cmbFont")->isVisible()) << "the display keypad chooses the device only";
    EXPECT_TRUE(FindControl<QComboBox>(&pnd, "cmbDevice")->isVisible());
}

// The cancelled case runs first, so its subsets 0x0005 and its changed font must not stick. The
// final checks see only the accepted case: subsets 0x4009 and an 18-point font.
TEST_F(ExtendedChars, TheFontDialogAnsweredThroughTheSeamGivesTheChosenFontAndSubsets) {
    auto panel = MakePanel();
    TTouchPanelFont* font = panel->GetFont(0);
    const QFont before = font->GetFont();
    struct Case {
        const char* what;
        bool accept;
        uint16_t subsets;
    };
    const Case cases[] = {{"cancel", false, 0x0005}, {"ok", true, 0x4009}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The runner captures the loop's case by reference and is replaced on each pass, so each
        // EditFont call sees its own case.
        platform::SetModalRunner([&](QDialog& dialog) {
            auto* chars = qobject_cast<TfrmExtendedChars*>(&dialog);
            EXPECT_TRUE(chars);
            if (!chars) return int(QDialog::Rejected);
            QFontDialog* fontDialog = chars->GetFontDialog();
            EXPECT_EQ(fontDialog->parentWidget(), chars) << "the font dialog is inside, not beside";
            QFont chosen = fontDialog->currentFont();
            chosen.setPointSize(18);
            fontDialog->setCurrentFont(chosen);
            chars->SetCharSubsets(c.subsets);
            testsupport::SaveScreenshot(chars, QStringLiteral("ExtendedChars"));
            return int(c.accept ? QDialog::Accepted : QDialog::Rejected);
        });
        // EditFont's result follows the dialog's answer: false after Rejected and true after
        // Accepted.
        EXPECT_EQ(TfrmExtendedChars::EditFont(font), c.accept);
    }
    EXPECT_EQ(font->GetCharSubsets(), 0x4009);
    EXPECT_NE(font->GetFont(), before);
    EXPECT_EQ(font->GetFont().pointSize(), 18);
}

// The target is 320 by 240. Cropping 400x300 gives 320x240, and scaling 640x480 gives 320x240.
// Scaling 400x200 with the flag keeps the aspect (400/320 = 1.25, 200/1.25 = 160) and gives
// 320x160, while without the flag it is stretched to 320x240. Cancelling leaves 400x300.
TEST_F(AdjustBackground, CropAndScaleGiveTheTargetSizeAndCancelChangesNothing) {
    auto panel = MakePanel();
    TTouchPanelImage* image = panel->AddNewImage();
    struct Case {
        const char* way;
        QSize picture;
        bool flag;
        bool accept;
        QSize result;
    };
    const Case cases[] = {
        {"optCrop", {400, 300}, false, true, {320, 240}},
        {"optScale", {640, 480}, false, true, {320, 240}},
        {"optScale", {400, 200}, true, true, {320, 160}}, // fitted, smaller allowed
        {"optScale", {400, 200}, false, true, {320, 240}},
        {"optCrop", {400, 300}, false, false, {400, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.way) + (c.accept ? " ok" : " cancel"));
        {
            // Setting the picture under a suspension records no step, so the revert below returns
            // to exactly this picture.
            TUndoSuspension suspension;
            image->SetGraphic(SolidImage(c.picture.width(), c.picture.height(), 0xFF336699));
        }
        platform::SetModalRunner([&](QDialog& dialog) {
            FindControl<QRadioButton>(&dialog, c.way)->setChecked(true);
            testsupport::SaveScreenshot(&dialog, QStringLiteral("AdjustBackground"));
            return int(c.accept ? QDialog::Accepted : QDialog::Rejected);
        });
        TfrmAdjustBackground window;
        MaintainUndo();
        EXPECT_EQ(window.AdjustImage(image, 320, 240, c.flag), c.accept);
        EXPECT_EQ(QSize(image->GetWidth(), image->GetHeight()), c.result);
        // After an accepted case, a single revert restores the original size, which shows the
        // adjustment is one step.
        if (c.accept) {
            MaintainUndo();
            Undo->Revert();
            EXPECT_EQ(QSize(image->GetWidth(), image->GetHeight()), c.picture) << "one undo step";
        }
    }
    // These checks run after all five cases, including the fitted case with the flag set.
    EXPECT_EQ(panel->GetScreenWidth(), 320);
    EXPECT_EQ(panel->GetScreenHeight(), 240);
    EXPECT_FALSE(panel->GetScreenFlag());
}

// Home holds a link at 10,10 sized 60x40 that opens Rooms on a short press. Rooms holds a
// previous-page button at 200,150 sized 50x50.
TEST_F(PanelSimulator, AClickOnAPageButtonShowsThatPageAndThePreviousPageButtonReturns) {
    auto panel = MakePanel();
    // The suspension spans the whole test, so building the pages records no undo steps.
    TUndoSuspension suspension;
    auto* home = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
    home->SetName(QStringLiteral("Home"));
    home->SetHomePage(true);
    auto* rooms = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
    rooms->SetName(QStringLiteral("Rooms"));
    TTouchPanelButton* link = home->AddNewButton();
    link->SetBounds({10, 10, 60, 40});
    link->SetObjectReference(ort_ShortPress, rooms);
    TTouchPanelButton* back = rooms->AddNewButton();
    back->SetBounds({200, 150, 50, 50});
    back->SetTavexButtonClass(TTouchPanelButton::PreviousPageClass);

    QList<QString> shown;
    // The whole simulation runs inside the modal runner. The current page's name is recorded at
    // the start and after each click.
    platform::SetModalRunner([&](QDialog& dialog) {
        auto* simulator = qobject_cast<TfrmSimulator*>(&dialog);
        EXPECT_TRUE(simulator);
        if (!simulator) return int(QDialog::Rejected);
        dialog.show();
        // The display's size, in a window as wide as its title; the display centred.
        EXPECT_EQ(dialog.height(), 240);
        // The width is the larger of the display's 320 and the title's width. For example, a
        // 400-pixel title gives a window 400 wide.
        EXPECT_EQ(dialog.width(), std::max(320, platform::TitleWidth(dialog, dialog.windowTitle())));
        const QPoint origin = simulator->DisplayOrigin();
        // The display is centred across the width, so with a 400-wide window the origin is (40,
        // 0).
        EXPECT_EQ(origin, QPoint((dialog.width() - 320) / 2, 0));
        shown << simulator->GetCurrentPage()->GetName();
        // The point 300,5 lies outside the link's 10..70 by 10..50, so the page stays on Home.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, origin + QPoint(300, 5)); // nothing there
        shown << simulator->GetCurrentPage()->GetName();
        // The point 30,30 lies inside the link, so the simulator shows Rooms.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, origin + QPoint(30, 30));
        shown << simulator->GetCurrentPage()->GetName();
        testsupport::SaveScreenshot(&dialog, QStringLiteral("PanelSimulator"));
        // The point 220,170 lies inside the back button's 200..250 by 150..200, so the simulator
        // returns to Home, the page shown before Rooms.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, origin + QPoint(220, 170));
        shown << simulator->GetCurrentPage()->GetName();
        return int(QDialog::Rejected);
    });
    TfrmSimulator simulator;
    simulator.SimulateTouchPanel(panel.get());
    EXPECT_EQ(shown, (QList<QString>{"Home", "Home", "Rooms", "Home"}));
}

// An extender-properties window class names its extender class.
class TTestExtenderWindow : public TPageItemExtenderProperties {
    Q_OBJECT
    Q_CLASSINFO("ExtenderClass", "{1B2C3D4E-5F60-4718-89A0-B1C2D3E4F506}")
public:
    using TPageItemExtenderProperties::TPageItemExtenderProperties;
};

// The extender class is read from the class's meta-object alone. The class-info GUID resolves to
// the placeholder extender, and the base class, which has no such entry, gives null. An instance
// reports the same class but has no extender object.
TEST_F(AppletFrame, AnExtenderWindowNamesItsExtenderClassWithoutBeingCreated) {
    EXPECT_EQ(ExtenderClassOfPropertiesClass(&TTestExtenderWindow::staticMetaObject),
              TPlaceholderPageItemExtender::StaticClass());
    EXPECT_EQ(ExtenderClassOfPropertiesClass(&TPageItemExtenderProperties::staticMetaObject), nullptr);
    TTestExtenderWindow window;
    EXPECT_EQ(window.GetExtenderClass(), ExtenderClassOfPropertiesClass(window.metaObject()));
    EXPECT_EQ(window.GetExtender(), nullptr);
}

} // namespace

#include "PanelWindowTests.moc"
