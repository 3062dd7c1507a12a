// Moving a button-keypad configuration into the keypad and back over the
// bus. Every packet carries the keypad's serial number in its first two data
// bytes (high byte first); replies are read from their third byte on.
//
// A function definition is one IR stream of one key press, laid out as a
// 119-byte image that 0x17 packets carry in pieces (the first data byte after
// the serial number is the piece's position in the image):
//   0 bank, 1 key, 2 press (bits 0..3) and long-press time (bits 4..7),
//   3..4 modulation period, 5 format, 6 repeats (bits 4..7), first (bit 0),
//   more follow (bit 1), alternating (bit 2), 7..38 the 16 period lengths,
//   39..118 at most 80 ID pairs (on ID high nibble, off ID low nibble).
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/seams/ButtonKeypadBus.h"

#include "model/IRDatabase.h"
#include "model/ZDMUndo.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int ImageLengthsPosition = 7;
constexpr int ImagePairsPosition = 39;
constexpr int MaxPairs = 80;
constexpr int PiecePairs = 16;
constexpr uint8_t NoSourceNibble = 15;
constexpr uint32_t EraseStartTimeout = 1000;
constexpr uint32_t EraseTimeout = 30000;
constexpr uint32_t AckTimeout = 2000;
constexpr uint32_t SetupTimeout = 1000;
constexpr uint32_t DownloadStartTimeout = 2000;
constexpr uint32_t PieceTimeout = 5000;
constexpr uint32_t SettingsTimeout = 2000;
constexpr uint32_t SourceTimeout = 1000;

IButtonKeypadBus* Bus() {
    return dynamic_cast<IButtonKeypadBus*>(KeypadClient);
}

void ShowStatus(const QString& Text) {
    if (KeypadClient) KeypadClient->ShowStatus(Text);
}

void ShowError(const QString& Text) {
    platform::ShowMessageBox(Text, QStringLiteral("Error"), platform::MsgIcon::Warning);
}

TUSBCommandResult ResultOf(uint8_t Received) {
    switch (Received) {
    case 0:
        return USBCommand_Success;
    case 2:
        return USBCommand_Cancel;
    default:
        return USBCommand_Failure;
    }
}

// A packet to the connected keypad: the serial number, then Bytes.
void Send(IButtonKeypadBus* Bus, uint8_t Command, std::initializer_list<int> Bytes = {}) {
    TCommandPacket packet;
    packet.Cmd = Command;
    packet.Zone = 0xFF;
    const int serial = Bus->GetSerialNumber();
    packet.Data = {(serial >> 8) & 0xFF, serial & 0xFF};
    packet.Data.insert(packet.Data.end(), Bytes.begin(), Bytes.end());
    Bus->SendCmd(packet);
}

uint8_t ReceiveReply(IButtonKeypadBus* Bus, TCommand Command, TCommandData& Data, const QString& ErrorMsg,
                     uint32_t Timeout, int MinLength) {
    return Bus->Receive(ReplyCode(Command), 0xFF, Data, ErrorMsg, Timeout, MinLength);
}

uint8_t ByteAt(const TCommandData& Data, size_t Index) {
    return Index < Data.size() ? uint8_t(Data[Index] & 0xFF) : 0;
}

// The IR streams of a macro that are sent (empty ones are skipped).
std::vector<const TIRStream*> StreamsToSend(const TIRMacro* Macro) {
    std::vector<const TIRStream*> streams;
    for (int i = 0; i < Macro->GetCommandCount(); ++i)
        if (auto* stream = qobject_cast<const TIRStream*>(Macro->GetCommand(i)); stream && !stream->IsEmpty())
            streams.push_back(stream);
    return streams;
}

// Number of ID pairs the keypad stores for the stream (up to the pair that
// ends it); 0 when nothing ends it.
int PairCount(const TIRStream* Stream) {
    return Stream->GetEndPos(false) + 1;
}

QString TooLongText(const TIRStream* Stream) {
    return Stream->GetName() + QStringLiteral(" is too long for this keypad.");
}

// The name of a key object in errors: banked keys name their bank (bank
// index 0 is bank 1 here).
QString KeyObjectName(const tKey* KeyObject, tKeyIndex_PNB Key, tBankIndex_PNB Bank) {
    QString name = KeyObject->GetName();
    if (tPNB::BankedKey(Key)) name += QStringLiteral(" - bank ") + QString::number(Bank + 1);
    return name;
}

// Calls Visit for every key object in upload order: keys ascending, bank 0
// and, for banked keys, banks 1..5. False from Visit stops.
template <class F> bool ForEachUploadKey(const tPNB* Keypad, F Visit) {
    for (int key = 0; key < PNBKeyIndexCount; ++key) {
        if (!tPNB::ValidKey(key)) continue;
        const int banks = tPNB::BankedKey(key) ? PNBBankCount : 1;
        for (int bank = 0; bank < banks; ++bank)
            if (!Visit(Keypad->GetKeyInBank(key, bank), key, bank)) return false;
    }
    return true;
}

// What the keypad's fields cannot hold: a stream without an end or with
// more than 80 pairs, repeats or a long-press time above 15 (4-bit fields),
// a bank source outside the 4-bit source field. The first problem found is
// shown; false then, before anything is sent.
bool CheckUploadable(const tPNB* Keypad) {
    QString problem;
    ForEachUploadKey(Keypad, [&](const tKey* keyObject, int key, int bank) {
        for (int press = Press_Short; press <= Press_Long; ++press)
            for (const TIRStream* stream : StreamsToSend(keyObject->GetMacro(TPressDurationType(press)))) {
                const int pairs = PairCount(stream);
                if (pairs <= 0 || pairs > MaxPairs)
                    problem = TooLongText(stream);
                else if (stream->GetRepeats() > 15)
                    problem = stream->GetName() + QStringLiteral(" repeats more often than this keypad can.");
                else if (keyObject->GetLongPressTime() > PNBMaxLongPressTime)
                    problem = QStringLiteral("The long-press time of ") + KeyObjectName(keyObject, key, bank) +
                              QStringLiteral(" is too long for this keypad.");
                if (!problem.isEmpty()) return false;
            }
        return true;
    });
    for (int bank = 0; problem.isEmpty() && bank < PNBBankCount; ++bank) {
        const TSource source = Keypad->GetBankSourceAssignment(bank);
        if (source != SourceUnknown && source >= NoSourceNibble)
            // The settings dialog counts the banks from the other end.
            problem = QStringLiteral("Bank %1 source %2 cannot be programmed into this keypad.")
                          .arg(PNBBankCount - bank)
                          .arg(SourceNames[size_t(source)]);
    }
    if (problem.isEmpty()) return true;
    ShowError(problem);
    return false;
}

uint8_t ZoneByte(const tPNB* Keypad) {
    const TOptionalZone zone = Keypad->GetZone();
    if (zone < 0) return 0xFF;
    if (zone <= 31) return uint8_t(zone | (Keypad->GetZoneType() == PreampZone ? 0x40 : 0));
    if (zone <= 63) return uint8_t((zone & 31) | 0x80);
    return uint8_t((zone & 31) | 0xC0);
}

uint8_t LEDByte(const tPNB* Keypad) {
    return uint8_t((Keypad->GetSourceLEDBrightness() & 3) | (Keypad->GetVolumeLEDBrightness() & 3) << 2 |
                   (Keypad->GetBacklightBrightness() & 3) << 4 | (Keypad->GetBacklightContinuous() ? 0x40 : 0));
}

uint8_t FlagsByte(const tPNB* Keypad) {
    return uint8_t((Keypad->GetIRReceiverEnable() ? 1 : 0) |
                   (Keypad->GetZoneType() == BothZones && Keypad->GetZone() >= 0 ? 4 : 0));
}

// Undo off and the document's update bracket open while a download fills
// it; closing the bracket, switching undo back on and dropping this
// document's history (other documents keep theirs) happen however the
// download ends.
class TDownloadScope {
public:
    explicit TDownloadScope(tPNB* Keypad) : mUndoOff(Keypad), mUpdate(Keypad) {}

private:
    TDocumentUndoSuspension mUndoOff; // declared first: undo comes back after the bracket closed
    TUpdateScope mUpdate;
};

bool EndsDefinition(const TPeriodIDPair& Pair, TIRStreamFormat Format) {
    return Pair.OffPeriodID == 15 || (Pair.OffPeriodID == 14 && (Format == RepeatWord1 || Format == NoRepeat));
}

} // namespace

// --- upload ------------------------------------------------------------------

TUSBCommandResult tPNB::UploadFunctionDefinition(const TIRStream* Stream, bool Alternating, const QString& KeyName,
                                                 uint8_t LongPressTime, TPressDurationType PressDuration,
                                                 tBankIndex_PNB Bank, tKeyIndex_PNB Key, bool More, bool First) {
    IButtonKeypadBus* bus = Bus();
    if (!bus || !Stream) return USBCommand_Failure;
    // A stream the keypad cannot hold is refused before any of its pieces goes out.
    const int pairs = PairCount(Stream);
    if (pairs <= 0 || pairs > MaxPairs) {
        ShowError(TooLongText(Stream));
        return USBCommand_Failure;
    }
    const TIRTiming& timing = Stream->Timing();
    const auto sendPiece = [bus](int position, const std::vector<int>& bytes) {
        TCommandPacket packet;
        packet.Cmd = cmdFuncDef;
        packet.Zone = 0xFF;
        const int serial = bus->GetSerialNumber();
        packet.Data = {(serial >> 8) & 0xFF, serial & 0xFF, position};
        packet.Data.insert(packet.Data.end(), bytes.begin(), bytes.end());
        bus->SendCmd(packet);
    };
    const auto lengthBytes = [&timing](int from, int to) {
        std::vector<int> bytes;
        for (int id = from; id <= to; ++id) {
            bytes.push_back(timing.PeriodLengths[size_t(id)] >> 8);
            bytes.push_back(timing.PeriodLengths[size_t(id)] & 0xFF);
        }
        return bytes;
    };

    // The header.
    sendPiece(0, {Bank & 0xFF, Key & 0xFF, (PressDuration & 0x0F) | (LongPressTime & 0x0F) << 4,
                  timing.ModulationPeriod >> 8, timing.ModulationPeriod & 0xFF, int(timing.Format),
                  (timing.Repeats & 0x0F) << 4 | (First ? 1 : 0) | (More ? 2 : 0) | (Alternating ? 4 : 0)});
    // The lengths up to the last used one of 0..7, and from the first used one of 8..15.
    int low = 0;
    for (int id = 7; id >= 0; --id)
        if (timing.PeriodLengths[size_t(id)] != 0) {
            low = id;
            break;
        }
    sendPiece(ImageLengthsPosition, lengthBytes(0, low));
    int high = 14;
    for (int id = 8; id <= 15; ++id)
        if (timing.PeriodLengths[size_t(id)] != 0) {
            high = id;
            break;
        }
    sendPiece(ImageLengthsPosition + 2 * high, lengthBytes(high, 15));
    // The pairs, sixteen to a piece.
    for (int k = 0; k < pairs; k += PiecePairs) {
        std::vector<int> bytes;
        for (int i = k; i < std::min(k + PiecePairs, pairs); ++i) {
            const TPeriodIDPair& pair = timing.PeriodIDPairs[size_t(i)];
            bytes.push_back((pair.OnPeriodID & 15) << 4 | (pair.OffPeriodID & 15));
        }
        sendPiece(ImagePairsPosition + k, bytes);
    }
    TCommandData data;
    return ResultOf(ReceiveReply(bus, cmdFuncDef, data,
                                 QStringLiteral("Error uploading \"") + KeyName + QStringLiteral("\" key."),
                                 AckTimeout, 0));
}

TUSBCommandResult tKey::Upload(tKeyIndex_PNB Key, tBankIndex_PNB Bank, const QString& KeyName) {
    for (int press = Press_Short; press <= Press_Long; ++press) {
        const TIRMacro* macro = mIRMacros[size_t(press)];
        // First and more-follow count only the streams that are sent.
        const std::vector<const TIRStream*> streams = StreamsToSend(macro);
        for (size_t i = 0; i < streams.size(); ++i) {
            const TUSBCommandResult result = tPNB::UploadFunctionDefinition(
                streams[i], macro->GetAlternating(), KeyName, mLongPressTime, TPressDurationType(press), Bank, Key,
                i + 1 < streams.size(), i == 0);
            if (result != USBCommand_Success) return result;
        }
    }
    return USBCommand_Success;
}

TUSBCommandResult tPNB::Upload() {
    IButtonKeypadBus* bus = Bus();
    if (!bus || !KeypadClient) return USBCommand_Failure;
    if (!CheckUploadable(this)) return USBCommand_Failure;

    ShowStatus(QStringLiteral("Erasing keypad..."));
    KeypadClient->SetProgressMax(CountIRStreams() + 1);
    Send(bus, cmdEraseMemory);
    TCommandData data;
    const QString eraseStart = QStringLiteral("Error initiating erase.");
    if (const uint8_t r = ReceiveReply(bus, cmdEraseMemory, data, eraseStart, EraseStartTimeout, 3); r != 0)
        return ResultOf(r);
    if (ByteAt(data, 2) != 0) {
        ShowError(eraseStart + QStringLiteral("\r\n\r\nUnexpected reply."));
        return USBCommand_Failure;
    }
    const QString erase = QStringLiteral("Error erasing keypad.");
    if (const uint8_t r = ReceiveReply(bus, cmdEraseMemory, data, erase, EraseTimeout, 3); r != 0)
        return ResultOf(r);
    if (ByteAt(data, 2) != 1) {
        ShowError(erase + QStringLiteral("\r\n\r\nUnexpected reply."));
        return USBCommand_Failure;
    }

    ShowStatus(QStringLiteral("Programming keypad..."));
    KeypadClient->SetProgressPosition(1);
    TUSBCommandResult result = USBCommand_Success;
    ForEachUploadKey(this, [&](tKey* keyObject, int key, int bank) {
        KeypadClient->SetProgressPosition(KeypadClient->GetProgressPosition() + keyObject->IRStreamCount());
        result = keyObject->Upload(key, bank, KeyObjectName(keyObject, key, bank));
        return result == USBCommand_Success;
    });
    if (result != USBCommand_Success) return result;

    Send(bus, cmdKeypadSetup, {ZoneByte(this), LEDByte(this), FlagsByte(this)});
    if (const uint8_t r =
            ReceiveReply(bus, cmdKeypadSetup, data, QStringLiteral("Error sending setup."), SetupTimeout, 2);
        r != 0)
        return ResultOf(r);
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        const TSource source = GetBankSourceAssignment(bank);
        const int nibble = source == SourceUnknown ? NoSourceNibble : int(source);
        Send(bus, cmdSourceBankAssign, {nibble << 4 | bank});
    }
    return USBCommand_Success;
}

TUSBCommandResult tPNB::Verify() {
    platform::ShowMessageBox(QStringLiteral("Unimplemented"), QStringLiteral("PNB Verify"),
                             platform::MsgIcon::Information);
    return USBCommand_Cancel;
}

// --- download ----------------------------------------------------------------

TUSBCommandResult tPNB::DownloadFunctionDefinition(TIRStream* Stream, tKeyIndex_PNB& Key, tBankIndex_PNB& Bank,
                                                   TPressDurationType& PressDuration, uint8_t& LongPressTime,
                                                   bool& Alternating, bool& More) {
    IButtonKeypadBus* bus = Bus();
    if (!bus || !Stream) return USBCommand_Failure;
    TUpdateScope update(Stream);
    TIRTiming timing;
    int expected = 0;
    bool missed = false, started = false, done = false;
    TUSBCommandResult result = USBCommand_Success;
    More = false;
    while (!done) {
        TCommandData data;
        // The keypad sends the pieces with the request's own code.
        if (const uint8_t r =
                bus->Receive(cmdFuncDef, 0xFF, data, QStringLiteral("Error while downloading."), PieceTimeout, 3);
            r != 0)
            return ResultOf(r);
        const int position = ByteAt(data, 2);
        if (position == 0) {
            // The keypad starts the definition (again).
            if (started) platform::OutputDebugString(QStringLiteral("Retrying"));
            timing = TIRTiming();
            missed = false;
        } else if (position != expected) {
            missed = true;
            platform::OutputDebugString(QStringLiteral("Packet missed"));
        }
        started = true;
        const int count = int(data.size()) - 3;
        expected = position + count;
        for (int j = 0; j < count; ++j) {
            const uint8_t b = ByteAt(data, size_t(3 + j));
            const int p = position + j;
            if (p == 0) {
                Bank = b;
            } else if (p == 1) {
                Key = b;
            } else if (p == 2) {
                PressDuration = TPressDurationType(b & 1);
                LongPressTime = uint8_t(b >> 4);
            } else if (p == 3) {
                timing.ModulationPeriod = uint16_t(b << 8);
            } else if (p == 4) {
                timing.ModulationPeriod = uint16_t(timing.ModulationPeriod + b);
                // An undefined stream: nothing follows and nothing is acknowledged.
                if (timing.ModulationPeriod == UndefinedModulationPeriod) return USBCommand_Success;
            } else if (p == 5) {
                timing.Format = TIRStreamFormat(b & 3);
            } else if (p == 6) {
                More = b & 2;
                Alternating = b & 4;
                timing.Repeats = uint8_t(b >> 4);
            } else if (p < ImagePairsPosition) {
                uint16_t& length = timing.PeriodLengths[size_t((p - ImageLengthsPosition) / 2)];
                length = (p - ImageLengthsPosition) % 2 == 0 ? uint16_t(b << 8) : uint16_t(length + b);
            } else {
                const int r = p - ImagePairsPosition;
                if (r >= MaxPairs) {
                    ShowError(QStringLiteral("Infra-red stream too long."));
                    return USBCommand_Failure;
                }
                TPeriodIDPair& pair = timing.PeriodIDPairs[size_t(r)];
                pair = {TPeriodID(b >> 4), TPeriodID(b & 15)};
                if (!done && EndsDefinition(pair, timing.Format)) {
                    done = true;
                    if (missed) {
                        ShowError(QStringLiteral("Packet(s) lost"));
                        result = USBCommand_Failure;
                    }
                }
            }
        }
    }
    // Lengths no pair up to the end uses are dropped.
    const int end = timing.GetEndPos(false);
    for (int id = 0; id < PeriodLengthCount; ++id)
        if (!timing.IsPeriodUsed(id, end)) timing.PeriodLengths[size_t(id)] = 0;
    Stream->SetModulationPeriod(timing.ModulationPeriod);
    Stream->SetFormat(timing.Format);
    Stream->SetRepeats(timing.Repeats);
    for (int id = 0; id < PeriodLengthCount; ++id)
        Stream->SetPeriodLength(id, timing.PeriodLengths[size_t(id)]);
    Stream->ClearIDPairs();
    for (int i = 0; i <= end; ++i)
        Stream->SetPeriodIDPair(i, timing.PeriodIDPairs[size_t(i)]);
    if (result == USBCommand_Success) Send(bus, ReplyCode(cmdFuncDef));
    return result;
}

TUSBCommandResult tKey::Download(tKeyIndex_PNB& Key, tBankIndex_PNB& Bank, TPressDurationType& PressDuration) {
    TUpdateScope update(this);
    bool more = true;
    while (more) {
        TIRStream stream;
        uint8_t longPressTime = mLongPressTime;
        bool alternating = false;
        const TUSBCommandResult result =
            tPNB::DownloadFunctionDefinition(&stream, Key, Bank, PressDuration, longPressTime, alternating, more);
        if (result != USBCommand_Success) return result;
        if (stream.IsEmpty()) {
            ShowError(QStringLiteral("Unexpected function definition"));
            return USBCommand_Failure;
        }
        TIRMacro* macro = mIRMacros[size_t(PressDuration & 1)];
        macro->AddNewCommandObject(TIRStream::StaticClass())->Assign(&stream);
        macro->SetAlternating(alternating);
        SetLongPressTime(longPressTime);
    }
    return USBCommand_Success;
}

TUSBCommandResult tPNB::Download() {
    IButtonKeypadBus* bus = Bus();
    if (!bus || !KeypadClient) return USBCommand_Failure;
    TDownloadScope scope(this);
    Clear();

    ShowStatus(QStringLiteral("Downloading from keypad..."));
    Send(bus, cmdRequestAllFuncDefs);
    TCommandData data;
    if (const uint8_t r = ReceiveReply(bus, cmdRequestAllFuncDefs, data,
                                       QStringLiteral("Error initiating download."), DownloadStartTimeout, 4);
        r != 0)
        return ResultOf(r);
    const int count = ByteAt(data, 2) * 256 + ByteAt(data, 3);
    if (count > 0) KeypadClient->SetProgressMax(count);
    for (int i = 1; i <= count; ++i) {
        KeypadClient->SetProgressPosition(i);
        tKey received;
        tKeyIndex_PNB key = -1;
        tBankIndex_PNB bank = -1;
        TPressDurationType press = Press_Short;
        const TUSBCommandResult result = received.Download(key, bank, press);
        // After a failed macro nothing more is asked; what arrived stays.
        if (result != USBCommand_Success) return result;
        if (!ValidKey(key) || bank < 0 || bank >= PNBBankCount) {
            platform::OutputDebugString(
                QStringLiteral("Dropped macro of key %1, bank %2").arg(key).arg(bank));
            continue;
        }
        // A key without banks has one object, whatever bank the keypad names.
        if (!BankedKey(key) && bank != 0)
            platform::OutputDebugString(
                QStringLiteral("Macro of key %1 reported with bank %2 goes to its only object").arg(key).arg(bank));
        tKey* target = GetKeyInBank(key, bank);
        if (press == Press_Short) target->GetMacro(Press_Long)->Clear();
        target->SetMacro(press, received.GetMacro(press));
        target->SetLongPressTime(received.GetLongPressTime());
        platform::OutputDebugString(QStringLiteral("Downloaded key %1, bank %2, duration %3")
                                        .arg(key)
                                        .arg(bank)
                                        .arg(int(press)));
    }

    // Names from the open libraries, the last opened (per-user) first.
    ShowStatus(QStringLiteral("Searching names in database..."));
    ForEachKeyObject([bus](tKey* keyObject) {
        for (int press = Press_Short; press <= Press_Long; ++press) {
            TIRMacro* macro = keyObject->GetMacro(TPressDurationType(press));
            for (int i = 0; i < macro->GetCommandCount(); ++i) {
                auto* stream = qobject_cast<TIRStream*>(macro->GetCommand(i));
                if (!stream) continue;
                for (int d = bus->GetDatabaseCount() - 1; d >= 0; --d)
                    if (const TIRDB* database = bus->GetDatabase(d); database && database->GetNames(stream)) break;
            }
        }
    });

    Send(bus, cmdRequestKeypadSetup);
    // The keypad answers with its setup packet.
    if (const uint8_t r = bus->Receive(cmdKeypadSetup, 0xFF, data, QStringLiteral("Error fetching keypad settings."),
                                       SettingsTimeout, 5);
        r != 0)
        return ResultOf(r);
    const uint8_t zone = ByteAt(data, 2), led = ByteAt(data, 3), flags = ByteAt(data, 4);
    if (zone == 0xFF) {
        SetZone(-1);
        SetZoneType(AmpZone);
    } else if (!(zone & 0x80)) {
        SetZone(zone & 0x1F);
        SetZoneType((flags & 4) ? BothZones : (zone & 0x40) ? PreampZone : AmpZone);
    } else {
        SetZone((zone & 0x1F) + ((zone & 0x40) ? 64 : 32));
        SetZoneType(AmpZone);
    }
    // The source and volume LEDs have three steps (0..2); a keypad reporting
    // 3 gets the nearest, 2, so that the saved file opens again.
    SetSourceLEDBrightness(std::min(led & 3, 2));
    SetVolumeLEDBrightness(std::min((led >> 2) & 3, 2));
    SetBacklightBrightness((led >> 4) & 3);
    SetBacklightContinuous(led & 0x40);
    SetIRReceiverEnable(flags & 1);

    // The bank sources: a keypad that does not answer leaves them as they are.
    Send(bus, cmdReqAmpSrcKeyBank);
    for (int i = 0; i < PNBBankCount; ++i) {
        const uint8_t r = bus->Receive(cmdSourceBankAssign, 0xFF, data, QString(), SourceTimeout, 3);
        if (r == 2) return USBCommand_Cancel;
        if (r != 0) break;
        const int source = ByteAt(data, 2) >> 4, bank = ByteAt(data, 2) & 15;
        if (bank >= PNBBankCount) {
            platform::OutputDebugString(QStringLiteral("Ignored source of bank %1").arg(bank));
            continue;
        }
        SetBankSourceAssignment(bank, source == NoSourceNibble ? SourceUnknown : TSource(source));
    }
    return USBCommand_Success;
}
