#pragma once
// The button keypads' memory on a SimKeypadBus: what a keypad does with the
// packets of its transfer protocol. Every packet names the keypad by its
// serial number in the first two data bytes (high byte first); packets for
// other serials are ignored. Replies go to zone 0xFF and repeat the serial.
//
//   0x15 erase          -> 0x95 [d2 0] (started), then 0x95 [d2 1] (finished)
//                          after the erase delay; the definitions are gone
//   0x17 piece          d2 = position in the definition's image, then its
//                          bytes; a piece at position 0 starts a definition;
//                          a pair byte (position 39 and above) whose off ID is
//                          15, or 14 in formats 0 and 3, ends it: stored, and
//                          acknowledged with 0x97
//   0x18 setup          d2 zone, d3 LED, d4 flags stored -> 0x98
//   0x13 bank source    d2 = source << 4 | bank stored (no reply)
//   0x16 all macros     -> 0x96 [d2 d3 = macro count, high byte first], then
//                          the first stored definition as 0x17 pieces of up
//                          to 16 bytes from position 0; each 0x97 from the
//                          host brings the next definition
//   0x19 setup request  -> 0x18 [zone, LED, flags]
//   0x21 bank sources   -> six 0x13 [source << 4 | bank], bank 0..5 (source
//                          15: none)
//
// A macro is a run of definitions: one whose "more follow" bit (image byte 6
// bit 1) is clear ends it. Images are the byte layout of a definition:
// 0 bank, 1 key, 2 press | long-press time << 4, 3..4 modulation period,
// 5 format, 6 repeats << 4 | alternating << 2 | more << 1 | first,
// 7..38 sixteen lengths (high byte first), 39.. ID pairs (on << 4 | off).
#include "tests/peers/SimKeypadBus.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace peers {

class SimButtonKeypad {
public:
    // Where a keypad stops answering or answers with an error packet.
    enum class Stage {
        EraseStart,  // the first 0x95
        EraseDone,   // the second 0x95
        Acknowledge, // 0x97 after an uploaded definition
        Setup,       // 0x98
        Announce,    // 0x96
        Pieces,      // the definitions of a download
        Settings,    // 0x18 answering 0x19
        Sources,     // the 0x13 answers to 0x21
    };

    struct Faults {
        std::optional<Stage> silentFrom; // no answers from this stage on
        std::optional<Stage> errorAt;    // a cmdError packet instead of that stage's answer
        uint8_t errorCode = 26;
        uint8_t eraseStartByte = 0;
        uint8_t eraseDoneByte = 1;
        int eraseDelayMs = 0;
        int extraAnnounced = 0; // macros announced beyond those stored
        // Per definition of a download (index in sending order, -1: none):
        int cutDefinition = -1, cutAfterPieces = 0;         // stops after that many pieces
        int skipDefinition = -1, skipPiece = -1;            // leaves that piece out
        int restartDefinition = -1, restartAfterPieces = 0; // starts again at position 0
        int corruptDefinition = -1, corruptPiece = -1;      // that piece's line is not hex
        bool sourceForBank9 = false;                        // the last 0x13 answer names bank 9
    };

    struct Piece {
        uint16_t serial = 0;
        int position = 0;
        QByteArray bytes;
    };

    // Answers for the keypads on `bus` from now on (the bus outlives this).
    explicit SimButtonKeypad(SimKeypadBus& bus);
    ~SimButtonKeypad();
    SimButtonKeypad(const SimButtonKeypad&) = delete;
    SimButtonKeypad& operator=(const SimButtonKeypad&) = delete;

    void SetFaults(const Faults& faults);
    std::vector<QByteArray> Definitions(uint16_t serial) const;
    void SetDefinitions(uint16_t serial, std::vector<QByteArray> images);
    // Stored source nibble of bank 0..15 (15: none, also when never set).
    uint8_t Source(uint16_t serial, int bank) const;
    void SetSource(uint16_t serial, int bank, uint8_t source);
    // Every 0x17 piece received, in order.
    std::vector<Piece> Pieces() const;
    int Erasures() const;

    // An image: header, the 16 lengths and the pairs (on << 4 | off each).
    static QByteArray Image(int bank, int key, int press, int longPressTime, uint16_t modulation, int format,
                            int flags, const std::array<uint16_t, 16>& lengths, const QByteArray& pairs);

private:
    struct Memory {
        std::vector<QByteArray> definitions;
        std::array<uint8_t, 16> sources;
        QByteArray assembling;
        bool inDefinition = false;
        size_t nextToSend = 0;
        int sentInDownload = 0;
        Memory() { sources.fill(15); }
    };
    using Lines = std::vector<QByteArray>;

    bool Addressed(const SimLine& line, uint16_t& serial) const;
    // True when the stage answers; with an error fault the error line is added instead.
    bool Answers(Stage stage, Lines& out) const;
    Lines OnErase(const SimLine& line);
    Lines OnPiece(const SimLine& line);
    Lines OnSetup(const SimLine& line);
    Lines OnSource(const SimLine& line);
    Lines OnRequestAll(const SimLine& line);
    Lines OnHostAcknowledge(const SimLine& line);
    Lines OnRequestSetup(const SimLine& line);
    Lines OnRequestSources(const SimLine& line);
    // The next definition of a download as piece lines (the lock held).
    void SendNextDefinition(uint16_t serial, Memory& memory, Lines& out);

    SimKeypadBus& mBus;
    mutable std::mutex mMutex;
    std::map<uint16_t, Memory> mMemory;
    Faults mFaults;
    std::vector<Piece> mPieces;
    int mErasures = 0;
    std::vector<std::thread> mDelayed;
};

} // namespace peers
