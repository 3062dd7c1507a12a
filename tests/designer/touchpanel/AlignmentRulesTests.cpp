// The alignment arithmetic of the page designer (headless): equal spacing
// with its rounding of halves to even and its warnings, centring in the page
// and the six edge alignments.
#include "designer/touchpanel/AlignmentRules.h"

#include <gtest/gtest.h>

using zdm::AlignedPosition;
using zdm::TAlignEdge;

namespace {

// Items of one width (height 10) at the given lefts, all at top 7.
QList<QRect> Row(const QList<int>& Lefts, int Width) {
    QList<QRect> items;
    for (int left : Lefts) items << QRect(left, 7, Width, 10);
    return items;
}

QList<QRect> Column(const QList<int>& Tops, int Height) {
    QList<QRect> items;
    for (int top : Tops) items << QRect(5, top, 10, Height);
    return items;
}

} // namespace

TEST(AlignmentEqualSpacing, PlacesEachItemByOneDivisionRoundingHalvesToEven) {
    const struct {
        const char* Name;
        int Width;
        QList<int> Lefts, Expected;
    } cases[] = {
        {"gap 30", 20, {0, 10, 100}, {0, 50, 100}},
        {"4.5 to 4", 1, {0, 2, 9}, {0, 4, 9}},
        {"5.5 to 6", 1, {0, 2, 11}, {0, 6, 11}},
        {"seven, an exact 6.5 to 6", 1, {0, 1, 2, 3, 4, 5, 13}, {0, 2, 4, 6, 9, 11, 13}},
        // Right of a 320 display: the extremes come from the items themselves.
        {"off the display", 20, {400, 410, 500}, {400, 450, 500}},
        // Overlapping items: a negative gap.
        {"overlap", 20, {0, 5, 30}, {0, 15, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const zdm::TSpacingResult h = zdm::EqualSpacing(Row(c.Lefts, c.Width), Qt::Horizontal);
        ASSERT_TRUE(h.Ok()) << h.Warning.toStdString();
        QList<QPoint> expected;
        for (int left : c.Expected) expected << QPoint(left, 7);
        EXPECT_EQ(h.Positions, expected);
        // The vertical twin: tops, heights, the left kept.
        const zdm::TSpacingResult v = zdm::EqualSpacing(Column(c.Lefts, c.Width), Qt::Vertical);
        ASSERT_TRUE(v.Ok());
        expected.clear();
        for (int top : c.Expected) expected << QPoint(5, top);
        EXPECT_EQ(v.Positions, expected);
    }
}

TEST(AlignmentEqualSpacing, OrdersByStartStablyAndAnswersInTheGivenOrder) {
    // Given right to left, two items starting together keep their order.
    const QList<QRect> items{QRect(100, 0, 20, 5), QRect(0, 1, 20, 5), QRect(0, 2, 10, 5), QRect(60, 3, 20, 5)};
    const zdm::TSpacingResult r = zdm::EqualSpacing(items, Qt::Horizontal);
    ASSERT_TRUE(r.Ok());
    // Order 1, 2, 3, 0: span 120, widths 70, gap 50 / 3.
    EXPECT_EQ(r.Positions, (QList<QPoint>{QPoint(100, 0), QPoint(0, 1), QPoint(37, 2), QPoint(63, 3)}));
}

TEST(AlignmentEqualSpacing, WarnsForFewItemsOrTooCloseExtremes) {
    EXPECT_EQ(zdm::EqualSpacingCaption(), QStringLiteral("Space equally"));
    const struct {
        const char* Name;
        QList<QRect> Items;
        Qt::Orientation Orientation;
        const char* Warning;
    } cases[] = {
        {"two", Row({0, 100}, 20), Qt::Horizontal, "At least three items must be selected"},
        {"none", {}, Qt::Vertical, "At least three items must be selected"},
        {"span 2", Row({0, 0, 1}, 1), Qt::Horizontal, "The left and rightmost items are too close together"},
        {"span 2 vertical", Column({0, 1, 1}, 1), Qt::Vertical, "The top and bottommost items are too close together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const zdm::TSpacingResult r = zdm::EqualSpacing(c.Items, c.Orientation);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.Warning, QString::fromLatin1(c.Warning));
        EXPECT_TRUE(r.Positions.isEmpty());
    }
    // A span equal to the count is enough.
    EXPECT_TRUE(zdm::EqualSpacing(Row({0, 1, 2}, 1), Qt::Horizontal).Ok());
}

TEST(AlignmentPageCentre, CentresOneItemOrMovesTheSelectionByOneOffset) {
    EXPECT_EQ(zdm::CentredStart(101, 320), 109);
    EXPECT_EQ(zdm::CentredStart(400, 320), -40);
    // Extent 20..120 (100) in 320: starts at 110, so every item moves by 90.
    EXPECT_EQ(zdm::PageCentreOffset({QRect(20, 0, 30, 5), QRect(90, 50, 30, 5)}, Qt::Horizontal, 320), 90);
    EXPECT_EQ(zdm::PageCentreOffset({QRect(0, 20, 5, 30), QRect(0, 90, 5, 30)}, Qt::Vertical, 240), 50);
    // Items off the display keep their own extremes: 400..520 centred in 320.
    EXPECT_EQ(zdm::PageCentreOffset(Row({400, 500}, 20), Qt::Horizontal, 320), 100 - 400);
}

TEST(AlignmentEdges, MoveOneCoordinateAgainstTheReference) {
    const QRect reference(40, 30, 60, 20); // right 100, bottom 50
    const QRect item(5, 7, 21, 9);
    const struct {
        TAlignEdge Edge;
        QPoint Expected;
    } cases[] = {
        {TAlignEdge::Left, {40, 7}},       {TAlignEdge::Right, {79, 7}},  {TAlignEdge::HorizCenter, {59, 7}},
        {TAlignEdge::Top, {5, 30}},        {TAlignEdge::Bottom, {5, 41}}, {TAlignEdge::VertCenter, {5, 35}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Edge));
        EXPECT_EQ(AlignedPosition(c.Edge, reference, item), c.Expected);
    }
    // A wider item centres left of the reference: (60 − 81) / 2 truncates to −10.
    EXPECT_EQ(AlignedPosition(TAlignEdge::HorizCenter, reference, QRect(0, 0, 81, 5)), QPoint(30, 0));
}
