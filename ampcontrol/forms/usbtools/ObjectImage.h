#pragma once
// Object image files (*.img) of the amplifier's flash objects: one or more
// blocks, each a 10-byte header (length of the records, CRC-32 of the records,
// partition, negated-sum check byte, all little-endian) followed by object
// records (ID 2 bytes, type 1, size 4, checksum 1, data).
#include "devlink/TavexGlobal.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

// Largest object the 3-byte size field of an upload request can announce.
constexpr qint64 kMaxUploadObjectSize = 0xFFFFFF;

// Object IDs with a fixed role.
constexpr uint16_t kNamesObjectID = 0xFFFE;
constexpr uint16_t kHttpFileMapObjectID = 0xFF02;
constexpr uint16_t kFpgaFirmwareObjectID = 0xFFC5;
constexpr uint16_t kMp3FirmwareObjectID = 0xFFCA;
constexpr uint16_t kSystemFirmwareObjectID = 0xFFF5;
constexpr uint16_t kSystemFirmwareImageID = 0xFFF7; // uploaded as 0xFFF5
constexpr uint8_t kFirmwareObjectType = 10;
constexpr uint8_t kHostDataObjectType = 8;
constexpr uint8_t kHttpFileObjectType = 24;
constexpr int kImageHeaderSize = 10;
constexpr int kImageRecordHeaderSize = 8;

// CRC-32 of zlib / IEEE 802.3 (reflected 0xEDB88320, init and final XOR all ones).
uint32_t ImageCrc32(const char* data, qsizetype size, uint32_t crc = 0);
inline uint32_t ImageCrc32(const QByteArray& data) {
    return ImageCrc32(data.constData(), data.size());
}

// 0 minus the sum of the bytes, modulo 256.
uint8_t NegatedSum(const char* data, qsizetype size);
inline uint8_t NegatedSum(const QByteArray& data) {
    return NegatedSum(data.constData(), data.size());
}

struct TImageObject {
    uint16_t ID = 0;
    uint8_t Type = 0;
    uint8_t Checksum = 0;
    QByteArray Data;
};

struct TImageBlock {
    uint8_t Partition = 0;
    qint64 FileOffset = 0; // of the block's header
    QList<TImageObject> Objects;
};

// Builds one image block incrementally, as the objects are downloaded.
class TImageWriter {
public:
    explicit TImageWriter(uint8_t partition);
    void AppendObjectID(uint16_t id);
    void AppendObjectHeader(uint8_t type, uint32_t size, uint8_t checksum);
    void AppendData(const char* data, qsizetype size);
    void AppendObject(const TImageObject& object);
    // The block with its header filled in.
    QByteArray Finish() const;
    qsizetype Size() const { return mBytes.size(); }

private:
    QByteArray mBytes;
};

// Reads every block of an image and checks all of it: each header's check
// byte and partition, each block's length against the file, its CRC-32, each
// record's size against its block and each object's checksum. Returns false
// with a message naming the first fault; nothing is returned then.
bool ParseObjectImage(const QByteArray& file, QList<TImageBlock>& blocks, QString& error);

// Checks a parsed image for the connected model: the system firmware record
// (0xFFF5 or 0xFFF7) must carry the model's signature. Empty when fine.
QString CheckImageForModel(const QList<TImageBlock>& blocks, TCommsDeviceType deviceType);

// Empty when an object of this size can be uploaded, else the message.
QString CheckUploadSize(qint64 size, const QString& what);
