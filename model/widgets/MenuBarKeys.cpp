#include "model/widgets/MenuBarKeys.h"

#include <QAction>
#include <QApplication>
#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QHash>
#include <QLineEdit>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcutEvent>
#include <utility>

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
        // Each window keeps the widget its menu bar took the keyboard from:
        // the focus leaving for another window (a box, a floating designer,
        // another program) and coming back to the menu bar changes nothing
        // of it; the user taking another widget of that window does.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* Old, QWidget* Now) {
            const TSelection taken = std::exchange(mTaken, TSelection{});
            if (!Now) return;
            QWidget* window = Now->window();
            if (!qobject_cast<QMenuBar*>(Now)) {
                mBefore.remove(window);
            } else if (Old && !qobject_cast<QMenuBar*>(Old) && Old->window() == window) {
                TWork& work = mBefore[window];
                work.Widget = Old;
                work.Selection = taken.Line && taken.Line == LineOf(Old) ? taken : TSelection{};
                Reselect(work.Selection);
            } else if (!Old) {
                // The window is back with its menu bar holding the keyboard.
                if (const auto held = mBefore.constFind(window); held != mBefore.constEnd())
                    Reselect(held->Selection);
            }
        });
        qApp->installEventFilter(this);
    }

    QWidget* WorkFocus() {
        QWidget* focus = QApplication::focusWidget();
        if (!qobject_cast<QMenuBar*>(focus)) return focus;
        const auto held = mBefore.constFind(focus->window());
        if (held == mBefore.constEnd()) return focus;
        QWidget* before = held->Widget.data();
        // A widget gone, hidden or moved to another window meanwhile is no
        // longer where the user works.
        if (!before || !before->isVisible() || before->window() != focus->window()) {
            mBefore.remove(focus->window());
            return focus;
        }
        return before;
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::FocusAboutToChange) {
            // A line edit drops its selection when a menu bar takes the
            // keyboard; it is kept here and given back once the bar has it.
            if (static_cast<QFocusEvent*>(Event)->reason() == Qt::MenuBarFocusReason)
                if (QLineEdit* line = LineOf(qobject_cast<QWidget*>(Watched)); line && line->hasSelectedText())
                    mTaken = {line, line->selectionStart(), line->selectionLength()};
            return false;
        }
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

    // The line edit of Widget: itself, or a spin box's.
    static QLineEdit* LineOf(QWidget* Widget) {
        if (auto* line = qobject_cast<QLineEdit*>(Widget)) return line;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(Widget)) return spin->findChild<QLineEdit*>();
        return nullptr;
    }

    // The text selected in a line edit.
    struct TSelection {
        QPointer<QLineEdit> Line;
        int Start = 0;
        int Length = 0;
    };
    // Selects Selection again: at once, and after the deselection a line
    // edit that has no focus posts when its window is activated.
    static void Reselect(const TSelection& Selection) {
        if (!Selection.Line) return;
        const auto select = [Selection] {
            if (Selection.Line && !Selection.Line->hasSelectedText())
                Selection.Line->setSelection(Selection.Start, Selection.Length);
        };
        select();
        QMetaObject::invokeMethod(Selection.Line, select, Qt::QueuedConnection);
    }

    // Per window: the widget that had the focus when its menu bar took it,
    // and the text selected in it then.
    struct TWork {
        QPointer<QWidget> Widget;
        TSelection Selection;
    };
    QHash<const QWidget*, TWork> mBefore;
    TSelection mTaken; // taken from a line edit by the focus change under way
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

bool WorkFocusWithin(const QWidget* Area) {
    const QWidget* focus = WorkFocusWidget();
    return Area && focus && (focus == Area || Area->isAncestorOf(focus));
}

bool MenuBarHoldsKeyboard() {
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QMenuBar*>(focus) && WorkFocusWidget() != focus;
}
