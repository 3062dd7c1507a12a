#include "model/widgets/MenuBarKeys.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcutEvent>
#include <QStyleFactory>
#include <QTextEdit>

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

// The application's style, but a menu bar takes no keyboard of its own:
// an access key opens its menu without moving the keyboard to the bar, and
// Escape in the menu closes it and leaves the user where they were (the
// window system gives the keyboard back to that widget as after any popup,
// its selected text kept).
class TMenuBarStyle : public QProxyStyle {
public:
    // Drawn as the application's own style draws (a fresh one of its kind).
    TMenuBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override {
        if (Hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

class TMenuBarKeys : public QObject {
public:
    explicit TMenuBarKeys(QObject* Parent) : QObject(Parent), mStyle(new TMenuBarStyle) {
        setObjectName(QStringLiteral("MenuBarKeys"));
        mStyle->setParent(this);
        for (QWidget* w : QApplication::allWidgets())
            if (auto* bar = qobject_cast<QMenuBar*>(w)) Adopt(bar);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Polish || Event->type() == QEvent::Show) {
            if (auto* bar = qobject_cast<QMenuBar*>(Watched)) Adopt(bar);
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
    void Adopt(QMenuBar* Bar) {
        if (Bar->property(AdoptedProperty).toBool()) return;
        Bar->setProperty(AdoptedProperty, true);
        Bar->setStyle(mStyle);
    }
    static constexpr const char* AdoptedProperty = "KeyboardStaysWithUser";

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

    QStyle* mStyle;
};

TMenuBarKeys* Instance() {
    static QPointer<TMenuBarKeys> instance;
    if (!instance && qApp) instance = new TMenuBarKeys(qApp);
    return instance;
}

// The one-line editor of a text field: a line edit itself, a spin box's or
// an editable combo box's; null for a text box.
QLineEdit* LineOf(const QWidget* Field) {
    if (auto* line = qobject_cast<const QLineEdit*>(Field)) return const_cast<QLineEdit*>(line);
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(Field)) return spin->findChild<QLineEdit*>();
    if (auto* combo = qobject_cast<const QComboBox*>(Field)) return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

} // namespace

void InstallMenuBarKeys() {
    Instance();
}

QWidget* WorkFocusWidget() {
    Instance();
    return QApplication::focusWidget();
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

bool IsTextField(const QWidget* Widget) {
    return LineOf(Widget) || qobject_cast<const QTextEdit*>(Widget) || qobject_cast<const QPlainTextEdit*>(Widget);
}

bool TextFieldTakesTyping(const QWidget* Field) {
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(Field)) return !spin->isReadOnly();
    if (const QLineEdit* line = LineOf(Field)) return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(Field)) return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(Field)) return !plain->isReadOnly();
    return false;
}

bool TextFieldHasSelection(const QWidget* Field) {
    if (const QLineEdit* line = LineOf(Field)) return line->hasSelectedText();
    if (auto* text = qobject_cast<const QTextEdit*>(Field)) return text->textCursor().hasSelection();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(Field)) return plain->textCursor().hasSelection();
    return false;
}

namespace {

// Delete as the key does: the selection, else the next character.
void DeleteIn(QLineEdit* Line) {
    Line->del();
}
template <typename TBox> void DeleteIn(TBox* Box) {
    QTextCursor cursor = Box->textCursor();
    cursor.deleteChar();
    Box->setTextCursor(cursor);
}

// The command on a line edit or a text box, which name them alike.
template <typename TField> void Run(TField* Field, TTextFieldCommand Command, bool Typing) {
    switch (Command) {
    case TTextFieldCommand::Cut:
        if (Typing) Field->cut();
        break;
    case TTextFieldCommand::Copy: Field->copy(); break;
    case TTextFieldCommand::Paste:
        if (Typing) Field->paste();
        break;
    case TTextFieldCommand::Delete:
        if (Typing) DeleteIn(Field);
        break;
    case TTextFieldCommand::SelectAll: Field->selectAll(); break;
    }
}

} // namespace

void RunTextFieldCommand(QWidget* Field, TTextFieldCommand Command) {
    const bool typing = TextFieldTakesTyping(Field);
    if (QLineEdit* line = LineOf(Field))
        Run(line, Command, typing);
    else if (auto* text = qobject_cast<QTextEdit*>(Field))
        Run(text, Command, typing);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(Field))
        Run(plain, Command, typing);
}
