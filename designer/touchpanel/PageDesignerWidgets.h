#pragma once
// The widgets of the touch-panel page designer's surface and its headless
// rules: the page box (the page at the panel's logical display size), one
// control per page item (a paint box that hands its paint and mouse events
// to the designer window), the focus frame (one mouse-transparent overlay on
// top of the page box, also the rubber band of a move or resize), the style
// that gives the page box's limit warnings their tool-tip delay, and the
// grid, cursor and stacking rules. Owned by the designer window
// (TfrmTouchPanel). GUI thread.
#include <QPointer>
#include <QProxyStyle>
#include <QRect>
#include <QString>
#include <QWidget>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QMouseEvent;
class QPainter;
class TTouchPanelPageItem;

namespace zdm {

// --- rules --------------------------------------------------------------------------------------

// The grid step of the grid edit's text: the larger of 1 and the number, 4
// when the text is no number.
int GridSizeFromText(const QString& Text);
// Value snapped to the nearest multiple of Grid, halves rounding up
// (((Value + Grid div 2) div Grid) × Grid, division truncating toward zero).
int SnapToGridValue(int Value, int Grid);
// The cursor an applet container shows at (X, Y) of its W × H control: the
// edge or corner a press there would resize, or the arrow (move).
Qt::CursorShape PageItemSizingCursor(int X, int Y, int W, int H);
// Whether a cursor sizes horizontally or vertically.
bool CursorSizesHorizontally(Qt::CursorShape Shape);
bool CursorSizesVertically(Qt::CursorShape Shape);
// The stacking rank of an item's exact class: static image 0, applet
// container 1, button 2, volume box 3, group 4; −1 for other classes.
int GetZOrderRank(const TTouchPanelPageItem* Item);
// Whether the item changed since its control last showed it. A group stands
// where its items are and shows them: it changed when any item inside it
// did (a group moved, or undone, moves only its items).
bool PageItemChanged(const TTouchPanelPageItem* Item);
// Clears the change flags of the item and, for a group, of the items inside it.
void ClearPageItemChanges(TTouchPanelPageItem* Item);

// --- widgets ------------------------------------------------------------------------------------

// What the page box and the item controls hand to the designer window.
class IPageDesignerHandler {
public:
    virtual ~IPageDesignerHandler() = default;
    virtual void PageItemPaint(QWidget* Control, QPainter& Canvas) = 0;
    virtual void PageItemMouseDown(QWidget* Control, QMouseEvent* Event) = 0;
    virtual void PageItemMouseMove(QWidget* Control, QMouseEvent* Event) = 0;
    virtual void PageItemMouseUp(QWidget* Control, QMouseEvent* Event) = 0;
    virtual void PageItemDblClick(QWidget* Control) = 0;
    virtual void PageBoxMouseDown(QMouseEvent* Event) = 0;
    // The page's context menu at a screen point.
    virtual void PageContextMenu(QPoint ScreenPos) = 0;
    // Drags over the page box (Control none) and the item controls: whether
    // the drop is taken there, the drag leaving a control, and the drop at
    // a screen point with the modifiers held then. Nothing is taken by default.
    virtual bool PageDragOver(QWidget* Control, const QMimeData* Data) {
        (void)Control;
        (void)Data;
        return false;
    }
    virtual void PageDragLeave(QWidget* Control) { (void)Control; }
    virtual void PageDragDrop(QWidget* Control, const QMimeData* Data, QPoint ScreenPoint,
                              Qt::KeyboardModifiers Modifiers) {
        (void)Control;
        (void)Data;
        (void)ScreenPoint;
        (void)Modifiers;
    }
};

// The page box: the page's surface, takes the keyboard focus on a click.
class TPageBox : public QWidget {
    Q_OBJECT
public:
    TPageBox(IPageDesignerHandler* Handler, QWidget* Parent);

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    IPageDesignerHandler* mHandler;
};

// The control of one page item: paints and forwards its mouse to the window.
class TPageItemControl : public QWidget {
    Q_OBJECT
public:
    TPageItemControl(IPageDesignerHandler* Handler, QWidget* PageBox);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    // A drag entering a control stays with it (its acceptance is decided on
    // every move), so a refusal here never falls through to the page box.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    IPageDesignerHandler* mHandler;
};

// The focus frame: a black line under a white dotted one around FrameRect,
// drawn over everything on the page box and transparent for the mouse.
class TFocusFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFocusFrame(QWidget* PageBox);
    QRect FrameRect() const { return mFrameRect; }
    void SetFrameRect(const QRect& Rect);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QRect mFrameRect;
};

// The tool-tip delay of the page box and its controls: 0 while the page box
// shows a limit warning, 500 ms otherwise.
class TPageHintStyle : public QProxyStyle {
    Q_OBJECT
public:
    TPageHintStyle();
    int WakeUpDelay() const { return mWakeUpDelay; }
    void SetWakeUpDelay(int Milliseconds) { mWakeUpDelay = Milliseconds; }
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* ReturnData) const override;

private:
    int mWakeUpDelay = 500;
};

} // namespace zdm
