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

namespace keypadart {

QPixmap KeyPicture(QSize size, const QString& caption, const QColor& face, const QColor& text) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(112));
    g.setColorAt(1, face.darker(108));
    p.setPen(QPen(face.darker(150), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    QFont f = p.font();
    f.setPixelSize(std::max(8, std::min(size.height() / 2, 11)));
    p.setFont(f);
    p.setPen(text);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption);
    return pm;
}

QPixmap BlankBankKey() {
    QPixmap pm(56, 30);
    pm.fill(PlateColour);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0.5, 0.5, 55, 29);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xFC, 0xFC, 0xFC));
    g.setColorAt(1, QColor(0xE4, 0xE4, 0xE8));
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA8), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    return pm;
}

QPixmap LedBitmap(const QString& name) {
    const bool on = name.compare(QLatin1String("LEDON"), Qt::CaseInsensitive) == 0;
    QPixmap pm(14, 8);
    pm.fill(DarkPlateColour);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x10, 0x10, 0x10), 1));
    p.setBrush(on ? QColor(0xFF, 0x30, 0x20) : QColor(0x50, 0x18, 0x18));
    p.drawRoundedRect(QRectF(1.5, 1.5, 11, 5), 2, 2);
    return pm;
}

QPixmap TransparentGlyph(QSize size, const std::function<void(QPainter&)>& paint) {
    QPixmap pm(size);
    pm.fill(TransparentColour);
    {
        QPainter p(&pm);
        paint(p);
    }
    pm.setMask(pm.createMaskFromColor(TransparentColour, Qt::MaskInColor));
    return pm;
}

QPixmap Logo(const QString& text, const QColor& colour, int pointSize) {
    QFont f;
    f.setPointSize(pointSize);
    f.setBold(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    const QFontMetrics fm(f);
    QPixmap pm(fm.horizontalAdvance(text) + 8, fm.height() + 4);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

} // namespace keypadart

// ---------------------------------------------------------------------------

TKeypadKey::TKeypadKey(const QString& name, int tag, const QPixmap& picture, const QString& hint,
                       QWidget* parent)
    : QLabel(parent), mTag(tag) {
    setObjectName(name);
    setPixmap(picture);
    setToolTip(hint);
    setFixedSize(picture.size());
    setCursor(Qt::PointingHandCursor);
}

void TKeypadKey::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QLabel::mousePressEvent(event);
    mDown = true;
    emit MouseDown(mTag);
}

void TKeypadKey::mouseReleaseEvent(QMouseEvent* event) {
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
        b->setAutoRepeat(true);
        box->addWidget(b);
    }
    connect(UpButton, &QToolButton::clicked, this, platform::Guard([this] { SetPosition(mPosition + 1); }));
    connect(DownButton, &QToolButton::clicked, this, platform::Guard([this] { SetPosition(mPosition - 1); }));
}

void TUpDown::SetPosition(int position) {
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
    if (colour == mBrush) return;
    mBrush = colour;
    update();
}

void TBankShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(mBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
}

} // namespace zcs
