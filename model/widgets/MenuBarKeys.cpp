#include "model/widgets/MenuBarKeys.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>

namespace {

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
    }

    QWidget* WorkFocus() const {
        QWidget* focus = QApplication::focusWidget();
        return qobject_cast<QMenuBar*>(focus) && mBefore ? mBefore.data() : focus;
    }

private:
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
