/*
 * Encodes the requests the router manager sends and decodes the router's answers. Each request is
 * two fixed bytes, a command byte and its arguments, with numbers sent low byte first.
 * TQ9ReplyDecoder is a state machine on mCommsCommand: the caller sets the state before sending a
 * request, and ProcessRawData then takes bytes from the link's block, step by step, until the
 * exchange ends in NoCommsCommand. Results (object and fragment lines, progress, download data,
 * the settings object, log text, status) go to the sink the decoder was built with, and device
 * information and CommsStatus stay in the decoder for the caller to read.
 */
#include "routermanager/Q9Protocol.h"

#include "platform/TickCount.h"
#include "routermanager/Q9Defs.h"

#include <algorithm>

namespace q9 {
namespace {
// Reads the byte as unsigned, so shifting it left never sign-extends; the caller makes sure `i` is
// inside `d`.
uint8_t At(const QByteArray& d, int i) {
    return static_cast<uint8_t>(d[i]);
}

// The caller makes sure `d` holds at least `n` bytes; an all-zero record ends the object and
// fragment lists.
bool AllZero(const QByteArray& d, int n) {
    for (int i = 0; i < n; ++i)
        if (d[i] != 0) return false;
    return true;
}

// Upper-case hex, zero-padded on the left: Hex(0x1A, 4) gives "001A".
QString Hex(unsigned v, int digits) {
    return QString::number(v, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// Low byte first: 0x1234 is appended as 34 12.
void AppendWord(QByteArray& out, uint16_t v) {
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
} // namespace

// The two's complement of the byte sum, so the data plus this byte sums to 0 mod 256: data 01 02
// sums to 3, giving 0xFD, and 3 + 0xFD = 0x100, which is 0. Downloads check the same rule.
uint8_t ObjectChecksum(const QByteArray& data) {
    uint8_t sum = 0;
    for (char c : data)
        sum = uint8_t(sum + uint8_t(c));
    // A sum of 0 gives 0x100, which the cast turns into 0.
    return uint8_t(0x100 - sum);
}

QByteArray BuildRequest(TUSBCommand command, const QByteArray& args) {
    QByteArray out;
    out.reserve(3 + args.size());
    out.append(char(0x12));
    out.append(char(0x34));
    out.append(char(command));
    out.append(args);
    return out;
}

// Arguments: the id (two bytes), the type, the length in three bytes and the checksum; the data
// itself is not part of this header. A 70000-byte object gives the length bytes 70 11 01.
QByteArray BuildUploadHeader(uint16_t id, uint8_t type, const QByteArray& data) {
    QByteArray args;
    AppendWord(args, id);
    args.append(char(type));
    const uint32_t len = uint32_t(data.size());
    args.append(char(len & 0xFF));
    args.append(char((len >> 8) & 0xFF));
    args.append(char((len >> 16) & 0xFF));
    args.append(char(ObjectChecksum(data)));
    return BuildRequest(usb_send_object, args);
}

QByteArray BuildDownloadRequest(uint16_t id) {
    QByteArray args;
    AppendWord(args, id);
    return BuildRequest(usb_receive_object, args);
}

QByteArray BuildDeleteRequest(uint16_t id) {
    QByteArray args;
    AppendWord(args, id);
    return BuildRequest(usb_delete_object, args);
}

QByteArray BuildBulkEraseRequest() {
    QByteArray args;
    for (uint8_t b : kBulkEraseGuard)
        args.append(char(b));
    return BuildRequest(usb_bulk_erase, args);
}

QByteArray BuildLogControlRequest(TQ9LogControl what) {
    return BuildRequest(usb_log_data, QByteArray(1, char(what)));
}

// Status 0 is success and gives an empty text; any code without a name is shown with its number.
QString RouterStatusText(uint8_t status) {
    switch (status) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("Communications error");
    case 2:
        return QStringLiteral("Memory error");
    case 3:
        return QStringLiteral("Object non-existant error");
    case 4:
        return QStringLiteral("Timeout");
    case 5:
        return QStringLiteral("Unknown command");
    default:
        return QStringLiteral("Unknown error %1").arg(status);
    }
}

QString ObjectTypeSuffix(uint8_t type) {
    switch (type) {
    case kLGAFirmwareObjectType:
        return QStringLiteral(" - LGA firmware");
    case kSettingsObjectType:
        return QStringLiteral(" - settings");
    case kFirmwareObjectType:
        return QStringLiteral(" - firmware");
    default:
        return QStringLiteral(" - unknown");
    }
}

// The values that stand until a device-information answer is decoded.
void TQ9ReplyDecoder::ResetDeviceInfo() {
    mMemorySize = -1;
    mFirmwareVerMajor = 255;
    mFirmwareVerMinor = 255;
}

// Returns false only when bytes are left with no exchange running, such as the status byte
// ProcessObjectListEnd leaves. Example: a block with the last object record, seven zero bytes and
// the status byte takes two steps, first the records and the end marker, then the status, which
// ends the exchange with one byte left.
bool TQ9ReplyDecoder::ProcessRawData(QByteArray& data) {
    mLastRX = platform::GetTickCount();
    // The router sends the parts of an answer back to back, so one block can
    // hold several steps of an exchange: keep decoding while a step moves on.
    for (;;) {
        const TTPCommsCommand before = mCommsCommand;
        const qsizetype size = data.size();
        Step(data);
        if (mCommsCommand == NoCommsCommand || data.isEmpty()) break;
        // Neither the state nor the block changed: the step needs bytes that have not arrived yet.
        if (mCommsCommand == before && data.size() == size) break; // waits for more bytes
    }
    return mCommsCommand != NoCommsCommand || data.isEmpty();
}

void TQ9ReplyDecoder::Step(QByteArray& data) {
    switch (mCommsCommand) {
    case EnumeratingObjects:
        ProcessObjectList(data);
        break;
    case EndEnumeratingObjects:
        ProcessObjectListEnd(data);
        break;
    case EnumeratingFragments:
        ProcessFragmentList(data);
        break;
    case EndEnumeratingFragments:
        ProcessFragmentListEnd(data);
        break;
    case DownloadObject_status:
        ProcessDownloadStatus(data, false);
        break;
    case DownloadSettings_status:
        ProcessDownloadStatus(data, true);
        break;
    case DownloadObject_header:
        ProcessDownloadHeader(data, false);
        break;
    case DownloadSettings_header:
        ProcessDownloadHeader(data, true);
        break;
    case DownloadObject_data:
        ProcessObjectData(data);
        break;
    case DownloadSettings_data:
        ProcessSettingsData(data);
        break;
    case FetchingDeviceInfo:
        ProcessDeviceInfo(data);
        break;
    case MemoryTest:
        ProcessMemoryTest(data);
        break;
    case ReadingLogHeader:
        ProcessLogHeader(data);
        break;
    case ReadingLog:
        ProcessLog(data);
        break;
    case UploadingObject:
    case DeletingObject:
    case ErasingAll:
        ProcessStatus(data);
        break;
    case NoCommsCommand:
    default:
        mCommsCommand = NoCommsCommand;
        data.clear(); // nothing was asked for
        break;
    }
}

// Ends the exchange without touching CommsStatus.
void TQ9ReplyDecoder::EndExchange() {
    mCommsCommand = NoCommsCommand;
    mSink.SetBusyCursor(false);
}

// Seven-byte records: the id (two bytes), the type, the size in three bytes and a flag that is
// valid only when it is 1. A record cut short stays in `data` until more bytes arrive.
void TQ9ReplyDecoder::ProcessObjectList(QByteArray& data) {
    while (data.size() >= 7) {
        if (AllZero(data, 7)) {
            data.remove(0, 7);
            mCommsCommand = EndEnumeratingObjects; // the status byte follows
            return;
        }
        const uint16_t id = uint16_t(At(data, 0) | (At(data, 1) << 8));
        const uint8_t type = At(data, 2);
        const uint32_t size =
            uint32_t(At(data, 3)) | (uint32_t(At(data, 4)) << 8) | (uint32_t(At(data, 5)) << 16);
        const bool valid = At(data, 6) == 1;
        data.remove(0, 7);
        mSink.AddObjectItem(type, id, size, valid);
    }
}

void TQ9ReplyDecoder::ProcessObjectListEnd(QByteArray& data) {
    if (data.isEmpty()) return;
    const uint8_t status = At(data, 0);
    if (status != 0) mSink.ReportStatus(QStringLiteral("Error listing objects %1").arg(status));
    EndExchange(); // the status byte is left for the link to drop
}

// Nine-byte records: the type, the id, the address and the page count (two bytes each, low first),
// the fragment id and the fragmented flag.
void TQ9ReplyDecoder::ProcessFragmentList(QByteArray& data) {
    while (data.size() >= 9) {
        if (AllZero(data, 9)) {
            data.remove(0, 9);
            mCommsCommand = EndEnumeratingFragments;
            return;
        }
        const uint8_t type = At(data, 0);
        const unsigned id = At(data, 1) | (At(data, 2) << 8);
        const unsigned addr = At(data, 3) | (At(data, 4) << 8);
        const unsigned pages = At(data, 5) | (At(data, 6) << 8);
        const unsigned fragmentId = At(data, 7);
        const unsigned fragmented = At(data, 8);
        data.remove(0, 9);
        mSink.AppendFragmentLine(QStringLiteral("Type: %1, ID: %2, Addr: %3, Pages: %4, Fragment ID: %5, "
                                                "Fragmented: %6\r\n")
                                     .arg(Hex(type, 2), Hex(id, 4), Hex(addr, 4))
                                     .arg(pages)
                                     .arg(fragmentId)
                                     .arg(fragmented));
    }
}

void TQ9ReplyDecoder::ProcessFragmentListEnd(QByteArray& data) {
    if (data.isEmpty()) return;
    const uint8_t status = At(data, 0);
    if (status == 0)
        mSink.ReportStatus(QStringLiteral("Fragment listing has been copied to the clipboard"));
    else
        mSink.ReportStatus(QStringLiteral("Error listing fragments %1").arg(status));
    EndExchange();
}

// Status 0 moves on to the header; any other status ends the exchange after taking its byte.
void TQ9ReplyDecoder::ProcessDownloadStatus(QByteArray& data, bool settings) {
    if (data.isEmpty()) return;
    const uint8_t status = At(data, 0);
    data.remove(0, 1);
    if (status == 0) {
        mCommsCommand = settings ? DownloadSettings_header : DownloadObject_header;
        return;
    }
    mCommsCommand = NoCommsCommand;
    if (!settings) { // a failed settings download is reported by the settings timer
        mSink.ReportStatus(QStringLiteral("Error %1").arg(status));
        mSink.DownloadFinished(false);
    }
}

// A five-byte header: the type, the size in three bytes and a checksum that starts the running sum
// the data must bring to 0. mDownloadSize keeps the full size for the progress bar.
void TQ9ReplyDecoder::ProcessDownloadHeader(QByteArray& data, bool settings) {
    if (data.size() < 5) return;
    mObjectType = At(data, 0);
    mFilesize = int(At(data, 1) | (At(data, 2) << 8) | (At(data, 3) << 16));
    mChecksum = At(data, 4);
    mDownloadSize = mFilesize;
    data.remove(0, 5);
    mCommsCommand = settings ? DownloadSettings_data : DownloadObject_data;
    mSink.SetProgressMax(mFilesize);
    mSink.SetProgress(0);
    // An empty object has no data blocks to wait for.
    if (mFilesize == 0) {
        if (settings)
            ProcessSettingsData(data);
        else {
            // An empty block, so the bytes left in `data` are not written to the download.
            QByteArray none;
            ProcessObjectData(none);
        }
    }
}

// Each block is written and counted whole, so bytes past the object's size make mFilesize negative
// and the download fails. A 10-byte object sent as 6 + 6 bytes leaves -2 and reports an error. A
// failed write ends the download at once.
void TQ9ReplyDecoder::ProcessObjectData(QByteArray& data) {
    bool written = true;
    if (!data.isEmpty()) {
        written = mSink.WriteDownloadData(data);
        for (char c : data)
            mChecksum = uint8_t(mChecksum + uint8_t(c));
        mFilesize -= int(data.size());
        data.clear();
    }
    if (!written) {
        mSink.ReportStatus(QStringLiteral("Error downloading object"));
        mSink.DownloadFinished(false);
        mCommsCommand = NoCommsCommand;
        mSink.SetProgress(0);
        return;
    }
    mSink.SetProgress(std::max(0, mDownloadSize - mFilesize));
    if (mFilesize > 0) return;
    const bool ok = mFilesize == 0 && mChecksum == 0;
    mSink.ReportStatus(ok ? QStringLiteral("Object successfully downloaded")
                          : QStringLiteral("Error downloading object"));
    mSink.DownloadFinished(ok);
    mCommsCommand = NoCommsCommand;
    mSink.SetProgress(0);
}

// Takes nothing until the whole object is in `data`. Then it succeeds only on the exact size with
// a running sum of 0, and any bytes beyond the object make it fail; the block is emptied either
// way.
void TQ9ReplyDecoder::ProcessSettingsData(QByteArray& data) {
    if (data.size() < mFilesize) return;
    uint8_t sum = mChecksum;
    for (char c : data)
        sum = uint8_t(sum + uint8_t(c));
    const bool ok = data.size() == mFilesize && sum == 0;
    mCommsCommand = NoCommsCommand;
    mSink.SetProgress(0);
    if (ok)
        mSink.SettingsReceived(data);
    else
        mSink.ReportStatus(QStringLiteral("Error downloading settings"));
    data.clear();
}

void TQ9ReplyDecoder::ProcessDeviceInfo(QByteArray& data) {
    // The answer is 16 bytes; a block cut short waits for the rest (the
    // response time-out fails an answer that never completes).
    if (data.size() < 16) return;
    mFirmwareVerMajor = At(data, 0);
    mFirmwareVerMinor = At(data, 1);
    // Bytes 7 to 10 are the memory size, high byte first, unlike the rest of the protocol: 00 10
    // 00 00 gives 1048576. The other bytes of the answer are not read.
    mMemorySize = int((uint32_t(At(data, 7)) << 24) | (uint32_t(At(data, 8)) << 16) |
                      (uint32_t(At(data, 9)) << 8) | uint32_t(At(data, 10)));
    mCommsStatus = Comm_Success;
    data.clear();
    EndExchange();
}

// Three-byte records: FF FE p moves the bar to p. Any other record ends the test, with a message
// only when its third byte is 0. FF FF means every free sector passed; otherwise the first two
// bytes name the sector, so 01 02 is sector 258.
void TQ9ReplyDecoder::ProcessMemoryTest(QByteArray& data) {
    if (data.size() < 3) return; // a part of a record leaves the bar where it is
    const uint8_t b0 = At(data, 0), b1 = At(data, 1), b2 = At(data, 2);
    data.remove(0, 3);
    if (b0 == 0xFF && b1 == 0xFE) {
        mSink.SetProgress(b2);
        return;
    }
    mSink.SetProgress(0); // the test is over: the bar is empty for the next one
    if (b2 == 0) {
        if (b0 == 0xFF && b1 == 0xFF)
            mSink.ReportStatus(QStringLiteral("All free sectors passed test"));
        else
            mSink.ReportStatus(QStringLiteral("Test failed on sector %1").arg(b0 * 256 + b1));
    }
    EndExchange();
}

// One length byte, so the log text is 0 to 255 bytes long; 0 ends the exchange without any text.
void TQ9ReplyDecoder::ProcessLogHeader(QByteArray& data) {
    if (data.isEmpty()) return;
    mLogBytes = At(data, 0);
    data.remove(0, 1);
    mCommsCommand = mLogBytes == 0 ? NoCommsCommand : ReadingLog;
}

// Waits for the whole text; bytes after it stay in `data`.
void TQ9ReplyDecoder::ProcessLog(QByteArray& data) {
    if (data.size() < mLogBytes) return;
    const QByteArray text = data.left(mLogBytes);
    data.remove(0, mLogBytes);
    mCommsCommand = NoCommsCommand;
    mSink.LogTextReceived(text);
}

void TQ9ReplyDecoder::ProcessStatus(QByteArray& data) {
    // Progress records FF FE p come first; a leading FF always starts one.
    while (data.size() >= 3 && At(data, 0) == 0xFF) {
        mSink.SetProgress(At(data, 2));
        data.remove(0, 3);
    }
    // A lone FF, or FF with fewer than three bytes, may still be a progress record, so it waits
    // for more.
    if (data.isEmpty() || At(data, 0) == 0xFF) return;
    const uint8_t status = At(data, 0);
    data.remove(0, 1);
    // Kept before EndExchange clears the state, so the erase message can still be chosen.
    const TTPCommsCommand command = mCommsCommand;
    mSink.SetProgress(0);
    // The exchange has ended before the sink hears the result.
    EndExchange();
    if (status != 0) {
        mCommsStatus = Comm_Failure;
        mSink.ShowRouterError(RouterStatusText(status));
    } else {
        mCommsStatus = Comm_Success;
        if (command == ErasingAll) mSink.ReportStatus(QStringLiteral("Memory erased."));
    }
}

} // namespace q9
