// Whole transfers between a document's objects and the simulated panel over
// the real link: upload with programs, names object and removal of stale
// objects; download with names and GUIDs; verify that names the changed
// object; Cancel, a lost device and silence. And the panel-defined formats
// these transfers use: the names object, firmware files, learnt IR blocks.
#include "model/KeypadDevice.h"
#include "model/ZDMObject.h"
#include "panelkit/TouchPanelDefs.h"
#include "panelkit/TransferSession.h"
#include "platform/DeviceDiscovery.h"
#include "platform/EventPump.h"
#include "platform/MessageBox.h"
#include "platform/TickCount.h"
#include "tests/panelkit/PanelLinkClient.h"
#include "tests/peers/SimPanel.h"
#include "tests/peers/SimUsbDevices.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

using namespace panelkit;
using peers::SimPanel;

namespace {

// The first field and the last byte both vary with n, so each n gives a distinct GUID. G(1) prints
// as {10000001-1234-5678-0102-030405060701}.
QUuid G(int n) {
    return QUuid(uint(0x10000000 + n), 0x1234, 0x5678, 1, 2, 3, 4, 5, 6, 7, uchar(n));
}

// Byte i is i*seed + i/32, truncated to a char. For example, with seed 3, byte 40 is 120 + 1 =
// 121.
QByteArray Pattern(int size, int seed) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * seed + (i >> 5));
    return b;
}

// Each test gets a simulated display keypad on a simulated USB bus, with real serial ports hidden.
// The link client's raw data goes to xfer. Progress from the session is collected in steps. The
// data is four objects, one with a 9000-byte block and one whose name holds a TAB, plus one applet
// program.
class PanelTransferSession : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetRealSerialPortsHidden(true);
        device = peers::MakeWinUsbDevice(TavexPND);
        panel = std::make_unique<SimPanel>(device, SimPanel::Kind::DisplayKeypad);
        bus.Plug(device);
        client = std::make_unique<paneltest::PanelLinkClient>(
            [](TCommsDeviceType) { return TKeypadDevice::StaticClass(); });
        ASSERT_TRUE(client->GetConnected());
        client->documentRawData = [this](QByteArray& d) { return xfer.ProcessRawData(d); };
        session.OnProgress = [this](int position, int max) { steps.append({position, max}); };
        objects = {
            {0x0001, panelformat::otDevice, Pattern(40, 3), QStringLiteral("Amplifier"), G(1), G(101)},
            {0x0002, 11, Pattern(9000, 5), QStringLiteral("Arial 12"), G(2), G(102)},
            {0x0003, kTypeIRCommand, Pattern(60, 7), QStringLiteral("Power\ton"), G(3), G(103)},
            {0x0004, 50, Pattern(30, 11), QStringLiteral("Tuner"), G(4), G(104)},
        };
        programs = {{kAppletProgramFirstID, Pattern(2500, 13)}};
    }
    // The sleep hook is cleared first. The client is released before the panel, and deferred
    // deletes are flushed before the real ports come back.
    void TearDown() override {
        platform::SetSleepHook({});
        client.reset();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::SetRealSerialPortsHidden(false);
    }

    peers::SimUsbBus bus;
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<SimPanel> panel;
    std::unique_ptr<paneltest::PanelLinkClient> client;
    TPanelTransfer xfer{TKeypadDevice::StaticClass()};
    // The session is built on xfer, which is declared first so that it exists when the session is
    // constructed.
    TTransferSession session{xfer};
    QList<QPair<int, int>> steps;
    QList<TDeviceObject> objects;
    QList<QPair<uint16_t, QByteArray>> programs;
    platform::RecordingAnswerer boxes;
};

} // namespace

// Upload deletes a stale panel object in the document's ID range but keeps the panel's learnt
// object. The names object holds one line per object: ID, TAB, name, TAB, class GUID, object GUID,
// CR. Download then gives back each field.
TEST_F(PanelTransferSession, UploadPutsEveryObjectOnThePanelAndDownloadGivesThemBack) {
    panel->Put(0x0007, 7, "stale page");            // of the document range, no longer held: deleted
    panel->Put(kLearntFirstID, kTypeLearntIR, "x"); // the device's own: kept
    ASSERT_EQ(session.Upload(objects, programs), USBCommand_Success);
    for (const TDeviceObject& o : objects) {
        SCOPED_TRACE(o.id);
        EXPECT_EQ(panel->Get(o.id).type, o.type);
        EXPECT_EQ(panel->Get(o.id).data, o.block);
    }
    EXPECT_EQ(panel->Get(kAppletProgramFirstID).type, kTypeAppletProgram);
    EXPECT_EQ(panel->Get(kAppletProgramFirstID).data, programs[0].second);
    EXPECT_FALSE(panel->Has(0x0007));
    EXPECT_TRUE(panel->Has(kLearntFirstID));
    const QByteArray names = panel->Get(kNamesObjectID).data;
    EXPECT_EQ(panel->Get(kNamesObjectID).type, kTypeNames);
    EXPECT_TRUE(names.startsWith("1\tAmplifier\t{10000001-1234-5678-0102-030405060701}"
                                 "{10000065-1234-5678-0102-030405060765}\r2\tArial 12\t"));
    // The TAB inside "Power\ton" is written as a space, since TAB separates the fields.
    EXPECT_TRUE(names.contains("\r3\tPower on\t")); // a TAB in a name cannot split its line
    ASSERT_FALSE(steps.isEmpty());
    // 4 objects, 1 program, 1 deletion and the names object make 7 steps.
    EXPECT_EQ(steps.last(), qMakePair(7, 7)); // 4 objects, 1 program, 1 deletion, the names

    QList<TDeviceObject> read;
    ASSERT_EQ(session.Download(read), USBCommand_Success);
    ASSERT_EQ(read.size(), objects.size());
    for (int i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read[i].id, objects[i].id);
        EXPECT_EQ(read[i].type, objects[i].type);
        EXPECT_EQ(read[i].block, objects[i].block);
        EXPECT_EQ(read[i].classGUID, objects[i].classGUID);
        EXPECT_EQ(read[i].objectGUID, objects[i].objectGUID);
    }
    EXPECT_EQ(read[0].name, QStringLiteral("Amplifier"));
    EXPECT_EQ(read[2].name, QStringLiteral("Power on"));
}

// Verify calls the comparator for each object and gathers the info lines it adds. In the second
// run, object 1 is emptied on the panel, object 2 reads back changed, and object 5 is absent. The
// lines come in object order and the result is Failure.
TEST_F(PanelTransferSession, VerifySucceedsThenNamesTheObjectWhoseByteChanged) {
    ASSERT_EQ(session.Upload(objects, programs), USBCommand_Success);
    auto same = [](const TDeviceObject& o, const QByteArray& read, QStringList& info) {
        if (o.id == 0x0004) info.append(QStringLiteral("Tuner: settings compared"));
        return read == o.block;
    };
    QStringList lines;
    EXPECT_EQ(session.Verify(objects, same, lines), USBCommand_Success);
    EXPECT_EQ(lines, QStringList{QStringLiteral("Tuner: settings compared")});

    panel->ChangeOnReadBack(0x0002, 4321);
    panel->Put(0x0001, panelformat::otDevice, QByteArray());
    xfer.BeginSession();
    lines.clear();
    QList<TDeviceObject> withMissing = objects;
    withMissing.append({0x0005, 9, "snd", QStringLiteral("Chime"), G(5), G(105)});
    EXPECT_EQ(session.Verify(withMissing, same, lines), USBCommand_Failure);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Object 1 (Amplifier) differs"),
                                  QStringLiteral("Object 2 (Arial 12) differs"),
                                  QStringLiteral("Tuner: settings compared"),
                                  QStringLiteral("Object 5 (Chime) is missing")}));
}

// The session reports 1 after the first object. The transfer's own progress during the second
// object, the font, then cancels, so only two SendObject requests go out and neither object 3 nor
// the names object reaches the panel.
TEST_F(PanelTransferSession, CancelStopsSendingAndLossOrSilenceFailsWithoutHanging) {
    // Cancel pressed while the second object (the font) goes out: the panel's
    // progress record during that send.
    int sent = 0;
    session.OnProgress = [&](int position, int) { sent = position; };
    xfer.OnProgress = [&](int) {
        if (sent == 1) xfer.Cancel();
    };
    EXPECT_EQ(session.Upload(objects, programs), USBCommand_Cancel);
    const QList<uint8_t> requests = panel->Requests();
    EXPECT_EQ(requests.count(SimPanel::SendObject), 2);
    EXPECT_FALSE(panel->Has(kNamesObjectID));
    EXPECT_FALSE(panel->Has(0x0003));
    xfer.OnProgress = nullptr;
    // The rest of the cancelled reply arrives with no request running, and is not taken.
    // Once the link's reader waits on the empty pipe, all of it is in the event queue.
    ASSERT_TRUE(device->WaitUntilHostWaiting(0x82, 10000));
    platform::PumpEvents();

    // Silence: the test clock runs fast once the panel holds the unanswered request.
    xfer.BeginSession();
    session.OnProgress = nullptr;
    {
        // Once the panel holds more requests than before, each sleep advances the manual clock by
        // 1000 ms without sleeping. Until then the clock advances by the requested time and the
        // thread really sleeps. This makes the silent panel's timeout arrive quickly.
        platform::ManualClock clock;
        const int asked = int(panel->Requests().size());
        platform::SetSleepHook([&](int ms) {
            clock.Advance(panel->Requests().size() > asked ? 1000 : uint32_t(ms));
            if (panel->Requests().size() <= asked) QThread::msleep(ms);
        });
        panel->SetSilent(true);
        QList<TDeviceObject> read;
        EXPECT_EQ(session.Download(read), USBCommand_Failure);
        EXPECT_TRUE(read.isEmpty());
        platform::SetSleepHook({});
        panel->SetSilent(false);
    }

    // The device goes after 3000 bytes of the font.
    panel->Put(0x0002, 11, "old font");
    panel->DisconnectAfter(3000);
    EXPECT_EQ(session.Upload(objects, programs), USBCommand_Failure);
    EXPECT_FALSE(client->GetConnected());
    EXPECT_EQ(panel->Get(0x0002).data, QByteArray("old font"));
}

// IDs are written in decimal, so 0xEFFF becomes 61439. Names are written in a single-byte
// encoding: é becomes E9 and € becomes 0x80, as in Windows-1252. TAB, CR and LF become spaces, and
// a character outside the encoding becomes '?'. Parsing stops at a NUL byte.
TEST(PanelTransferFormats, NamesObjectLinesAndWhereReadingStops) {
    const QList<TNamesEntry> entries = {
        {1, QStringLiteral("Living room"), G(1), G(2)},
        {0xEFFF, QStringLiteral("Caf\u00e9 \u20ac"), G(3), G(4)},
        {7, QStringLiteral("Tab\there\r\nand \u4e2d"), G(5), G(6)},
    };
    const QByteArray bytes = BuildNamesObject(entries);
    EXPECT_TRUE(bytes.contains("\r61439\tCaf\xE9 \x80\t"));
    EXPECT_TRUE(bytes.contains("\r7\tTab here  and ?\t"));
    const QList<TNamesEntry> back = ParseNamesObject(bytes + QByteArray("\0garbage\r", 9));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1].name, QStringLiteral("Caf\u00e9 \u20ac"));
    EXPECT_EQ(back[2].objectGUID, G(6));

    struct Case {
        const char* what;
        QByteArray text;
        int entries;
    };
    // An entry without a closing CR is dropped. A line without a TAB ends reading, so entry 3 is
    // lost although it is well formed. A leading TAB, a non-numeric ID or an ID above 65535 gives
    // no entries. An entry without GUIDs has null GUIDs.
    const Case cases[] = {
        {"no CR after the last entry", "1\ta\t\r2\tb\t", 1},
        {"no TAB in the entry", "1\ta\t\r2 b\r3\tc\t\r", 1},
        {"TAB first", "\t1\ta\t\r", 0},
        {"ID that is no number", "x\ta\t\r", 0},
        {"ID beyond 16 bits", "65536\ta\t\r", 0},
        {"no GUIDs: NoGUID", "5\tname\t\r", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<TNamesEntry> got = ParseNamesObject(c.text);
        EXPECT_EQ(got.size(), c.entries);
        if (!got.isEmpty()) {
            EXPECT_TRUE(got[0].classGUID.isNull());
        }
    }
}

TEST(PanelTransferFormats, FirmwareFilesAndLearntBlocks) {
    struct FwCase {
        QByteArray file;
        uint8_t model;
        bool ok;
    };
    // Only the first file is accepted. A change in the first or the fourth header byte makes a
    // file refused, and so does a header without an image or an empty file.
    const FwCase fw[] = {
        {QByteArray("\x28\x96\x5A\xA5", 4) + "image", kModelCodeColourKeypad, true},
        {QByteArray("\x3D\x96\x5A\xA5", 4) + "image", kModelCodeColourKeypad, false},
        {QByteArray("\x28\x96\x5A\xA4", 4) + "image", kModelCodeColourKeypad, false},
        {QByteArray("\x3D\x96\x5A\xA5", 4), kModelCodeDisplayKeypad, false}, // header only
        {QByteArray(), kModelCodeDisplayKeypad, false},
    };
    for (const FwCase& c : fw) {
        SCOPED_TRACE(c.file.toHex().toStdString());
        EXPECT_EQ(IsFirmwareFileFor(c.file, c.model), c.ok);
    }

    TIRTiming t;
    t.ModulationPeriod = 316;
    t.Format = RepeatBothWords;
    t.Repeats = 2;
    for (int i = 0; i < PeriodLengthCount; ++i)
        t.PeriodLengths[i] = uint16_t(100 * i + 7);
    for (int i = 0; i < 10; ++i)
        t.PeriodIDPairs[i] = {TPeriodID(i % 3), TPeriodID(i == 9 ? 15 : 1)};
    const QByteArray block = IRTimingBlock(t);
    // The block is 47 bytes. Byte 36 holds the pair count, 10, and each pair packs into one byte
    // as first*16 + second. The last pair is (9%3, 15) = (0, 15), stored as 15 at index 46.
    ASSERT_EQ(block.size(), 2 + 1 + 1 + 32 + 1 + 10);
    EXPECT_EQ(block.left(4), QByteArray("\x3C\x01\x02\x02", 4));
    EXPECT_EQ(uint8_t(block[36]), 10);
    EXPECT_EQ(uint8_t(block[37 + 9]), 0 * 16 + 15);
    TIRTiming back;
    ASSERT_TRUE(ReadIRTimingBlock(block, back));
    EXPECT_TRUE(irtiming::Match(back, t));
    EXPECT_EQ(IRTimingBlock(back), block);

    struct BadCase {
        const char* what;
        QByteArray block;
    };
    // tooMany declares 161 pairs, more than the 160 allowed, and badFormat puts 9 in the format
    // byte.
    QByteArray tooMany = block.left(36) + char(161) + QByteArray(161, '\x11');
    QByteArray badFormat = block;
    badFormat[2] = 9;
    const BadCase bad[] = {{"short", block.left(20)},
                           {"pairs missing", block.left(40)},
                           {"more than 160 pairs", tooMany},
                           {"unknown format", badFormat}};
    // Every refused block leaves the target unchanged: it still matches t after the failed read.
    for (const BadCase& c : bad) {
        SCOPED_TRACE(c.what);
        TIRTiming untouched = t;
        EXPECT_FALSE(ReadIRTimingBlock(c.block, untouched));
        EXPECT_TRUE(irtiming::Match(untouched, t));
    }
}
