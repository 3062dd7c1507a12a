#include "devlink/TavexBusForm.h"

#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"

#include <QCoreApplication>
#include <cstring>
#include <exception>

void PostBusEvent(QObject* receiver, TBusEventType type, int param, quint64 generation) {
    if (receiver) QCoreApplication::postEvent(receiver, new TBusEvent(type, param, generation));
}

QString SystemErrorText(int code) {
    char buf[256];
    // GNU strerror_r: returns the text (maybe not in buf).
    const char* s = strerror_r(code, buf, sizeof buf);
    return QString::fromLocal8Bit(s);
}

namespace {

bool IsBusEvent(QEvent* e) {
    const int t = e->type();
    return t >= BusEvent_Receive && t <= BusEvent_Connection;
}

} // namespace

// ---------------------------------------------------------------------------

TTavexBusForm::TTavexBusForm() : mAnchor(std::make_unique<TBusFormAnchor>(this)) {}

TTavexBusForm::TTavexBusForm(TTavexBusComms* busComms) : mAnchor(std::make_unique<TBusFormAnchor>(this)) {
    if (busComms) busComms->AddUser(this);
}

TTavexBusForm::~TTavexBusForm() {
    Disconnect();
}

QObject* TTavexBusForm::BusFormObject() const {
    return mAnchor.get();
}

void TTavexBusForm::Disconnect() {
    if (!mBusComms) return;
    TTavexBusComms* link = mBusComms;
    mBusComms = nullptr;
    link->RemoveUser(this);
    if (link->mUsers.isEmpty()) link->Release();
    Disconnected();
}

bool TTavexBusForm::GetConnected() const {
    return mBusComms && mBusComms->GetConnected();
}

void TTavexBusForm::SetConnected(bool value) {
    if (mBusComms) mBusComms->SetConnected(value);
    ConnectionChange();
}

void TTavexBusForm::WMRXEvent(int pipeId) {
    if (mBusComms && mBusComms->GetConnected()) mBusComms->RXEvent(pipeId);
}

void TTavexBusForm::PostRecheckConnection() {
    PostBusEvent(mAnchor.get(), BusEvent_Recheck);
}

void TTavexBusForm::WMThreadCrash(int errorCode) {
    // The re-check pumps events: this form may leave its link, or die, meanwhile.
    QPointer<QObject> alive(mAnchor.get());
    // What a receive thread read before the failure (a device that restarts
    // right after its last answer, while another pipe's thread reports the
    // loss first) may be queued behind this event. An inner event loop does
    // not deliver events that were already queued when this one was
    // dispatched, and closing the link drops them: hand them over first.
    const auto deliverReceived = [&] {
        if (mBusComms) QCoreApplication::sendPostedEvents(mBusComms->EventReceiver(), BusEvent_Receive);
        return !alive.isNull();
    };
    const uint32_t start = platform::GetTickCount();
    while (mBusComms && platform::TicksSince(start, platform::GetTickCount()) <= 1500) {
        platform::SleepPumping(50);
        if (!deliverReceived()) return;
        if (!mBusComms) break;
        mBusComms->CheckConnections();
        if (!GetConnected()) break;
    }
    if (!alive || !GetConnected()) return; // the device went away: nothing to report
    if (!deliverReceived() || !GetConnected()) return;
    SetConnected(false);
    PostRecheckConnection();
    const QString text = SystemErrorText(errorCode);
    const bool handled = mBusComms && mBusComms->CallOnError(text);
    if (!handled)
        platform::ShowMessageBox(text, QStringLiteral("Communications error"), platform::MsgIcon::Error,
                                 platform::MB_OK);
}

// ---------------------------------------------------------------------------

bool TBusFormAnchor::event(QEvent* e) {
    if (!IsBusEvent(e)) return QObject::event(e);
    const auto* be = static_cast<TBusEvent*>(e);
    platform::Guarded([&] {
        switch (static_cast<int>(be->type())) {
        case BusEvent_Recheck:
            mForm->WMRecheckConnection();
            break;
        case BusEvent_Connection:
            mForm->WMEthernetConnect();
            break;
        case BusEvent_ThreadCrash:
            mForm->WMThreadCrash(be->Param());
            break;
        case BusEvent_Receive:
            mForm->WMRXEvent(be->Param());
            break;
        default:
            break;
        }
    });
    return true;
}

bool TBusEventReceiver::event(QEvent* e) {
    if (!IsBusEvent(e)) return QObject::event(e);
    const auto* be = static_cast<TBusEvent*>(e);
    ++mDispatching;
    platform::Guarded([&] {
        TTavexBusForm* owner = mOwner ? static_cast<TBusFormAnchor*>(mOwner.data())->Form() : nullptr;
        const int type = static_cast<int>(be->type());
        // Events of a transport that has been closed meanwhile: its threads were
        // released when it closed.
        const bool current = mLink && mLink->Transport() &&
                             (be->Generation() == 0 || be->Generation() == mLink->TransportGeneration());
        switch (type) {
        case BusEvent_Receive:
            if (!current) break;
            if (owner && owner->mBusComms == mLink && mLink->GetConnected())
                owner->WMRXEvent(be->Param());
            else
                mLink->Transport()->DiscardReceived(be->Param()); // reaches nobody; free the thread
            break;
        case BusEvent_ThreadCrash:
            if (current && owner && owner->mBusComms == mLink) owner->WMThreadCrash(be->Param());
            break;
        case BusEvent_Recheck:
            if (owner) owner->WMRecheckConnection();
            break;
        case BusEvent_Connection:
            if (owner) owner->WMEthernetConnect();
            break;
        default:
            break;
        }
    });
    --mDispatching;
    return true;
}
