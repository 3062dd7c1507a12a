/*
 * Holds the page designer's pure rules and its thin widgets. The rules cover grid text and
 * snapping, the sizing cursor chosen by the pointer's edge zone, the z-order rank of item classes,
 * and change flags gathered or cleared through nested groups. The page box and each item control
 * forward their drag, mouse, paint and context-menu events to one IPageDesignerHandler, inside
 * platform::Guarded; a null control stands for the page box. The focus frame outlines the focused
 * item, and the proxy style supplies its own tool-tip delay.
 */
#include "designer/touchpanel/PageDesignerWidgets.h"

#include "panelkit/PanelPageItems.h"
#include "platform/MessageBox.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zdm {

// --- rules --------------------------------------------------------------------------------------

int GridSizeFromText(const QString& Text) {
    // Text that is not a whole number gives grid 4, and the result is at least 1: " 8 " gives 8,
    // "x" gives 4, "0" or "-3" give 1.
    bool ok = false;
    int value = Text.trimmed().toInt(&ok);
    if (!ok) value = 4;
    return std::max(1, value);
}

int SnapToGridValue(int Value, int Grid) {
    if (Grid < 1) Grid = 1;
    // Rounds to the nearest multiple, with halves going up for positive values; for Value 13 and
    // Grid 4, (13+2)/4 = 3 gives 12, and 14 gives (14+2)/4 = 4, so 16. Grid 1 returns Value
    // unchanged.
    return ((Value + Grid / 2) / Grid) * Grid;
}

// The edge zones are about 4 pixels wide, with corners checked first. For W 100 and H 50: (2,2)
// and (97,48) give SizeFDiag, (2,48) and (97,2) give SizeBDiag, (50,20) gives Arrow, (50,2) gives
// SizeVer and (2,20) gives SizeHor.
Qt::CursorShape PageItemSizingCursor(int X, int Y, int W, int H) {
    if ((X <= 4 && Y < 5) || (X >= W - 4 && Y >= H - 4)) return Qt::SizeFDiagCursor;
    if ((X <= 4 && Y >= H - 4) || (X >= W - 4 && Y < 5)) return Qt::SizeBDiagCursor;
    if (X > 4 && X < W - 4 && Y > 4 && Y < H - 4) return Qt::ArrowCursor;
    if (X > 4 && X < W - 4) return Qt::SizeVerCursor;
    return Qt::SizeHorCursor;
}

// Diagonal cursors count as sizing both horizontally and vertically.
bool CursorSizesHorizontally(Qt::CursorShape Shape) {
    return Shape == Qt::SizeHorCursor || Shape == Qt::SizeFDiagCursor || Shape == Qt::SizeBDiagCursor;
}

bool CursorSizesVertically(Qt::CursorShape Shape) {
    return Shape == Qt::SizeVerCursor || Shape == Qt::SizeFDiagCursor || Shape == Qt::SizeBDiagCursor;
}

// Compares the exact class, so a subclass of any listed class, a null item or any other class
// ranks -1; the ranks run from 0 for static images to 4 for groups.
int GetZOrderRank(const TTouchPanelPageItem* Item) {
    if (!Item) return -1;
    const QMetaObject* cls = Item->metaObject();
    if (cls == &TTouchPanelStaticImage::staticMetaObject) return 0;
    if (cls == &TTouchPanelAppletContainer::staticMetaObject) return 1;
    if (cls == &TTouchPanelButton::staticMetaObject) return 2;
    if (cls == &TTouchPanelVolumeCtrl::staticMetaObject) return 3;
    if (cls == &TTouchPanelPageItemGroup::staticMetaObject) return 4;
    return -1;
}

bool PageItemChanged(const TTouchPanelPageItem* Item) {
    if (!Item) return false;
    // Recurses through nested groups, so a change anywhere below a group marks the group as
    // changed.
    if (Item->GetModified()) return true;
    if (const auto* group = qobject_cast<const TTouchPanelPageItemGroup*>(Item))
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (PageItemChanged(group->GetItem(i))) return true;
    return false;
}

void ClearPageItemChanges(TTouchPanelPageItem* Item) {
    if (!Item) return;
    // Clears the item's own flags and then those of every member of a group, down through nested
    // groups.
    Item->ClearChangeFlags();
    if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(Item))
        for (int i = 0; i < group->GetItemCount(); ++i) ClearPageItemChanges(group->GetItem(i));
}

// --- page box -----------------------------------------------------------------------------------

namespace {
// Whether the handler takes a drag moving over Control (none: the page box).
void DecideDragMove(IPageDesignerHandler* Handler, QWidget* Control, QDragMoveEvent* Event) {
    // accept starts false, so the drag is refused unless the handler's call returns true.
    bool accept = false;
    platform::Guarded([&] { accept = Handler->PageDragOver(Control, Event->mimeData()); });
    if (accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void HandDrop(IPageDesignerHandler* Handler, QWidget* Control, QWidget* Widget, QDropEvent* Event) {
    // The handler receives the drop point in screen coordinates, taken before the guarded call.
    const QPoint screen = Widget->mapToGlobal(Event->position().toPoint());
    platform::Guarded([&] {
        // The drop is re-checked with PageDragOver, so data the handler refuses at this spot is
        // ignored and never reaches PageDragDrop.
        if (!Handler->PageDragOver(Control, Event->mimeData())) {
            Event->ignore();
            return;
        }
        Handler->PageDragDrop(Control, Event->mimeData(), screen, Event->modifiers());
        Event->acceptProposedAction();
    });
}
} // namespace

TPageBox::TPageBox(IPageDesignerHandler* Handler, QWidget* Parent) : QWidget(Parent), mHandler(Handler) {
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(true);
    setAcceptDrops(true);
}

// A null control tells the handler the drag is over the page box itself.
void TPageBox::dragEnterEvent(QDragEnterEvent* Event) { DecideDragMove(mHandler, nullptr, Event); }

void TPageBox::dragMoveEvent(QDragMoveEvent* Event) { DecideDragMove(mHandler, nullptr, Event); }

void TPageBox::dropEvent(QDropEvent* Event) { HandDrop(mHandler, nullptr, this, Event); }

void TPageBox::mousePressEvent(QMouseEvent* Event) {
    platform::Guarded([&] { mHandler->PageBoxMouseDown(Event); });
}

void TPageBox::contextMenuEvent(QContextMenuEvent* Event) {
    platform::Guarded([&] { mHandler->PageContextMenu(Event->globalPos()); });
}

void TPageBox::paintEvent(QPaintEvent*) {
    // The panel's screen: black where no item draws, with an outline, so the
    // page shows at the display's size also while it holds no items.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::NoBrush);
    // The outline is shrunk by one pixel so its right and bottom edges fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- item control ------------------------------------------------------------------------------

TPageItemControl::TPageItemControl(IPageDesignerHandler* Handler, QWidget* PageBox)
    : QWidget(PageBox), mHandler(Handler) {
    setFocusPolicy(Qt::NoFocus);
    // Mouse tracking delivers moves to PageItemMouseMove even while no button is pressed.
    setMouseTracking(true);
    setAcceptDrops(true);
}

void TPageItemControl::dragEnterEvent(QDragEnterEvent* Event) {
    DecideDragMove(mHandler, this, Event);
    // The enter event is accepted whatever the handler decides, so Qt keeps sending move, leave
    // and drop events; each move then decides again for the new position.
    Event->accept();
}

void TPageItemControl::dragMoveEvent(QDragMoveEvent* Event) { DecideDragMove(mHandler, this, Event); }

void TPageItemControl::dragLeaveEvent(QDragLeaveEvent*) {
    // Lets the handler undo whatever it showed while the drag was over this control.
    platform::Guarded([&] { mHandler->PageDragLeave(this); });
}

void TPageItemControl::dropEvent(QDropEvent* Event) { HandDrop(mHandler, this, this, Event); }

void TPageItemControl::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    // The window writes painting errors to the debug output itself.
    platform::Guarded([&] { mHandler->PageItemPaint(this, canvas); });
}

void TPageItemControl::mousePressEvent(QMouseEvent* Event) {
    platform::Guarded([&] { mHandler->PageItemMouseDown(this, Event); });
}

void TPageItemControl::mouseMoveEvent(QMouseEvent* Event) {
    platform::Guarded([&] { mHandler->PageItemMouseMove(this, Event); });
}

void TPageItemControl::mouseReleaseEvent(QMouseEvent* Event) {
    platform::Guarded([&] { mHandler->PageItemMouseUp(this, Event); });
}

void TPageItemControl::mouseDoubleClickEvent(QMouseEvent*) {
    platform::Guarded([&] { mHandler->PageItemDblClick(this); });
}

void TPageItemControl::contextMenuEvent(QContextMenuEvent* Event) {
    platform::Guarded([&] { mHandler->PageContextMenu(Event->globalPos()); });
}

// --- focus frame -------------------------------------------------------------------------------

TFocusFrame::TFocusFrame(QWidget* PageBox) : QWidget(PageBox) {
    setObjectName(QStringLiteral("ShapeFocus"));
    // Mouse events pass through the frame to the item controls beneath it; the frame stays hidden
    // until it is shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TFocusFrame::SetFrameRect(const QRect& Rect) {
    // An unchanged rectangle causes no repaint.
    if (Rect == mFrameRect) return;
    mFrameRect = Rect;
    update();
}

void TFocusFrame::paintEvent(QPaintEvent*) {
    // An empty rectangle draws nothing.
    if (mFrameRect.isEmpty()) return;
    QPainter p(this);
    const QRect r = mFrameRect.adjusted(0, 0, -1, -1);
    p.setBrush(Qt::NoBrush);
    // A solid black line under a dotted white one on the same rectangle keeps the outline visible
    // on both light and dark items; width 0 is Qt's one-pixel cosmetic pen.
    p.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    p.drawRect(r);
    p.setPen(QPen(Qt::white, 0, Qt::DotLine));
    p.drawRect(r);
}

// --- tool-tip delay ----------------------------------------------------------------------------

TPageHintStyle::TPageHintStyle() = default;

int TPageHintStyle::styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                              QStyleHintReturn* ReturnData) const {
    // Only the tool-tip wake-up delay is replaced, by mWakeUpDelay; every other hint comes from
    // the base style.
    if (Hint == SH_ToolTip_WakeUpDelay) return mWakeUpDelay;
    return QProxyStyle::styleHint(Hint, Option, Widget, ReturnData);
}

} // namespace zdm
