// The arranging commands of the touch-panel page designer, on a real page
// offscreen: the ten alignment actions against the focused item and the
// selection, select all, and grouping and ungrouping with the applet
// information boxes.
#include "tests/designer/touchpanel/PageDesignerFixture.h"

#include <QAction>

namespace {

// Fixture helpers that place buttons on the page, select them by clicking, run an alignment action
// and read back where the buttons ended up.
class AlignmentWindow : public PageDesignerFixture {
protected:
    // Buttons at Bounds; the first focused, then the others shift-clicked
    // (with Select: all of them selected, the focused one too).
    QList<TTouchPanelButton*> Buttons(const QList<QRect>& Bounds, bool Select = true) {
        QList<TTouchPanelButton*> buttons;
        for (const QRect& r : Bounds) buttons << AddButton(r);
        // A plain click on the first button focuses it and clears any earlier selection, so each
        // helper call starts from this button alone.
        MouseClick(Ctrl(buttons.first()), QPoint(0, 0));
        if (Select)
            for (int i = 1; i < buttons.size(); ++i) MouseClick(Ctrl(buttons[i]), QPoint(0, 0), Qt::ShiftModifier);
        // A shift-click focuses the item clicked: the first becomes the reference again.
        w->FocusDesignerControl(Ctrl(buttons.first()));
        // Called here and after every action in Run, so that each action starts from the same
        // settled history and its own undo step can be told apart.
        MaintainUndo();
        return buttons;
    }
    void Run(QAction* Action) {
        // QAction::trigger does nothing on a disabled action, and the window may not have enabled
        // it for the current selection yet, so the test enables it first.
        Action->setEnabled(true);
        Action->trigger();
        MaintainUndo();
    }
    // Top-left corners in the order the buttons were made, so whole layouts compare with one
    // EXPECT_EQ.
    static QList<QPoint> Positions(const QList<TTouchPanelButton*>& Buttons) {
        QList<QPoint> result;
        for (TTouchPanelButton* b : Buttons) result << b->GetPosition();
        return result;
    }
};

TEST_F(AlignmentWindow, EqualSpacingMovesTheSelectionAndOneUndoRestoresIt) {
    QList<TTouchPanelButton*> b = Buttons({QRect(0, 40, 20, 20), QRect(10, 80, 20, 20), QRect(100, 120, 20, 20)});
    ASSERT_EQ(w->SelectedItems().size(), 3);
    const uint64_t mark = UndoMark();
    // The outer lefts 0 and 100 stay put; the span 0..120 minus the widths 60 leaves 60, split
    // into two gaps of 30, so the middle left is 20 + 30 = 50.
    Run(w->ActionAlignHorizEqualSpace);
    EXPECT_EQ(Positions(b), (QList<QPoint>{{0, 40}, {50, 80}, {100, 120}}));
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{b[0], b[1], b[2]}));
    // A changed mark shows the move was recorded, and the single Revert below undoes all three
    // buttons at once.
    EXPECT_NE(UndoMark(), mark);
    EXPECT_TRUE(mBoxes->Boxes().empty());
    Undo->Revert();
    EXPECT_EQ(Positions(b), (QList<QPoint>{{0, 40}, {10, 80}, {100, 120}}));
    // The vertical twin: tops 40, 80, 130 (heights 20) become 40, 85, 130.
    b[2]->SetTop(130);
    MaintainUndo();
    Run(w->ActionAlignVertEqualSpace);
    EXPECT_EQ(Positions(b), (QList<QPoint>{{0, 40}, {10, 85}, {100, 130}}));
}

TEST_F(AlignmentWindow, EqualSpacingPutsTheSelectionInOrderOfItsEdges) {
    // Selected right to left; two sharing a left edge keep their order.
    QList<TTouchPanelButton*> b =
        Buttons({QRect(100, 10, 20, 20), QRect(0, 50, 20, 20), QRect(0, 90, 10, 20), QRect(60, 130, 20, 20)});
    // Sorted by left edge, b[1] (0, width 20) stays ahead of b[2] (0, width 10). The span 0..120
    // minus widths 70 gives three gaps of 16.67, so b[2] lands at 36.67 and b[3] at 63.33, rounded
    // to 37 and 63.
    Run(w->ActionAlignHorizEqualSpace);
    // The selection list itself comes back in edge order, not in click order.
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{b[1], b[2], b[3], b[0]}));
    EXPECT_EQ(Positions(b), (QList<QPoint>{{100, 10}, {0, 50}, {37, 90}, {63, 130}}));
}

TEST_F(AlignmentWindow, EqualSpacingWarnsAndMovesNothing) {
    const struct {
        const char* Name;
        QList<QRect> Bounds;
        bool Vertical;
        const char* Text;
    } cases[] = {
        {"two", {QRect(0, 40, 20, 20), QRect(100, 40, 20, 20)}, false, "At least three items must be selected"},
        {"close", {QRect(0, 40, 1, 1), QRect(0, 80, 1, 1), QRect(1, 120, 1, 1)}, false,
         "The left and rightmost items are too close together"},
        {"close vertical", {QRect(0, 40, 1, 1), QRect(20, 40, 1, 1), QRect(40, 41, 1, 1)}, true,
         "The top and bottommost items are too close together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<TTouchPanelButton*> b = Buttons(c.Bounds);
        const QList<QPoint> before = Positions(b);
        // Cleared per case so that exactly this action's warning is counted.
        mBoxes->Clear();
        Run(c.Vertical ? w->ActionAlignVertEqualSpace : w->ActionAlignHorizEqualSpace);
        ASSERT_EQ(mBoxes->Boxes().size(), 1u);
        EXPECT_EQ(mBoxes->Boxes()[0].text, QString::fromLatin1(c.Text));
        EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Space equally"));
        EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
        EXPECT_EQ(Positions(b), before);
        // Each case's buttons are deleted so the next case starts with an empty page.
        for (TTouchPanelButton* button : b) button->Delete();
        MaintainUndo();
    }
}

TEST_F(AlignmentWindow, CentreInPageTakesTheFocusedItemAloneOrMovesTheSelectionByOneOffset) {
    const int width = Doc()->GetLogicalDisplayWidth();
    const int height = Doc()->GetLogicalDisplayHeight();
    // One focused item, nothing selected.
    QList<TTouchPanelButton*> one = Buttons({QRect(4, 8, 101, 30)}, false);
    ASSERT_TRUE(w->SelectedItems().isEmpty());
    Run(w->ActionAlignHorizPageCenter);
    EXPECT_EQ(one[0]->GetPosition(), QPoint((width - 101) / 2, 8));
    // On a 320-wide display, (320 - 101) / 2 truncates 109.5 to 109.
    if (width == 320) {
        EXPECT_EQ(one[0]->GetLeft(), 109);
    }
    Run(w->ActionAlignVertPageCenter);
    EXPECT_EQ(one[0]->GetPosition(), QPoint((width - 101) / 2, (height - 30) / 2));
    // The focus frame follows the item.
    EXPECT_EQ(w->FocusFrame()->FrameRect(), one[0]->GetBounds());
    one[0]->Delete();
    MaintainUndo();

    // Two selected: extent 20..120 keeps its shape.
    QList<TTouchPanelButton*> two = Buttons({QRect(20, 10, 30, 20), QRect(90, 50, 30, 20)});
    Run(w->ActionAlignHorizPageCenter);
    // The two buttons span 20..120, 100 wide, so both shift by the same dx and keep their spacing;
    // vertically they span 10..70, 60 high.
    const int dx = (width - 100) / 2 - 20;
    EXPECT_EQ(Positions(two), (QList<QPoint>{{20 + dx, 10}, {90 + dx, 50}}));
    Run(w->ActionAlignVertPageCenter);
    const int dy = (height - 60) / 2 - 10;
    EXPECT_EQ(Positions(two), (QList<QPoint>{{20 + dx, 10 + dy}, {90 + dx, 50 + dy}}));
}

TEST_F(AlignmentWindow, EdgesAlignTheSelectionWithTheFocusedItem) {
    // The focused reference 40,30 60×20 (right 100, bottom 50), selected too.
    const struct {
        // A pointer to the window's action member, read with ->* on the live window for each case.
        QAction* zdm::TfrmTouchPanel::*Action;
        const char* Name;
        QPoint B, C;
    } cases[] = {
        {&zdm::TfrmTouchPanel::ActionAlignHorizLeft, "left", {40, 80}, {40, 120}},
        {&zdm::TfrmTouchPanel::ActionAlignHorizRight, "right", {80, 80}, {70, 120}},
        {&zdm::TfrmTouchPanel::ActionAlignHorizCenter, "centre", {60, 80}, {55, 120}},
        {&zdm::TfrmTouchPanel::ActionAlignVertTop, "top", {150, 30}, {200, 30}},
        {&zdm::TfrmTouchPanel::ActionAlignVertBottom, "bottom", {150, 40}, {200, 38}},
        {&zdm::TfrmTouchPanel::ActionAlignVertCenter, "middle", {150, 35}, {200, 34}},
    };
    // B is 20x10 and C 30x12. Right gives 100 - 20 = 80 and 100 - 30 = 70. Centre x 70 gives 60
    // and 55. Bottom 50 gives 40 and 38. Middle 40 gives 35 and 34.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QList<TTouchPanelButton*> b =
            Buttons({QRect(40, 30, 60, 20), QRect(150, 80, 20, 10), QRect(200, 120, 30, 12)});
        ASSERT_EQ(w->GetFocusedItem(), b[0]);
        ASSERT_EQ(w->SelectedItems().size(), 3);
        Run(w->*c.Action);
        EXPECT_EQ(Positions(b), (QList<QPoint>{{40, 30}, c.B, c.C}));
        // The buttons are deleted after each case so every case aligns the same fresh layout.
        for (TTouchPanelButton* button : b) button->Delete();
        MaintainUndo();
    }
}

TEST_F(AlignmentWindow, AnUnselectedReferenceStaysAndNothingMovesWithoutAFocusedItem) {
    QList<TTouchPanelButton*> b = Buttons({QRect(100, 100, 20, 20), QRect(10, 10, 20, 20), QRect(50, 50, 20, 20)});
    // Take the reference out of the selection, focus it again.
    MouseClick(Ctrl(b[0]), QPoint(1, 1), Qt::ShiftModifier);
    w->FocusDesignerControl(Ctrl(b[0]));
    ASSERT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{b[1], b[2]}));
    Run(w->ActionAlignHorizLeft);
    // The focused reference keeps its place although it is not selected; only the selected pair
    // moves to its left edge.
    EXPECT_EQ(Positions(b), (QList<QPoint>{{100, 100}, {100, 10}, {100, 50}}));

    // With no focused item every action is a no-op. Equal spacing with only two selected raises no
    // warning either, as the empty box list at the end shows.
    w->FocusDesignerControl(nullptr);
    const QList<QPoint> before = Positions(b);
    for (QAction* a : w->mnuAlignment->actions()) {
        if (a->isSeparator()) continue;
        SCOPED_TRACE(a->objectName().toStdString());
        Run(a);
        EXPECT_EQ(Positions(b), before);
    }
    EXPECT_TRUE(mBoxes->Boxes().empty());
}

TEST_F(AlignmentWindow, TheTenActionsCarryTheirCategoryAndAGlyphEach) {
    int count = 0;
    QList<QImage> glyphs;
    for (QAction* a : w->mnuAlignment->actions()) {
        if (a->isSeparator()) continue;
        ++count;
        EXPECT_EQ(a->property("Category").toString(), QStringLiteral("Alignment")) << a->objectName().toStdString();
        // Glyphs are compared as 16x16 images, so two actions sharing one icon would fail the
        // contains check.
        const QImage glyph = a->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(glyph.isNull()) << a->objectName().toStdString();
        EXPECT_FALSE(glyphs.contains(glyph)) << a->objectName().toStdString();
        glyphs << glyph;
    }
    EXPECT_EQ(count, 10);
    // The menu is enabled and popped up so the screenshot captures it, then hidden again.
    w->mnuAlignment->setEnabled(true);
    w->mnuAlignment->popup(w->mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(testsupport::SaveScreenshot(w->mnuAlignment, QStringLiteral("alignment-menu")));
    w->mnuAlignment->hide();
    EXPECT_EQ(w->ActionGroupItems->toolTip(), QStringLiteral("Group the selected items"));
    EXPECT_EQ(w->ActionUngroupItems->toolTip(), QStringLiteral("Ungroup the items in the selected group"));
}

// --- select all and grouping -------------------------------------------------------------------------

class TouchPanelGrouping : public AlignmentWindow {};

TEST_F(TouchPanelGrouping, SelectAllTakesEveryShownItemOnceAndOnlyInThePageDesigner) {
    // Only b[0] is focused here; the shift-click below adds b[1].
    QList<TTouchPanelButton*> b = Buttons({QRect(0, 0, 20, 20), QRect(40, 0, 20, 20), QRect(80, 0, 20, 20)}, false);
    MouseClick(Ctrl(b[1]), QPoint(1, 1), Qt::ShiftModifier); // b[0] and b[1] selected
    ASSERT_EQ(w->SelectedItems().size(), 2);
    EXPECT_TRUE(w->ProcessSelectAllAction());
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{b[0], b[1], b[2]}));
    // Calling select all again adds no duplicates: the selection still has three entries.
    EXPECT_TRUE(w->ProcessSelectAllAction());
    EXPECT_EQ(w->SelectionEntries(), 3);
    // Shift on one takes it out: it was there once.
    MouseClick(Ctrl(b[2]), QPoint(1, 1), Qt::ShiftModifier);
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{b[0], b[1]}));

    // Choosing the settings object moves the properties panel off the page designer, where select
    // all is not handled and returns false.
    w->SelectObject(Doc()->GetSettings());
    ASSERT_NE(w->PropertiesPanel(), zdm::TfrmTouchPanel::PageDesigner);
    EXPECT_FALSE(w->ProcessSelectAllAction());
}

TEST_F(TouchPanelGrouping, GroupingEmptiesTheSelectionAndUngroupingSelectsTheItemsAgain) {
    QList<TTouchPanelButton*> b = Buttons({QRect(0, 0, 20, 20), QRect(40, 0, 20, 20), QRect(80, 0, 20, 20)});
    ASSERT_EQ(page->GetItemCount(), 3);
    // Grouping replaces the three page items with one group that keeps them in selection order.
    Run(w->ActionGroupItems);
    ASSERT_EQ(page->GetItemCount(), 1);
    auto* group = qobject_cast<TTouchPanelPageItemGroup*>(page->GetItem(0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetItemCount(), 3);
    EXPECT_EQ(group->IndexOfItem(b[0]), 0);
    EXPECT_EQ(group->IndexOfItem(b[2]), 2);
    EXPECT_TRUE(w->SelectedItems().isEmpty());
    ASSERT_NE(Ctrl(group), nullptr);

    // Ungrouping works on the focused item, and the group's control must exist for this focus to
    // be set.
    w->FocusDesignerControl(Ctrl(group));
    Run(w->ActionUngroupItems);
    EXPECT_EQ(page->GetItemCount(), 3);
    EXPECT_EQ(w->SelectedItems(), (QList<TTouchPanelPageItem*>{b[0], b[1], b[2]}));
    for (TTouchPanelButton* button : b) EXPECT_NE(Ctrl(button), nullptr);
    EXPECT_TRUE(mBoxes->Boxes().empty());
    // A focused item that is no group: nothing.
    w->FocusDesignerControl(Ctrl(b[0]));
    Run(w->ActionUngroupItems);
    EXPECT_EQ(page->GetItemCount(), 3);
}

TEST_F(TouchPanelGrouping, UngroupingAnAppletShowsItsSettingsInformation) {
    // Only the B applet type carries settings information, so ungrouping the pair shows a single
    // box, titled with the applet's name.
    TTouchPanelAppletContainer* withInfo = AddApplet(TPageTestAppletB::StaticClass(), QRect(0, 0, 40, 40));
    withInfo->GetApplet()->SetName(QStringLiteral("Hall receiver"));
    TTouchPanelAppletContainer* without = AddApplet(TPageTestAppletA::StaticClass(), QRect(60, 0, 40, 40));
    MouseClick(Ctrl(withInfo), QPoint(20, 20));
    MouseClick(Ctrl(without), QPoint(20, 20), Qt::ShiftModifier);
    ASSERT_EQ(w->SelectedItems().size(), 2);
    Run(w->ActionGroupItems);
    auto* group = qobject_cast<TTouchPanelPageItemGroup*>(page->GetItem(0));
    ASSERT_NE(group, nullptr);
    mBoxes->Clear();
    w->FocusDesignerControl(Ctrl(group));
    Run(w->ActionUngroupItems);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption.toStdString(), "Hall receiver applet information") << "a named applet: its name";
    EXPECT_EQ(mBoxes->Boxes()[0].text, QStringLiteral("Set the receiver's address."));
    EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Information);
}

} // namespace
