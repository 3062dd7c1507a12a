// The button-class menus of the two touch-panel designers (the button
// frame's class menu and the context menu's "Class" submenu, built alike at
// creation) and the assignment of a chosen class to the focused button.
#include "designer/touchpanel/ButtonClassMenu.h"
#include "designer/touchpanel/PNCFrm.h"

#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelApplet.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace zdm {

namespace {

// The entries of one menu tree, owned by the window.
class TClassMenuBuilder {
public:
    explicit TClassMenuBuilder(TfrmTouchPanel* Window) : mWindow(Window) {}

    // A class entry added to Menu (before Before, when given).
    TButtonClassMenuItem* Entry(QMenu* Menu, const TButtonClass& Class, QAction* Before = nullptr) {
        auto* item = new TButtonClassMenuItem(mWindow);
        item->SetButtonClass(Class);
        Connect(item);
        Menu->insertAction(Before, item);
        return item;
    }
    QMenu* Submenu(QMenu* Menu, const QString& Caption) {
        auto* sub = new QMenu(Caption, mWindow);
        Menu->addMenu(sub);
        return sub;
    }
    // Class id 0 is a separator; other classes need a short name.
    void ByEntryRule(QMenu* Menu, const TButtonClass& Class) {
        if (Class.ClassID == 0)
            Menu->addSeparator();
        else if (!Class.GetShortName().isEmpty())
            Entry(Menu, Class);
    }
    // Ids First..Last of a group by the entry rule, a separator before each id of Breaks.
    void Sequence(QMenu* Menu, TButtonClassGroup Group, int First, int Last, std::initializer_list<int> Breaks = {}) {
        for (int id = First; id <= Last; ++id) {
            if (std::find(Breaks.begin(), Breaks.end(), id) != Breaks.end()) Menu->addSeparator();
            ByEntryRule(Menu, TButtonClass(Group, uint8_t(id)));
        }
    }
    // One submenu per applet class with button classes, captioned by its name.
    void Applets(QMenu* Menu, const QList<TZDMObjectClass>& Classes, bool ShownOnly) {
        QMenu* applets = Submenu(Menu, QStringLiteral("Applets"));
        for (TZDMObjectClass c : Classes) {
            auto* plugin = dynamic_cast<const TTouchPanelPluginClass*>(c);
            if (!plugin || (ShownOnly && !plugin->ShowInDesigner())) continue;
            const TButtonClasses classes = plugin->GetButtonClasses();
            if (classes.isEmpty()) continue;
            QMenu* sub = Submenu(applets, c->GetClassName());
            for (const TButtonClass& bc : classes) ByEntryRule(sub, bc);
        }
    }
    void Connect(TButtonClassMenuItem* Item) {
        QObject::connect(Item, &QAction::triggered, mWindow,
                         platform::Guard([w = mWindow, Item] { w->mnuButtonClassClick(Item); }));
    }

private:
    TfrmTouchPanel* mWindow;
};

struct TPlacement {
    std::vector<std::pair<int, int>> Ranges;
    QMenu* Menu;
};

QMenu* PlaceOf(int ID, const std::vector<TPlacement>& Places) {
    for (const TPlacement& place : Places)
        for (auto [first, last] : place.Ranges)
            if (ID >= first && ID <= last) return place.Menu;
    return nullptr;
}

// The product's submenu: a separator, the given submenus, a second
// separator; the product's own classes go before the first separator.
struct TProductMenu {
    QMenu* Menu;
    QAction* FirstSeparator;
};

TProductMenu ProductMenu(TClassMenuBuilder& Build, QMenu* Menu, const QString& Caption,
                         std::initializer_list<QString> Submenus, QList<QMenu*>& Made) {
    QMenu* product = Build.Submenu(Menu, Caption);
    QAction* separator = product->addSeparator();
    for (const QString& name : Submenus) Made << Build.Submenu(product, name);
    product->addSeparator();
    return {product, separator};
}

} // namespace

void TfrmPNC::BuildButtonClassMenu(QMenu* Menu) {
    if (!Menu) return;
    TClassMenuBuilder build(this);
    // 1
    build.Entry(Menu, TButtonClass(TavexClassGroup, 0));
    // 2
    QList<QMenu*> subs;
    const TProductMenu tavex =
        ProductMenu(build, Menu, QStringLiteral("Tavex"),
                    {QStringLiteral("Source selects"), QStringLiteral("Presets"), QStringLiteral("Alarms"),
                     QStringLiteral("Macro flags")},
                    subs);
    // 3
    const std::vector<TPlacement> places = {
        {{{5, 12}, {40, 47}, {50, 50}}, subs[0]},
        {{{13, 18}, {60, 67}}, subs[1]},
        {{{19, 21}}, subs[2]},
        {{{68, 99}}, subs[3]},
        {{{1, 4}, {22, 23}, {28, 31}}, tavex.Menu},
    };
    for (int id = 1; id <= 99; ++id) {
        QMenu* place = PlaceOf(id, places);
        if (!place) continue;
        build.Entry(place, TButtonClass(TavexClassGroup, uint8_t(id)), place == tavex.Menu ? tavex.FirstSeparator : nullptr);
    }
    // 4
    Menu->addSeparator();
    build.Applets(Menu, GetAppletClasses(), true);
    // 5
    Menu->addSeparator();
    build.Sequence(build.Submenu(Menu, QStringLiteral("Transport")), TransportClassGroup, 1, 10);
    build.Sequence(build.Submenu(Menu, QStringLiteral("Numeric")), NumericClassGroup, 1, 18, {17});
    build.Sequence(build.Submenu(Menu, QStringLiteral("Cursor")), CursorClassGroup, 1, 10, {5, 7});
    build.Sequence(build.Submenu(Menu, QStringLiteral("System")), SystemClassGroup, 1, 11, {5});
    // 6
    Menu->addSeparator();
    auto* next = new TNextButtonClassMenuItem(this);
    build.Connect(next);
    Menu->addAction(next);
    // 7: one hint with two line breaks.
    const QString hint =
        QStringLiteral("Tavex button classes select built-in functions for the button which are often used\n"
                       "in combination with the zone selection to generate and respond to commands.\n"
                       "Other classes are for setting up button collections used with other equipment.");
    btnSelectButtonClass->setToolTip(hint);
    txtButtonClass->setToolTip(hint);
}

void TfrmVX_620MV_GUI::BuildButtonClassMenu(QMenu* Menu) {
    if (!Menu) return;
    TClassMenuBuilder build(this);
    // 1
    build.Entry(Menu, TButtonClass(TavexClassGroup, 0));
    // 2
    QList<QMenu*> subs;
    const TProductMenu gui = ProductMenu(build, Menu, QStringLiteral("VX-620MV GUI"),
                                         {QStringLiteral("Source selects"), QStringLiteral("Presets"),
                                          QStringLiteral("Outputs")},
                                         subs);
    // 3
    const std::vector<TPlacement> places = {
        {{{18, 33}, {69, 71}}, subs[0]},
        {{{46, 62}, {66, 66}, {76, 102}}, subs[1]},
        {{{34, 41}}, subs[2]},
        {{{1, 17}, {42, 45}, {63, 65}, {67, 68}, {72, 75}, {103, 107}}, gui.Menu},
    };
    for (int id = 1; id <= 107; ++id) {
        QMenu* place = PlaceOf(id, places);
        if (!place) continue;
        build.Entry(place, TButtonClass(VX620MVGUIClassGroup, uint8_t(id)), place == gui.Menu ? gui.FirstSeparator : nullptr);
    }
    // 4: every applet class with button classes, shown in designers or not.
    build.Applets(Menu, GetAppletClasses(), false);
}

void TfrmTouchPanel::mnuButtonClassClick(QAction* Sender) {
    auto* item = qobject_cast<TButtonClassMenuItem*>(Sender);
    TTouchPanelButton* button = GetFocusedButton();
    if (!item || !button) return;
    // The next-class entry changes its class below: the class is taken first.
    const TButtonClass chosen = item->mButtonClass;
    QPointer<TTouchPanelButton> guard(button);
    button->SetButtonClass(chosen);
    if (guard) WarnButtonClassSelection(guard);
    for (QMenu* menu : {PopupMenuButtonClass, mnuPopupButtonClass})
        for (QAction* a : menu->actions())
            if (auto* next = qobject_cast<TNextButtonClassMenuItem*>(a)) next->SetNext(item);
}

} // namespace zdm
