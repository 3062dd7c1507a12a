#pragma once
// The object transfers of a panel document: the requests of the panels'
// object command set, sent only through the designer's IKeypadClient (each
// send names the document's class, so nothing reaches a device of another
// type), and the decoding of the replies that the designer's raw-data handler
// hands to the document. The reply records themselves are read with the
// device link's object-transfer decoders.
//
// Owned by its panel document; everything runs on the GUI thread. Every wait
// pumps events and ends on a reply, on Cancel, when the device goes, and
// after an inactivity limit without received bytes.
#include "devlink/TavexBusComms.h"
#include "devlink/TavexGlobal.h"
#include "devlink/UsbObjectTransfer.h"
#include "model/KeypadDevice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

namespace panelkit {

struct TPanelSystemInfo {
    uint8_t major = 0;
    uint8_t minor = 0;
    uint8_t typeCode = 0;
};

class TPanelTransfer {
public:
    explicit TPanelTransfer(TKeypadDeviceClass deviceClass) : mDeviceClass(deviceClass) {}
    // A tool window's transfers: straight through the link it lives on.
    explicit TPanelTransfer(TTavexBusComms* link) : mLink(link) {}

    // Called with the percent of a running send, from the panel's progress records.
    std::function<void(int percent)> OnProgress;

    // Each request: 0 success, 1 failure (an error status, a reply that does
    // not check, silence, a lost device), 2 cancelled. After Cancel every
    // request answers 2 without sending until the next BeginSession.
    void BeginSession();
    TUSBCommandResult FetchSystemInfo(TPanelSystemInfo& info);
    TUSBCommandResult ListObjects(QList<usbxfer::TObjectRecord>& records);
    TUSBCommandResult SendObject(uint16_t id, uint8_t type, const QByteArray& data, uint32_t inactivityMs);
    TUSBCommandResult ReceiveObject(uint16_t id, usbxfer::TObjectHeader& header, QByteArray& data,
                                    uint32_t inactivityMs);
    TUSBCommandResult DeleteObject(uint16_t id);
    TUSBCommandResult SelectLearnMode(bool on);
    TUSBCommandResult ExecuteObject(uint16_t id, uint16_t repeats);

    // Replies for the running request; false (bytes left alone) while none runs.
    bool ProcessRawData(QByteArray& data);
    // The shell's Cancel: the pending result becomes 2 unless it already
    // holds a failure, the running request ends, received bytes are dropped.
    void Cancel();
    bool Running() const { return mState != State::Idle; }
    bool Cancelled() const { return mCancelled; }
    // The error status of the last failed request, 0 when none came.
    int LastStatus() const { return mLastStatus; }
    // Why the last request failed, as the user reads it ("no reply from the
    // panel within 5 s", "the panel reports error 2 (Memory error: ...)");
    // empty after a success or a cancel.
    QString LastFailure() const { return mFailure; }
    // The meaning of a panel's error status ("Memory error", ...).
    static QString StatusText(int status);

private:
    enum class State {
        Idle,
        SystemInfo,
        Listing,
        ListingResult,
        Status,
        ReceiveStatus,
        ReceiveHeader,
        ReceiveData
    };

    TUSBCommandResult Run(State state, TUSBCommand command, uint16_t wValue, uint16_t wIndex,
                          const QByteArray& requestData, const QByteArray* raw, uint32_t inactivityMs);
    void Finish(TUSBCommandResult result);
    void Fail(const QString& reason);

    bool Connected() const;
    void Flush() const;

    TKeypadDeviceClass mDeviceClass = nullptr;
    TTavexBusComms* mLink = nullptr;
    State mState = State::Idle;
    TUSBCommandResult mResult = USBCommand_Success;
    bool mCancelled = false;
    int mLastStatus = 0;
    QString mFailure;
    uint32_t mLastRX = 0;
    // reply being gathered
    TPanelSystemInfo mInfo;
    QList<usbxfer::TObjectRecord> mRecords;
    usbxfer::TObjectHeader mHeader;
    QByteArray mData;
};

} // namespace panelkit
