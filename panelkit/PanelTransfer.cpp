/*
 * Sends the panel object requests, through the tool window's link when one was given and through
 * KeypadClient otherwise, and waits for the answers. Run resets the gathered reply, sets the
 * state, sends, then pumps events until the state returns to Idle. ProcessRawData is fed the
 * received bytes and decodes them according to the state, ending a request through Finish or Fail.
 * Cancel, a lost connection and the inactivity limit also end the wait. After Cancel, every
 * request returns Cancel without sending until BeginSession clears the flag.
 */
#include "panelkit/PanelTransfer.h"

#include "platform/EventPump.h"

#include "panelkit/TouchPanelDefs.h"
#include "platform/TickCount.h"
#include <algorithm>

namespace panelkit {

// Must come before a new series of requests, because mCancelled stays set after Cancel and makes
// every Run return Cancel at once.
void TPanelTransfer::BeginSession() {
    mCancelled = false;
    mResult = USBCommand_Success;
    mLastStatus = 0;
    mFailure.clear();
}

// Setting Idle is what lets the wait loop in Run end; Run returns the mResult set here.
void TPanelTransfer::Finish(TUSBCommandResult result) {
    mResult = result;
    mState = State::Idle;
}

// The reason survives only because the result is Failure: Run clears mFailure for any other
// result.
void TPanelTransfer::Fail(const QString& reason) {
    mFailure = reason;
    Finish(USBCommand_Failure);
}

QString TPanelTransfer::StatusText(int status) {
    // The device's words for the code, with what a full memory means on a panel.
    const QString text = usbxfer::USBStatusErrorText(status);
    return status == 2 ? text + QStringLiteral(": the panel's memory is full") : text;
}

// A link given at construction is the only path asked; without one, a missing KeypadClient counts
// as not connected.
bool TPanelTransfer::Connected() const {
    if (mLink) return mLink->GetConnected();
    return KeypadClient && KeypadClient->GetConnected();
}

void TPanelTransfer::Flush() const {
    if (mLink)
        mLink->FlushRawData();
    else if (KeypadClient)
        KeypadClient->FlushRawData();
}

// A Failure already recorded stays; only a pending Success turns into Cancel. The flush drops
// bytes already received, so the next request does not decode them.
void TPanelTransfer::Cancel() {
    mCancelled = true;
    if (mState != State::Idle) {
        if (mResult == USBCommand_Success) mResult = USBCommand_Cancel;
        mState = State::Idle;
    }
    Flush();
}

TUSBCommandResult TPanelTransfer::Run(State state, TUSBCommand command, uint16_t wValue, uint16_t wIndex,
                                      const QByteArray& requestData, const QByteArray* raw,
                                      uint32_t inactivityMs) {
    mFailure.clear();
    if (mCancelled) return USBCommand_Cancel;
    if (!Connected()) {
        mFailure = QStringLiteral("the panel is not connected");
        return USBCommand_Failure;
    }
    // Stale bytes from an earlier or cancelled reply would otherwise be read as the start of this
    // one.
    Flush();
    mLastStatus = 0;
    mRecords.clear();
    mData.clear();
    mHeader = {};
    mInfo = {};
    // The state is set before anything is sent, so the first reply finds it.
    mState = state;
    mResult = USBCommand_Success;
    // Starts the inactivity clock at send time; ProcessRawData restarts it on every chunk, so a
    // long transfer only fails after a silence.
    mLastRX = platform::GetTickCount();
    if (mLink) {
        mLink->SendUSBCommand(command, wValue, wIndex, requestData, true);
        if (raw && !raw->isEmpty()) mLink->SendRaw(*raw);
    } else {
        KeypadClient->SendUSBCommand(command, wValue, wIndex, requestData, mDeviceClass);
        if (raw && !raw->isEmpty()) KeypadClient->SendRaw(*raw, mDeviceClass);
    }
    while (mState != State::Idle) {
        platform::PumpEventsWaiting(10);
        if (mState == State::Idle) break;
        if (!Connected()) {
            // Bytes read before the device went away (a panel restarting after
            // its last answer) may still wait in the event queue: take them first.
            platform::PumpEvents();
            if (mState == State::Idle) break;
            Fail(QStringLiteral("the panel was disconnected (device removed)"));
            break;
        }
        // The limit is shown rounded up to whole seconds: 5000 ms gives "5 s", 5500 ms gives (5500
        // + 999) / 1000 = 6.
        if (platform::TicksSince(mLastRX, platform::GetTickCount()) >= inactivityMs) {
            Fail(QStringLiteral("no reply from the panel within %1 s").arg((inactivityMs + 999) / 1000));
            break;
        }
    }
    // A Cancel that arrives after the reply completed still reports Cancel; a Failure is never
    // overridden.
    if (mCancelled && mResult == USBCommand_Success) mResult = USBCommand_Cancel;
    if (mResult != USBCommand_Failure) mFailure.clear();
    return mResult;
}

// A chunk may hold several records, or only part of one. The loop takes whole records until the
// request ends; an incomplete one returns true with its bytes still in data.
bool TPanelTransfer::ProcessRawData(QByteArray& data) {
    if (mState == State::Idle) return false;
    mLastRX = platform::GetTickCount();
    int value = 0;
    while (mState != State::Idle && !data.isEmpty()) {
        switch (mState) {
        case State::Idle:
            break;
        case State::SystemInfo:
            // The system-info reply is 16 bytes, of which the first three are major, minor and
            // type code.
            if (data.size() < 16) return true; // the rest follows
            mInfo = {uint8_t(data[0]), uint8_t(data[1]), uint8_t(data[2])};
            data.remove(0, 16);
            Finish(USBCommand_Success);
            break;
        case State::Listing: {
            usbxfer::TObjectRecord record;
            const usbxfer::TListingStep step = usbxfer::TakeObjectRecord(data, record);
            if (step == usbxfer::TListingStep::Incomplete) return true;
            // The End marker of a listing is followed by a status reply, which the ListingResult
            // state reads.
            if (step == usbxfer::TListingStep::End)
                mState = State::ListingResult;
            else
                mRecords.append(record);
            break;
        }
        case State::ListingResult:
        case State::Status:
        case State::ReceiveStatus: {
            const usbxfer::TStatusReplyStep step = usbxfer::TakeStatusReplyStep(data, value);
            if (step == usbxfer::TStatusReplyStep::Incomplete) return true;
            // Progress records report a percent and leave the request running.
            if (step == usbxfer::TStatusReplyStep::Progress) {
                if (OnProgress) OnProgress(value);
                break;
            }
            // Any nonzero status fails the request and is kept for LastStatus. A zero status on a
            // receive moves on to the object header instead of finishing.
            if (value != 0) {
                mLastStatus = value;
                Fail(QStringLiteral("the panel reports error %1 (%2)").arg(value).arg(StatusText(value)));
            } else if (mState == State::ReceiveStatus) {
                mState = State::ReceiveHeader;
            } else {
                Finish(USBCommand_Success);
            }
            break;
        }
        case State::ReceiveHeader:
            if (!usbxfer::TakeObjectHeader(data, mHeader)) return true;
            mState = State::ReceiveData;
            // An empty object has no data records, so it ends here; it only checks when its
            // checksum is 0.
            if (mHeader.size == 0) {
                if (mHeader.checksum == 0)
                    Finish(USBCommand_Success);
                else
                    Fail(QStringLiteral("the panel's reply does not check"));
            }
            break;
        case State::ReceiveData: {
            // Takes only the bytes still missing. With size 100 and 90 held, a 30-byte chunk gives
            // 10; the remaining 20 stay in data once the request has ended.
            const qsizetype take = std::min<qsizetype>(data.size(), qsizetype(mHeader.size) - mData.size());
            mData.append(data.constData(), take);
            data.remove(0, take);
            if (mData.size() == qsizetype(mHeader.size)) {
                if (usbxfer::ObjectChecksum(mData) == mHeader.checksum)
                    Finish(USBCommand_Success);
                else
                    Fail(QStringLiteral("the panel's reply does not check"));
            }
            break;
        }
        }
    }
    return true;
}

// The out parameter is written only on success; otherwise it keeps its value.
TUSBCommandResult TPanelTransfer::FetchSystemInfo(TPanelSystemInfo& info) {
    const TUSBCommandResult r =
        Run(State::SystemInfo, usb_fetch_system_info, 0, 0, {}, nullptr, kReplyInactivityMs);
    if (r == USBCommand_Success) info = mInfo;
    return r;
}

TUSBCommandResult TPanelTransfer::ListObjects(QList<usbxfer::TObjectRecord>& records) {
    const TUSBCommandResult r =
        Run(State::Listing, usb_enumerate_objects, 0, 0, {}, nullptr, kReplyInactivityMs);
    if (r == USBCommand_Success) records = mRecords;
    return r;
}

TUSBCommandResult TPanelTransfer::SendObject(uint16_t id, uint8_t type, const QByteArray& data,
                                             uint32_t inactivityMs) {
    // The largest size the 3-byte field holds is 0xFFFFFF, which is 16,777,215 bytes.
    if (data.size() > 0xFFFFFF) { // the size field has 3 bytes
        mFailure = QStringLiteral("object %1 is larger than the panel can take").arg(id);
        return USBCommand_Failure;
    }
    // The request data carries the size and checksum, and the object bytes follow as raw data.
    return Run(State::Status, usb_send_object, id, type,
               usbxfer::UploadRequestData(data.size(), usbxfer::ObjectChecksum(data)), &data, inactivityMs);
}

TUSBCommandResult TPanelTransfer::ReceiveObject(uint16_t id, usbxfer::TObjectHeader& header, QByteArray& data,
                                                uint32_t inactivityMs) {
    const TUSBCommandResult r =
        Run(State::ReceiveStatus, usb_receive_object, id, 0, {}, nullptr, inactivityMs);
    if (r == USBCommand_Success) {
        header = mHeader;
        data = mData;
    }
    return r;
}

TUSBCommandResult TPanelTransfer::DeleteObject(uint16_t id) {
    return Run(State::Status, usb_delete_object, id, 0, {}, nullptr, kReplyInactivityMs);
}

TUSBCommandResult TPanelTransfer::SelectLearnMode(bool on) {
    return Run(State::Status, usb_select_learn_ir_mode, on ? 1 : 0, 0, {}, nullptr, kReplyInactivityMs);
}

TUSBCommandResult TPanelTransfer::ExecuteObject(uint16_t id, uint16_t repeats) {
    return Run(State::Status, usb_execute_object, id, repeats, {}, nullptr, kReplyInactivityMs);
}

} // namespace panelkit
