#pragma once
// The arithmetic of the page designer's alignment commands, over item
// rectangles (left, top, width, height), headless. The window applies the
// positions these functions give through the items' SetPosition.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace zdm {

// The six edge alignments against a reference item.
enum class TAlignEdge { Left, HorizCenter, Right, Top, VertCenter, Bottom };

// The new position of an item with bounds Item aligned to Reference; the
// other coordinate stays. Halves are integer divisions truncating towards zero.
QPoint AlignedPosition(TAlignEdge Edge, const QRect& Reference, const QRect& Item);

// The outcome of equal spacing: the new positions in the order of the items
// given, or the text of the warning shown instead (nothing moves then).
struct TSpacingResult {
    QList<QPoint> Positions;
    QString Warning;
    bool Ok() const { return Warning.isEmpty(); }
};

// Spaces the items equally between the first and the last along one axis
// (left edges for Horizontal, tops for Vertical); the other coordinate stays.
// The items are ordered stably by their start; the extremes start from the
// first item, so items off the display keep their extremes. Item i of that
// order starts at Min + the preceding extents + i × (span − extents) / (n − 1),
// one division, rounded to the nearest integer with halves to even. Fewer than
// three items, or a span shorter than their number, give the warning.
TSpacingResult EqualSpacing(const QList<QRect>& Items, Qt::Orientation Orientation);
// The caption of the equal-spacing warnings.
QString EqualSpacingCaption();

// Centring in the page along one axis: the item alone goes to
// (display − extent) div 2; a selection moves by one offset, given here, that
// centres its extent (first item to last) in the display.
int CentredStart(int Extent, int DisplayExtent);
int PageCentreOffset(const QList<QRect>& Items, Qt::Orientation Orientation, int DisplayExtent);

} // namespace zdm
