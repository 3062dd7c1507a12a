// The clip polygon editor: the clean-up of straight runs, the Y-monotone
// rule, mouse editing at zoom 8, the two refusals on OK, Cancel, and what the
// paint box draws at each zoom.
#include "tests/designer/imagetools/ImageToolsFixture.h"

#include <QCheckBox>
#include <QComboBox>

using namespace zdm;

namespace {

// Builds a TPolygon from a braced list of points so that each table row can write its vertices
// inline.
TPolygon Poly(std::initializer_list<QPoint> points) {
    return TPolygon(points);
}

// Renders the vertices as "(x,y)" joined by single spaces, for example "(2,4) (5,5)". A failed
// EXPECT_EQ then prints readable coordinates, and an empty polygon gives an empty string.
QString Text(const TPolygon& p) {
    QStringList parts;
    for (const QPoint& v : p)
        parts << QStringLiteral("(%1,%2)").arg(v.x()).arg(v.y());
    return parts.join(QLatin1Char(' '));
}

// Converts the image to RGB32 so that pixel() values are comparable. It scans every pixel and
// returns on the first match, comparing only the low 24 bits so that alpha never counts.
bool HasColour(const QImage& image, QRgb colour) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    return false;
}

} // namespace

// Each row gives an input and the exact vertex list expected after RemoveCollinearVertices. In the
// last multi-vertex row, (0,0)→(3,1) and (3,1)→(9,3) both step 3 across per 1 down, so (3,1) is
// dropped even though the two edges differ in length.
TEST(ClipPolygonGeometry, StraightRunsLoseTheirInnerVerticesOthersStay) {
    struct Row {
        const char* name;
        TPolygon in;
        TPolygon out;
    };
    const Row rows[] = {
        {"a vertex on a straight run", Poly({{0, 0}, {5, 0}, {10, 0}, {10, 10}}),
         Poly({{0, 0}, {10, 0}, {10, 10}})},
        {"three points on one line keep two", Poly({{0, 0}, {5, 0}, {10, 0}}), Poly({{0, 0}, {10, 0}})},
        {"a turn-back vertex stays", Poly({{0, 0}, {10, 0}, {5, 0}, {5, 5}}),
         Poly({{0, 0}, {10, 0}, {5, 0}, {5, 5}})},
        {"two vertices on one pixel after an upward edge: one goes", Poly({{3, 3}, {3, 3}, {8, 3}, {3, 8}}),
         Poly({{3, 3}, {8, 3}, {3, 8}})},
        {"two vertices on one pixel after a sideways edge: both stay", Poly({{3, 3}, {8, 3}, {8, 3}, {3, 8}}),
         Poly({{3, 3}, {8, 3}, {8, 3}, {3, 8}})},
        {"same direction at another length", Poly({{0, 0}, {3, 1}, {9, 3}, {0, 9}}),
         Poly({{0, 0}, {9, 3}, {0, 9}})},
        {"fewer than three vertices are left alone", Poly({{1, 1}, {1, 1}}), Poly({{1, 1}, {1, 1}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are const, so the in-place clean-up runs on a copy.
        TPolygon p = row.in;
        RemoveCollinearVertices(p);
        EXPECT_EQ(Text(p), Text(row.out));
    }
}

// The rows cover degenerate sizes, a U shape and a self-crossing shape. Walking the U shape's y
// values 0,0,8,8,0,0,10,10 gives rise, fall, rise, fall, and that must fail. The crossing shape's
// 0,0,10,10 rises once and falls once, so it passes although its edges cross.
TEST(ClipPolygonGeometry, YMonotoneTestCountsDirectionChanges) {
    struct Row {
        const char* name;
        TPolygon polygon;
        bool passes;
    };
    const Row rows[] = {
        {"empty", {}, true},
        {"one vertex", Poly({{2, 2}}), true},
        {"two vertices", Poly({{2, 2}, {5, 9}}), true},
        {"triangle", Poly({{0, 0}, {10, 0}, {5, 10}}), true},
        {"U shape", Poly({{0, 0}, {2, 0}, {2, 8}, {8, 8}, {8, 0}, {10, 0}, {10, 10}, {0, 10}}), false},
        {"crossing itself but monotone in y", Poly({{0, 0}, {10, 0}, {0, 10}, {10, 10}}), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsYMonotone(row.polygon), row.passes);
    }
}

class ClipPolygonDialog : public ImageToolsFixture {
protected:
    // Every dialog test starts from a new panel holding one 16×16 solid image, added inside a
    // TUndoSuspension scope, and a new dialog.
    void SetUp() override {
        ImageToolsFixture::SetUp();
        mPanel = MakePanel();
        TUndoSuspension building;
        mImage = mPanel->AddNewImage();
        mImage->SetGraphic(SolidImage(16, 16, qRgb(200, 40, 10)));
        mDialog = std::make_unique<TfrmDefineClipPolygon>();
    }
    // The dialog is released first, then the panel that produced mImage, and only then the base
    // fixture.
    void TearDown() override {
        mDialog.reset();
        mPanel.reset();
        ImageToolsFixture::TearDown();
    }
    static QWidget* PaintBox(TfrmDefineClipPolygon& d) {
        return testsupport::FindControl<QWidget>(&d, "PaintBox");
    }
    // Clicks the middle of image pixel (x, y) at zoom 8.
    static void ClickPixel(TfrmDefineClipPolygon& d, int x, int y, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // At zoom 8, image pixel x covers screen columns x*8 to x*8+7. The offsets +3 and +4 land
        // inside that square, so pixel (5,5) is clicked at (43,44), and 43/8 = 5.
        MouseClick(PaintBox(d), QPoint(x * 8 + 3, y * 8 + 4), m);
    }
    static void SetZoom(TfrmDefineClipPolygon& d, const char* zoom) {
        auto* box = testsupport::FindControl<QComboBox>(&d, "cmbZoom");
        // Selects the combo entry whose text is the zoom string, such as "8".
        box->setCurrentIndex(box->findText(QString::fromLatin1(zoom)));
    }

    std::unique_ptr<TPNC_2_8> mPanel;
    // Plain pointer obtained from mPanel, used only while mPanel is alive.
    TTouchPanelImage* mImage = nullptr;
    std::unique_ptr<TfrmDefineClipPolygon> mDialog;
};

TEST_F(ClipPolygonDialog, MouseAddsDeletesAndDragsVerticesWithinTheImage) {
    // The script drives the open dialog. DefineClipPolygon's return value and the image's polygon
    // are checked after it closes.
    mScript.Clip = [](TfrmDefineClipPolygon& d) {
        EXPECT_EQ(d.Zoom(), 8);
        // At zoom 8 the paint box is one pixel larger than the image: 16*8+1 = 129 on each side.
        EXPECT_EQ(PaintBox(d)->size(), QSize(16 * 8 + 1, 16 * 8 + 1));
        QWidget* box = PaintBox(d);
        // A click adds the vertex at (x div 8, y div 8), selected while the button is down.
        Mouse(box, QEvent::MouseButtonPress, QPoint(20, 35));
        EXPECT_EQ(d.GetSelectedPoint(), 0);
        Mouse(box, QEvent::MouseButtonRelease, QPoint(20, 35));
        EXPECT_EQ(d.GetSelectedPoint(), -1);
        EXPECT_EQ(Text(d.GetWorkingPolygon()), "(2,4)");
        // Ctrl on empty space adds; Ctrl on a vertex deletes it.
        ClickPixel(d, 5, 5, Qt::ControlModifier);
        EXPECT_EQ(Text(d.GetWorkingPolygon()), "(2,4) (5,5)");
        ClickPixel(d, 2, 4, Qt::ControlModifier);
        EXPECT_EQ(Text(d.GetWorkingPolygon()), "(5,5)");
        // A click outside the zoomed image adds nothing.
        MouseClick(box, QPoint(16 * 8, 3));
        EXPECT_EQ(d.GetWorkingPolygon().size(), 1);
        // A drag moves the vertex and stops at the image's border.
        Mouse(box, QEvent::MouseButtonPress, QPoint(44, 44));
        Mouse(box, QEvent::MouseMove, QPoint(100, 44));
        EXPECT_EQ(Text(d.GetWorkingPolygon()), "(12,5)");
        // x = 127 is still inside and moves the vertex to (15,5). The next two moves fall outside
        // the image, (200,60) in x and (90,400) in y, and leave the vertex at its last inside
        // position.
        Mouse(box, QEvent::MouseMove, QPoint(127, 44));
        Mouse(box, QEvent::MouseMove, QPoint(200, 60));
        Mouse(box, QEvent::MouseMove, QPoint(90, 400));
        Mouse(box, QEvent::MouseButtonRelease, QPoint(90, 400));
        EXPECT_EQ(Text(d.GetWorkingPolygon()), "(15,5)");
        Click(&d, "btnOK");
    };
    // OK makes DefineClipPolygon return true and writes the working polygon to the image.
    EXPECT_TRUE(mDialog->DefineClipPolygon(mImage));
    EXPECT_EQ(Text(mImage->GetClippingPolygon()), "(15,5)");
}

TEST_F(ClipPolygonDialog, OKRefusesMoreThanTenVerticesAndCancelKeepsTheImagesPolygon) {
    {
        TUndoSuspension building;
        mImage->SetClippingPolygon(Poly({{1, 1}, {9, 1}, {5, 9}}));
    }
    // Eleven vertices in general position, convex.
    const TPolygon eleven = Poly(
        {{5, 0}, {10, 0}, {13, 2}, {15, 6}, {15, 10}, {12, 14}, {8, 15}, {3, 14}, {0, 10}, {0, 5}, {2, 1}});
    mScript.Clip = [&](TfrmDefineClipPolygon& d) {
        EXPECT_EQ(Text(d.GetWorkingPolygon()), "(1,1) (9,1) (5,9)");
        Click(&d, "btnClear");
        EXPECT_TRUE(d.GetWorkingPolygon().isEmpty());
        for (const QPoint& p : eleven)
            ClickPixel(d, p.x(), p.y());
        Click(&d, "btnOK");
        // The refusal shows exactly one warning box, and the dialog stays open with all eleven
        // vertices, so the user can correct them.
        ASSERT_EQ(mBoxes->Boxes().size(), 1u);
        EXPECT_EQ(mBoxes->Boxes()[0].text, "The polygon cannot have more than 10 vertices.");
        EXPECT_EQ(mBoxes->Boxes()[0].caption, "Clipping Polygon");
        EXPECT_EQ(mBoxes->Boxes()[0].icon, platform::MsgIcon::Warning);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.GetWorkingPolygon().size(), 11);
        Click(&d, "btnCancel");
    };
    // Cancel returns false and leaves the image's own polygon unchanged.
    EXPECT_FALSE(mDialog->DefineClipPolygon(mImage));
    EXPECT_EQ(Text(mImage->GetClippingPolygon()), "(1,1) (9,1) (5,9)");
}

TEST_F(ClipPolygonDialog, OKTakesElevenVerticesWhenOneLiesOnAStraightRunAndRefusesAUShape) {
    struct Row {
        const char* name;
        TPolygon clicks;
        bool accepted;
        const char* message;
        int remaining;
    };
    // In the first row, (7,0) lies on the straight run from (5,0) to (10,0). The clean-up removes
    // it before the limit is checked, so 11 clicks become 10 stored vertices. The U shape is
    // refused, and its remaining count is never read.
    const Row rows[] = {
        {"eleven with one on a straight run",
         Poly({{5, 0},
               {7, 0},
               {10, 0},
               {13, 2},
               {15, 6},
               {15, 10},
               {12, 14},
               {8, 15},
               {3, 14},
               {0, 10},
               {0, 5}}),
         true, nullptr, 10},
        {"U shape", Poly({{0, 0}, {2, 0}, {2, 8}, {8, 8}, {8, 0}, {10, 0}, {10, 10}, {0, 10}}), false,
         "The polygon must be convex in the Y domain.", 8},
        {"two vertices", Poly({{3, 3}, {9, 9}}), true, nullptr, 2},
        {"none", {}, true, nullptr, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Boxes from earlier rows are cleared and the image polygon is emptied, so each row's
        // checks see only its own run.
        mBoxes->Clear();
        {
            TUndoSuspension building;
            mImage->SetClippingPolygon({});
        }
        mScript.Clip = [&](TfrmDefineClipPolygon& d) {
            for (const QPoint& p : row.clicks)
                ClickPixel(d, p.x(), p.y());
            Click(&d, "btnOK");
            // A refused OK leaves the dialog showing, so Cancel is needed to end
            // DefineClipPolygon. An accepted OK has already hidden it.
            if (d.isVisible()) Click(&d, "btnCancel");
        };
        EXPECT_EQ(mDialog->DefineClipPolygon(mImage), row.accepted);
        if (row.message) {
            ASSERT_EQ(mBoxes->Boxes().size(), 1u);
            EXPECT_EQ(mBoxes->Boxes()[0].text, row.message);
            EXPECT_EQ(mBoxes->Boxes()[0].caption, "Clipping Polygon");
            // After the refusal and Cancel, the image keeps the empty polygon set at the start of
            // the row.
            EXPECT_TRUE(mImage->GetClippingPolygon().isEmpty());
        } else {
            EXPECT_TRUE(mBoxes->Boxes().empty());
            EXPECT_EQ(mImage->GetClippingPolygon().size(), row.remaining);
        }
    }
}

// A fixed triangle is given to the image, so every zoom has something to draw.
TEST_F(ClipPolygonDialog, PaintBoxDrawsSquaresAboveZoomOneAndTheGridFromZoomEight) {
    {
        TUndoSuspension building;
        mImage->SetClippingPolygon(Poly({{2, 2}, {12, 3}, {6, 13}}));
    }
    struct Row {
        const char* zoom;
        bool squares;
        bool grid;
    };
    // Yellow squares are expected from zoom 4 upward and the silver grid from zoom 8 upward. Blue
    // is expected at every zoom, zoom 1 included.
    const Row rows[] = {{"1", false, false}, {"4", true, false}, {"8", true, true}, {"16", true, true}};
    mScript.Clip = [&](TfrmDefineClipPolygon& d) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.zoom);
            SetZoom(d, row.zoom);
            const int zoom = QString::fromLatin1(row.zoom).toInt();
            // The paint box is resized with each zoom to 16*zoom+1 pixels, for example 65 at zoom
            // 4.
            EXPECT_EQ(PaintBox(d)->size(), QSize(16 * zoom + 1, 16 * zoom + 1));
            const QImage shot = PaintBox(d)->grab().toImage();
            EXPECT_EQ(HasColour(shot, qRgb(255, 255, 0)), row.squares);
            EXPECT_EQ(HasColour(shot, qRgb(192, 192, 192)), row.grid);
            EXPECT_TRUE(HasColour(shot, qRgb(0, 0, 255)));
        }
        SetZoom(d, "8");
        testsupport::SaveScreenshot(&d, QStringLiteral("ClipPolygonDialog"));
        Click(&d, "btnCancel");
    };
    EXPECT_FALSE(mDialog->DefineClipPolygon(mImage));
}

// The 4×1 picture puts colour (250,2,250) at pixels 0 and 3. Pixel 1 is the close but different
// (200,0,200), and pixel 2 is green.
TEST_F(ClipPolygonDialog, SemiOpaqueOptionTurnsTheBareBackgroundIntoTheWindowColour) {
    {
        TUndoSuspension building;
        QImage picture = SolidImage(4, 1, qRgb(250, 2, 250));
        picture.setPixel(1, 0, qRgb(200, 0, 200));
        picture.setPixel(2, 0, qRgb(10, 200, 10));
        mImage->SetGraphic(picture);
    }
    mScript.Clip = [&](TfrmDefineClipPolygon& d) {
        // At zoom 1 each screenshot pixel is one image pixel, so pixel (0,0) can be compared
        // directly.
        SetZoom(d, "1");
        const QRgb window = d.palette().color(QPalette::Window).rgb() & 0xFFFFFF;
        QImage shot = PaintBox(d)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // With the option off, pixel 0 is drawn in its own colour.
        EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, qRgb(250, 2, 250) & 0xFFFFFF);
        Click(&d, "optShowTransparentPixels");
        shot = PaintBox(d)->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // With the option on, pixel 0 takes the window colour, while the near-match at pixel 1 and
        // the green at pixel 2 keep their own colours.
        EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, window);
        EXPECT_EQ(shot.pixel(1, 0) & 0xFFFFFF, qRgb(200, 0, 200) & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(2, 0) & 0xFFFFFF, qRgb(10, 200, 10) & 0xFFFFFF);
        Click(&d, "btnCancel");
    };
    EXPECT_FALSE(mDialog->DefineClipPolygon(mImage));
}
