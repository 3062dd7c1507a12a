// The dock site: every dockable window other than the current designer is
// shown in a captioned dock of the inner main window KeyDeviceDockSite. The
// Tools > Docking switches and the window's own IDockClient decide whether
// it may dock; a refused window floats and is asked again at its next drag.
#include "designer/mainwindow/MainForm.h"

#include "designer/mainwindow/DockRules.h"
#include "model/DesignerInterfaces.h"
#include "model/widgets/CaptionedDock.h"
#include "platform/MessageBox.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>

namespace zdm {

namespace {

const QString DockHint = QStringLiteral("Use Ctrl key to prevent docking");

// Sees the mouse on a dock's caption bar: the start, the moves and the end of a drag.
class TDockDragWatcher : public QObject {
public:
    TDockDragWatcher(TfrmMain* main, QDockWidget* dock) : QObject(dock), mMain(main), mDock(dock) {}

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            const QWidget* bar = mDock->titleBarWidget();
            if (me->button() != Qt::LeftButton || !bar ||
                !bar->geometry().contains(mDock->mapFromGlobal(me->globalPosition()).toPoint()))
                break;
            mPressed = true;
            platform::Guarded([&] { mMain->DockDragStart(mDock); });
            break;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (mPressed && (me->buttons() & Qt::LeftButton))
                platform::Guarded([&] { mMain->DockDragMove(mDock, me->globalPosition(), me->modifiers()); });
            break;
        }
        case QEvent::MouseButtonRelease:
            if (mPressed && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
                mPressed = false;
                platform::Guarded([&] { mMain->DockDragEnd(mDock); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    TfrmMain* mMain;
    QDockWidget* mDock;
    bool mPressed = false;
};

// Posted to the main window when a dock may have changed between docked and
// floating; the client hears of it once the change has completed (a drag
// that floats a window only for its length changes nothing).
class TUndockClientEvent : public QEvent {
public:
    static QEvent::Type EventType() {
        static const int type = QEvent::registerEventType(QEvent::User + 1);
        return QEvent::Type(type);
    }
    explicit TUndockClientEvent(QDockWidget* dock) : QEvent(EventType()), Dock(dock) {}
    QPointer<QDockWidget> Dock;
};

// The state the dock's client was last told of.
constexpr const char* ClientDockedProperty = "zdmClientDocked";

} // namespace

bool TfrmMain::KeyDeviceDockSiteGetSiteInfo(QWidget* Client) {
    std::array<bool, DockSwitchCount> switches{};
    for (int i = 0; i < DockSwitchCount; ++i)
        switches[size_t(i)] = mDockSwitches[size_t(i)]->isChecked();
    return DockSiteAccepts(Client, switches);
}

QDockWidget* TfrmMain::DockOf(const QWidget* Client) const {
    for (QDockWidget* dock : KeyDeviceDockSite->findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (dock->widget() == Client) return dock;
    return nullptr;
}

QDockWidget* TfrmMain::ShowDockable(QWidget* Client) {
    if (QDockWidget* existing = DockOf(Client)) {
        existing->show();
        existing->raise();
        return existing;
    }
    auto* dock = new TCaptionedDockWidget(Client->windowTitle(), KeyDeviceDockSite);
    dock->setObjectName(Client->objectName() + QStringLiteral("Dock"));
    // A designer decides its own close (it asks to save its document): the
    // dock's close box and the window system's close reach it. Installed
    // before the designer enters the dock, which the forwarder follows.
    if (qobject_cast<IKeypadDesigner*>(Client) &&
        !Client->findChild<TDockCloseForwarder*>(QString(), Qt::FindDirectChildrenOnly))
        new TDockCloseForwarder(Client);
    Client->setWindowFlags(Qt::Widget);
    dock->setWidget(Client);
    connect(Client, &QWidget::windowTitleChanged, dock, &QWidget::setWindowTitle);
    // The dock goes with its window.
    connect(Client, &QObject::destroyed, dock, &QObject::deleteLater);
    dock->installEventFilter(new TDockDragWatcher(this, dock));

    // A window the rule lets dock floats all the same when the main window
    // would need more than its screen to hold it beside what it shows.
    const bool docked = KeyDeviceDockSiteGetSiteInfo(Client) && RoomToDock(dock);
    KeyDeviceDockSite->addDockWidget(Qt::RightDockWidgetArea, dock);
    dock->setProperty(ClientDockedProperty, docked);
    if (docked) {
        dock->show();
        KeyDeviceDockSiteDockDrop(Client);
    } else {
        dock->setAllowedAreas(Qt::NoDockWidgetArea);
        dock->setFloating(true);
        PlaceFloatingDock(dock);
        dock->show();
    }
    connect(dock, &QDockWidget::topLevelChanged, this,
            [this, dock] { QCoreApplication::postEvent(this, new TUndockClientEvent(dock)); });
    return dock;
}

bool TfrmMain::RoomToDock(QDockWidget* Dock) {
    const QScreen* shown = screen();
    if (!shown) return true;
    const int frame = frameGeometry().width() - width();
    const int separator = KeyDeviceDockSite->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr,
                                                                  KeyDeviceDockSite);
    // The least width the main window's layout gives it now, and the dock's beside it.
    const int least = std::max(minimumWidth(), minimumSizeHint().width());
    return least + separator + Dock->minimumSizeHint().width() + frame <=
           shown->availableGeometry().width();
}

// A floating window comes centred on the dock site, moved as little as needed
// to lie whole on the work area of the main window's screen (its left and top
// edges win when it is larger than the work area).
void TfrmMain::PlaceFloatingDock(QDockWidget* Dock) {
    Dock->adjustSize();
    QRect frame(QPoint(), Dock->size());
    frame.moveCenter(KeyDeviceDockSite->mapToGlobal(KeyDeviceDockSite->rect().center()));
    if (const QScreen* shown = screen()) frame.moveTopLeft(TopLeftOnWorkArea(frame, shown->availableGeometry()));
    Dock->move(frame.topLeft());
}

void TfrmMain::DockDragStart(QDockWidget* Dock) {
    mDragDock = Dock;
    QWidget* client = Dock->widget();
    if (!client) return;
    if (Dock->isFloating()) {
        // A switch checked since the window was refused lets this drag dock it.
        mDragAccepted = KeyDeviceDockSiteGetSiteInfo(client);
        Dock->setAllowedAreas(mDragAccepted ? Qt::AllDockWidgetAreas : Qt::NoDockWidgetArea);
    } else {
        // Undocking: a window that refuses stays docked for this drag.
        bool allow = true;
        if (auto* dockClient = qobject_cast<IDockClient*>(client)) dockClient->BeforeUndock(allow);
        Dock->setFeatures(allow ? Dock->features() | QDockWidget::DockWidgetFloatable
                                : Dock->features() & ~QDockWidget::DockWidgetFloatable);
        mDragAccepted = true;
    }
}

void TfrmMain::DockDragMove(QDockWidget* Dock, const QPointF& GlobalPos, Qt::KeyboardModifiers Modifiers) {
    if (Dock != mDragDock || !Dock->isFloating()) return;
    // A window undocked by this drag was accepted where it was.
    Dock->setAllowedAreas(mDragAccepted && !(Modifiers & Qt::ControlModifier) ? Qt::AllDockWidgetAreas
                                                                              : Qt::NoDockWidgetArea);
    const bool over =
        KeyDeviceDockSite->rect().contains(KeyDeviceDockSite->mapFromGlobal(GlobalPos).toPoint());
    if (over != mDragOverSite) {
        mDragOverSite = over;
        ShowHintText(over ? DockHint : QString());
    }
}

void TfrmMain::DockDragEnd(QDockWidget* Dock) {
    if (Dock != mDragDock) return;
    mDragDock.clear();
    if (mDragOverSite) {
        mDragOverSite = false;
        ShowHintText(QString());
    }
    // Ctrl held only this drag: the drag's answer holds again.
    if (Dock->isFloating())
        Dock->setAllowedAreas(mDragAccepted ? Qt::AllDockWidgetAreas : Qt::NoDockWidgetArea);
    QCoreApplication::postEvent(this, new TUndockClientEvent(Dock));
}

void TfrmMain::KeyDeviceDockSiteDockDrop(QWidget* Client) {
    if (auto* dockClient = qobject_cast<IDockClient*>(Client)) dockClient->AfterDock();
}

void TfrmMain::UndockClient(QWidget* Client) {
    if (auto* dockClient = qobject_cast<IDockClient*>(Client)) dockClient->AfterUndock();
}

bool TfrmMain::DockEvent(QEvent* e) {
    if (e->type() != TUndockClientEvent::EventType()) return false;
    QDockWidget* dock = static_cast<TUndockClientEvent*>(e)->Dock;
    // Settled only once the drag has ended.
    if (!dock || !dock->widget() || dock == mDragDock) return true;
    const bool docked = !dock->isFloating();
    if (dock->property(ClientDockedProperty).toBool() == docked) return true;
    dock->setProperty(ClientDockedProperty, docked);
    platform::Guarded([&] {
        if (docked)
            KeyDeviceDockSiteDockDrop(dock->widget());
        else
            UndockClient(dock->widget());
    });
    return true;
}

} // namespace zdm
