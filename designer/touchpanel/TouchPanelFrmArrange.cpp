// The touch-panel designer window's arranging commands on the page shown:
// the ten alignment actions (the arithmetic is AlignmentRules.h), select all,
// and grouping and ungrouping the selected items.
#include "designer/touchpanel/AlignmentRules.h"
#include "designer/touchpanel/TouchPanelFrm.h"

#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTransform>
#include <algorithm>

namespace zdm {

namespace {
// The glyph of an alignment action, drawn for the horizontal direction and
// turned a quarter for the vertical one: 0 left, 1 centre, 2 right edge,
// 3 equal spacing, 4 centre in page.
QIcon AlignmentGlyph(int Kind, bool Vertical) {
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that painting is finished before the pixmap is
        // rotated and copied into the icon.
        QPainter p(&image);
        const QColor item(0x3060B0), guide(0xC04040);
        switch (Kind) {
        case 0:
        case 1:
        case 2: {
            // Two bars of different lengths against the reference line.
            const int x = Kind == 0 ? 2 : Kind == 1 ? 8 : 13;
            const auto bar = [&](int Top, int Width) {
                // Each bar sits on its own side of the reference line. For the centre glyph, a
                // width of 10 gives left = 8 − 5 = 3, so the bar spans columns 3 to 12 around the
                // line at 8. For the right glyph, a width of 6 gives left = 13 − 6 = 7, so the bar
                // ends at column 12, just before the line. For the left glyph, the bar starts at
                // 3, just after the line at 2.
                const int left = Kind == 0 ? x + 1 : Kind == 1 ? x - Width / 2 : x - Width;
                p.fillRect(QRect(left, Top, Width, 4), item);
            };
            bar(3, 10);
            bar(9, 6);
            // The guide is filled after the bars so it stays visible where the centre bars cross
            // it.
            p.fillRect(QRect(x, 1, 1, 14), guide);
            break;
        }
        case 3:
            // Three items with equal gaps between two end lines.
            p.fillRect(QRect(0, 2, 1, 12), guide);
            p.fillRect(QRect(15, 2, 1, 12), guide);
            // Bars two pixels wide at columns 2, 7 and 12 leave gaps of three pixels between them.
            for (int left : {2, 7, 12}) p.fillRect(QRect(left, 4, 2, 8), item);
            break;
        default:
            // An item in the middle of the page's frame.
            p.setPen(guide);
            p.drawRect(QRect(0, 2, 15, 11));
            p.fillRect(QRect(5, 5, 6, 6), item);
            break;
        }
    }
    // A quarter turn clockwise carries the left line to the top and the right line to the bottom.
    // This gives the top, bottom and centre glyphs of the vertical actions from the same drawing.
    if (Vertical) image = image.transformed(QTransform().rotate(90));
    return QIcon(image);
}
} // namespace

// The two arrays are indexed by the glyph kinds of AlignmentGlyph, so their order must match kinds
// 0 to 4. Each kind gets one horizontal and one vertical action.
void TfrmTouchPanel::BuildArrangeActions() {
    QAction* const horizontal[] = {ActionAlignHorizLeft, ActionAlignHorizCenter, ActionAlignHorizRight,
                                   ActionAlignHorizEqualSpace, ActionAlignHorizPageCenter};
    QAction* const vertical[] = {ActionAlignVertTop, ActionAlignVertCenter, ActionAlignVertBottom,
                                 ActionAlignVertEqualSpace, ActionAlignVertPageCenter};
    for (int kind = 0; kind < 5; ++kind)
        for (const bool turned : {false, true}) {
            QAction* action = (turned ? vertical : horizontal)[kind];
            action->setIcon(AlignmentGlyph(kind, turned));
            action->setProperty("Category", QStringLiteral("Alignment"));
            // Each action passes itself, so the one handler ActionAlignExecute chooses what to do
            // by comparing the sender.
            connect(action, &QAction::triggered, this, platform::Guard([this, action] { ActionAlignExecute(action); }));
        }
    for (QAction* action : {ActionGroupItems, ActionUngroupItems}) action->setProperty("Category", QStringLiteral("Grouping"));
    ActionGroupItems->setToolTip(QStringLiteral("Group the selected items"));
    ActionGroupItems->setStatusTip(ActionGroupItems->toolTip());
    ActionUngroupItems->setToolTip(QStringLiteral("Ungroup the items in the selected group"));
    ActionUngroupItems->setStatusTip(ActionUngroupItems->toolTip());
    connect(ActionGroupItems, &QAction::triggered, this, platform::Guard(this, &TfrmTouchPanel::ActionGroupItemsExecute));
    connect(ActionUngroupItems, &QAction::triggered, this,
            platform::Guard(this, &TfrmTouchPanel::ActionUngroupItemsExecute));
}

// --- alignment ----------------------------------------------------------------------------------

void TfrmTouchPanel::ActionAlignExecute(QAction* Sender) {
    // With no focused control or no panel, no alignment runs, not even centring on the page.
    if (!mFocusedCtrl || !mTouchPanel) return;
    if (Sender == ActionAlignHorizEqualSpace || Sender == ActionAlignVertEqualSpace) {
        // The selection itself goes into order by left edge (top edge), stably.
        const bool horizontal = Sender == ActionAlignHorizEqualSpace;
        // The sort runs before SelectedItems() is read, so the bounds and the computed positions
        // come out in edge order. The comparator puts empty pointers last: a live A before an
        // empty B gives true, and two empty pointers compare equal.
        std::stable_sort(mSelectedItems.begin(), mSelectedItems.end(),
                         [horizontal](const QPointer<TTouchPanelPageItem>& A, const QPointer<TTouchPanelPageItem>& B) {
                             if (!A || !B) return A && !B;
                             return horizontal ? A->GetBounds().left() < B->GetBounds().left()
                                               : A->GetBounds().top() < B->GetBounds().top();
                         });
    }
    // All bounds are taken before anything moves, so each computation works from the positions as
    // they were.
    const QList<TTouchPanelPageItem*> selected = SelectedItems();
    QList<QRect> bounds;
    for (TTouchPanelPageItem* item : selected) bounds << item->GetBounds();
    // Held weakly while they move: a move may report changes that reach the page.
    const QList<QPointer<TTouchPanelPageItem>> items(selected.begin(), selected.end());

    // Equal spacing.
    if (Sender == ActionAlignHorizEqualSpace || Sender == ActionAlignVertEqualSpace) {
        const Qt::Orientation o = Sender == ActionAlignHorizEqualSpace ? Qt::Horizontal : Qt::Vertical;
        const TSpacingResult spacing = EqualSpacing(bounds, o);
        // When EqualSpacing gives no result, its warning is shown and no item moves.
        if (!spacing.Ok()) {
            platform::ShowMessageBox(spacing.Warning, EqualSpacingCaption(), platform::MsgIcon::Warning,
                                     platform::MB_OK);
            return;
        }
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i]) items[i]->SetPosition(spacing.Positions[i]);
        return;
    }

    // Centre in page.
    if (Sender == ActionAlignHorizPageCenter || Sender == ActionAlignVertPageCenter) {
        const bool horizontal = Sender == ActionAlignHorizPageCenter;
        const int display = horizontal ? mTouchPanel->GetLogicalDisplayWidth() : mTouchPanel->GetLogicalDisplayHeight();
        // With nothing selected, only the focused item is centred, along the one axis; its other
        // coordinate is kept.
        if (selected.isEmpty()) {
            TTouchPanelPageItem* item = GetFocusedItem();
            if (!item) return;
            const QRect r = item->GetBounds();
            item->SetPosition(horizontal ? QPoint(CentredStart(r.width(), display), r.top())
                                         : QPoint(r.left(), CentredStart(r.height(), display)));
            return;
        }
        // One offset moves the whole selection, so the items keep their places relative to each
        // other while their group is centred.
        const int offset = PageCentreOffset(bounds, horizontal ? Qt::Horizontal : Qt::Vertical, display);
        const QPoint delta = horizontal ? QPoint(offset, 0) : QPoint(0, offset);
        for (const QPointer<TTouchPanelPageItem>& item : items)
            if (item) item->SetPosition(item->GetPosition() + delta);
        return;
    }

    // Edges against the focused item.
    TAlignEdge edge;
    if (Sender == ActionAlignHorizLeft) edge = TAlignEdge::Left;
    else if (Sender == ActionAlignHorizCenter) edge = TAlignEdge::HorizCenter;
    else if (Sender == ActionAlignHorizRight) edge = TAlignEdge::Right;
    else if (Sender == ActionAlignVertTop) edge = TAlignEdge::Top;
    else if (Sender == ActionAlignVertCenter) edge = TAlignEdge::VertCenter;
    else if (Sender == ActionAlignVertBottom) edge = TAlignEdge::Bottom;
    else return;
    TTouchPanelPageItem* reference = GetFocusedItem();
    if (!reference) return;
    // The reference's bounds as they were, even when it moves among the selection.
    const QRect r = reference->GetBounds();
    // The focused item may be among the moved items too.
    for (const QPointer<TTouchPanelPageItem>& item : items)
        if (item) item->SetPosition(AlignedPosition(edge, r, item->GetBounds()));
}

// --- select all ---------------------------------------------------------------------------------

bool TfrmTouchPanel::ProcessSelectAllAction() {
    // Select all is handled only while the page designer is the properties panel shown; otherwise
    // the method reports false and changes nothing.
    if (mPropertiesPanel != PageDesigner) return false;
    // Only entries that have both a page item and a designer control are added, and items already
    // selected are skipped, so the selection gains no duplicates.
    for (const auto& entry : mDesignerCtrls)
        if (entry->PageItem && entry->DesignerControl && !IsItemSelected(entry->PageItem))
            mSelectedItems << entry->PageItem;
    // The page box and every designer control are repainted so the new selection marks show.
    PageBox->update();
    for (const auto& entry : mDesignerCtrls)
        if (entry->DesignerControl) entry->DesignerControl->update();
    return true;
}

// --- grouping -----------------------------------------------------------------------------------

void TfrmTouchPanel::ActionGroupItemsExecute() {
    TTouchPanelPage* page = GetSelectedPage();
    if (!page) return;
    // The selection is read before it is cleared, because the items must still be known to be put
    // into the new group.
    const QList<TTouchPanelPageItem*> items = SelectedItems();
    mSelectedItems.clear();
    TTouchPanelPageItemGroup* group = page->AddNewGroup(nullptr);
    // Each item goes into the group made just before; the true passed along is the same for all of
    // them.
    for (TTouchPanelPageItem* item : items) group->Group(item, true);
    PageBox->update();
}

void TfrmTouchPanel::ActionUngroupItemsExecute() {
    auto* group = qobject_cast<TTouchPanelPageItemGroup*>(GetFocusedItem());
    if (!group) return;
    QList<TTouchPanelPageItem*> items;
    // Ungroup fills items with the group's members, which then become the whole selection.
    group->Ungroup(items);
    mSelectedItems.clear();
    for (TTouchPanelPageItem* item : items) mSelectedItems << item;
    PageBox->update();
    // Weak pointers let an item that is gone by the time its turn comes be skipped: its data() is
    // then null, and qobject_cast of null gives null.
    const QList<QPointer<TTouchPanelPageItem>> guarded(items.begin(), items.end());
    for (const QPointer<TTouchPanelPageItem>& item : guarded) {
        auto* container = qobject_cast<TTouchPanelAppletContainer*>(item.data());
        // Only members that are applet containers holding an applet show that applet's settings
        // information.
        if (TTouchPanelApplet* applet = container ? container->GetApplet() : nullptr) ShowAppletSettingsInfo(applet);
    }
}

} // namespace zdm
