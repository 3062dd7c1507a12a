// Editing on the touch-panel page designer, driven by mouse and key events on
// a real page view offscreen: the grid, moving and resizing with the focus
// frame as rubber band, selecting, the arrow keys, copy, cut and delete,
// placing new items, the queued text-image edit, and a full-screen item
// dropped on the resources list.
#include "tests/designer/touchpanel/PageDesignerFixture.h"

#include "model/widgets/ZDMDrag.h"
#include "panelkit/PanelSettings.h"

#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using zdm::GridSizeFromText;
using zdm::PageItemSizingCursor;
using zdm::SnapToGridValue;

TEST(PageEditingGrid, SnapsToTheNearestStepAndReadsTheGridText) {
    const struct {
        int Value, Snapped;
    } snaps[] = {{5, 4}, {6, 8}, {2, 4}, {1, 0}, {-5, 0}, {-6, -4}, {0, 0}, {8, 8}};
    for (const auto& c : snaps) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(SnapToGridValue(c.Value, 4), c.Snapped);
    }
    const struct {
        const char* Text;
        int Grid;
    } grids[] = {{"4", 4}, {"abc", 4}, {"", 4}, {"0", 1}, {"-3", 1}, {" 10 ", 10}};
    for (const auto& c : grids) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(GridSizeFromText(QString::fromLatin1(c.Text)), c.Grid);
    }
}

TEST(PageEditingGrid, CursorOfAnAppletContainerFollowsTheEdgeUnderThePointer) {
    // A 40 × 30 control.
    const struct {
        int X, Y;
        Qt::CursorShape Cursor;
    } probes[] = {
        {0, 0, Qt::SizeFDiagCursor},  {39, 29, Qt::SizeFDiagCursor}, {4, 29, Qt::SizeBDiagCursor},
        {39, 4, Qt::SizeBDiagCursor}, {20, 15, Qt::ArrowCursor},     {20, 0, Qt::SizeVerCursor},
        {20, 29, Qt::SizeVerCursor},  {0, 15, Qt::SizeHorCursor},    {39, 15, Qt::SizeHorCursor},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(testing::Message() << p.X << "," << p.Y);
        EXPECT_EQ(PageItemSizingCursor(p.X, p.Y, 40, 30), p.Cursor);
    }
}

class PageEditing : public PageDesignerFixture {};

TEST_F(PageEditing, DraggingMovesByGridStepsAtTheReleaseOnly) {
    const struct {
        int Dx;
        int Moved;
    } cases[] = {{5, 4}, {6, 8}, {-5, -4}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Dx);
        TTouchPanelButton* button = AddButton(QRect(40, 40, 40, 30));
        QWidget* control = Ctrl(button);
        Mouse(control, QEvent::MouseButtonPress, QPoint(10, 10));
        EXPECT_EQ(w->ActionAbortDrag->shortcut(), QKeySequence(Qt::Key_Escape));
        Mouse(control, QEvent::MouseMove, QPoint(10 + c.Dx, 10));
        // Only the rubber band moves.
        EXPECT_EQ(button->GetPosition(), QPoint(40, 40));
        EXPECT_EQ(w->FocusFrame()->FrameRect(), QRect(40 + c.Moved, 40, 40, 30));
        Mouse(control, QEvent::MouseButtonRelease, QPoint(10 + c.Dx, 10));
        EXPECT_EQ(button->GetPosition(), QPoint(40 + c.Moved, 40));
        EXPECT_EQ(Ctrl(button)->pos(), QPoint(40 + c.Moved, 40));
        EXPECT_EQ(w->PageClickPos(), QPoint(-1, -1));
        EXPECT_TRUE(w->ActionAbortDrag->shortcut().isEmpty());
        button->Delete();
    }
}

TEST_F(PageEditing, EscBeforeTheReleaseLeavesTheItemWithNoUndoEntry) {
    TTouchPanelButton* button = AddButton(QRect(40, 40, 40, 30));
    QWidget* control = Ctrl(button);
    const uint64_t mark = UndoMark();
    Mouse(control, QEvent::MouseButtonPress, QPoint(10, 10));
    Mouse(control, QEvent::MouseMove, QPoint(30, 22));
    EXPECT_EQ(w->FocusFrame()->FrameRect().topLeft(), QPoint(60, 52));
    FocusPageBox();
    QTest::keyClick(w->PageBox, Qt::Key_Escape);
    EXPECT_EQ(w->PageClickPos(), QPoint(-1, -1));
    EXPECT_EQ(w->FocusFrame()->FrameRect(), QRect(40, 40, 40, 30));
    Mouse(control, QEvent::MouseButtonRelease, QPoint(30, 22));
    EXPECT_EQ(button->GetPosition(), QPoint(40, 40));
    EXPECT_EQ(UndoMark(), mark);
}

TEST_F(PageEditing, AppletContainerResizesOnTheGridWithinItsLimits) {
    TTouchPanelAppletContainer* container = AddApplet(TPageTestAppletA::StaticClass(), QRect(40, 40, 40, 32));
    QWidget* control = Ctrl(container);
    // The cursor follows the edge under the pointer while no button is down.
    Hover(control, QPoint(39, 16));
    EXPECT_EQ(control->cursor().shape(), Qt::SizeHorCursor);
    Hover(control, QPoint(20, 16));
    EXPECT_EQ(control->cursor().shape(), Qt::ArrowCursor);
    Hover(control, QPoint(0, 0));
    EXPECT_EQ(control->cursor().shape(), Qt::SizeFDiagCursor);

    // From the right edge to a width of 2: the least width is 4.
    Hover(control, QPoint(39, 16));
    DragControl(control, QPoint(39, 16), {QPoint(20, 16), QPoint(1, 16)});
    EXPECT_EQ(container->GetBounds(), QRect(40, 40, 4, 32));

    // From the left edge past the page's left border: left 0, right edge kept.
    container->SetBounds(QRect(40, 40, 40, 32));
    control = Ctrl(container);
    Hover(control, QPoint(0, 16));
    EXPECT_EQ(control->cursor().shape(), Qt::SizeHorCursor);
    DragControl(control, QPoint(0, 16), {QPoint(-70, 16)});
    EXPECT_EQ(container->GetBounds(), QRect(0, 40, 80, 32));
    EXPECT_EQ(Ctrl(container)->geometry(), QRect(0, 40, 80, 32));
}

TEST_F(PageEditing, ShiftClickSelectsAPlainPressKeepsAPageClickClears) {
    TTouchPanelButton* a = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelButton* b = AddButton(QRect(80, 10, 40, 30));
    TTouchPanelButton* c = AddButton(QRect(150, 10, 40, 30));
    MouseClick(Ctrl(a), QPoint(5, 5));
    EXPECT_TRUE(w->SelectedItems().isEmpty());
    EXPECT_EQ(w->GetFocusedItem(), a);
    // Shift on a second item while one is focused and none is selected: both.
    MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{a, b}));
    EXPECT_EQ(Ctrl(a)->grab().toImage().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_EQ(Ctrl(b)->grab().toImage().pixelColor(36, 26), QColor(Qt::blue));
    EXPECT_NE(Ctrl(c)->grab().toImage().pixelColor(3, 3), QColor(Qt::blue));
    // A plain press on a selected item keeps the selection.
    MouseClick(Ctrl(a), QPoint(5, 5));
    EXPECT_EQ(w->SelectedItems().size(), 2);
    // Shift on a selected item takes it out again.
    MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{a}));
    // A plain press on an unselected item, then a click on the page, clear it.
    MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
    MouseClick(Ctrl(c), QPoint(5, 5));
    EXPECT_TRUE(w->SelectedItems().isEmpty());
    MouseClick(Ctrl(a), QPoint(5, 5));
    MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
    MouseClick(w->PageBox, QPoint(w->PageBox->width() - 2, w->PageBox->height() - 2));
    EXPECT_TRUE(w->SelectedItems().isEmpty());
    EXPECT_EQ(w->GetFocusedItem(), nullptr);
}

TEST_F(PageEditing, MouseMoveOfASelectionMovesAllByTheSameOffset) {
    TTouchPanelButton* a = AddButton(QRect(20, 20, 40, 30));
    TTouchPanelButton* b = AddButton(QRect(100, 20, 40, 30));
    MouseClick(Ctrl(a), QPoint(5, 5));
    MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
    DragControl(Ctrl(b), QPoint(5, 5), {QPoint(13, 21)});
    EXPECT_EQ(a->GetPosition(), QPoint(28, 36));
    EXPECT_EQ(b->GetPosition(), QPoint(108, 36));
    // The temporary group is gone again.
    EXPECT_EQ(page->GetItemCount(), 2);
}

class PageEditingKeys : public PageEditing {
protected:
    // Three selected buttons, the last ending 2 pixels before the page's right edge.
    void SelectThree() {
        const int right = Doc()->GetLogicalDisplayWidth();
        a = AddButton(QRect(40, 40, 40, 30));
        b = AddButton(QRect(100, 40, 40, 30));
        c = AddButton(QRect(right - 42, 40, 40, 30));
        MouseClick(Ctrl(a), QPoint(5, 5));
        MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
        MouseClick(Ctrl(c), QPoint(5, 5), Qt::ShiftModifier);
        ASSERT_EQ(w->SelectedItems().size(), 3);
        MaintainUndo();
    }
    QList<QPoint> Positions() const { return {a->GetPosition(), b->GetPosition(), c->GetPosition()}; }
    TTouchPanelButton *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(PageEditingKeys, RightMovesTheSelectionByTheOffsetTheGroupAcceptsAndOneUndoRestoresIt) {
    SelectThree();
    const QList<QPoint> before = Positions();
    FocusPageBox();
    ASSERT_TRUE(w->PageBox->hasFocus());
    QTest::keyClick(w->PageBox, Qt::Key_Right);
    // The focused item would move further; the group stops at the page's edge after 2.
    EXPECT_EQ(Positions(), (QList<QPoint>{before[0] + QPoint(2, 0), before[1] + QPoint(2, 0), before[2] + QPoint(2, 0)}));
    EXPECT_EQ(page->GetItemCount(), 3);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(Positions(), before);
    // Down is not held back by the right edge.
    QTest::keyClick(w->PageBox, Qt::Key_Down);
    EXPECT_EQ(Positions(), (QList<QPoint>{before[0] + QPoint(0, 4), before[1] + QPoint(0, 4), before[2] + QPoint(0, 4)}));
}

TEST_F(PageEditingKeys, NothingMovesWithLockDownOrTheFocusElsewhere) {
    SelectThree();
    const QList<QPoint> before = Positions();
    FocusPageBox();
    w->btnLock->setChecked(true);
    QTest::keyClick(w->PageBox, Qt::Key_Right);
    EXPECT_EQ(Positions(), before);
    // Lock down: a mouse drag is a drag-and-drop, not a move.
    DragControl(Ctrl(a), QPoint(5, 5), {QPoint(30, 30)});
    EXPECT_EQ(Positions(), before);
    EXPECT_EQ(w->Dragged, (QList<TZDMObject*>{a}));
    w->btnLock->setChecked(false);
    // Ctrl starts the same drag.
    DragControl(Ctrl(b), QPoint(5, 5), {QPoint(30, 30)}, Qt::ControlModifier);
    EXPECT_EQ(Positions(), before);
    EXPECT_EQ(w->Dragged, (QList<TZDMObject*>{a, b}));
    // The arrows belong to the resources list while it has the focus.
    w->ListViewResources->setFocus();
    ASSERT_TRUE(w->ListViewResources->hasFocus());
    QTest::keyClick(w->ListViewResources, Qt::Key_Right);
    EXPECT_EQ(Positions(), before);
}

TEST_F(PageEditingKeys, CopyCutAndDeleteActOnTheSelection) {
    SelectThree();
    FocusPageBox();
    const uint64_t mark = UndoMark();
    // Copy: the items stay, nothing to undo.
    ASSERT_TRUE(w->CanProcessEditAction());
    EXPECT_TRUE(w->ProcessCopyAction());
    EXPECT_EQ(page->GetItemCount(), 3);
    EXPECT_EQ(UndoMark(), mark);
    auto* copied = qobject_cast<TTouchPanelPageItemGroup*>(GetClipboardObject());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GetItemCount(), 3);
    EXPECT_TRUE(copied->GetTemporary());

    // Cut: gone, and one undo brings the very same objects back.
    QPointer<TTouchPanelButton> pa(a), pb(b), pc(c);
    EXPECT_TRUE(w->ProcessCutAction());
    EXPECT_EQ(page->GetItemCount(), 0);
    EXPECT_TRUE(w->SelectedItems().isEmpty());
    EXPECT_FALSE(w->CanProcessEditAction());
    ASSERT_TRUE(pa && pb && pc);
    MaintainUndo();
    Undo->Revert();
    ASSERT_EQ(page->GetItemCount(), 3);
    EXPECT_EQ(page->GetItem(0), a);
    EXPECT_EQ(page->GetItem(1), b);
    EXPECT_EQ(page->GetItem(2), c);
    EXPECT_TRUE(Ctrl(a) && Ctrl(b) && Ctrl(c));

    // Delete of three, then Delete again: the second finds nothing.
    MouseClick(Ctrl(a), QPoint(5, 5));
    MouseClick(Ctrl(b), QPoint(5, 5), Qt::ShiftModifier);
    MouseClick(Ctrl(c), QPoint(5, 5), Qt::ShiftModifier);
    FocusPageBox();
    EXPECT_TRUE(w->ProcessDeleteAction());
    EXPECT_EQ(page->GetItemCount(), 0);
    EXPECT_TRUE(w->SelectedItems().isEmpty());
    EXPECT_EQ(w->GetFocusedItem(), nullptr);
    EXPECT_FALSE(w->ProcessDeleteAction());
    EXPECT_FALSE(w->ProcessCopyAction());
    QTest::keyClick(w->PageBox, Qt::Key_Right);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(page->GetItemCount(), 3);
}

TEST_F(PageEditingKeys, UndoneItemsLeaveTheSelection) {
    SelectThree();
    // Undo takes the last added button off the page while it is selected.
    Undo->Revert(); // the selection clicks made no entries: the newest group is c's
    EXPECT_EQ(page->IndexOfItem(c), -1);
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{a, b}));
    FocusPageBox();
    ASSERT_TRUE(w->ProcessCopyAction());
    auto* copied = qobject_cast<TTouchPanelPageItemGroup*>(GetClipboardObject());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->GetItemCount(), 2);
}

TEST_F(PageEditing, PlacingWithoutAPointCascadesOffIdenticalItems) {
    TTouchPanelButton* first = AddButton(QRect(40, 40, 40, 30));
    TTouchPanelButton* second = AddButton(QRect(44, 44, 40, 30));
    TTouchPanelButton* placed = page->AddNewButton(first);
    ASSERT_EQ(placed->GetBounds(), first->GetBounds());
    w->PlaceNewItem(placed, QPoint(-1, -1));
    EXPECT_EQ(placed->GetBounds(), QRect(48, 48, 40, 30));
    EXPECT_NE(placed->GetBounds(), second->GetBounds());
    // With a point the item is centred on it, on the grid.
    TTouchPanelButton* pointed = page->AddNewButton(first);
    w->PlaceNewItem(pointed, w->PageBox->mapToGlobal(QPoint(101, 99)));
    EXPECT_EQ(pointed->GetPosition(), QPoint(80, 84));
}

TEST_F(PageEditing, PlacedCarrierGroupSelectsItsItemsAndNamesAnAppletUsedElsewhere) {
    TTouchPanelAppletContainer* container = AddApplet(TPageTestAppletB::StaticClass(), QRect(0, 0, 60, 40));
    TTouchPanelButton* button = AddButton(QRect(100, 0, 40, 30));
    TTouchPanelPageItemGroup carrier(nullptr);
    carrier.SetTemporary(true);
    carrier.Group(container, false);
    carrier.Group(button, false);
    mBoxes->Clear();
    w->CreateObject(&carrier);
    ASSERT_EQ(page->GetItemCount(), 4);
    const QList<TTouchPanelPageItem*> selected = w->SelectedItems();
    ASSERT_EQ(selected.size(), 2);
    EXPECT_NE(selected[0], container);
    EXPECT_TRUE(qobject_cast<TTouchPanelAppletContainer*>(selected[0]));
    EXPECT_TRUE(qobject_cast<TTouchPanelButton*>(selected[1]));
    EXPECT_EQ(page->IndexOfItem(selected[0]), 2);
    // The applet's information, then the note that it is shared.
    ASSERT_EQ(mBoxes->Boxes().size(), 2u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption.toStdString(), "Page test applet B applet information")
        << "an unnamed applet: its class's name";
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Set the receiver's address."));
    EXPECT_EQ(mBoxes->Boxes()[1].caption, QStringLiteral("Applet already exists"));
    EXPECT_EQ(mBoxes->Boxes()[1].icon, platform::MsgIcon::Information);
}

TEST_F(PageEditing, ContextMenuAddsItemsAtItsPoint) {
    w->SetPopupMenuPoint(w->PageBox->mapToGlobal(QPoint(100, 100)));
    w->mnuPopupCreateButtonClick();
    ASSERT_EQ(page->GetItemCount(), 1);
    EXPECT_TRUE(qobject_cast<TTouchPanelButton*>(page->GetItem(0)));
    mBoxes->Clear();
    w->mnuAddNewApplet->actions().at(1)->trigger();
    ASSERT_EQ(page->GetItemCount(), 2);
    auto* container = qobject_cast<TTouchPanelAppletContainer*>(page->GetItem(1));
    ASSERT_TRUE(container && container->GetApplet());
    EXPECT_TRUE(qobject_cast<TPageTestAppletB*>(container->GetApplet()));
    EXPECT_EQ(container->GetApplet()->GetFont().Get(), Doc()->GetFont(0));
    // Centred on the point: the applet's 16 × 16 at (92, 92).
    EXPECT_EQ(container->GetPosition(), QPoint(92, 92));
    // The box names the new applet by its class: it has no name of its own yet.
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption.toStdString(), "Page test applet B applet information");
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Set the receiver's address."));
    EXPECT_TRUE(testsupport::SaveScreenshot(w, QStringLiteral("PageDesignerAppletAddedFromTheMenu")));
    EXPECT_FALSE(w->mnuPopupApplyProperties->isEnabled());
}

TEST_F(PageEditing, DoubleClickOnATextImageRunsTheEditorAfterTheMouse) {
    TTouchPanelTextImage* text = Doc()->AddNewTextImage();
    text->SetText(QStringLiteral("Hello"));
    text->GenerateImage();
    TTouchPanelStaticImage* image = page->AddNewStaticImage(text);
    image->SetPosition(QPoint(20, 20));
    mScript.Text = [](zdm::TfrmTextImage& d) {
        testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(QStringLiteral("Goodbye"));
        Click(&d, "btnOK");
    };
    QWidget* control = Ctrl(image);
    ASSERT_TRUE(control);
    Mouse(control, QEvent::MouseButtonDblClick, QPoint(3, 3));
    EXPECT_EQ(mScript.Runs, 0); // queued behind the mouse handling
    ASSERT_TRUE(testsupport::WaitFor([&] { return mScript.Runs == 1; }, 2000));
    auto* shown = qobject_cast<TTouchPanelTextImage*>(image->GetImage());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetText(), QStringLiteral("Goodbye"));

    // A rebuild before the queued call: its control is gone, nothing runs.
    Mouse(Ctrl(image), QEvent::MouseButtonDblClick, QPoint(3, 3));
    QPointer<QWidget> before = Ctrl(image);
    qobject_cast<TPNCSettings*>(Doc()->GetSettings())->SetRotation(1);
    EXPECT_TRUE(before.isNull()); // rebuilt at the turned display's size
    image->Delete();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(mScript.Runs, 1);
}

TEST_F(PageEditing, FullScreenItemDroppedOnTheResourcesListMakesAPage) {
    TTouchPanelButton* small = AddButton(QRect(0, 0, 40, 30));
    TTouchPanelButton* full =
        AddButton(QRect(0, 0, Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight()));
    const int pages = Doc()->GetPageCount();
    const auto drag = [&](TZDMObject* Object) {
        auto data = std::make_unique<TZDMDragObject>(Ctrl(qobject_cast<TTouchPanelPageItem*>(Object)));
        data->SetZDMObject(Object);
        return data;
    };
    EXPECT_FALSE(w->ResourceListDragOver(w->ListViewResources, drag(small).get(), nullptr));
    auto data = drag(full);
    ASSERT_TRUE(w->ResourceListDragOver(w->ListViewResources, data.get(), nullptr));
    w->ResourceListDragDrop(w->ListViewResources, data.get(), nullptr);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 2000));
    ASSERT_EQ(Doc()->GetPageCount(), pages + 1);
    auto* added = qobject_cast<TTouchPanelPage*>(Doc()->GetPage(pages));
    ASSERT_TRUE(added);
    EXPECT_EQ(w->GetSelectedObject(), added);
    ASSERT_EQ(added->GetItemCount(), 1);
    EXPECT_EQ(added->GetItem(0)->GetBounds(), full->GetBounds());
    EXPECT_EQ(page->GetItemCount(), 2);
}

TEST_F(PageEditing, ScreenshotOfTheRubberBandDuringAMove) {
    TTouchPanelImage* picture = Doc()->AddNewImage();
    picture->SetGraphic(SolidImage(Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight(), qRgb(90, 60, 30)));
    page->AddNewStaticImage(picture);
    TTouchPanelButton* button = AddButton(QRect(40, 40, 60, 40));
    Mouse(Ctrl(button), QEvent::MouseButtonPress, QPoint(10, 10));
    Mouse(Ctrl(button), QEvent::MouseMove, QPoint(70, 50));
    EXPECT_EQ(w->FocusFrame()->FrameRect(), QRect(100, 80, 60, 40));
    const QImage shot = w->PageBox->grab().toImage();
    // The frame's corner: white dots over a black line.
    const QColor corner = shot.pixelColor(100, 80);
    EXPECT_TRUE(corner == QColor(Qt::white) || corner == QColor(Qt::black));
    EXPECT_TRUE(testsupport::SaveScreenshot(w->PanelPageProperties, QStringLiteral("page_designer_rubber_band")));
    Mouse(Ctrl(button), QEvent::MouseButtonRelease, QPoint(70, 50));
    EXPECT_EQ(button->GetPosition(), QPoint(100, 80));
}
