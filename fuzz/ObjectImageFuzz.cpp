// Object image files and firmware files from a fuzzer. With the first bit of
// the input set the block headers are repaired first (lengths clipped, CRC
// and check byte recomputed), so the records behind them get fuzzed too.
// An image that parses holds no more data than the file, checks against
// every model without a crash, and written again parses to the same objects;
// one that fails gives a message and no blocks.
#include "FuzzSupport.h"
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"

#include <QtEndian>
#include <cstdint>

namespace {

void RepairHeaders(QByteArray& file) {
    qint64 pos = 0;
    while (file.size() - pos >= kImageHeaderSize) {
        char* header = file.data() + pos;
        const qint64 room = file.size() - pos - kImageHeaderSize;
        const qint64 length = std::min<qint64>(qFromLittleEndian<uint32_t>(header), room);
        qToLittleEndian<uint32_t>(uint32_t(length), header);
        qToLittleEndian<uint32_t>(ImageCrc32(header + kImageHeaderSize, length), header + 4);
        header[9] = char(NegatedSum(header, 9));
        pos += kImageHeaderSize + length;
    }
}

} // namespace

using fuzzsupport::Fail;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::InitQuiet(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (data[0] & 1) RepairHeaders(file);

    QList<TImageBlock> blocks;
    QString error;
    if (!ParseObjectImage(file, blocks, error)) {
        if (!blocks.isEmpty() || error.isEmpty()) Fail("a failed parse gave blocks or no message");
    } else {
        qint64 total = 0;
        for (const TImageBlock& block : blocks) {
            TImageWriter writer(block.Partition);
            for (const TImageObject& object : block.Objects) {
                total += object.Data.size();
                writer.AppendObject(object);
            }
            QList<TImageBlock> again;
            QString againError;
            if (!ParseObjectImage(writer.Finish(), again, againError) || again.size() != 1 ||
                again[0].Objects.size() != block.Objects.size())
                Fail("a block written again does not parse back");
            for (qsizetype i = 0; i < block.Objects.size(); ++i) {
                const TImageObject& a = block.Objects[i];
                const TImageObject& b = again[0].Objects[i];
                if (a.ID != b.ID || a.Type != b.Type || a.Checksum != b.Checksum || a.Data != b.Data)
                    Fail("an object written again differs");
            }
        }
        if (total > file.size()) Fail("more object data than the file holds");
        for (TCommsDeviceType type : {TavexAmp_620MV, TavexAmp_310M, VantageAmp_740M_DA, TavexAmp})
            CheckImageForModel(blocks, type);
    }
    for (TCommsDeviceType type : {TavexAmp_620MV, TavexAmp_310M, VantageAmp_740M_DA, TavexAmp}) {
        FirmwareSignatureMatches(file, type);
        CheckUploadSize(file.size(), QStringLiteral("fuzz"));
    }
    return 0;
}
