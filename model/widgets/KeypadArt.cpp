/*
 * Draws keypad artwork into pixmaps at run time: keys, a blank bank key, LEDs, lettering logos and
 * arrow glyphs. Each function makes its own pixmap and painter and returns the finished pixmap.
 * They share nothing beyond the plate and mask colours from the header. TransparentGlyph and
 * AlternatingGlyphs paint on TransparentColour and then mask it out, so any pixel left in that
 * colour becomes transparent.
 */
#include "model/widgets/KeypadArt.h"

#include <QBitmap>
#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace keypadart {

QPixmap KeyPicture(QSize size, const QString& caption, const QColor& face, const QColor& text) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The key is inset by one pixel so its 1-pixel rounded outline stays inside the pixmap.
    const QRectF r = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, face.lighter(112));
    g.setColorAt(1, face.darker(108));
    p.setPen(QPen(face.darker(150), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
    QFont f = p.font();
    // The caption size is half the key height, kept between 8 and 11 pixels: a height of 30 gives
    // 11, and a height of 12 gives 8.
    f.setPixelSize(std::max(8, std::min(size.height() / 2, 11)));
    p.setFont(f);
    p.setPen(text);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, caption);
    return pm;
}

QPixmap BlankBankKey(QSize size) {
    QPixmap pm(size);
    pm.fill(PlateColour);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Half-pixel offsets put the 1-pixel antialiased outline on whole pixels, so the edge stays
    // sharp.
    const QRectF r(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xFC, 0xFC, 0xFC));
    g.setColorAt(1, QColor(0xE4, 0xE4, 0xE8));
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA8), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 5, 5);
    return pm;
}

QPixmap LedBitmap(const QString& name) {
    // Only "LEDON", in any letter case, lights the LED; every other name draws the dark off state.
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
    // The pixmap is 8 pixels wider and 4 taller than the lettering, leaving a margin around the
    // centred text.
    QPixmap pm(fm.horizontalAdvance(text) + 8, fm.height() + 4);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}

QPixmap AlternatingGlyphs() {
    constexpr int Side = 16;
    QPixmap strip(Side * 4, Side);
    strip.fill(TransparentColour);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    // 0 up, 1 disabled, 2 pressed, 3 down: the down states show crossed arrows.
    for (int state = 0; state < 4; ++state) {
        const qreal x = state * Side;
        const QColor ink = state == 1 ? QColor(0x90, 0x90, 0x90) : QColor(0x20, 0x30, 0x80);
        p.setPen(QPen(ink, 1.5));
        p.setBrush(ink);
        const bool crossed = state >= 2;
        const auto arrow = [&](QPointF from, QPointF to) {
            p.drawLine(from, to);
            // d is the unit direction of the shaft and n its perpendicular. The head is a triangle
            // reaching 4 pixels back from the tip and 2.5 pixels to each side.
            const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
            const QPointF n(-d.y(), d.x());
            const QPointF tip = to;
            const QPolygonF head{tip, tip - d * 4 + n * 2.5, tip - d * 4 - n * 2.5};
            p.drawPolygon(head);
        };
        if (crossed) {
            arrow(QPointF(x + 3, 3), QPointF(x + 13, 13));
            arrow(QPointF(x + 13, 3), QPointF(x + 3, 13));
        } else {
            arrow(QPointF(x + 8, 2), QPointF(x + 8, 14));
        }
    }
    // Painting has to end before the mask is built from the strip's pixels.
    p.end();
    strip.setMask(strip.createMaskFromColor(TransparentColour, Qt::MaskInColor));
    return strip;
}

} // namespace keypadart
