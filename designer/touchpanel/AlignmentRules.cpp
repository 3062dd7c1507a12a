/*
 * Computes new item positions for the page designer's alignment commands from item rectangles
 * along one axis chosen by a Qt::Orientation. Start and Extent read left and width or top and
 * height, and Extremes finds the span a selection covers. AlignedPosition, EqualSpacing and the
 * centring functions build on these and only return numbers; moving the items is left to the
 * caller.
 */
#include "designer/touchpanel/AlignmentRules.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace zdm {

namespace {

int Start(const QRect& R, Qt::Orientation O) { return O == Qt::Horizontal ? R.left() : R.top(); }
int Extent(const QRect& R, Qt::Orientation O) { return O == Qt::Horizontal ? R.width() : R.height(); }

// The lowest start and the highest end of the items (none: 0, 0).
std::pair<int, int> Extremes(const QList<QRect>& Items, Qt::Orientation O) {
    // An empty list gives {0, 0}, so PageCentreOffset then treats the selection as a zero-length
    // span at 0.
    if (Items.isEmpty()) return {0, 0};
    int lo = Start(Items.first(), O);
    int hi = lo + Extent(Items.first(), O);
    for (const QRect& r : Items) {
        lo = std::min(lo, Start(r, O));
        hi = std::max(hi, Start(r, O) + Extent(r, O));
    }
    return {lo, hi};
}

} // namespace

QPoint AlignedPosition(TAlignEdge Edge, const QRect& Reference, const QRect& Item) {
    // Right and bottom edges lie just past the last pixel (left + width).
    const int refRight = Reference.left() + Reference.width();
    const int refBottom = Reference.top() + Reference.height();
    QPoint p = Item.topLeft();
    switch (Edge) {
    case TAlignEdge::Left: p.setX(Reference.left()); break;
    case TAlignEdge::Right: p.setX(refRight - Item.width()); break;
    // Integer division truncates: a reference at left 10 and width 100 with an item 31 wide gives
    // (100 − 31) / 2 = 34, so x = 44.
    case TAlignEdge::HorizCenter: p.setX((Reference.width() - Item.width()) / 2 + Reference.left()); break;
    case TAlignEdge::Top: p.setY(Reference.top()); break;
    case TAlignEdge::Bottom: p.setY(refBottom - Item.height()); break;
    case TAlignEdge::VertCenter: p.setY((Reference.height() - Item.height()) / 2 + Reference.top()); break;
    }
    return p;
}

QString EqualSpacingCaption() { return QStringLiteral("Space equally"); }

TSpacingResult EqualSpacing(const QList<QRect>& Items, Qt::Orientation Orientation) {
    TSpacingResult result;
    const qsizetype n = Items.size();
    // Positions stays empty whenever Warning is set, so the caller moves nothing.
    if (n < 3) {
        result.Warning = QStringLiteral("At least three items must be selected");
        return result;
    }
    // Indices are sorted rather than the items, so each result is written back at the item's
    // original index; the stable sort keeps items with equal starts in list order.
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return Start(Items[a], Orientation) < Start(Items[b], Orientation);
    });
    const auto [minStart, maxEnd] = Extremes(Items, Orientation);
    long long sumExtents = 0;
    for (const QRect& r : Items) sumExtents += Extent(r, Orientation);
    // The span is compared with the item count, so three items squeezed into a 2-pixel span give
    // the warning.
    if (maxEnd - minStart < n) {
        result.Warning = Orientation == Qt::Horizontal
                             ? QStringLiteral("The left and rightmost items are too close together")
                             : QStringLiteral("The top and bottommost items are too close together");
        return result;
    }
    // The free room (negative when items overlap) over n − 1 gaps.
    const long long free = (long long)(maxEnd - minStart) - sumExtents;
    result.Positions.resize(n);
    long long preceding = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QRect& r = Items[order[size_t(i)]];
        // One division, so an exact half stays exact; lrint rounds it to even.
        const double start = double(minStart + preceding) + double(i * free) / double(n - 1);
        // Under the default rounding mode 12.5 becomes 12 and 13.5 becomes 14.
        const int s = int(std::lrint(start));
        result.Positions[order[size_t(i)]] = Orientation == Qt::Horizontal ? QPoint(s, r.top()) : QPoint(r.left(), s);
        preceding += Extent(r, Orientation);
    }
    return result;
}

int CentredStart(int Extent, int DisplayExtent) { return (DisplayExtent - Extent) / 2; }

int PageCentreOffset(const QList<QRect>& Items, Qt::Orientation Orientation, int DisplayExtent) {
    const auto [minStart, maxEnd] = Extremes(Items, Orientation);
    // A selection spanning 10..70 on a 100-pixel display gives (100 − 60) / 2 − 10 = 10, moving
    // the span to 20..80.
    return (DisplayExtent - (maxEnd - minStart)) / 2 - minStart;
}

} // namespace zdm
