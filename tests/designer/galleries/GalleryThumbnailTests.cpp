// Thumbnails of the image gallery list: placement of small and large
// pictures and page items on the 96 × 96 icon, the background of light
// pictures, the clip hatch, objects without a size, and the cache.
#include "designer/galleries/GalleryThumbnails.h"
#include "panelkit/PanelPageItems.h"
#include "tests/panelkit/PanelFixture.h"

#include <QPainter>
#include <cstdlib>

using namespace zdm;

namespace {

// Dark is the colour of every test picture here. The "dark" case of the light-picture test expects
// no dark background behind it.
constexpr QRgb Dark = qRgb(20, 40, 60);

// Each colour channel may differ by at most Tolerance, and alpha is ignored, so a resampled edge
// that is one step off still passes. For example, qRgb(21, 40, 60) is near Dark and qRgb(22, 40,
// 60) is not.
bool Near(QRgb A, QRgb B, int Tolerance = 1) {
    return std::abs(qRed(A) - qRed(B)) <= Tolerance && std::abs(qGreen(A) - qGreen(B)) <= Tolerance &&
           std::abs(qBlue(A) - qBlue(B)) <= Tolerance;
}

// Each test gets a fresh panel from MakePanel. TearDown releases it before the base fixture's
// teardown, so no panel object outlives the fixture.
class GalleryThumbnails : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mPanel = MakePanel();
    }
    void TearDown() override {
        mPanel.reset();
        PanelFixture::TearDown();
    }
    // The panel creates the picture and keeps it, so the returned pointer lives as long as mPanel.
    // Its graphic is a solid Width × Height image of Colour.
    TTouchPanelImage* Picture(int Width, int Height, QRgb Colour) {
        TTouchPanelImage* picture = mPanel->AddNewImage();
        picture->SetGraphic(SolidImage(Width, Height, Colour));
        return picture;
    }

    std::unique_ptr<TPNC_2_8> mPanel;
};

// A small picture is centred unscaled: (96 - 40) / 2 = 28 and (96 - 30) / 2 = 33. A large one is
// first placed on a square of its longer side, then scaled by 96 / 400 = 0.24, so 400 × 200 covers
// rows 24 to 71. The inside rectangles keep three rows or columns clear of each resampled edge (27
// to 68), and the outside ones stop four short of them.
TEST_F(GalleryThumbnails, PicturesAreCentredUnscaledOrSquaredAndResampled) {
    struct Case {
        const char* name;
        int width, height;
        QRect inside;  // icon pixels of the picture's colour
        QRect outside; // icon pixels of the list colour
    };
    const Case cases[] = {
        // 40 x 30 lies at (28, 33) unscaled.
        {"small", 40, 30, QRect(28, 33, 40, 30), QRect(0, 0, 96, 33)},
        {"small, right of it", 40, 30, QRect(28, 33, 40, 30), QRect(68, 0, 28, 96)},
        // 400 x 200 lies at y = 100 of a 400 x 400 square: icon rows 24-71.
        {"wide", 400, 200, QRect(0, 27, 96, 42), QRect(0, 0, 96, 20)},
        {"wide, below", 400, 200, QRect(0, 27, 96, 42), QRect(0, 76, 96, 20)},
        // 200 x 400 lies at x = 100 of a 400 x 400 square.
        {"tall", 200, 400, QRect(27, 0, 42, 96), QRect(0, 0, 20, 96)},
    };
    // SCOPED_TRACE tags every failure with the case name. ASSERT_TRUE stops the test at the first
    // wrong pixel and reports its x,y.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage icon = DrawPictureThumbnail(*Picture(c.width, c.height, Dark), GalleryListColour, mPanel.get());
        // The size is asserted first so that every pixel() read below stays inside the icon.
        ASSERT_EQ(icon.size(), QSize(GalleryIconSize, GalleryIconSize));
        for (int y = c.inside.top(); y <= c.inside.bottom(); ++y)
            for (int x = c.inside.left(); x <= c.inside.right(); ++x)
                ASSERT_TRUE(Near(icon.pixel(x, y), Dark)) << x << "," << y;
        for (int y = c.outside.top(); y <= c.outside.bottom(); ++y)
            for (int x = c.outside.left(); x <= c.outside.right(); ++x)
                ASSERT_TRUE(Near(icon.pixel(x, y), GalleryListColour)) << x << "," << y;
    }
}

// The light cases use qRgb(250, 250, 250), and the corners show which background was drawn. A
// light picture exactly the size of the panel's logical display keeps the list colour. One pixel
// narrower, it already gets GalleryDarkColour, so the size match is exact.
TEST_F(GalleryThumbnails, LightPicturesGetADarkBackgroundUnlessTheySuitThePanel) {
    const QSize display(mPanel->GetLogicalDisplayWidth(), mPanel->GetLogicalDisplayHeight());
    struct Case {
        const char* name;
        QSize size;
        QRgb colour;
        QRgb corner;
    };
    const Case cases[] = {
        {"light", QSize(50, 20), qRgb(250, 250, 250), GalleryDarkColour},
        {"dark", QSize(50, 20), Dark, GalleryListColour},
        {"light, panel background", display, qRgb(250, 250, 250), GalleryListColour},
        {"light, a pixel narrower", display - QSize(1, 0), qRgb(250, 250, 250), GalleryDarkColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage icon = DrawPictureThumbnail(*Picture(c.size.width(), c.size.height(), c.colour),
                                                 GalleryListColour, mPanel.get());
        // For the 50 × 20 cases both corners lie outside the centred picture, so they show nothing
        // but the background.
        for (QPoint corner : {QPoint(0, 0), QPoint(95, 95)}) EXPECT_TRUE(Near(icon.pixel(corner), c.corner));
    }
}

// A 40 × 30 picture sits at (28, 33) like the small case, so the clipping region moved by that
// offset gives the icon pixels inside the polygon. Inside, only the background may show. Outside,
// a pixel is either background or the grey hatch.
TEST_F(GalleryThumbnails, ClipHatchShowsOutsideTheClippingPolygonAndTheBackgroundInside) {
    // A fully transparent picture shows only what lies under it.
    QImage clear(40, 30, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    TTouchPanelImage* picture = mPanel->AddNewImage();
    picture->SetGraphic(clear);
    // With the alpha mode set, the cleared pixels let the icon's background and hatch show through
    // unchanged.
    picture->SetTransparencyMode(TTouchPanelImage::tmAlpha);
    picture->SetClippingPolygon({QPoint(10, 10), QPoint(30, 10), QPoint(30, 20), QPoint(10, 20)});
    const QRegion inside = picture->GetClippingRegion().translated(28, 33);
    // An empty region would make the inside check below pass without testing anything.
    ASSERT_FALSE(inside.isEmpty());

    const QImage icon = DrawPictureThumbnail(*picture, GalleryListColour, mPanel.get());
    int hatch = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = icon.pixel(x, y);
            if (inside.contains(QPoint(x, y))) {
                ASSERT_EQ(p, GalleryListColour) << x << "," << y;
            } else {
                // Exact comparison, not Near, because the background and the hatch are flat fills
                // with no resampling.
                ASSERT_TRUE(p == GalleryListColour || p == qRgb(192, 192, 192)) << x << "," << y;
                hatch += p == qRgb(192, 192, 192);
            }
        }
    // The hatch must cover more than 96 * 96 / 8 = 1152 pixels, an eighth of the icon.
    EXPECT_GT(hatch, 96 * 96 / 8);

    // Without a polygon there is no hatch.
    picture->SetClippingPolygon({});
    // An empty polygon clears the clipping, and then every pixel must be the list colour.
    const QImage plain = DrawPictureThumbnail(*picture, GalleryListColour, mPanel.get());
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) ASSERT_EQ(plain.pixel(x, y), GalleryListColour);
}

// A page item is drawn on a square of its longer side. Here the 40 × 30 button lies on a 40 × 40
// square at (28, 28), (40 - 30) / 2 = 5 rows down, so the button covers x 28 to 67 and y 33 to 62.
// The probes check both corners inside and one pixel just left and just above.
TEST_F(GalleryThumbnails, PageItemsAreDrawnOnASquareAndCentred) {
    auto* button = new TTouchPanelButton(mPanel.get());
    // The button has the panel as its Qt parent, but keep deletes it when the test ends.
    std::unique_ptr<TTouchPanelButton> keep(button);
    button->SetImageReference(0, Picture(40, 30, Dark));
    // The button takes its size from image reference 0. The size is asserted because the expected
    // pixel positions are derived from 40 × 30.
    ASSERT_EQ(button->GetWidth(), 40);
    ASSERT_EQ(button->GetHeight(), 30);
    const QImage icon = DrawPageItemThumbnail(*button, GalleryListColour);
    ASSERT_EQ(icon.size(), QSize(GalleryIconSize, GalleryIconSize));
    // The 40 x 40 square lies at (28, 28), the item 5 rows down in it.
    EXPECT_TRUE(Near(icon.pixel(28, 33), Dark));
    EXPECT_TRUE(Near(icon.pixel(67, 62), Dark));
    EXPECT_TRUE(Near(icon.pixel(27, 40), GalleryListColour));
    EXPECT_TRUE(Near(icon.pixel(40, 32), GalleryListColour));

    // A large item is resampled onto the icon: the square's empty top stays.
    button->SetImageReference(0, Picture(400, 200, Dark));
    const QImage large = DrawPageItemThumbnail(*button, GalleryListColour);
    EXPECT_TRUE(Near(large.pixel(48, 10), GalleryListColour));
    EXPECT_TRUE(Near(large.pixel(48, 48), Dark));
}

// An image without a graphic and a button without a picture have no size, like a null object. All
// three give a null icon, and nothing is cached on the object.
TEST_F(GalleryThumbnails, ObjectsWithoutASizeGetNoIcon) {
    TTouchPanelImage* empty = mPanel->AddNewImage();
    auto* button = new TTouchPanelButton(mPanel.get());
    std::unique_ptr<TTouchPanelButton> keep(button);
    for (TTouchPanelObject* object : std::initializer_list<TTouchPanelObject*>{empty, button, nullptr}) {
        // The class name labels each trace, and the null case is labelled "none".
        SCOPED_TRACE(object ? object->metaObject()->className() : "none");
        EXPECT_TRUE(GalleryThumbnail(object, GalleryListColour, mPanel.get()).isNull());
        if (object) {
            EXPECT_TRUE(object->GetThumbnail().isNull());
        }
    }
}

// Equal cache keys show that the stored thumbnail and the returned one share the same image data.
// The second call therefore reuses the cache instead of drawing again.
TEST_F(GalleryThumbnails, CachedThumbnailsOfTheIconSizeAreReused) {
    TTouchPanelImage* picture = Picture(40, 30, Dark);
    const QImage first = GalleryThumbnail(picture, GalleryListColour, mPanel.get());
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(picture->GetThumbnail().cacheKey(), first.cacheKey());
    EXPECT_EQ(GalleryThumbnail(picture, GalleryListColour, mPanel.get()).cacheKey(), first.cacheKey());

    // A cached picture of another size is drawn again.
    picture->SetThumbnail(SolidImage(10, 10, Dark));
    const QImage again = GalleryThumbnail(picture, GalleryListColour, mPanel.get());
    EXPECT_EQ(again.size(), QSize(GalleryIconSize, GalleryIconSize));
    EXPECT_EQ(again.pixel(0, 0), GalleryListColour);
}

} // namespace
