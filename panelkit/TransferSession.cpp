/*
 * Runs whole transfers between a panel document and the panel over TPanelTransfer requests, and
 * packs and unpacks the panel formats those transfers carry. Upload, Download and Verify each
 * clear the failure text, reset the progress counters and report each finished request through
 * Step. A request that does not succeed ends the transfer through Stopped, which keeps the
 * request's failure reason. Upload also records in mPanelLeft what a stop left on the panel. Names
 * are carried as CR-ended, tab-separated lines in a single-byte code page, and IR timings as
 * little-endian blocks with one byte per on/off period pair.
 */
#include "panelkit/TransferSession.h"

#include "model/ZDMObject.h"
#include "panelkit/TouchPanelDefs.h"
#include "platform/CodePage.h"

#include <QSet>

namespace panelkit {

namespace {
// A zero is replaced too, because ParseNamesObject stops reading at the first zero byte and would
// lose every later line.
QString LineSafe(QString name) {
    for (QChar& c : name)
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == u'\0') c = u' ';
    return name;
}

// Windows-1252, "?" for what it cannot hold.
QByteArray CodePageBytes(const QString& text) {
    // The whole text is tried first. Only when some character has no single-byte form is it redone
    // character by character, so "Café✓" comes out as "Caf", the byte for "é", then "?".
    if (std::optional<QByteArray> all = platform::ToSingleByteCodePage(text)) return *all;
    QByteArray out;
    for (QChar c : text) {
        const std::optional<QByteArray> one = platform::ToSingleByteCodePage(QString(c));
        out.append(one ? *one : QByteArray("?"));
    }
    return out;
}

// Text that is not a GUID yields a null QUuid instead of whatever StringToGUID would make of it.
QUuid ReadGUID(const QString& text) {
    return IsGUIDText(text) ? StringToGUID(text) : QUuid();
}
} // namespace

QByteArray BuildNamesObject(const QList<TNamesEntry>& entries) {
    QString text;
    for (const TNamesEntry& e : entries)
        text += QString::number(e.id) + u'\t' + LineSafe(e.name) + u'\t' + GUIDToString(e.classGUID) +
                GUIDToString(e.objectGUID) + u'\r';
    return CodePageBytes(text);
}

QList<TNamesEntry> ParseNamesObject(const QByteArray& bytes) {
    // Text after the first zero byte is ignored.
    const int zero = int(bytes.indexOf('\0'));
    const QString text = platform::FromSingleByteCodePage(zero >= 0 ? bytes.left(zero) : bytes);
    QList<TNamesEntry> entries;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype cr = text.indexOf(u'\r', pos);
        if (cr < 0) break;
        const QStringView line = QStringView(text).mid(pos, cr - pos);
        pos = cr + 1;
        const qsizetype tab1 = line.indexOf(u'\t');
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(u'\t', tab1 + 1);
        // tab1 <= 0 also rejects a line with an empty ID. Each rejection ends the whole parse
        // instead of skipping the line, so the entries before it are kept and everything after it
        // is lost.
        if (tab1 <= 0 || tab2 < 0) break;
        bool ok = false;
        const uint id = line.left(tab1).toUInt(&ok);
        if (!ok || id > 0xFFFF) break;
        TNamesEntry e;
        e.id = uint16_t(id);
        e.name = line.mid(tab1 + 1, tab2 - tab1 - 1).toString();
        const QStringView guids = line.mid(tab2 + 1);
        // A GUID part shorter than expected gives a short string, which ReadGUID turns into a null
        // QUuid.
        e.classGUID = ReadGUID(guids.left(38).toString());
        e.objectGUID = ReadGUID(guids.mid(38, 38).toString());
        entries.append(e);
    }
    return entries;
}

bool IsFirmwareFileFor(const QByteArray& file, uint8_t modelCode) {
    // The size must be strictly greater than the header size, so a file that is only a header is
    // rejected.
    return file.size() > kFirmwareHeaderSize && uint8_t(file[0]) == modelCode &&
           uint8_t(file[1]) == kFirmwareSignature[0] && uint8_t(file[2]) == kFirmwareSignature[1] &&
           uint8_t(file[3]) == kFirmwareSignature[2];
}

QByteArray IRTimingBlock(const TIRTiming& timing) {
    QByteArray b;
    // Words are written low byte first, which is the order ReadIRTimingBlock reads back.
    auto word = [&b](uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    word(timing.ModulationPeriod);
    b.append(char(timing.Format));
    b.append(char(timing.Repeats));
    for (uint16_t length : timing.PeriodLengths)
        word(length);
    const int end = timing.GetEndPos(false);
    // A negative end position means no end was found, and then all PeriodIDPairCount pairs are
    // written.
    const int n = end >= 0 ? end + 1 : PeriodIDPairCount;
    b.append(char(n));
    for (int i = 0; i < n; ++i)
        b.append(char((timing.PeriodIDPairs[i].OnPeriodID & 15) * 16 +
                      (timing.PeriodIDPairs[i].OffPeriodID & 15)));
    return b;
}

bool ReadIRTimingBlock(const QByteArray& block, TIRTiming& timing) {
    // Counts the bytes up to and including N, so N is the last byte of this fixed part.
    constexpr int fixed = 2 + 1 + 1 + 2 * PeriodLengthCount + 1;
    if (block.size() < fixed) return false;
    const auto* b = reinterpret_cast<const uchar*>(block.constData());
    const int n = b[fixed - 1];
    if (n > PeriodIDPairCount || block.size() < fixed + n || b[2] > NoRepeat) return false;
    // The result is built in a local copy and assigned only after every check, so a rejected block
    // leaves timing as it was. Pairs beyond N keep TIRTiming's defaults.
    TIRTiming t;
    t.ModulationPeriod = uint16_t(b[0] | b[1] << 8);
    t.Format = TIRStreamFormat(b[2]);
    t.Repeats = b[3];
    for (int i = 0; i < PeriodLengthCount; ++i)
        t.PeriodLengths[i] = uint16_t(b[4 + 2 * i] | b[5 + 2 * i] << 8);
    for (int i = 0; i < n; ++i)
        t.PeriodIDPairs[i] = {TPeriodID(b[fixed + i] >> 4), TPeriodID(b[fixed + i] & 15)};
    timing = t;
    return true;
}

void TTransferSession::Step() {
    ++mPosition;
    if (OnProgress) OnProgress(mPosition, mMax);
}

// Only a Failure result fills mFailure. A cancel or any other result leaves it empty, because each
// transfer clears it at the start.
TUSBCommandResult TTransferSession::Stopped(TUSBCommandResult r) {
    if (r == USBCommand_Failure) mFailure = mTransfer.LastFailure();
    return r;
}

TUSBCommandResult TTransferSession::Upload(const QList<TDeviceObject>& objects,
                                           const QList<QPair<uint16_t, QByteArray>>& programs) {
    mPanelLeft = TPanelLeft::Untouched;
    mFailure.clear();
    QList<usbxfer::TObjectRecord> listing;
    TUSBCommandResult r = mTransfer.ListObjects(listing);
    if (r != USBCommand_Success) return Stopped(r);
    QSet<uint16_t> held;
    for (const TDeviceObject& o : objects)
        held.insert(o.id);
    QList<uint16_t> stale;
    bool hasNames = false;
    for (const usbxfer::TObjectRecord& rec : listing) {
        if (rec.id >= kDocumentFirstID && rec.id <= kDocumentLastID && !held.contains(rec.id))
            stale.append(rec.id);
        if (rec.id == kNamesObjectID) hasNames = true;
    }

    mPosition = 0;
    // One step per object, program and stale delete, one for the names send and one more for the
    // names delete. For example, 5 objects, 2 programs, 1 stale object and a names object already
    // on the panel give 10.
    mMax = int(objects.size() + programs.size() + stale.size()) + 1 + (hasNames ? 1 : 0);
    if (OnProgress) OnProgress(0, mMax);
    // A cancel here comes before any change, so mPanelLeft stays Untouched.
    if (mTransfer.Cancelled()) return USBCommand_Cancel;
    if (hasNames) {
        r = mTransfer.DeleteObject(kNamesObjectID);
        if (r != USBCommand_Success) {
            // Stopped runs before NamesObjectLeft, so mFailure keeps the delete's reason and not
            // that of the later listing.
            r = Stopped(r);
            // An error status: the panel refused the delete and kept its
            // store. No answer: the delete may have been carried out.
            if (!(r == USBCommand_Failure && mTransfer.LastStatus() != 0)) mPanelLeft = NamesObjectLeft();
            return r;
        }
        Step();
    }
    // From here on a stop leaves the panel between two configurations.
    mPanelLeft = TPanelLeft::Incomplete;
    for (const TDeviceObject& o : objects) {
        r = mTransfer.SendObject(o.id, o.type, o.block, kTransferInactivityMs);
        if (r != USBCommand_Success) return Stopped(r);
        Step();
    }
    for (const auto& program : programs) {
        r = mTransfer.SendObject(program.first, kTypeAppletProgram, program.second, kTransferInactivityMs);
        if (r != USBCommand_Success) return Stopped(r);
        Step();
    }
    for (uint16_t id : stale) {
        r = mTransfer.DeleteObject(id);
        if (r != USBCommand_Success) return Stopped(r);
        Step();
    }
    QList<TNamesEntry> names;
    // Only the objects go into the names object, never the programs.
    for (const TDeviceObject& o : objects)
        names.append({o.id, o.name, o.classGUID, o.objectGUID});
    r = mTransfer.SendObject(kNamesObjectID, kTypeNames, BuildNamesObject(names), kTransferInactivityMs);
    if (r != USBCommand_Success) return Stopped(r);
    Step();
    // Reached only when every request succeeded, so the panel holds the whole new configuration.
    mPanelLeft = TPanelLeft::Untouched;
    return r;
}

TTransferSession::TPanelLeft TTransferSession::NamesObjectLeft() {
    // After Cancel nothing more is sent, and a panel that went away or kept
    // silent cannot be asked.
    if (mTransfer.Cancelled()) return TPanelLeft::Unknown;
    QList<usbxfer::TObjectRecord> listing;
    // If the names object is still listed, the delete never happened and nothing changed. If it is
    // gone, the only change is its removal, which counts as Incomplete.
    if (mTransfer.ListObjects(listing) != USBCommand_Success) return TPanelLeft::Unknown;
    for (const usbxfer::TObjectRecord& rec : listing)
        if (rec.id == kNamesObjectID) return TPanelLeft::Untouched;
    return TPanelLeft::Incomplete;
}

TUSBCommandResult TTransferSession::Download(QList<TDeviceObject>& objects) {
    mFailure.clear();
    QList<usbxfer::TObjectRecord> listing;
    TUSBCommandResult r = mTransfer.ListObjects(listing);
    if (r != USBCommand_Success) return Stopped(r);
    QList<TNamesEntry> names;
    QList<usbxfer::TObjectRecord> wanted;
    bool hasNames = false;
    for (const usbxfer::TObjectRecord& rec : listing) {
        // The names object is read only when both its ID and its type match.
        if (rec.id == kNamesObjectID && rec.type == kTypeNames) hasNames = true;
        if (rec.id >= kDocumentFirstID && rec.id <= kDocumentLastID) wanted.append(rec);
    }
    mPosition = 0;
    // The extra step is for the names object. It is taken even when there is no names object, so
    // the count always reaches mMax.
    mMax = int(wanted.size()) + 1;
    if (OnProgress) OnProgress(0, mMax);
    usbxfer::TObjectHeader header;
    QByteArray data;
    if (hasNames) {
        r = mTransfer.ReceiveObject(kNamesObjectID, header, data, kTransferInactivityMs);
        if (r != USBCommand_Success) return Stopped(r);
        names = ParseNamesObject(data);
    }
    Step();
    QList<TDeviceObject> read;
    for (const usbxfer::TObjectRecord& rec : wanted) {
        r = mTransfer.ReceiveObject(rec.id, header, data, kTransferInactivityMs);
        if (r != USBCommand_Success) return Stopped(r);
        TDeviceObject o;
        o.id = rec.id;
        o.type = header.type;
        o.block = data;
        // The first entry with the object's ID wins. An object with no entry keeps an empty name
        // and null GUIDs.
        for (const TNamesEntry& e : names)
            if (e.id == rec.id) {
                o.name = e.name;
                o.classGUID = e.classGUID;
                o.objectGUID = e.objectGUID;
                break;
            }
        read.append(o);
        Step();
    }
    // The caller's list is replaced only here, so a stopped download leaves it as it was.
    objects = read;
    return USBCommand_Success;
}

TUSBCommandResult TTransferSession::Verify(
    const QList<TDeviceObject>& objects,
    const std::function<bool(const TDeviceObject&, const QByteArray&, QStringList&)>& same,
    QStringList& lines) {
    mFailure.clear();
    mPosition = 0;
    mMax = int(objects.size());
    if (OnProgress) OnProgress(0, mMax);
    bool differs = false;
    usbxfer::TObjectHeader header;
    QByteArray data;
    for (const TDeviceObject& o : objects) {
        const TUSBCommandResult r = mTransfer.ReceiveObject(o.id, header, data, kTransferInactivityMs);
        const QString what = QStringLiteral("Object %1 (%2)").arg(o.id).arg(o.name);
        // A failure with status 3 is counted as a missing object and the verify goes on. Any other
        // result that is not Success stops it.
        if (r == USBCommand_Failure && mTransfer.LastStatus() == 3) {
            lines.append(what + QStringLiteral(" is missing"));
            differs = true;
        } else if (r != USBCommand_Success) {
            return Stopped(r);
        } else {
            QStringList info;
            // On a type mismatch, same is not called, so no information lines are added for that
            // object.
            if (header.type != o.type || !same(o, data, info)) {
                lines.append(what + QStringLiteral(" differs"));
                differs = true;
            }
            lines.append(info);
        }
        Step();
    }
    // A difference returns Failure without passing through Stopped, so Failure() stays empty,
    // unlike a request that failed.
    return differs ? USBCommand_Failure : USBCommand_Success;
}

} // namespace panelkit
