// The touch-panel page designer's surface on a real page view offscreen: one
// control per item stacked as the page's items are, limit warnings as the
// page box's tool tip, overlap frames, the property frames of the focused
// object (applet frames by class, the extender window), painting errors.
#include "tests/designer/touchpanel/PageDesignerFixture.h"
#include "designer/touchpanel/PNCFrm.h"

#include <QComboBox>
#include <QTextEdit>
#include <QStyle>

namespace {

// The designer controls of the page box from the lowest up (the focus frame left out).
QList<QWidget*> Stack(TPageTestWindow* w) {
    // Only QWidget children other than the focus frame are kept, in the order of PageBox's child
    // list, which these tests read as the stacking order from bottom to top.
    QList<QWidget*> result;
    for (QObject* child : w->PageBox->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget != w->FocusFrame()) result << widget;
    return result;
}

// Every pixel is compared with an exact opaque QColor(Qt::red), so a blended or partly transparent
// red does not count; an empty image gives false.
bool HasRed(const QImage& Image) {
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixelColor(x, y) == QColor(Qt::red)) return true;
    return false;
}

} // namespace

// An empty subclass that only names the suite; the window w, page, Doc(), Ctrl() and AddButton()
// all come from PageDesignerFixture.
class PageDesignerSurface : public PageDesignerFixture {};

TEST_F(PageDesignerSurface, PageBoxHasTheDisplaySizeAndOneControlPerItem) {
    // The page box matches the document's logical display size, not a size chosen by the designer.
    EXPECT_EQ(w->PageBox->size(), QSize(Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight()));
    EXPECT_TRUE(w->PageBox->isVisibleTo(w));
    TTouchPanelButton* a = AddButton(QRect(10, 10, 40, 30));
    // The volume box gets its bounds only after it is added, so the geometry check below shows
    // that its control follows a later SetBounds.
    TTouchPanelVolumeCtrl* v = page->AddNewVolumeCtrl();
    v->SetBounds(QRect(60, 10, 80, 20));
    ASSERT_TRUE(Ctrl(a));
    ASSERT_TRUE(Ctrl(v));
    EXPECT_EQ(Ctrl(a)->geometry(), QRect(10, 10, 40, 30));
    EXPECT_EQ(Ctrl(v)->geometry(), QRect(60, 10, 80, 20));
    // The mapping runs both ways: Ctrl() goes from item to control, and GetPageItemOfControl goes
    // from control back to item.
    EXPECT_EQ(w->GetPageItemOfControl(Ctrl(v)), v);
    EXPECT_EQ(w->PaintBoxPageHeader->toolTip(), QStringLiteral("Page Designer - ") + page->GetName());
    // An item that leaves the page takes its control with it.
    a->Delete();
    // After the delete, Ctrl(a) finds no control, and only the volume box's control remains, so
    // the count falls from 2 to 1.
    EXPECT_EQ(Ctrl(a), nullptr);
    EXPECT_EQ(w->ControlCount(), 1);
}

TEST_F(PageDesignerSurface, LimitWarningIsThePageBoxToolTipShownAtOnce) {
    // The test fills the page to exactly the limit and then adds one more, so the warning must
    // appear at maximum + 1 and not before.
    const int maximum = page->GetMaxButtons();
    {
        // Under the undo suspension the bulk adds record no undo steps; the scope ends before the
        // page is selected. Each button is a 4x4 cell in rows of 16, so i = 17 lands at (4, 4).
        TUndoSuspension building;
        for (int i = 0; i < maximum; ++i) page->AddNewButton()->SetBounds(QRect((i % 16) * 4, (i / 16) * 4, 4, 4));
    }
    w->SelectObject(page);
    // The lambda asks PageBox's current style each time it is called, so it sees any style change
    // the warning makes, not a value read once.
    const auto delay = [&] { return w->PageBox->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, w->PageBox); };
    EXPECT_EQ(w->PageBox->toolTip(), QString());
    // At the limit there is no warning, and 500 is the delay the test treats as normal.
    EXPECT_EQ(delay(), 500);
    // One button past the limit sets the warning text with %1 replaced by the maximum and drops
    // the wake-up delay to 0.
    TTouchPanelButton* extra = page->AddNewButton();
    EXPECT_EQ(w->PageBox->toolTip(),
              QStringLiteral("The maximum number of buttons per page is %1.").arg(maximum));
    EXPECT_EQ(delay(), 0);
    // The item controls answer the same delay (the pointer rests on them too).
    EXPECT_EQ(Ctrl(extra)->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, Ctrl(extra)), 0);
    // The items stay on the page; the warning goes with the extra one.
    EXPECT_EQ(page->GetAllButtonsCount(), maximum + 1);
    // Removing the extra button brings back both the empty tool tip and the 500 delay.
    extra->Delete();
    EXPECT_EQ(w->PageBox->toolTip(), QString());
    EXPECT_EQ(delay(), 500);
}

TEST_F(PageDesignerSurface, NewButtonOnButtonsKeepsTheControlsAndGoesOnTop) {
    TTouchPanelButton* a = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelButton* b = AddButton(QRect(20, 20, 40, 30));
    QWidget* ca = Ctrl(a);
    QWidget* cb = Ctrl(b);
    TTouchPanelButton* c = AddButton(QRect(30, 30, 40, 30));
    // Adding c must not rebuild the existing controls: a and b keep the same widget pointers.
    EXPECT_EQ(Ctrl(a), ca);
    EXPECT_EQ(Ctrl(b), cb);
    // Without the focus frame, the stack follows creation order, with the newest control on top.
    EXPECT_EQ(Stack(w), (QList<QWidget*>{ca, cb, Ctrl(c)}));
    // The focus frame stays above every control.
    EXPECT_EQ(w->PageBox->children().last(), w->FocusFrame());
}

TEST_F(PageDesignerSurface, NewStaticImageLiesLowest) {
    TTouchPanelButton* a = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelButton* b = AddButton(QRect(20, 20, 40, 30));
    // The static image is added after both buttons, yet it must end up below them.
    TTouchPanelImage* picture = Doc()->AddNewImage();
    picture->SetGraphic(SolidImage(50, 50, qRgb(0, 160, 0)));
    TTouchPanelStaticImage* image = page->AddNewStaticImage(picture);
    image->SetPosition(QPoint(5, 5));
    ASSERT_TRUE(Ctrl(image));
    const QList<QWidget*> stack = Stack(w);
    ASSERT_EQ(stack.size(), 3);
    EXPECT_EQ(stack.first(), Ctrl(image));
    EXPECT_EQ(stack.mid(1), (QList<QWidget*>{Ctrl(a), Ctrl(b)}));
    // The control's size comes from the 50x50 graphic, and its position from SetPosition.
    EXPECT_EQ(Ctrl(image)->geometry(), QRect(5, 5, 50, 50));
}

TEST_F(PageDesignerSurface, OverlapsShowRedOnTheOverlappingButtonsOnly) {
    TTouchPanelImage* picture = Doc()->AddNewImage();
    // The 120x120 image lies under both buttons, so the buttons overlap it as well as each other.
    picture->SetGraphic(SolidImage(120, 120, qRgb(0, 160, 0)));
    TTouchPanelStaticImage* image = page->AddNewStaticImage(picture);
    image->SetPosition(QPoint(0, 0));
    TTouchPanelButton* a = AddButton(QRect(20, 20, 40, 40));
    TTouchPanelButton* b = AddButton(QRect(40, 40, 40, 40));
    TTouchPanelButton* apart = AddButton(QRect(200, 20, 40, 40));
    // The overlap is (40, 40)-(59, 59): its corner in each control.
    const QImage ga = Ctrl(a)->grab().toImage();
    const QImage gb = Ctrl(b)->grab().toImage();
    // Button a starts at page (20, 20), so the overlap corner at (40, 40) is (20, 20) in a's
    // coordinates. For b, which starts at (40, 40), the same corner is (0, 0).
    EXPECT_EQ(ga.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(ga.pixelColor(39, 39), QColor(Qt::red));
    EXPECT_EQ(gb.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(gb.pixelColor(19, 19), QColor(Qt::red));
    // Inside the overlap frame nothing red.
    EXPECT_NE(ga.pixelColor(30, 30), QColor(Qt::red));
    // The image sits under both buttons, yet it shows no red; only the buttons draw the overlap
    // frame.
    EXPECT_FALSE(HasRed(Ctrl(image)->grab().toImage()));
    EXPECT_FALSE(HasRed(Ctrl(apart)->grab().toImage())); // the overlap lies outside it
}

TEST_F(PageDesignerSurface, FocusChoosesTheFrameAndPlacesTheFocusFrame) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(60, 10, 80, 20));
    struct TCase {
        const char* Name;
        QWidget* Control;
        QWidget* Frame;
        bool FrameShown;
        QRect FrameRect;
    };
    // The "nothing" case focuses null: the page frame still shows, the focus frame hides, and its
    // rect is not checked.
    const TCase cases[] = {
        {"button", Ctrl(button), w->ButtonFrame, true, QRect(10, 10, 40, 30)},
        {"volume box", Ctrl(volume), w->VolumeBoxPropertiesFrame, true, QRect(60, 10, 80, 20)},
        {"page box", w->PageBox, w->PagePropertiesFrame, true, w->PageBox->rect()},
        {"nothing", nullptr, w->PagePropertiesFrame, false, QRect()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        w->FocusDesignerControl(c.Control);
        EXPECT_EQ(w->FocusedCtrl(), c.Control);
        // In each case exactly one of the three property frames may be visible; the object name
        // goes into the failure message.
        for (QWidget* frame : {w->PagePropertiesFrame, w->ButtonFrame, w->VolumeBoxPropertiesFrame})
            EXPECT_EQ(frame->isVisibleTo(w), frame == c.Frame) << frame->objectName().toStdString();
        EXPECT_EQ(w->FocusFrame()->isVisibleTo(w), c.FrameShown);
        if (c.FrameShown) {
            EXPECT_EQ(w->FocusFrame()->FrameRect(), c.FrameRect);
        }
    }
}

TEST_F(PageDesignerSurface, AppletFrameIsSharedByClassReplacedForAnotherKeptWithoutApplet) {
    // a1 and a2 share applet class A, b is class B, and empty is given a null applet.
    TTouchPanelAppletContainer* a1 = AddApplet(TPageTestAppletA::StaticClass(), QRect(0, 0, 60, 40));
    TTouchPanelAppletContainer* a2 = AddApplet(TPageTestAppletA::StaticClass(), QRect(0, 60, 60, 40));
    TTouchPanelAppletContainer* b = AddApplet(TPageTestAppletB::StaticClass(), QRect(0, 120, 60, 40));
    TTouchPanelAppletContainer* empty = page->AddNewAppletContainer(static_cast<TTouchPanelApplet*>(nullptr));
    empty->SetBounds(QRect(100, 0, 40, 40));

    w->FocusDesignerControl(Ctrl(a1));
    // A QPointer turns null when the frame is deleted, which lets the test see below whether the
    // frame was destroyed.
    QPointer<QWidget> first = w->AppletPropertyFrame();
    ASSERT_TRUE(qobject_cast<TPageTestFrameA*>(first));
    EXPECT_TRUE(first->isVisibleTo(w));
    EXPECT_FALSE(w->PagePropertiesFrame->isVisibleTo(w));
    // At first the class-A frame is bound to a1's applet.
    EXPECT_EQ(qobject_cast<TPageTestFrameA*>(first.data())->GetApplet(), a1->GetApplet());

    w->FocusDesignerControl(Ctrl(a2));
    // A second container of the same class reuses the same frame object and rebinds it to a2.
    EXPECT_EQ(w->AppletPropertyFrame(), first.data());
    EXPECT_EQ(qobject_cast<TPageTestFrameA*>(first.data())->GetAppletContainer(), a2);

    w->FocusDesignerControl(Ctrl(b));
    // Switching to class B deletes the class-A frame, and a new class-B frame takes its place.
    EXPECT_TRUE(first.isNull());
    auto* second = qobject_cast<TPageTestFrameB*>(w->AppletPropertyFrame());
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isVisibleTo(w));
    EXPECT_EQ(second->GetTouchPanel(), Doc());

    // A container without applet keeps the frame shown.
    w->FocusDesignerControl(Ctrl(empty));
    EXPECT_EQ(w->AppletPropertyFrame(), second);
    EXPECT_TRUE(second->isVisibleTo(w));
    EXPECT_EQ(w->FocusedCtrl(), Ctrl(empty));
    // The page box shows the page's frame again.
    w->FocusDesignerControl(w->PageBox);
    EXPECT_FALSE(second->isVisibleTo(w));
    EXPECT_TRUE(w->PagePropertiesFrame->isVisibleTo(w));
}

TEST_F(PageDesignerSurface, ButtonOfAPageWithAnExtendingAppletShowsTheExtenderWindow) {
    AddApplet(TPageTestAppletA::StaticClass(), QRect(0, 0, 60, 40));
    TTouchPanelButton* button = AddButton(QRect(100, 10, 40, 30));
    // Having an applet of class A on the page gives the new button an extender.
    ASSERT_TRUE(button->GetExtender());
    w->FocusDesignerControl(Ctrl(button));
    auto* window = qobject_cast<TPageTestExtenderWindow*>(w->PageItemExtenderProperties());
    ASSERT_TRUE(window);
    // The extender properties open as a window of their own, so isVisible is checked and not
    // isVisibleTo(w). The button frame shows beside it.
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->GetPageItem(), button);
    EXPECT_TRUE(w->ButtonFrame->isVisibleTo(w));
    w->FocusDesignerControl(w->PageBox);
    // Focusing the page box hides the extender window again.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(PageDesignerSurface, PageFrameShowsTheZoneTypeAndHomeFlag) {
    page->SetZone(40);
    // Zone -1 shows as "(none)", so the combo index is the zone plus one: zone 40 is index 41.
    // With zone 40 the test expects the amp-zone option to be disabled.
    EXPECT_EQ(w->cmbPageZone->currentIndex(), 41);
    EXPECT_FALSE(w->optPageAmpZone->isEnabled());
    page->SetZone(-1);
    EXPECT_EQ(w->cmbPageZone->currentText(), QStringLiteral("(none)"));
    page->SetZone(3);
    // With zone 3 and the preamp zone type, the preamp option is both enabled and checked.
    page->SetZoneType(PreampZone);
    EXPECT_TRUE(w->optPagePreampZone->isEnabled());
    EXPECT_TRUE(w->optPagePreampZone->isChecked());
    // The home-page box mirrors the page's flag, whatever that flag is.
    EXPECT_EQ(w->optHomePage->isChecked(), page->GetHomePage());
    // The action boxes are there for the action-box widget to fill.
    for (const char* name : {"PaintBoxLoadAction", "PaintBoxLoadSound", "PaintBoxShortPress", "PaintBoxLongPress",
                             "PaintBoxRelease", "PaintBoxButtonSound"})
        EXPECT_TRUE(w->findChild<QWidget*>(QString::fromLatin1(name))) << name;
}

TEST_F(PageDesignerSurface, ItemWhoseDrawingFailsStaysBlankWithOneDebugLine) {
    TTouchPanelButton* good = AddButton(QRect(80, 10, 40, 30));
    // The failing button is built directly with the page as owner and added to Items under undo
    // suspension. It is then selected so the designer has a control for it.
    auto* failing = new TPageTestFailingButton(page);
    {
        TUndoSuspension building;
        failing->SetBounds(QRect(10, 10, 40, 30));
        page->Items().Add(failing);
    }
    w->SelectObject(page);
    ASSERT_TRUE(Ctrl(failing));
    // The log is cleared so that only messages from the grab below are counted.
    mDebug.clear();
    const QImage shot = Ctrl(failing)->grab().toImage();
    // One failed paint gives exactly one debug line, naming the exception and the paint method.
    ASSERT_EQ(mDebug.size(), 1);
    EXPECT_EQ(mDebug[0], QStringLiteral("EConvertError in TfrmTouchPanel.PageItemPaint: no picture"));
    // As a widget of the page box that paints nothing.
    QWidget probe(w->PageBox);
    // The probe is a child of PageBox with the same geometry and paints nothing, so its grab is
    // the blank background the failing control should match.
    probe.setGeometry(Ctrl(failing)->geometry());
    EXPECT_EQ(shot, probe.grab().toImage());
    // The good button's grab differs from the blank one, which shows that the equality check above
    // can actually fail.
    EXPECT_NE(Ctrl(good)->grab().toImage(), probe.grab().toImage());
    // The other items paint normally.
    mDebug.clear();
    Ctrl(good)->grab();
    EXPECT_TRUE(mDebug.isEmpty());
}

TEST_F(PageDesignerSurface, ScreenshotOfAPageWithItemsAndSelectionHandles) {
    TTouchPanelImage* picture = Doc()->AddNewImage();
    // The background image covers the whole display, so the screenshot shows the items against a
    // known colour.
    picture->SetGraphic(SolidImage(Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight(), qRgb(30, 40, 90)));
    page->AddNewStaticImage(picture);
    TTouchPanelButton* a = AddButton(QRect(20, 20, 60, 40));
    TTouchPanelButton* b = AddButton(QRect(60, 50, 60, 40));
    AddApplet(TPageTestAppletA::StaticClass(), QRect(140, 20, 100, 80));
    // A plain click on a and then a shift-click on b build a selection of two.
    Mouse(Ctrl(a), QEvent::MouseButtonPress, QPoint(5, 5));
    Mouse(Ctrl(a), QEvent::MouseButtonRelease, QPoint(5, 5));
    Mouse(Ctrl(b), QEvent::MouseButtonPress, QPoint(5, 5), Qt::ShiftModifier);
    Mouse(Ctrl(b), QEvent::MouseButtonRelease, QPoint(5, 5), Qt::ShiftModifier);
    ASSERT_EQ(w->SelectedItems().size(), 2);
    // The handle at the selected control's top left corner.
    EXPECT_EQ(Ctrl(a)->grab().toImage().pixelColor(3, 3), QColor(Qt::blue));
    // Pending events are processed so that repaints are done before the screenshot.
    QApplication::processEvents();
    EXPECT_TRUE(testsupport::SaveScreenshot(w->PanelPageProperties, QStringLiteral("page_designer_selection")));
}


// A second suite on the same fixture.
class OutsideFaultsWindow : public PageDesignerFixture {};

// A new configuration's home page shows as the panel's screen at the
// logical display size, black with an outline, although it holds no item;
// in both touch-panel designers. Screenshots of both.
TEST_F(OutsideFaultsWindow, NewConfigurationsShowTheirEmptyHomePage) {
    // The amplifier designer gets its own host at 1000x760 and is shown, so its widgets have real
    // geometry.
    auto vxHost = std::make_unique<TDesignerTestHost>();
    vxHost->resize(1000, 760);
    auto* vx = new zdm::TfrmVX_620MV_GUI(vxHost.get());
    vx->setGeometry(0, 0, 1000, 760);
    vxHost->show();
    // After Clear, the test expects the panel's page 0 to be an empty TTouchPanelPage.
    vx->TouchPanel()->Clear();
    auto* vxPage = qobject_cast<TTouchPanelPage*>(vx->TouchPanel()->GetPage(0));
    ASSERT_TRUE(vxPage);
    vx->SelectObject(vxPage);
    // The update timer is stopped and its handler called once, so the update runs at a known point
    // and not on a timer.
    vx->TimerUpdate->stop();
    vx->TimerUpdateTimer();

    const struct {
        const char* name;
        zdm::TfrmTouchPanel* window;
        TTouchPanelPage* page;
    } rows[] = {{"colour keypad", w, page}, {"amplifier display", vx, vxPage}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The check has to hold for a page with no items at all.
        ASSERT_EQ(row.page->GetItemCount(), 0) << "a new page holds nothing";
        TTouchPanel* doc = row.window->TouchPanel();
        const QSize display(doc->GetLogicalDisplayWidth(), doc->GetLogicalDisplayHeight());
        ASSERT_FALSE(display.isEmpty());
        QWidget* box = row.window->PageBox;
        EXPECT_TRUE(box->isVisibleTo(row.window));
        EXPECT_EQ(box->size(), display);
        const QImage shot = box->grab().toImage();
        ASSERT_EQ(shot.size(), display);
        // The centre of the page must be black and both opposite corners grey (0x80), which is the
        // outline.
        EXPECT_EQ(shot.pixel(display.width() / 2, display.height() / 2), qRgb(0, 0, 0));
        EXPECT_EQ(shot.pixel(0, 0), qRgb(0x80, 0x80, 0x80));
        EXPECT_EQ(shot.pixel(display.width() - 1, display.height() - 1), qRgb(0x80, 0x80, 0x80));
        // Spaces in the row name become hyphens, so "colour keypad" is saved as
        // new-colour-keypad-home-page.png.
        row.window->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/new-%1-home-page.png")
                                    .arg(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
    }
    // The amplifier designer's document is marked as not needing saving before the test ends.
    vx->TouchPanel()->SetNeedsSaving(false);
}

// Every new text image of the page designer runs the one text image dialog,
// so the second starts with the font the first one chose (not "Sans Serif"
// 9). Screenshot of the second run.
TEST_F(OutsideFaultsWindow, NewTextImagesKeepTheLastFont) {
    QFont chosen(QStringLiteral("DejaVu Serif"));
    chosen.setPointSize(21);
    chosen.setBold(true);
    QList<zdm::TfrmTextImage*> dialogs;
    QList<QFont> startFonts;
    // Whenever the font dialog opens, this script sets the chosen font and marks the dialog as
    // accepted.
    mScript.Font = [&](QFontDialog& d) {
        d.setCurrentFont(chosen);
        d.setResult(QDialog::Accepted);
    };
    // Each run of the text image dialog records the dialog and the font it starts with. Only the
    // first run opens the font dialog, the two runs get different texts, and the second run is
    // saved as a screenshot.
    mScript.Text = [&](zdm::TfrmTextImage& d) {
        dialogs << &d;
        startFonts << d.GetTextFont();
        if (dialogs.size() == 1) Click(&d, "btnFont");
        testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(QStringLiteral("Text %1").arg(dialogs.size()));
        if (dialogs.size() == 2) d.grab().save(QStringLiteral(TAVEX_SHOT_DIR "/second-text-image.png"));
        Click(&d, "btnOK");
    };
    for (int i = 0; i < 2; ++i) {
        // The popup point is a page-box point mapped to global coordinates, at x 10 and then 50,
        // so the two text images are placed apart.
        w->SetPopupMenuPoint(w->PageBox->mapToGlobal(QPoint(10 + 40 * i, 10)));
        w->mnuPopupCreateTextImageClick();
    }
    ASSERT_EQ(dialogs.size(), 2);
    // The same dialog pointer both times shows that one dialog is reused.
    EXPECT_EQ(dialogs[0], dialogs[1]) << "one dialog for the run";
    // The second run starts with the family, size and bold weight chosen in the first run.
    EXPECT_EQ(startFonts[1].family(), chosen.family());
    EXPECT_EQ(startFonts[1].pointSize(), 21);
    EXPECT_TRUE(startFonts[1].bold());
    EXPECT_EQ(page->GetItemCount(), 2);
}
