// Widget helpers of the model: drag objects and list-item accessors.
#include "model/widgets/ActionBoxPaint.h"
#include "model/widgets/ColorLuma.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "tests/model/ExampleModelClass.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>

TEST(ModelWidgets, DragObjectsCarryAndFreeModelObjects) {
    QWidget source;
    auto* lamp = new TLamp;
    QPointer<TLamp> watch(lamp);
    {
        TZDMDragObject drag(&source);
        EXPECT_EQ(drag.Control(), &source);
        EXPECT_TRUE(drag.hasFormat(ZDMDragMimeType));
        drag.SetZDMObject(lamp);
        // Without ownership the lamp would outlive the drag object, watch would stay set, and the
        // lamp would leak.
        drag.SetOwnsObject(true);
    }
    EXPECT_TRUE(watch.isNull());

    TZDMDragList list(&source, true);
    // With no objects yet the cursor is the single-drag one; only the two lamps added below switch
    // it to crMultiDrag, and a refused drop gives crNoDrop whatever the count.
    EXPECT_EQ(list.GetDragCursor(true, 0, 0), crDrag);
    list.ZDMObjects()->Add(new TLamp);
    list.ZDMObjects()->Add(new TLamp);
    EXPECT_EQ(list.GetDragCursor(true, 0, 0), crMultiDrag);
    EXPECT_EQ(list.GetDragCursor(false, 0, 0), crNoDrop);
    const QMimeData* asMime = &list;
    // qobject_cast succeeds only if TZDMDragList carries its own meta-object, so code that
    // receives plain QMimeData can recognise a drag list.
    EXPECT_TRUE(qobject_cast<const TZDMDragList*>(asMime));
}

TEST(ModelWidgets, ListItemAccessors) {
    QListWidget view;
    auto* item = new QListWidgetItem(QStringLiteral("x"), &view);
    // A fresh item has no data under either role, so the object accessor gives null and the group
    // id falls back to -1, the same as for a null item.
    EXPECT_EQ(GetZDMObjectFromListItem(item), nullptr);
    EXPECT_EQ(GetGroupID(item), -1);
    EXPECT_EQ(GetGroupID(nullptr), -1);
    TLamp lamp;
    SetListItemZDMObject(item, &lamp);
    EXPECT_EQ(GetZDMObjectFromListItem(item), &lamp);
    item->setData(ZDMObjectRole, 5);
    // An int stored under the object role is not turned into an object pointer; the accessor
    // answers null instead.
    EXPECT_EQ(GetZDMObjectFromListItem(item), nullptr);
    item->setData(ZDMGroupRole, 3);
    EXPECT_EQ(GetGroupID(item), 3);
    EXPECT_EQ(ColorDialog, nullptr);
}

// ---------------------------------------------------------------------------
// Popup-list forwarding, menu merging, dock captions, section headers.

#include "model/widgets/CaptionedDock.h"
#include "model/widgets/MenuMerge.h"
#include "model/widgets/PopupListEx.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {
// Records the popup notifications it receives, in order.
class RecordingWidget : public QWidget {
public:
    // Type numbers of every popup-related event received, in arrival order.
    std::vector<int> events;
    std::vector<QAction*> items;
    bool actionRanBeforeCommand = false;
    // Points at the test's own flag; while it is null, actionRanBeforeCommand stays false.
    bool* actionRan = nullptr;

protected:
    bool event(QEvent* e) override {
        if (e->type() == PopupCommandEvent) {
            items.push_back(static_cast<TPopupCommandEvent*>(e)->Item());
            // Read at the moment the command event arrives, so it tells whether the action's
            // triggered handler had already run.
            actionRanBeforeCommand = actionRan && *actionRan;
        }
        // The expected list at the end of the test contains MenuLoopEnteredEvent and
        // MenuLoopLeftEvent, so those types must lie within this range for the filter to record
        // them.
        if (e->type() >= PopupMenuClosedEvent && e->type() <= PopupCommandEvent) events.push_back(e->type());
        // Passing the event on keeps normal widget handling intact.
        return QWidget::event(e);
    }
};
} // namespace

TEST(ModelWidgets, PopupCommandReachesTheOwningControlBeforeTheActionRuns) {
    InstallPopupListEx();
    InstallPopupListEx();
    RecordingWidget window;
    window.resize(200, 200);
    auto* control = new RecordingWidget;
    control->setParent(&window);
    window.show();
    // The loop-entered and loop-left events go to the active window, so the test makes the outer
    // window active.
    QApplication::setActiveWindow(&window);

    // The menu's parent is the control, which makes it the owning control that receives
    // PopupCommandEvent.
    QMenu popup(control);
    bool ran = false;
    control->actionRan = &ran;
    QAction* first = popup.addAction(QStringLiteral("First"));
    QAction* second = popup.addAction(QStringLiteral("Second"));
    QObject::connect(second, &QAction::triggered, [&] { ran = true; });
    popup.popup(QPoint(10, 10));
    // Clicking before the popup is exposed would hit an unmapped window and trigger nothing.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.actionGeometry(second).center());
    ASSERT_TRUE(ran);
    ASSERT_EQ(control->items.size(), 1u);
    EXPECT_EQ(control->items[0], second);
    // ran was still false when the command event arrived, so the owner hears of the choice before
    // the action runs.
    EXPECT_FALSE(control->actionRanBeforeCommand);
    // Each action keeps one command id across calls, and two actions never share one.
    EXPECT_NE(MenuCommandID(first), MenuCommandID(second));
    EXPECT_EQ(MenuCommandID(second), MenuCommandID(second));
    // The active window heard the loop open and the popup close.
    EXPECT_EQ(window.events,
              (std::vector<int>{MenuLoopEnteredEvent, PopupMenuClosedEvent, MenuLoopLeftEvent}));
}

TEST(ModelWidgets, MergeAndUnmergeMenusByCaptionAndGroupIndex) {
    QMainWindow main, designerA, designerB;
    QMenu* tools = main.menuBar()->addMenu(QStringLiteral("&Tools"));
    QAction* own = tools->addAction(QStringLiteral("Options"));
    own->setProperty("GroupIndex", 5);
    QMenu* toolsA = designerA.menuBar()->addMenu(QStringLiteral("T&ools"));
    QAction* a1 = toolsA->addAction(QStringLiteral("A1"));
    QAction* a2 = toolsA->addAction(QStringLiteral("A2"));
    a2->setProperty("GroupIndex", 9);
    designerA.menuBar()->addMenu(QStringLiteral("Nowhere"))->addAction(QStringLiteral("skipped"));
    QMenu* toolsB = designerB.menuBar()->addMenu(QStringLiteral("Tools"));
    QAction* b1 = toolsB->addAction(QStringLiteral("B1"));

    // Captions are compared without their access-key ampersands, so "T&ools" and "Tools" both land
    // in "&Tools".
    MergeMenus(main.menuBar(), designerA.menuBar());
    MergeMenus(main.menuBar(), designerB.menuBar());
    // The order follows GroupIndex: a1 and b1 carry none and come before own's 5, and a2's 9 comes
    // last; between a1 and b1 the order of the merges decides.
    EXPECT_EQ(tools->actions(), (QList<QAction*>{a1, b1, own, a2}));
    EXPECT_EQ(main.menuBar()->actions().size(), 1) << "a menu without a same-captioned target is skipped";

    int clicks = 0;
    QObject::connect(a1, &QAction::triggered, [&] { ++clicks; });
    tools->actions()[0]->trigger(); // choosing the merged entry runs the designer's handler
    EXPECT_EQ(clicks, 1);

    UnmergeMenus(main.menuBar(), designerA.menuBar());
    // Unmerging removes only designer A's actions and leaves B's b1 in place.
    EXPECT_EQ(tools->actions(), (QList<QAction*>{b1, own}));
    EXPECT_EQ(toolsA->actions(), (QList<QAction*>{a1, a2})) << "the designer keeps its own menu";
    // A single ampersand is dropped, and a doubled one becomes one literal ampersand.
    EXPECT_EQ(StripAccessKeys(QStringLiteral("&Save && Close")), QStringLiteral("Save & Close"));
}

TEST(ModelWidgets, DockCaptionShowsCloseButtonAndFocus) {
    QMainWindow main;
    auto* central = new QWidget;
    central->setFocusPolicy(Qt::StrongFocus);
    main.setCentralWidget(central);
    auto* dock = new TCaptionedDockWidget(QStringLiteral("Library"), &main);
    auto* content = new QWidget;
    content->setWindowTitle(QStringLiteral("Command library"));
    auto* edit = new QWidget(content);
    edit->setFocusPolicy(Qt::StrongFocus);
    dock->setWidget(content);
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    main.resize(400, 300);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    auto* bar = qobject_cast<TDockCaptionBar*>(dock->titleBarWidget());
    ASSERT_TRUE(bar);
    // Applying the caption a second time returns the bar already installed instead of building
    // another.
    EXPECT_EQ(ApplyDockCaption(dock), bar);
    EXPECT_EQ(bar->height(), TDockCaptionBar::GrabberSize());
    // The caption comes from the content widget's window title, not from the dock's own "Library".
    EXPECT_EQ(bar->GetParentFormState().Caption, QStringLiteral("Command library"));
    EXPECT_TRUE(bar->HasCloseButton());
    const QPoint closeCentre = bar->CloseButtonRect().center();
    EXPECT_EQ(bar->DockCaptionHitTest(closeCentre), HTCLOSE);
    EXPECT_EQ(bar->DockCaptionHitTest(QPoint(5, bar->height() / 2)), HTCAPTION);

    central->setFocus();
    // Focus state is read from the parent form and may lag behind setFocus, so the test polls with
    // a limit of 2000; focus on the central widget, outside the dock, must clear it.
    EXPECT_TRUE(testsupport::WaitFor([&] { return !bar->GetParentFormState().Focused; }, 2000));
    edit->setFocus();
    EXPECT_TRUE(testsupport::WaitFor([&] { return bar->GetParentFormState().Focused; }, 2000));
    EXPECT_NE(bar->GetParentFormState().StartColor, QColor());
    EXPECT_FALSE(bar->grab().isNull());

    dock->setFeatures(dock->features() & ~QDockWidget::DockWidgetClosable);
    EXPECT_FALSE(bar->HasCloseButton());
    // With the dock no longer closable, the point that was the close button now counts as ordinary
    // caption.
    EXPECT_EQ(bar->DockCaptionHitTest(closeCentre), HTCAPTION);
    dock->setFeatures(dock->features() | QDockWidget::DockWidgetClosable);
    // Closable again, so a click on the close button's centre must hide the dock.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->CloseButtonRect().center());
    EXPECT_FALSE(dock->isVisible());
}

TEST(ModelWidgets, ThemedHeaderPaintDrawsTheCaption) {
    class HeaderBox : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override { ThemedHeaderPaint(this, QStringLiteral("Properties")); }
    } box;
    box.resize(160, 24);
    const QImage plain = [&] {
        QWidget empty;
        empty.resize(160, 24);
        return empty.grab().toImage();
    }();
    const QImage painted = box.grab().toImage();
    // A bare widget of the same size is the reference, so any drawn pixel makes the two images
    // differ.
    EXPECT_NE(painted, plain);
    ThemedHeaderPaint(nullptr, QString()); // no box: nothing
}

// Action boxes: gradient, silver caption when empty, blue link text, and the
// category's CR LF drawn as a blank.
namespace {
// A fixed 160 by 36 transparent image and an 11-pixel font make images from separate calls
// comparable pixel for pixel.
QImage PaintBox(const TActionBoxFace& Face, const QColor& Colour = QColor(0xF8, 0xF8, 0xFF)) {
    QImage image(160, 36, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(11);
    PaintActionBox(painter, image.rect(), Colour, font, Face);
    return image;
}
// Exact colour comparison over every pixel; anti-aliased edges only count when one of their pixels
// hits the colour exactly.
bool HasPixel(const QImage& Image, const QColor& Colour) {
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixelColor(x, y) == Colour) return true;
    return false;
}
} // namespace

TEST(ModelWidgets, ActionBoxFaces) {
    const QColor colour(0xF8, 0xF8, 0xFF);
    TActionBoxFace empty;
    empty.Caption = QStringLiteral("12");
    const QImage blank = PaintBox(TActionBoxFace{});
    // A tolerance of one per channel absorbs rounding in the gradient ends.
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
               std::abs(a.blue() - b.blue()) <= 1;
    };
    EXPECT_TRUE(near(blank.pixelColor(0, 0), colour));
    // The bottom row is the base colour with its luma lowered by 20, so the gradient darkens from
    // top to bottom.
    EXPECT_TRUE(near(blank.pixelColor(0, blank.height() - 1), ColorAdjustLuma(colour, -20)));
    EXPECT_FALSE(HasPixel(blank, ActionBoxCaptionColour()));
    // The silver caption appears only for a face without an object and with a caption; the default
    // face has an empty caption and draws none.
    EXPECT_TRUE(HasPixel(PaintBox(empty), ActionBoxCaptionColour()));

    TActionBoxFace held;
    held.HasObject = true;
    held.Name = QStringLiteral("Page &1");
    held.Caption = QStringLiteral("12");
    EXPECT_FALSE(HasPixel(PaintBox(held), ActionBoxCaptionColour()));
    EXPECT_FALSE(HasPixel(PaintBox(held), QColor(Qt::blue)));
    held.Link = true;
    EXPECT_TRUE(HasPixel(PaintBox(held), QColor(Qt::blue)));

    TActionBoxFace twoLines = held;
    twoLines.Link = false;
    twoLines.Category = QStringLiteral("TV\r\nLiving");
    TActionBoxFace oneLine = twoLines;
    oneLine.Category = QStringLiteral("TV Living");
    // The CR LF pair paints exactly like a blank, so both category texts give identical images.
    EXPECT_EQ(PaintBox(twoLines), PaintBox(oneLine));
    // Differing from the face without a category proves the category is drawn at all.
    EXPECT_NE(PaintBox(twoLines), PaintBox(held));
}

// ---------------------------------------------------------------------------
// Luma steps of the designer's gradient boxes.

namespace {

// Lightness of a colour on the 0..240 scale of the hue-lightness-saturation model.
double Luma240(const QColor& c) {
    const int high = std::max({c.red(), c.green(), c.blue()});
    const int low = std::min({c.red(), c.green(), c.blue()});
    // Worked example: 0xF8F8FF has high 255 and low 248, so (503 × 240) / 510 ≈ 236.7.
    return (high + low) * 240.0 / (2 * 255.0);
}

} // namespace

TEST(ModelWidgets, ColorAdjustLumaMovesLightnessAndKeepsHue) {
    struct TCase {
        const char* Name;
        QColor Colour;
        int Step;
        double Luma;
    };
    // Luma -1 means the expected lightness is the original's plus Step; any other value is the
    // absolute result, with white clamped at 240 and black held at 0.
    const TCase cases[] = {
        {"odd action box", QColor(0xF8, 0xF8, 0xFF), -20, -1},
        {"even action box", QColor(0xFF, 0xFF, 0xF0), -20, -1},
        {"red-brown", QColor(200, 40, 10), -20, -1},
        {"blue", QColor(20, 90, 160), -20, -1},
        {"grey", QColor(128, 128, 128), -20, -1},
        {"lighter", QColor(20, 90, 160), 30, -1},
        {"black stays black", QColor(0, 0, 0), -20, 0},
        {"white", QColor(255, 255, 255), -20, 220},
        {"white cannot get lighter", QColor(255, 255, 255), 20, 240},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QColor adjusted = ColorAdjustLuma(c.Colour, c.Step);
        // For grey 128 the original is 256 × 240 / 510 ≈ 120.5, so a step of -20 expects about
        // 100.5.
        const double expected = c.Luma >= 0 ? c.Luma : Luma240(c.Colour) + c.Step;
        EXPECT_NEAR(Luma240(adjusted), expected, 1.0) << "within one step of the scale";
        // hslHue is -1 for greys, black and white, so hue is compared only when both colours have
        // one.
        if (c.Colour.hslHue() >= 0 && adjusted.hslHue() >= 0) {
            EXPECT_NEAR(adjusted.hslHue(), c.Colour.hslHue(), 2);
        }
        EXPECT_EQ(adjusted.alpha(), 255);
    }
    EXPECT_EQ(ColorAdjustLuma(Qt::black, -20), QColor(Qt::black));
}
