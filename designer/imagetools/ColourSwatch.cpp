/*
 * Converts between TColor, packed with red in the low byte, green in the next byte and blue above
 * it, and QColor. Shows one colour as a framed box that emits clicked on a left press.
 */
#include "designer/imagetools/ColourSwatch.h"

#include <QMouseEvent>
#include <QPainter>

namespace zdm {

QColor ToQColor(TColor Colour) {
    const uint32_t c = uint32_t(Colour);
    // Bits above blue are dropped: 0x0000FF gives pure red.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

TColor FromQColor(const QColor& Colour) {
    return TColor(uint32_t(Colour.red()) | (uint32_t(Colour.green()) << 8) | (uint32_t(Colour.blue()) << 16));
}

TColourSwatch::TColourSwatch(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::Box);
    setMinimumSize(24, 20);
    setCursor(Qt::PointingHandCursor);
}

void TColourSwatch::SetColour(TColor Colour) {
    if (mColour == Colour) return;
    mColour = Colour;
    update();
}

void TColourSwatch::paintEvent(QPaintEvent* e) {
    {
        // The painter is scoped so it ends before QFrame draws the frame over the fill.
        QPainter p(this);
        p.fillRect(contentsRect(), ToQColor(mColour));
    }
    QFrame::paintEvent(e);
}

void TColourSwatch::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
}

} // namespace zdm
