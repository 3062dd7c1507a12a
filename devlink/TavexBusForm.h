#pragma once
// Base of every form that talks to a device: a mix-in beside the Qt base class,
//     class TfrmMain : public QMainWindow, public TTavexBusForm { ... };
// A bus form either creates a TTavexBusComms link (and becomes its owner) or is
// created on an existing link; either way it is a user of the link: it gets
// every decoded command and is offered raw data and USB notifications.
//
// Bus events: worker threads and the TCP socket post events (TBusEvent) to the
// link's receiver object, which lives on the GUI thread and forwards them to
// the owner form through a QPointer; once the owner is gone they reach nobody.
// A worker thread never holds a pointer to a form.
//
// Destruction: ~TTavexBusForm calls Disconnect, but by then an override of
// Disconnected is no longer reachable; forms that override Disconnected call
// Disconnect() in their own destructor.
#include "devlink/TavexBusComms.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <memory>

// The four bus events (a fixed range of user event types).
enum TBusEventType : int {
    BusEvent_Receive = QEvent::User + 0x100,     // param: pipe id (0 serial, 0x82 data, 0x83 notifications)
    BusEvent_ThreadCrash = QEvent::User + 0x101, // param: system error code (errno)
    BusEvent_Recheck = QEvent::User + 0x102,     // re-check the connection (main windows)
    BusEvent_Connection = QEvent::User + 0x103,  // TCP connected or disconnected
};

class TBusEvent : public QEvent {
public:
    TBusEvent(TBusEventType type, int param, quint64 generation = 0)
        : QEvent(static_cast<QEvent::Type>(type)), mParam(param), mGeneration(generation) {}
    int Param() const { return mParam; }
    // Transport generation of the sender (0: not tied to a transport).
    quint64 Generation() const { return mGeneration; }

private:
    int mParam;
    quint64 mGeneration;
};

// Posts a bus event; safe from any thread while `receiver` exists.
void PostBusEvent(QObject* receiver, TBusEventType type, int param = 0, quint64 generation = 0);

// The system's message text for an error code (strerror).
QString SystemErrorText(int code);

class TBusFormAnchor;

class TTavexBusForm {
public:
    // A form without a link.
    TTavexBusForm();
    // A form on an existing link (nullptr: no link).
    explicit TTavexBusForm(TTavexBusComms* busComms);
    virtual ~TTavexBusForm();
    TTavexBusForm(const TTavexBusForm&) = delete;
    TTavexBusForm& operator=(const TTavexBusForm&) = delete;

    virtual int GetZone() const { return -1; }
    virtual void SetZone(int zone) { (void)zone; }
    virtual TSource GetSource() const { return SourceUnknown; }
    virtual void SetSource(TSource source) { (void)source; }
    // Every decoded packet, echoes included (the link's ProcessingEcho tells).
    virtual void ProcessCommand(const TCommandPacket& packet) { (void)packet; }
    // Raw data offered in turn; true when taken (the data stays as left).
    virtual bool ProcessRawData(QByteArray& rawData) {
        (void)rawData;
        return false;
    }
    virtual bool ProcessNotification(TUSBNotification notification, const QByteArray& data) {
        (void)notification;
        (void)data;
        return false;
    }
    // After every SetConnected of the form and on TCP errors.
    virtual void ConnectionChange() {}
    // After the form has left its link.
    virtual void Disconnected() {}
    // Re-check request (posted after a forced disconnect, or by a main window to
    // itself after device changes). Main windows override it.
    virtual void WMRecheckConnection() {}
    // TCP connected or disconnected (the amplifier control program's main window).
    virtual void WMEthernetConnect() {}

    // Leaves the link (deleting it when no user is left), then Disconnected.
    void Disconnect();
    bool GetConnected() const;
    void SetConnected(bool value);

    // Receive event: hands the pipe's data to the link when connected.
    void WMRXEvent(int pipeId);
    // Worker failure: re-checks for up to 1.5 s, handing over the bytes already
    // received before each check; when the device is still there, disconnects,
    // posts a re-check and reports the error.
    void WMThreadCrash(int errorCode);
    // Posts the re-check event to this form.
    void PostRecheckConnection();

    // The QObject that stands for this form in bus events; it dies with the form.
    QObject* BusFormObject() const;

    TTavexBusComms* mBusComms = nullptr;

private:
    std::unique_ptr<TBusFormAnchor> mAnchor;
};

// Stands for a form in Qt's event system (posted re-checks; QPointer target).
class TBusFormAnchor : public QObject {
    Q_OBJECT
public:
    explicit TBusFormAnchor(TTavexBusForm* form) : mForm(form) {}
    TTavexBusForm* Form() const { return mForm; }
    bool event(QEvent* e) override;

private:
    TTavexBusForm* mForm;
};

// The link's receiver of bus events; forwards to the owner form while it exists.
class TBusEventReceiver : public QObject {
    Q_OBJECT
public:
    explicit TBusEventReceiver(TTavexBusComms* link) : mLink(link) {}
    void SetOwner(TTavexBusForm* owner) {
        mOwner = owner ? static_cast<QObject*>(owner->BusFormObject()) : nullptr;
    }
    void DetachLink() { mLink = nullptr; }
    // The link, or null once it is gone.
    TTavexBusComms* Link() const { return mLink; }
    // True while an event is being delivered (the link then deletes it later).
    bool Dispatching() const { return mDispatching > 0; }
    bool event(QEvent* e) override;

private:
    TTavexBusComms* mLink;
    QPointer<QObject> mOwner;
    int mDispatching = 0;
};
