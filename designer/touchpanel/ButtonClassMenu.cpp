/*
 * Provides the button-class menu entries and recursive walks over any QMenu tree handed in:
 * marking the default path to a button's class, refreshing captions for the open configuration,
 * and hiding classes the page's applets reject. Each walk handles a menu's own actions, then
 * recurses into any action that carries a submenu. MenuOf finds the menu that holds an action,
 * which SetNext needs to step to the entry after the one last assigned.
 */
#include "designer/touchpanel/ButtonClassMenu.h"

#include "model/ZDMHelpers.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelApplet.h"
#include "panelkit/TouchPanelPage.h"

#include <QMenu>

namespace zdm {

namespace {

// The macro-flag classes: group 0, ids 68 .. 99 for flags 0 .. 31.
constexpr int FirstMacroFlagClass = 68;
// 68 + 31 = 99, so a class id minus 68 gives the flag index: id 70 is flag 2.
constexpr int LastMacroFlagClass = 99;

QMenu* MenuOf(const QAction* Item) {
    // The first QMenu among the action's associated objects; null when the action sits in no menu.
    for (QObject* o : Item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(o)) return menu;
    return nullptr;
}

} // namespace

bool IsAppletButtonClass(const TButtonClass& ButtonClass) {
    // A class that is none never counts as an applet class, whatever its group field holds.
    if (ButtonClass.IsNone()) return false;
    return (ButtonClass.Group >= iPortClassGroup && ButtonClass.Group <= CBusLightingClassGroup) ||
           ButtonClass.Group == GenericAppletClassGroup;
}

void TButtonClassMenuItem::SetButtonClass(const TButtonClass& ButtonClass) {
    mButtonClass = ButtonClass;
    setText(ButtonClass.GetShortName());
}

void TNextButtonClassMenuItem::SetNext(TButtonClassMenuItem* CurrentItem) {
    // Hiding first means every early return leaves the entry hidden.
    setVisible(false);
    // When the "next" entry itself was chosen, NextItem keeps its old value, so repeated clicks
    // keep stepping forward from the last class given.
    if (!qobject_cast<TNextButtonClassMenuItem*>(CurrentItem)) NextItem = CurrentItem;
    if (!NextItem) return;
    QMenu* menu = MenuOf(NextItem);
    if (!menu) return;
    const QList<QAction*> entries = menu->actions();
    // indexOf gives −1 when NextItem is no longer in the menu, so i starts at 0 and the i > 0 test
    // ends the loop at once.
    for (qsizetype i = entries.indexOf(NextItem.data()) + 1; i > 0 && i < entries.size(); ++i) {
        // NextItem moves past every entry checked, separators and hidden entries included, so
        // after a copy it points at the class just offered.
        NextItem = entries[i];
        auto* entry = qobject_cast<TButtonClassMenuItem*>(entries[i]);
        if (!entry || !entry->isVisible()) continue;
        SetButtonClass(entry->mButtonClass);
        setText(entry->text());
        setVisible(true);
        return;
    }
}

bool MarkButtonClassDefault(QMenu* Menu, const TTouchPanelButton* Button) {
    if (!Menu) return false;
    QAction* defaultEntry = nullptr;
    const bool hasClass = Button && !Button->GetButtonClass().IsNone();
    for (QAction* entry : Menu->actions()) {
        bool isDefault = false;
        if (auto* item = qobject_cast<TButtonClassMenuItem*>(entry))
            isDefault = hasClass && item->mButtonClass == Button->GetButtonClass();
        else if (entry->menu())
            isDefault = MarkButtonClassDefault(entry->menu(), Button);
        // Only the first match becomes this menu's default, but the loop goes on, so later
        // submenus still get their own defaults set or cleared.
        if (isDefault && !defaultEntry) defaultEntry = entry;
    }
    // Passing null clears a default left over from a previous button.
    Menu->setDefaultAction(defaultEntry);
    return defaultEntry != nullptr;
}

QString GetButtonClassCaption(const TButtonClass& ButtonClass, const TTouchPanel* Configuration) {
    const int id = ButtonClass.ClassID;
    if (Configuration && ButtonClass.Group == TavexClassGroup && id >= FirstMacroFlagClass &&
        id <= LastMacroFlagClass) {
        if (const TTouchPanelMacroFlags* flags = Configuration->GetMacroFlags()) {
            const QString name = flags->GetFlagName(id - FirstMacroFlagClass);
            // An unnamed flag falls back to the class's short name.
            if (!name.isEmpty()) return QStringLiteral("Show \"") + name + u'"';
        }
    }
    return ButtonClass.GetShortName();
}

void UpdateButtonClassCaptions(QMenu* Menu, const TTouchPanel* Configuration) {
    if (!Menu) return;
    for (QAction* entry : Menu->actions()) {
        if (auto* item = qobject_cast<TButtonClassMenuItem*>(entry))
            item->setText(GetButtonClassCaption(item->mButtonClass, Configuration));
        if (entry->menu()) UpdateButtonClassCaptions(entry->menu(), Configuration);
    }
}

void HideIrrelevantButtonClasses(QMenu* Menu, const TTouchPanelPage* Page) {
    if (!Menu) return;
    QList<TTouchPanelPageItem*> containers;
    // Without a page there are no containers, so every class entry ends up visible.
    if (Page) Page->GetAllItemsByClass(&TTouchPanelAppletContainer::staticMetaObject, containers);
    for (QAction* entry : Menu->actions()) {
        auto* item = qobject_cast<TButtonClassMenuItem*>(entry);
        if (item && !qobject_cast<TNextButtonClassMenuItem*>(item)) {
            // Undecided until an applet answers; one "relevant" outweighs any "irrelevant".
            TTriState state = tristate_none;
            for (TTouchPanelPageItem* c : containers) {
                // The static cast relies on GetAllItemsByClass having returned only applet
                // containers.
                const TTouchPanelApplet* applet = static_cast<TTouchPanelAppletContainer*>(c)->GetApplet();
                if (!applet) continue;
                const TTriState answer = applet->ButtonClassRelevant(item->mButtonClass);
                if (answer == tristate_set)
                    state = tristate_set;
                else if (answer == tristate_clear && state == tristate_none)
                    state = tristate_clear;
            }
            // With no applets or no answers the state stays none, and the entry is shown.
            item->setVisible(state != tristate_clear);
        }
        if (entry->menu()) HideIrrelevantButtonClasses(entry->menu(), Page);
    }
}

} // namespace zdm
