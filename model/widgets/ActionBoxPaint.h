#pragma once
// The face of an action box in the panel designers and applet frames: the
// boxes that show, and take by drag and drop, what a button press, a page
// load, a programmed action or a click plays. Every such box paints the same
// way, through PaintActionBox:
// - a vertical gradient from the box colour to that colour 20 luma units
//   darker (ColorAdjustLuma);
// - holding an object: its icon left of the text and, centred, the name in
//   bold on one line cut with an ellipsis, with the category (if any) below it
//   in the regular font; in link mode the text is blue, bold and underlined;
//   ampersands print as they are;
// - holding nothing: the caption, centred, in silver.
// Callers guard the paint handler (exceptions never leave a paint event).
// GUI thread.
#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;
class QRect;
class QFont;

struct TActionBoxFace {
    bool HasObject = false;
    // The object's icon (null for none) and the width of the icon column
    // of the designer's icon list: the text starts that far + 2 from the left.
    QPixmap Icon;
    int IconColumnWidth = 0;
    QString Name;
    // The category of a command wrapper; each CR LF is shown as a blank.
    QString Category;
    // Drawn when the box holds nothing (e.g. "1" .. "32", "Dim action").
    QString Caption;
    // Link mode: the box opens its page or macro on a press.
    bool Link = false;
    QColor Text = Qt::black;
};

// Paints Face into Client with Painter; Font is the box's font (bold and
// underline are applied here).
void PaintActionBox(QPainter& Painter, const QRect& Client, const QColor& Colour, const QFont& Font,
                    const TActionBoxFace& Face);

// The silver of an empty box's caption (#C0C0C0).
QColor ActionBoxCaptionColour();
