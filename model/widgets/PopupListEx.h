#pragma once
// Popup-menu forwarding: tells the control that owns a popup (context) menu
// which entry was chosen, before the entry runs, and tells the active window
// when a popup menu opens and closes. Installed once per program.
#include <QAction>
#include <QEvent>
#include <QObject>

// Event types, numbered as the system has always numbered these notifications.
inline const QEvent::Type PopupMenuClosedEvent = QEvent::Type(46057); // to the active window
inline const QEvent::Type MenuLoopEnteredEvent = QEvent::Type(46058); // to the active window
inline const QEvent::Type MenuLoopLeftEvent = QEvent::Type(46059);    // to the active window
inline const QEvent::Type PopupCommandEvent = QEvent::Type(46060);    // to the owning control

// Sent synchronously to the control that owns the popup menu (the menu's
// parent widget) before the chosen entry's action runs.
class TPopupCommandEvent : public QEvent {
public:
    TPopupCommandEvent(int CommandID, QAction* Item)
        : QEvent(PopupCommandEvent), mCommandID(CommandID), mItem(Item) {}
    int CommandID() const { return mCommandID; }
    QAction* Item() const { return mItem; }

private:
    int mCommandID;
    QAction* mItem;
};

// The command identifier of an action: process-unique, given on first use.
int MenuCommandID(QAction* Action);

// Installs the forwarding on the application (idempotent).
void InstallPopupListEx();
