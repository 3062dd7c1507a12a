#pragma once
// The entries of the touch-panel designer's button-class menus and the
// operations that prepare such a menu before it opens: the default path to
// a button's class (bold), the captions for the open configuration (named
// macro flags) and the classes the page's applets declare irrelevant. The
// menus themselves are built by the concrete designers; these operations
// walk whatever QMenu tree they are given. GUI thread.
#include "model/ButtonClasses.h"

#include <QAction>
#include <QPointer>

class QMenu;
class TTouchPanel;
class TTouchPanelButton;
class TTouchPanelPage;

namespace zdm {

// A class of an applet's functions (groups 5 .. 19 and 28): a page change
// made by the button may unload the applet before it acts.
bool IsAppletButtonClass(const TButtonClass& ButtonClass);

// A menu entry that stands for one button class.
class TButtonClassMenuItem : public QAction {
    Q_OBJECT
public:
    explicit TButtonClassMenuItem(QObject* Parent) : QAction(Parent) {}
    // Stores the class and shows its short name.
    void SetButtonClass(const TButtonClass& ButtonClass);

    TButtonClass mButtonClass;
};

// The entry that offers the class after the one assigned last, so that a
// series of buttons gets consecutive classes with one click each.
class TNextButtonClassMenuItem : public TButtonClassMenuItem {
    Q_OBJECT
public:
    explicit TNextButtonClassMenuItem(QObject* Parent) : TButtonClassMenuItem(Parent) { setVisible(false); }
    // Hides the entry; unless CurrentItem is a next-item entry itself it
    // becomes NextItem; then the first visible class entry after NextItem in
    // NextItem's menu is copied into this entry, which shows again. Without
    // one the entry stays hidden.
    void SetNext(TButtonClassMenuItem* CurrentItem);

    QPointer<QAction> NextItem;
};

// Marks the entry of Button's class as its menu's default entry and each
// submenu entry on the way to it as default in its own menu (shown bold);
// every other menu of the tree loses its default entry. Nothing is default
// for a button without class. Answers whether Menu holds the default path.
bool MarkButtonClassDefault(QMenu* Menu, const TTouchPanelButton* Button);

// The class's short name; for a macro-flag class (group 0, ids 68..99) whose
// flag the configuration names: Show "<flag name>".
QString GetButtonClassCaption(const TButtonClass& ButtonClass, const TTouchPanel* Configuration);

// Sets the caption of every class entry of the tree by GetButtonClassCaption.
void UpdateButtonClassCaptions(QMenu* Menu, const TTouchPanel* Configuration);

// Hides the class entries that an applet on Page declares irrelevant (and
// none declares relevant); next-item entries are never touched.
void HideIrrelevantButtonClasses(QMenu* Menu, const TTouchPanelPage* Page);

} // namespace zdm
