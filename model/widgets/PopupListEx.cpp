/*
 * An application-wide event filter watches every QMenu. When a root popup shows or hides, it sends
 * the menu-loop notifications to the active window. When an entry is released on or chosen with
 * Return/Enter, it sends a TPopupCommandEvent to the widget that owns the root popup. The filter
 * never consumes an event, so the menu still runs the action afterwards. InstallPopupListEx
 * creates one filter, parented to qApp.
 */
#include "model/widgets/PopupListEx.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>

namespace {
// Root of a context-menu chain: a menu that is neither a sub-menu nor a menu-bar menu.
bool IsPopupRoot(const QMenu* menu) {
    const QWidget* parent = menu->parentWidget();
    return !qobject_cast<const QMenu*>(parent) && !qobject_cast<const QMenuBar*>(parent) &&
           !menu->property("tavexMenuBarMenu").toBool();
}

// Climbs through parent sub-menus, so that a choice made deep in a sub-menu is reported to the
// owner of the top popup.
QMenu* RootMenu(QMenu* menu) {
    while (auto parent = qobject_cast<QMenu*>(menu->parentWidget()))
        menu = parent;
    return menu;
}

void SendToActiveWindow(QEvent::Type type) {
    if (QWidget* active = QApplication::activeWindow()) {
        QEvent e(type);
        QCoreApplication::sendEvent(active, &e);
    }
}

class TPopupListEx : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu) return false;
        switch (event->type()) {
        case QEvent::Show:
            // Only root popups notify, so opening a sub-menu sends no second entered event.
            if (IsPopupRoot(menu)) SendToActiveWindow(MenuLoopEnteredEvent);
            break;
        case QEvent::Hide:
            if (IsPopupRoot(menu)) {
                // The closed notification goes out before loop-left, in that order.
                SendToActiveWindow(PopupMenuClosedEvent);
                SendToActiveWindow(MenuLoopLeftEvent);
            }
            break;
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(event);
            // Releasing over a gap gives a null action, which Command ignores.
            Command(menu, menu->actionAt(me->position().toPoint()));
            break;
        }
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                Command(menu, menu->activeAction());
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    static void Command(QMenu* menu, QAction* action) {
        // Separators, entries that open sub-menus and disabled entries send nothing.
        if (!action || action->isSeparator() || action->menu() || !action->isEnabled()) return;
        QMenu* root = RootMenu(menu);
        // Chains rooted in a menu bar send no command event.
        if (!IsPopupRoot(root)) return;
        QWidget* owner = root->parentWidget();
        if (!owner) return;
        TPopupCommandEvent e(MenuCommandID(action), action);
        QCoreApplication::sendEvent(owner, &e);
    }
};

QPointer<TPopupListEx> gPopupList;
int gNextCommandID = 1;
} // namespace

int MenuCommandID(QAction* Action) {
    // The number is kept on the action, so the same action reports the same number in every menu
    // that shares it.
    QVariant id = Action->property("tavexCommandID");
    if (!id.isValid()) {
        id = gNextCommandID++;
        Action->setProperty("tavexCommandID", id);
    }
    return id.toInt();
}

void InstallPopupListEx() {
    // A live filter, or no application, means there is nothing to do.
    if (gPopupList || !qApp) return;
    gPopupList = new TPopupListEx(qApp);
    qApp->installEventFilter(gPopupList);
}
