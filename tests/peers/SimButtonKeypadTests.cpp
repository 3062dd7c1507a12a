// The simulated keypad memory, driven with raw command lines over TCP as a
// host would: erase, definitions assembled from pieces, setup and bank
// sources stored and reported, and the stored macros sent back piece by piece.
#include "tests/peers/SimButtonKeypad.h"
#include "tests/support/TestSupport.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

class SimButtonKeypadTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus.AddKeypad({1201, 3}); // 0x04B1
        bus.AddKeypad({1202, 3}); // 0x04B2: its setup request marks the end of an exchange
        ASSERT_TRUE(bus.ListenTcp(0));
        host.connectToHost(QStringLiteral("127.0.0.1"), bus.TcpPort());
        ASSERT_TRUE(host.waitForConnected(5000));
    }
    // Sends the lines and returns the reply lines that come before the
    // answer to a marker sent after them (the other keypad's setup request).
    QList<QByteArray> Exchange(const QList<QByteArray>& lines) {
        for (const QByteArray& l : lines)
            host.write(l + "\r\n");
        host.write("19FF04B2\r\n");
        QList<QByteArray> replies;
        testsupport::WaitFor([&] {
            host.waitForReadyRead(10);
            while (host.canReadLine())
                replies << host.readLine().trimmed();
            return !replies.isEmpty() && replies.last().startsWith("18FF04B2");
        });
        if (!replies.isEmpty()) replies.removeLast();
        return replies;
    }

    peers::SimKeypadBus bus;
    peers::SimButtonKeypad keypad{bus};
    QTcpSocket host;
};

TEST_F(SimButtonKeypadTest, ErasesStoresDefinitionsAndSettings) {
    keypad.SetDefinitions(1201, {QByteArray(40, 1)});
    EXPECT_EQ(Exchange({"15FF04B1"}), (QList<QByteArray>{"95FF04B100", "95FF04B101"}));
    EXPECT_TRUE(keypad.Definitions(1201).empty());

    // A definition in four pieces: acknowledged when the pair with off ID 14
    // (format 0) arrives; a piece for another keypad is not heard.
    EXPECT_EQ(Exchange({"17FF04B10001160201300002", "17FF04B10700640096", "17FF04B1230000000F",
                        "17FF123427010E", "17FF04B12701100E"}),
              (QList<QByteArray>{"97FF04B1"}));
    ASSERT_EQ(keypad.Definitions(1201).size(), 1u);
    const QByteArray image = keypad.Definitions(1201)[0];
    EXPECT_EQ(image.size(), 42);
    EXPECT_EQ(image.left(11).toHex(), QByteArray("0116020130000200640096"));
    EXPECT_EQ(image.mid(39).toHex(), QByteArray("01100e"));
    EXPECT_EQ(keypad.Pieces().size(), 4u);

    // In format 1 only off ID 15 ends a definition.
    EXPECT_TRUE(Exchange({"17FF04B10001160201300100", "17FF04B1270E"}).isEmpty());
    EXPECT_EQ(Exchange({"17FF04B1280F"}), (QList<QByteArray>{"97FF04B1"}));

    // Setup stored, answered, and reported; sources stored and reported.
    EXPECT_EQ(Exchange({"18FF04B1450A05"}), (QList<QByteArray>{"98FF04B1"}));
    EXPECT_EQ(bus.Keypads()[0].zoneByte, 0x45);
    EXPECT_EQ(Exchange({"19FF04B1"}), (QList<QByteArray>{"18FF04B1450A05"}));
    EXPECT_TRUE(Exchange({"13FF04B103", "13FF04B1F1", "13FF04B179"}).isEmpty());
    EXPECT_EQ(keypad.Source(1201, 9), 7);
    EXPECT_EQ(Exchange({"21FF04B1"}), (QList<QByteArray>{"13FF04B1F0", "13FF04B1F1", "13FF04B1F2", "13FF04B103",
                                                         "13FF04B1F4", "13FF04B1F5"}));
}

TEST_F(SimButtonKeypadTest, SendsTheStoredMacrosPieceByPiece) {
    using K = peers::SimButtonKeypad;
    std::array<uint16_t, 16> lengths{};
    lengths[0] = 0x0102;
    // Two macros: a pair of definitions ("more" set on the first), then one alone.
    const QByteArray first = K::Image(1, 16, 0, 4, 0x013C, 0, 0x03, lengths, QByteArray(20, '\x01') + "\x0E");
    const QByteArray second = K::Image(1, 16, 0, 4, 0x013C, 0, 0x00, lengths, "\x0E");
    const QByteArray third = K::Image(0, 14, 1, 9, 0x0122, 3, 0x01, lengths, "\x0E");
    keypad.SetDefinitions(1201, {first, second, third});

    const auto pieces = [](const QByteArray& image) {
        QList<QByteArray> lines;
        for (int p = 0; p < image.size(); p += 16)
            lines << "17FF04B1" + QByteArray(1, char(p)).toHex().toUpper() + image.mid(p, 16).toHex().toUpper();
        return lines;
    };
    EXPECT_EQ(Exchange({"16FF04B1"}), QList<QByteArray>{"96FF04B10002"} + pieces(first));
    EXPECT_EQ(Exchange({"97FF04B1"}), pieces(second));
    EXPECT_EQ(Exchange({"97FF04B1"}), pieces(third));
    EXPECT_TRUE(Exchange({"97FF04B1"}).isEmpty());

    // Faults: a skipped piece, and a definition cut before its first piece.
    K::Faults faults;
    faults.skipDefinition = 0;
    faults.skipPiece = 1;
    keypad.SetFaults(faults);
    QList<QByteArray> skipped = pieces(first);
    skipped.removeAt(1);
    EXPECT_EQ(Exchange({"16FF04B1"}), QList<QByteArray>{"96FF04B10002"} + skipped);
    faults = {};
    faults.cutDefinition = 0;
    faults.cutAfterPieces = 0;
    keypad.SetFaults(faults);
    EXPECT_EQ(Exchange({"16FF04B1"}), (QList<QByteArray>{"96FF04B10002"}));
}

} // namespace
