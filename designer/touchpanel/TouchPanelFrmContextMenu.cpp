// The touch-panel designer window's page context menu: its entries in their
// order, their showing and enabling for the focused item or the page when the
// menu opens ("Jump to..." rebuilt each time), and their handlers; the update
// of the window's actions (Qt has no idle update: a 100 ms timer while the
// window is shown, and at once on focus, mouse and Ctrl changes); the marker
// of a paste chosen in the context menu.
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/imagetools/TextImageFrm.h"
#include "designer/touchpanel/TouchPanelActionBox.h"
#include "designer/touchpanel/TouchPanelFrm.h"

#include "model/ZDMObject.h"
#include "model/widgets/PopupListEx.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace zdm {

namespace {

// An event filter that hands the events to a function (which answers
// whether it took the event).
class TEventHook : public QObject {
public:
    // The hook becomes a child of Parent, so it is destroyed with it; the handler is moved into
    // the field and called for every event the hook is installed on.
    TEventHook(QObject* Parent, std::function<bool(QObject*, QEvent*)> Handler)
        : QObject(Parent), mHandler(std::move(Handler)) {}

protected:
    // Returning true here would swallow the event; both handlers in this file always return false,
    // so watched objects still get every event.
    bool eventFilter(QObject* Watched, QEvent* Event) override { return mHandler(Watched, Event); }

private:
    std::function<bool(QObject*, QEvent*)> mHandler;
};

// Looks the action up by object name among all the children of the host's main window, at any
// depth; the result is null when the host is not a QObject or no child has that name, so callers
// must allow for null.
QAction* HostAction(IDesignerHost* Host, const char* Name) {
    auto* main = dynamic_cast<QObject*>(Host);
    return main ? main->findChild<QAction*>(QString::fromLatin1(Name)) : nullptr;
}

// Ampersands of a page name stay ampersands in a menu entry.
QString MenuText(QString Text) { return Text.replace(u'&', QStringLiteral("&&")); }

} // namespace

// --- building ------------------------------------------------------------------------------------

void TfrmTouchPanel::BuildPageContextMenu() {
    // Gives back the same action, so naming can happen inside the assignment of a menu field.
    const auto named = [](QAction* Action, const char* Name) {
        Action->setObjectName(QString::fromLatin1(Name));
        return Action;
    };
    // The submenu is owned by PopupMenuEdit, and its menu action gets the name plus "Item"; for
    // example "mnuPopupButtonJumpTo" yields the action "mnuPopupButtonJumpToItem".
    const auto submenu = [this](const char* Name, const QString& Caption) {
        auto* menu = new QMenu(Caption, PopupMenuEdit);
        menu->setObjectName(QString::fromLatin1(Name));
        menu->menuAction()->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Item"));
        return menu;
    };
    // The new action is only parented to Menu, not added to it; the ordering pass below places it.
    // An empty hint leaves both tool tip and status tip unset.
    const auto entry = [](QMenu* Menu, const char* Name, const QString& Caption, const QString& Hint = {}) {
        QAction* a = new QAction(Caption, Menu);
        a->setObjectName(QString::fromLatin1(Name));
        if (!Hint.isEmpty()) {
            a->setToolTip(Hint);
            a->setStatusTip(Hint);
        }
        return a;
    };
    // Cut, Copy, Paste and Delete are the host window's own actions, so any of them may be null;
    // the add lambda and the enabling loops below skip null entries.
    IDesignerHost* host = Host();
    mnuPopupCut = HostAction(host, "ActionEditCut");
    mnuPopupCopy = HostAction(host, "ActionEditCopy");
    mnuPopupPaste = HostAction(host, "ActionEditPaste");
    mnuPopupDelete = HostAction(host, "ActionEditDelete");

    // The three "Clear" submenus.
    mnuPopupMenuButtonClear = submenu("mnuPopupMenuButtonClear", QStringLiteral("Clear"));
    // The position of a caption in this array is the tag stored in its entry, and that tag is
    // passed as the reference number to GetObjectReference and SetObjectReference, so the order
    // decides which reference each entry clears.
    const QString referenceNames[] = {
        QStringLiteral("Unpressed image"), QStringLiteral("Unpressed/active image"), QStringLiteral("Pressed image"),
        QStringLiteral("Overlay image"),   QStringLiteral("Overlay/active image"),
        QStringLiteral("Short press / primary action"), QStringLiteral("Long press action"),
        QStringLiteral("Release action"), QStringLiteral("Sound")};
    // The count 9 is the size of referenceNames; each tag from 0 to 8 is stored in the entry's
    // data.
    for (int tag = 0; tag < 9; ++tag) {
        QAction* a = mnuPopupMenuButtonClear->addAction(referenceNames[tag]);
        a->setObjectName(QStringLiteral("mnuPopupClearButton%1").arg(tag));
        a->setData(tag);
        // The lambda captures the entry so the shared handler can read its tag; for example the
        // "Long press action" entry carries 6.
        connect(a, &QAction::triggered, this, platform::Guard([this, a] { mnuPopupClearButtonClick(a); }));
    }
    mnuPopupMenuVolumeCtrlClear = submenu("mnuPopupMenuVolumeCtrlClear", QStringLiteral("Clear"));
    const QString volumeNames[] = {QStringLiteral("Frame image"), QStringLiteral("Slider/digit image")};
    // Tag 0 means the frame image and tag 1 the slider image, both in mnuPopupClearVolumeCtrlClick
    // and in PopupMenuEditPopup, which also relies on the entries staying in this order.
    for (int tag = 0; tag < 2; ++tag) {
        QAction* a = mnuPopupMenuVolumeCtrlClear->addAction(volumeNames[tag]);
        a->setObjectName(tag == 0 ? QStringLiteral("mnuPopupClearFrameImage") : QStringLiteral("mnuPopupClearSliderImage"));
        a->setData(tag);
        connect(a, &QAction::triggered, this, platform::Guard([this, a] { mnuPopupClearVolumeCtrlClick(a); }));
    }
    mnuPopupMenuPageClear = submenu("mnuPopupMenuPageClear", QStringLiteral("Clear"));
    // Both page Clear entries are kept in fields so PopupMenuEditPopup can enable them by the
    // page's load action and load sound.
    mnuPopupMenuLoadActionClear = named(mnuPopupMenuPageClear->addAction(QStringLiteral("Load action")),
                                        "mnuPopupMenuLoadActionClear");
    connect(mnuPopupMenuLoadActionClear, &QAction::triggered, this,
            platform::Guard(this, &TfrmTouchPanel::mnuPopupMenuLoadActionClearClick));
    mnuPopupClearLoadSound =
        named(mnuPopupMenuPageClear->addAction(QStringLiteral("Load sound")), "mnuPopupClearLoadSound");
    connect(mnuPopupClearLoadSound, &QAction::triggered, this,
            platform::Guard(this, &TfrmTouchPanel::mnuPopupClearLoadSoundClick));

    // The entries for buttons, text images and applets.
    mnuPopupEditButtonOverlayText =
        entry(PopupMenuEdit, "mnuPopupEditButtonOverlayText", QStringLiteral("Edit text (overlay)..."));
    mnuPopupEditButtonOverlayActiveText =
        entry(PopupMenuEdit, "mnuPopupEditButtonOverlayActiveText", QStringLiteral("Edit text (overlay - active)..."));
    // Both overlay entries share one handler, which tells them apart by comparing the sender with
    // mnuPopupEditButtonOverlayActiveText.
    for (QAction* a : {mnuPopupEditButtonOverlayText, mnuPopupEditButtonOverlayActiveText})
        connect(a, &QAction::triggered, this, platform::Guard([this, a] { mnuPopupEditButtonOverlayTextClick(a); }));
    mnuPopupShowButtonImages = entry(PopupMenuEdit, "mnuPopupShowButtonImages", QStringLiteral("Show Images"));
    // Its check mark is copied from btnShowButtonImages each time the menu opens.
    mnuPopupShowButtonImages->setCheckable(true);
    connect(mnuPopupShowButtonImages, &QAction::triggered, this,
            platform::Guard(this, &TfrmTouchPanel::mnuPopupShowButtonImagesClick));
    mnuPopupEditTextImage = entry(PopupMenuEdit, "mnuPopupEditTextImage", QStringLiteral("Edit text..."));
    connect(mnuPopupEditTextImage, &QAction::triggered, this,
            platform::Guard(this, &TfrmTouchPanel::mnuPopupEditTextImageClick));
    mnuPopupConvertAppletNewInstance =
        entry(PopupMenuEdit, "mnuPopupConvertAppletNewInstance", QStringLiteral("Convert applet to new instance"),
              QStringLiteral("Converts the selected applet into a new instance which is separate from existing "
                             "applets of the same type."));
    connect(mnuPopupConvertAppletNewInstance, &QAction::triggered, this,
            platform::Guard(this, &TfrmTouchPanel::mnuPopupConvertAppletNewInstanceClick));
    // The "Jump to..." submenu stays empty here; PopupMenuEditPopup refills it for the focused
    // button each time.
    mnuPopupButtonJumpTo = submenu("mnuPopupButtonJumpTo", QStringLiteral("Jump to..."));

    // The order of the entries: the body's entries are taken out and put back in place.
    const QList<QAction*> existing = PopupMenuEdit->actions();
    for (QAction* a : existing) {
        PopupMenuEdit->removeAction(a);
        if (a->isSeparator()) delete a;
    }
    // Null actions are skipped, so a host lacking one of the edit actions just leaves a gap in the
    // menu rather than a null entry.
    const auto add = [this](QAction* Action) {
        if (Action) PopupMenuEdit->addAction(Action);
    };
    add(mnuPopupCut);
    add(mnuPopupCopy);
    add(mnuPopupPaste);
    add(mnuPopupApplyProperties);
    PopupMenuEdit->addSeparator();
    add(mnuPopupDelete);
    add(mnuPopupMenuButtonClear->menuAction());
    add(mnuPopupMenuVolumeCtrlClear->menuAction());
    add(mnuPopupMenuPageClear->menuAction());
    PopupMenuEdit->addSeparator();
    add(mnuPopupCreateApplet);
    add(mnuPopupCreateButton);
    add(mnuPopupCreateVolumeCtrl);
    add(mnuPopupCreateTextImage);
    PopupMenuEdit->addSeparator();
    add(mnuPopupEditButtonOverlayText);
    add(mnuPopupEditButtonOverlayActiveText);
    add(mnuPopupShowButtonImages);
    add(mnuPopupEditTextImage);
    add(mnuPopupConvertAppletNewInstance);
    PopupMenuEdit->addSeparator();
    add(ActionGroupItems);
    add(ActionUngroupItems);
    add(mnuAlignment->menuAction());
    add(mnuPopupButtonClass->menuAction());
    add(mnuPopupButtonJumpTo->menuAction());
    // PopupMenuEditPopup runs before every showing of the menu, so visibility and enabling always
    // follow the current focus.
    connect(PopupMenuEdit, &QMenu::aboutToShow, this, platform::Guard(this, &TfrmTouchPanel::PopupMenuEditPopup));

    // The window's own events: showing starts the update, hiding stops it;
    // the popup forwarding names the entry chosen before it runs.
    InstallPopupListEx();
    // The timer belongs to the window and calls ActionListUpdate every 100 ms, but only between
    // the window's Show and Hide events.
    TimerActionListUpdate = new QTimer(this);
    TimerActionListUpdate->setObjectName(QStringLiteral("TimerActionListUpdate"));
    TimerActionListUpdate->setInterval(100);
    connect(TimerActionListUpdate, &QTimer::timeout, this, platform::Guard(this, &TfrmTouchPanel::ActionListUpdate));
    // Only events sent to the window itself count. Show also updates at once, so the actions are
    // right before the first 100 ms tick.
    auto* windowHook = new TEventHook(this, [this](QObject* Watched, QEvent* Event) {
        if (Watched != this) return false;
        // The switch works on an int because PopupCommandEvent is a custom event number rather
        // than a named QEvent::Type value.
        switch (int(Event->type())) {
        case QEvent::Show:
            TimerActionListUpdate->start();
            platform::Guarded([this] { ActionListUpdate(); });
            break;
        case QEvent::Hide:
            TimerActionListUpdate->stop();
            break;
        // The marker is set only when the forwarded item is the context menu's Paste and that
        // action exists at all.
        case PopupCommandEvent:
            // Only the context menu's Paste; the paste clears the marker.
            if (static_cast<TPopupCommandEvent*>(Event)->Item() == mnuPopupPaste && mnuPopupPaste)
                mContextMenuPaste = true;
            break;
        default:
            break;
        }
        // The window still gets its own Show, Hide and command events.
        return false;
    });
    windowHook->setObjectName(QStringLiteral("ActionListWindowHook"));
    installEventFilter(windowHook);
    // Focus, selection (mouse) and Ctrl changes update at once: a key about
    // to be matched against the short cuts first, the others right after
    // the event has done its work.
    connect(qApp, &QApplication::focusChanged, this, platform::Guard([this](QWidget*, QWidget*) {
                if (isVisible()) ActionListUpdate();
            }));
    // The queued call holds a QPointer, so if the window is gone by the time it runs, nothing is
    // called.
    QPointer<TfrmTouchPanel> self(this);
    // later posts the update to the event loop, so it runs after the current key or mouse event
    // has done its work; for example a click that changes the selection is reflected in Group,
    // Delete and alignment.
    const auto later = [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self && self->isVisible()) platform::Guarded([&] { self->ActionListUpdate(); });
            },
            Qt::QueuedConnection);
    };
    // Installed on qApp, this filter sees the events of every object in the application, so each
    // case limits itself to this window.
    auto* applicationHook = new TEventHook(this, [this, later](QObject* Watched, QEvent* Event) {
        switch (Event->type()) {
        // ShortcutOverride arrives before a key is matched against the short cuts, so updating
        // here gives the arrow-key move actions their current enabling and keys before PageBox's
        // key is matched.
        case QEvent::ShortcutOverride:
            if (Watched == PageBox && isVisible()) platform::Guarded([this] { ActionListUpdate(); });
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // Ctrl being pressed or released changes the link cursor over action boxes, computed
            // in step 3 of ActionListUpdate.
            if (static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Control && isVisible()) later();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            // Only mouse events on widgets inside this window lead to an update.
            if (isVisible() && Watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(Watched))) later();
            break;
        default:
            break;
        }
        return false;
    });
    applicationHook->setObjectName(QStringLiteral("ActionListApplicationHook"));
    qApp->installEventFilter(applicationHook);
}

// Stops the timer, drops the focusChanged connection and deletes both hooks, so neither the timer
// nor any event reaches the window while it is being taken apart.
void TfrmTouchPanel::EndActionListUpdate() {
    // Nothing may call into the window while its parts go.
    if (TimerActionListUpdate) TimerActionListUpdate->stop();
    // A null slot removes every connection from qApp's focusChanged to this window.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    for (const char* name : {"ActionListWindowHook", "ActionListApplicationHook"})
        delete findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// --- opening ---------------------------------------------------------------------------------------

void TfrmTouchPanel::PopupMenuEditPopup() {
    // Everything that depends on the focused item is hidden first, then shown again by the item's
    // type; the branches are tried in order and only the first match applies.
    TTouchPanelPageItem* item = GetFocusedItem();
    TTouchPanelPage* page = GetSelectedPage();
    // 1
    for (QMenu* menu : {mnuPopupMenuButtonClear, mnuPopupMenuVolumeCtrlClear, mnuPopupMenuPageClear,
                        mnuPopupButtonJumpTo, mnuPopupButtonClass})
        menu->menuAction()->setVisible(false);
    for (QAction* a : {mnuPopupShowButtonImages, mnuPopupEditButtonOverlayText, mnuPopupEditButtonOverlayActiveText,
                       mnuPopupEditTextImage, mnuPopupConvertAppletNewInstance, mnuPopupCreateTextImage,
                       mnuPopupCreateButton, mnuPopupCreateVolumeCtrl, mnuPopupCreateApplet, mnuPopupApplyProperties})
        a->setVisible(false);
    // Set when nothing is focused or when the focused item is the page's background image, so both
    // give the page's own entries.
    bool pageContext = false;

    if (auto* button = qobject_cast<TTouchPanelButton*>(item)) {
        // 2
        mnuPopupMenuButtonClear->menuAction()->setVisible(true);
        mnuPopupShowButtonImages->setVisible(true);
        // The check mirrors the toolbar button, which holds the real state.
        mnuPopupShowButtonImages->setChecked(btnShowButtonImages->isChecked());
        mnuPopupEditButtonOverlayText->setVisible(true);
        mnuPopupEditButtonOverlayActiveText->setVisible(true);
        // Each Clear entry is enabled only when the button has a reference at its tag; for example
        // a button without a sound gets a greyed "Sound" (tag 8).
        for (QAction* a : mnuPopupMenuButtonClear->actions())
            a->setEnabled(button->GetObjectReference(a->data().toInt()) != nullptr);
        // For a button, Delete and Cut are enabled here, whatever state they had.
        for (QAction* a : {mnuPopupDelete, mnuPopupCut})
            if (a) a->setEnabled(true);
        // "Jump to...": its old entries go.
        for (QAction* a : mnuPopupButtonJumpTo->actions()) {
            // Deleting each old entry also drops its connection to mnuJumpToPageClick.
            mnuPopupButtonJumpTo->removeAction(a);
            delete a;
        }
        // Tags: -1 home page, -2 previous page, -3 new page, and 0 or more is a page's index in
        // the panel's full page list; mnuJumpToPageClick decodes the same values.
        const auto jump = [this](const QString& Caption, int Tag, bool Checked) {
            QAction* a = mnuPopupButtonJumpTo->addAction(Caption);
            a->setData(Tag);
            a->setCheckable(true);
            a->setChecked(Checked);
            connect(a, &QAction::triggered, this, platform::Guard([this, a] { mnuJumpToPageClick(a); }));
        };
        TTouchPanelStoredObject* shortPress = button->GetObjectReference(ort_ShortPress);
        const int tavexClass = button->GetTavexButtonClass();
        // Home and Previous are offered only when a page is selected and it is not itself the home
        // page.
        if (page && !page->GetHomePage()) {
            // A panel need not have a home page: then the entry is not checked.
            TTouchPanelPageBase* home = mTouchPanel->GetHomePage();
            // Home is checked either by the home-page button class or by a short press that
            // already points at the home page.
            const bool toHome = tavexClass == TTouchPanelButton::HomePageClass ||
                                (home && shortPress == home);
            jump(QStringLiteral("Home page"), -1, toHome);
            jump(QStringLiteral("Previous page"), -2, tavexClass == TTouchPanelButton::PreviousPageClass);
        }
        jump(QStringLiteral("New page..."), -3, false);
        mnuPopupButtonJumpTo->addSeparator();
        // The current page, the home page and entries that are not TTouchPanelPage are skipped,
        // yet tags keep the full index; with page 0 home, 1 current and 2 another, only one entry
        // appears, tagged 2.
        for (int i = 0; i < mTouchPanel->GetPageCount(); ++i) {
            auto* target = qobject_cast<TTouchPanelPage*>(mTouchPanel->GetPage(i));
            if (!target || target == page || target->GetHomePage()) continue;
            jump(MenuText(target->GetName()), i, shortPress == target);
        }
        mnuPopupButtonJumpTo->menuAction()->setVisible(true);
        mnuPopupButtonJumpTo->menuAction()->setEnabled(!mnuPopupButtonJumpTo->actions().isEmpty());
        // The class menu, prepared for this button.
        mnuPopupButtonClass->menuAction()->setVisible(true);
        MarkButtonClassDefault(mnuPopupButtonClass, button);
        UpdateButtonClassCaptions(mnuPopupButtonClass, mTouchPanel.get());
        HideIrrelevantButtonClasses(mnuPopupButtonClass, page);
        // If the class submenu had become the menu's default action, the default is cleared, so it
        // is not shown as the default entry.
        if (PopupMenuEdit->defaultAction() == mnuPopupButtonClass->menuAction()) PopupMenuEdit->setDefaultAction(nullptr);
    } else if (auto* volume = qobject_cast<TTouchPanelVolumeCtrl*>(item)) {
        // 3
        mnuPopupMenuVolumeCtrlClear->menuAction()->setVisible(true);
        // Entries are taken by position: 0 is the frame image, 1 the slider image, as they were
        // added while building.
        const QList<QAction*> entries = mnuPopupMenuVolumeCtrlClear->actions();
        entries[0]->setEnabled(volume->GetFrameImage() != nullptr);
        entries[1]->setEnabled(volume->GetSliderImage() != nullptr);
    } else if (qobject_cast<TTouchPanelPageItemGroup*>(item)) {
        // 4: nothing more.
    } else if (auto* image = qobject_cast<TTouchPanelStaticImage*>(item)) {
        // 5
        if (qobject_cast<TTouchPanelTextImage*>(image->GetImage()))
            mnuPopupEditTextImage->setVisible(true);
        else
            pageContext = page && page->GetBackground() == image;
    } else if (qobject_cast<TTouchPanelAppletContainer*>(item)) {
        // 6
        mnuPopupConvertAppletNewInstance->setVisible(true);
    } else if (!item) {
        // 7
        pageContext = true;
    }
    // 8
    if (item) {
        // Apply properties is shown for any focused item, but enabled only when the clipboard
        // holds a page item.
        mnuPopupApplyProperties->setVisible(true);
        mnuPopupApplyProperties->setEnabled(qobject_cast<TTouchPanelPageItem*>(GetClipboardObject()) != nullptr);
    }
    // 9
    if (pageContext) {
        // Each page Clear entry is enabled only when the selected page has that load action or
        // load sound.
        mnuPopupMenuPageClear->menuAction()->setVisible(true);
        mnuPopupMenuLoadActionClear->setEnabled(page && page->GetOnLoadAction());
        mnuPopupClearLoadSound->setEnabled(page && page->GetOnLoadSound());
        for (QAction* a : {mnuPopupCreateTextImage, mnuPopupCreateButton, mnuPopupCreateVolumeCtrl, mnuPopupCreateApplet})
            a->setVisible(true);
    }
}

// --- handlers --------------------------------------------------------------------------------------

void TfrmTouchPanel::mnuPopupClearButtonClick(QAction* Sender) {
    // The button is looked up again at click time, and the entry's tag is used as the reference
    // number to clear.
    if (TTouchPanelButton* button = GetFocusedButton(); button && Sender)
        button->SetObjectReference(Sender->data().toInt(), nullptr);
}

void TfrmTouchPanel::mnuPopupClearVolumeCtrlClick(QAction* Sender) {
    TTouchPanelVolumeCtrl* volume = GetFocusedVolumeCtrl();
    if (!volume || !Sender) return;
    // Tag 0 clears the frame image; any other tag clears the slider image.
    if (Sender->data().toInt() == 0)
        volume->SetFrameImage(nullptr);
    else
        volume->SetSliderImage(nullptr);
}

void TfrmTouchPanel::mnuPopupMenuLoadActionClearClick() {
    if (TTouchPanelPage* page = GetSelectedPage()) page->SetOnLoadAction(nullptr);
}

void TfrmTouchPanel::mnuPopupClearLoadSoundClick() {
    if (TTouchPanelPage* page = GetSelectedPage()) page->SetOnLoadSound(nullptr);
}

// click() toggles the toolbar button and emits its signals, so the state lives in one place.
void TfrmTouchPanel::mnuPopupShowButtonImagesClick() {
    // The button's own click toggles it and runs its handler.
    btnShowButtonImages->click();
}

void TfrmTouchPanel::mnuPopupEditButtonOverlayTextClick(QAction* Sender) {
    TTouchPanelButton* button = GetFocusedButton();
    if (!button) return;
    // Any sender other than the active entry edits the plain overlay image.
    const int reference = Sender == mnuPopupEditButtonOverlayActiveText ? int(ort_OverlayActiveImage)
                                                                         : int(ort_OverlayImage);
    // The guard checks that the button still exists once the dialog returns, before the result is
    // stored.
    QPointer<TTouchPanelButton> guard(button);
    TfrmTextImage& dialog = TextImageDialog(this);
    TTouchPanelGraphic* result = dialog.Edit(button->GetImageReference(reference), mTouchPanel.get(), QString(), true);
    if (guard) guard->SetImageReference(reference, result);
}

void TfrmTouchPanel::mnuPopupEditTextImageClick() {
    EditStaticImageText(GetFocusedItem());
}

void TfrmTouchPanel::mnuPopupConvertAppletNewInstanceClick() {
    // Only a focused applet container with an applet can be converted; otherwise nothing happens.
    auto* container = qobject_cast<TTouchPanelAppletContainer*>(GetFocusedItem());
    TTouchPanelApplet* applet = container ? container->GetApplet() : nullptr;
    if (!applet) return;
    // When no new applet comes back, the container keeps its applet; otherwise the container and,
    // if present, the applet property editor switch to it.
    TTouchPanelApplet* copy = mTouchPanel->AddNewApplet(applet, false);
    if (!copy) return;
    container->SetApplet(copy);
    if (mAppletPropertyEditor) mAppletPropertyEditor->SetApplet(copy, container);
}

void TfrmTouchPanel::mnuJumpToPageClick(QAction* Sender) {
    TTouchPanelButton* button = GetFocusedButton();
    if (!button || !Sender) return;
    // Same tags as built in PopupMenuEditPopup: -1 and -2 set a button class, -3 makes a page, 0
    // or more names a page index.
    const int tag = Sender->data().toInt();
    switch (tag) {
    case -1:
        button->SetTavexButtonClass(TTouchPanelButton::HomePageClass);
        break;
    case -2:
        button->SetTavexButtonClass(TTouchPanelButton::PreviousPageClass);
        break;
    case -3: {
        // The button's short press points at the new page, which is selected before its background
        // is copied and its renaming starts.
        TTouchPanelPageBase* added = mTouchPanel->AddNewPage(nullptr, false);
        button->SetObjectReference(ort_ShortPress, added);
        SelectObject(added);
        // The new page starts with the home page's background, when there is one.
        auto* page = qobject_cast<TTouchPanelPage*>(added);
        auto* home = qobject_cast<TTouchPanelPage*>(mTouchPanel->GetHomePage());
        // The background is copied only for a non-home new page when the home page exists, differs
        // from it and has a background.
        if (page && !page->GetHomePage() && home && home != page)
            if (TTouchPanelStaticImage* background = home->GetBackground()) page->AddNewStaticImage(background);
        RenameSelectedObject();
        break;
    }
    default:
        // The tag is checked against the current page count, since the menu's indexes date from
        // when it opened.
        if (tag >= 0 && tag < mTouchPanel->GetPageCount())
            button->SetObjectReference(ort_ShortPress, mTouchPanel->GetPage(tag));
        break;
    }
}

// --- actions -------------------------------------------------------------------------------------

void TfrmTouchPanel::ActionListUpdate() {
    // Runs from the timer, on Show, and after focus, mouse and Ctrl changes, so it is cheap and
    // only sets state.
    const QList<QAction*> moves = {ActionMoveLeft, ActionMoveRight, ActionMoveUp, ActionMoveDown};
    // The alignment menu works only while the page designer panel is shown.
    mnuAlignment->setEnabled(mPropertiesPanel == PageDesigner);
    if (mPropertiesPanel == PageDesigner) {
        // 1
        const bool selection = !SelectedItems().isEmpty();
        TTouchPanelPageItem* focused = GetFocusedItem();
        // Alignment between items needs a selection; centring on the page needs a focused item.
        for (QAction* a : {ActionAlignHorizLeft, ActionAlignHorizCenter, ActionAlignHorizRight,
                           ActionAlignHorizEqualSpace, ActionAlignVertTop, ActionAlignVertCenter,
                           ActionAlignVertBottom, ActionAlignVertEqualSpace})
            a->setEnabled(selection);
        ActionAlignHorizPageCenter->setEnabled(focused != nullptr);
        ActionAlignVertPageCenter->setEnabled(focused != nullptr);
        const bool group = qobject_cast<TTouchPanelPageItemGroup*>(focused) != nullptr;
        // Ungroup is both shown and enabled only when the focused item is a group.
        ActionUngroupItems->setVisible(group);
        ActionUngroupItems->setEnabled(group);
        ActionGroupItems->setEnabled(selection);
        ActionDeleteItems->setEnabled(focused || selection);
        // Moving needs PageBox to hold focus and something to move; the arrow-key short cut is set
        // only when it differs, so a tick does not reset it each time.
        const bool moving = PageBox->hasFocus() && (focused || selection);
        const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
        for (int i = 0; i < 4; ++i) {
            moves[i]->setEnabled(moving);
            if (moving && moves[i]->shortcut() != QKeySequence(keys[i])) moves[i]->setShortcut(QKeySequence(keys[i]));
        }
    } else {
        // 2
        for (QAction* a : moves) a->setEnabled(false);
        ActionDeleteItems->setEnabled(false);
    }
    // 3: Ctrl over a box holding a page or macro makes a link of it.
    if (TActionBox* box = ActionBoxUnderMouse()) {
        TTouchPanelStoredObject* object = GetActionBoxObject(box);
        // The link cursor appears only while Ctrl is held and the box's object is a page or a
        // macro.
        const bool link = (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) &&
                          (qobject_cast<TTouchPanelPageBase*>(object) || qobject_cast<TTouchPanelMacro*>(object));
        SetActionBoxHandCursor(link);
    }
}

} // namespace zdm
