// The button keypad's transfers over a real link (loopback TCP) against the
// simulated keypad memory: the pieces of a function definition, the checks
// made before anything is sent, the setup and bank-source bytes both ways,
// and every failure with its text and result. Time-outs run on a manual
// clock: a wait whose reply does not come jumps the clock forward.
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/seams/ButtonKeypadBus.h"
#include "devlink/TavexBusComms.h"
#include "devlink/TavexBusForm.h"
#include "devlink/TcpTransport.h"
#include "model/IRDatabase.h"
#include "model/XMLHelpers.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/peers/SimButtonKeypad.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Runs the button keypad's uploads and downloads over a loopback TCP link to a simulated keypad
// bus, and checks the bytes the keypad stores and the document the program builds from them.
// TKeypadServices stands in for the main window: it sends packets, queues replies and answers
// waits. TRig pairs it with the simulated bus, and each case gets a fresh one through Restart. The
// fixture's sleep hook drives the manual clock, so a wait whose reply never comes times out at
// once. The cases cover upload pieces and headers, checks made before sending, setup and
// bank-source bytes, and each upload and download fault.
constexpr uint16_t Serial = 1201; // 0x04B1
using Stage = peers::SimButtonKeypad::Stage;
using Faults = peers::SimButtonKeypad::Faults;

// The main window's services on a plain TCP link: packets go out to zone
// 0xFF, replies are queued and waited for as the main window does, and
// progress, statuses and waits are recorded.
class TKeypadServices : public TTavexBusForm, public IKeypadClient, public IButtonKeypadBus {
public:
    // Sets the transport port before the comms object is created so that it connects to the
    // simulated bus. It also installs itself as the global KeypadClient and keeps the previous
    // one, so the keypad code reports progress and status here.
    explicit TKeypadServices(uint16_t port) {
        TTcpTransport::SetPort(port);
        new TTavexBusComms(EthernetInterface, TCommsDeviceTypes{TavexAmp_620MV}, QStringLiteral("127.0.0.1"), this);
        mPrevious = KeypadClient;
        KeypadClient = this;
    }
    // Hands KeypadClient back only if nothing replaced it in the meantime. It then drops the link
    // and resets the transport's port, so a later link does not inherit this case's port.
    ~TKeypadServices() override {
        if (KeypadClient == this) KeypadClient = mPrevious;
        Disconnect();
        TTcpTransport::SetPort(17037);
    }
    // Usable only once the comms object exists, is connected and has finished opening; Restart
    // waits on this before a case runs.
    bool Ready() const { return mBusComms && mBusComms->GetConnected() && !mBusComms->IsOpening(); }
    // The packet the running wait wants has arrived.
    bool AwaitedArrived() const {
        // Unlike Receive, this ignores the zone: it only tells the sleep hook whether to keep real
        // time or jump past the time-out.
        for (const TCommandPacket& p : mQueue)
            if (p.Cmd == mAwaited && int(p.Data.size()) >= mAwaitedLength) return true;
        return false;
    }
    // Looks at the packets this side sent, not those the keypad heard; the fault cases use it to
    // see how far a transfer got.
    bool Sent(uint8_t cmd) const {
        return std::any_of(sent.begin(), sent.end(), [cmd](const TCommandPacket& p) { return p.Cmd == cmd; });
    }

    // Serial the keypad code asks for; it selects which simulated keypad is addressed.
    int serial = Serial;
    // When set, Receive gives up with result 2 at its next poll, and the sleep hook stops moving
    // the clock.
    bool cancel = false;
    // Borrowed pointers, not owned; a test must clear this before the databases it points to are
    // destroyed.
    std::vector<TIRDB*> databases;
    // Every packet SendCmd passed on, in order, with its zone already forced to 0xFF.
    std::vector<TCommandPacket> sent;
    // Command byte of each Receive call in order, so a test can check how many waits a transfer
    // made.
    std::vector<uint8_t> waits;
    QStringList statuses;
    // Each SetProgressPosition value in order; GetProgressPosition returns the last one, or 0 when
    // nothing was recorded.
    QList<int> progress;
    int progressMax = 0;

    // ---- bus form
    void ProcessCommand(const TCommandPacket& packet) override { mQueue.push_back(packet); }

    // ---- IButtonKeypadBus
    void SendCmd(TCommandPacket CommandPacket) override {
        // Every packet is broadcast to zone 0xFF whatever zone the caller set, and it is recorded
        // before it goes out.
        CommandPacket.Zone = 0xFF;
        sent.push_back(CommandPacket);
        mBusComms->SendCmd(CommandPacket);
    }
    // Polls the reply queue every 10 ms until a packet with the command, a matching zone (255
    // matches any) and at least MinLength data bytes arrives. That packet is removed and copied
    // into Data, and the result is 0. If the time-out runs out the result is 1, after a warning
    // box made from ErrorMsg plus "No reply." when ErrorMsg is not empty. A cancel gives 2 with no
    // box. Data is cleared first, so it is empty on any failure.
    uint8_t Receive(uint8_t Cmd, int Zone, TCommandData& Data, const QString& ErrorMsg, uint32_t Timeout,
                    int MinLength) override {
        waits.push_back(Cmd);
        mAwaited = Cmd;
        mAwaitedLength = MinLength;
        Data.clear();
        const uint32_t start = platform::GetTickCount();
        do {
            // Pumps events so the link can deliver replies into mQueue through ProcessCommand; the
            // fixture's hook replaces the real sleep.
            platform::SleepPumping(10);
            // Takes the first match in arrival order, so an earlier duplicate reply is used before
            // a later one; packets that do not match stay queued for later waits.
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
    // Appends rather than overwrites, so tests can check the whole run of positions, e.g. 1, 2, 3,
    // 4 for four macros.
    void SetProgressPosition(int Position) override { progress.append(Position); }
    int GetProgressMax() override { return progressMax; }
    void SetProgressMax(int Max) override { progressMax = Max; }
    TZDMObject* GetDefaultObject(TZDMObjectClass) override { return nullptr; }
    // Records each status text in order and returns an empty string.
    QString ShowStatus(const QString& sStatus) override {
        statuses.append(sStatus);
        return QString();
    }
    void SendUSBCommand(TUSBCommand, uint16_t, uint16_t, const QByteArray&, TKeypadDeviceClass) override {}
    void SendRaw(const QByteArray&, TKeypadDeviceClass) override {}
    void FlushRawData() override {}
    // Reports a legacy bus device, so the keypad code uses this object's bus methods rather than
    // the USB ones, which do nothing here.
    bool IsLegacyBusDevice() override { return true; }
    bool GetConnected() override { return Ready(); }
    void SetConnected(bool Value) override { TTavexBusForm::SetConnected(Value); }
    void BeginOperation(int, bool) override {}
    void EndOperation() override {}
    void SaveAs(TKeypadDevice*) override {}
    bool IsKeypadConnected(TKeypadDevice*) override { return true; }

private:
    // Client that was installed before this one, put back by the destructor.
    IKeypadClient* mPrevious = nullptr;
    // Replies that arrived and have not yet been taken by a Receive; a deque so one can be erased
    // from the middle.
    std::deque<TCommandPacket> mQueue;
    // Command and minimum length of the wait in progress, read by AwaitedArrived.
    uint8_t mAwaited = 0;
    int mAwaitedLength = 0;
};

// Recipe for one stream that AddStream applies. lengths pairs a period ID with its length and
// pairs lists ID pairs in order; the defaults are carrier 316, RepeatWord1 and no repeats.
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
    // Pairs(20) gives (0,1), (1,2), (2,3), (3,0) and so on, 19 pairs in all, then (0,14), which
    // makes 20. Any count of 1 or less still yields the single end pair (0,endId).
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i + 1 < count; ++i)
        pairs.push_back({i % 4, (i + 1) % 4});
    pairs.push_back({0, endId});
    return pairs;
}

// Lengths for IDs 0..3, which is what Pairs uses, plus the end ID 14.
const std::vector<std::pair<int, uint16_t>> FourLengths = {{0, 110}, {1, 220}, {2, 330}, {3, 440}, {14, 9000}};

// Adds a new stream to the key's macro for that press and applies the spec. Lengths are set by ID
// and pairs by their index in the list.
TIRStream* AddStream(tKey* key, TPressDurationType press, const TStreamSpec& spec) {
    // The object is created as a TIRStream class, so the static cast matches what was asked for.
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
    // The stream has no name, lengths or pairs. Uploads skip it and do not count it in the first
    // and "more" marks, as the round-trip test shows.
    key->GetMacro(press)->AddNewCommandObject(TIRStream::StaticClass());
}

// qobject_cast returns null when the command at that index is not a stream.
TIRStream* StreamOf(const tKey* key, TPressDurationType press, int index) {
    return qobject_cast<TIRStream*>(key->GetMacro(press)->GetCommand(index));
}

// A keypad bus with the keypads' memory, listening on TCP, and the services
// on a link to it: one per case, so that no reply of one case reaches another.
struct TRig {
    // Two keypads share the bus, so replies must come only from the one with the serial asked for.
    // Port 0 lets the listener pick a free port, which is then handed to the client. If listening
    // fails the client stays null and Restart's assertion stops the case.
    TRig() {
        bus.AddKeypad({Serial, 2});
        bus.AddKeypad({1202, 2}); // a second keypad that must not answer
        if (bus.ListenTcp(0)) client = std::make_unique<TKeypadServices>(bus.TcpPort());
    }
    // The client and its link go down before the simulated bus they are connected to.
    ~TRig() { client.reset(); }
    peers::SimKeypadBus bus;
    // Declared after bus, so the bus exists when the keypad's memory attaches to it.
    peers::SimButtonKeypad keypad{bus};
    std::unique_ptr<TKeypadServices> client;
};

// Fixture shared by every case: it owns the rig, the manual clock, the recorded message boxes and
// an optional hook run after each wait.
class ButtonKeypadTransfer : public UndoOnTest {
protected:
    // Classes are registered and the rig is built before the sleep hook is installed, because the
    // hook reads rig->client.
    void SetUp() override {
        UndoOnTest::SetUp();
        zdm::RegisterButtonKeypadClasses();
        Restart();
        // A wait whose reply has not come after a real half second meets silence:
        // the clock jumps past every time-out.
        platform::SetSleepHook([this](int ms) {
            // Once a cancel is set the clock stays still; Receive sees the flag at its next check
            // and returns.
            if (rig->client->cancel) return;
            // Gives the real link up to half a second to deliver the awaited reply before deciding
            // it is not coming.
            const bool arrived = testsupport::WaitFor([&] { return rig->client->AwaitedArrived(); }, 500);
            if (onWait) onWait();
            // With the reply in, time moves by the real sleep length; without it the clock jumps
            // 40000 ticks, which ends any wait used here.
            clock.Advance(arrived ? uint32_t(ms) : 40000u);
        });
    }
    void TearDown() override {
        // The hook goes first; otherwise a sleep during teardown would reach a rig that is being
        // destroyed.
        platform::SetSleepHook({});
        rig.reset();
        UndoOnTest::TearDown();
    }
    // A fresh keypad, link and message record.
    void Restart() {
        // The old rig is destroyed before the new one is built, so the old link and listener are
        // gone and their replies cannot reach the new client.
        rig.reset();
        rig = std::make_unique<TRig>();
        ASSERT_NE(rig->client, nullptr);
        ASSERT_TRUE(testsupport::WaitFor([&] { return rig->client->Ready(); }));
        // Boxes and the debug log are cleared as well, so each restarted case starts with an empty
        // record.
        answers.Clear();
        mDebug.clear();
    }
    // A lines-on-the-wire marker: how many the keypad side has heard.
    size_t HeardLines() const { return rig->bus.Lines().size(); }
    // Command bytes as the keypad side heard them, in order, including packets the client's sent
    // list also holds.
    std::vector<uint8_t> HeardCommands() const {
        std::vector<uint8_t> cmds;
        for (const peers::SimLine& l : rig->bus.Lines())
            cmds.push_back(l.cmd);
        return cmds;
    }
    bool Heard(uint8_t cmd) const {
        const auto cmds = HeardCommands();
        return std::find(cmds.begin(), cmds.end(), cmd) != cmds.end();
    }
    // Box texts only, as std::string, so that gtest prints them readably on failure.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& b : answers.Boxes())
            texts.push_back(b.text.toStdString());
        return texts;
    }

    // A configuration with something of everything: an alternating pair on
    // "Digit 5" in bank 2, a long press with its own time on Standby, a
    // macro whose last stream is empty, three formats, repeats and settings.
    void FillDocument(tPNB& doc) {
        // Bank indexes start at 0 and a key's shown bank is one more: index 1 here is "bank 2" in
        // messages.
        tKey* digit5 = doc.GetKeyInBank(16, 1);
        AddStream(digit5, Press_Short, {"D5 on", 316, RepeatWord1, 3, FourLengths, Pairs(20)});
        AddStream(digit5, Press_Short, {"D5 off", 316, RepeatWord1, 3, FourLengths, Pairs(21)});
        digit5->GetMacro(Press_Short)->SetAlternating(true);
        // Standby gets a short press and a long press; the long press ends with an empty stream,
        // and its time is 9.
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
        // Each setting is given a value other than its default, so the download has to restore it.
        doc.SetZone(12);
        doc.SetZoneType(PreampZone);
        doc.SetSourceLEDBrightness(1);
        doc.SetVolumeLEDBrightness(0);
        doc.SetBacklightBrightness(2);
        doc.SetBacklightContinuous(true);
        doc.SetIRReceiverEnable(true);
        // Banks not assigned here are left as they are, and the upload sends one source packet for
        // each of the six banks.
        doc.SetBankSourceAssignment(1, S3);
        doc.SetBankSourceAssignment(3, S5);
        doc.SetBankSourceAssignment(4, S15);
    }

    // Replaced by Restart, so a case that restarts must read rig again afterwards.
    std::unique_ptr<TRig> rig;
    platform::ManualClock clock;
    platform::RecordingAnswerer answers;
    // Run by the sleep hook after each wait; the cancel case uses it to set the cancel flag at the
    // right moment.
    std::function<void()> onWait;
};

// ---------------------------------------------------------------------------
// Upload

TEST_F(ButtonKeypadTransfer, DefinitionGoesOutInPiecesAndWaitsOnce) {
    // Each case uploads one stream and lists the pieces it expects as a position and a byte count.
    // The positions follow from the data: length ID n is at byte 7 + 2n, so ID 14 is at 35 and ID
    // 9 at 25, and pairs start at 39 with one byte each and at most 16 per piece. Twenty pairs
    // therefore go as 16 + 4, and 80 pairs as five pieces of 16.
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
        // The keypad keeps the pieces of every case, so only those after this mark belong to the
        // current case.
        const size_t before = rig->keypad.Pieces().size();
        rig->client->waits.clear();
        rig->client->sent.clear();
        // Key name, long-press time 7, long press, bank 5 and key 23; the rig's link carries the
        // call through KeypadClient.
        EXPECT_EQ(tPNB::UploadFunctionDefinition(stream, true, QStringLiteral("Play - bank 6"), 7, Press_Long, 5, 23,
                                                 true, false),
                  USBCommand_Success);
        const auto all = rig->keypad.Pieces();
        // A count that differs means pieces were merged, split or left out; the loop below would
        // then compare the wrong pieces.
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
        // The first case's 0x2328 is 9000, the length of ID 14, high byte first; the second case's
        // IDs 14 and 15 are unset, so the piece is zeros.
        if (!c.thirdPiece.isEmpty()) {
            EXPECT_EQ(all[before + 2].bytes.toHex(), c.thirdPiece.toHex());
        }
        // Serial high byte first, zone 0xFF, and one wait for the acknowledgement.
        for (const TCommandPacket& p : rig->client->sent) {
            EXPECT_EQ(p.Zone, 0xFF);
            ASSERT_GE(p.Data.size(), 2u);
            EXPECT_EQ(p.Data[0], 0x04);
            EXPECT_EQ(p.Data[1], 0xB1);
        }
        // Only one wait per definition: the pieces go out without waiting and the acknowledgement
        // is awaited once at the end.
        EXPECT_EQ(rig->client->waits, std::vector<uint8_t>{0x97});
        EXPECT_TRUE(answers.Boxes().empty());
    }
}

TEST_F(ButtonKeypadTransfer, TheStarterExampleUploads) {
    // Loads the shipped example, so a change to that file that the keypad cannot hold fails here.
    QFile file(QStringLiteral(TAVEX_CONTENT_DIR "/Examples/Button keypad.keycfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    pugi::xml_document dom;
    ASSERT_TRUE(ParseXMLDocument(dom, file.readAll()).Ok);
    tPNB doc;
    ASSERT_TRUE(doc.FileLoad(dom, file.fileName()));
    ASSERT_EQ(doc.Upload(), USBCommand_Success);
    EXPECT_TRUE(answers.Boxes().empty());
    // One function definition per generated code.
    EXPECT_EQ(rig->keypad.Definitions(Serial).size(), size_t(doc.CountIRStreams()));
}

TEST_F(ButtonKeypadTransfer, UploadThenDownloadGivesTheSameConfiguration) {
    tPNB doc;
    FillDocument(doc);
    // An old definition on the keypad that the erase must remove before the five new ones are
    // stored.
    rig->keypad.SetDefinitions(Serial, {peers::SimButtonKeypad::Image(0, 20, 0, 4, 316, 0, 1, {}, "\x0E")});
    ASSERT_EQ(doc.Upload(), USBCommand_Success);
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_EQ(rig->client->statuses, (QStringList{"Erasing keypad...", "Programming keypad..."}));
    // The count is 7: five streams with content, the empty slot and one step for the erase;
    // positions run from 1 to 7.
    EXPECT_EQ(rig->client->progressMax, 7); // six streams (one of them empty) and the erase
    EXPECT_EQ(rig->client->progress.first(), 1);
    EXPECT_EQ(rig->client->progress.last(), 7);

    // The old definition went with the erase; keys in index order, short
    // press first. First and "more" count only the streams sent: the empty
    // stream after "Mute" leaves it the last of its macro.
    const auto defs = rig->keypad.Definitions(Serial);
    // Five definitions: two for Standby, two for the alternating pair and one for Play; the empty
    // slot is not sent.
    ASSERT_EQ(defs.size(), 5u);
    // The seven header bytes in order are bank, key, a press byte, the carrier high byte first,
    // the format and a byte whose high half is the repeats. Standby's time 9 gives press bytes
    // 0x90 and 0x91, while keys left at their default give 0x40 and 0x41.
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
    const peers::SimKeypad stored = rig->bus.Keypads()[0];
    // Read from the keypad's stored state rather than from the packets, so the check holds however
    // the setup went out.
    EXPECT_EQ(stored.zoneByte, 0x4C);
    EXPECT_EQ(stored.ledByte, 0x61);
    EXPECT_EQ(stored.flags, 0x01);
    // Bank sources, one packet per bank; none is 15.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        const auto cmds = HeardCommands();
        return std::count(cmds.begin(), cmds.end(), 0x13) == 6;
    }));
    // Each source packet's third data byte, in the order heard; its low half counts 0 to 5, one
    // per bank index.
    std::vector<int> sourceBytes;
    for (const peers::SimLine& l : rig->bus.Lines())
        if (l.cmd == 0x13) sourceBytes.push_back(uint8_t(l.data[2]));
    EXPECT_EQ(sourceBytes, (std::vector<int>{0xF0, 0x71, 0xF2, 0x03, 0xE4, 0xF5}));

    // Back into a fresh document, names from the libraries: the last one
    // opened (the per-user library) wins over the public one.
    QTemporaryDir dir;
    // Builds a one-model library whose only stream copies Standby's short press under a new name,
    // so the download's name search can find it.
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
    // Public library first and user library second; the expected name shows that the later one
    // wins.
    rig->client->databases = {pub.get(), user.get()};
    tPNB copy;
    copy.SetZone(3);
    // Stale content that the download must clear, plus a zone the download must overwrite.
    AddStream(copy.GetKeyInBank(20, 0), Press_Short, {"Stale", 316, RepeatWord1, 0, FourLengths, Pairs(4)});
    AddStream(copy.GetKeyInBank(tPNB::StandbyKey, 0), Press_Long, {"Old", 316, RepeatWord1, 0, FourLengths, Pairs(4)});
    // Emptied so the later checks see only what the download itself added to the undo history.
    Undo->Empty();
    rig->client->statuses.clear();
    rig->client->progress.clear();
    mDebug.clear();
    // Prints the first box text if the download fails, to show why.
    ASSERT_EQ(copy.Download(), USBCommand_Success) << (BoxTexts().empty() ? "" : BoxTexts()[0]);
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_EQ(rig->client->statuses, (QStringList{"Downloading from keypad...", "Searching names in database..."}));
    EXPECT_EQ(rig->client->progressMax, 4); // four macros
    EXPECT_EQ(rig->client->progress, (QList<int>{1, 2, 3, 4}));
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Downloaded key 16, bank 1, duration 0")));

    // Every stream as sent (carrier, format, used lengths, pairs, repeats),
    // the macros' alternating flags and the long-press times.
    const auto sameStreams = [](const tKey* a, const tKey* b) {
        // Compares only streams with content, in order, for each press. Timing, repeats and the
        // macro's alternating flag must match. The long-press time must match unless the original
        // key is empty.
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
    // Visits bank 0 of every key and the other banks only of banked keys, which are the key
    // objects the document has.
    for (int key = 0; key < PNBKeyIndexCount; ++key)
        for (int bank = 0; bank < PNBBankCount; ++bank)
            if (tKey* k = doc.GetKeyInBank(key, bank); k && (bank == 0 || tPNB::BankedKey(key))) {
                SCOPED_TRACE(QStringLiteral("key %1 bank %2").arg(key).arg(bank).toStdString());
                EXPECT_TRUE(sameStreams(k, copy.GetKeyInBank(key, bank)));
            }
    // The short press that arrived emptied the long press it replaced.
    EXPECT_EQ(copy.GetKeyInBank(tPNB::StandbyKey, 0)->GetLongPressTime(), 9);
    // The repeats are checked directly because they are outside what Match compares.
    EXPECT_EQ(StreamOf(copy.GetKeyInBank(tPNB::StandbyKey, 0), Press_Long, 0)->GetRepeats(), 15);
    // Key 20 held only "Stale", which the keypad never had, so the download left it empty.
    EXPECT_TRUE(copy.GetKeyInBank(20, 0)->IsEmpty());
    EXPECT_TRUE(copy.GetKeyInBank(16, 1)->GetMacro(Press_Short)->GetAlternating());
    // The downloaded stream has no name of its own; it takes the name of the matching stream from
    // the libraries.
    EXPECT_EQ(StreamOf(copy.GetKeyInBank(tPNB::StandbyKey, 0), Press_Short, 0)->GetName(), QStringLiteral("User power"));
    // Settings through the setters, sources as stored.
    EXPECT_EQ(copy.GetZone(), 12);
    EXPECT_EQ(copy.GetZoneType(), PreampZone);
    EXPECT_EQ(copy.GetSourceLEDBrightness(), 1);
    EXPECT_EQ(copy.GetVolumeLEDBrightness(), 0);
    EXPECT_EQ(copy.GetBacklightBrightness(), 2);
    EXPECT_TRUE(copy.GetBacklightContinuous());
    EXPECT_TRUE(copy.GetIRReceiverEnable());
    // Compares with the source document bank by bank, including the banks it left unassigned.
    for (int bank = 0; bank < PNBBankCount; ++bank)
        EXPECT_EQ(copy.GetBankSourceAssignment(bank), doc.GetBankSourceAssignment(bank)) << bank;
    // No undo step, undo on again, and the document wants saving.
    EXPECT_EQ(UndoDisableCount(), 0);
    EXPECT_EQ(Undo->Count(), 0);
    EXPECT_EQ(Redo->Count(), 0);
    EXPECT_TRUE(copy.NeedsSaving());
    // Cleared here because the libraries are destroyed at the end of this scope and the client
    // outlives them.
    rig->client->databases.clear();
}

TEST_F(ButtonKeypadTransfer, SetupBytesBothWays) {
    // Each case sets zone, zone type and IR receiver, uploads, checks the setup bytes stored and
    // downloads into a new document. A zone of -1 means no zone and is stored as 0xFF.
    struct Case {
        TOptionalZone zone;
        tKeypadZoneType type;
        bool irReceiver;
        uint8_t zoneByte, flags;
    } cases[] = {
        {5, PreampZone, false, 0x45, 0x00}, {40, AmpZone, false, 0x88, 0x00}, {70, AmpZone, true, 0xC6, 0x01},
        {5, BothZones, false, 0x05, 0x04},  {5, BothZones, true, 0x05, 0x05}, {-1, AmpZone, false, 0xFF, 0x00},
        {67, AmpZone, false, 0xC3, 0x00},   {31, AmpZone, true, 0x1F, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("zone %1 type %2").arg(c.zone).arg(int(c.type)).toStdString());
        tPNB doc;
        doc.SetZone(c.zone);
        doc.SetZoneType(c.type);
        doc.SetIRReceiverEnable(c.irReceiver);
        // The backlight and volume LED are set here and the source LED is left at its default of
        // 2; all three are checked in the stored LED byte and after the download.
        doc.SetBacklightBrightness(3);
        doc.SetVolumeLEDBrightness(2);
        ASSERT_EQ(doc.Upload(), USBCommand_Success);
        const peers::SimKeypad stored = rig->bus.Keypads()[0];
        EXPECT_EQ(stored.zoneByte, c.zoneByte);
        EXPECT_EQ(stored.flags, c.flags);
        EXPECT_EQ(stored.ledByte, 0x3A); // source 2, volume 2, backlight 3, timed

        // What the keypad reports comes back through the setters.
        tPNB copy;
        // Downloads into a new document on the same rig, so it reads what this case's upload just
        // stored.
        ASSERT_EQ(copy.Download(), USBCommand_Success);
        EXPECT_EQ(copy.GetZone(), c.zone);
        EXPECT_EQ(copy.GetZoneType(), c.type);
        EXPECT_EQ(copy.GetIRReceiverEnable(), c.irReceiver);
        EXPECT_EQ(copy.GetBacklightBrightness(), 3);
        EXPECT_EQ(copy.GetVolumeLEDBrightness(), 2);
        EXPECT_EQ(copy.GetSourceLEDBrightness(), 2);
        EXPECT_FALSE(copy.GetBacklightContinuous());
        // Both-zones mode reserves the keys the keypad runs itself.
        EXPECT_EQ(copy.GetKey(tPNB::StandbyKey)->GetReserved(), c.type == BothZones);
    }
    EXPECT_TRUE(answers.Boxes().empty());
}

TEST_F(ButtonKeypadTransfer, ADownloadDropsOnlyItsOwnDocumentsHistory) {
    // Two documents: only the one downloaded into should lose its undo entries.
    tPNB other, copy;
    other.SetIRReceiverEnable(true);
    // Records each change as an undo step, giving one entry per document before the download.
    MaintainUndo();
    copy.SetIRReceiverEnable(true);
    MaintainUndo();
    ASSERT_EQ(copy.Download(), USBCommand_Success);
    // The other document's change is still there to undo; none of the
    // downloaded document's entries is left.
    ASSERT_EQ(Undo->Count(), 1);
    // The remaining entry must belong to the other document, which proves the download removed
    // only its own.
    EXPECT_EQ(Undo->FirstChange()->AffectedModelObject(), &other);
    Undo->Revert();
    EXPECT_FALSE(other.GetIRReceiverEnable());
    EXPECT_FALSE(Undo->CanRevert());
    EXPECT_TRUE(copy.NeedsSaving()) << "the download is a change that no undo takes back";
}

TEST_F(ButtonKeypadTransfer, ALedStepTheDocumentDoesNotHaveIsReadAsTheNearestAndTheFileOpensAgain) {
    // Source and volume LEDs have three steps (0..2); the LED byte's two bits
    // can say 3.
    rig->bus.WithKeypads([](std::vector<peers::SimKeypad>& keypads) { keypads[0].ledByte = 0x3F; });
    // The stored LED byte is changed directly on the simulated keypad, so only the download is
    // being tested.
    tPNB copy;
    ASSERT_EQ(copy.Download(), USBCommand_Success);
    // The two-bit values of 3 become 2, the highest step the document allows, while the backlight
    // keeps 3.
    EXPECT_EQ(copy.GetSourceLEDBrightness(), 2);
    EXPECT_EQ(copy.GetVolumeLEDBrightness(), 2);
    EXPECT_EQ(copy.GetBacklightBrightness(), 3);
    pugi::xml_document saved;
    copy.Save(NewXMLDocument(saved, QStringLiteral("keypad_configuration")));
    tPNB reopened;
    // The saved file must still load; a value out of range would fail here.
    EXPECT_NO_THROW(reopened.FileLoad(saved, QStringLiteral("downloaded.keycfg")));
    EXPECT_EQ(reopened.GetVolumeLEDBrightness(), 2);
}

TEST_F(ButtonKeypadTransfer, WhatTheKeypadCannotHoldIsRefusedBeforeTheErase) {
    // Each case fills a document that also holds a stream at the limits and expects one warning
    // box with the given text. Nothing may be sent and the bank sources must be left as they were.
    struct Case {
        const char* name;
        std::function<void(tPNB&)> fill;
        QString message;
    } cases[] = {
        {"81 pairs",
         [](tPNB& d) {
             // One pair more than the 80 the "Fine" stream uses.
             AddStream(d.GetKeyInBank(16, 1), Press_Short, {"Long code", 316, RepeatWord1, 0, FourLengths, Pairs(81)});
         },
         "Long code is too long for this keypad."},
        {"no end",
         [](tPNB& d) {
             // A single pair with no end ID; it is refused with the same "too long" text.
             AddStream(d.GetKeyInBank(8, 0), Press_Long, {"Endless", 316, RepeatWord1, 0, FourLengths, {{0, 1}}});
         },
         "Endless is too long for this keypad."},
        {"16 repeats",
         [](tPNB& d) {
             // One repeat more than the 15 the "Fine" stream uses.
             AddStream(d.GetKeyInBank(8, 0), Press_Short, {"Vol", 316, RepeatWord1, 16, FourLengths, Pairs(8)});
         },
         "Vol repeats more often than this keypad can."},
        {"long-press time 16",
         [](tPNB& d) {
             // Key 17 in bank index 2 is named "Digit 4 - bank 3" in the message, the bank shown
             // one higher than its index.
             tKey* k = d.GetKeyInBank(17, 2);
             AddStream(k, Press_Long, {"Four", 316, RepeatWord1, 0, FourLengths, Pairs(8)});
             // One more than the limit; Standby's time of 9 in the round trip is within it.
             k->SetLongPressTime(16);
         },
         "The long-press time of Digit 4 - bank 3 is too long for this keypad."},
        {"S16 in bank index 2", [](tPNB& d) { d.SetBankSourceAssignment(2, S16); },
         "Bank 4 source S16 cannot be programmed into this keypad."},
        {"USB in bank index 0", [](tPNB& d) { d.SetBankSourceAssignment(0, SourceReserved1); },
         "Bank 6 source USB cannot be programmed into this keypad."},
        {"iRadio in bank index 4", [](tPNB& d) { d.SetBankSourceAssignment(4, SourceReserved2); },
         "Bank 2 source iRadio cannot be programmed into this keypad."},
        {"Media in bank index 5", [](tPNB& d) { d.SetBankSourceAssignment(5, SourceMediaPlayer); },
         "Bank 1 source Media cannot be programmed into this keypad."},
    };
    // Bank-source messages count the other way: index 2 is "Bank 4", 0 is "Bank 6", 4 is "Bank 2"
    // and 5 is "Bank 1", which is 6 minus the index.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answers.Clear();
        tPNB doc;
        // A stream at the limits, 80 pairs and 15 repeats, that must not cause a refusal itself.
        AddStream(doc.GetKeyInBank(0, 0), Press_Short, {"Fine", 316, RepeatWord1, 15, FourLengths, Pairs(80)});
        c.fill(doc);
        // Read before the upload to show that a refused upload changes no source assignment.
        const int sources = doc.GetBankSourceAssignmentBin();
        EXPECT_EQ(doc.Upload(), USBCommand_Failure);
        ASSERT_EQ(BoxTexts(), std::vector<std::string>{c.message.toStdString()});
        EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Warning);
        // Checked on the client side: the refusal comes before the erase or any other packet.
        EXPECT_TRUE(rig->client->sent.empty());
        EXPECT_EQ(doc.GetBankSourceAssignmentBin(), sources);
    }
    // Nothing reached the keypad; a plain definition call refuses before its pieces too.
    answers.Clear();
    // The same check through a direct definition call: it refuses with the same text and sends no
    // piece.
    tKey key;
    EXPECT_EQ(tPNB::UploadFunctionDefinition(
                  AddStream(&key, Press_Short, {"Long code", 316, RepeatWord1, 0, FourLengths, Pairs(81)}), false,
                  QStringLiteral("Skip - bank 1"), 4, Press_Short, 0, 21, false, true),
              USBCommand_Failure);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Long code is too long for this keypad."});
    // Waits a real 100 ms for nothing, so any packet already in flight would reach the keypad
    // before the counts below are read.
    testsupport::WaitFor([] { return false; }, 100);
    EXPECT_EQ(HeardLines(), 0u);
    EXPECT_EQ(rig->keypad.Erasures(), 0);

    // Verify is not offered by the rig->keypad.
    answers.Clear();
    tPNB doc;
    // Verify returns Cancel without touching the link and shows an information box.
    EXPECT_EQ(doc.Verify(), USBCommand_Cancel);
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].text, QStringLiteral("Unimplemented"));
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("PNB Verify"));
    EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Information);
}

// ---------------------------------------------------------------------------
// Faults

Faults Fault(const std::function<void(Faults&)>& set) {
    // Starts from default faults, which the cases treat as a keypad behaving normally, and changes
    // only what the lambda sets, so the case tables can name one fault inline.
    Faults f;
    set(f);
    return f;
}

// A keypad holding three macros: "Digit 5" in bank index 1 (two streams),
// Standby's long press, and "Play" in bank index 5.
std::vector<QByteArray> StoredMacros() {
    // Only IDs 0, 1 and 14 get lengths; the other IDs stay 0.
    std::array<uint16_t, 16> lengths{};
    lengths[0] = 100;
    lengths[1] = 200;
    lengths[14] = 9000;
    // 19 bytes alternating 0 and 1, then the end ID 14, which makes 20 pair bytes.
    QByteArray twenty;
    for (int i = 0; i < 19; ++i)
        twenty.append(char(i % 2));
    twenty.append(char(0x0E));
    using K = peers::SimButtonKeypad;
    // Four definitions but three macros: the first two are Digit 5's alternating pair, and Play is
    // the fourth, which the case that makes a stream too long replaces.
    return {K::Image(1, 16, 0, 4, 316, 0, 0x37, lengths, twenty), K::Image(1, 16, 0, 4, 316, 0, 0x34, lengths, twenty),
            K::Image(0, 14, 1, 8, 300, 3, 0x01, lengths, QByteArray::fromHex("01100E")),
            K::Image(5, 23, 0, 4, 330, 0, 0x21, lengths, twenty)};
}

// Each case sets one fault on a fresh rig, uploads two short-press streams on Digit 5 in bank
// indexes 1 and 2 and checks the result and the box. It also checks how far the upload got: no
// source packet after a failure, and setup sent only on success or when the setup reply was
// silent.
TEST_F(ButtonKeypadTransfer, UploadFaults) {
    struct Case {
        const char* name;
        Faults faults;
        TUSBCommandResult result;
        QString box; // empty: none
    } cases[] = {
        {"silent", Fault([](Faults& f) { f.silentFrom = Stage::EraseStart; }), USBCommand_Failure, "Error initiating erase.\r\n\r\nNo reply."},
        {"erase not started", Fault([](Faults& f) { f.eraseStartByte = 1; }), USBCommand_Failure,
         "Error initiating erase.\r\n\r\nUnexpected reply."},
        {"erase never ends", Fault([](Faults& f) { f.silentFrom = Stage::EraseDone; }), USBCommand_Failure,
         "Error erasing keypad.\r\n\r\nNo reply."},
        {"erase ends oddly", Fault([](Faults& f) { f.eraseDoneByte = 2; }), USBCommand_Failure,
         "Error erasing keypad.\r\n\r\nUnexpected reply."},
        {"slow erase", Fault([](Faults& f) { f.eraseDelayMs = 50; }), USBCommand_Success, ""},
        {"no acknowledgement", Fault([](Faults& f) { f.silentFrom = Stage::Acknowledge; }), USBCommand_Failure,
         "Error uploading \"Digit 5 - bank 2\" key.\r\n\r\nNo reply."},
        {"setup unanswered", Fault([](Faults& f) { f.silentFrom = Stage::Setup; }), USBCommand_Failure, "Error sending setup.\r\n\r\nNo reply."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig for each case, so a fault or a late reply from one case cannot reach the
        // next.
        Restart();
        rig->keypad.SetFaults(c.faults);
        tPNB doc;
        AddStream(doc.GetKeyInBank(16, 1), Press_Short, {"D5", 316, RepeatWord1, 0, FourLengths, Pairs(20)});
        AddStream(doc.GetKeyInBank(16, 2), Press_Short, {"D5b", 316, RepeatWord1, 0, FourLengths, Pairs(20)});
        // A slow erase still succeeds, because a reply that comes late arrives within the half
        // second of real time the sleep hook allows.
        EXPECT_EQ(doc.Upload(), c.result);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(answers.Boxes().empty());
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box.toStdString()});
        }
        // The first failure ends the upload: nothing after it is sent.
        if (c.result != USBCommand_Success) {
            // Any failure, the setup one included, stops the upload before the bank sources are
            // sent.
            EXPECT_FALSE(rig->client->Sent(0x13));
        }
        // Setup goes out only once every definition was acknowledged; when the setup stage is
        // silent it was sent but never answered.
        EXPECT_EQ(rig->client->Sent(0x18), c.result == USBCommand_Success || c.faults.silentFrom == Stage::Setup);
    }
}

// Each case stores the three macros, perhaps altered, on a fresh rig and downloads into a document
// that held one stale stream. It checks the result and the box, how many keys were filled before
// the failure, which requests went out, bank 2's source and the debug log.
TEST_F(ButtonKeypadTransfer, DownloadFaults) {
    struct Case {
        const char* name;
        Faults faults;
        std::function<void(std::vector<QByteArray>&)> change; // of the stored definitions
        TUSBCommandResult result;
        QString box;        // empty: none
        int macrosArrived;  // key objects filled
        bool settingsAsked; // the setup request went out
    } cases[] = {
        {"no announcement", Fault([](Faults& f) { f.silentFrom = Stage::Announce; }), {}, USBCommand_Failure,
         "Error initiating download.\r\n\r\nNo reply.", 0, false},
        {"definition cut", Fault([](Faults& f) { f.cutDefinition = 2; f.cutAfterPieces = 2; }), {}, USBCommand_Failure,
         "Error while downloading.\r\n\r\nNo reply.", 1, false},
        {"fewer macros than announced", Fault([](Faults& f) { f.extraAnnounced = 1; }), {}, USBCommand_Failure,
         "Error while downloading.\r\n\r\nNo reply.", 3, false},
        {"skipped piece", Fault([](Faults& f) { f.skipDefinition = 1; f.skipPiece = 2; }), {}, USBCommand_Failure, "Packet(s) lost", 0, false},
        {"corrupted line", Fault([](Faults& f) { f.corruptDefinition = 3; f.corruptPiece = 1; }), {}, USBCommand_Failure, "Packet(s) lost", 2,
         false},
        {"restart", Fault([](Faults& f) { f.restartDefinition = 0; f.restartAfterPieces = 2; }), {}, USBCommand_Success, "", 3, true},
        {"more than 80 pairs", {},
         [](std::vector<QByteArray>& d) { d[3] = d[3].left(39) + QByteArray(81, '\x01') + QByteArray(1, '\x0E'); },
         USBCommand_Failure, "Infra-red stream too long.", 2, false},
        {"undefined stream", {}, [](std::vector<QByteArray>& d) { d[2][3] = d[2][4] = char(0xFF); },
         USBCommand_Failure, "Unexpected function definition", 1, false},
        {"settings unanswered", Fault([](Faults& f) { f.silentFrom = Stage::Settings; }), {}, USBCommand_Failure,
         "Error fetching keypad settings.\r\n\r\nNo reply.", 3, true},
        {"sources unanswered", Fault([](Faults& f) { f.silentFrom = Stage::Sources; }), {}, USBCommand_Success, "", 3, true},
    };
    // Key objects are counted as filled, not definitions, so Digit 5's two streams count once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        rig->keypad.SetFaults(c.faults);
        // Changes apply to this case's copy, so the next case starts from the unaltered set.
        std::vector<QByteArray> stored = StoredMacros();
        if (c.change) c.change(stored);
        rig->keypad.SetDefinitions(Serial, stored);
        // Bank 2's stored source; after a full download it reads back as S3.
        rig->keypad.SetSource(Serial, 2, 7);
        tPNB doc;
        // The stale stream shows that the document is cleared even when the download fails at
        // once.
        AddStream(doc.GetKeyInBank(20, 0), Press_Short, {"Old", 316, RepeatWord1, 0, FourLengths, Pairs(4)});
        EXPECT_EQ(doc.Download(), c.result);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(answers.Boxes().empty());
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box.toStdString()});
        }
        // The document was cleared; what arrived before the failure stays.
        int filled = 0;
        // Same walk over key objects as the round-trip test: bank 0 always and the other banks
        // only for banked keys.
        for (int key = 0; key < PNBKeyIndexCount; ++key)
            for (int bank = 0; bank < PNBBankCount; ++bank)
                if (tKey* k = doc.GetKeyInBank(key, bank); k && (bank == 0 || tPNB::BankedKey(key)))
                    filled += !k->IsEmpty();
        EXPECT_EQ(filled, c.macrosArrived);
        // After a failed macro nothing more is asked.
        EXPECT_EQ(rig->client->Sent(0x19), c.settingsAsked);
        // The source request goes out only after the settings reply, so a failed settings fetch
        // never asks for sources.
        EXPECT_EQ(rig->client->Sent(0x21), c.settingsAsked && c.result == USBCommand_Success);
        // An unanswered source request still ends with success but leaves bank 2 unknown.
        EXPECT_EQ(doc.GetBankSourceAssignment(2),
                  c.result == USBCommand_Success && c.faults.silentFrom != Stage::Sources ? S3 : SourceUnknown);
        // Undo is back on and no steps are left, whether the download failed or not.
        EXPECT_EQ(UndoDisableCount(), 0);
        EXPECT_EQ(Undo->Count(), 0);
        const QString name = QString::fromLatin1(c.name);
        // Only the restart fault makes the download retry, and only a skipped or corrupted piece
        // logs a missed packet.
        EXPECT_EQ(mDebug.contains(QStringLiteral("Retrying")), name == QLatin1String("restart"));
        EXPECT_EQ(mDebug.contains(QStringLiteral("Packet missed")),
                  name == QLatin1String("skipped piece") || name == QLatin1String("corrupted line"));
    }
}

// The keypad reports four macros: Volume Up (key 8) in bank 2 although it has no banks, a key 6
// the document lacks, a bank 7 it lacks, and a valid long press on key 20 in bank 3.
TEST_F(ButtonKeypadTransfer, DownloadCancelAndIndexesTheDocumentDoesNotHave) {
    using K = peers::SimButtonKeypad;
    std::array<uint16_t, 16> lengths{};
    lengths[0] = 100;
    lengths[14] = 9000;
    // One pair (0,0) and then the end ID 14.
    const QByteArray pairs = QByteArray::fromHex("00000E");
    // Volume Up (no banks) reported in bank 2, key 6 (no key), bank 7, and a good one.
    rig->keypad.SetDefinitions(Serial, {K::Image(2, 8, 0, 4, 316, 0, 1, lengths, pairs),
                                   K::Image(0, 6, 0, 4, 316, 0, 1, lengths, pairs),
                                   K::Image(7, 20, 0, 4, 316, 0, 1, lengths, pairs),
                                   K::Image(3, 20, 1, 5, 316, 0, 1, lengths, pairs)});
    // The source values 0 to 5 are stored one per bank; they come back as TSource of the same
    // number.
    for (int bank = 0; bank < 6; ++bank)
        rig->keypad.SetSource(Serial, bank, uint8_t(bank));
    // With this fault the answer that should name bank 5 names bank 9, so bank 5 stays unknown and
    // the answer is logged as ignored.
    rig->keypad.SetFaults(Fault([](Faults& f) { f.sourceForBank9 = true; }));
    tPNB doc;
    ASSERT_EQ(doc.Download(), USBCommand_Success);
    EXPECT_TRUE(answers.Boxes().empty());
    // The key without banks takes the macro reported for bank 2 in its single object.
    EXPECT_EQ(doc.GetKeyInBank(8, 0)->IRStreamCount(), 1);
    // Only key 8's stream and key 20's stream arrive; the two macros with missing indexes are
    // dropped and logged.
    EXPECT_EQ(doc.GetKeyInBank(20, 3)->GetLongPressMacro()->GetCommandCount(), 1);
    EXPECT_EQ(doc.CountIRStreams(), 2);
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Dropped macro of key 6, bank 0")));
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Dropped macro of key 20, bank 7")));
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Macro of key 8 reported with bank 2 goes to its only object")));
    // Banks 0..4 take their sources; the answer naming bank 9 is ignored.
    for (int bank = 0; bank < 5; ++bank)
        EXPECT_EQ(doc.GetBankSourceAssignment(bank), TSource(bank));
    // The answer for the last bank was the one that named bank 9, so bank 5 got nothing.
    EXPECT_EQ(doc.GetBankSourceAssignment(5), SourceUnknown);
    EXPECT_TRUE(mDebug.contains(QStringLiteral("Ignored source of bank 9")));

    // Cancel while the sources are awaited: cancelled, no box, undo back on.
    rig->keypad.SetFaults(Fault([](Faults& f) { f.silentFrom = Stage::Sources; }));
    // Sets the cancel flag on the first wait after the source request has gone out, so the cancel
    // lands while the sources are awaited.
    onWait = [this] {
        if (rig->client->Sent(0x21)) rig->client->cancel = true;
    };
    // A cancel gives Cancel rather than Failure and shows no box, even though the same silence
    // without a cancel would time out.
    EXPECT_EQ(doc.Download(), USBCommand_Cancel);
    EXPECT_TRUE(answers.Boxes().empty());
    EXPECT_EQ(UndoDisableCount(), 0);
    // Cleared so the hook no longer runs this lambda during teardown.
    onWait = {};
}

} // namespace
