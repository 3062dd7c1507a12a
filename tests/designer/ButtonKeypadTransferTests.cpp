// The button keypad's transfers over a real link (loopback TCP) against the
// simulated keypad memory: the pieces of a function definition, the checks
// made before anything is sent, the setup and bank-source bytes both ways,
// and every failure with its text and result. Time-outs run on a manual
// clock: a wait whose reply does not come jumps the clock forward.
#include "designer/editors/ButtonKeypad.h"
#include "designer/editors/ButtonKeypadBus.h"
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "devlink/TcpTransport.h"
#include "model/IRDatabase.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/peers/SimButtonKeypad.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

constexpr uint16_t Serial = 1201; // 0x04B1
using Stage = peers::SimButtonKeypad::Stage;
using Faults = peers::SimButtonKeypad::Faults;

// The main window's services on a plain TCP link: packets go out to zone
// 0xFF, replies are queued and waited for as the main window does, and
// progress, statuses and waits are recorded.
class TKeypadServices : public TTavexBusForm, public IKeypadClient, public IButtonKeypadBus {
public:
    explicit TKeypadServices(uint16_t port) {
        TTcpTransport::SetPort(port);
        new TTavexBusComms(EthernetInterface, TCommsDeviceTypes{TavexAmp_620MV}, QStringLiteral("127.0.0.1"), this);
        mPrevious = KeypadClient;
        KeypadClient = this;
    }
    ~TKeypadServices() override {
        if (KeypadClient == this) KeypadClient = mPrevious;
        Disconnect();
        TTcpTransport::SetPort(17037);
    }
    bool Ready() const { return mBusComms && mBusComms->GetConnected() && !mBusComms->IsOpening(); }
    // The packet the running wait wants has arrived.
    bool AwaitedArrived() const {
        for (const TCommandPacket& p : mQueue)
            if (p.Cmd == mAwaited && int(p.Data.size()) >= mAwaitedLength) return true;
        return false;
    }
    bool Sent(uint8_t cmd) const {
        return std::any_of(sent.begin(), sent.end(), [cmd](const TCommandPacket& p) { return p.Cmd == cmd; });
    }

    int serial = Serial;
    bool cancel = false;
    std::vector<TIRDB*> databases;
    std::vector<TCommandPacket> sent;
    std::vector<uint8_t> waits;
    QStringList statuses;
    QList<int> progress;
    int progressMax = 0;

    // ---- bus form
    void ProcessCommand(const TCommandPacket& packet) override { mQueue.push_back(packet); }

    // ---- IButtonKeypadBus
    void SendCmd(TCommandPacket CommandPacket) override {
        CommandPacket.Zone = 0xFF;
        sent.push_back(CommandPacket);
        mBusComms->SendCmd(CommandPacket);
    }
    uint8_t Receive(uint8_t Cmd, int Zone, TCommandData& Data, const QString& ErrorMsg, uint32_t Timeout,
                    int MinLength) override {
        waits.push_back(Cmd);
        mAwaited = Cmd;
        mAwaitedLength = MinLength;
        Data.clear();
        const uint32_t start = platform::GetTickCount();
        do {
            platform::SleepPumping(10);
            for (auto p = mQueue.begin(); p != mQueue.end(); ++p)
                if (p->Cmd == Cmd && (Zone == 255 || p->Zone == Zone) && int(p->Data.size()) >= MinLength) {
                    Data = p->Data;
                    mQueue.erase(p);
                    return 0;
                }
        } while (!cancel && platform::TicksSince(start, platform::GetTickCount()) < Timeout);
        if (cancel) return 2;
        if (!ErrorMsg.isEmpty())
            platform::ShowMessageBox(ErrorMsg + QStringLiteral("\r\n\r\nNo reply."), QStringLiteral("Error"),
                                     platform::MsgIcon::Warning);
        return 1;
    }
    int GetSerialNumber() const override { return serial; }
    int GetDatabaseCount() const override { return int(databases.size()); }
    TIRDB* GetDatabase(int Index) const override { return databases.at(size_t(Index)); }

    // ---- IKeypadClient
    int GetProgressPosition() override { return progress.isEmpty() ? 0 : progress.last(); }
    void SetProgressPosition(int Position) override { progress.append(Position); }
    int GetProgressMax() override { return progressMax; }
    void SetProgressMax(int Max) override { progressMax = Max; }
    TZDMObject* GetDefaultObject(TZDMObjectClass) override { return nullptr; }
    QString ShowStatus(const QString& sStatus) override {
        statuses.append(sStatus);
        return QString();
    }
    void SendUSBCommand(TUSBCommand, uint16_t, uint16_t, const QByteArray&, TKeypadDeviceClass) override {}
    void SendRaw(const QByteArray&, TKeypadDeviceClass) override {}
    void FlushRawData() override {}
    bool IsLegacyBusDevice() override { return true; }
    bool GetConnected() override { return Ready(); }
    void SetConnected(bool Value) override { TTavexBusForm::SetConnected(Value); }
    void BeginOperation(int, bool) override {}
    void EndOperation() override {}
    void SaveAs(TKeypadDevice*) override {}
    bool IsKeypadConnected(TKeypadDevice*) override { return true; }

private:
    IKeypadClient* mPrevious = nullptr;
    std::deque<TCommandPacket> mQueue;
    uint8_t mAwaited = 0;
    int mAwaitedLength = 0;
};

struct TStreamSpec {
    QString name;
    uint16_t modulation = 316;
    TIRStreamFormat format = RepeatWord1;
    uint8_t repeats = 0;
    std::vector<std::pair<int, uint16_t>> lengths;
    std::vector<std::pair<int, int>> pairs;
};

// `count` pairs over IDs 0..3, the last one (0, endId).
std::vector<std::pair<int, int>> Pairs(int count, int endId = 14) {
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i + 1 < count; ++i)
        pairs.push_back({i % 4, (i + 1) % 4});
    pairs.push_back({0, endId});
    return pairs;
}

const std::vector<std::pair<int, uint16_t>> FourLengths = {{0, 110}, {1, 220}, {2, 330}, {3, 440}, {14, 9000}};

TIRStream* AddStream(tKey* key, TPressDurationType press, const TStreamSpec& spec) {
    auto* s = static_cast<TIRStream*>(key->GetMacro(press)->AddNewCommandObject(TIRStream::StaticClass()));
    s->SetName(spec.name);
    s->SetModulationPeriod(spec.modulation);
    s->SetFormat(spec.format);
    s->SetRepeats(spec.repeats);
    for (auto [id, length] : spec.lengths)
        s->SetPeriodLength(id, length);
    for (size_t i = 0; i < spec.pairs.size(); ++i)
        s->SetPeriodIDPair(int(i), {TPeriodID(spec.pairs[i].first), TPeriodID(spec.pairs[i].second)});
    return s;
}

// An unused stream slot in a macro: a stream never defined.
void AddEmptyStream(tKey* key, TPressDurationType press) {
    key->GetMacro(press)->AddNewCommandObject(TIRStream::StaticClass());
}

TIRStream* StreamOf(const tKey* key, TPressDurationType press, int index) {
    return qobject_cast<TIRStream*>(key->GetMacro(press)->GetCommand(index));
}

class ButtonKeypadTransfer : public UndoOnTest {
protected:
    void SetUp() override {
        UndoOnTest::SetUp();
        zdm::RegisterButtonKeypadClasses();
        bus.AddKeypad({Serial, 2});
        bus.AddKeypad({1202, 2}); // a second keypad that must not answer
        ASSERT_TRUE(bus.ListenTcp(0));
        client = std::make_unique<TKeypadServices>(bus.TcpPort());
        ASSERT_TRUE(testsupport::WaitFor([&] { return client->Ready(); }));
        // A wait whose reply has not come after a real half second meets silence:
        // the clock jumps past every time-out.
        platform::SetSleepHook([this](int ms) {
            if (client->cancel) return;
            const bool arrived = testsupport::WaitFor([&] { return client->AwaitedArrived(); }, 500);
            if (onWait) onWait();
            clock.Advance(arrived ? uint32_t(ms) : 40000u);
        });
    }
    void TearDown() override {
        platform::SetSleepHook({});
        client.reset();
        UndoOnTest::TearDown();
    }
    // A lines-on-the-wire marker: how many the keypad side has heard.
    size_t HeardLines() const { return bus.Lines().size(); }
    std::vector<uint8_t> HeardCommands() const {
        std::vector<uint8_t> cmds;
        for (const peers::SimLine& l : bus.Lines())
            cmds.push_back(l.cmd);
        return cmds;
    }
    bool Heard(uint8_t cmd) const {
        const auto cmds = HeardCommands();
        return std::find(cmds.begin(), cmds.end(), cmd) != cmds.end();
    }
    std::vector<QString> BoxTexts() const {
        std::vector<QString> texts;
        for (const auto& b : answers.Boxes())
            texts.push_back(b.text);
        return texts;
    }

    // A configuration with something of everything: an alternating pair on
    // "Digit 5" in bank 2, a long press with its own time on Standby, a
    // macro whose last stream is empty, three formats, repeats and settings.
    void FillDocument(tPNB& doc) {
        tKey* digit5 = doc.GetKeyInBank(16, 1);
        AddStream(digit5, Press_Short, {"D5 on", 316, RepeatWord1, 3, FourLengths, Pairs(20)});
        AddStream(digit5, Press_Short, {"D5 off", 316, RepeatWord1, 3, FourLengths, Pairs(21)});
        digit5->GetMacro(Press_Short)->SetAlternating(true);
        tKey* standby = doc.GetKeyInBank(tPNB::StandbyKey, 0);
        AddStream(standby, Press_Short, {"Power", 290, NoRepeat, 0, {{0, 50}, {1, 60}, {14, 7000}}, Pairs(12)});
        AddStream(standby, Press_Long, {"Mute", 300, RepeatWord2, 15,
                                        {{0, 50}, {1, 60}, {9, 5}, {14, 7000}, {15, 8000}},
                                        {{0, 1}, {1, 9}, {0, 14}, {1, 0}, {0, 15}}});
        AddEmptyStream(standby, Press_Long);
        standby->SetLongPressTime(9);
        tKey* play = doc.GetKeyInBank(23, 5);
        AddStream(play, Press_Long, {"Play", 330, RepeatBothWords, 1, FourLengths,
                                     {{0, 1}, {2, 14}, {3, 0}, {1, 15}}});
        doc.SetZone(12);
        doc.SetZoneType(PreampZone);
        doc.SetSourceLEDBrightness(1);
        doc.SetVolumeLEDBrightness(0);
        doc.SetBacklightBrightness(2);
        doc.SetBacklightContinuous(true);
        doc.SetIRReceiverEnable(true);
        doc.SetBankSourceAssignment(1, S3);
        doc.SetBankSourceAssignment(3, S5);
        doc.SetBankSourceAssignment(4, S15);
    }

    peers::SimKeypadBus bus;
    peers::SimButtonKeypad keypad{bus};
    std::unique_ptr<TKeypadServices> client;
    platform::ManualClock clock;
    platform::RecordingAnswerer answers;
    std::function<void()> onWait;
};

// ---------------------------------------------------------------------------
// Upload

TEST_F(ButtonKeypadTransfer, DefinitionGoesOutInPiecesAndWaitsOnce) {
    struct Case {
        const char* name;
        TStreamSpec stream;
        std::vector<std::pair<int, int>> pieces; // position, byte count
        QByteArray thirdPiece;                   // empty: not checked
    } cases[] = {
        {"IDs 0..3 and end ID 14, 20 pairs",
         {"Example", 316, RepeatWord1, 2, FourLengths, Pairs(20)},
         {{0, 7}, {7, 8}, {35, 4}, {39, 16}, {55, 4}},
         QByteArray::fromHex("23280000")},
        {"lengths 8..15 all zero",
         {"Short", 316, NoRepeat, 0, {{0, 100}, {1, 200}}, {{0, 1}, {1, 0}, {0, 1}, {1, 14}}},
         {{0, 7}, {7, 4}, {35, 4}, {39, 4}},
         QByteArray(4, '\0')},
        {"80 pairs",
         {"Longest", 316, RepeatWord1, 0, FourLengths, Pairs(80)},
         {{0, 7}, {7, 8}, {35, 4}, {39, 16}, {55, 16}, {71, 16}, {87, 16}, {103, 16}},
         {}},
        {"a length of 9 and the end ID 15",
         {"Two words", 316, RepeatWord2, 0, {{0, 1}, {9, 2}, {15, 3}}, {{0, 9}, {0, 14}, {9, 15}}},
         {{0, 7}, {7, 2}, {25, 14}, {39, 3}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tKey key;
        TIRStream* stream = AddStream(&key, Press_Long, c.stream);
        const size_t before = keypad.Pieces().size();
        client->waits.clear();
        client->sent.clear();
        EXPECT_EQ(tPNB::UploadFunctionDefinition(stream, true, QStringLiteral("Play - bank 6"), 7, Press_Long, 5, 23,
                                                 true, false),
                  USBCommand_Success);
        const auto all = keypad.Pieces();
        ASSERT_EQ(all.size() - before, c.pieces.size());
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            const auto& piece = all[before + i];
            EXPECT_EQ(piece.serial, Serial);
            EXPECT_EQ(piece.position, c.pieces[i].first) << i;
            EXPECT_EQ(piece.bytes.size(), c.pieces[i].second) << i;
        }
        // bank, key, long press with time 7, carrier, format, repeats with "more" and "alternating".
        EXPECT_EQ(all[before].bytes, QByteArray::fromHex("05177101") + QByteArray(1, char(0x3C)) +
                                         QByteArray(1, char(c.stream.format)) +
                                         QByteArray(1, char(c.stream.repeats << 4 | 6)));
        if (!c.thirdPiece.isEmpty()) {
            EXPECT_EQ(all[before + 2].bytes.toHex(), c.thirdPiece.toHex());
        }
        // Serial high byte first, zone 0xFF, and one wait for the acknowledgement.
        for (const TCommandPacket& p : client->sent) {
            EXPECT_EQ(p.Zone, 0xFF);
            ASSERT_GE(p.Data.size(), 2u);
            EXPECT_EQ(p.Data[0], 0x04);
            EXPECT_EQ(p.Data[1], 0xB1);
        }
        EXPECT_EQ(client->waits, std::vector<uint8_t>{0x97});
        EXPECT_TRUE(answers.Boxes().empty());
    }
}

TEST_F(ButtonKeypadTransfer, UploadThenDownloadGivesTheSameConfiguration) {
    tPNB doc;
    FillDocument(doc);
    keypad.SetDefinitions(Serial, {peers::SimButtonKeypad::Image(0, 20, 0, 4, 316, 0, 1, {}, "\x0E")});
    ASSERT_EQ(doc.Upload(), USBCommand_Success);
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_EQ(client->statuses, (QStringList{"Erasing keypad...", "Programming keypad..."}));
    EXPECT_EQ(client->progressMax, 7); // six streams (one of them empty) and the erase
    EXPECT_EQ(client->progress.first(), 1);
    EXPECT_EQ(client->progress.last(), 7);

    // The old definition went with the erase; keys in index order, short
    // press first. First and "more" count only the streams sent: the empty
    // stream after "Mute" leaves it the last of its macro.
    const auto defs = keypad.Definitions(Serial);
    ASSERT_EQ(defs.size(), 5u);
    struct Header {
        int bank, key, byte2, modulation, format, byte6;
    } expected[] = {
        {0, 14, 0x90, 290, NoRepeat, 0x01},        {0, 14, 0x91, 300, RepeatWord2, 0xF1},
        {1, 16, 0x40, 316, RepeatWord1, 0x37},     {1, 16, 0x40, 316, RepeatWord1, 0x34},
        {5, 23, 0x41, 330, RepeatBothWords, 0x11},
    };
    for (size_t i = 0; i < defs.size(); ++i) {
        SCOPED_TRACE(i);
        const Header& h = expected[i];
        QByteArray header;
        for (int b : {h.bank, h.key, h.byte2, h.modulation >> 8, h.modulation & 0xFF, h.format, h.byte6})
            header.append(char(b));
        EXPECT_EQ(defs[i].left(7).toHex(), header.toHex());
    }
    // Setup: zone 12 on a preamplifier, the LEDs, the IR receiver.
    const peers::SimKeypad stored = bus.Keypads()[0];
    EXPECT_EQ(stored.zoneByte, 0x4C);
    EXPECT_EQ(stored.ledByte, 0x61);
    EXPECT_EQ(stored.flags, 0x01);
    // Bank sources, one packet per bank; none is 15.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const auto cmds = HeardCommands();
        return std::count(cmds.begin(), cmds.end(), 0x13) == 6;
    }));
    std::vector<int> sourceBytes;
    for (const peers::SimLine& l : bus.Lines())
        if (l.cmd == 0x13) sourceBytes.push_back(uint8_t(l.data[2]));
    EXPECT_EQ(sourceBytes, (std::vector<int>{0xF0, 0x71, 0xF2, 0x03, 0xE4, 0xF5}));

    // Back into a fresh document, names from the libraries: the last one
    // opened (the per-user library) wins over the public one.
    QTemporaryDir dir;
    auto library = [&](const QString& file, const QString& name) {
        auto* db = new TIRDB(dir.filePath(file), false);
        TModel* model = db->AddNewMake()->AddNewModel();
        model->SetName(QStringLiteral("TV"));
        auto* s = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        s->Assign(StreamOf(doc.GetKeyInBank(tPNB::StandbyKey, 0), Press_Short, 0));
        s->SetName(name);
        return std::unique_ptr<TIRDB>(db);
    };
    auto pub = library(QStringLiteral("public.xml"), QStringLiteral("Public power"));
    auto user = library(QStringLiteral("user.xml"), QStringLiteral("User power"));
    client->databases = {pub.get(), user.get()};
    tPNB copy;
    copy.SetZone(3);
    AddStream(copy.GetKeyInBank(20, 0), Press_Short, {"Stale", 316, RepeatWord1, 0, FourLengths, Pairs(4)});
    AddStream(copy.GetKeyInBank(tPNB::StandbyKey, 0), Press_Long, {"Old", 316, RepeatWord1, 0, FourLengths, Pairs(4)});
    Undo->Empty();
    client->statuses.clear();
    client->progress.clear();
    mDebug.clear();
    ASSERT_EQ(copy.Download(), USBCommand_Success) << (BoxTexts().empty() ? "" : BoxTexts()[0].toStdString());
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_EQ(client->statuses, (QStringList{"Downloading from keypad...", "Searching names in database..."}));
    EXPECT_EQ(client->progressMax, 4); // four macros
    EXPECT_EQ(client->progress, (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Downloaded key 16, bank 1, duration 0")));

    // Every stream as sent (carrier, format, used lengths, pairs, repeats),
    // the macros' alternating flags and the long-press times.
    const auto sameStreams = [](const tKey* a, const tKey* b) {
        for (int press = Press_Short; press <= Press_Long; ++press) {
            std::vector<const TIRStream*> as, bs;
            for (const tKey* k : {a, b}) {
                const TIRMacro* m = k->GetMacro(TPressDurationType(press));
                auto& list = k == a ? as : bs;
                for (int i = 0; i < m->GetCommandCount(); ++i)
                    if (auto* s = qobject_cast<const TIRStream*>(m->GetCommand(i)); s && !s->IsEmpty())
                        list.push_back(s);
            }
            if (as.size() != bs.size()) return false;
            for (size_t i = 0; i < as.size(); ++i)
                if (!irtiming::Match(as[i]->Timing(), bs[i]->Timing()) || as[i]->GetRepeats() != bs[i]->GetRepeats())
                    return false;
            if (a->GetMacro(TPressDurationType(press))->GetAlternating() !=
                b->GetMacro(TPressDurationType(press))->GetAlternating())
                return false;
        }
        return a->IsEmpty() || a->GetLongPressTime() == b->GetLongPressTime();
    };
    for (int key = 0; key < PNBKeyIndexCount; ++key)
        for (int bank = 0; bank < PNBBankCount; ++bank)
            if (tKey* k = doc.GetKeyInBank(key, bank); k && (bank == 0 || tPNB::BankedKey(key))) {
                SCOPED_TRACE(QStringLiteral("key %1 bank %2").arg(key).arg(bank).toStdString());
                EXPECT_TRUE(sameStreams(k, copy.GetKeyInBank(key, bank)));
            }
    // The short press that arrived emptied the long press it replaced.
    EXPECT_EQ(copy.GetKeyInBank(tPNB::StandbyKey, 0)->GetLongPressTime(), 9);
    EXPECT_EQ(StreamOf(copy.GetKeyInBank(tPNB::StandbyKey, 0), Press_Long, 0)->GetRepeats(), 15);
    EXPECT_TRUE(copy.GetKeyInBank(20, 0)->IsEmpty());
    EXPECT_TRUE(copy.GetKeyInBank(16, 1)->GetMacro(Press_Short)->GetAlternating());
    EXPECT_EQ(StreamOf(copy.GetKeyInBank(tPNB::StandbyKey, 0), Press_Short, 0)->GetName(), QStringLiteral("User power"));
    // Settings through the setters, sources as stored.
    EXPECT_EQ(copy.GetZone(), 12);
    EXPECT_EQ(copy.GetZoneType(), PreampZone);
    EXPECT_EQ(copy.GetSourceLEDBrightness(), 1);
    EXPECT_EQ(copy.GetVolumeLEDBrightness(), 0);
    EXPECT_EQ(copy.GetBacklightBrightness(), 2);
    EXPECT_TRUE(copy.GetBacklightContinuous());
    EXPECT_TRUE(copy.GetIRReceiverEnable());
    for (int bank = 0; bank < PNBBankCount; ++bank)
        EXPECT_EQ(copy.GetBankSourceAssignment(bank), doc.GetBankSourceAssignment(bank)) << bank;
    // No undo step, undo on again, and the document wants saving.
    EXPECT_EQ(UndoDisableCount(), 0);
    EXPECT_EQ(Undo->Count(), 0);
    EXPECT_EQ(Redo->Count(), 0);
    EXPECT_TRUE(copy.NeedsSaving());
    client->databases.clear();
}

} // namespace
