/*
 * Implements the keypad building blocks. Picture keys turn left-button presses into MouseDown and
 * MouseUp signals carrying their tag. An up-down pair steps a clamped counter and mirrors it into
 * its edit. A lamp paints a rounded rectangle in its brush colour and repaints only when that
 * colour changes.
 */
#include "ampcontrol/forms/keypads/KeypadParts.h"

#include "platform/MessageBox.h"

#include <QBitmap>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace zcs {

TKeypadKey::TKeypadKey(const QString& name, int tag, const QPixmap& picture, const QString& hint,
                       QWidget* parent)
    : QLabel(parent), mTag(tag) {
    setObjectName(name);
    setPixmap(picture);
    setToolTip(hint);
    // The label is exactly the picture's size, so the clickable area is the picture.
    setFixedSize(picture.size());
    setCursor(Qt::PointingHandCursor);
}

void TKeypadKey::mousePressEvent(QMouseEvent* event) {
    // Other mouse buttons get the label's default handling and emit nothing.
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    mDown = true;
    emit MouseDown(mTag);
}

void TKeypadKey::mouseReleaseEvent(QMouseEvent* event) {
    // mDown pairs each MouseUp with a MouseDown from this key, so a left release with no earlier
    // press here emits nothing.
    if (event->button() != Qt::LeftButton || !mDown) return QLabel::mouseReleaseEvent(event);
    mDown = false;
    emit MouseUp(mTag);
}

// ---------------------------------------------------------------------------

TUpDown::TUpDown(QLineEdit* associate, int min, int max, QWidget* parent)
    : QWidget(parent), mAssociate(associate), mMin(min), mMax(max), mPosition(min) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    UpButton = new QToolButton(this);
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = new QToolButton(this);
    DownButton->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {UpButton, DownButton}) {
        b->setFixedSize(16, 11);
        b->setFocusPolicy(Qt::NoFocus);
        // A held button keeps clicking, stepping the position once per click.
        b->setAutoRepeat(true);
        box->addWidget(b);
    }
    // Each step goes through SetPosition, so holding Up at the maximum keeps the position there.
    connect(UpButton, &QToolButton::clicked, this, platform::Guard([this] { SetPosition(mPosition + 1); }));
    connect(DownButton, &QToolButton::clicked, this, platform::Guard([this] { SetPosition(mPosition - 1); }));
}

void TUpDown::SetPosition(int position) {
    // Out-of-range values are clamped rather than refused, e.g. 9 with range 0..7 becomes 7. The
    // edit is rewritten even when the position is unchanged.
    mPosition = std::clamp(position, mMin, mMax);
    if (mAssociate) mAssociate->setText(QString::number(mPosition));
}

// ---------------------------------------------------------------------------

TBankShape::TBankShape(const QString& name, QWidget* parent)
    : QWidget(parent), mBrush(palette().color(QPalette::Button)) {
    setObjectName(name);
    setFixedSize(34, 10);
}

void TBankShape::SetBrush(const QColor& colour) {
    // An unchanged colour skips the repaint.
    if (colour == mBrush) return;
    mBrush = colour;
    update();
}

void TBankShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(mBrush);
    // The half-pixel inset keeps the one-pixel antialiased border inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace zcs
