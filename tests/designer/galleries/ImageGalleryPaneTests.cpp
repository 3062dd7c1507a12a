// The "Image Gallery" tab of the designer's main window (offscreen): the
// gallery selection from both folders and its stored index, the fill's
// order, groups, cache and overtaking, drag start, accept and drop rules,
// double click, project images, renaming and saving, the clipping-polygon
// actions, and a screenshot for review.
#include "designer/imagetools/DefineClipPolygon.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/galleries/GalleryThumbnails.h"
#include "designer/galleries/ImageGallery.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/mainwindow/MainForm.h"
#include "platform/InputBox.h"
#include "model/Utils.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/ModalDialog.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScopeGuard>
#include <QSet>
#include <QMenu>
#include <QStyleHints>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

using zdm::TImageGalleryPane;

namespace {

// GetKeypad returns this document for each recording designer. SetUp points it at mPanel, and
// TearDown clears it before the panel is released.
TTouchPanel* gDocument = nullptr;

// The current designer: shows the test's document and records what it is handed.
class TRecordingDesigner : public QWidget, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    explicit TRecordingDesigner(QWidget* owner) : QWidget(owner) {}
    // Each recording designer shows the test's document, whichever window created it.
    TKeypadDevice* GetKeypad() override { return gDocument; }
    // Tests set selection directly to make the pane believe that object is shown in the designer.
    TZDMObject* GetSelectedObject() override { return selection; }
    // SelectObject and AddObjectToDesigner only append to calls, so a test compares the order of
    // requests, for example {"add Set 1", "select Set 1"}.
    void SelectObject(TZDMObject* Object) override { calls << QStringLiteral("select ") + Object->GetName(); }
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject* Object) override { calls << QStringLiteral("add ") + Object->GetName(); }
    // Every command is refused here.
    bool CanAddCommand(TCommandObject*) override { return false; }
    TZDMObject* selection = nullptr;
    QStringList calls;
};

// SetUp points XDG_DATA_DIRS at the temporary directory shared, so the common gallery folder lands
// inside it. It then makes the panel and has every TPNC_2_8 window open as a TRecordingDesigner.
// Galleries are listed when the main window starts, so a test writes its files first and then
// calls Start.
class ImageGalleryPane : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mBoxes.reset(); // the shell scope records the boxes
        scope = std::make_unique<zdmtest::ShellScope>();
        // The old value is kept so that TearDown can restore it for the next test.
        mOldDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(shared.path()));
        // The common folder must exist before CommonFile paths are written into it.
        QDir().mkpath(GetCommonAppDataPath());
        mPanel = MakePanel();
        gDocument = mPanel.get();
        zdm::RegisterDesignerWindowClass(TPNC_2_8::StaticClass(),
                                         [](QWidget* owner) -> QWidget* { return new TRecordingDesigner(owner); });
        zdm::RegisterImageGalleryPane();
    }
    // TearDown undoes SetUp in reverse. The modal runner is cleared first so that no later dialog
    // reaches a test lambda. The main window goes before the designer class is unregistered and
    // before the panel is released. The clip-polygon clipboard is cleared so that it does not
    // carry into the next test.
    void TearDown() override {
        platform::SetModalRunner({});
        delete main;
        main = nullptr;
        zdm::RegisterShellGalleries({});
        zdm::UnregisterDesignerWindowClass(TPNC_2_8::StaticClass());
        gDocument = nullptr;
        mPanel.reset();
        qputenv("XDG_DATA_DIRS", mOldDataDirs);
        zdm::ClipPolygonClipboard().clear();
        scope.reset();
        PanelFixture::TearDown();
    }

    // Start opens the main window with its image gallery pane. The fixture's pane and list
    // pointers are valid only after this call.
    void Start() {
        main = zdmtest::StartMain<>();
        // The start-up cleared the unnamed document: its pictures come now.
        AddResources(*mPanel);
        pane = dynamic_cast<TImageGalleryPane*>(main->Galleries());
        ASSERT_NE(pane, nullptr);
        list = pane->ctrlImageGallery;
    }
    // This gives null when the current designer is not a recording one.
    TRecordingDesigner* Designer() const { return dynamic_cast<TRecordingDesigner*>(main->CurrentDesigner()); }

    // A gallery file of pictures named Name 1.., then buttons, groups and
    // volume controls, written by the gallery itself.
    static void WriteGallery(const QString& Path, int Pictures, int Buttons = 0, int Groups = 0, int Volumes = 0) {
        // Pictures are named after the file's base name, so Set.gallery gives "Set 1", "Set 2" and
        // so on. Picture i is (40 + i) × 30 with red 20 * i, so no two pictures look the same.
        // Save and Close write the file for the pane to read at Start.
        TGallery gallery(Path);
        gallery.CheckLoaded();
        const QString base = QFileInfo(Path).completeBaseName();
        for (int i = 1; i <= Pictures; ++i) {
            TTouchPanelImage* picture = gallery.AddNewImage(nullptr, false);
            picture->SetGraphic(SolidImage(40 + i, 30, qRgb(20 * i, 40, 60)));
            picture->SetName(QStringLiteral("%1 %2").arg(base).arg(i));
        }
        for (int i = 1; i <= Buttons; ++i) gallery.AddNewButton(nullptr)->SetName(QStringLiteral("Button %1").arg(i));
        for (int i = 1; i <= Groups; ++i) gallery.AddNewGroup(nullptr)->SetName(QStringLiteral("Group %1").arg(i));
        for (int i = 1; i <= Volumes; ++i)
            gallery.AddNewVolumeCtrl(nullptr)->SetName(QStringLiteral("Volume %1").arg(i));
        gallery.Save();
        gallery.Close();
    }
    // CommonFile paths lie in the shared folder, whose galleries are listed first, and MyFile
    // paths in the user's documents.
    QString CommonFile(const QString& Name) const { return GetCommonAppDataPath() + Name; }
    QString MyFile(const QString& Name) const { return GetMyDocumentsPath() + Name; }

    // Select calls the click handler itself, as a user's choice would. It then requires the list
    // to be filled when the handler returns.
    void Select(int Index) {
        pane->cmbImageGallerySelection->setCurrentIndex(Index);
        pane->cmbImageGallerySelectionClick();
        ASSERT_TRUE(pane->ImageGalleryListFilled());
    }
    // The list as lines: "# header" and item captions, in order.
    QStringList Lines() const {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            // Headers get a "# " prefix so that a test can write the whole list as one
            // QStringList.
            lines << (zdm::TImageGalleryList::IsHeader(item) ? QStringLiteral("# ") + item->text() : item->text());
        }
        return lines;
    }
    QStringList Entries() const {
        QStringList entries;
        for (int i = 0; i < pane->cmbImageGallerySelection->count(); ++i)
            entries << pane->cmbImageGallerySelection->itemText(i);
        return entries;
    }
    // Gallery order is compared with list order after reordering drops.
    QStringList ImageNames(TGallery* Gallery) const {
        QStringList names;
        for (int i = 0; i < Gallery->ImageCount(); ++i) names << Gallery->Images(i)->GetName();
        return names;
    }
    // A drag of Object as the list or another view starts it.
    std::unique_ptr<TZDMDragObject> DragOf(TZDMObject* Object, QListWidgetItem* Item = nullptr) {
        auto drag = std::make_unique<TZDMDragObject>(list);
        drag->SetZDMObject(Object);
        drag->SetDraggedItem(Item);
        return drag;
    }
    // The object's list item becomes current, and the test fails if the object has no item.
    void SelectItem(const TZDMObject* Object) {
        QListWidgetItem* item = pane->FindGalleryListItem(Object);
        ASSERT_NE(item, nullptr);
        list->setCurrentItem(item);
    }

    // The temporary directory is removed with the fixture, along with every shared gallery written
    // into it.
    QTemporaryDir shared;
    std::unique_ptr<zdmtest::ShellScope> scope;
    std::unique_ptr<TPNC_2_8> mPanel;
    // A test may delete main part-way through and set it to null, which makes TearDown's delete do
    // nothing.
    zdmtest::TRecordingMain* main = nullptr;
    TImageGalleryPane* pane = nullptr;
    zdm::TImageGalleryList* list = nullptr;
    QByteArray mOldDataDirs;
};

// The entries come out as A, b from the shared folder, then Mine, then "Project images", which has
// no gallery (null at index 3). b.gallery was written first and the upper-case extension still
// counts, while notes.txt is skipped. A stored index of 99 falls back to the last entry, -4 to the
// first, and 1 is kept.
TEST_F(ImageGalleryPane, ListsTheSharedThenTheUsersGalleriesThenProjectImagesAndKeepsTheIndex) {
    WriteGallery(CommonFile(QStringLiteral("b.gallery")), 1);
    WriteGallery(CommonFile(QStringLiteral("A.GALLERY")), 1);
    QFile other(CommonFile(QStringLiteral("notes.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    WriteGallery(MyFile(QStringLiteral("Mine.gallery")), 1);

    struct Case {
        int stored;
        int selected;
    };
    for (const Case c : {Case{99, 3}, Case{-4, 0}, Case{1, 1}}) {
        SCOPED_TRACE(c.stored);
        scope->WriteUser(QStringLiteral("SelectedImageGallery"), c.stored);
        Start();
        EXPECT_EQ(Entries(), (QStringList{"A", "b", "Mine", "Project images"}));
        EXPECT_EQ(pane->GetImageGalleryCount(), 4);
        EXPECT_EQ(pane->GetImageGallery(3), nullptr);
        EXPECT_EQ(pane->cmbImageGallerySelection->currentIndex(), c.selected);
        EXPECT_EQ(pane->IsProjectImagesSelected(), c.selected == 3);
        // The selected gallery reads in the background; the list fills when its page shows.
        EXPECT_FALSE(pane->ImageGalleryListFilled());
        // Showing the tab starts the fill, and WaitFor polls for up to 5000 ms.
        main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
        EXPECT_TRUE(testsupport::WaitFor([&] { return pane->ImageGalleryListFilled(); }, 5000));
        // Deleting the main window stores the current index, so every case then reads 2, whatever
        // it started with.
        pane->cmbImageGallerySelection->setCurrentIndex(2);
        delete main;
        main = nullptr;
        EXPECT_EQ(scope->ReadUser(QStringLiteral("SelectedImageGallery")).toInt(), 2);
    }
}

// The gallery holds 2 pictures, 1 button, 1 group and 1 volume control, under headers in that
// order. ObjectItems skips the headers, giving 5 items of 9 lines. Group IDs are 0 for both
// pictures, then 1, 2 and 3.
TEST_F(ImageGalleryPane, FillsInGalleryOrderUnderGroupHeadersAndReusesThumbnails) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 2, 1, 1, 1);
    Start();
    Select(0);
    EXPECT_EQ(Lines(), (QStringList{"# Images", "Set 1", "Set 2", "# Buttons", "Button 1", "# Groups", "Group 1",
                                    "# Volume Controls", "Volume 1"}));
    const QList<QListWidgetItem*> items = list->ObjectItems();
    const QList<int> groups{0, 0, 1, 2, 3};
    for (int i = 0; i < items.size(); ++i) EXPECT_EQ(GetGroupID(items[i]), groups[i]) << i;
    TGallery* gallery = pane->GetCurrentImageGallery();
    EXPECT_EQ(pane->GetPanelObjectFromListItem(items[0]), gallery->Images(0));
    EXPECT_EQ(pane->FindGalleryListItem(gallery->Buttons(0)), items[2]);
    EXPECT_TRUE(pane->btnRenameImageGallery->isEnabled());
    EXPECT_TRUE(pane->btnDeleteImageGallery->isEnabled());

    // A second fill draws nothing new.
    const qint64 thumbnail = gallery->Images(1)->GetThumbnail().cacheKey();
    ASSERT_EQ(gallery->Images(1)->GetThumbnail().size(), QSize(zdm::GalleryIconSize, zdm::GalleryIconSize));
    pane->FillImageGalleryList(true);
    EXPECT_EQ(gallery->Images(1)->GetThumbnail().cacheKey(), thumbnail);
    EXPECT_EQ(Lines().size(), 9);

    // "Project images" shows the configuration's pictures in "All Images".
    Select(pane->GetImageGalleryCount() - 1);
    QStringList expected{"# All Images"};
    for (int i = 0; i < mPanel->GetImageCount(); ++i) expected << mPanel->GetImage(i)->GetName();
    EXPECT_EQ(Lines(), expected);
    EXPECT_FALSE(pane->btnRenameImageGallery->isEnabled());
}

// Items.gallery was never written, yet opening it still makes a current gallery, as the ASSERT
// checks. The gallery buttons are made from temporary source buttons that reference the two panel
// pictures.
TEST_F(ImageGalleryPane, AChangedPictureRedrawsOnlyTheItemsThatUseIt) {
    Start();
    TTouchPanelImage* used = mPanel->AddNewImage();
    used->SetGraphic(SolidImage(30, 20, qRgb(10, 20, 30)));
    TTouchPanelImage* other = mPanel->AddNewImage();
    other->SetGraphic(SolidImage(30, 20, qRgb(30, 20, 10)));
    pane->OpenGalleryFile(MyFile(QStringLiteral("Items.gallery")), zdm::IShellGalleries::ImageGalleries);
    TGallery* gallery = pane->GetCurrentImageGallery();
    ASSERT_NE(gallery, nullptr);
    auto sourceButton = [&](TTouchPanelImage* picture) {
        auto button = std::make_unique<TTouchPanelButton>(mPanel.get());
        button->SetImageReference(0, picture);
        return button;
    };
    TTouchPanelButton* user = gallery->AddNewButton(sourceButton(used).get());
    TTouchPanelButton* bystander = gallery->AddNewButton(sourceButton(other).get());
    pane->FillImageGalleryList(true);
    ASSERT_FALSE(user->GetThumbnail().isNull());
    const qint64 userKey = user->GetThumbnail().cacheKey();
    const qint64 bystanderKey = bystander->GetThumbnail().cacheKey();

    // This changes the picture that the gallery's button references, not the panel's used. The
    // redraw must reach only that button's thumbnail, and its centre turning red shows the new
    // drawing.
    qobject_cast<TTouchPanelImage*>(user->GetImageReference(0))->SetGraphic(SolidImage(30, 20, qRgb(200, 0, 0)));

    // The change refilled the list.
    EXPECT_TRUE(pane->ImageGalleryListFilled());
    EXPECT_NE(user->GetThumbnail().cacheKey(), userKey);
    EXPECT_EQ(bystander->GetThumbnail().cacheKey(), bystanderKey);
    EXPECT_EQ(user->GetThumbnail().pixel(48, 48), qRgb(200, 0, 0));
}

// The zero-length timer fires while the outer fill waits for events and starts a nested fill.
// Afterwards the list must hold the three pictures once. It must also be enabled again with no
// override cursor left.
TEST_F(ImageGalleryPane, AFillStartedWhileAnotherWaitsForEventsEndsTheOlderOne) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 3);
    Start();
    Select(0);
    bool nested = false;
    QTimer::singleShot(0, list, [&] {
        nested = true;
        pane->FillImageGalleryList(true);
    });
    pane->FillImageGalleryList(true);
    EXPECT_TRUE(nested);
    EXPECT_TRUE(pane->ImageGalleryListFilled());
    EXPECT_EQ(Lines(), (QStringList{"# Images", "Set 1", "Set 2", "Set 3"}));
    EXPECT_TRUE(list->isEnabled());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ImageGalleryPane, ReadOnlyGalleryDisablesRenameAndDeleteAndRefusesDrops) {
    QFile damaged(MyFile(QStringLiteral("Damaged.gallery")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The XML breaks off inside an element. The gallery still loads, but read-only.
    damaged.write("<?xml version='1.0'?>\r\n<gallery><image");
    damaged.close();
    WriteGallery(MyFile(QStringLiteral("Fine.gallery")), 1);
    Start();
    // "Damaged" comes before "Fine", so entry 0 is the damaged gallery.
    Select(0);
    ASSERT_TRUE(pane->GetCurrentImageGallery()->IsReadOnly());
    EXPECT_FALSE(pane->btnRenameImageGallery->isEnabled());
    EXPECT_FALSE(pane->btnDeleteImageGallery->isEnabled());
    // The same drag is reused, so only the selected gallery decides whether it is accepted.
    auto drag = DragOf(mPanel->GetImage(0));
    EXPECT_FALSE(pane->ctrlImageGalleryDragOver(drag.get(), nullptr));
    Select(1);
    EXPECT_TRUE(pane->btnRenameImageGallery->isEnabled());
    EXPECT_TRUE(pane->ctrlImageGalleryDragOver(drag.get(), nullptr));
}

// Items 0 and 1 are the gallery's pictures and item 2 its button. Within the gallery, its own
// picture may move onto a picture or empty space but not onto the button. Panel pictures, buttons
// and static images are accepted, and applet containers and macros are refused. "Project images"
// accepts only what brings a picture.
TEST_F(ImageGalleryPane, DragAcceptRulesByTargetAndObject) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 2, 1);
    Start();
    auto button = std::make_unique<TTouchPanelButton>(mPanel.get());
    button->SetName(QStringLiteral("B"));
    auto applet = std::make_unique<TTouchPanelAppletContainer>(mPanel.get());
    auto staticImage = std::make_unique<TTouchPanelStaticImage>(mPanel.get());
    TTouchPanelImage* picture = mPanel->GetImage(0);
    TTouchPanelMacro* macro = mPanel->AddNewMacro();
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    const QList<QListWidgetItem*> items = list->ObjectItems();
    ASSERT_EQ(items.size(), 3);

    struct Case {
        const char* name;
        int selection; // 0 the gallery, 1 "Project images"
        TZDMObject* object;
        QListWidgetItem* dragged;
        QListWidgetItem* target;
        bool accepted;
    };
    const Case cases[] = {
        {"gallery: own picture onto a picture", 0, gallery->Images(0), items[0], items[1], true},
        {"gallery: own picture onto a button", 0, gallery->Images(0), items[0], items[2], false},
        {"gallery: own picture onto empty space", 0, gallery->Images(0), items[0], nullptr, true},
        {"gallery: own object from another view", 0, gallery->Images(0), nullptr, items[2], true},
        {"gallery: panel picture", 0, picture, nullptr, items[0], true},
        {"gallery: panel button", 0, button.get(), nullptr, nullptr, true},
        {"gallery: static image", 0, staticImage.get(), nullptr, nullptr, true},
        {"gallery: applet container", 0, applet.get(), nullptr, nullptr, false},
        {"gallery: macro", 0, macro, nullptr, nullptr, false},
        {"project: picture", 1, picture, nullptr, nullptr, true},
        {"project: static image", 1, staticImage.get(), nullptr, nullptr, true},
        {"project: button", 1, button.get(), nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are ordered so that the list switches to "Project images" only once, after
        // every gallery case. The items taken above are still the ones shown while they are used.
        if (c.selection == 0 && pane->IsProjectImagesSelected()) Select(0);
        if (c.selection == 1 && !pane->IsProjectImagesSelected()) Select(pane->GetImageGalleryCount() - 1);
        // Items of the gallery stand only while it is shown.
        auto drag = DragOf(c.object, c.selection == 0 ? c.dragged : nullptr);
        EXPECT_EQ(pane->ctrlImageGalleryDragOver(drag.get(), c.selection == 0 ? c.target : nullptr), c.accepted);
    }
    // Only drags of model objects.
    QMimeData text;
    text.setText(QStringLiteral("Set 1"));
    // Plain text is not a model drag, so it is refused.
    EXPECT_FALSE(pane->ctrlImageGalleryDragOver(&text, nullptr));
}

// The cases build on each other's order. Moving Set 3 onto Set 5 gives 1, 2, 4, 3, 5. Then Set 3
// onto Set 1 gives 3, 1, 2, 4, 5. Set 1 onto Set 2, the item right after it, leaves the order as
// it is. Lines().mid(1) drops the "# Images" header.
TEST_F(ImageGalleryPane, ReorderingDropsAnObjectJustBeforeItsTarget) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 5);
    Start();
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    struct Case {
        int from, onto;
        QStringList order;
    };
    const Case cases[] = {
        {2, 4, {"Set 1", "Set 2", "Set 4", "Set 3", "Set 5"}},
        {3, 0, {"Set 3", "Set 1", "Set 2", "Set 4", "Set 5"}},
        {1, 2, {"Set 3", "Set 1", "Set 2", "Set 4", "Set 5"}}, // onto the next: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        TTouchPanelImage* moved = gallery->Images(c.from);
        auto drag = DragOf(moved, pane->FindGalleryListItem(moved));
        QListWidgetItem* target = pane->FindGalleryListItem(gallery->Images(c.onto));
        ASSERT_TRUE(pane->ctrlImageGalleryDragOver(drag.get(), target));
        pane->ctrlImageGalleryDragDrop(drag.get(), target);
        EXPECT_EQ(ImageNames(gallery), c.order);
        EXPECT_EQ(Lines().mid(1), c.order);
    }
}

TEST_F(ImageGalleryPane, DropsCopyIntoTheGalleryOrTheConfigurationAndFocusTheNewItem) {
    // Thirty pictures make the list scroll, so the check that the new item is scrolled into view
    // means something.
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 30);
    Start();
    main->resize(900, 700);
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    list->setCurrentItem(list->ObjectItems().first());
    TTouchPanelImage* picture = mPanel->GetImage(0);

    auto drag = DragOf(picture);
    // A drop on empty space appends a copy as picture 30, a different object from the panel's. It
    // becomes the current item without being selected, and its whole rectangle lies inside the
    // viewport.
    pane->ctrlImageGalleryDragDrop(drag.get(), nullptr);
    ASSERT_EQ(gallery->ImageCount(), 31);
    TTouchPanelImage* copy = gallery->Images(30);
    EXPECT_NE(copy, picture);
    QListWidgetItem* item = pane->FindGalleryListItem(copy);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(list->currentItem(), item);
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(item)));

    // "Project images": a static image gives its picture to the configuration.
    Select(pane->GetImageGalleryCount() - 1);
    auto staticImage = std::make_unique<TTouchPanelStaticImage>(mPanel.get());
    staticImage->SetImage(picture);
    // In "Project images" a dropped static image adds one picture to the configuration. That
    // picture, at index before, becomes current.
    const int before = mPanel->GetImageCount();
    auto second = DragOf(staticImage.get());
    pane->ctrlImageGalleryDragDrop(second.get(), nullptr);
    ASSERT_EQ(mPanel->GetImageCount(), before + 1);
    EXPECT_EQ(list->currentItem(), pane->FindGalleryListItem(mPanel->GetImage(before)));
}

// The button references a picture, a sound and a font, and the group holds a copy of the button.
// After either drop, the saved file names "Play" and keeps one page-item picture, but holds no
// sound or font element. Undo must then give back the exact bytes of the first save.
TEST_F(ImageGalleryPane, ADroppedButtonOrGroupLeavesNoSoundOrFontInTheFileAndUndoGivesTheFileBack) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 1);
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    auto button = std::make_unique<TTouchPanelButton>(mPanel.get());
    button->SetName(QStringLiteral("Play"));
    button->SetObjectReference(ort_UnpressedImage, mPanel->GetImage(0));
    button->SetObjectReference(ort_Sound, mPanel->GetSound(0));
    button->SetObjectReference(ort_OverlayFont, mPanel->AddNewFont());
    auto group = std::make_unique<TTouchPanelPageItemGroup>(mPanel.get());
    group->SetName(QStringLiteral("Transport"));
    group->AddNewItem(TTouchPanelButton::StaticClass(), button.get());
    QAction* undo = testsupport::FindControl<QAction>(main, "ActionUndo");
    const QString path = MyFile(QStringLiteral("Set.gallery"));
    // Each read saves the gallery first, so the bytes reflect its current state.
    const auto fileBytes = [&] {
        gallery->Save();
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray first = fileBytes();
    for (TTouchPanelObject* dropped : std::initializer_list<TTouchPanelObject*>{button.get(), group.get()}) {
        SCOPED_TRACE(dropped->GetName().toStdString());
        MaintainUndo();
        auto drag = DragOf(dropped);
        pane->ctrlImageGalleryDragDrop(drag.get(), nullptr);
        MaintainUndo();
        const QByteArray file = fileBytes();
        EXPECT_TRUE(file.contains("name=\"Play\"")) << "nothing was dropped";
        EXPECT_EQ(gallery->PageItemImageCount(), 1);
        EXPECT_FALSE(file.contains("<sound")) << "a sound that nothing uses";
        EXPECT_FALSE(file.contains("<font")) << "a font that nothing uses";

        // ActionListUpdate refreshes the actions' enabled state, so undo shows whether the drop
        // left an undo step.
        main->ActionListUpdate();
        ASSERT_TRUE(undo->isEnabled());
        undo->trigger();
        MaintainUndo();
        EXPECT_EQ(fileBytes(), first);
    }
}

// With nothing selected in the designer, a double-clicked picture is added. With a picture
// selected, the designer is asked to select an object named "Set 1" instead. A button is added
// either way.
TEST_F(ImageGalleryPane, DoubleClickSelectsPicturesOrAddsToTheDesigner) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 1, 1);
    Start();
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    TRecordingDesigner* designer = Designer();
    ASSERT_NE(designer, nullptr);
    QListWidgetItem* pictureItem = pane->FindGalleryListItem(gallery->Images(0));
    QListWidgetItem* buttonItem = pane->FindGalleryListItem(gallery->Buttons(0));

    pane->ctrlImageGalleryDblClick(pictureItem);
    designer->selection = mPanel->GetImage(0);
    pane->ctrlImageGalleryDblClick(pictureItem);
    pane->ctrlImageGalleryDblClick(buttonItem);
    EXPECT_EQ(designer->calls, (QStringList{"add Set 1", "select Set 1", "add Button 1"}));
}

TEST_F(ImageGalleryPane, ADragStartsPastTheSystemDragDistanceFromAnItem) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 1);
    Start();
    main->resize(900, 700);
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    // The press is at the centre of the first item, and startDragDistance is the system threshold
    // in pixels.
    const QPoint at = list->visualItemRect(list->ObjectItems().first()).center();
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    pane->ctrlImageGalleryMouseActivate(at);
    // The threshold must be passed: exactly distance does not start a drag, and distance + 1 with
    // no button held does not either.
    EXPECT_FALSE(pane->ctrlImageGalleryMouseMove(at + QPoint(distance, 0), Qt::LeftButton));
    EXPECT_FALSE(pane->ctrlImageGalleryMouseMove(at + QPoint(distance + 1, 0), Qt::NoButton));
    EXPECT_TRUE(pane->ctrlImageGalleryMouseMove(at + QPoint(distance + 1, 0), Qt::LeftButton));
    EXPECT_FALSE(pane->RightButtonDrag());
    // A right-button move upward past the threshold also starts a drag and marks it as a
    // right-button drag.
    EXPECT_TRUE(pane->ctrlImageGalleryMouseMove(at + QPoint(0, -distance - 1), Qt::RightButton));
    EXPECT_TRUE(pane->RightButtonDrag());

    list->setCurrentItem(list->ObjectItems().first());
    // The drag carries the current item's object and the press point relative to the item's top
    // left. It keeps the right-button flag.
    std::unique_ptr<TZDMDragObject> drag(pane->ctrlImageGalleryStartDrag(at));
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->ZDMObject(), pane->GetCurrentImageGallery()->Images(0));
    EXPECT_EQ(drag->ItemOffset(), at - list->visualItemRect(list->ObjectItems().first()).topLeft());
    EXPECT_TRUE(drag->RightButtonDrag());

    // Released: no drag, nor from empty space.
    pane->ctrlImageGalleryMouseUp();
    EXPECT_FALSE(pane->ctrlImageGalleryMouseMove(at + QPoint(40, 0), Qt::LeftButton));
    // A press near the bottom-right corner of the viewport hits no item, so no move starts a drag.
    pane->ctrlImageGalleryMouseActivate(QPoint(list->viewport()->width() - 2, list->viewport()->height() - 2));
    EXPECT_FALSE(pane->ctrlImageGalleryMouseMove(QPoint(0, 0), Qt::LeftButton));
}

TEST_F(ImageGalleryPane, ProjectImagesFollowTheConfigurationAndRefillOnlyAfterAChange) {
    // With no gallery files, entry 0 is "Project images".
    scope->WriteUser(QStringLiteral("SelectedImageGallery"), 0); // no galleries: "Project images"
    Start();
    ASSERT_TRUE(pane->IsProjectImagesSelected());
    pane->FillImageGalleryList(true);
    ASSERT_EQ(list->ObjectItems().size(), mPanel->GetImageCount());
    // Every picture's modified flag is cleared, so the update below finds no change and must keep
    // the same item pointers.
    for (int i = 0; i < mPanel->GetImageCount(); ++i) mPanel->GetImage(i)->SetModified(false);
    pane->FillImageGalleryList(true);
    const QList<QListWidgetItem*> before = list->ObjectItems();

    main->ProjectImagesUpdate();
    EXPECT_EQ(list->ObjectItems(), before);

    // A new picture counts as a change, so the update adds its item.
    TTouchPanelImage* added = mPanel->AddNewImage();
    added->SetName(QStringLiteral("Added"));
    main->ProjectImagesUpdate();
    EXPECT_EQ(list->ObjectItems().size(), before.size() + 1);
    EXPECT_NE(pane->FindGalleryListItem(added), nullptr);

    // A picture that goes takes its item along.
    for (int i = 0; i < mPanel->GetImageCount(); ++i) mPanel->GetImage(i)->SetModified(false);
    // After the flags are cleared and the list refilled, the deletion is the only change the
    // update sees.
    pane->FillImageGalleryList(true);
    added->Delete();
    main->ProjectImagesUpdate();
    EXPECT_EQ(list->ObjectItems().size(), before.size());

    // Another kind of document has no pictures to show.
    main->SetKeypadDeviceClass(tPNB::StaticClass());
    EXPECT_TRUE(list->ObjectItems().isEmpty());
    pane->FillImageGalleryList(true);
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ImageGalleryPane, RenamingInPlaceStoresTheTrimmedNameAndTheSaveTimerSavesTheGallery) {
    const QString path = MyFile(QStringLiteral("Set.gallery"));
    WriteGallery(path, 2);
    Start();
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    // The name is given with surrounding spaces. The picture and its item both get the trimmed
    // "Sunset", and the gallery now needs saving.
    pane->ctrlGalleryEdited(pane->FindGalleryListItem(gallery->Images(1)), QStringLiteral("  Sunset  "));
    EXPECT_EQ(gallery->Images(1)->GetName(), QStringLiteral("Sunset"));
    EXPECT_EQ(pane->FindGalleryListItem(gallery->Images(1))->text(), QStringLiteral("Sunset"));
    ASSERT_TRUE(gallery->NeedsSaving());
    // The designer showing the changed object is told to show it again.
    Designer()->selection = gallery->Images(0);
    pane->ctrlGalleryEdited(pane->FindGalleryListItem(gallery->Images(0)), QStringLiteral("Dawn"));
    EXPECT_EQ(Designer()->calls, QStringList{"select Dawn"});

    // The save timer writes the gallery, and a fresh read of the file sees both names.
    main->SaveTimerTimer();
    EXPECT_FALSE(gallery->NeedsSaving());
    TGallery reread(path);
    EXPECT_EQ(ImageNames(&reread), (QStringList{"Dawn", "Sunset"}));
}

TEST_F(ImageGalleryPane, OpeningAGalleryFileInsertsItAtTheTopOrSelectsTheListedOne) {
    WriteGallery(MyFile(QStringLiteral("Listed.gallery")), 1);
    // Elsewhere.gallery lies in neither gallery folder.
    const QString elsewhere = shared.filePath(QStringLiteral("Elsewhere.gallery"));
    WriteGallery(elsewhere, 2);
    Start();
    EXPECT_EQ(Entries(), (QStringList{"Listed", "Project images"}));
    // A file from outside the folders is inserted at the top, selected and filled.
    pane->OpenGalleryFile(elsewhere, zdm::IShellGalleries::ImageGalleries);
    EXPECT_EQ(Entries(), (QStringList{"Elsewhere", "Listed", "Project images"}));
    EXPECT_EQ(pane->cmbImageGallerySelection->currentIndex(), 0);
    EXPECT_EQ(Lines(), (QStringList{"# Images", "Elsewhere 1", "Elsewhere 2"}));

    // An already listed file adds no entry. It is selected at its place, index 1 after the insert
    // above.
    pane->OpenGalleryFile(MyFile(QStringLiteral("Listed.gallery")), zdm::IShellGalleries::ImageGalleries);
    EXPECT_EQ(Entries().size(), 3);
    EXPECT_EQ(pane->cmbImageGallerySelection->currentIndex(), 1);
    EXPECT_EQ(Lines(), (QStringList{"# Images", "Listed 1"}));
}

TEST_F(ImageGalleryPane, CopyThenApplyMovesAClippingPolygonBetweenProjectPictures) {
    Start();
    Select(pane->GetImageGalleryCount() - 1);
    TTouchPanelImage* from = mPanel->AddNewImage();
    from->SetGraphic(SolidImage(40, 40, qRgb(1, 2, 3)));
    TTouchPanelImage* to = mPanel->AddNewImage();
    to->SetGraphic(SolidImage(40, 40, qRgb(3, 2, 1)));
    const TPolygon polygon{QPoint(0, 0), QPoint(30, 5), QPoint(20, 35)};
    from->SetClippingPolygon(polygon);
    // The update gives the two new pictures list items, which SelectItem needs.
    main->ProjectImagesUpdate();

    SelectItem(from);
    // Copy stores the picture's polygon in ClipPolygonClipboard, and Apply sets it on the selected
    // picture.
    pane->ActionCopyClipRegionExecute();
    SelectItem(to);
    pane->ActionApplyClipRegionExecute();
    EXPECT_EQ(to->GetClippingPolygon(), polygon);

    // Not with a gallery selected.
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 1);
    pane->OpenGalleryFile(MyFile(QStringLiteral("Set.gallery")), zdm::IShellGalleries::ImageGalleries);
    TTouchPanelImage* inGallery = pane->GetCurrentImageGallery()->Images(0);
    SelectItem(inGallery);
    // With a gallery selected, Apply leaves the gallery's picture without a polygon.
    pane->ActionApplyClipRegionExecute();
    EXPECT_TRUE(inGallery->GetClippingPolygon().isEmpty());
}

TEST_F(ImageGalleryPane, EditingAButtonsRegionGivesTheFirstPolygonToItsOtherPictures) {
    Start();
    // The pane uses the global frmDefineClipPolygon. The test installs one parented to main and
    // deletes it at the end.
    auto* editor = new zdm::TfrmDefineClipPolygon(main);
    zdm::frmDefineClipPolygon = editor;
    pane->OpenGalleryFile(MyFile(QStringLiteral("Buttons.gallery")), zdm::IShellGalleries::ImageGalleries);
    TGallery* gallery = pane->GetCurrentImageGallery();
    auto source = std::make_unique<TTouchPanelButton>(mPanel.get());
    QList<TTouchPanelImage*> pictures;
    for (int i = 0; i < 4; ++i) {
        TTouchPanelImage* picture = mPanel->AddNewImage();
        picture->SetGraphic(SolidImage(40, 40, qRgb(10 * i, 0, 0)));
        picture->AssignNewGUID();
        pictures << picture;
    }
    // References 1, 2 and 3; 0 is empty, so the first is 1's, and 3 (the overlay) stays out.
    for (int i = 1; i <= 3; ++i) source->SetImageReference(i, pictures[i]);
    TTouchPanelButton* button = gallery->AddNewButton(source.get());
    const TPolygon polygon{QPoint(1, 1), QPoint(30, 2), QPoint(15, 30)};
    qobject_cast<TTouchPanelImage*>(button->GetImageReference(1))->SetClippingPolygon(polygon);
    pane->FillImageGalleryList(true);
    SelectItem(button);

    int asked = 0;
    int answer = QDialog::Rejected;
    // The runner stands in for the dialog's modal run. It checks that the editor is the dialog,
    // counts the runs and returns answer.
    platform::SetModalRunner([&](QDialog& dialog) {
        EXPECT_EQ(&dialog, editor);
        ++asked;
        return answer;
    });
    const auto polygonOf = [&](int reference) {
        return qobject_cast<TTouchPanelImage*>(button->GetImageReference(reference))->GetClippingPolygon();
    };
    // A rejected edit leaves the other references without the polygon.
    pane->ActionEditClipRegionExecute();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(polygonOf(2).isEmpty());

    answer = QDialog::Accepted;
    SelectItem(button); // the gallery's update refilled the list
    // An accepted edit copies reference 1's polygon to reference 2 but not to reference 3.
    pane->ActionEditClipRegionExecute();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(polygonOf(1), polygon);
    EXPECT_EQ(polygonOf(2), polygon);
    EXPECT_TRUE(polygonOf(3).isEmpty());
    delete editor;
}

TEST_F(ImageGalleryPane, PasteAndTheEditStateFollowTheSelectedEntry) {
    WriteGallery(MyFile(QStringLiteral("Set.gallery")), 1);
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    TTouchPanelImage* picture = mPanel->GetImage(0);
    picture->CopyToClipboard();
    list->activateWindow();
    list->setFocus();
    // Paste works on the focused list, and focus arrives only through the event loop, hence the
    // wait.
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == list; }, 5000));

    // The pasted picture's flags describe a writable gallery shown with a picture on the
    // clipboard.
    zdm::IShellGalleries::TEditState state = pane->EditState(gallery->Images(0));
    EXPECT_TRUE(state.ImageGallerySelected);
    EXPECT_TRUE(state.ImageGalleryWritable);
    EXPECT_TRUE(state.ImageInWritableGallery);
    EXPECT_TRUE(state.CanPaste);
    EXPECT_FALSE(state.ProjectMode);

    // The paste adds a copy as Images(1) and makes it current.
    pane->PasteIntoFocusedList();
    ASSERT_EQ(gallery->ImageCount(), 2);
    EXPECT_EQ(list->currentItem(), pane->FindGalleryListItem(gallery->Images(1)));

    // "Project images": pictures go into the configuration; the clip clipboard must suit the picture.
    Select(pane->GetImageGalleryCount() - 1);
    list->setFocus();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
    state = pane->EditState(picture);
    EXPECT_TRUE(state.ProjectMode);
    EXPECT_TRUE(state.CanPaste);
    // An empty clip polygon suits any picture.
    EXPECT_TRUE(state.ClipRegionSuitable); // empty
    // Rising and falling three times: the panel cannot fill it line by line.
    zdm::ClipPolygonClipboard() = TPolygon{{0, 0}, {1, 5}, {2, 0}, {3, 5}, {4, 0}, {5, 5}, {6, 0}, {6, 9}};
    EXPECT_FALSE(pane->EditState(picture).ClipRegionSuitable);
    const int before = mPanel->GetImageCount();
    // An unsuitable clip polygon does not stop the picture being pasted into the configuration.
    pane->PasteIntoFocusedList();
    ASSERT_EQ(mPanel->GetImageCount(), before + 1);
    EXPECT_EQ(list->currentItem(), pane->FindGalleryListItem(mPanel->GetImage(before)));

    // Another document: nothing to paste into.
    main->SetKeypadDeviceClass(tPNB::StaticClass());
    // A tPNB document takes no pictures, so nothing can be pasted.
    EXPECT_FALSE(pane->EditState(picture).CanPaste);
}

// A picture dropped or pasted on a gallery's list where the gallery holds it
// (or a copy of it) already is a picture of its own:
// the configuration's picture dropped twice, the gallery's copy copied and
// pasted there, the picture copied in "Project images" and pasted in the
// gallery. No two objects of the gallery share a GUID, open or read again.
TEST_F(ImageGalleryPane, APictureDroppedOrPastedWhereTheGalleryHoldsItIsOneOfItsOwn) {
    const QString path = MyFile(QStringLiteral("Set.gallery"));
    WriteGallery(path, 1);
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    TTouchPanelImage* picture = mPanel->GetImage(0);
    // The helper selects the gallery again, because the last paste comes after "Project images"
    // was chosen. Focus must reach the list before the paste.
    const auto pasteInGallery = [&] {
        Select(0);
        list->activateWindow();
        list->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
        pane->PasteIntoFocusedList();
    };
    // The same panel picture is dropped twice. The first copy keeps its GUID, so the second must
    // be given another one.
    for (int i = 0; i < 2; ++i) {
        auto drag = DragOf(picture);
        pane->ctrlImageGalleryDragDrop(drag.get(), nullptr);
    }
    ASSERT_EQ(gallery->ImageCount(), 3);
    EXPECT_EQ(gallery->Images(1)->GetGUID(), picture->GetGUID()) << "the first drop is the picture's copy";
    gallery->Images(1)->CopyToClipboard();
    pasteInGallery();
    Select(pane->GetImageGalleryCount() - 1);
    picture->CopyToClipboard();
    pasteInGallery();
    ASSERT_EQ(gallery->ImageCount(), 5);

    // guidsApart counts the objects of every child list against the distinct GUIDs. Equal numbers
    // mean that no two objects share a GUID.
    const auto guidsApart = [](TGallery& Gallery) {
        QSet<QUuid> guids;
        int objects = 0;
        Gallery.ForEachChildList([&](TZDMObjectList* List) {
            for (TZDMObject* o : *List) {
                guids.insert(o->GetGUID());
                ++objects;
            }
        });
        return guids.size() == objects;
    };
    EXPECT_TRUE(guidsApart(*gallery));
    // The check is repeated on a gallery read from the saved file.
    gallery->Save();
    TGallery again(path);
    again.CheckLoaded();
    EXPECT_EQ(again.ImageCount(), 5);
    EXPECT_TRUE(guidsApart(again)) << "read again, the gallery holds two pictures under one GUID";
}

// A picture that a gallery took only for a button (a page-item picture,
// not shown) is the user's copy once the user drops the picture itself on
// the list: shown once, the one the button shows, and pasted into T (which
// holds the picture's copy) and back into A it is the picture there, no
// second one. On the kinds whose pages hold buttons, open and after a save
// and reload, with the gallery holding a sound under the picture's GUID
// (the clash) and without; the control drops the picture without the
// button first.
TEST_F(ImageGalleryPane, APictureTheGalleryKeptForAButtonIsTheUsersCopyWhenDroppedOnTheList) {
    // The four loops make 16 runs: 2 kinds, with the button first or not, with the clash or not,
    // open or reloaded. Each run writes its own "Run n.gallery".
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    struct TKind {
        const char* name;
        std::function<TTouchPanel*()> make;
    };
    const TKind kinds[] = {
        {"colour keypad", [] { return new TPNC_2_8; }},
        {"amplifier display", [] { return new TVX_620MV_GUI; }},
    };
    // pageOf gives the first page of the TTouchPanelPage type, or null.
    const auto pageOf = [](TTouchPanel& Doc) {
        for (int i = 0; i < Doc.GetPageCount(); ++i)
            if (auto* page = qobject_cast<TTouchPanelPage*>(Doc.GetPage(i))) return page;
        return static_cast<TTouchPanelPage*>(nullptr);
    };
    // The designer's paste of Picture onto Doc's page: the page shows Doc's copy.
    const auto paste = [&](TTouchPanel& Doc, TTouchPanelImage* Picture) {
        Picture->CopyToClipboard();
        auto* clip = qobject_cast<TTouchPanelObject*>(GetClipboardObject());
        TTouchPanelPage* page = pageOf(Doc);
        EXPECT_TRUE(clip && page);
        if (clip && page) page->AddObject(clip);
        MaintainUndo();
    };
    // reread saves to bytes and replaces Doc with a new object of the same class loaded from them.
    // Pointers into the old document, such as button and p, must not be used after it.
    const auto reread = [](std::unique_ptr<TTouchPanel>& Doc) {
        const QByteArray bytes = SaveBytes(*Doc);
        Doc.reset(qobject_cast<TTouchPanel*>(Doc->GetClass()->Create(nullptr)));
        LoadBytes(*Doc, bytes);
    };
    int run = 0;
    for (const TKind& kind : kinds)
        for (const bool buttonFirst : {true, false})
            for (const bool clash : {false, true})
                for (const bool reloaded : {false, true}) {
                    SCOPED_TRACE(std::string(kind.name) + (buttonFirst ? ", the button first" : ", control") +
                                 (clash ? ", with the clash" : ", without the clash") +
                                 (reloaded ? ", saved and read again" : ", open"));
                    // A: a page whose button shows the picture P.
                    std::unique_ptr<TTouchPanel> a(kind.make()), t(kind.make());
                    TTouchPanelButton* button = nullptr;
                    {
                        // The setup runs under TUndoSuspension, so the undo step reverted later is
                        // the drop and not the setup.
                        TUndoSuspension suspension;
                        a->Init();
                        t->Init();
                        AddResources(*a);
                        TTouchPanelPageBase* lounge = a->AddNewPage();
                        lounge->SetNameField(QStringLiteral("Lounge"));
                        auto* page = qobject_cast<TTouchPanelPage*>(lounge);
                        ASSERT_NE(page, nullptr);
                        button = page->AddNewButton();
                        button->SetNameField(QStringLiteral("Shows P"));
                        button->SetBounds(QRect(0, 0, 16, 16));
                        button->SetObjectReference(ort_UnpressedImage, a->GetImage(0));
                    }
                    FixIdentities(*a, 100);
                    TTouchPanelImage* p = a->GetImage(0);
                    const QString pName = p->GetName();
                    // The picture counts of A and T are kept to show that the final pastes add no
                    // second P.
                    const int aPictures = a->GetImageCount();
                    paste(*t, p); // T holds P's copy
                    const int tPictures = t->GetImageCount();
                    // The gallery, with a sound under P's GUID or under one of its own.
                    const QString path = MyFile(QStringLiteral("Run %1.gallery").arg(++run));
                    {
                        TGallery written(path);
                        written.CheckLoaded();
                        TUndoSuspension suspension;
                        TTouchPanelSound* own = written.AddNewSound(nullptr);
                        own->SetNameField(QStringLiteral("Own"));
                        // With the clash, the gallery's sound carries P's GUID, so a lookup by P's
                        // GUID in the gallery meets a sound.
                        own->SetIdentity(clash ? p->GetGUID() : QUuid::createUuid(), 1.0);
                        written.Save();
                        written.Close();
                    }
                    pane->OpenGalleryFile(path, zdm::IShellGalleries::ImageGalleries);
                    TGallery* gallery = pane->GetCurrentImageGallery();
                    ASSERT_NE(gallery, nullptr);
                    ASSERT_EQ(gallery->GetName(), path);
                    // The button's drop stores P only as a page-item picture, which is not listed.
                    if (buttonFirst) {
                        auto drag = DragOf(button);
                        pane->ctrlImageGalleryDragDrop(drag.get(), nullptr);
                        MaintainUndo();
                        ASSERT_EQ(gallery->ButtonCount(), 1);
                        EXPECT_EQ(Lines().count(pName), 0) << "the button's picture is listed";
                    }
                    {
                        // Dropping P itself lists it once, and no page-item copy of P remains.
                        auto drag = DragOf(p);
                        pane->ctrlImageGalleryDragDrop(drag.get(), nullptr);
                    }
                    MaintainUndo();
                    EXPECT_EQ(Lines().count(pName), 1) << Lines().join(" / ").toStdString();
                    ASSERT_EQ(gallery->ImageCount(), 1);
                    EXPECT_EQ(gallery->PageItemImageCount(), 0) << "P is kept a second time for the button";
                    // Undo and redo run only for open runs with the button first. Undo puts P back
                    // as the button's unlisted picture, and redo lists it again.
                    if (buttonFirst && !reloaded) {
                        // Undone, P is the button's again and not shown; redone, shown.
                        Undo->Revert();
                        EXPECT_EQ(gallery->ImageCount(), 0);
                        ASSERT_EQ(gallery->PageItemImageCount(), 1);
                        EXPECT_EQ(gallery->Buttons(0)->GetObjectReference(ort_UnpressedImage),
                                  gallery->PageItemImages(0));
                        Redo->Revert();
                        ASSERT_EQ(gallery->ImageCount(), 1);
                        EXPECT_EQ(gallery->PageItemImageCount(), 0);
                    }
                    TTouchPanelImage* listed = gallery->Images(0);
                    // The gallery's button must reference the very picture that is listed.
                    if (buttonFirst)
                        EXPECT_EQ(gallery->Buttons(0)->GetObjectReference(ort_UnpressedImage), listed)
                            << "the gallery's button shows another P";
                    std::unique_ptr<TGallery> again;
                    // When reloaded, the picture is taken from a second gallery read from the
                    // file, and A and T are read again too.
                    if (reloaded) {
                        gallery->Save();
                        again = std::make_unique<TGallery>(path);
                        ASSERT_EQ(again->ImageCount(), 1);
                        listed = again->Images(0);
                        reread(a);
                        reread(t);
                    }
                    // Pasting the listed picture into T or A must be recognised as P, so neither
                    // gains a picture.
                    paste(*t, listed);
                    EXPECT_EQ(t->GetImageCount(), tPictures) << "a second P in T";
                    paste(*a, listed);
                    EXPECT_EQ(a->GetImageCount(), aPictures) << "a second P in A";
                    // The clipboard and both undo stacks are emptied so that the next run starts
                    // clean.
                    ReleaseClipboardObject();
                    Undo->Empty();
                    Redo->Empty();
                }
    // No message box may appear in any of the 16 runs.
    EXPECT_TRUE(scope->answers.Boxes().empty());
}

// The Delete of a picture that the gallery's own buttons show names the
// buttons before the user answers, as configurations do: a button without a
// name (pasted from a configuration) by its place under "Buttons", as the
// list shows it; a named one by its name (the control); an unused picture
// keeps the plain question. The Edit menu's Delete asks.
TEST_F(ImageGalleryPane, DeleteOfAPictureTheGallerysButtonShowsNamesTheButtonFirst) {
    const QString path = MyFile(QStringLiteral("Used.gallery"));
    {
        TGallery gallery(path);
        gallery.CheckLoaded();
        for (const char* name : {"Logo", "Spare"}) {
            TTouchPanelImage* picture = gallery.AddNewImage(nullptr, false);
            // The first letter's code is used as the red channel, so Logo and Spare look
            // different.
            picture->SetGraphic(SolidImage(20, 10, qRgb(name[0], 40, 60)));
            picture->SetName(QString::fromLatin1(name));
        }
        TTouchPanelButton* button = gallery.AddNewButton(nullptr);
        button->SetName(QStringLiteral("Shows the logo"));
        button->SetObjectReference(ort_UnpressedImage, gallery.Images(0));
        gallery.Save();
        gallery.Close();
    }
    Start();
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    ASSERT_NE(gallery, nullptr);
    ASSERT_EQ(ImageNames(gallery), QStringList({"Logo", "Spare"}));
    const auto focusList = [&] {
        list->activateWindow();
        list->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
    };
    // A picture of the configuration pasted into the gallery, then two
    // buttons of the configuration without names that show it: the
    // gallery's buttons 2 and 3 show the gallery's copy of the picture.
    mPanel->GetImage(0)->CopyToClipboard();
    focusList();
    pane->PasteIntoFocusedList();
    ASSERT_EQ(gallery->ImageCount(), 3);
    auto* page = qobject_cast<TTouchPanelPage*>(mPanel->GetHomePage());
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 2; ++i) {
        TTouchPanelButton* button = page->AddNewButton();
        ASSERT_FALSE(button->HasName());
        button->SetObjectReference(ort_UnpressedImage, mPanel->GetImage(0));
        button->CopyToClipboard();
        focusList();
        pane->PasteIntoFocusedList();
    }
    ASSERT_EQ(gallery->ButtonCount(), 3);
    auto* shown = qobject_cast<TTouchPanelImage*>(gallery->Buttons(1)->GetObjectReference(ort_UnpressedImage));
    ASSERT_EQ(shown, gallery->Images(2));
    ASSERT_EQ(gallery->Buttons(2)->GetObjectReference(ort_UnpressedImage), shown);
    struct Case {
        const char* row;
        TTouchPanelImage* picture;
        unsigned answer;
        QString question;
    };
    // A used picture's question starts with its usage. A named button appears by its quoted name.
    // Buttons without names appear as their places under "Buttons", counted from 1 and joined in
    // parentheses. An unused picture gets only the plain question.
    const QString plain = QStringLiteral("Are you sure you want to delete \"%1\"?");
    const QString used = QStringLiteral("This item is used. Usage:\r\n\r\n%1\r\n\r\n");
    const Case cases[] = {
        {"shown by a named button (the control)", gallery->Images(0), platform::MB_NO,
         used.arg(QStringLiteral("\"Shows the logo\"")) + plain.arg("Logo")},
        {"shown by two pasted buttons without names", shown, platform::MB_NO,
         used.arg(QStringLiteral("(\"Button 2\", \"Button 3\")")) + plain.arg(shown->GetName())},
        {"shown by nothing", gallery->Images(1), platform::MB_YES, plain.arg("Spare")},
    };
    QAction* del = main->FindAction("ActionEditDelete");
    ASSERT_NE(del, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Clearing the selection leaves only the chosen picture for Delete to act on.
        list->clearSelection();
        SelectItem(c.picture);
        focusList();
        main->ActionListUpdate();
        ASSERT_TRUE(del->isEnabled());
        // Each case queues one answer and must see exactly one box. No keeps the picture, and Yes
        // removes it.
        scope->answers.Clear();
        scope->answers.QueueAnswer(c.answer);
        del->trigger();
        ASSERT_EQ(scope->answers.Boxes().size(), 1u);
        EXPECT_EQ(scope->answers.Boxes()[0].text.toStdString(), c.question.toStdString());
        EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Delete"));
        bool listed = false;
        for (int i = 0; i < gallery->ImageCount(); ++i) listed = listed || gallery->Images(i) == c.picture;
        EXPECT_EQ(listed, c.answer == platform::MB_NO) << "deleted on Yes only";
    }
    // Logo was kept, so the named button still shows it.
    EXPECT_EQ(gallery->Buttons(0)->GetObjectReference(ort_UnpressedImage), gallery->Images(0));
}

TEST_F(ImageGalleryPane, PopupMenuListsTheGalleryActionsInOrder) {
    Start();
    pane->ShowPopupMenu(QPoint(10, 10));
    QStringList names;
    for (QAction* action : pane->GalleryPopupMenu->actions())
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    pane->GalleryPopupMenu->close();
    EXPECT_EQ(names, (QStringList{"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "-", "ActionAddNewImageFile",
                                  "ActionAddNewSound", "ActionFormatBackground", "ActionEditDelete", "ActionEditRename",
                                  "-", "ActionEditClipRegion", "ActionCopyClipRegion", "ActionApplyClipRegion", "-",
                                  "ActionPlaySound", "ActionStandardSound", "ActionShowProperties"}));
}

TEST_F(ImageGalleryPane, PaneScreenshotForReview) {
    WriteGallery(MyFile(QStringLiteral("Studio.gallery")), 7, 2);
    Start();
    main->resize(900, 700);
    main->PageControlLibraryBrowser->setCurrentWidget(main->ImageGalleryTab());
    Select(0);
    list->setCurrentItem(list->ObjectItems().at(1));
    // Pending paint events are processed so that the grab shows the pane as drawn.
    QCoreApplication::processEvents();
    const QImage shot = main->PanelLeftSide->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // TAVEX_SHOT_DIR is a compile-time path where the picture is stored for review.
    EXPECT_TRUE(shot.save(QStringLiteral(TAVEX_SHOT_DIR "/image_gallery_pane.png")));
    // The header rows span the viewport.
    QListWidgetItem* header = list->item(0);
    ASSERT_TRUE(zdm::TImageGalleryList::IsHeader(header));
    // A header row may fall short of the viewport's width by at most 2 pixels.
    EXPECT_GE(list->visualItemRect(header).width(), list->viewport()->width() - 2);
}

// "Create new image gallery" asks in a box wide enough for its whole title
// as the window system shows it, with the program's name appended (a
// 200-pixel box cut it to "Create...uz 4.2"). The real box, cancelled.
TEST_F(ImageGalleryPane, NewGalleryBoxIsWideEnoughForItsTitle) {
    Start();
    const QString displayName = QGuiApplication::applicationDisplayName();
    // ZDMTitle becomes the display name that the window system appends to the title.
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(zdm::ZDMTitle));
    const platform::InputBoxAnswerer answerer = platform::GetInputBoxAnswerer();
    // Clearing the answerer lets the real QInputDialog open. The guard restores the answerer and
    // the display name on every way out.
    platform::SetInputBoxAnswerer({});
    const auto restore = qScopeGuard([&] {
        platform::SetInputBoxAnswerer(answerer);
        QGuiApplication::setApplicationDisplayName(displayName);
    });
    const QStringList entries = Entries();
    QString title;
    int width = 0;
    // The callback records the box's title and width, saves a screenshot and cancels.
    testsupport::OnModal<QInputDialog>([&](QInputDialog* Box) {
        title = Box->windowTitle();
        width = Box->width();
        EXPECT_TRUE(testsupport::SaveScreenshot(Box, QStringLiteral("new_image_gallery_box")));
        Box->reject();
    });
    pane->btnNewImageGalleryClick();
    EXPECT_EQ(title, QStringLiteral("Create new image gallery"));
    // Title bars show their text bold.
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The required width is the bold advance of the title with " — " and the program's name
    // appended.
    const int titleWidth = QFontMetrics(bold).horizontalAdvance(
        QStringLiteral("Create new image gallery \u2014 ") + QString::fromLatin1(zdm::ZDMTitle));
    EXPECT_GE(width, titleWidth);
    EXPECT_EQ(Entries(), entries) << "cancelled: no new gallery";
}

} // namespace

#include "ImageGalleryPaneTests.moc"

// A picture renamed in place as a user does it: F2 on the list, the name
// typed, the edit ended with Enter or by the focus moving on. The rename
// does not rebuild the list under the open editor, so the editor closes as
// its own item's (Qt warns on the terminal of an editor closed that the
// list no longer holds).
TEST_F(ImageGalleryPane, RenamingInPlaceWithTheKeysLeavesNoWarningOnTheTerminal) {
    // Each row renames another picture: row 1 renames Images(0) to "Renamed 1", and row 2 renames
    // Images(1) to "Renamed 2".
    const QString path = MyFile(QStringLiteral("Set.gallery"));
    WriteGallery(path, 3);
    Start();
    Select(0);
    TGallery* gallery = pane->GetCurrentImageGallery();
    // The window must be active for key presses to reach the list.
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    const int items = list->count();
    const struct {
        const char* how;
        bool enter;
    } rows[] = {{"ended with Enter", true}, {"ended by the focus moving on", false}};
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        TTouchPanelImage* picture = gallery->Images(n);
        const QString name = QStringLiteral("Renamed %1").arg(++n);
        // The capture collects Qt's warnings for this row only.
        testsupport::TMessageCapture capture;
        list->setFocus();
        list->setCurrentItem(pane->FindGalleryListItem(picture));
        QTest::keyClick(list, Qt::Key_F2);
        ASSERT_TRUE(testsupport::WaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
        // A QPointer becomes null if the editor is deleted when editing ends. The wait below
        // accepts either deleted or hidden.
        const QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor->selectAll();
        // Two leading spaces are typed before the name, and the stored name must come out trimmed.
        QTest::keyClicks(editor, QStringLiteral("  ") + name);
        if (row.enter)
            QTest::keyClick(editor, Qt::Key_Return);
        else
            pane->cmbImageGallerySelection->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return !editor || !editor->isVisible(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(picture->GetName(), name);
        ASSERT_NE(pane->FindGalleryListItem(picture), nullptr);
        EXPECT_EQ(pane->FindGalleryListItem(picture)->text(), name);
        // An unchanged count shows the list was not rebuilt under the open editor.
        EXPECT_EQ(list->count(), items);
        EXPECT_TRUE(gallery->NeedsSaving());
        EXPECT_TRUE(capture.Warnings().filter(QStringLiteral("closeEditor")).isEmpty())
            << capture.Warnings().join(QStringLiteral(" | ")).toStdString();
    }
    EXPECT_TRUE(scope->answers.Boxes().empty());
}

// A picture renamed in place as a user does it (F2, the name typed, Enter) in
// a gallery of the user's (the control: the rename holds and is saved) and in
// the starter gallery installed read-only, as a normal user has it: there the
// rename is refused before the editor opens, with the reason, and nothing is
// shown that the save would drop.
TEST_F(ImageGalleryPane, RenamingInPlaceIsRefusedInAReadOnlyGalleryWithTheReason) {
    const QString starter = CommonFile(QStringLiteral("Starter.gallery"));
    const QString own = MyFile(QStringLiteral("Own.gallery"));
    WriteGallery(starter, 2);
    WriteGallery(own, 2);
    // The starter file is made readable only, as an installed file would be. The guard gives the
    // owner write access back so that the temporary folder can be removed.
    ASSERT_TRUE(QFile::setPermissions(starter, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto writable = qScopeGuard([&] { QFile::setPermissions(starter, QFileDevice::ReadOwner | QFileDevice::WriteOwner); });
    Start();
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    const struct {
        const char* name;
        int entry; // the starter (shared) galleries come first
        QString file;
        bool readOnly;
    } rows[] = {
        {"a gallery of the user's", 1, own, false},
        {"the starter gallery installed read-only", 0, starter, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Select(row.entry);
        TGallery* gallery = pane->GetCurrentImageGallery();
        ASSERT_NE(gallery, nullptr);
        ASSERT_EQ(gallery->GetName(), row.file);
        ASSERT_EQ(gallery->IsReadOnly(), row.readOnly);
        const QByteArray before = [&] {
            QFile f(row.file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        TTouchPanelImage* picture = gallery->Images(1);
        const QString oldName = picture->GetName();
        scope->answers.Clear();

        list->setFocus();
        list->setCurrentItem(pane->FindGalleryListItem(picture));
        QTest::keyClick(list, Qt::Key_F2);
        // Only the writable row waits for an editor. The read-only row just processes events, so
        // an editor that did open would be seen.
        if (!row.readOnly)
            ASSERT_TRUE(testsupport::WaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }));
        QCoreApplication::processEvents();
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (row.readOnly) {
            EXPECT_EQ(editor, nullptr) << "no editor opens";
            EXPECT_FALSE(list->Editing());
            ASSERT_EQ(scope->answers.Boxes().size(), 1u);
            EXPECT_EQ(scope->answers.Boxes()[0].text, QStringLiteral("This gallery is read-only."));
            EXPECT_EQ(scope->answers.Boxes()[0].caption, QStringLiteral("Rename"));
            EXPECT_EQ(scope->answers.Boxes()[0].icon, platform::MsgIcon::Warning);
            // Escape closes any editor that opened anyway, so that the next row starts clean.
            if (editor) QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, QStringLiteral("Sunset"));
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(testsupport::WaitFor([&] { return !list->Editing(); }));
            EXPECT_TRUE(scope->answers.Boxes().empty());
        }
        QCoreApplication::processEvents();
        const QString shown = row.readOnly ? oldName : QStringLiteral("Sunset");
        EXPECT_EQ(picture->GetName(), shown);
        ASSERT_NE(pane->FindGalleryListItem(picture), nullptr);
        EXPECT_EQ(pane->FindGalleryListItem(picture)->text(), shown);
        // Only the accepted rename marks the gallery as needing a save.
        EXPECT_EQ(gallery->NeedsSaving(), !row.readOnly);

        // The save the designer makes (by its timer, and at exit).
        main->SaveTimerTimer();
        EXPECT_FALSE(gallery->NeedsSaving());
        TGallery reread(row.file);
        EXPECT_EQ(reread.Images(1)->GetName(), shown);
        // For the read-only gallery, the file's bytes must be exactly those before the rename
        // attempt.
        if (row.readOnly) {
            QFile f(row.file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), before);
        }
    }
}
