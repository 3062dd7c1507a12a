// The touch-panel designer's page context menu (its entries per focused
// item, "Jump to...", the Clear, text, image and applet entries), the update
// of the window's actions, the hand cursor over an action box while Ctrl is
// held, and the marker of a paste chosen in the context menu; offscreen, on
// the page designer fixture's window.
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "model/widgets/PopupListEx.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelSound.h"
#include "tests/designer/touchpanel/PageDesignerFixture.h"

#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using namespace zdm;

namespace {

// Collects each entry's text in menu order, with a separator written as "-". VisibleOnly drops
// hidden entries, so by default the list covers every entry whatever the focused item, and the
// order test relies on that.
QStringList Captions(const QMenu* Menu, bool VisibleOnly = false) {
    QStringList result;
    for (QAction* a : Menu->actions())
        if (!VisibleOnly || a->isVisible()) result << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return result;
}

// Returns the first entry whose text equals Caption exactly, or nullptr. Texts are compared as
// stored, so an entry whose ampersand is doubled for the menu, as "A && B", must be asked for in
// that doubled form.
QAction* Find(const QMenu* Menu, const QString& Caption) {
    for (QAction* a : Menu->actions())
        if (a->text() == Caption) return a;
    return nullptr;
}

} // namespace

// Helpers over the page designer fixture's window w, its document Doc() and the current page,
// which the tests below share.
class TouchPanelHandlersFixture : public PageDesignerFixture {
protected:
    // The cast is not checked, so the result is used as a page without a null test.
    TTouchPanelPage* AddPage(const QString& Name) {
        auto* added = qobject_cast<TTouchPanelPage*>(Doc()->AddNewPage());
        added->SetName(Name);
        return added;
    }
    // Settle comes first so that the controls of items added just before exist when Ctrl looks
    // them up. A null Item clears the focus, and the tests then treat the page itself as what the
    // context menu works on.
    void Focus(TTouchPanelPageItem* Item) {
        Settle();
        w->FocusDesignerControl(Item ? Ctrl(Item) : nullptr);
    }
    // The context menu as it opens over the focused item.
    void Open() { w->PopupMenuEditPopup(); }
    // Lists every entry of the Jump to submenu, hidden ones included, in the order the menu holds
    // them.
    QStringList JumpCaptions() const { return Captions(w->mnuPopupButtonJumpTo); }
    QAction* Jump(const QString& Caption) const { return Find(w->mnuPopupButtonJumpTo, Caption); }
    // The text image dialog answers OK with Text.
    void AnswerText(const QString& Text) {
        // Stores a script that the fixture runs while the text image dialog is open: it types Text
        // into txtImageText and presses OK. Text is captured by value because the script runs
        // after this call returns. It must be set before the entry that opens the dialog is
        // triggered.
        mScript.Text = [Text](TfrmTextImage& d) {
            testsupport::FindControl<QTextEdit>(&d, "txtImageText")->setPlainText(Text);
            Click(&d, "btnOK");
        };
    }
};

using TouchPanelHandlersMenu = TouchPanelHandlersFixture;
using TouchPanelHandlersJump = TouchPanelHandlersFixture;
using TouchPanelHandlersActions = TouchPanelHandlersFixture;

// --- the context menu ------------------------------------------------------------------------------

TEST_F(TouchPanelHandlersMenu, EntriesStandInTheirOrder) {
    // Without a main window there are no Cut, Copy, Paste and Delete entries.
    EXPECT_EQ(Captions(w->PopupMenuEdit),
              (QStringList{"Apply properties", "-", "Clear", "Clear", "Clear", "-", "Add new applet", "Add new button",
                           "Add new volume box", "Add new text...", "-", "Edit text (overlay)...",
                           "Edit text (overlay - active)...", "Show Images", "Edit text...",
                           "Convert applet to new instance", "-", "Group items", "Ungroup items", "Alignment", "Class",
                           "Jump to..."}));
    // The button's nine Clear entries follow the ort_ order, which is why the clearing test can
    // index actions() with ort_LongPress and ort_Sound directly.
    EXPECT_EQ(Captions(w->mnuPopupMenuButtonClear),
              (QStringList{"Unpressed image", "Unpressed/active image", "Pressed image", "Overlay image",
                           "Overlay/active image", "Short press / primary action", "Long press action",
                           "Release action", "Sound"}));
    EXPECT_EQ(Captions(w->mnuPopupMenuVolumeCtrlClear), (QStringList{"Frame image", "Slider/digit image"}));
    EXPECT_EQ(Captions(w->mnuPopupMenuPageClear), (QStringList{"Load action", "Load sound"}));
}

TEST_F(TouchPanelHandlersMenu, ShowsTheEntriesOfTheFocusedItem) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(60, 10, 40, 30));
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    group->SetBounds(QRect(110, 10, 40, 30));
    TTouchPanelTextImage* text = Doc()->AddNewTextImage();
    text->SetText(QStringLiteral("Hi"));
    text->GenerateImage();
    TTouchPanelStaticImage* textItem = page->AddNewStaticImage(text);
    textItem->SetPosition(QPoint(10, 60));
    TTouchPanelImage* picture = Doc()->AddNewImage();
    picture->SetGraphic(SolidImage(Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight(), 0x336699));
    TTouchPanelStaticImage* background = page->AddNewStaticImage(picture);
    // The picture has the logical display's size, which makes its static image the page's
    // background rather than an ordinary item.
    ASSERT_EQ(page->GetBackground(), background);
    TTouchPanelAppletContainer* applet = AddApplet(TPageTestAppletA::StaticClass(), QRect(10, 100, 60, 40));
    MaintainUndo();

    // The item to focus and the exact set of entries from optional that must be visible for it.
    // Every other entry in optional must be hidden.
    struct Row {
        const char* name;
        TTouchPanelPageItem* item;
        QList<QAction*> shown;
    };
    // Shown when nothing is focused. The background image row shows the same entries plus Apply
    // properties, so a focused background still offers the page's entries.
    const QList<QAction*> pageEntries = {w->mnuPopupMenuPageClear->menuAction(), w->mnuPopupCreateTextImage,
                                         w->mnuPopupCreateButton, w->mnuPopupCreateVolumeCtrl,
                                         w->mnuPopupCreateApplet};
    const Row rows[] = {
        {"none", nullptr, pageEntries},
        {"button",
         button,
         {w->mnuPopupMenuButtonClear->menuAction(), w->mnuPopupShowButtonImages, w->mnuPopupEditButtonOverlayText,
          w->mnuPopupEditButtonOverlayActiveText, w->mnuPopupButtonJumpTo->menuAction(),
          w->mnuPopupButtonClass->menuAction(), w->mnuPopupApplyProperties}},
        {"volume box", volume, {w->mnuPopupMenuVolumeCtrlClear->menuAction(), w->mnuPopupApplyProperties}},
        {"group", group, {w->mnuPopupApplyProperties}},
        {"text image", textItem, {w->mnuPopupEditTextImage, w->mnuPopupApplyProperties}},
        {"background image", background, pageEntries + QList<QAction*>{w->mnuPopupApplyProperties}},
        {"applet container", applet, {w->mnuPopupConvertAppletNewInstance, w->mnuPopupApplyProperties}},
    };
    // The entries whose visibility depends on the focus. Each one is checked both ways, so an
    // entry shown where it is not listed fails just as one that is missing.
    const QList<QAction*> optional = {
        w->mnuPopupMenuButtonClear->menuAction(), w->mnuPopupMenuVolumeCtrlClear->menuAction(),
        w->mnuPopupMenuPageClear->menuAction(), w->mnuPopupShowButtonImages, w->mnuPopupEditButtonOverlayText,
        w->mnuPopupEditButtonOverlayActiveText, w->mnuPopupEditTextImage, w->mnuPopupConvertAppletNewInstance,
        w->mnuPopupCreateTextImage, w->mnuPopupCreateButton, w->mnuPopupCreateVolumeCtrl, w->mnuPopupCreateApplet,
        w->mnuPopupButtonJumpTo->menuAction(), w->mnuPopupButtonClass->menuAction(), w->mnuPopupApplyProperties};
    // Each row focuses its item and then reopens the menu, because visibility is set when the menu
    // opens, not when the focus changes.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Focus(row.item);
        // Guards the row: with nullptr the window must report no focused item, otherwise the page
        // entries would be checked against a stale focus.
        ASSERT_EQ(w->GetFocusedItem(), row.item);
        Open();
        for (QAction* a : optional) EXPECT_EQ(a->isVisible(), row.shown.contains(a)) << a->text().toStdString();
    }
}

// Clear entries are enabled only where the item or page holds a reference, and Apply properties
// only with a page item in the clipboard.
TEST_F(TouchPanelHandlersMenu, EnablesWhatTheItemOrPageHolds) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelImage* picture = Doc()->AddNewImage();
    picture->SetGraphic(SolidImage(20, 20, 0xFF0000));
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    button->SetObjectReference(ort_UnpressedImage, picture);
    button->SetObjectReference(ort_ShortPress, macro);
    Focus(button);
    Open();
    QList<bool> enabled;
    for (QAction* a : w->mnuPopupMenuButtonClear->actions()) enabled << a->isEnabled();
    // Only the unpressed image (index 0) and the short press (index 5) are set, so exactly those
    // two of the nine entries are enabled.
    EXPECT_EQ(enabled, (QList<bool>{true, false, false, false, false, true, false, false, false}));
    EXPECT_FALSE(w->mnuPopupShowButtonImages->isChecked());
    // The checkmark on Show Images copies btnShowButtonImages, and it is read when the menu opens,
    // hence the second Open.
    w->btnShowButtonImages->setChecked(true);
    Open();
    EXPECT_TRUE(w->mnuPopupShowButtonImages->isChecked());
    // Apply properties needs a page item in the clipboard.
    EXPECT_FALSE(w->mnuPopupApplyProperties->isEnabled());
    // Copying the button puts a page item in the clipboard. The menu is reopened to pick up the
    // change, and the clipboard object is released afterwards.
    button->CopyToClipboard();
    Open();
    EXPECT_TRUE(w->mnuPopupApplyProperties->isEnabled());
    ReleaseClipboardObject();

    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetBounds(QRect(60, 10, 40, 30));
    // Only the slider image is set, so entry 0 (frame) stays disabled and entry 1 (slider/digit)
    // is enabled.
    volume->SetSliderImage(picture);
    Focus(volume);
    Open();
    const QList<QAction*> volumeEntries = w->mnuPopupMenuVolumeCtrlClear->actions();
    EXPECT_FALSE(volumeEntries[0]->isEnabled());
    EXPECT_TRUE(volumeEntries[1]->isEnabled());

    // With no focus the page's own entries apply. Load action clear becomes enabled only once a
    // load action is set, and load sound stays disabled because no sound is set.
    Focus(nullptr);
    Open();
    EXPECT_FALSE(w->mnuPopupMenuLoadActionClear->isEnabled());
    EXPECT_FALSE(w->mnuPopupClearLoadSound->isEnabled());
    page->SetOnLoadAction(macro);
    Open();
    EXPECT_TRUE(w->mnuPopupMenuLoadActionClear->isEnabled());
    EXPECT_FALSE(w->mnuPopupClearLoadSound->isEnabled());
}

// Each Clear entry removes only its own reference and leaves the item's others in place.
TEST_F(TouchPanelHandlersMenu, ClearEntriesClearTheirReference) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    TTouchPanelImage* picture = Doc()->AddNewImage();
    picture->SetGraphic(SolidImage(20, 20, 0xFF0000));
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    TTouchPanelSound* sound = Doc()->AddNewSound();
    button->SetObjectReference(ort_PressedImage, picture);
    button->SetObjectReference(ort_LongPress, macro);
    button->SetObjectReference(ort_Sound, sound);
    Focus(button);
    Open();
    // Indexing actions() by the ort_ value works only while the entry order matches the ort_
    // order.
    w->mnuPopupMenuButtonClear->actions()[ort_LongPress]->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_LongPress), nullptr);
    EXPECT_EQ(button->GetObjectReference(ort_PressedImage), picture);
    EXPECT_EQ(button->GetObjectReference(ort_Sound), sound);
    w->mnuPopupMenuButtonClear->actions()[ort_Sound]->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_Sound), nullptr);

    TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
    volume->SetFrameImage(picture);
    volume->SetSliderImage(picture);
    Focus(volume);
    Open();
    // Index 1 is the slider/digit image and index 0 the frame image, as in the captions checked
    // above.
    w->mnuPopupMenuVolumeCtrlClear->actions()[1]->trigger();
    EXPECT_EQ(volume->GetSliderImage(), nullptr);
    EXPECT_EQ(volume->GetFrameImage(), picture);
    w->mnuPopupMenuVolumeCtrlClear->actions()[0]->trigger();
    EXPECT_EQ(volume->GetFrameImage(), nullptr);

    page->SetOnLoadAction(macro);
    page->SetOnLoadSound(sound);
    Focus(nullptr);
    Open();
    // The page's load sound and load action are cleared by two separate entries, each leaving the
    // other untouched.
    w->mnuPopupClearLoadSound->trigger();
    EXPECT_EQ(page->GetOnLoadSound(), nullptr);
    EXPECT_EQ(page->GetOnLoadAction(), macro);
    w->mnuPopupMenuLoadActionClear->trigger();
    EXPECT_EQ(page->GetOnLoadAction(), nullptr);
}

// The menu entry goes through the tool button's click, so clicked fires once per trigger and the
// checked state toggles. The counter shows that the click path is used, not a bare setChecked.
TEST_F(TouchPanelHandlersMenu, ShowImagesTogglesTheButtonThroughItsClick) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    Focus(button);
    int clicks = 0;
    QObject::connect(w->btnShowButtonImages, &QToolButton::clicked, [&clicks] { ++clicks; });
    Open();
    w->mnuPopupShowButtonImages->trigger();
    EXPECT_TRUE(w->btnShowButtonImages->isChecked());
    EXPECT_EQ(clicks, 1);
    // Reopening copies the button's new checked state onto the entry before the second trigger
    // turns it off again.
    Open();
    EXPECT_TRUE(w->mnuPopupShowButtonImages->isChecked());
    w->mnuPopupShowButtonImages->trigger();
    EXPECT_FALSE(w->btnShowButtonImages->isChecked());
    EXPECT_EQ(clicks, 2);
}

// Overlay text makes a text image in the overlay reference and leaves the active overlay alone,
// and the reverse holds for the active entry. Cancel keeps what is there.
TEST_F(TouchPanelHandlersMenu, TextEntriesEditTheOverlaysAndTheTextImage) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 80, 40));
    Focus(button);
    Open();
    AnswerText(QStringLiteral("Play"));
    w->mnuPopupEditButtonOverlayText->trigger();
    // The cast proves the overlay is a text image made by the dialog, not merely that some image
    // was set.
    auto* overlay = qobject_cast<TTouchPanelTextImage*>(button->GetObjectReference(ort_OverlayImage));
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->GetText(), QStringLiteral("Play"));
    EXPECT_EQ(button->GetObjectReference(ort_OverlayActiveImage), nullptr);
    AnswerText(QStringLiteral("Playing"));
    w->mnuPopupEditButtonOverlayActiveText->trigger();
    auto* active = qobject_cast<TTouchPanelTextImage*>(button->GetObjectReference(ort_OverlayActiveImage));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->GetText(), QStringLiteral("Playing"));
    EXPECT_EQ(button->GetObjectReference(ort_OverlayImage), overlay);
    // Two dialogs were answered, one per triggered entry.
    EXPECT_EQ(mScript.Runs, 2);
    // Cancel keeps the overlay.
    mScript.Text = [](TfrmTextImage& d) { Click(&d, "btnCancel"); };
    w->mnuPopupEditButtonOverlayText->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_OverlayImage), overlay);

    TTouchPanelTextImage* text = Doc()->AddNewTextImage();
    text->SetText(QStringLiteral("Hello"));
    text->GenerateImage();
    // A static image showing a text image is what makes Edit text... visible.
    TTouchPanelStaticImage* image = page->AddNewStaticImage(text);
    image->SetPosition(QPoint(100, 100));
    Focus(image);
    Open();
    ASSERT_TRUE(w->mnuPopupEditTextImage->isVisible());
    AnswerText(QStringLiteral("Goodbye"));
    w->mnuPopupEditTextImage->trigger();
    // Only the text shown is checked: the edit may keep the same text image object or put a new
    // one in its place.
    auto* shown = qobject_cast<TTouchPanelTextImage*>(image->GetImage());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetText(), QStringLiteral("Goodbye"));
}

// Two containers share one applet. Converting the second gives it a new applet of the same class,
// so the document's applet count grows by one and the first container keeps the shared applet. The
// applet property frame already open for the second container then shows the new applet.
TEST_F(TouchPanelHandlersMenu, ConvertAppletGivesTheContainerANewAppletAndTheOpenEditorGetsIt) {
    TTouchPanelAppletContainer* first = AddApplet(TPageTestAppletA::StaticClass(), QRect(10, 10, 60, 40));
    TTouchPanelApplet* shared = first->GetApplet();
    TTouchPanelAppletContainer* second = page->AddNewAppletContainer(shared);
    second->SetBounds(QRect(100, 10, 60, 40));
    MaintainUndo();
    Focus(second);
    // The frame opened on focusing the second container, of the test frame type for applet class
    // A. It starts on the shared applet.
    auto* frame = qobject_cast<TPageTestFrameA*>(w->AppletPropertyFrame());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetApplet(), shared);
    const int applets = Doc()->GetAppletCount();
    Open();
    w->mnuPopupConvertAppletNewInstance->trigger();
    TTouchPanelApplet* made = second->GetApplet();
    ASSERT_TRUE(made);
    EXPECT_NE(made, shared);
    EXPECT_EQ(made->GetClass(), shared->GetClass());
    EXPECT_EQ(Doc()->GetAppletCount(), applets + 1);
    EXPECT_EQ(first->GetApplet(), shared);
    EXPECT_EQ(frame->GetApplet(), made);
    EXPECT_EQ(frame->GetAppletContainer(), second);
}

// --- "Jump to..." ------------------------------------------------------------------------------------

class TouchPanelHandlersJumpFixture : public TouchPanelHandlersFixture {
protected:
    // Pages Home (the home page), A, B and C are created, and B is selected. The button is added
    // to B and focused, so the Jump menu lists the pages other than the current one.
    void SetUp() override {
        TouchPanelHandlersFixture::SetUp();
        home = page;
        home->SetName(QStringLiteral("Home"));
        home->SetHomePage(true);
        a = AddPage(QStringLiteral("A"));
        b = AddPage(QStringLiteral("B"));
        c = AddPage(QStringLiteral("C"));
        // page is reassigned as well, so that AddButton places the button on B.
        w->SelectObject(b);
        page = b;
        button = AddButton(QRect(10, 10, 40, 30));
        Focus(button);
    }
    TTouchPanelPage *home = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
    TTouchPanelButton* button = nullptr;
};
using TouchPanelHandlersJumpMenu = TouchPanelHandlersJumpFixture;

// Seen from B, the menu lists Home page, Previous page and New page..., then the other pages that
// are neither the current page nor a home page.
TEST_F(TouchPanelHandlersJumpMenu, OffersHomePreviousNewAndTheOtherPagesChecked) {
    Open();
    EXPECT_EQ(JumpCaptions(), (QStringList{"Home page", "Previous page", "New page...", "-", "A", "C"}));
    EXPECT_TRUE(w->mnuPopupButtonJumpTo->menuAction()->isEnabled());
    struct Row {
        const char* name;
        int tavexClass;
        TTouchPanelPage* shortPress;
        QStringList checked;
    };
    // Per row, the test expects class 30 to check Home page and 31 to check Previous page. A short
    // press to a page checks that page's entry, while one to the home page checks Home page. The
    // class and the short press are checked independently, as the second row shows.
    const Row rows[] = {
        {"nothing", 0, nullptr, {}},
        {"home page class, A pressed", 30, a, {"Home page", "A"}},
        {"previous page class", 31, nullptr, {"Previous page"}},
        {"short press on the home page", 0, home, {"Home page"}},
        {"short press on C", 5, c, {"C"}},
    };
    // The check states are set while the menu is built, so each row reopens it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        button->SetTavexButtonClass(row.tavexClass);
        button->SetObjectReference(ort_ShortPress, row.shortPress);
        Open();
        QStringList checked;
        for (QAction* entry : w->mnuPopupButtonJumpTo->actions())
            if (entry->isChecked()) checked << entry->text();
        EXPECT_EQ(checked, row.checked);
    }
}

// The menu is rebuilt at each opening. The QPointer turning null shows that the old entries are
// deleted rather than kept. The new caption doubles the ampersand so that Qt shows it as text and
// not as a mnemonic.
TEST_F(TouchPanelHandlersJumpMenu, RebuiltAtEachOpeningItsOldEntriesFreed) {
    Open();
    QPointer<QAction> old = Jump(QStringLiteral("A"));
    ASSERT_TRUE(old);
    a->SetName(QStringLiteral("A & B"));
    Open();
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(JumpCaptions(), (QStringList{"Home page", "Previous page", "New page...", "-", "A && B", "C"}));
}

// On the home page the Home page and Previous page entries are left out and the list shows every
// non-home page, B included.
TEST_F(TouchPanelHandlersJumpMenu, OnTheHomePageItStartsWithNewPageAndNeverListsHomePages) {
    w->SelectObject(home);
    page = home;
    TTouchPanelButton* onHome = AddButton(QRect(10, 10, 40, 30));
    Focus(onHome);
    Open();
    EXPECT_EQ(JumpCaptions(), (QStringList{"New page...", "-", "A", "B", "C"}));
}

// Without a home page, Home page is still offered but left unchecked, and the former home page is
// listed as an ordinary page named "Home".
TEST_F(TouchPanelHandlersJumpMenu, WithoutAHomePageHomeIsOfferedUnchecked) {
    home->SetHomePage(false);
    ASSERT_EQ(Doc()->GetHomePage(), nullptr);
    button->SetObjectReference(ort_ShortPress, a);
    Open();
    EXPECT_EQ(JumpCaptions(), (QStringList{"Home page", "Previous page", "New page...", "-", "Home", "A", "C"}));
    EXPECT_FALSE(Jump(QStringLiteral("Home page"))->isChecked());
    EXPECT_TRUE(Jump(QStringLiteral("A"))->isChecked());
    // A new page then starts without a background.
    Jump(QStringLiteral("New page..."))->trigger();
    auto* added = qobject_cast<TTouchPanelPage*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetItemCount(), 0);
}

// Home page and Previous page set the button's class to 30 and 31. A page entry sets the short
// press instead.
TEST_F(TouchPanelHandlersJumpMenu, EntriesSetTheClassOrTheShortPress) {
    Open();
    Jump(QStringLiteral("Home page"))->trigger();
    EXPECT_EQ(button->GetTavexButtonClass(), 30);
    Open();
    Jump(QStringLiteral("Previous page"))->trigger();
    EXPECT_EQ(button->GetTavexButtonClass(), 31);
    Open();
    Jump(QStringLiteral("C"))->trigger();
    EXPECT_EQ(button->GetObjectReference(ort_ShortPress), c);
}

// New page... adds one page, makes it the short press, selects it in the page designer panel and
// gives it a background using the home page's picture. It then starts editing the new page's
// caption in the resource list.
TEST_F(TouchPanelHandlersJumpMenu, NewPageBecomesTheShortPressIsSelectedWithTheHomeBackgroundAndRenamed) {
    TTouchPanelImage* picture = Doc()->AddNewImage();
    picture->SetGraphic(SolidImage(Doc()->GetLogicalDisplayWidth(), Doc()->GetLogicalDisplayHeight(), 0x336699));
    home->AddNewStaticImage(picture);
    ASSERT_TRUE(home->GetBackground());
    const int pages = Doc()->GetPageCount();
    Open();
    Jump(QStringLiteral("New page..."))->trigger();
    EXPECT_EQ(Doc()->GetPageCount(), pages + 1);
    auto* added = qobject_cast<TTouchPanelPage*>(button->GetObjectReference(ort_ShortPress));
    ASSERT_TRUE(added);
    EXPECT_EQ(w->GetSelectedObject(), added);
    EXPECT_EQ(w->PropertiesPanel(), TfrmTouchPanel::PageDesigner);
    ASSERT_TRUE(added->GetBackground());
    EXPECT_EQ(added->GetBackground()->GetImage(), picture);
    EXPECT_TRUE(w->ListViewResources->Editing()) << "its caption is being edited";
}

// --- actions, hand cursor, paste marker ----------------------------------------------------------

TEST_F(TouchPanelHandlersActions, AlignmentGroupingAndMovesFollowTheSelectionAndFocus) {
    TTouchPanelButton* one = AddButton(QRect(12, 12, 40, 32));
    TTouchPanelButton* two = AddButton(QRect(80, 10, 40, 30));
    TTouchPanelPageItemGroup* group = page->AddNewGroup();
    group->SetBounds(QRect(10, 100, 40, 30));
    MaintainUndo();
    Settle();
    const QList<QAction*> aligns = {w->ActionAlignHorizLeft,  w->ActionAlignHorizCenter, w->ActionAlignHorizRight,
                                    w->ActionAlignHorizEqualSpace, w->ActionAlignVertTop, w->ActionAlignVertCenter,
                                    w->ActionAlignVertBottom, w->ActionAlignVertEqualSpace};
    const QList<QAction*> moves = {w->ActionMoveLeft, w->ActionMoveRight, w->ActionMoveUp, w->ActionMoveDown};
    // True when every action's enabled state equals Enabled, and also true for an empty list.
    const auto all = [](const QList<QAction*>& Actions, bool Enabled) {
        return std::all_of(Actions.begin(), Actions.end(), [&](QAction* a) { return a->isEnabled() == Enabled; });
    };
    // Actions are refreshed every 100 ms while the window is shown. The end of the test checks
    // that hiding stops this.
    EXPECT_TRUE(w->TimerActionListUpdate->isActive());
    EXPECT_EQ(w->TimerActionListUpdate->interval(), 100);

    // With the page box focused and no item focused, the alignment menu stays enabled but every
    // alignment, grouping and move entry is off, and Ungroup is hidden.
    FocusPageBox();
    w->ActionListUpdate();
    EXPECT_TRUE(w->mnuAlignment->isEnabled());
    EXPECT_TRUE(all(aligns, false));
    EXPECT_FALSE(w->ActionAlignHorizPageCenter->isEnabled());
    EXPECT_FALSE(w->ActionGroupItems->isEnabled());
    EXPECT_FALSE(w->ActionUngroupItems->isVisible());
    EXPECT_TRUE(all(moves, false));

    // A press on an item focuses it: the update follows at once.
    MouseClick(Ctrl(one), QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->ActionAlignHorizPageCenter->isEnabled());
    EXPECT_TRUE(w->ActionAlignVertPageCenter->isEnabled());
    EXPECT_TRUE(all(aligns, false));
    EXPECT_TRUE(all(moves, true));
    EXPECT_EQ(w->ActionMoveLeft->shortcut(), QKeySequence(Qt::Key_Left));
    EXPECT_EQ(w->ActionMoveDown->shortcut(), QKeySequence(Qt::Key_Down));
    // Shift adds the second button to the selection. Two selected items enable every alignment and
    // Group items.
    MouseClick(Ctrl(two), QPoint(5, 5), Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(all(aligns, true));
    EXPECT_TRUE(w->ActionGroupItems->isEnabled());

    // The arrows keep moving the focused item.
    MouseClick(Ctrl(one), QPoint(5, 5));
    FocusPageBox();
    const QPoint before = one->GetPosition();
    MaintainUndo();
    // The document is marked saved first, so the change caused by the move can be seen.
    Doc()->SetNeedsSaving(false);
    QTest::keyClick(w->PageBox, Qt::Key_Right);
    // One arrow press moves the item by exactly one grid step.
    EXPECT_EQ(one->GetPosition(), before + QPoint(w->GetGridSize(), 0));
    // The temporary group that measures the move is no change: undoing the
    // move leaves the document as saved.
    EXPECT_TRUE(Doc()->NeedsSaving());
    MaintainUndo();
    // Undo restores the position and the saved state, so nothing else changed in the document.
    Undo->Revert();
    EXPECT_EQ(one->GetPosition(), before);
    EXPECT_FALSE(Doc()->NeedsSaving());
    MaintainUndo();
    Redo->Revert();
    EXPECT_EQ(one->GetPosition(), before + QPoint(w->GetGridSize(), 0));

    // A focused group shows the Ungroup entry and enables it.
    Focus(group);
    w->ActionListUpdate();
    EXPECT_TRUE(w->ActionUngroupItems->isVisible());
    EXPECT_TRUE(w->ActionUngroupItems->isEnabled());

    // The focus elsewhere, or another panel: the arrows move nothing.
    w->ListViewResources->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(all(moves, false));
    // Selecting the settings shows another panel, where the moves and the alignment menu are off.
    w->SelectObject(Doc()->GetSettings());
    w->ActionListUpdate();
    EXPECT_TRUE(all(moves, false));
    EXPECT_FALSE(w->mnuAlignment->isEnabled());

    // Hiding the host stops the update timer.
    host->hide();
    EXPECT_FALSE(w->TimerActionListUpdate->isActive());
}

TEST_F(TouchPanelHandlersActions, CtrlOverABoxHoldingAPageShowsTheHand) {
    TTouchPanelButton* button = AddButton(QRect(10, 10, 40, 30));
    Focus(button);
    // An action box for the short press, placed on the page properties. The enter event makes the
    // window record it as the box under the mouse.
    auto* box = new TActionBox(w, abShortPress, w->PagePropertiesContent);
    box->setGeometry(0, 0, 200, 30);
    box->show();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(box, &enter);
    ASSERT_EQ(w->ActionBoxUnderMouse(), box);

    struct Row {
        const char* name;
        TTouchPanelStoredObject* object;
        bool ctrl;
        bool hand;
    };
    TTouchPanelPage* other = qobject_cast<TTouchPanelPage*>(Doc()->AddNewPage());
    TTouchPanelMacro* macro = Doc()->AddNewMacro();
    TTouchPanelSound* sound = Doc()->AddNewSound();
    // The hand appears only with Ctrl held while the short press holds a page or a macro. A sound,
    // no reference, or no Ctrl leave the arrow.
    const Row rows[] = {
        {"page, Ctrl", other, true, true},     {"page, no Ctrl", other, false, false},
        {"macro, Ctrl", macro, true, true},    {"sound, Ctrl", sound, true, false},
        {"nothing, Ctrl", nullptr, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        button->SetObjectReference(ort_ShortPress, row.object);
        // The key events change QGuiApplication::keyboardModifiers(), which is asserted before
        // each update so that a row cannot pass on a stale modifier.
        if (row.ctrl)
            QTest::keyPress(w->PageBox, Qt::Key_Control, Qt::ControlModifier);
        else
            QTest::keyRelease(w->PageBox, Qt::Key_Control);
        ASSERT_EQ(bool(QGuiApplication::keyboardModifiers() & Qt::ControlModifier), row.ctrl);
        w->ActionListUpdate();
        EXPECT_EQ(box->cursor().shape(), row.hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // The box's automatic drag is on exactly when the hand is not shown.
        EXPECT_EQ(box->AutomaticDrag(), !row.hand);
    }
    // Ctrl let go: the update follows the key at once.
    button->SetObjectReference(ort_ShortPress, other);
    // No ActionListUpdate here: pressing and releasing Ctrl update the cursor by themselves.
    QTest::keyPress(w->PageBox, Qt::Key_Control, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->cursor().shape(), Qt::PointingHandCursor);
    QTest::keyRelease(w->PageBox, Qt::Key_Control);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TouchPanelHandlersActions, OnlyTheContextMenusPasteSetsThePasteMarker) {
    // A main window with the edit actions the context menu shows.
    TDesignerTestHost main;
    QAction* actions[4];
    const char* names[] = {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditDelete"};
    const char* captions[] = {"Cut", "Copy", "Paste", "Delete"};
    for (int i = 0; i < 4; ++i) {
        actions[i] = new QAction(QString::fromLatin1(captions[i]), &main);
        actions[i]->setObjectName(QString::fromLatin1(names[i]));
    }
    main.resize(900, 700);
    auto* window = new TPageTestWindow(&main);
    window->setGeometry(0, 0, 900, 700);
    main.show();
    // The document is cleared and its first page selected, so the context menu works on a page.
    window->TouchPanel()->Clear();
    window->SelectObject(window->TouchPanel()->GetPage(0));
    EXPECT_EQ(Captions(window->PopupMenuEdit).mid(0, 6),
              (QStringList{"Cut", "Copy", "Paste", "Apply properties", "-", "Delete"}));
    EXPECT_EQ(window->mnuPopupPaste, actions[2]);

    int pastes = 0;
    QObject::connect(actions[2], &QAction::triggered, [&pastes] { ++pastes; });
    // Opens the page context menu at a global point and clicks the entry's centre, waiting up to
    // 5000 ms for the menu to appear and close. The marker tests go through this real menu click.
    const auto choose = [&](QAction* Entry) {
        window->PageContextMenu(window->PageBox->mapToGlobal(QPoint(20, 20)));
        QMenu* menu = window->PopupMenuEdit;
        EXPECT_TRUE(testsupport::WaitFor([&] { return menu->isVisible(); }, 5000));
        const QPoint at = menu->actionGeometry(Entry).center();
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
        testsupport::WaitFor([&] { return !menu->isVisible(); }, 5000);
    };
    // The main window's own Paste (menu or short cut) leaves it.
    actions[2]->trigger();
    EXPECT_FALSE(window->ContextMenuPaste());
    // Choosing another entry, Copy, from the menu leaves it unset too.
    choose(actions[1]);
    EXPECT_FALSE(window->ContextMenuPaste());
    const int before = pastes;
    // Paste chosen in the menu sets the marker, fires the host's Paste exactly once and records
    // the point where the menu opened.
    choose(actions[2]);
    EXPECT_TRUE(window->ContextMenuPaste());
    EXPECT_EQ(pastes, before + 1);
    EXPECT_EQ(window->PopupMenuPoint(), window->PageBox->mapToGlobal(QPoint(20, 20)));
    // The document is marked saved before main and the window it owns are destroyed at the end of
    // the scope.
    window->TouchPanel()->SetNeedsSaving(false);
}
