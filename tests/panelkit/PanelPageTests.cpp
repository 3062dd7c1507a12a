// Touch-panel pages and their items: the file and the block with every item
// kind, nested groups and an extender; grouping, ungrouping and carrier
// groups under undo; references, copies between documents, extenders given
// to buttons, the setters' ranges, counts and overlaps.
#include "tests/panelkit/PanelFixture.h"

#include "model/ZDMUndo.h"

#include <QPainter>
#include <QFile>

namespace {

// An unreadable golden file gives an empty array, so the comparison fails instead of the test
// stopping.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from the helper: the test goes on and compares, and
// the comparison then fails.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

const QString GoldenFile = QStringLiteral(TAVEX_PANEL_TEST_DATA "/pnc_pages.keycfg");

} // namespace

// An extender of buttons, and an applet whose extender-properties window
// names it (a class with the window's class information, as the designer's
// windows declare it).
class TTestButtonExtender : public TTouchPanelPageItemExtender {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6A1B2C3D-4E5F-4607-8819-2A3B4C5D6E7F}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTestButtonExtender)
public:
    explicit TTestButtonExtender(TZDMObject* Owner = nullptr) : TTouchPanelPageItemExtender(Owner) {}
};

// Holds only class information. Its ExtenderClass text is the same GUID text as
// TTestButtonExtender's ClassGUID, and the extender test expects buttons on this applet's page to
// get exactly that class.
class TTestExtenderPropertiesClassInfo : public QObject {
    Q_OBJECT
    Q_CLASSINFO("ExtenderClass", "{6A1B2C3D-4E5F-4607-8819-2A3B4C5D6E7F}")
};

class TExtendingTestApplet : public TTestApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7B2C3D4E-5F60-4718-9A2B-3C4D5E6F7081}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TExtendingTestApplet)
public:
    static QString ClassDisplayName() { return QStringLiteral("Extending test applet"); }
    // Returns the meta-object of the holder class, never an instance of it.
    static const QMetaObject* ClassExtenderPropertiesClass() {
        return &TTestExtenderPropertiesClassInfo::staticMetaObject;
    }
    explicit TExtendingTestApplet(TZDMObject* Owner = nullptr) : TTestApplet(Owner) {}
};

namespace {

class PanelPageTest : public PanelFixture {
protected:
    // Both test classes are registered after the base set-up, so each test can create them by
    // class and load them from a file.
    void SetUp() override {
        PanelFixture::SetUp();
        RegisterZDMObjectClass<TTestButtonExtender>();
        RegisterZDMObjectClass<TExtendingTestApplet>();
    }

    // The colour keypad of the fixture with its resources and a home page
    // holding a background, two buttons, a volume box, an applet container
    // and a group that holds a button and a nested group with a static image.
    std::unique_ptr<TPNC_2_8> MakePagedPanel() {
        // The images, sounds, macros and fonts used below come from these two calls; image 0 is
        // the shared picture.
        auto panel = MakePanel();
        AddResources(*panel);
        // The suspension lives until the function returns, so all of the building below happens
        // while it is in scope.
        TUndoSuspension suspension;
        auto* home = AddHome(*panel);
        TTouchPanelImage* picture = panel->GetImage(0);
        auto* background = panel->AddNewImage();
        background->SetNameField(QStringLiteral("Background"));
        background->SetGraphic(SolidImage(320, 240, 0xFF203040));
        // The background is added first and is item 0, which is why the tests find the power
        // button at index 1 and the mute button at index 2.
        home->AddNewStaticImage(background);
        home->SetZone(3);
        home->SetOnLoadSound(panel->GetSound(0));
        home->SetOnLoadAction(panel->GetMacro(0));
        TTouchPanelButton* power = home->AddNewButton();
        power->SetName(QStringLiteral("Power"));
        power->SetImageReference(ort_UnpressedImage, picture);
        power->SetObjectReference(ort_ShortPress, panel->GetMacro(0));
        power->SetObjectReference(ort_Sound, panel->GetSound(0));
        power->SetObjectReference(ort_OverlayFont, panel->GetFont(0));
        power->SetTavexButtonClass(TTouchPanelButton::HomePageClass);
        power->SetPosition({10, 20});
        // -4 is within the offset range that the setter test checks (it clamps -300 to -99), so it
        // is stored as given.
        power->SetOverlayTop(-4);
        power->SetLongPressTime(3);
        power->SetZone(5);
        power->SetZoneType(PreampZone);
        power->SetExtender(panel->AddNewPageItemExtender(TTestButtonExtender::StaticClass()));
        TTouchPanelButton* mute = home->AddNewButton();
        mute->SetBounds({40, 20, 30, 30});
        mute->SetGlobal(true);
        TTouchPanelVolumeCtrl* volume = home->AddNewVolumeCtrl();
        volume->SetBounds({0, 200, 100, 20});
        volume->SetMode(TTouchPanelVolumeCtrl::vcmReadOut);
        volume->SetDisplayAreaRight(90);
        volume->SetFont(panel->GetFont(1));
        volume->SetFrameImage(picture);
        home->AddNewAppletContainer(panel->GetApplet(0))->SetPosition({200, 100});
        // The page holds background, power, mute, volume and container at 0 to 4, then this group,
        // Keys, at 5. Each item grouped below leaves the page, so Keys stays the last item and
        // tests find it at count - 1.
        TTouchPanelPageItemGroup* group = home->AddNewGroup();
        group->SetName(QStringLiteral("Keys"));
        TTouchPanelButton* inGroup = home->AddNewButton();
        inGroup->SetBounds({100, 100, 20, 20});
        // Passing true moves the item out of the page into the group; the grouping test shows the
        // page count dropping for each item moved.
        group->Group(inGroup, true);
        TTouchPanelPageItemGroup* nested = home->AddNewGroup();
        TTouchPanelStaticImage* label = home->AddNewStaticImage(picture);
        label->SetPosition({130, 100});
        nested->Group(label, true);
        // Keys now holds the button and the nested group, and the nested group holds the label: 3
        // items in all below Keys.
        group->Group(nested, true);
        FixIdentities(*panel, 500);
        return panel;
    }

    static TTouchPanelPage* AddHome(TTouchPanel& panel) {
        // AddNewPage returns the base page type, so the result is cast before the page-specific
        // setters are used.
        auto* home = qobject_cast<TTouchPanelPage*>(panel.AddNewPage());
        home->SetName(QStringLiteral("Home"));
        home->SetHomePage(true);
        return home;
    }
    // Null when the home page is not a TTouchPanelPage.
    static TTouchPanelPage* Home(TTouchPanel& panel) { return qobject_cast<TTouchPanelPage*>(panel.GetHomePage()); }
};

using PanelPageFiles = PanelPageTest;
using PanelGroup = PanelPageTest;

TEST_F(PanelPageFiles, AColourKeypadWithEveryItemKindSavesLoadsAndSavesTheGoldenBytes) {
    auto panel = MakePagedPanel();
    const QByteArray saved = SaveBytes(*panel);
    // The golden file is read after the optional write, so a regenerating run compares its output
    // with what it has just written.
    if (qEnvironmentVariableIsSet("TAVEX_WRITE_GOLDEN")) WriteFile(GoldenFile, saved);
    EXPECT_EQ(saved.toStdString(), ReadFile(GoldenFile).toStdString());
    // Groups must appear under page_item_group and never under button_group.
    EXPECT_TRUE(saved.contains("<page_item_group")) << "groups are written under their own tag";
    EXPECT_FALSE(saved.contains("button_group"));
    TPNC_2_8 loaded;
    LoadBytes(loaded, saved);
    EXPECT_EQ(SaveBytes(loaded).toStdString(), saved.toStdString());
    TTouchPanelPage* home = Home(loaded);
    ASSERT_TRUE(home);
    ASSERT_TRUE(home->GetBackground());
    EXPECT_EQ(home->GetBackground()->GetImage()->GetName(), QStringLiteral("Background"));
    auto* power = qobject_cast<TTouchPanelButton*>(home->GetItem(1));
    ASSERT_TRUE(power);
    EXPECT_EQ(power->GetObjectReference(ort_ShortPress), loaded.GetMacro(0));
    EXPECT_EQ(power->GetTavexButtonClass(), TTouchPanelButton::HomePageClass);
    EXPECT_TRUE(qobject_cast<TTestButtonExtender*>(power->GetExtender()));
    // These counts include items inside the groups: buttons are power, mute and the grouped
    // button; static images are the background and the nested label.
    EXPECT_EQ(home->GetAllButtonsCount(), 3);
    EXPECT_EQ(home->GetAllStaticImagesCount(), 2);
}

TEST_F(PanelPageFiles, APagesBlockReadsBackToTheSameItemsAndReferences) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    // The page is written as a block and read back within the same document, so its references
    // must resolve to that document's own objects.
    auto* copy = qobject_cast<TTouchPanelPage*>(BlockRoundTrip(*panel, home));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetSize(), home->GetSize());
    EXPECT_EQ(copy->GetData().Bytes(), home->GetData().Bytes());
    ASSERT_EQ(copy->GetItemCount(), home->GetItemCount());
    auto* power = qobject_cast<TTouchPanelButton*>(copy->GetItem(1));
    ASSERT_TRUE(power);
    EXPECT_EQ(power->GetImageReference(ort_UnpressedImage), panel->GetImage(0));
    EXPECT_EQ(power->GetOverlayTop(), -4);
    EXPECT_EQ(copy->GetOnLoadSound(), panel->GetSound(0));
    // 2 is Keys and the group nested in it.
    EXPECT_EQ(copy->GetAllItemsCountByClass(&TTouchPanelPageItemGroup::staticMetaObject), 2);
}

TEST_F(PanelPageTest, SettersKeepTypedValuesInTheirRanges) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    auto* button = home->AddNewButton();
    auto* volume = home->AddNewVolumeCtrl();
    struct Case {
        const char* what;
        std::function<void(int)> set;
        std::function<int()> get;
        int typed;
        int stored;
    };
    // Each row types a value outside the range and expects the clamped one. Overlay left 150 gives
    // 99 and overlay top -300 gives -99. Long press 40 gives 15. Button zone 200 gives 95 and -7
    // gives -1; page zone 96 gives 95. Display area right 999 gives 255, and area top -5 gives 0.
    const Case cases[] = {
        {"overlay left", [&](int v) { button->SetOverlayLeft(v); }, [&] { return button->GetOverlayLeft(); }, 150, 99},
        {"overlay top", [&](int v) { button->SetOverlayTop(v); }, [&] { return button->GetOverlayTop(); }, -300, -99},
        {"long press", [&](int v) { button->SetLongPressTime(v); }, [&] { return button->GetLongPressTime(); }, 40, 15},
        {"button zone", [&](int v) { button->SetZone(v); }, [&] { return button->GetZone(); }, 200, 95},
        {"button zone below", [&](int v) { button->SetZone(v); }, [&] { return button->GetZone(); }, -7, -1},
        {"page zone", [&](int v) { home->SetZone(v); }, [&] { return home->GetZone(); }, 96, 95},
        {"area right", [&](int v) { volume->SetDisplayAreaRight(v); }, [&] { return volume->GetDisplayAreaRight(); }, 999, 255},
        {"area top", [&](int v) { volume->SetDisplayAreaTop(v); }, [&] { return volume->GetDisplayAreaTop(); }, -5, 0},
    };
    // All rows act on the same button and volume control, so each setter is also checked after an
    // earlier row has already changed that field.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.set(c.typed);
        EXPECT_EQ(c.get(), c.stored);
    }
    EXPECT_FALSE(button->GetOverlayOffsetAuto()) << "an explicit offset turns the automatic centring off";
    // Slot 9 is outside the reference slots, so the setter throws EListError instead of storing
    // anything.
    EXPECT_THROW(button->SetObjectReference(9, nullptr), EListError);
}

TEST_F(PanelPageTest, DeletingAnImageClearsTheButtonsReferenceAndUndoRestoresIt) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    auto* power = qobject_cast<TTouchPanelButton*>(home->GetItem(1));
    TTouchPanelImage* picture = panel->GetImage(0);
    // At least 3 users: the power button's unpressed image, the volume control's frame and the
    // nested label.
    EXPECT_GE(panel->GetReferenceCount(picture), 3);
    MaintainUndo();
    picture->Delete();
    EXPECT_EQ(power->GetImageReference(ort_UnpressedImage), nullptr);
    MaintainUndo();
    Undo->Revert();
    // Revert gives back the same image object, not an equal copy.
    EXPECT_EQ(power->GetImageReference(ort_UnpressedImage), picture);
}

TEST_F(PanelPageTest, AnotherDocumentsButtonIsCopiedWithThisDocumentsImages) {
    auto source = MakePagedPanel();
    auto target = MakePagedPanel(); // the same images (same GUIDs)
    auto* button = qobject_cast<TTouchPanelButton*>(Home(*source)->GetItem(1));
    const int images = target->GetImageCount();
    // A button from another document comes in as a copy whose references go to this document's
    // objects with matching GUIDs. The image count stays the same, so no image is imported.
    TTouchPanelPageItem* item = Home(*target)->AddObject(button);
    auto* copy = qobject_cast<TTouchPanelButton*>(item);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, button);
    EXPECT_EQ(copy->GetImageReference(ort_UnpressedImage), target->GetImage(0));
    EXPECT_EQ(copy->GetObjectReference(ort_ShortPress), target->GetMacro(0));
    EXPECT_EQ(target->GetImageCount(), images);
    // An image becomes a static image.
    auto* still = qobject_cast<TTouchPanelStaticImage*>(Home(*target)->AddObject(source->GetImage(1)));
    ASSERT_TRUE(still);
    // Image 1 of the source maps to image 1 of the target, because both panels were built the same
    // way.
    EXPECT_EQ(still->GetImage(), target->GetImage(1));
}

TEST_F(PanelPageTest, ButtonsOnAPageWithAnExtendingAppletGetAnExtender) {
    auto panel = MakePanel();
    TTouchPanelPage* home = AddHome(*panel);
    TTouchPanelButton* before = home->AddNewButton();
    EXPECT_FALSE(before->GetExtender());
    home->AddNewAppletContainer(panel->AddNewApplet(TExtendingTestApplet::StaticClass()));
    TTouchPanelButton* after = home->AddNewButton();
    // Adding the extending applet's container also gives an extender to the button that existed
    // before it, not only to buttons made afterwards.
    ASSERT_TRUE(before->GetExtender());
    ASSERT_TRUE(after->GetExtender());
    EXPECT_TRUE(qobject_cast<TTestButtonExtender*>(after->GetExtender()));
    EXPECT_NE(before->GetExtender(), after->GetExtender()) << "each button has its own";
    TTouchPanelPage* other = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
    EXPECT_FALSE(other->AddNewButton()->GetExtender()) << "only the applet's page";
}

TEST_F(PanelPageTest, ABackgroundImageReplacesTheOneThereAndOverlapsAreFound) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    TTouchPanelStaticImage* old = home->GetBackground();
    ASSERT_TRUE(old);
    const int count = home->GetItemCount();
    auto* other = panel->AddNewImage();
    other->SetGraphic(SolidImage(320, 240, 0xFF000000));
    TTouchPanelStaticImage* background = home->AddNewStaticImage(other);
    // The new full-size image becomes the background. The item count stays the same, so the old
    // background is replaced, not kept next to it.
    EXPECT_EQ(home->GetBackground(), background);
    EXPECT_EQ(home->GetItemCount(), count);

    auto* page = qobject_cast<TTouchPanelPage*>(panel->AddNewPage());
    // Buttons one and two meet in (30,30,10,10); buttons three and four meet in (105,105,5,5), the
    // part of the second square inside the first.
    page->AddNewButton()->SetBounds({0, 0, 40, 40});
    page->AddNewButton()->SetBounds({30, 30, 40, 40});
    page->AddNewButton()->SetBounds({100, 100, 10, 10});
    page->AddNewButton()->SetBounds({105, 105, 20, 20});
    page->CreateOverlaps();
    EXPECT_EQ(page->GetOverlaps(), (QList<QRect>{QRect(30, 30, 10, 10), QRect(105, 105, 5, 5)}));
    // Within one item's area (as its paint asks): only the overlaps reaching into it.
    const struct {
        QRect within;
        QList<QRect> overlaps;
    } windows[] = {
        {QRect(0, 0, 40, 40), {QRect(30, 30, 10, 10)}},
        {QRect(30, 30, 40, 40), {QRect(30, 30, 10, 10)}},
        {QRect(100, 100, 10, 10), {QRect(105, 105, 5, 5)}},
        {QRect(50, 50, 10, 10), {}},
        {QRect(0, 0, 320, 240), {QRect(30, 30, 10, 10), QRect(105, 105, 5, 5)}},
    };
    // Each call rebuilds the list for its window and does not add to the previous one. The window
    // at (50,50) reaches neither overlap and gives an empty list.
    for (const auto& w : windows) {
        page->CreateOverlaps(w.within);
        EXPECT_EQ(page->GetOverlaps(), w.overlaps) << w.within.x() << "," << w.within.y();
    }
    page->ReleaseOverlaps();
    EXPECT_TRUE(page->GetOverlaps().isEmpty());
    // The button limit comes from the PNC table of page-item limits.
    EXPECT_EQ(page->GetMaxButtons(), pageitemlimits::PNC.Buttons);
}

TEST_F(PanelGroup, GroupAndUngroupUnderUndoBringBackTheSameItemsWhereTheyWere) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    TTouchPanelPageItem* a = home->GetItem(1);
    TTouchPanelPageItem* b = home->GetItem(2);
    const QPoint pa = a->GetPosition(), pb = b->GetPosition();
    const int count = home->GetItemCount();
    MaintainUndo();
    TTouchPanelPageItemGroup* group = home->AddNewGroup();
    group->Group(a, true);
    group->Group(b, true);
    // Two items leave the page and the group joins it: count - 2 + 1.
    EXPECT_EQ(home->GetItemCount(), count - 1);
    EXPECT_EQ(group->GetItem(0), a);
    group->SetPosition(group->GetPosition() + QPoint(5, 5));
    // Moving the group moves each member by the same offset.
    EXPECT_EQ(a->GetPosition(), pa + QPoint(5, 5));
    EXPECT_EQ(b->GetPosition(), pb + QPoint(5, 5));
    MaintainUndo();
    Undo->Revert();
    // One Revert undoes the grouping and the move together: the count, the order and the old
    // positions all come back.
    EXPECT_EQ(home->GetItemCount(), count);
    EXPECT_EQ(home->GetItem(1), a) << "the very item returns";
    EXPECT_EQ(home->GetItem(2), b);
    EXPECT_EQ(a->GetPosition(), pa);

    // Ungroup: the items take the group's place, the group goes; undo brings it back.
    auto* keys = qobject_cast<TTouchPanelPageItemGroup*>(home->GetItem(count - 1));
    ASSERT_TRUE(keys);
    TTouchPanelPageItem* first = keys->GetItem(0);
    MaintainUndo();
    QList<TTouchPanelPageItem*> list;
    keys->Ungroup(list);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.first(), first);
    // The members take the group's index, and the group leaves the page.
    EXPECT_EQ(home->IndexOfItem(first), count - 1);
    EXPECT_EQ(home->IndexOfItem(keys), -1);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(home->GetItem(count - 1), keys);
    EXPECT_EQ(keys->GetItem(0), first);
}

TEST_F(PanelGroup, CountsGoThroughNestedGroupsAndAGroupStaysInsideTheDisplay) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    EXPECT_EQ(home->GetAllButtonsCount(), 3);
    EXPECT_EQ(home->GetAllStaticImagesCount(), 2);
    EXPECT_EQ(home->GetAllVolumeCtrlsCount(), 1);
    EXPECT_EQ(home->GetAllAppletContainersCount(), 1);
    auto* keys = qobject_cast<TTouchPanelPageItemGroup*>(home->GetItem(home->GetItemCount() - 1));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->GetButtons().size(), 1);
    // 3 is the button and the nested group directly in Keys, plus the label inside the nested
    // group.
    EXPECT_EQ(keys->GetAllItemsCountByClass(&TTouchPanelPageItem::staticMetaObject), 3);
    const QRect bounds = keys->GetBounds();
    keys->SetPosition({1000, -50});
    // A position of (1000,-50) on a display 320 wide puts the group's right edge at 320 and its
    // top at 0, keeping its size.
    EXPECT_EQ(keys->GetBounds(), QRect(QPoint(320 - bounds.width(), 0), bounds.size()));
}

TEST_F(PanelGroup, ACarrierCutThenFreedLeavesUndoTheVeryItems) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    TTouchPanelPageItem* a = home->GetItem(1);
    TTouchPanelPageItem* b = home->GetItem(2);
    const int count = home->GetItemCount();
    MaintainUndo();
    auto carrier = std::make_unique<TTouchPanelPageItemGroup>();
    // A temporary carrier takes items off the page without owning them. The page shrinks by two
    // and gains no group, unlike the grouping test.
    carrier->SetTemporary(true);
    carrier->Group(a, true);
    carrier->Group(b, true);
    EXPECT_FALSE(carrier->OwnsItems());
    EXPECT_EQ(home->GetItemCount(), count - 2);
    std::unique_ptr<TZDMObject> clone(carrier->GetClone(nullptr));
    // The carrier is destroyed before Revert; undo still brings back the very items, and the clone
    // holds copies of them.
    carrier.reset();
    auto* copy = qobject_cast<TTouchPanelPageItemGroup*>(clone.get());
    ASSERT_EQ(copy->GetItemCount(), 2);
    EXPECT_NE(copy->GetItem(0), a) << "the clone holds copies";
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(home->GetItemCount(), count);
    EXPECT_EQ(home->GetItem(1), a);
    EXPECT_EQ(home->GetItem(2), b);

    // Pasted: the page's copy is a carrier again and ungroups into the page.
    auto* pasted = qobject_cast<TTouchPanelPageItemGroup*>(home->AddObject(copy));
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->GetTemporary());
    EXPECT_TRUE(pasted->OwnsItems());
    QList<TTouchPanelPageItem*> list;
    pasted->Ungroup(list);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(home->GetItemCount(), count + 2);
}

TEST_F(PanelGroup, ADeletedItemLeavesTheCarrierThatReferredToIt) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    TTouchPanelPageItem* a = home->GetItem(1);
    TTouchPanelPageItemGroup carrier;
    carrier.SetTemporary(true);
    // Passing false leaves the item on the page, and the carrier only refers to it.
    carrier.Group(a, false);
    EXPECT_EQ(home->IndexOfItem(a), 1) << "copying leaves the items on the page";
    a->Delete();
    // Deleting the item removes it from the carrier that referred to it.
    EXPECT_EQ(carrier.GetItemCount(), 0);
}

} // namespace

#include "PanelPageTests.moc"

TEST_F(PanelGroup, ANestedGroupDrawsWhereItsItemsStand) {
    auto panel = MakePagedPanel();
    TTouchPanelPage* home = Home(*panel);
    auto* red = panel->AddNewImage();
    red->SetGraphic(SolidImage(10, 10, qRgb(255, 0, 0)));
    auto* blue = panel->AddNewImage();
    blue->SetGraphic(SolidImage(10, 10, qRgb(0, 0, 255)));
    TTouchPanelPageItemGroup* outer = home->AddNewGroup();
    auto* left = qobject_cast<TTouchPanelButton*>(outer->AddNewItem(TTouchPanelButton::StaticClass()));
    left->SetImageReference(ort_UnpressedImage, red);
    left->SetPosition({100, 100});
    auto* inner = qobject_cast<TTouchPanelPageItemGroup*>(outer->AddNewItem(TTouchPanelPageItemGroup::StaticClass()));
    auto* right = qobject_cast<TTouchPanelButton*>(inner->AddNewItem(TTouchPanelButton::StaticClass()));
    right->SetImageReference(ort_UnpressedImage, blue);
    right->SetPosition({130, 100});
    // Each button takes its 10 by 10 image's size: the bounds run from x 100 to 140, with a gap
    // from 110 to 130.
    ASSERT_EQ(outer->GetBounds(), QRect(100, 100, 40, 10));

    // The canvas is the group's size, and drawing at (0,0) places the group's top-left at the
    // canvas corner.
    QImage canvas(40, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        // The painter closes at the end of this block, before the pixels are read.
        QPainter painter(&canvas);
        outer->Draw(painter, 0, 0, false);
    }
    EXPECT_EQ(canvas.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(15, 5), qRgb(255, 255, 255));
    // x 5 falls in the red left button, x 15 in the white gap, and x 35 in the blue button of the
    // inner group, which stands 30 to the right.
    EXPECT_EQ(canvas.pixel(35, 5), qRgb(0, 0, 255));
}
