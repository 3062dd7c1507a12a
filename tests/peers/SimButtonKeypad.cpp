/*
 * Simulates the transfer-protocol memory of the button keypads on a SimKeypadBus. The constructor
 * registers one member handler per command byte with the bus. The bus runs these handlers for each
 * incoming line and writes back the reply lines they return. Each handler first checks that the
 * serial in the first two data bytes belongs to a keypad on the bus. It then updates the
 * per-serial Memory under mMutex and asks Answers whether the current stage replies, is silent or
 * is replaced by an error line. Downloads are stateful: 0x16 resets the cursor in Memory, and each
 * later host 0x97 advances it by one definition.
 */
#include "tests/peers/SimButtonKeypad.h"

#include <chrono>

namespace peers {
namespace {

constexpr uint8_t Broadcast = 0xFF;
constexpr uint8_t ErrorCommand = 0x0A;
constexpr uint8_t SourceBankAssign = 0x13;
constexpr uint8_t EraseMemory = 0x15;
constexpr uint8_t RequestAll = 0x16;
constexpr uint8_t FuncDef = 0x17;
constexpr uint8_t KeypadSetup = 0x18;
constexpr uint8_t RequestKeypadSetup = 0x19;
constexpr uint8_t RequestSources = 0x21;
constexpr uint8_t Reply = 0x80;
// Seven header bytes plus sixteen two-byte lengths (7 + 32) put the first ID pair at image byte
// 39.
constexpr int PairsPosition = 39;
constexpr int PieceSize = 16;

QByteArray Serial(uint16_t serial) {
    QByteArray b;
    b.append(char(serial >> 8));
    b.append(char(serial & 0xFF));
    return b;
}

QByteArray Line(uint8_t cmd, uint16_t serial, const QByteArray& bytes = {}) {
    return SimAmplifierWire::LineText(cmd, Broadcast, Serial(serial) + bytes);
}

// Byte 6 bit 1 is the "more follow" flag; an image of six bytes or fewer counts as having it
// clear.
bool MoreFollow(const QByteArray& image) {
    return image.size() > 6 && (uint8_t(image[6]) & 2);
}

} // namespace

SimButtonKeypad::SimButtonKeypad(SimKeypadBus& bus) : mBus(bus) {
    // Wraps a member function so the bus can call it with `this`; the destructor removes these
    // registrations before the object goes away.
    const auto bind = [this](uint8_t cmd, Lines (SimButtonKeypad::*handler)(const SimLine&)) {
        mBus.SetHandler(cmd, [this, handler](const SimLine& line) { return (this->*handler)(line); });
    };
    bind(EraseMemory, &SimButtonKeypad::OnErase);
    bind(FuncDef, &SimButtonKeypad::OnPiece);
    bind(KeypadSetup, &SimButtonKeypad::OnSetup);
    bind(SourceBankAssign, &SimButtonKeypad::OnSource);
    bind(RequestAll, &SimButtonKeypad::OnRequestAll);
    bind(FuncDef | Reply, &SimButtonKeypad::OnHostAcknowledge);
    bind(RequestKeypadSetup, &SimButtonKeypad::OnRequestSetup);
    bind(RequestSources, &SimButtonKeypad::OnRequestSources);
}

SimButtonKeypad::~SimButtonKeypad() {
    // RequestKeypadSetup is left out of this list because it is restored with a working handler
    // just below instead of being removed.
    for (uint8_t cmd : {EraseMemory, FuncDef, KeypadSetup, SourceBankAssign, RequestAll, uint8_t(FuncDef | Reply),
                        RequestSources})
        mBus.SetHandler(cmd, {});
    // The bus answers setup requests itself again.
    SimKeypadBus* bus = &mBus;
    // Mirrors the bus's own setup-request answer, looking keypads up through the public Keypads()
    // copy instead of the bus's private state.
    mBus.SetHandler(RequestKeypadSetup, [bus](const SimLine& line) -> Lines {
        if (line.zone != Broadcast || line.data.size() < 2) return {};
        const uint16_t serial = uint16_t(uint8_t(line.data[0]) << 8 | uint8_t(line.data[1]));
        for (const SimKeypad& keypad : bus->Keypads())
            if (keypad.serial == serial) return {SimKeypadBus::SetupReply(keypad)};
        return {};
    });
    // Joins the delayed erase-done senders so none of them calls mBus.SendLine after this object
    // is gone.
    for (std::thread& t : mDelayed)
        t.join();
}

void SimButtonKeypad::SetFaults(const Faults& faults) {
    std::lock_guard lock(mMutex);
    mFaults = faults;
}

std::vector<QByteArray> SimButtonKeypad::Definitions(uint16_t serial) const {
    std::lock_guard lock(mMutex);
    auto m = mMemory.find(serial);
    return m == mMemory.end() ? std::vector<QByteArray>{} : m->second.definitions;
}

void SimButtonKeypad::SetDefinitions(uint16_t serial, std::vector<QByteArray> images) {
    std::lock_guard lock(mMutex);
    mMemory[serial].definitions = std::move(images);
}

uint8_t SimButtonKeypad::Source(uint16_t serial, int bank) const {
    std::lock_guard lock(mMutex);
    auto m = mMemory.find(serial);
    // An unknown serial reads as 15 (none) without creating an entry; a bank outside 0..15 throws
    // from at().
    return m == mMemory.end() ? 15 : m->second.sources.at(size_t(bank));
}

void SimButtonKeypad::SetSource(uint16_t serial, int bank, uint8_t source) {
    std::lock_guard lock(mMutex);
    mMemory[serial].sources.at(size_t(bank)) = source;
}

std::vector<SimButtonKeypad::Piece> SimButtonKeypad::Pieces() const {
    std::lock_guard lock(mMutex);
    return mPieces;
}

int SimButtonKeypad::Erasures() const {
    std::lock_guard lock(mMutex);
    return mErasures;
}

// Press and long-press time share byte 2 as low and high nibble, each cut to four bits; for
// example press 1 and time 9 give 0x91. The modulation and lengths are written high byte first,
// and the pairs follow at byte 39.
QByteArray SimButtonKeypad::Image(int bank, int key, int press, int longPressTime, uint16_t modulation, int format,
                                  int flags, const std::array<uint16_t, 16>& lengths, const QByteArray& pairs) {
    QByteArray image;
    image.append(char(bank));
    image.append(char(key));
    image.append(char((press & 0x0F) | (longPressTime & 0x0F) << 4));
    image.append(char(modulation >> 8));
    image.append(char(modulation & 0xFF));
    image.append(char(format));
    image.append(char(flags));
    for (uint16_t length : lengths) {
        image.append(char(length >> 8));
        image.append(char(length & 0xFF));
    }
    return image + pairs;
}

bool SimButtonKeypad::Addressed(const SimLine& line, uint16_t& serial) const {
    if (line.data.size() < 2) return false;
    // The serial is written even when the result is false; callers only use it after a true
    // result.
    serial = uint16_t(uint8_t(line.data[0]) << 8 | uint8_t(line.data[1]));
    for (const SimKeypad& keypad : mBus.Keypads())
        if (keypad.serial == serial) return true;
    return false;
}

bool SimButtonKeypad::Answers(Stage stage, Lines& out) const {
    // Stages compare in declaration order, so silentFrom = Acknowledge also silences Setup,
    // Announce and every later stage.
    if (mFaults.silentFrom && stage >= *mFaults.silentFrom) return false;
    if (mFaults.errorAt && stage == *mFaults.errorAt) {
        out.push_back(SimAmplifierWire::LineText(ErrorCommand, Broadcast, QByteArray(1, char(mFaults.errorCode))));
        return false;
    }
    return true;
}

SimButtonKeypad::Lines SimButtonKeypad::OnErase(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial)) return {};
    std::lock_guard lock(mMutex);
    // The erase and its count happen before Answers, so a silent or error fault still clears the
    // memory.
    Memory& memory = mMemory[serial];
    memory.definitions.clear();
    memory.inDefinition = false;
    ++mErasures;
    Lines out;
    if (!Answers(Stage::EraseStart, out)) return out;
    out.push_back(Line(EraseMemory | Reply, serial, QByteArray(1, char(mFaults.eraseStartByte))));
    if (!Answers(Stage::EraseDone, out)) return out;
    const QByteArray done = Line(EraseMemory | Reply, serial, QByteArray(1, char(mFaults.eraseDoneByte)));
    if (mFaults.eraseDelayMs <= 0) {
        out.push_back(done);
    } else {
        // The erase takes its time; the line goes out from a thread of its own.
        const int delay = mFaults.eraseDelayMs;
        // The thread captures `this`; the destructor joins it, and the line goes straight to the
        // bus outside any handler's reply list.
        mDelayed.emplace_back([this, done, delay] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            mBus.SendLine(done);
        });
    }
    return out;
}

SimButtonKeypad::Lines SimButtonKeypad::OnPiece(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial) || line.data.size() < 3) return {};
    std::lock_guard lock(mMutex);
    // The position is a single byte, so a piece can start at image offset 255 at most; any gap
    // before it is zero-filled by the resize below.
    const int position = uint8_t(line.data[2]);
    const QByteArray bytes = line.data.mid(3);
    mPieces.push_back({serial, position, bytes});
    Memory& memory = mMemory[serial];
    if (position == 0) {
        memory.assembling.clear();
        memory.inDefinition = true;
    }
    // Pieces that arrive with no definition open are recorded in mPieces but not assembled.
    if (!memory.inDefinition) return {};
    QByteArray& image = memory.assembling;
    bool ended = false;
    for (int j = 0; j < bytes.size(); ++j) {
        const int p = position + j;
        if (image.size() <= p) image.resize(p + 1, '\0');
        image[p] = bytes[j];
        // Only the first ending pair counts; later bytes of the same piece are still stored.
        // Trace: a position-0 piece sets byte 5 (format) to 0, then piece 27 01 10 0E covers
        // p=39..41, and 0x0E at p=41 has off ID 14 in format 0, so the image ends at 42 bytes.
        if (p >= PairsPosition && !ended) {
            const int off = uint8_t(bytes[j]) & 15;
            // The format byte is read from the image as assembled so far; an image shorter than
            // six bytes is treated as format 0.
            const int format = image.size() > 5 ? uint8_t(image[5]) : 0;
            ended = off == 15 || (off == 14 && (format == 0 || format == 3));
        }
    }
    if (!ended) return {};
    memory.definitions.push_back(image);
    memory.inDefinition = false;
    Lines out;
    if (Answers(Stage::Acknowledge, out)) out.push_back(Line(FuncDef | Reply, serial));
    return out;
}

SimButtonKeypad::Lines SimButtonKeypad::OnSetup(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial) || line.data.size() < 5) return {};
    // The bus's keypad lock is released before mMutex is taken, so the two locks are never held
    // together here. Example: 18FF04B1450A05 stores zone 0x45, LED 0x0A and flags 0x05.
    mBus.WithKeypads([&](std::vector<SimKeypad>& keypads) {
        for (SimKeypad& keypad : keypads)
            if (keypad.serial == serial) {
                keypad.zoneByte = uint8_t(line.data[2]);
                keypad.ledByte = uint8_t(line.data[3]);
                keypad.flags = uint8_t(line.data[4]);
            }
    });
    std::lock_guard lock(mMutex);
    Lines out;
    if (Answers(Stage::Setup, out)) out.push_back(Line(KeypadSetup | Reply, serial));
    return out;
}

SimButtonKeypad::Lines SimButtonKeypad::OnSource(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial) || line.data.size() < 3) return {};
    std::lock_guard lock(mMutex);
    const uint8_t b = uint8_t(line.data[2]);
    // The low nibble picks the bank and the high nibble is the source; 0x79 stores source 7 in
    // bank 9.
    mMemory[serial].sources[b & 15] = uint8_t(b >> 4);
    return {};
}

SimButtonKeypad::Lines SimButtonKeypad::OnRequestAll(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial)) return {};
    std::lock_guard lock(mMutex);
    Memory& memory = mMemory[serial];
    int macros = 0;
    // A definition starts a macro when it is first or its predecessor has "more follow" clear. For
    // flags 0x03, 0x00, 0x01 that gives macros at indexes 0 and 2, a count of 2.
    for (size_t i = 0; i < memory.definitions.size(); ++i)
        if (i == 0 || !MoreFollow(memory.definitions[i - 1])) ++macros;
    macros += mFaults.extraAnnounced;
    // Every 0x16 restarts the download from the first stored definition.
    memory.nextToSend = 0;
    memory.sentInDownload = 0;
    Lines out;
    if (!Answers(Stage::Announce, out)) return out;
    QByteArray count;
    count.append(char(macros >> 8));
    count.append(char(macros & 0xFF));
    out.push_back(Line(RequestAll | Reply, serial, count));
    SendNextDefinition(serial, memory, out);
    return out;
}

SimButtonKeypad::Lines SimButtonKeypad::OnHostAcknowledge(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial)) return {};
    std::lock_guard lock(mMutex);
    Lines out;
    // After the last definition has been sent, a further 0x97 produces no lines.
    SendNextDefinition(serial, mMemory[serial], out);
    return out;
}

void SimButtonKeypad::SendNextDefinition(uint16_t serial, Memory& memory, Lines& out) {
    if (memory.nextToSend >= memory.definitions.size()) return;
    if (!Answers(Stage::Pieces, out)) return;
    // The index counts definitions sent in this download and is what the per-definition faults
    // match against.
    const int index = memory.sentInDownload++;
    const QByteArray image = memory.definitions[memory.nextToSend++];
    const auto pieceLine = [&](int position) {
        QByteArray bytes(1, char(position));
        bytes += image.mid(position, PieceSize);
        return Line(FuncDef, serial, bytes);
    };
    int piece = 0;
    // A 60-byte image goes out as pieces at positions 0, 16, 32 and 48, the last one with 12
    // bytes.
    for (int position = 0; position < image.size(); position += PieceSize, ++piece) {
        if (index == mFaults.cutDefinition && piece == mFaults.cutAfterPieces) return;
        if (index == mFaults.restartDefinition && piece == mFaults.restartAfterPieces) {
            // The keypad starts the definition again from position 0.
            for (int again = 0; again < image.size(); again += PieceSize)
                out.push_back(pieceLine(again));
            return;
        }
        if (index == mFaults.skipDefinition && piece == mFaults.skipPiece) continue;
        QByteArray text = pieceLine(position);
        // Characters 10 and 11 of the line text are the first image byte of the piece, after
        // command, zone, serial and position.
        if (index == mFaults.corruptDefinition && piece == mFaults.corruptPiece) text.replace(10, 2, "G#");
        out.push_back(text);
    }
}

SimButtonKeypad::Lines SimButtonKeypad::OnRequestSetup(const SimLine& line) {
    uint16_t serial = 0;
    // Unlike the other handlers, this one also requires zone 0xFF. mBus.Keypads() is called while
    // mMutex is held.
    if (line.zone != Broadcast || !Addressed(line, serial)) return {};
    std::lock_guard lock(mMutex);
    Lines out;
    if (!Answers(Stage::Settings, out)) return out;
    for (const SimKeypad& keypad : mBus.Keypads())
        if (keypad.serial == serial) out.push_back(SimKeypadBus::SetupReply(keypad));
    return out;
}

SimButtonKeypad::Lines SimButtonKeypad::OnRequestSources(const SimLine& line) {
    uint16_t serial = 0;
    if (!Addressed(line, serial)) return {};
    std::lock_guard lock(mMutex);
    Lines out;
    if (!Answers(Stage::Sources, out)) return out;
    const Memory& memory = mMemory[serial];
    for (int bank = 0; bank < 6; ++bank) {
        // With sourceForBank9 set, bank 5's source is reported under bank number 9. Example: with
        // all banks at 15 except bank 3 at 0, the replies are F0 F1 F2 03 F4 F5.
        const int named = bank == 5 && mFaults.sourceForBank9 ? 9 : bank;
        out.push_back(Line(SourceBankAssign, serial, QByteArray(1, char(memory.sources[size_t(bank)] << 4 | named))));
    }
    return out;
}

} // namespace peers
