/*
 * Replaces a dock widget's title bar with a custom caption bar and forwards dock closes to the
 * docked window. TDockCaptionBar recomputes what it paints from the dock on each paint, and
 * repaints when application focus or the dock title changes, so the focused gradient follows the
 * keyboard. A press on the close cross is claimed, and the dock closes only if the release lands
 * there too. Every other mouse event is ignored, so QDockWidget keeps its own drag and float
 * handling. TDockCloseForwarder follows the window's reparenting to hook whichever dock currently
 * holds it.
 */
#include "model/widgets/CaptionedDock.h"

#include <QApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

QColor GetHighlightColor(const QColor& Color, int Luminance) {
    int h, s, l, a;
    Color.getHsl(&h, &s, &l, &a);
    // Luminance counts steps of 240, scaled to Qt's 0..255 lightness with integer division: 22
    // adds 22*255/240 = 23. The result is capped at 255.
    l = qMin(255, l + Luminance * 255 / 240);
    return QColor::fromHsl(h, s, l, a);
}

int TDockCaptionBar::GrabberSize() {
    // When the style has a title bar metric, the button is the small icon size + 2 (16 gives 18);
    // otherwise it is 18. A 16-pixel icon therefore gives a 22-pixel bar.
    const int menuButton = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) > 0
                               ? QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize) + 2
                               : 18;
    return menuButton + 4;
}

TDockCaptionBar::TDockCaptionBar(QDockWidget* Dock) : QWidget(Dock), mDock(Dock) {
    setAttribute(Qt::WA_Hover);
    connect(qApp, &QApplication::focusChanged, this, [this] { update(); });
    connect(Dock, &QDockWidget::windowTitleChanged, this, [this] { update(); });
}

QSize TDockCaptionBar::sizeHint() const {
    return QSize(GrabberSize() * 3, GrabberSize());
}

bool TDockCaptionBar::HasCloseButton() const {
    return mDock->features() & QDockWidget::DockWidgetClosable;
}

QRect TDockCaptionBar::CloseButtonRect() const {
    if (!HasCloseButton()) return {};
    // The button is a square inset 3 pixels from the top and right: a 22-pixel bar gives a
    // 16-pixel button at x = width - 19.
    const int size = height() - 6;
    return QRect(width() - size - 3, 3, size, size);
}

TParentFormState TDockCaptionBar::GetParentFormState() const {
    TParentFormState state;
    QWidget* docked = mDock->widget();
    // The docked widget's own title wins; the dock's title is used when there is no widget or its
    // title is empty.
    state.Caption = docked && !docked->windowTitle().isEmpty() ? docked->windowTitle() : mDock->windowTitle();
    state.Icon = docked ? docked->windowIcon() : QIcon();
    QWidget* focus = QApplication::focusWidget();
    // The caption counts as focused when the focus widget is the dock itself or any widget inside
    // it.
    state.Focused = focus && (focus == mDock || mDock->isAncestorOf(focus));
    const QPalette pal = palette();
    if (state.Focused) {
        state.StartColor = pal.color(QPalette::Active, QPalette::Highlight);
        state.EndColor = GetHighlightColor(state.StartColor, 22);
    } else {
        state.StartColor = GetHighlightColor(pal.color(QPalette::Button), 5);
        state.EndColor = GetHighlightColor(pal.color(QPalette::Button), 15);
    }
    state.FontColor = pal.color(QPalette::ButtonText);
    return state;
}

TDockCaptionHitTest TDockCaptionBar::DockCaptionHitTest(const QPoint& MousePos) const {
    if (!rect().contains(MousePos)) return HTNOWHERE;
    if (CloseButtonRect().contains(MousePos)) return HTCLOSE;
    return HTCAPTION;
}

void TDockCaptionBar::paintEvent(QPaintEvent*) {
    const TParentFormState state = GetParentFormState();
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().topRight());
    gradient.setColorAt(0, state.StartColor);
    gradient.setColorAt(1, state.EndColor);
    p.fillRect(rect(), gradient);
    QRect textRect = rect().adjusted(4, 0, -4, 0);
    // The icon is a square 4 pixels shorter than the bar, drawn at y = 2; the text then moves
    // right by the icon size + 4.
    if (!state.Icon.isNull()) {
        const int size = height() - 4;
        state.Icon.paint(&p, QRect(textRect.left(), 2, size, size));
        textRect.setLeft(textRect.left() + size + 4);
    }
    if (HasCloseButton()) {
        const QRect close = CloseButtonRect();
        // The caption stops 4 pixels left of the close button, so the elided text never runs under
        // the cross.
        textRect.setRight(close.left() - 4);
        QPen pen(state.FontColor, 2);
        p.setPen(pen);
        const QRect cross = close.adjusted(3, 3, -3, -3);
        p.drawLine(cross.topLeft(), cross.bottomRight());
        p.drawLine(cross.topRight(), cross.bottomLeft());
    }
    p.setPen(state.FontColor);
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fontMetrics().elidedText(state.Caption, Qt::ElideRight, textRect.width()));
}

void TDockCaptionBar::mousePressEvent(QMouseEvent* event) {
    // Only a left press on the cross is taken. mClosePressed then keeps the following moves and
    // the release here instead of passing them to the dock.
    if (event->button() == Qt::LeftButton && DockCaptionHitTest(event->position().toPoint()) == HTCLOSE) {
        mClosePressed = true;
        event->accept();
        return;
    }
    event->ignore(); // the dock widget drags by the caption
}

void TDockCaptionBar::mouseReleaseEvent(QMouseEvent* event) {
    if (mClosePressed) {
        mClosePressed = false;
        // The dock closes only if the release is still over the cross, so dragging off the button
        // cancels.
        if (DockCaptionHitTest(event->position().toPoint()) == HTCLOSE) mDock->close();
        event->accept();
        return;
    }
    event->ignore();
}

void TDockCaptionBar::mouseMoveEvent(QMouseEvent* event) {
    if (mClosePressed) {
        event->accept();
        return;
    }
    event->ignore();
}

void TDockCaptionBar::mouseDoubleClickEvent(QMouseEvent* event) {
    event->ignore();
}

TDockCaptionBar* ApplyDockCaption(QDockWidget* Dock) {
    // A bar already installed is returned, so repeated calls never add a second bar.
    if (auto bar = qobject_cast<TDockCaptionBar*>(Dock->titleBarWidget())) return bar;
    auto* bar = new TDockCaptionBar(Dock);
    Dock->setTitleBarWidget(bar);
    return bar;
}

TCaptionedDockWidget::TCaptionedDockWidget(const QString& Title, QWidget* Parent)
    : QDockWidget(Title, Parent) {
    ApplyDockCaption(this);
}

TDockCloseForwarder::TDockCloseForwarder(QWidget* Window) : QObject(Window), mWindow(Window) {
    Window->installEventFilter(this);
}

bool TDockCloseForwarder::eventFilter(QObject* Watched, QEvent* e) {
    // On each reparent the filter moves from the previous dock to the new one, so only the current
    // holder is watched. A new parent that is not a dock leaves the old hook in place.
    if (Watched == mWindow && e->type() == QEvent::ParentChange) {
        auto* dock = qobject_cast<QDockWidget*>(mWindow->parentWidget());
        if (dock && dock != mDock) {
            if (mDock) mDock->removeEventFilter(this);
            mDock = dock;
            dock->installEventFilter(this);
        }
    } else if (Watched == mDock && e->type() == QEvent::Close && !mWindow->close()) {
        e->ignore();
        return true;
    }
    return QObject::eventFilter(Watched, e);
}
