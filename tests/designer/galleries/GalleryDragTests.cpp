// A drag out of the "Image Gallery" onto a page of the web-app designer, in
// the main window (offscreen), as the user makes it: pressed on a gallery
// item, moved past the drag distance, dropped on the page's list. Whether
// the page takes the drop or refuses it with its box, the gallery then shows
// the same thumbnails and frames as before, in the pixels of its window.
#include "designer/galleries/ImageGallery.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/panelwidgets/CommandIconList.h"
#include "designer/webapp/AmpWebAppDesigner.h"
#include "designer/seams/DesignerWindows.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/PanelPageItems.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/WidgetSupport.h"

#include <QComboBox>
#include <QDrag>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTest>

using zdm::TImageGalleryList;
using zdm::TImageGalleryPane;

namespace {

constexpr QRgb PictureColour = qRgb(30, 150, 60);

// What the window's screen shows of Widget: the pixels its window flushed,
// not what the widget would paint now.
QImage Shown(QWidget* Widget) {
    QWidget* top = Widget->window();
    const QPoint at = Widget->mapTo(top, QPoint(0, 0));
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), Widget->width(), Widget->height()).toImage();
}

int PixelsOf(const QImage& Image, QRgb Colour) {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if ((Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) ++n;
    return n;
}

// Delivers Data to the web-app page's list at the middle of its viewport as
// Qt does: enter, move, then the drop when both were accepted.
bool DropOnto(zdm::TCommandIconList* List, const QMimeData* Data) {
    QWidget* inner = List->widget();
    const QPoint inInner = inner->mapFrom(List->viewport(), List->viewport()->rect().center());
    QWidget* target = inner->childAt(inInner);
    if (!target) target = inner;
    if (auto* section = qobject_cast<zdm::TCommandListSection*>(target->parentWidget())) target = section->viewport();
    const QPoint at = target->mapFrom(inner, inInner);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, actions, Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), actions, Data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    return true;
}

class GalleryDrag : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mBoxes.reset(); // the shell scope records the boxes
        scope = std::make_unique<zdmtest::ShellScope>();
        mOldDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(shared.path()));
        zdm::RegisterImageGalleryPane();
        zdm::RegisterAmpWebAppDesigner();
    }
    void TearDown() override {
        TImageGalleryList::SetDragRunner({});
        if (main)
            for (zdm::TfrmAmpWebAppDesigner* w : main->findChildren<zdm::TfrmAmpWebAppDesigner*>())
                w->Document()->SetNeedsSaving(false);
        delete main;
        zdm::UnregisterDesignerWindowClass(TAmpWebApp::StaticClass());
        zdm::RegisterShellGalleries({});
        qputenv("XDG_DATA_DIRS", mOldDataDirs);
        scope.reset();
        PanelFixture::TearDown();
    }

    // The user's gallery: a picture, a button showing it and a group.
    void WriteGallery() {
        TGallery gallery(GetMyDocumentsPath() + QStringLiteral("Set.gallery"));
        gallery.CheckLoaded();
        TTouchPanelImage* picture = gallery.AddNewImage(nullptr, false);
        picture->SetGraphic(SolidImage(60, 40, PictureColour));
        picture->SetName(QStringLiteral("Face"));
        TTouchPanelButton* button = gallery.AddNewButton(nullptr);
        button->SetName(QStringLiteral("Play (large)"));
        button->SetImageReference(ort_UnpressedImage, picture);
        gallery.AddNewGroup(nullptr)->SetName(QStringLiteral("Transport (large)"));
        gallery.Save();
        gallery.Close();
    }

    void Start() {
        main = zdmtest::StartMain<>();
        main->resize(1000, 750);
        main->SetKeypadDeviceClass(TAmpWebApp::StaticClass());
        window = qobject_cast<zdm::TfrmAmpWebAppDesigner*>(main->CurrentDesigner()->GetForm());
        ASSERT_NE(window, nullptr);
        window->Document()->Clear();
        pane = dynamic_cast<TImageGalleryPane*>(main->Galleries());
        ASSERT_NE(pane, nullptr);
        list = pane->ctrlImageGallery;
        main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
        pane->cmbImageGallerySelection->setCurrentIndex(0);
        pane->cmbImageGallerySelectionClick();
        ASSERT_TRUE(testsupport::WaitFor([&] { return pane->ImageGalleryListFilled(); }, 5000));
    }

    // Presses on Object's item and moves past the drag distance: the list's
    // own drag starts and runs through the installed runner.
    void DragFromGallery(const TZDMObject* Object) {
        QListWidgetItem* item = pane->FindGalleryListItem(Object);
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        const QPoint at = list->visualItemRect(item).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        const QPoint to = at + QPoint(QGuiApplication::styleHints()->startDragDistance() + 4, 0);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(list->viewport()->mapToGlobal(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &move);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, to);
    }

    QTemporaryDir shared;
    std::unique_ptr<zdmtest::ShellScope> scope;
    zdmtest::TRecordingMain* main = nullptr;
    zdm::TfrmAmpWebAppDesigner* window = nullptr;
    TImageGalleryPane* pane = nullptr;
    TImageGalleryList* list = nullptr;
    QByteArray mOldDataDirs;
};

} // namespace

TEST_F(GalleryDrag, AfterADropOnAWebAppPageTakenOrRefusedTheGalleryShowsItsThumbnailsAsBefore) {
    WriteGallery();
    Start();
    TGallery* gallery = pane->GetCurrentImageGallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(gallery->ButtonCount(), 1);
    ASSERT_EQ(gallery->GroupCount(), 1);
    TAmpWebApp* doc = window->Document();
    auto* page = qobject_cast<TAmpWebAppPage*>(doc->AddNewPage(nullptr, false));
    ASSERT_NE(page, nullptr);
    window->SelectObject(page);

    struct TCase {
        const char* Name;
        TZDMObject* Object;
        int Entries; // the page's entries after the drop
        size_t Boxes;
    };
    const TCase cases[] = {
        {"a button with a picture: taken", gallery->Buttons(0), 1, 0},
        {"a group: refused with its box", gallery->Groups(0), 1, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        scope->answers.Clear();
        bool dropped = false;
        TImageGalleryList::SetDragRunner([&](QDrag& Drag) {
            EXPECT_TRUE(list->Dragging());
            dropped = DropOnto(window->ctrlCommandList, Drag.mimeData());
            // The drag's own event loop runs on after the drop: what the drop
            // changed is painted while the list still drags.
            QCoreApplication::processEvents();
            return Qt::CopyAction;
        });
        QListWidgetItem* item = pane->FindGalleryListItem(c.Object);
        ASSERT_NE(item, nullptr);
        list->setCurrentItem(item);
        list->viewport()->repaint();
        const QImage before = Shown(list->viewport());
        ASSERT_GT(PixelsOf(before, PictureColour), 400) << "the picture's thumbnail shows before the drag";

        DragFromGallery(c.Object);
        EXPECT_TRUE(dropped);
        EXPECT_FALSE(list->Dragging());
        EXPECT_EQ(page->GetItemCount(), c.Entries);
        EXPECT_EQ(scope->answers.Boxes().size(), c.Boxes);

        const QImage after = Shown(list->viewport());
        EXPECT_EQ(PixelsOf(after, PictureColour), PixelsOf(before, PictureColour));
        EXPECT_TRUE(after == before) << "the gallery's pixels after the drag are those before it";
    }
    ASSERT_EQ(page->GetItemCount(), 1);
    EXPECT_EQ(page->GetItem(0)->GetName(), QStringLiteral("Play (large)"));
    EXPECT_NE(page->GetItem(0)->GetIcon(), nullptr);
    testsupport::SaveScreenshot(main, QStringLiteral("GalleryAfterDragOntoWebAppPage"));
}
