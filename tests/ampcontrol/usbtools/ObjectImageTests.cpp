/*
 * Tests the firmware object image, the per-model firmware checks, the stored firmware file names
 * and the upload size limit. Obj and Block build well-formed blocks through TImageWriter. Each
 * block is a 10-byte header (length, CRC at offset 4, partition at offset 8, check byte at offset
 * 9) followed by records with an 8-byte header and their data. Reseal lets a damage case change
 * one field and then restore the block's own checks, so that ParseObjectImage must catch that
 * field itself.
 */
#include "ampcontrol/forms/usbtools/FirmwareFiles.h"
#include "ampcontrol/forms/usbtools/ObjectImage.h"
#include "platform/Settings.h"
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

TImageObject Obj(uint16_t id, uint8_t type, QByteArray data) {
    TImageObject o;
    o.ID = id;
    o.Type = type;
    o.Data = data;
    // The checksum is computed from the data, so every record built here passes the parser's
    // per-object check.
    o.Checksum = NegatedSum(data);
    return o;
}

QByteArray Block(uint8_t partition, const QList<TImageObject>& objects) {
    TImageWriter w(partition);
    for (const auto& o : objects)
        w.AppendObject(o);
    return w.Finish();
}

// Rewrites the CRC and check byte of the block at offset after a deliberate change.
void Reseal(QByteArray& file, int offset) {
    // The length is clamped to the bytes left after the 10-byte header, so a length deliberately
    // set past the file's end still gives a CRC over bytes that exist.
    const qsizetype len = std::min<qsizetype>(qFromLittleEndian<uint32_t>(file.constData() + offset),
                                              file.size() - offset - 10);
    qToLittleEndian<uint32_t>(ImageCrc32(file.constData() + offset + 10, len), file.data() + offset + 4);
    uint8_t sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += uint8_t(file[offset + i]);
    // The check byte makes the ten header bytes sum to zero modulo 256, as the layout test
    // expects.
    file[offset + 9] = char(uint8_t(0 - sum));
}

} // namespace

TEST(ObjectImage, Crc32AndNegatedSumMatchTheCommonDefinitions) {
    // This is the common CRC-32 check value, and an empty input gives zero.
    EXPECT_EQ(ImageCrc32(QByteArray("123456789")), 0xCBF43926u);
    EXPECT_EQ(ImageCrc32(QByteArray()), 0u);
    // 1 + 2 + 255 = 258, which wraps to 2, and the negated sum is 256 - 2 = 254.
    EXPECT_EQ(NegatedSum(QByteArray("\x01\x02\xFF", 3)), uint8_t(0 - 2));
}

TEST(ObjectImage, OneObjectLayoutAndRoundTripOfSeveralBlocks) {
    const QByteArray data("hello world", 11);
    const QByteArray one = Block(2, {Obj(513, 9, data)});
    // The size is a 10-byte block header, an 8-byte record header and 11 data bytes.
    ASSERT_EQ(one.size(), 10 + 8 + 11);
    // The block length counts only the records, not the block header.
    EXPECT_EQ(qFromLittleEndian<uint32_t>(one.constData()), 8u + 11u);
    EXPECT_EQ(uint8_t(one[8]), 2);
    uint8_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += uint8_t(one[i]);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(qFromLittleEndian<uint16_t>(one.constData() + 10), 513);
    EXPECT_EQ(uint8_t(one[12]), 9);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(one.constData() + 13), 11u);

    // The system firmware object starts with the same head that the signature test accepts for
    // TavexAmp_620MV, so the check accepts that model and refuses TavexAmp_310M.
    const QByteArray file =
        Block(0, {Obj(kSystemFirmwareImageID, 10, QByteArray("\x05\x96\x5A\xA5rest", 8))}) +
        Block(1, {Obj(0xFFC5, 10, QByteArray(3000, 'x')), Obj(0xFFCA, 10, QByteArray())});
    QList<TImageBlock> blocks;
    QString error;
    ASSERT_TRUE(ParseObjectImage(file, blocks, error)) << error.toStdString();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].Partition, 0);
    EXPECT_EQ(blocks[1].Partition, 1);
    ASSERT_EQ(blocks[1].Objects.size(), 2);
    EXPECT_EQ(blocks[1].Objects[0].Data, QByteArray(3000, 'x'));
    EXPECT_EQ(blocks[1].Objects[1].ID, 0xFFCA);
    EXPECT_TRUE(CheckImageForModel(blocks, TavexAmp_620MV).isEmpty());
    EXPECT_FALSE(CheckImageForModel(blocks, TavexAmp_310M).isEmpty());
}

TEST(ObjectImage, PreCheckRefusesEveryKindOfDamage) {
    const QByteArray good = Block(0, {Obj(1, 3, QByteArray("abcdef")), Obj(2, 3, QByteArray("gh"))}) +
                            Block(1, {Obj(3, 3, QByteArray("ijk"))});
    // The second block starts after the 10-byte header and two records of 8 + 6 and 8 + 2 bytes,
    // that is at offset 34.
    const int second = 10 + 8 + 6 + 8 + 2;
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"empty file", [](QByteArray& f) { f.clear(); }},
        {"check byte", [](QByteArray& f) { f[9] = char(f[9] + 1); }},
        {"crc", [](QByteArray& f) { f[12] = char(f[12] ^ 1); }},
        {"object checksum",
         [](QByteArray& f) {
             f[20] = char(f[20] ^ 1);
             Reseal(f, 0);
         }},
        {"record larger than its block",
         [](QByteArray& f) {
             // This is the second record's length field. Seven data bytes would end at body offset
             // 29, past the 24-byte body.
             qToLittleEndian<uint32_t>(7, f.data() + 13 + 8 + 6);
             Reseal(f, 0);
         }},
        {"record header cut by block length",
         [=](QByteArray& f) {
             // A length of 17 keeps the first record (14 bytes) plus only 3 bytes of the second
             // record's header.
             qToLittleEndian<uint32_t>(8 + 6 + 3, f.data());
             Reseal(f, 0);
         }},
        {"block longer than the file",
         [=](QByteArray& f) {
             // Reseal clamps the CRC to the bytes that exist, so only the oversized length is left
             // for the parser to refuse.
             qToLittleEndian<uint32_t>(1000, f.data() + second);
             Reseal(f, second);
         }},
        {"truncated second header", [=](QByteArray& f) { f.truncate(second + 5); }},
        {"truncated last record", [](QByteArray& f) { f.chop(1); }},
        {"partition out of range",
         [=](QByteArray& f) {
             // Partition 3 is refused, while partition 2 is built and accepted in the layout test.
             f[second + 8] = 3;
             Reseal(f, second);
         }},
    };
    QList<TImageBlock> blocks;
    QString error;
    ASSERT_TRUE(ParseObjectImage(good, blocks, error));
    for (const Case& c : cases) {
        QByteArray f = good;
        c.damage(f);
        QList<TImageBlock> out;
        error.clear();
        EXPECT_FALSE(ParseObjectImage(f, out, error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
        // A failed parse must leave no partly filled block list.
        EXPECT_TRUE(out.isEmpty()) << c.name;
    }
}

TEST(FirmwareFiles, SignaturePerModel) {
    struct Case {
        TCommsDeviceType type;
        QByteArray head;
        bool ok;
    };
    const Case cases[] = {
        {TavexAmp_620MV, QByteArray("\x05\x96\x5A\xA5\x00", 5), true},
        {TavexAmp_620MV, QByteArray("\x05\x96\x5A\xA4\x00", 5), false},
        {TavexAmp_620MV, QByteArray("\x07\x96\x5A\xA5", 4), false},
        {TavexAmp_310M, QByteArray("\x07\x96\x5A\xA5", 4), true},
        {VantageAmp_740M_DA, QByteArray("\x08\x96\x5A\xA5", 4), true},
        {VantageAmp_740M_DA, QByteArray("\x08\x96\x5A", 3), false},
        {TavexAmp, QByteArray("\x05\x96\x5A\xA5", 4), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirmwareSignatureMatches(c.head, c.type), c.ok) << int(c.type);
    EXPECT_EQ(FirmwareModelName(VantageAmp_740M_DA), "Vantage 740M-DA");
    EXPECT_TRUE(ModelHasMp3Decoder(TavexAmp_620MV));
    EXPECT_FALSE(ModelHasMp3Decoder(TavexAmp_310M));
}

TEST(FirmwareFiles, FileNamesKeptPerModelKey) {
    TFirmwareFileNames names;
    // Loading fails while nothing has been saved for the model.
    EXPECT_FALSE(LoadFirmwareFileNames(TavexAmp_310M, names));
    SaveFirmwareFileNames(TavexAmp_310M, {"/a.img", "/b.fw", "/c.rbf", "/d.mp3"}, false);
    platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                               "\\SOFTWARE\\Tavex\\ZCS\\Options\\VX310M");
    EXPECT_EQ(key.ReadString("FirmwareFilename"), "/b.fw");
    // With the last argument false, no MP3 file name is written, and the loaded MP3 name stays
    // empty.
    EXPECT_FALSE(key.ValueExists("MP3FirmwareFilename"));
    ASSERT_TRUE(LoadFirmwareFileNames(TavexAmp_310M, names));
    EXPECT_EQ(names.Image, "/a.img");
    EXPECT_EQ(names.LGA, "/c.rbf");
    EXPECT_TRUE(names.MP3.isEmpty());
    EXPECT_FALSE(LoadFirmwareFileNames(TavexAmp_620MV, names));
    SaveFirmwareFileNames(TavexAmp, {"x", "y", "z", "w"}, true); // no key for other devices
    EXPECT_FALSE(LoadFirmwareFileNames(TavexAmp, names));
}

TEST(ObjectImage, UploadSizeLimits) {
    // Only sizes from 1 up to 0xFFFFFF are accepted, so zero and any size needing more than 24
    // bits are refused.
    EXPECT_FALSE(CheckUploadSize(0, "f").isEmpty());
    EXPECT_TRUE(CheckUploadSize(1, "f").isEmpty());
    EXPECT_TRUE(CheckUploadSize(0xFFFFFF, "f").isEmpty());
    EXPECT_FALSE(CheckUploadSize(0x1000000, "f").isEmpty());
}
