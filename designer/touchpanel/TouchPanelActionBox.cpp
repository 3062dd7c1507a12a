/*
 * Maps each action-box kind to its style, its button reference and its rule sets, and implements
 * the box widget. The box keeps only its press point and its drag switch, and hands painting,
 * clicks, hover, menus, drags and drops to the designer window. A left press records the point. A
 * move beyond the start-drag distance asks the window for the drag's data, runs the drag, and
 * clears the point so that one press starts at most one drag.
 */
#include "designer/touchpanel/TouchPanelActionBox.h"

#include "designer/touchpanel/TouchPanelFrm.h"
#include "model/CommandObjects.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPages.h"
#include "panelkit/PanelSound.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace zdm {

TActionBoxStyle ActionBoxStyle(TActionBoxKind Kind, int Index) {
    // Builds a style from Latin-1 texts, with the colour taken straight from the RGB value.
    const auto style = [](const char* Name, const char* Caption, const char* Hint, QRgb Colour) {
        return TActionBoxStyle{QString::fromLatin1(Name), QString::fromLatin1(Caption),
                               QString::fromLatin1(Hint), QColor(Colour)};
    };
    switch (Kind) {
    case abShortPress:
        return style("PaintBoxShortPress", "Primary / short press action", "Primary / short press action",
                     0xF8F8FF);
    case abLongPress:
        return style("PaintBoxLongPress", "Long press action", "Long press action", 0xFFFFF0);
    case abRelease:
        return style("PaintBoxRelease", "Release action", "Release action", 0xF8F8FF);
    case abButtonSound:
        return style("PaintBoxButtonSound", "Button sound", "Sound played when the button is pressed",
                     0xFFF0E0);
    case abLoadAction:
        return style("PaintBoxLoadAction", "Page load action", "Action executed when page is loaded",
                     0xF8F8FF);
    case abLoadSound:
        return style("PaintBoxLoadSound", "Page load sound", "Sound played when page is loaded", 0xFFF0E0);
    case abDimAction:
        return style("PaintBoxDimAction", "Dim action", "Action executed when display is dimmed.", 0xF8F8FF);
    case abUndimAction:
        return style("PaintBoxUndimAction", "Undim action",
                     "Action executed when display returns to full brightness.", 0xFFFFF0);
    case abStandardSound:
        return style("PaintBoxStandardSound", "Standard action sound",
                     "Standard sound played when buttons are pressed", 0xFFF0E0);
    case abProgrammedAction:
        // Box I (counted from 1) is captioned I; odd boxes and even boxes alternate their colours.
        return TActionBoxStyle{
            QStringLiteral("PaintBoxProgrammedAction%1").arg(Index + 1), QString::number(Index + 1),
            QStringLiteral("Action executed when a specific command is received. Use \"Show "
                           "Command\" from the context menu to view the commands."),
            QColor(Index % 2 == 0 ? 0xF8F8FF : 0xFFFFF0)};
    }
    // Reached only for a value outside the enum's kinds: the name, caption and hint are empty and
    // the colour is invalid.
    return {};
}

// Only the four button kinds have a reference. Every other kind yields -1, which is the value
// IsButtonActionBox tests for.
int ActionBoxReference(TActionBoxKind Kind) {
    switch (Kind) {
    case abShortPress:
        return ort_ShortPress;
    case abLongPress:
        return ort_LongPress;
    case abRelease:
        return ort_Release;
    case abButtonSound:
        return ort_Sound;
    default:
        return -1;
    }
}

bool IsButtonActionBox(TActionBoxKind Kind) {
    return ActionBoxReference(Kind) >= 0;
}

bool IsSoundActionBox(TActionBoxKind Kind) {
    return Kind == abButtonSound || Kind == abLoadSound || Kind == abStandardSound;
}

bool IsSettingsActionBox(TActionBoxKind Kind) {
    return Kind == abDimAction || Kind == abUndimAction || Kind == abStandardSound ||
           Kind == abProgrammedAction;
}

bool HasActionBoxLinkMode(TActionBoxKind Kind) {
    return Kind == abShortPress || Kind == abLongPress || Kind == abRelease || Kind == abLoadAction ||
           Kind == abDimAction || Kind == abUndimAction;
}

// The checks run in order: a null object is refused, a sound is taken by every kind, sound kinds
// refuse everything else, and the other kinds take action objects. Example: a command list dropped
// on abLoadAction is refused, because that kind has no button reference.
bool ActionBoxTakesObject(TActionBoxKind Kind, const TZDMObject* Object) {
    if (!Object) return false;
    if (qobject_cast<const TTouchPanelSound*>(Object)) return true;
    if (IsSoundActionBox(Kind)) return false;
    if (qobject_cast<const TTouchPanelPageBase*>(Object) || qobject_cast<const TTouchPanelMacro*>(Object) ||
        qobject_cast<const TTouchPanelCommandWrapper*>(Object) || qobject_cast<const TCommandObject*>(Object))
        return true;
    // Command lists become a new macro of a button's action.
    return IsButtonActionBox(Kind) && qobject_cast<const TCommandObjectList*>(Object);
}

// --- the box -------------------------------------------------------------------------------

TActionBox::TActionBox(TfrmTouchPanel* Designer, TActionBoxKind Kind, QWidget* Parent, int Index)
    : QWidget(Parent), mDesigner(Designer), mKind(Kind), mIndex(Kind == abProgrammedAction ? Index : 0) {
    // mIndex is 0 for every kind except the programmed action, so the Index passed never changes
    // the style of any other kind.
    const TActionBoxStyle style = ActionBoxStyle(Kind, mIndex);
    setObjectName(style.Name);
    mColour = style.Colour;
    mCaption = style.Caption;
    mShortHint = style.Hint;
    setToolTip(mShortHint);
    setAcceptDrops(true);
    setMouseTracking(true);
    // The minimum height is two text lines plus 6 pixels. sizeHint asks for 2 pixels more, with a
    // width of 200.
    setMinimumHeight(2 * fontMetrics().height() + 6);
}

void TActionBox::SetColour(const QColor& Value) {
    if (mColour == Value) return;
    mColour = Value;
    update();
}

QSize TActionBox::sizeHint() const {
    return QSize(200, 2 * fontMetrics().height() + 8);
}

void TActionBox::paintEvent(QPaintEvent*) {
    QPainter canvas(this);
    mDesigner->PaintBoxActionPaint(this, canvas);
}

void TActionBox::mousePressEvent(QMouseEvent* Event) {
    // Other buttons keep the default handling, so only a left press records the point and tells
    // the window.
    if (Event->button() != Qt::LeftButton) return QWidget::mousePressEvent(Event);
    mPressPos = Event->position().toPoint();
    platform::Guarded([this] { mDesigner->ActionMouseDown(this); });
}

void TActionBox::mouseMoveEvent(QMouseEvent* Event) {
    // A move drags only when the left button is held, automatic drag is on and a press point is
    // still set; an x of -1 marks no point.
    if (!(Event->buttons() & Qt::LeftButton) || !mAutomaticDrag || mPressPos.x() < 0) return;
    // Example: with a start distance of 10, a move from (5,5) to (12,8) has a Manhattan length of
    // 10 and starts the drag, while a move to (11,8) has 9 and does not.
    if ((Event->position().toPoint() - mPressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // The point is cleared before the drag, so later moves during the same press cannot start a
    // second drag.
    mPressPos = QPoint(-1, -1);
    QMimeData* data = nullptr;
    platform::Guarded([&] { data = mDesigner->ActionStartDrag(this); });
    // data stays null when the window gives none or the guarded call does not finish, and then no
    // drag starts.
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Copy, move and link are all offered, and link is the default when no modifier picks one.
    drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::LinkAction);
}

void TActionBox::mouseReleaseEvent(QMouseEvent* Event) {
    mPressPos = QPoint(-1, -1);
    QWidget::mouseReleaseEvent(Event);
}

void TActionBox::enterEvent(QEnterEvent* Event) {
    QWidget::enterEvent(Event);
    // Only kinds that have a link mode report hovering to the window.
    if (HasActionBoxLinkMode(mKind)) platform::Guarded([this] { mDesigner->ActionMouseEnter(this); });
}

void TActionBox::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    if (HasActionBoxLinkMode(mKind)) platform::Guarded([this] { mDesigner->ActionMouseLeave(this); });
}

void TActionBox::contextMenuEvent(QContextMenuEvent* Event) {
    platform::Guarded([&] {
        mDesigner->PopupMenuActionPopup(this);
        mDesigner->PopupMenuAction->popup(Event->globalPos());
    });
}

void TActionBox::dragEnterEvent(QDragEnterEvent* Event) {
    bool accepted = false;
    // Acceptance starts false, so the drag is refused here if the window's check does not finish.
    platform::Guarded([&] { accepted = mDesigner->ActionDragOver(this, Event->mimeData()); });
    Event->setAccepted(accepted);
}

void TActionBox::dragMoveEvent(QDragMoveEvent* Event) {
    bool accepted = false;
    platform::Guarded([&] { accepted = mDesigner->ActionDragOver(this, Event->mimeData()); });
    Event->setAccepted(accepted);
}

void TActionBox::dropEvent(QDropEvent* Event) {
    platform::Guarded(
        [&] { mDesigner->ActionDragDrop(this, Event->mimeData(), Event->position().toPoint()); });
    Event->acceptProposedAction();
}

} // namespace zdm
