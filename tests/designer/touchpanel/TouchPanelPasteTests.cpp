// The touch-panel designer's paste, offscreen: what may be pasted where,
// copies of pages and macros in the resources list, and on the page the
// clipboard's object on the focused item (images, page items, macros,
// commands, sounds, devices, IR hex codes), with the drop menus answered by
// triggering their items and the assistants replaced by the tests' hooks.
#include "model/RS232Commands.h"
#include "tests/designer/touchpanel/PageDropsFixture.h"
#include "tests/model/LearnedIRCaptures.h"

#include <QLineEdit>

using namespace zdm;

namespace {

class TouchPanelPaste : public PageDropsFixture {
protected:
    // The main window's paste; from the page context menu when asked. The
    // context-menu marker is cleared by every paste.
    bool Paste(bool FromContextMenu = false) {
        // The marker is set before the paste reads it, and the check after runs whatever the paste
        // returned, so a refused paste that leaves the marker behind fails in whichever test
        // called it.
        w->SetContextMenuPaste(FromContextMenu);
        const bool done = w->ProcessPasteAction();
        EXPECT_FALSE(w->ContextMenuPaste());
        return done;
    }
    void Focus(TTouchPanelPageItem* Item) {
        // The page box gets the focus first, then the designer control inside it; a null item
        // focuses no control, which the tests use to paste onto the page itself.
        FocusPageBox();
        w->FocusDesignerControl(Item ? Ctrl(Item) : nullptr);
    }
    // An IR hex code as the clipboard's text (no object then).
    static void HexCodeOnClipboard() { QGuiApplication::clipboard()->setText(QString::fromLatin1(testsupport::NecHexCode)); }
    // In global coordinates, so it compares directly with a menu's pos(), which is also global.
    QPoint Centre(TTouchPanelPageItem* Item) { return Ctrl(Item)->mapToGlobal(Ctrl(Item)->rect().center()); }
};

} // namespace

// Each case fills the clipboard, picks the shown panel and focused item, then asks whether paste
// is offered; a case that expects a refusal also pastes from the context menu to check that
// nothing happens.
TEST_F(TouchPanelPaste, WhatMayBePastedDependsOnTheClipboardThePanelShownAndTheFocusedItem) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(10, 200, 80, 20));
    // Added before the undo marks are taken, so a refused paste that still changed the document
    // would move the mark.
    MaintainUndo();
    Settle();
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    TTouchPanelSound* sound = Doc()->AddNewSound();
    TTouchPanelFont* font = Doc()->AddNewFont();

    struct Case {
        const char* Name;
        std::function<void()> Clipboard;
        TTouchPanelPageItem* Focused;
        bool PageDesigner, Expected;
    };
    // The same clipboard gives different answers by target: a sound is refused while another panel
    // is shown and on a volume box, but taken on the page and on a button.
    const Case cases[] = {
        {"macro, another panel shown", [&] { macro->CopyToClipboard(); }, nullptr, false, true},
        {"page, another panel shown", [&] { page->CopyToClipboard(); }, nullptr, false, true},
        {"sound, another panel shown", [&] { sound->CopyToClipboard(); }, nullptr, false, false},
        {"sound on the page", [&] { sound->CopyToClipboard(); }, nullptr, true, true},
        {"sound on a button", [&] { sound->CopyToClipboard(); }, button, true, true},
        {"sound on a volume box", [&] { sound->CopyToClipboard(); }, volume, true, false},
        {"font on the page", [&] { font->CopyToClipboard(); }, nullptr, true, false},
        {"hex code on a button", [] { HexCodeOnClipboard(); }, button, true, true},
        {"hex code on a volume box", [] { HexCodeOnClipboard(); }, volume, true, false},
        {"hex code on the page", [] { HexCodeOnClipboard(); }, nullptr, true, false},
        {"plain text on a button", [] { QGuiApplication::clipboard()->setText(QStringLiteral("hello")); }, button, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Clipboard();
        // Selecting the page shows the page designer, where the focused item decides; selecting
        // the macro shows another panel, where no item is focused.
        if (c.PageDesigner) {
            w->SelectObject(page);
            Focus(c.Focused);
        } else {
            w->SelectObject(macro);
        }
        EXPECT_EQ(w->CanProcessPasteAction(), c.Expected);
        // Only refusals are pasted here; an accepted paste would change the document and alter the
        // later cases.
        if (!c.Expected) {
            const uint64_t mark = UndoMark();
            EXPECT_FALSE(Paste(true));
            // An unchanged undo mark shows that the refused paste recorded no step.
            EXPECT_EQ(UndoMark(), mark);
        }
    }
}

TEST_F(TouchPanelPaste, APageOrMacroPastedInTheResourcesListBecomesACopyToRename) {
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    macro->SetName(QStringLiteral("Evening"));
    for (TTouchPanelStoredObject* source : {static_cast<TTouchPanelStoredObject*>(page),
                                            static_cast<TTouchPanelStoredObject*>(macro)}) {
        SCOPED_TRACE(source->GetClassName().toStdString());
        // The page is selected again on each pass, because the previous paste left its copy
        // selected.
        w->SelectObject(page);
        source->CopyToClipboard();
        // Offscreen, the host has to be made the active window before setFocus takes effect; the
        // assert stops the pass if the focus still missed the list, which would send the paste
        // elsewhere.
        QApplication::setActiveWindow(host.get());
        w->ListViewResources->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(w->ListViewResources->hasFocus());
        // Copies are appended, so the copy's index equals the old count: with one page before the
        // paste, the copy is GetPage(1).
        const int pages = Doc()->GetPageCount();
        const int macros = Doc()->GetMacroCount();
        ASSERT_TRUE(Paste());
        const bool isPage = source == page;
        EXPECT_EQ(Doc()->GetPageCount(), pages + (isPage ? 1 : 0));
        EXPECT_EQ(Doc()->GetMacroCount(), macros + (isPage ? 0 : 1));
        TZDMObject* copy = isPage ? static_cast<TZDMObject*>(Doc()->GetPage(pages))
                                  : static_cast<TZDMObject*>(Doc()->GetMacro(macros));
        EXPECT_EQ(w->GetSelectedObject(), copy);
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy->GetClass(), source->GetClass());
        // Its entry is being renamed.
        EXPECT_EQ(w->ListViewResources->currentItem(), w->FindListItem(copy));
        // The rename editor is the visible line edit in the list's viewport; if several were
        // visible, the last one found is used.
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : w->ListViewResources->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) editor = e;
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->text(), w->FindListItem(copy)->text());
        w->ListViewResources->setFocus(Qt::OtherFocusReason); // closes the editor
    }
}

TEST_F(TouchPanelPaste, PicturesAndPageItemsGoToTheButtonsSlotMenuOrOntoThePageAtTheMenusPoint) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    Settle();
    TTouchPanelImage* picture = Picture(30, 20);

    // A picture on a button: the slot menu, nothing before a choice.
    picture->CopyToClipboard();
    Focus(button);
    ASSERT_TRUE(Paste());
    QMenu* menu = OpenMenu();
    // A picture on a focused button opens the button's image-slot menu rather than setting a slot.
    ASSERT_EQ(menu, w->PopupMenuButtonImage);
    EXPECT_EQ(button->GetImageReference(ort_PressedImage), nullptr);
    Item(menu, QStringLiteral("Pressed image"))->trigger();
    // The menu is closed after the choice so that it does not stay open into the page cases below.
    menu->hide();
    EXPECT_EQ(button->GetImageReference(ort_PressedImage), picture);

    // Away from a button a picture becomes a static image; a copied item a
    // copy. From the context menu it lands on the menu's point; from the
    // Edit menu off the item it copies.
    const QPoint menuPoint = w->PageBox->mapToGlobal(QPoint(200, 150));
    // One point serves all cases; only the context-menu pastes use it.
    w->SetPopupMenuPoint(menuPoint);
    struct Case {
        const char* Name;
        TZDMObject* Clipboard;
        bool FromContextMenu;
    };
    const Case cases[] = {{"picture, context menu", picture, true},
                          {"button, context menu", button, true},
                          {"button, Edit menu", button, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Clipboard->CopyToClipboard();
        // No item is focused, so the clipboard goes onto the page instead of into the button.
        Focus(nullptr);
        // Page items are appended too, so the pasted one sits at the old count.
        const int items = page->GetItemCount();
        ASSERT_TRUE(Paste(c.FromContextMenu));
        ASSERT_EQ(page->GetItemCount(), items + 1);
        TTouchPanelPageItem* pasted = page->GetItem(items);
        if (c.Clipboard == picture) {
            auto* still = qobject_cast<TTouchPanelStaticImage*>(pasted);
            ASSERT_TRUE(still);
            EXPECT_EQ(still->GetImage(), picture);
        } else {
            ASSERT_TRUE(qobject_cast<TTouchPanelButton*>(pasted));
            EXPECT_NE(pasted, button);
            // A width of 60 shows that the copy keeps the size of the source button made from the
            // 60×40 rectangle.
            EXPECT_EQ(pasted->GetWidth(), 60);
        }
        if (c.FromContextMenu) {
            const QPoint centre = w->PageBox->mapToGlobal(pasted->GetBounds().center());
            // The tolerance is one grid step per axis, because the pasted item is placed near the
            // menu's point rather than exactly on it.
            EXPECT_LE(std::abs(centre.x() - menuPoint.x()), w->GetGridSize());
            EXPECT_LE(std::abs(centre.y() - menuPoint.y()), w->GetGridSize());
        } else {
            // From the Edit menu the copy is moved one grid step right and down from its source:
            // with the button at (10, 10) and a grid of 8, it would land at (18, 18).
            EXPECT_EQ(pasted->GetPosition(), button->GetPosition() + QPoint(w->GetGridSize(), w->GetGridSize()));
        }
    }
}

TEST_F(TouchPanelPaste, MacrosAndCommandsSetAnEmptyShortPressOrOpenTheCommandMenuAndLoadWithThePageElsewhere) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    Settle();
    TTouchPanelMacro* evening = Doc()->AddNewMacro();
    TTouchPanelCommandWrapper* power = Wrapper(QStringLiteral("Power"));

    evening->CopyToClipboard();
    Focus(button);
    // The button's short press is still empty, so the macro is set straight away and no menu is
    // shown.
    ASSERT_TRUE(Paste());
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), evening);
    EXPECT_FALSE(OpenMenu());

    // With a short press already set: the command menu at the button's centre.
    power->CopyToClipboard();
    // The button is still focused from the macro paste, and its short press is now taken.
    ASSERT_TRUE(Paste());
    QMenu* menu = OpenMenu();
    ASSERT_EQ(menu, w->PopupMenuButtonCommand);
    EXPECT_EQ(menu->pos(), Centre(button));
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), evening);
    // The submenu's "Add to macro" appends the command to the macro already set, so the short
    // press itself stays the macro.
    Item(Item(menu, QStringLiteral("Short press / primary action"))->menu(), QStringLiteral("Add to macro"))->trigger();
    menu->hide();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), evening);
    EXPECT_EQ(MacroCommands(evening), QList<TTouchPanelStoredObject*>{power});

    // A library IR command becomes the document's command first.
    TIRStream library;
    library.SetHexCode(QString::fromLatin1(testsupport::NecHexCode));
    library.SetName(QStringLiteral("Mute"));
    library.CopyToClipboard();
    // A fresh button, so its short press is empty and the paste sets it directly.
    TTouchPanelButton* empty = AddButton(QRect(100, 10, 60, 40));
    Settle();
    Focus(empty);
    const int commands = Doc()->GetCommandCount();
    ASSERT_TRUE(Paste());
    auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(empty->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->GetName(), QStringLiteral("Mute"));
    EXPECT_EQ(Doc()->GetCommandCount(), commands + 1);
    // An RS-232 command of no device is refused with its message: nothing set.
    TRS232Command serial;
    serial.SetName(QStringLiteral("On"));
    serial.CopyToClipboard();
    TTouchPanelButton* other = AddButton(QRect(200, 10, 60, 40));
    Settle();
    Focus(other);
    // The boxes are cleared first, so the single box counted is this paste's refusal message.
    mBoxes->Clear();
    // The paste still reports done, even though the button is left unset.
    ASSERT_TRUE(Paste());
    EXPECT_EQ(other->GetObjectReference(ort_ShortPress), nullptr);
    EXPECT_EQ(Boxes().size(), 1u);

    // Off a button a macro loads with the page; a command goes to the
    // add-command assistant, and only while it is ticked.
    evening->CopyToClipboard();
    // With no item focused the paste targets the page, where a macro becomes the page's on-load
    // action.
    Focus(nullptr);
    ASSERT_TRUE(Paste());
    EXPECT_EQ(page->GetOnLoadAction(), evening);
    int calls = 0;
    // The hook stands in for the add-command assistant: it adds a 40×40 button to the page and
    // reports success.
    SetAddCommandHook([&](TTouchPanelCommandWrapper* Command, TTouchPanelPage* Page, TTouchPanel*,
                          TTouchPanelButton*& Button, Qt::KeyboardModifiers) {
        ++calls;
        EXPECT_EQ(Command, power);
        Button = Page->AddNewButton();
        Button->SetBounds(QRect(0, 0, 40, 40));
        return true;
    });
    power->CopyToClipboard();
    const int items = page->GetItemCount();
    // While the option is unticked, the command is neither handed to the assistant nor added to
    // the page.
    ASSERT_TRUE(Paste(true));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(page->GetItemCount(), items);
    w->mnuAddCommandEnable->setChecked(true);
    const QPoint menuPoint = w->PageBox->mapToGlobal(QPoint(300, 200));
    w->SetPopupMenuPoint(menuPoint);
    // With the option ticked, the assistant runs once; its button is appended, centred within one
    // grid step of the menu's point on x, and then focused.
    ASSERT_TRUE(Paste(true));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(page->GetItemCount(), items + 1);
    TTouchPanelPageItem* added = page->GetItem(items);
    EXPECT_LE(std::abs(w->PageBox->mapToGlobal(added->GetBounds().center()).x() - menuPoint.x()), w->GetGridSize());
    EXPECT_EQ(w->GetFocusedItem(), added);
}

TEST_F(TouchPanelPaste, AHexCodeBecomesTheDocumentsCommandOnAnEmptyButtonOrThePendingObjectOfTheCommandMenu) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    Settle();
    // The clipboard holds only text, so the paste reads it as a hex code and not as a copied
    // object.
    HexCodeOnClipboard();
    Focus(button);
    ASSERT_TRUE(Paste());
    auto* stream = qobject_cast<TTouchPanelIRStream*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(stream);
    // The name and category are fixed strings, which mark the command as coming from the
    // clipboard.
    EXPECT_EQ(stream->GetName(), QStringLiteral("IR command"));
    EXPECT_EQ(stream->GetCategory(), QStringLiteral("(Hex code from clipboard)"));

    // A short press set: the code joins the document first and the menu's
    // choices take it like any command.
    const int commands = Doc()->GetCommandCount();
    // The clipboard still holds the hex code, and the short press is now set, so this paste opens
    // the command menu; the code has already become a document command before any choice, as the
    // count shows.
    ASSERT_TRUE(Paste());
    QMenu* menu = OpenMenu();
    ASSERT_EQ(menu, w->PopupMenuButtonCommand);
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), stream);
    EXPECT_EQ(Doc()->GetCommandCount(), commands + 1);
    QAction* toMacro = Item(Item(menu, QStringLiteral("Short press / primary action"))->menu(),
                            QStringLiteral("Create new macro"));
    ASSERT_TRUE(toMacro && toMacro->isEnabled());
    toMacro->trigger();
    menu->hide();
    auto* made = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(made);
    const QList<TTouchPanelStoredObject*> items = MacroCommands(made);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], stream);
    auto* second = qobject_cast<TTouchPanelIRStream*>(items[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetCategory(), QStringLiteral("(Hex code from clipboard)"));
    // "Overwrite" of the release action (none yet) sets it.
    ASSERT_TRUE(Paste());
    Item(OpenMenu(), QStringLiteral("Release action"))->trigger();
    EXPECT_TRUE(qobject_cast<TTouchPanelIRStream*>(button->GetObjectReference(ort_Release)));
}

// A learned capture whose gap between frames is longer than a word holds
// becomes the document's command with the gap at the longest length, and the
// paste says once what was shortened: onto an empty button, and onto one with
// a short press (the command made for the menu); the code's library form,
// the control, says nothing.
TEST_F(TouchPanelPaste, AHexCodeWithAPauseShortenedSaysSoOnce) {
    // Two captures, each pasted onto an empty button and onto a button whose short press is set;
    // the expected strings and the shortening flag come with each capture.
    for (const irtest::TLearnedCapture* code : {&irtest::LearnedCaptures[1], &irtest::LearnedCaptures[2]})
        for (const bool shortPressSet : {false, true}) {
            SCOPED_TRACE(std::string(code->name) + (shortPressSet ? ", short press set" : ", empty button"));
            TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
            Settle();
            QGuiApplication::clipboard()->setText(QString::fromLatin1(testsupport::NecHexCode));
            Focus(button);
            // When the short press should be set, a first paste of the plain code fills it, so the
            // capture's paste then opens the command menu.
            if (shortPressSet) ASSERT_TRUE(Paste());
            QGuiApplication::clipboard()->setText(QString::fromLatin1(code->hex));
            const int commands = Doc()->GetCommandCount();
            // Cleared after the setup paste, so only boxes from the capture's paste are counted.
            mBoxes->Clear();
            ASSERT_TRUE(Paste());
            if (shortPressSet) {
                // The menu is closed without a choice; the command is already in the document at
                // this point.
                QMenu* menu = OpenMenu();
                ASSERT_EQ(menu, w->PopupMenuButtonCommand);
                menu->hide();
            }
            ASSERT_EQ(Doc()->GetCommandCount(), commands + 1);
            // The new command is appended, so it sits at the old count.
            auto* made = qobject_cast<TTouchPanelIRStream*>(Doc()->GetCommand(commands));
            ASSERT_TRUE(made && made->GetIRStream());
            // The stored period lengths and id pairs must match the capture's expected strings,
            // which is where a shortened pause would show.
            EXPECT_EQ(made->GetIRStream()->GetPeriodLengthsString(), code->lengths);
            EXPECT_EQ(made->GetIRStream()->GetPeriodIDPairsString(), code->pairs);
            if (!code->pausesShortened) {
                EXPECT_TRUE(Boxes().empty());
                // No box is expected for a capture whose pauses fit, and the message checks below
                // are skipped for it.
                continue;
            }
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Hex Code"));
            EXPECT_EQ(Boxes()[0].icon, platform::MsgIcon::Information);
            EXPECT_EQ(Boxes()[0].text,
                      QStringLiteral(
                          "1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."));
        }
}

TEST_F(TouchPanelPaste, SoundsGoToEveryButtonOfAFocusedGroupAndDevicesToTheAssistantOnlyWhileTicked) {
    TTouchPanelSound* sound = Doc()->AddNewSound();
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    QList<TTouchPanelButton*> members;
    for (int i = 0; i < 2; ++i) {
        // The cast holds because the group is asked for the button class.
        members << static_cast<TTouchPanelButton*>(group->AddNewItem(TTouchPanelButton::StaticClass()));
        // The two members sit side by side at x 10 and 80, so they do not overlap.
        members.last()->SetBounds(QRect(10 + 70 * i, 10, 60, 40));
    }
    MaintainUndo();
    Settle();
    sound->CopyToClipboard();
    Focus(group);
    ASSERT_TRUE(Paste());
    // The focused group passes the sound to each member button, and the page's on-load sound stays
    // empty.
    for (TTouchPanelButton* member : members) EXPECT_EQ(member->GetObjectReference(ort_Sound), sound);
    EXPECT_EQ(page->GetOnLoadSound(), nullptr);
    Focus(nullptr);
    // With no item focused, the same sound becomes the page's on-load sound.
    ASSERT_TRUE(Paste());
    EXPECT_EQ(page->GetOnLoadSound(), sound);

    TTouchPanelDevice* device = Doc()->AddNewDevice();
    TRS232Command serial;
    serial.SetName(QStringLiteral("On"));
    // The device holds one command; the wrapper returned is the document's entry, and its
    // GetCommand is what the assistant should receive.
    TTouchPanelCommandWrapper* sent = device->AddCommand(&serial);
    int calls = 0;
    QList<TCommandObject*> seen;
    // The hook records each command in the list it is given and reports no result, so nothing is
    // added to the page.
    SetAddCommandListHook([&](TCommandObjectList* List, TTouchPanelPage*, TTouchPanel*, TAddCommandListResult&) {
        ++calls;
        for (int i = 0; i < List->GetCommandCount(); ++i) seen << List->GetCommand(i);
        return false;
    });
    device->CopyToClipboard();
    // While the device option is unticked, paste is neither offered nor performed, and the
    // assistant never runs.
    EXPECT_FALSE(w->CanProcessPasteAction());
    EXPECT_FALSE(Paste());
    EXPECT_EQ(calls, 0);
    w->mnuAddDeviceEnable->setChecked(true);
    ASSERT_TRUE(Paste());
    EXPECT_EQ(calls, 1);
    // Only the device's single command reaches the assistant.
    EXPECT_EQ(seen, QList<TCommandObject*>{sent->GetCommand()});
}

TEST_F(TouchPanelPaste, AMacroCutFromTheDocumentComesBackAsACopyInsteadOfALostReference) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 60, 40));
    Settle();
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    macro->SetName(QStringLiteral("Evening"));
    macro->AddNewMacroCommand(Wrapper(QStringLiteral("Power")), -1, -1);
    MaintainUndo();
    // The cut takes the macro out of the document, so a plain reference to it would point at
    // nothing.
    macro->CutToClipboard();
    ASSERT_EQ(Doc()->GetMacroCount(), 0);
    Focus(button);
    // The paste puts a copy back into the document, so it is the only macro there, keeping its
    // name and its one command.
    ASSERT_TRUE(Paste());
    auto* pasted = qobject_cast<TTouchPanelMacro*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Doc()->GetMacroCount(), 1);
    EXPECT_EQ(Doc()->GetMacro(0), pasted);
    EXPECT_EQ(pasted->GetName(), QStringLiteral("Evening"));
    EXPECT_EQ(MacroCommands(pasted).size(), 1);
}
