// Drops on the touch-panel page designer's page and items, offscreen: real
// drag objects and drag lists sent to the page box and the item controls as
// drag-move and drop events, the drop rule for every kind of object and
// target, the drop menus (answered by triggering their items), the volume
// box's frame and slider images, and the assistants reached through their
// hooks. Screenshots of a page after drops and of the open drop menu.
#include "model/RS232Commands.h"
#include "tests/designer/touchpanel/PageDropsFixture.h"

using namespace zdm;

namespace {

using testsupport::NecHexCode;

} // namespace

using PageDrops = PageDropsFixture;

// --- the drop rule ---------------------------------------------------------------------------------

TEST_F(PageDrops, CanDropDecidesForEveryKindOfObjectAndTarget) {
    // The targets cover every column of the table below: a button, a volume box, a static image
    // with no image, a container with no applet, and two containers of the drop-test applet class.
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    TTouchPanelStaticImage* still = page->AddNewStaticImage(static_cast<TTouchPanelImage*>(nullptr));
    TTouchPanelAppletContainer* empty = page->AddNewAppletContainer(static_cast<TTouchPanelApplet*>(nullptr));
    TTouchPanelAppletContainer* accepting = AddApplet(TDropTestApplet::StaticClass(), QRect(100, 100, 40, 40));
    TTouchPanelAppletContainer* refusing = AddApplet(TDropTestApplet::StaticClass(), QRect(150, 100, 40, 40));
    // Each container its own instance (a new applet of the class, not the shared one).
    refusing->SetApplet(Doc()->AddNewApplet(TDropTestApplet::StaticClass(), false));
    // Accepts is set on each applet, so the two containers answer AcceptDrop differently.
    static_cast<TDropTestApplet*>(refusing->GetApplet())->Accepts = false;
    static_cast<TDropTestApplet*>(accepting->GetApplet())->Accepts = true;
    ASSERT_NE(accepting->GetApplet(), refusing->GetApplet());
    // The group has no members; it only serves as a drop target.
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    MaintainUndo();

    TTouchPanelPage* other = OtherPage(QStringLiteral("Other"));
    TTouchPanelButton* foreignItem = other->AddNewButton();
    // leadsBack holds one command that loads this page, so loading it with the page would lead
    // back to the page.
    TTouchPanelMacro* leadsBack = Doc()->AddNewMacro();
    leadsBack->AddNewMacroCommand(page, -1, -1);
    TTouchPanelMacro* plain = Doc()->AddNewMacro();
    plain->AddNewMacroCommand(Wrapper(QStringLiteral("Play")), -1, -1);
    // The library command, the model, the command group and the command list live on the stack;
    // they do not belong to the document.
    TIRStream library;
    library.SetHexCode(QString::fromLatin1(NecHexCode));
    TModel model;
    TTavexCommandGroup commandGroup;
    TIRMacro irMacro;
    TTouchPanelDevice* device = Doc()->AddNewDevice();
    TTouchPanelFont* font = Doc()->AddNewFont();

    // Columns: page, button, volume box, static image, empty container,
    // accepting container, refusing container, group, page as load action.
    struct Row {
        const char* Name;
        TZDMObject* Object;
        const char* Unticked;
        const char* Ticked; // with "Add Device" ticked
    };
    // Reading a row: the graphic "111111011" is refused only by the refusing container, the sound
    // "110111111" only by the volume box, and the device, once ticked, is taken only by the page,
    // the static image and the load action.
    const Row rows[] = {
        {"graphic", Picture(20, 20), "111111011", "111111011"},
        {"this page", page, "010000000", "010000000"},
        {"another page", other, "111111111", "111111111"},
        {"page item", foreignItem, "111111110", "111111110"},
        {"library IR command", &library, "111111111", "111111111"},
        {"wrapper", Wrapper(QStringLiteral("Stop")), "111111111", "111111111"},
        {"macro leading to the page", leadsBack, "010000000", "010000000"},
        {"other macro", plain, "111111111", "111111111"},
        {"sound", Doc()->AddNewSound(), "110111111", "110111111"},
        {"model", &model, "000000000", "100100000"},
        {"command group", &commandGroup, "000000000", "100100000"},
        {"device", device, "000000000", "100100001"},
        {"command list", &irMacro, "010000000", "010000000"},
        {"font", font, "000000000", "000000000"},
        {"none", nullptr, "000000000", "000000000"},
    };
    // The whole table runs twice, first with "Add Device" unticked and then ticked; the flag is
    // left ticked afterwards.
    for (bool ticked : {false, true}) {
        w->mnuAddDeviceEnable->setChecked(ticked);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.Name) + (ticked ? " (Add Device ticked)" : ""));
            const char* expected = ticked ? row.Ticked : row.Unticked;
            // The nine calls match the columns: a null target is the page background, and true in
            // the last call asks about the drop as the page's load action.
            const bool got[] = {w->CanDrop(row.Object, nullptr, false),   w->CanDrop(row.Object, button, false),
                                w->CanDrop(row.Object, volume, false),    w->CanDrop(row.Object, still, false),
                                w->CanDrop(row.Object, empty, false),     w->CanDrop(row.Object, accepting, false),
                                w->CanDrop(row.Object, refusing, false),  w->CanDrop(row.Object, group, false),
                                w->CanDrop(row.Object, nullptr, true)};
            QString text;
            // The results are joined into one 0/1 string, so a failure shows the whole row at
            // once.
            for (bool g : got) text += g ? u'1' : u'0';
            EXPECT_EQ(text.toStdString(), expected);
        }
    }
    // A picture on a container goes to its applet, when the applet takes it.
    TTouchPanelImage* picture = Picture(20, 20);
    // The drop on the accepting container hands the picture to the applet's PerformDrop, which
    // records it.
    ASSERT_TRUE(Drop(Ctrl(accepting), picture));
    EXPECT_EQ(static_cast<TDropTestApplet*>(accepting->GetApplet())->Performed, QList<TZDMObject*>{picture});
    // The refusing container fails the drag-move, so Drop returns false before any drop is sent,
    // and nothing is recorded.
    EXPECT_FALSE(Drop(Ctrl(refusing), picture));
    EXPECT_TRUE(static_cast<TDropTestApplet*>(refusing->GetApplet())->Performed.isEmpty());
    // Without the page designer there is no page to drop on.
    w->SelectObject(plain);
    EXPECT_FALSE(w->CanDrop(other, nullptr, false));
}

// --- pictures on buttons -----------------------------------------------------------------------------

TEST_F(PageDrops, PicturesOnAButtonFillTheUnpressedThenTheOverlayImageAndTheRightButtonAsks) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    TTouchPanelImage* first = Picture(30, 20);
    TTouchPanelImage* second = Picture(30, 20);
    TTouchPanelImage* pressed = Picture(30, 20);
    // Over an item the focus frame shows where the drop lands, and goes back
    // when the drag leaves; an item dragged over a button lands on the page.
    TTouchPanelButton* focused = AddButton(QRect(200, 100, 60, 40));
    w->FocusDesignerControl(Ctrl(focused));
    ASSERT_TRUE(Over(Ctrl(button), first));
    // While the drag is over the button, the focus frame outlines the button instead of the
    // focused control.
    EXPECT_EQ(w->FocusFrame()->FrameRect(), Ctrl(button)->geometry());
    QDragLeaveEvent leave;
    QApplication::sendEvent(Ctrl(button), &leave);
    EXPECT_EQ(w->FocusFrame()->FrameRect(), Ctrl(focused)->geometry());
    TTouchPanelButton* itemElsewhere = OtherPage(QStringLiteral("Other"))->AddNewButton();
    // The item from another page is accepted over the button, yet the frame stays on the focused
    // control, because the item lands on the page.
    EXPECT_TRUE(Over(Ctrl(button), itemElsewhere));
    EXPECT_EQ(w->FocusFrame()->FrameRect(), Ctrl(focused)->geometry());

    // The first picture fills the empty unpressed image; the second goes to the overlay because
    // the unpressed image is already set.
    ASSERT_TRUE(Drop(Ctrl(button), first));
    EXPECT_EQ(button->GetImageReference(ort_UnpressedImage), first);
    ASSERT_TRUE(Drop(Ctrl(button), second));
    EXPECT_EQ(button->GetImageReference(ort_UnpressedImage), first);
    EXPECT_EQ(button->GetImageReference(ort_OverlayImage), second);
    EXPECT_EQ(w->GetFocusedButton(), button);

    // A right-button drag opens the image menu instead of placing the picture; the drop itself
    // still counts as taken.
    ASSERT_TRUE(Drop(Ctrl(button), pressed, QPoint(5, 5), true));
    QMenu* menu = OpenMenu();
    ASSERT_EQ(menu, w->PopupMenuButtonImage);
    EXPECT_EQ(Texts(menu), QStringList({QStringLiteral("Unpressed image"), QStringLiteral("Unpressed/active image"),
                                        QStringLiteral("Pressed image"), QStringLiteral("Overlay image"),
                                        QStringLiteral("Overlay/active image")}));
    EXPECT_EQ(button->GetImageReference(ort_PressedImage), nullptr); // nothing before a choice
    Item(menu, QStringLiteral("Pressed image"))->trigger();
    // The menu is hidden so that later OpenMenu calls do not find it still visible.
    menu->hide();
    EXPECT_EQ(button->GetImageReference(ort_PressedImage), pressed);
    EXPECT_EQ(button->GetImageReference(ort_UnpressedImage), first);
    // A picture on the background or a static image becomes a static image at the drop point.
    const int items = page->GetItemCount();
    ASSERT_TRUE(Drop(w->PageBox, first, QPoint(200, 150)));
    ASSERT_EQ(page->GetItemCount(), items + 1);
    // The new static image is appended at index items. Its centre may lie up to one grid size from
    // (200, 150), which allows for snapping.
    auto* placed = qobject_cast<TTouchPanelStaticImage*>(page->GetItem(items));
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->GetImage(), first);
    EXPECT_LE(std::abs(placed->GetBounds().center().x() - 200), w->GetGridSize());
    EXPECT_LE(std::abs(placed->GetBounds().center().y() - 150), w->GetGridSize());
    Settle();
    EXPECT_TRUE(testsupport::SaveScreenshot(w->PageBox, QStringLiteral("PageDrops_page")));
}

// --- pages and macros ------------------------------------------------------------------------------

TEST_F(PageDrops, PagesOnButtonsWarnForAppletClassesAndLoadElsewhereButNeverTheShownPage) {
    TTouchPanelPage* other = OtherPage(QStringLiteral("Lights"));
    struct Case {
        const char* Name;
        TButtonClass Class;
        size_t Boxes;
    };
    // Only the applet class group gives the information box; the transport class and no class give
    // none.
    const Case cases[] = {{"applet class", TButtonClass(iPortClassGroup, 1), 1},
                          {"transport class", TButtonClass(TransportClassGroup, 1), 0},
                          {"no class", TButtonClass(), 0}};
    int y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        mBoxes->Clear();
        TTouchPanelButton* button = AddButton(QRect(10, y, 60, 40));
        // Buttons are 40 high and placed 50 apart (y = 10, 60, 110), so they do not overlap.
        y += 50;
        button->SetButtonClass(c.Class);
        ASSERT_TRUE(Drop(Ctrl(button), other));
        // The page becomes the short-press action whether or not the warning appears.
        EXPECT_EQ(button->GetObjectReference(ort_ShortPress), other);
        ASSERT_EQ(Boxes().size(), c.Boxes);
        if (c.Boxes) {
            EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Page selection action"));
            EXPECT_EQ(Boxes()[0].icon, platform::MsgIcon::Information);
            EXPECT_EQ(Boxes()[0].text,
                      QStringLiteral("Warning: this action will select another page and may prevent the applet from "
                                     "executing \"") +
                          c.Class.GetName() +
                          QStringLiteral("\" before being unloaded.\r\n\r\nCopy the applet to the new page(s) to "
                                         "prevent it from being unloaded."));
        }
    }
    // On the background another page becomes the load action; the page shown cannot load itself.
    EXPECT_FALSE(Drop(w->PageBox, page));
    EXPECT_EQ(page->GetOnLoadAction(), nullptr);
    ASSERT_TRUE(Drop(w->PageBox, other));
    EXPECT_EQ(page->GetOnLoadAction(), other);
    // A macro that leads back to the page is refused wherever it would load with the page.
    TTouchPanelStaticImage* still = page->AddNewStaticImage(Picture(20, 20));
    still->SetBounds(QRect(300, 10, 20, 20));
    MaintainUndo();
    // back loads other, and other's load action loads page, so back reaches the page in two steps
    // and is refused on both load-action targets.
    TTouchPanelMacro* back = Doc()->AddNewMacro();
    back->AddNewMacroCommand(other, -1, -1);
    other->SetOnLoadAction(Doc()->AddNewMacro());
    qobject_cast<TTouchPanelMacro*>(other->GetOnLoadAction())->AddNewMacroCommand(page, -1, -1);
    EXPECT_FALSE(Over(w->PageBox, back));
    EXPECT_FALSE(Over(Ctrl(still), back));
    EXPECT_FALSE(Drop(Ctrl(still), back));
    // The refused drop leaves the load action at other.
    EXPECT_EQ(page->GetOnLoadAction(), other);
    // ... but a button may run it.
    TTouchPanelButton* button = AddButton(QRect(100, 200, 60, 40));
    // A button runs the macro on a press, not on load, so the same macro is accepted there.
    EXPECT_TRUE(Over(Ctrl(button), back));
    // An unrelated macro on a static image becomes the load action.
    TTouchPanelMacro* plain = Doc()->AddNewMacro();
    // A static image passes the drop on to the page's load action.
    ASSERT_TRUE(Drop(Ctrl(still), plain));
    EXPECT_EQ(page->GetOnLoadAction(), plain);
}

TEST_F(PageDrops, AMacroOnAButtonWithAnActionOffersANewMacroOrOverwriteAndAddsToAMacro) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    TTouchPanelCommandWrapper* command = Wrapper(QStringLiteral("Power"));
    button->SetObjectReference(ort_ShortPress, command);
    TTouchPanelMacro* dropped = Doc()->AddNewMacro();
    dropped->SetName(QStringLiteral("Evening"));
    // The button already has a short-press action, so a macro drop opens the command menu instead
    // of replacing the action.
    ASSERT_TRUE(Drop(Ctrl(button), dropped, QPoint(20, 20)));
    QMenu* menu = OpenMenu();
    ASSERT_EQ(menu, w->PopupMenuButtonCommand);
    EXPECT_EQ(Texts(menu), QStringList({QStringLiteral("Short press / primary action"),
                                        QStringLiteral("Long press action"), QStringLiteral("Release action")}));
    QAction* shortPress = Item(menu, QStringLiteral("Short press / primary action"));
    ASSERT_TRUE(shortPress->menu());
    EXPECT_EQ(Texts(shortPress->menu()), QStringList({QStringLiteral("Create new macro"), QStringLiteral("Overwrite")}));
    // Only an action that already holds something gets a submenu; the empty long-press item has
    // none.
    EXPECT_FALSE(Item(menu, QStringLiteral("Long press action"))->menu());
    EXPECT_TRUE(testsupport::SaveScreenshot(menu, QStringLiteral("PageDrops_dropOnButtonMenu")));
    // The item with sub-items does nothing by itself.
    shortPress->trigger();
    // Triggering the parent item leaves the short-press action as it was.
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), command);
    Item(shortPress->menu(), QStringLiteral("Create new macro"))->trigger();
    menu->hide();
    auto* made = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(made);
    // "Create new macro" keeps the old command first and puts the dropped macro after it.
    EXPECT_EQ(MacroCommands(made), (QList<TTouchPanelStoredObject*>{command, dropped}));

    // Now the button holds a macro: "Add to macro" appends.
    TTouchPanelCommandWrapper* more = Wrapper(QStringLiteral("Volume up"));
    // A wrapper dropped on the macro-holding button makes the submenu offer "Add to macro" instead
    // of "Create new macro".
    ASSERT_TRUE(Drop(Ctrl(button), more));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    shortPress = Item(menu, QStringLiteral("Short press / primary action"));
    ASSERT_TRUE(shortPress->menu());
    EXPECT_EQ(Texts(shortPress->menu()), QStringList({QStringLiteral("Add to macro"), QStringLiteral("Overwrite")}));
    Item(shortPress->menu(), QStringLiteral("Add to macro"))->trigger();
    menu->hide();
    // Appending keeps the same macro on the button and adds the wrapper as its third command.
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), made);
    EXPECT_EQ(MacroCommands(made), (QList<TTouchPanelStoredObject*>{command, dropped, more}));

    // A plain item (no release action yet) sets it; "Overwrite" replaces.
    ASSERT_TRUE(Drop(Ctrl(button), dropped));
    Item(OpenMenu(), QStringLiteral("Release action"))->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_Release), dropped);
    ASSERT_TRUE(Drop(Ctrl(button), more));
    menu = OpenMenu();
    Item(Item(menu, QStringLiteral("Short press / primary action"))->menu(), QStringLiteral("Overwrite"))->trigger();
    menu->hide();
    // "Overwrite" puts the bare wrapper in place of the macro.
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), more);
    // A macro cannot be added to itself.
    button->SetObjectReference(ort_ShortPress, made);
    ASSERT_TRUE(Drop(Ctrl(button), made));
    menu = OpenMenu();
    Item(Item(menu, QStringLiteral("Short press / primary action"))->menu(), QStringLiteral("Add to macro"))->trigger();
    menu->hide();
    // Adding made to itself is ignored: the macro still holds 3 commands.
    EXPECT_EQ(MacroCommands(made).size(), 3);
}

TEST_F(PageDrops, AnObjectFreedWhileTheButtonMenuIsOpenChangesNothingNotEvenWithAHexCodeOnTheClipboard) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    TTouchPanelCommandWrapper* command = Wrapper(QStringLiteral("Power"));
    button->SetObjectReference(ort_ShortPress, command);
    // A hex code on the clipboard is a second possible source that must stay unused.
    QGuiApplication::clipboard()->setText(QString::fromLatin1(NecHexCode));

    // A dropped object freed while the menu is open: nothing, not the clipboard's code.
    TTouchPanelMacro* doomed = Doc()->AddNewMacro();
    ASSERT_TRUE(Drop(Ctrl(button), doomed));
    QMenu* menu = OpenMenu();
    ASSERT_TRUE(menu);
    // The dropped macro is deleted from the document while its menu is still open.
    Doc()->DeleteChild(doomed);
    ASSERT_FALSE(w->FindListItem(doomed));
    const int commands = Doc()->GetCommandCount();
    // Both choices, Overwrite and the long-press item, change nothing and create no command from
    // the clipboard.
    Item(Item(menu, QStringLiteral("Short press / primary action"))->menu(), QStringLiteral("Overwrite"))->trigger();
    Item(menu, QStringLiteral("Long press action"))->trigger();
    menu->hide();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), command);
    EXPECT_EQ(button->GetObjectReference(ort_LongPress), nullptr);
    EXPECT_EQ(Doc()->GetCommandCount(), commands);

    // A menu needs an object: a pasted hex code comes as the document's command.
    w->ShowDropOnButtonMenu(nullptr, button, Ctrl(button)->mapToGlobal(QPoint(5, 5)));
    // With a null object, ShowDropOnButtonMenu opens no menu.
    EXPECT_FALSE(OpenMenu());
}

// --- sounds ------------------------------------------------------------------------------------------

TEST_F(PageDrops, SoundsGoToButtonsToEveryButtonOfAGroupAndElseToThePageButNeverToAVolumeBox) {
    TTouchPanelSound* sound = Doc()->AddNewSound();
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(10, 200, 80, 20));
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    QList<TTouchPanelButton*> members;
    for (int i = 0; i < 3; ++i) {
        // Three group buttons, each 60 wide and placed 70 apart, so none of them overlap.
        members << static_cast<TTouchPanelButton*>(group->AddNewItem(TTouchPanelButton::StaticClass()));
        members.last()->SetBounds(QRect(10 + 70 * i, 10, 60, 40));
    }
    MaintainUndo();
    // Settle lets the designer make the group's control, which the assertion below needs.
    Settle();
    ASSERT_TRUE(Ctrl(group));
    // The volume box refuses the sound on the drag-move already, and the page's load sound stays
    // empty.
    EXPECT_FALSE(Over(Ctrl(volume), sound));
    EXPECT_FALSE(Drop(Ctrl(volume), sound));
    EXPECT_EQ(page->GetOnLoadSound(), nullptr);
    // A sound dropped on the group goes to every member button, not to the page.
    ASSERT_TRUE(Drop(Ctrl(group), sound));
    for (TTouchPanelButton* member : members) EXPECT_EQ(member->GetObjectReference(ort_Sound), sound);
    EXPECT_EQ(page->GetOnLoadSound(), nullptr);
    // Only a drop on empty background sets the page's load sound.
    ASSERT_TRUE(Drop(w->PageBox, sound, QPoint(400, 300)));
    EXPECT_EQ(page->GetOnLoadSound(), sound);
}

// --- the assistants ----------------------------------------------------------------------------------

TEST_F(PageDrops, ModelsAndDevicesGoToTheAddDeviceAssistantOnlyWhileItIsTicked) {
    TModel model;
    model.SetName(QStringLiteral("Player"));
    int calls = 0;
    TTouchPanelPage* seenPage = nullptr;
    QList<TCommandObject*> seenCommands;
    TTouchPanelPage* newPage = nullptr;
    TTouchPanelPageItemGroup* placed = nullptr;
    // The hook records its arguments, then builds a group with a button at (40, 40, 80, 80) on
    // newPage if set, else on the given page, and reports success.
    SetAddCommandListHook([&](TCommandObjectList* List, TTouchPanelPage* Page, TTouchPanel* Panel,
                              TAddCommandListResult& Result) {
        ++calls;
        EXPECT_EQ(Panel, Doc());
        seenPage = Page;
        seenCommands.clear();
        for (int i = 0; i < List->GetCommandCount(); ++i) seenCommands << List->GetCommand(i);
        TTouchPanelPage* target = newPage ? newPage : Page;
        placed = target->AddNewGroup();
        placed->AddNewItem(TTouchPanelButton::StaticClass())->SetBounds(QRect(40, 40, 80, 80));
        Result.Page = target;
        Result.Group = placed;
        return true;
    });
    // While "Add Device" is unticked, the model is refused and the assistant is never called.
    EXPECT_FALSE(Over(w->PageBox, &model));
    EXPECT_FALSE(Drop(w->PageBox, &model));
    EXPECT_EQ(calls, 0);

    w->mnuAddDeviceEnable->setChecked(true);
    // An item where the group lands: the group cascades off it.
    TTouchPanelButton* there = AddButton(QRect(40, 40, 80, 80));
    ASSERT_TRUE(Drop(w->PageBox, &model, QPoint(300, 300)));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenPage, page);
    ASSERT_TRUE(placed);
    EXPECT_NE(placed->GetBounds(), there->GetBounds());
    // The group moves one grid step on each axis: with grid g its top-left becomes (40 + g, 40 +
    // g).
    EXPECT_EQ(placed->GetBounds().topLeft(), QPoint(40, 40) + QPoint(w->GetGridSize(), w->GetGridSize()));
    // A refusing assistant: nothing selected, nothing placed.
    SetAddCommandListHook([&](TCommandObjectList*, TTouchPanelPage*, TTouchPanel*, TAddCommandListResult&) {
        ++calls;
        return false;
    });
    const int items = page->GetItemCount();
    ASSERT_TRUE(Drop(w->PageBox, &model));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(page->GetItemCount(), items);

    // A device's commands, on a page the assistant makes: that page is selected.
    SetAddCommandListHook([&](TCommandObjectList* List, TTouchPanelPage* Page, TTouchPanel*,
                              TAddCommandListResult& Result) {
        ++calls;
        seenPage = Page;
        seenCommands.clear();
        for (int i = 0; i < List->GetCommandCount(); ++i) seenCommands << List->GetCommand(i);
        Result.Page = newPage;
        Result.Group = newPage->AddNewGroup();
        return true;
    });
    TTouchPanelDevice* device = Doc()->AddNewDevice();
    TRS232Command serial;
    serial.SetName(QStringLiteral("On"));
    TTouchPanelCommandWrapper* sent = device->AddCommand(&serial);
    newPage = OtherPage(QStringLiteral("Player"));
    ASSERT_TRUE(Drop(w->PageBox, device));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(seenPage, page);
    // The hook receives the device's one wrapped serial command as the list.
    EXPECT_EQ(seenCommands, QList<TCommandObject*>{sent->GetCommand()});
    // Because the assistant used a different page, the designer switches to it.
    EXPECT_EQ(w->GetSelectedPage(), newPage);
}

TEST_F(PageDrops, AWrapperOnEmptySpaceGoesToTheAddCommandAssistantWithTheDropsModifiers) {
    TTouchPanelCommandWrapper* wrapper = Wrapper(QStringLiteral("Mute"));
    int calls = 0;
    Qt::KeyboardModifiers seen;
    TTouchPanelButton* made = nullptr;
    SetAddCommandHook([&](TTouchPanelCommandWrapper* Wrapper, TTouchPanelPage* Page, TTouchPanel* Panel,
                          TTouchPanelButton*& Button, Qt::KeyboardModifiers Modifiers) {
        ++calls;
        EXPECT_EQ(Wrapper, wrapper);
        EXPECT_EQ(Page, page);
        EXPECT_EQ(Panel, Doc());
        seen = Modifiers;
        made = Page->AddNewButton();
        made->SetBounds(QRect(0, 0, 40, 20));
        made->SetObjectReference(ort_ShortPress, Wrapper);
        Button = made;
        return true;
    });
    // Unticked: nothing happens.
    ASSERT_TRUE(Drop(w->PageBox, wrapper));
    EXPECT_EQ(calls, 0);
    w->mnuAddCommandEnable->setChecked(true);
    ASSERT_TRUE(Drop(w->PageBox, wrapper, QPoint(240, 160), false, Qt::ShiftModifier));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seen & Qt::ShiftModifier);
    ASSERT_TRUE(made);
    // Going back half of 40x20 from (240, 160) gives (220, 150); the expected y of 152 shows the
    // designer moves the result further.
    EXPECT_EQ(made->GetBounds(), QRect(220, 152, 40, 20));
    // The button made by the assistant gets the focus.
    EXPECT_EQ(w->GetFocusedButton(), made);
    // Without a shared form the default assistant refuses.
    SetAddCommandHook({});
    TTouchPanelButton* none = nullptr;
    EXPECT_FALSE(AddCommand(wrapper, page, Doc(), none, {}));
    TAddCommandListResult result;
    TModel model;
    EXPECT_FALSE(AddCommandList(&model, page, Doc(), result));
}

// --- command lists -----------------------------------------------------------------------------------

TEST_F(PageDrops, CommandsOfADroppedListPassTheCommandRuleAndRefusedOnesAreLeftOut) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    // The list mixes a valid IR code, an empty IR code and a serial command, so only one of its
    // commands should pass.
    TIRMacro mixed;
    TIRStream* good = static_cast<TIRStream*>(mixed.AddNewCommandObject(TIRStream::StaticClass()));
    good->SetHexCode(QString::fromLatin1(NecHexCode));
    good->SetName(QStringLiteral("Play"));
    mixed.AddNewCommandObject(TIRStream::StaticClass()); // empty
    auto* serial = static_cast<TRS232Command*>(mixed.AddNewCommandObject(TRS232Command::StaticClass()));
    serial->SetName(QStringLiteral("Serial"));
    ASSERT_EQ(mixed.GetCommandCount(), 3);

    const int macros = MacroCount();
    // One message box reports the refused commands, and a new macro holding only "Play" becomes
    // the short-press action.
    ASSERT_TRUE(Drop(Ctrl(button), &mixed));
    EXPECT_EQ(Boxes().size(), 1u);
    auto* macro = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(macro);
    EXPECT_EQ(MacroCount(), macros + 1);
    const QList<TTouchPanelStoredObject*> commands = MacroCommands(macro);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(qobject_cast<TTouchPanelCommandWrapper*>(commands[0])->GetName(), QStringLiteral("Play"));

    // Only refused commands: no macro, the button as it was.
    mBoxes->Clear();
    TIRMacro refused;
    refused.AddNewCommandObject(TIRStream::StaticClass());
    refused.AddNewCommandObject(TRS232Command::StaticClass());
    // This drop is taken, but nothing passes: the box appears, no macro is made, and the button
    // keeps its macro.
    ASSERT_TRUE(Drop(Ctrl(button), &refused));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), macro);
    EXPECT_EQ(MacroCount(), macros + 1);

    // A drag list of library IR codes: a macro of them, in list order; other
    // commands in the list refuse the whole drag.
    TIRStream first, second;
    first.SetHexCode(QString::fromLatin1(NecHexCode));
    first.SetName(QStringLiteral("One"));
    second.SetHexCode(QString::fromLatin1(NecHexCode));
    second.SetName(QStringLiteral("Two"));
    TZDMDragList list(w->ListViewResources, false);
    list.ZDMObjects()->Add(&first);
    list.ZDMObjects()->Add(&second);
    TTouchPanelButton* other = AddButton(QRect(100, 10, 60, 40));
    // A drag list of library IR codes becomes one macro, with the codes in list order.
    ASSERT_TRUE(DropData(Ctrl(other), &list, QPoint(5, 5)));
    auto* listMacro = qobject_cast<TTouchPanelMacro*>(other->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(listMacro);
    QStringList names;
    for (TTouchPanelStoredObject* o : MacroCommands(listMacro)) names << o->GetName();
    EXPECT_EQ(names, QStringList({QStringLiteral("One"), QStringLiteral("Two")}));
    TRS232Command rs;
    list.ZDMObjects()->Add(&rs);
    // One serial command added to the list makes the whole drag be refused.
    EXPECT_FALSE(Over(Ctrl(other), &list));
    // A library command is checked, then placed as its wrapper.
    TTouchPanelButton* third = AddButton(QRect(200, 10, 60, 40));
    const int wrappers = Doc()->GetCommandCount();
    // A single library code dropped on a button passes the check and is placed as a new wrapper
    // named after it, so the command count goes up by one.
    ASSERT_TRUE(Drop(Ctrl(third), &first));
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(third->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->GetName(), QStringLiteral("One"));
    EXPECT_EQ(Doc()->GetCommandCount(), wrappers + 1);
    mBoxes->Clear();
    TIRStream blank;
    // A library code with no hex code is refused with one box; no menu opens and no wrapper is
    // added.
    ASSERT_TRUE(Drop(Ctrl(third), &blank));
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_EQ(Doc()->GetCommandCount(), wrappers + 1);
}

// --- volume boxes --------------------------------------------------------------------------------------

TEST_F(PageDrops, APictureOnAVolumeBoxChoosesFrameOrSliderAndWarnsWhenTheSliderIsLarger) {
    struct Case {
        const char* Name;
        int Mode;
        size_t Boxes;
    };
    // The slider image is 40 wide and the frame 30, so the horizontal bar warns; the read-out mode
    // does not.
    const Case cases[] = {{"horizontal bar", TTouchPanelVolumeCtrl::vcmHorizontalBar, 1},
                          {"read-out", TTouchPanelVolumeCtrl::vcmReadOut, 0}};
    int y = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        mBoxes->Clear();
        TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
        // Volume boxes are 30 high and placed 60 apart.
        volume->SetBounds(QRect(10, y, 100, 30));
        volume->SetMode(c.Mode);
        MaintainUndo();
        y += 60;
        TTouchPanelImage* frame = Picture(30, 20);
        TTouchPanelImage* slider = Picture(40, 10);
        ASSERT_TRUE(Drop(Ctrl(volume), frame));
        QMenu* menu = OpenMenu();
        ASSERT_EQ(menu, w->PopupMenuVolCtrlImage);
        EXPECT_EQ(Texts(menu), QStringList({QStringLiteral("Frame image"), QStringLiteral("Slider/digit image")}));
        Item(menu, QStringLiteral("Frame image"))->trigger();
        menu->hide();
        ASSERT_TRUE(Drop(Ctrl(volume), slider));
        Item(OpenMenu(), QStringLiteral("Slider/digit image"))->trigger();
        // The menu opened by the second drop is hidden so that the next drop starts with no menu
        // open.
        OpenMenu()->hide();
        EXPECT_EQ(volume->GetFrameImage(), frame);
        EXPECT_EQ(volume->GetSliderImage(), slider);
        ASSERT_EQ(Boxes().size(), c.Boxes);
        if (c.Boxes) {
            EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Slider must fit within frame"));
            EXPECT_EQ(Boxes()[0].text,
                      QStringLiteral("The slider image should not be wider than the frame image.\r\n\r\nIf the "
                                     "slider should appear over a thin frame, increase the width of the frame image "
                                     "and add transparent areas to its sides."));
        }
        // An image array is no frame.
        TTouchPanelGraphicArray* array = Doc()->AddNewGraphicArray();
        // The graphic array is dropped and the frame item is chosen, yet the frame image keeps the
        // earlier picture.
        ASSERT_TRUE(Drop(Ctrl(volume), array));
        Item(OpenMenu(), QStringLiteral("Frame image"))->trigger();
        OpenMenu()->hide();
        EXPECT_EQ(volume->GetFrameImage(), frame);
    }
}

// --- after the drag ------------------------------------------------------------------------------------

TEST_F(PageDrops, ADropActsOnlyAfterTheEventLoopAndNotForAnObjectFreedMeanwhile) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    TTouchPanelImage* picture = Picture(30, 20);
    auto drag = DragOf(picture);
    // With Wait false, the drop is accepted but its effect is only queued: the button is still
    // empty and one call is pending.
    ASSERT_TRUE(DropData(Ctrl(button), drag.get(), QPoint(5, 5), {}, false));
    EXPECT_EQ(button->GetImageReference(ort_UnpressedImage), nullptr);
    EXPECT_EQ(w->QueuedDrop()->Pending(), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
    // The picture arrives only after the event loop runs the queued call.
    EXPECT_EQ(button->GetImageReference(ort_UnpressedImage), picture);

    // Freed before the queued call: the page stays as it was.
    TTouchPanelSound* sound = Doc()->AddNewSound();
    auto soundDrag = DragOf(sound);
    ASSERT_TRUE(DropData(w->PageBox, soundDrag.get(), QPoint(300, 300), {}, false));
    // The sound is deleted between the drop and the queued call, so the call must leave the page
    // untouched.
    Doc()->DeleteChild(sound);
    const int items = page->GetItemCount();
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
    EXPECT_EQ(page->GetOnLoadSound(), nullptr);
    EXPECT_EQ(page->GetItemCount(), items);
    // The target freed: nothing either.
    TTouchPanelButton* gone = AddButton(QRect(100, 10, 60, 40));
    TTouchPanelCommandWrapper* wrapper = Wrapper(QStringLiteral("Gone"));
    auto wrapperDrag = DragOf(wrapper);
    ASSERT_TRUE(DropData(Ctrl(gone), wrapperDrag.get(), QPoint(5, 5), {}, false));
    // Here the target button is deleted before the queued call runs; afterwards neither a load
    // action nor a menu appears.
    page->DeleteChild(gone);
    ASSERT_TRUE(testsupport::WaitFor([&] { return w->QueuedDrop()->Pending() == 0; }, 5000));
    EXPECT_EQ(page->GetOnLoadAction(), nullptr);
    EXPECT_EQ(OpenMenu(), nullptr);
}

