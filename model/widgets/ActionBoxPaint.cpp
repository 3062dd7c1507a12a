/*
 * Paints an action box: a top-to-bottom gradient fill, then either the empty caption in silver or
 * the held object's icon, bold name and optional regular-weight category. PaintActionBox sets the
 * painter's brush, font and pen itself, so callers need not prepare them. DrawLine draws each text
 * line, eliding it at the right edge of its rectangle.
 */
#include "ActionBoxPaint.h"

#include "ColorLuma.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

#include <algorithm>

namespace {

// One line, centred horizontally (and vertically when asked), cut with an
// ellipsis; no accelerator prefixes, so '&' prints as it is.
void DrawLine(QPainter& Painter, const QRect& Rect, const QString& Text, bool VCentre) {
    // A collapsed box can give a negative width, so it is clamped to zero before eliding.
    const QString shown = Painter.fontMetrics().elidedText(Text, Qt::ElideRight, std::max(0, Rect.width()));
    const int flags = Qt::AlignHCenter | (VCentre ? Qt::AlignVCenter : Qt::AlignTop) | Qt::TextSingleLine;
    Painter.drawText(Rect, flags, shown);
}

} // namespace

QColor ActionBoxCaptionColour() { return QColor(0xC0, 0xC0, 0xC0); }

void PaintActionBox(QPainter& Painter, const QRect& Client, const QColor& Colour, const QFont& Font,
                    const TActionBoxFace& Face) {
    QLinearGradient gradient(Client.topLeft(), Client.bottomLeft());
    gradient.setColorAt(0, Colour);
    gradient.setColorAt(1, ColorAdjustLuma(Colour, -20));
    Painter.fillRect(Client, gradient);
    Painter.setBrush(Qt::NoBrush);

    QFont font = Font;
    if (!Face.HasObject) {
        font.setBold(false);
        font.setUnderline(false);
        Painter.setFont(font);
        Painter.setPen(ActionBoxCaptionColour());
        if (!Face.Caption.isEmpty()) DrawLine(Painter, Client, Face.Caption, true);
        return;
    }

    QString category = Face.Category;
    category.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    font.setBold(true);
    font.setUnderline(Face.Link);
    Painter.setFont(font);
    Painter.setPen(Face.Link ? QColor(Qt::blue) : Face.Text);

    QRect text = Client;
    // With Client left at 0 and a column width of 20, the text starts at 22; a width of zero
    // leaves the text at Client's left edge.
    if (Face.IconColumnWidth > 0) text.setLeft(Client.left() + Face.IconColumnWidth + 2);
    const QFontMetrics metrics = Painter.fontMetrics();
    const int textWidth = std::max(metrics.horizontalAdvance(category), metrics.horizontalAdvance(Face.Name));
    if (!Face.Icon.isNull()) {
        // Client right/bottom as exclusive edges, as the box's client rectangle gives them.
        const int right = Client.left() + Client.width();
        const int bottom = Client.top() + Client.height();
        // The icon height is in device-independent pixels; the floor of 1 on the ratio keeps a
        // zero ratio from dividing.
        const int height = Face.Icon.height() / std::max<qreal>(1, Face.Icon.devicePixelRatio());
        // For example, with Client 0..200, text left 22 and a widest line of 100: x = (200 - 100 -
        // 22) / 2 = 39. The result is clamped to zero when the text overfills the box.
        const int x = std::max(0, (right - textWidth - text.left()) / 2);
        const int y = (bottom - height) / 2;
        Painter.drawPixmap(x, y, Face.Icon);
    }
    if (category.isEmpty()) {
        DrawLine(Painter, text, Face.Name, true);
        return;
    }
    // The name sits one pixel below the top. The category then starts one line lower, measured as
    // the height of "Xy" in the regular font set just before.
    text.setTop(text.top() + 1);
    DrawLine(Painter, text, Face.Name, false);
    font.setBold(false);
    Painter.setFont(font);
    text.setTop(text.top() + Painter.fontMetrics().boundingRect(QStringLiteral("Xy")).height());
    DrawLine(Painter, text, category, false);
}
