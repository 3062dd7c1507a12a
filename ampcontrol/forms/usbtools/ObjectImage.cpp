/*
 * Reads and writes object image files, and holds the size checks done before an upload.
 * TImageWriter collects one block: a zeroed 10-byte header and then one record per object (ID,
 * then type, size and checksum, then data). The pieces can be appended one at a time as they
 * arrive, or whole objects at once. Finish fills in the header's record length, its CRC-32 and its
 * check byte. ParseObjectImage checks each of these in turn and splits a file back into blocks of
 * objects, and CheckImageForModel then tests the system firmware records against the connected
 * model.
 */
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include <QtEndian>
#include <array>

namespace {

// Builds the 256-entry lookup table for the reflected CRC-32 polynomial, one byte value at a time,
// by shifting each value through eight rounds.
std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

// Gives the byte that makes all ten header bytes sum to 0 modulo 256. For example, if bytes 0 to 8
// sum to 0x1F3, the low byte is 0xF3 and the result is 0x0D; 0x1F3 + 0x0D = 0x200, which is 0
// modulo 256.
uint8_t HeaderCheckByte(const char* header) {
    uint8_t sum = 0;
    for (int i = 0; i < 9; ++i)
        sum = uint8_t(sum + uint8_t(header[i]));
    return uint8_t(0 - sum);
}

} // namespace

uint32_t ImageCrc32(const char* data, qsizetype size, uint32_t crc) {
    // Built once, on the first call.
    static const std::array<uint32_t, 256> table = MakeCrcTable();
    // Inverting on entry and on exit lets a result be passed back in as crc to continue over
    // further data. The default of 0 starts a fresh CRC.
    crc = ~crc;
    for (qsizetype i = 0; i < size; ++i)
        crc = table[(crc ^ uint8_t(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// For example, the bytes 0x01 0x02 sum to 3, which gives 0xFD. Adding every data byte to this
// value then yields 0 when the data is intact.
uint8_t NegatedSum(const char* data, qsizetype size) {
    uint8_t sum = 0;
    for (qsizetype i = 0; i < size; ++i)
        sum = uint8_t(sum + uint8_t(data[i]));
    return uint8_t(0 - sum);
}

// The header is written as zeros here and stays so until Finish.
TImageWriter::TImageWriter(uint8_t partition) {
    mBytes = QByteArray(kImageHeaderSize, '\0');
    // The parser accepts only partitions 0 to 2.
    mBytes[8] = char(partition);
}

// Records store the ID as two little-endian bytes, ahead of the 6-byte type, size and checksum
// part. Together these make the 8-byte record header that ParseObjectImage reads.
void TImageWriter::AppendObjectID(uint16_t id) {
    char b[2];
    qToLittleEndian<uint16_t>(id, b);
    mBytes.append(b, 2);
}

// The size is stored in four little-endian bytes.
void TImageWriter::AppendObjectHeader(uint8_t type, uint32_t size, uint8_t checksum) {
    char b[6];
    b[0] = char(type);
    qToLittleEndian<uint32_t>(size, b + 1);
    b[5] = char(checksum);
    mBytes.append(b, 6);
}

void TImageWriter::AppendData(const char* data, qsizetype size) {
    mBytes.append(data, size);
}

void TImageWriter::AppendObject(const TImageObject& object) {
    AppendObjectID(object.ID);
    AppendObjectHeader(object.Type, uint32_t(object.Data.size()), object.Checksum);
    AppendData(object.Data.constData(), object.Data.size());
}

// Works on a copy, so mBytes stays open for further appends and Finish can be called again.
QByteArray TImageWriter::Finish() const {
    QByteArray out = mBytes;
    // Every byte after the header belongs to the records.
    const qsizetype records = out.size() - kImageHeaderSize;
    qToLittleEndian<uint32_t>(uint32_t(records), out.data());
    // The CRC covers only the records, not the header.
    qToLittleEndian<uint32_t>(ImageCrc32(out.constData() + kImageHeaderSize, records), out.data() + 4);
    // Must come last, because the check byte covers the length and CRC just written into bytes 0
    // to 7.
    out[9] = char(HeaderCheckByte(out.constData()));
    return out;
}

// Walks the file block by block. Each block's header is checked first, then the block's records
// are read up to the length the header gives. The output list is assigned only after the whole
// file has passed, so on failure blocks keeps its old contents.
bool ParseObjectImage(const QByteArray& file, QList<TImageBlock>& blocks, QString& error) {
    QList<TImageBlock> result;
    qint64 pos = 0;
    const qint64 total = file.size();
    if (total == 0) {
        error = QStringLiteral("The image file is empty.");
        return false;
    }
    while (pos < total) {
        // Even a trailing fragment shorter than a header is rejected, so the file must end exactly
        // on a block boundary.
        if (total - pos < kImageHeaderSize) {
            error = QStringLiteral("The image file ends inside a block header at offset %1.").arg(pos);
            return false;
        }
        const char* header = file.constData() + pos;
        // Checked before the length and CRC are trusted.
        if (HeaderCheckByte(header) != uint8_t(header[9])) {
            error = QStringLiteral("The block header at offset %1 has a wrong check byte.").arg(pos);
            return false;
        }
        // Read as an unsigned 32-bit value and widened, so the length is never negative.
        const qint64 length = qFromLittleEndian<uint32_t>(header);
        const uint32_t crc = qFromLittleEndian<uint32_t>(header + 4);
        const uint8_t partition = uint8_t(header[8]);
        if (partition > 2) {
            error = QStringLiteral("The block at offset %1 names partition %2, which does not exist.")
                        .arg(pos)
                        .arg(partition);
            return false;
        }
        const qint64 start = pos + kImageHeaderSize;
        // Compared against the bytes left in the file rather than computing start + length, so a
        // huge length cannot overflow.
        if (length > total - start) {
            error = QStringLiteral("The block at offset %1 is longer than the file.").arg(pos);
            return false;
        }
        if (ImageCrc32(file.constData() + start, length) != crc) {
            error = QStringLiteral("The block at offset %1 fails its CRC-32 check.").arg(pos);
            return false;
        }
        TImageBlock block;
        block.Partition = partition;
        block.FileOffset = pos;
        qint64 rec = start;
        const qint64 end = start + length;
        while (rec < end) {
            // A record header takes 8 bytes: ID (2), type (1), size (4) and checksum (1).
            if (end - rec < kImageRecordHeaderSize) {
                error = QStringLiteral("The object record at offset %1 is cut short.").arg(rec);
                return false;
            }
            const char* r = file.constData() + rec;
            TImageObject object;
            object.ID = qFromLittleEndian<uint16_t>(r);
            object.Type = uint8_t(r[2]);
            const qint64 size = qFromLittleEndian<uint32_t>(r + 3);
            object.Checksum = uint8_t(r[7]);
            // The record must fit inside its own block. For example, a 20-byte block with one
            // 12-byte object ends exactly at the block's end, since 8 + 12 = 20.
            if (size > end - rec - kImageRecordHeaderSize) {
                error = QStringLiteral("Object %1 at offset %2 is larger than its block.")
                            .arg(object.ID)
                            .arg(rec);
                return false;
            }
            // An object larger than the 3-byte size field of an upload can carry could never be
            // uploaded, so it is refused here.
            if (size > kMaxUploadObjectSize) {
                error = QStringLiteral("Object %1 is too large to be uploaded.").arg(object.ID);
                return false;
            }
            object.Data = file.mid(rec + kImageRecordHeaderSize, size);
            // Compares the stored checksum with the negated sum of the data.
            if (NegatedSum(object.Data) != object.Checksum) {
                error = QStringLiteral("Object %1 at offset %2 fails its checksum.").arg(object.ID).arg(rec);
                return false;
            }
            block.Objects.append(object);
            // Moves to the next record. pos then moves to the end of the block, where the next
            // block's header must start.
            rec += kImageRecordHeaderSize + size;
        }
        result.append(block);
        pos = end;
    }
    blocks = result;
    return true;
}

// Only records with one of the two system firmware IDs are examined. The first one without the
// model's signature decides the message, and a list with no such record passes.
QString CheckImageForModel(const QList<TImageBlock>& blocks, TCommsDeviceType deviceType) {
    for (const TImageBlock& block : blocks) {
        for (const TImageObject& object : block.Objects) {
            if (object.ID != kSystemFirmwareObjectID && object.ID != kSystemFirmwareImageID) continue;
            if (!FirmwareSignatureMatches(object.Data, deviceType)) {
                const QString model = FirmwareModelName(deviceType);
                // An empty model name is taken to mean the device takes no system firmware at all.
                return model.isEmpty()
                           ? QStringLiteral(
                                 "The image holds system firmware, but the connected device takes none.")
                           : QStringLiteral("The image holds no valid system firmware for the ") + model +
                                 '.';
            }
        }
    }
    return QString();
}

// Zero or negative sizes and sizes above 0xFFFFFF (16777215 bytes) are refused, with what placed
// at the front of the message.
QString CheckUploadSize(qint64 size, const QString& what) {
    if (size <= 0) return what + QStringLiteral(" is empty and cannot be uploaded.");
    if (size > kMaxUploadObjectSize)
        return what +
               QStringLiteral(" is larger than %1 bytes and cannot be uploaded.").arg(kMaxUploadObjectSize);
    return QString();
}
