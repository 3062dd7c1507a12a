#include "model/widgets/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>

namespace {

// The entry of Bar that Key opens (a visible, enabled menu), or null.
QAction* EntryOfKey(QMenuBar* Bar, const QKeySequence& Key) {
    for (QAction* entry : Bar->actions())
        if (entry->menu() && entry->isVisible() && entry->isEnabled() && QKeySequence::mnemonic(entry->text()) == Key)
            return entry;
    return nullptr;
}

// The part of its window a menu bar serves: the main window, or the window
// or frame whose layout holds it.
QWidget* AreaOf(QMenuBar* Bar) {
    return Bar->parentWidget() ? Bar->parentWidget() : Bar;
}

bool Holds(const QWidget* Area, const QWidget* Focus) {
    return Area == Focus || Area->isAncestorOf(Focus);
}

class TMenuBarKeys : public QObject {
public:
    explicit TMenuBarKeys(QObject* Parent) : QObject(Parent) {
        setObjectName(QStringLiteral("MenuBarKeys"));
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
            if (!qobject_cast<QMenuBar*>(Now))
                mBefore.clear();
            else if (Old && !qobject_cast<QMenuBar*>(Old))
                mBefore = Old;
        });
        qApp->installEventFilter(this);
    }

    QWidget* WorkFocus() const {
        QWidget* focus = QApplication::focusWidget();
        return qobject_cast<QMenuBar*>(focus) && mBefore ? mBefore.data() : focus;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Shortcut) return false;
        auto* bar = qobject_cast<QMenuBar*>(Watched);
        auto* shortcut = static_cast<QShortcutEvent*>(Event);
        if (!bar || !shortcut->isAmbiguous()) return false;
        QMenuBar* owner = NearestToFocus(shortcut->key());
        if (!owner) return false;
        // Qt gives the key to each menu bar in turn: every turn opens the
        // nearest one's menu, the same way, its first entry current (as the
        // Down key makes it, which opens no submenu).
        QAction* entry = EntryOfKey(owner, shortcut->key());
        owner->setActiveAction(entry);
        if (QMenu* menu = entry->menu(); menu && menu->isVisible() && !menu->activeAction()) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &down);
        }
        return true;
    }

private:
    // Of the visible menu bars that Key opens a menu of, the innermost one
    // whose area holds the focus; null when none does.
    static QMenuBar* NearestToFocus(const QKeySequence& Key) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return nullptr;
        QMenuBar* nearest = nullptr;
        for (QWidget* w : QApplication::allWidgets()) {
            auto* bar = qobject_cast<QMenuBar*>(w);
            if (!bar || !bar->isVisible() || !bar->isEnabled() || !Holds(AreaOf(bar), focus) || !EntryOfKey(bar, Key))
                continue;
            if (!nearest || AreaOf(nearest)->isAncestorOf(AreaOf(bar))) nearest = bar;
        }
        return nearest;
    }

    QPointer<QWidget> mBefore; // had the focus when a menu bar took it
};

TMenuBarKeys* Instance() {
    static QPointer<TMenuBarKeys> instance;
    if (!instance && qApp) instance = new TMenuBarKeys(qApp);
    return instance;
}

} // namespace

void InstallMenuBarKeys() {
    Instance();
}

QWidget* WorkFocusWidget() {
    TMenuBarKeys* keys = Instance();
    return keys ? keys->WorkFocus() : QApplication::focusWidget();
}

bool HasWorkFocus(const QWidget* Widget) {
    if (!Widget) return false;
    while (Widget->focusProxy()) Widget = Widget->focusProxy();
    return Widget == WorkFocusWidget();
}
