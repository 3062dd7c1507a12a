#pragma once
// The steps of a whole transfer between a panel document and the panel, on
// the document's object requests (TPanelTransfer): an upload of the
// document's objects with the applet programs and the names object, a
// download of every object of the document range with its name, class and
// GUID, and a verify read-back. The document hands in and takes out plain
// records (TDeviceObject), so the steps know nothing of the object model.
// Also the panel-defined formats these steps use: the names object, the
// firmware file header and the block of a learnt IR code. GUI thread.
#include "model/IRTiming.h"
#include "panelkit/PanelTransfer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>

namespace panelkit {

// One object of the document as it goes to or comes from the panel.
struct TDeviceObject {
    uint16_t id = 0;
    uint8_t type = 0;
    QByteArray block;
    QString name;
    QUuid classGUID;
    QUuid objectGUID;
};

// ---- the names object (ID 0xFFFE, type 8)

struct TNamesEntry {
    uint16_t id = 0;
    QString name;
    QUuid classGUID;
    QUuid objectGUID;
};
// One line per object: ID TAB name TAB {class GUID}{object GUID} CR, in
// Windows-1252. A TAB, CR or LF inside a name becomes a space, so that a
// name cannot break the line it stands in.
QByteArray BuildNamesObject(const QList<TNamesEntry>& entries);
// Reads the lines up to the first zero byte or the end. A line without its
// CR, with an ID that is no number up to 65535, or without the TABs ends the
// reading; GUID texts that do not read as GUIDs give NoGUID.
QList<TNamesEntry> ParseNamesObject(const QByteArray& bytes);

// ---- firmware files: the model code of the panel type, then 0x96 0x5A 0xA5
bool IsFirmwareFileFor(const QByteArray& file, uint8_t modelCode);

// ---- the block of an IR code: word carrier period, byte format, byte
// repeats, 16 words of period lengths, byte N, N bytes (on ID × 16 + off ID);
// N is the pairs up to the end of the signal.
QByteArray IRTimingBlock(const TIRTiming& timing);
// False (timing untouched) when the block is short, N is above 160 or the
// format is unknown.
bool ReadIRTimingBlock(const QByteArray& block, TIRTiming& timing);

// ---- the steps
class TTransferSession {
public:
    explicit TTransferSession(TPanelTransfer& transfer) : mTransfer(transfer) {}

    // Tells the designer the progress (steps done of the total).
    std::function<void(int position, int max)> OnProgress;

    // Lists the panel, removes its names object, sends every object, then
    // each program (type 17) at its ID, deletes the panel's objects of the
    // document range that are not among `objects`, and sends the names
    // object of `objects` last: a panel whose upload stopped holds no names
    // object, never the names of another configuration beside these objects.
    TUSBCommandResult Upload(const QList<TDeviceObject>& objects,
                             const QList<QPair<uint16_t, QByteArray>>& programs);
    // What an upload that did not succeed left on the panel.
    enum class TPanelLeft {
        Untouched,  // its configuration as it was
        Incomplete, // changed: an incomplete configuration until the next whole upload
        Unknown,    // a request that changes it went unanswered, and the panel could not tell
    };
    TPanelLeft PanelLeft() const { return mPanelLeft; }
    // Why the last whole transfer failed (the failed request's reason).
    QString Failure() const { return mFailure; }
    // Lists the panel, reads the names object, then every object of the
    // document range; `objects` gets them (with names and GUIDs where the
    // names object has them) only when everything was read.
    TUSBCommandResult Download(QList<TDeviceObject>& objects);
    // Reads back every object and asks `same` whether it is the document's;
    // `lines` gets a line per object that differs or is missing, and the
    // information lines of the comparison.
    TUSBCommandResult Verify(const QList<TDeviceObject>& objects,
                             const std::function<bool(const TDeviceObject& object, const QByteArray& read,
                                                      QStringList& info)>& same,
                             QStringList& lines);

private:
    void Step();
    TUSBCommandResult Stopped(TUSBCommandResult r);
    // After a delete of the names object that went unanswered: whether the
    // panel still lists it, asked while it is still there to be asked.
    TPanelLeft NamesObjectLeft();

    TPanelTransfer& mTransfer;
    int mPosition = 0;
    int mMax = 0;
    TPanelLeft mPanelLeft = TPanelLeft::Untouched;
    QString mFailure;
};

} // namespace panelkit
