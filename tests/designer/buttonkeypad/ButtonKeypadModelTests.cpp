// The button keypad's configuration: keys and banks, generated amplifier
// keys, the memory budget, the file body, undo of settings and keys, and
// library changes reaching the keys.
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/MessageBox.h"
#include "tests/model/ModelTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <set>

namespace {

// The 25 key indices the tests treat as valid, in ascending order. The 9 below 16 are plain keys
// with one object each. The 16 from 16 to 31 are banked, with one object per bank. With six banks
// that makes 9 + 16 × 6 = 105 key objects, the count the first test expects.
const std::vector<int> ValidKeys = {0,  1,  2,  3,  4,  5,  8,  12, 14, 16, 17, 18, 19,
                                    20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// The text of a generated code, as the keypad would send it.
QString TavexStr(TOptionalZone Zone, TTavexCommand Command, TTavexCommandType Type) {
    // A fresh stream is encoded with the same call the keys use, so expected and actual texts come
    // from one encoder and the tests never spell out code text themselves.
    TTavexIRStream stream;
    stream.SetTavex(Zone, Command, Type);
    return stream.GetTavexStr();
}

// The generated code in slot i of a macro ("" when there is none).
QString MacroStr(const TIRMacro* Macro, int i) {
    // A slot past the end returns an empty string instead of calling GetCommand. A command that is
    // not a TTavexIRStream also gives an empty string, through the null result of qobject_cast.
    if (i >= Macro->GetCommandCount()) return QString();
    auto* stream = qobject_cast<TTavexIRStream*>(Macro->GetCommand(i));
    return stream ? stream->GetTavexStr() : QString();
}

// Serializes the whole document under a keypad_configuration root element. Tests compare these
// bytes to check that two documents hold the same state, since key objects are compared by pointer
// elsewhere.
QByteArray BodyBytes(tPNB& Doc) {
    pugi::xml_document document;
    Doc.Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

// An unreadable or missing file gives an empty array, which is why callers assert that the bytes
// are non-empty before comparing.
QByteArray ReadFile(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Adds Count generated streams to the short-press macros of the key objects,
// key object after key object.
void AddStreams(tPNB& Doc, int Count) {
    // k wraps around ValidKeys, so one full pass adds one stream to each of the 105 key objects
    // before any object gets a second one. For example, Count 114 fills all 105 objects and then
    // gives a second stream to the 9 plain keys. The loop stops only when Count reaches zero, and
    // a Count of zero adds nothing.
    for (int k = 0; Count > 0; k = (k + 1) % int(ValidKeys.size()))
        for (int bank = 0; bank < PNBBankCount && Count > 0; ++bank) {
            // A plain key returns the same object for every bank, so without this break it would
            // get six streams per pass instead of one.
            if (!tPNB::BankedKey(ValidKeys[size_t(k)]) && bank > 0) break;
            Doc.GetKeyInBank(ValidKeys[size_t(k)], bank)
                ->GetMacro(Press_Short)
                ->AddNewCommandObject(TTavexIRStream::StaticClass());
            --Count;
        }
}

// Each test builds its own tPNB documents on top of the undo setup of UndoOnTest. Files written by
// a test go into the fixture's temporary directory.
class ButtonKeypadModel : public UndoOnTest {
protected:
    void TearDown() override {
        // Resets the message box answerer to an empty one before the base tear-down, so an
        // answerer installed by a test does not outlive it.
        platform::SetMessageBoxAnswerer({});
        UndoOnTest::TearDown();
    }

    // The document of the golden file: banked and plain keys, an
    // alternating two-stream macro, a long press, a label, every setting
    // away from its default.
    static void Fill(tPNB& Doc) {
        Doc.SetZone(5);
        Doc.SetZoneType(PreampZone);
        Doc.SetSourceLEDBrightness(1);
        Doc.SetVolumeLEDBrightness(0);
        Doc.SetBacklightBrightness(2);
        Doc.SetBacklightContinuous(true);
        Doc.SetIRReceiverEnable(true);
        const TSource sources[] = {S1, S2, S3, S4, S5, S6};
        for (int bank = 0; bank < PNBBankCount; ++bank)
            Doc.SetBankSourceAssignment(bank, sources[bank]);
        // Must come after the bank source loop, because SetupVXFunctions reads the bank
        // assignments to generate the bank keys' codes. A bank whose source gets no generated
        // command stays empty, as the next test shows.
        Doc.SetupVXFunctions(5, PreampCommand); // standby with long press, volume, the six bank keys
        Doc.GetKey(5)->SetKeyLabel(QStringLiteral("Lounge"));
        // The only long_press_time of 9 in the file. The bad-value cases rely on it being unique
        // when they replace or delete it.
        Doc.GetKey(14)->SetLongPressTime(9);

        // The final bool of AddTavex selects the macro: false adds to the short press, and true
        // adds to the long press (see key 8 gaining a long press further down). This key ends with
        // two short-press streams, which alternating makes the keypad send in turn.
        tKey* play = Doc.GetKeyInBank(23, 1);
        play->AddTavex(7, vxSrc9Cmd, AmpCommand, false);
        static_cast<TTavexIRStream*>(
            play->GetMacro(Press_Short)->AddNewCommandObject(TTavexIRStream::StaticClass()))
            ->SetTavex(7, vxSrc10Cmd, AmpCommand);
        play->GetMacro(Press_Short)->SetAlternating(true);
        // Zone -1 is the "no zone" value. A long press time of 0 is the low end of the accepted 0
        // to 15 range.
        Doc.GetKeyInBank(31, 4)->SetTavex(-1, vxMuteCmd, AmpCommand);
        Doc.GetKeyInBank(31, 4)->SetLongPressTime(0);
    }

    // A file of the golden document with one text replaced.
    static QByteArray Variant(const char* From, const char* To) {
        tPNB doc;
        Fill(doc);
        QByteArray bytes = BodyBytes(doc);
        // Reports a case whose From text is absent, instead of silently loading an unchanged file.
        // QByteArray::replace replaces every occurrence, not just the first.
        EXPECT_TRUE(bytes.contains(From)) << From;
        return bytes.replace(From, To);
    }

    // QTemporaryDir removes its directory and everything saved in it when the fixture is
    // destroyed.
    QTemporaryDir mDir;
};

} // namespace

TEST_F(ButtonKeypadModel, NewDocumentHasEveryKeyOnceOrPerBank) {
    tPNB doc;
    std::set<const tKey*> objects;
    // Runs over invalid indices too. Only keys that have an object in a bank are counted and
    // checked.
    for (int key = 0; key < PNBKeyIndexCount; ++key) {
        SCOPED_TRACE(key);
        const bool valid = std::find(ValidKeys.begin(), ValidKeys.end(), key) != ValidKeys.end();
        EXPECT_EQ(tPNB::ValidKey(key), valid);
        EXPECT_EQ(tPNB::BankedKey(key), key >= 16);
        for (int bank = 0; bank < PNBBankCount; ++bank)
            if (tKey* object = doc.GetKeyInBank(key, bank)) {
                objects.insert(object);
                EXPECT_EQ(object->Owner(), &doc);
                EXPECT_EQ(object->GetName(), tPNB::KeyName(key));
                EXPECT_EQ(object->GetLongPressTime(), 4);
                EXPECT_TRUE(object->IsEmpty());
            }
    }
    // The set drops the repeats of each plain key's single object: 9 + 16 × 6 = 105.
    EXPECT_EQ(objects.size(), 105u);
    EXPECT_EQ(tPNB::KeyName(0), QStringLiteral("Bank 6"));
    EXPECT_EQ(tPNB::KeyName(5), QStringLiteral("Bank 1"));
    EXPECT_EQ(tPNB::KeyName(29), QStringLiteral("Previous Track"));
    EXPECT_EQ(tPNB::KeyName(31), QStringLiteral("Next Track"));

    // A new document shows bank 5 and has no zone. The other defaults here are the values Fill
    // moves every setting away from.
    EXPECT_EQ(doc.GetSelectedBank(), 5);
    EXPECT_EQ(doc.GetZone(), -1);
    EXPECT_EQ(doc.GetZoneType(), AmpZone);
    EXPECT_EQ(doc.GetSourceLEDBrightness(), 2);
    EXPECT_EQ(doc.GetVolumeLEDBrightness(), 2);
    EXPECT_EQ(doc.GetBacklightBrightness(), 3);
    EXPECT_FALSE(doc.GetBacklightContinuous());
    EXPECT_FALSE(doc.GetIRReceiverEnable());
    for (int bank = 0; bank < PNBBankCount; ++bank)
        EXPECT_EQ(doc.GetBankSourceAssignment(bank), SourceUnknown);
    EXPECT_EQ(doc.GetMemoryUsage(), 0);
    // The capacity of 229 is the same number of streams that fills memory to 100% in the memory
    // test.
    EXPECT_EQ(doc.GetMemoryCapacity(), 229);
    EXPECT_TRUE(doc.Empty());
    EXPECT_FALSE(doc.NeedsSaving());

    // Banked keys follow the selected bank; the others are one object.
    doc.SetSelectedBank(2);
    EXPECT_EQ(doc.GetKey(16), doc.GetKeyInBank(16, 2));
    EXPECT_NE(doc.GetKey(16), doc.GetKeyInBank(16, 5));
    const tKey* volumeUp = doc.GetKey(8);
    for (int bank = 0; bank < PNBBankCount; ++bank) {
        doc.SetSelectedBank(bank);
        EXPECT_EQ(doc.GetKey(8), volumeUp);
        EXPECT_EQ(doc.GetKeyInBank(8, bank), volumeUp);
    }
    // The indices cover below the range, the gaps at 6, 7 and 15, and above the range. GetKey
    // throws EListError for each of them instead of returning null.
    for (int key : {-1, 6, 7, 15, 32}) {
        SCOPED_TRACE(key);
        try {
            doc.GetKey(key);
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid key ") + QString::number(key));
        }
    }
}

TEST_F(ButtonKeypadModel, SetupVXFunctionsFillsStandbyVolumeAndBankKeys) {
    struct Case {
        TOptionalZone zone;
        TTavexCommandType type;
        // Zone 40 is the case above 31.
        bool volumeKeys; // zones up to 31: mute on the long press and the volume keys
    };
    for (const Case& c :
         {Case{3, AmpCommand, true}, Case{31, PreampCommand, true}, Case{40, AmpCommand, false}}) {
        SCOPED_TRACE(c.zone);
        tPNB doc;
        // Bank 5 drives key 5 and bank 0 drives key 0. Keys 1 to 4 stay empty: banks 1 and 4 have
        // no source, bank 2 has S9, and bank 3 has the media player.
        doc.SetBankSourceAssignment(5, S1);
        doc.SetBankSourceAssignment(0, S8);
        doc.SetBankSourceAssignment(2, S9); // no generated source command
        doc.SetBankSourceAssignment(3, SourceMediaPlayer);
        doc.SetupVXFunctions(c.zone, c.type);

        const tKey* standby = doc.GetKey(14);
        ASSERT_EQ(standby->GetMacro(Press_Short)->GetCommandCount(), 1);
        EXPECT_EQ(MacroStr(standby->GetMacro(Press_Short), 0), TavexStr(c.zone, vxStandbyCmd, c.type));
        auto* first = static_cast<TIRStream*>(standby->GetMacro(Press_Short)->GetCommand(0));
        if (c.volumeKeys) {
            // With volume keys, the single standby stream is sent with 2 repeats.
            EXPECT_EQ(first->GetRepeats(), 2);
            ASSERT_EQ(standby->GetMacro(Press_Long)->GetCommandCount(), 1);
            EXPECT_EQ(MacroStr(standby->GetMacro(Press_Long), 0), TavexStr(c.zone, vxMuteCmd, c.type));
            EXPECT_EQ(MacroStr(doc.GetKey(12)->GetMacro(Press_Short), 0),
                      TavexStr(c.zone, vxVolDownCmd, c.type));
            EXPECT_EQ(MacroStr(doc.GetKey(8)->GetMacro(Press_Short), 0),
                      TavexStr(c.zone, vxVolUpCmd, c.type));
        } else {
            EXPECT_FALSE(standby->HasLongPress());
            EXPECT_TRUE(doc.GetKey(12)->IsEmpty());
            EXPECT_TRUE(doc.GetKey(8)->IsEmpty());
        }
        EXPECT_EQ(MacroStr(doc.GetKey(5)->GetMacro(Press_Short), 0), TavexStr(c.zone, vxSrc1Cmd, c.type));
        EXPECT_EQ(MacroStr(doc.GetKey(0)->GetMacro(Press_Short), 0), TavexStr(c.zone, vxSrc8Cmd, c.type));
        for (int key : {1, 2, 3, 4})
            EXPECT_TRUE(doc.GetKey(key)->IsEmpty()) << key;
        // 6 counts the standby short and long press, volume down, volume up and two bank keys. 3
        // counts standby and the two bank keys.
        EXPECT_EQ(doc.CountIRStreams(), c.volumeKeys ? 6 : 3);

        // Zone 40 clears only the standby key's short press; lower zones
        // the whole standby key and both volume keys. Bank keys lose their
        // short press in both cases.
        doc.GetKey(8)->AddTavex(c.zone, vxMuteCmd, c.type, true);
        doc.GetKey(0)->AddTavex(c.zone, vxMuteCmd, c.type, true);
        // ClearVXKeys takes no zone argument, so the document's zone is set to the case's zone
        // first.
        doc.SetZone(c.zone);
        doc.ClearVXKeys();
        EXPECT_EQ(doc.GetKey(14)->IRStreamCount(), 0);
        EXPECT_TRUE(doc.GetKey(12)->IsEmpty());
        EXPECT_TRUE(doc.GetKey(8)->HasLongPress());
        EXPECT_EQ(doc.GetKey(8)->GetMacro(Press_Short)->GetCommandCount(), 0);
        EXPECT_TRUE(doc.GetKey(5)->IsEmpty());
        EXPECT_EQ(doc.GetKey(0)->IRStreamCount(), 1) << "the long press of a bank key stays";
    }

    // Zone 40 with something on the volume keys: ClearVXKeys leaves them.
    tPNB doc;
    doc.SetZone(40);
    doc.GetKey(12)->SetTavex(40, vxVolDownCmd, AmpCommand);
    doc.GetKey(14)->SetTavex(40, vxStandbyCmd, AmpCommand);
    doc.GetKey(14)->AddTavex(40, vxMuteCmd, AmpCommand, true);
    // Volume down and the standby long press were set by hand here, not by SetupVXFunctions.
    doc.ClearVXKeys();
    EXPECT_EQ(doc.GetKey(12)->IRStreamCount(), 1);
    EXPECT_EQ(doc.GetKey(14)->GetMacro(Press_Short)->GetCommandCount(), 0);
    EXPECT_TRUE(doc.GetKey(14)->HasLongPress());

    // No zone: nothing changes.
    tPNB none;
    none.SetBankSourceAssignment(5, S1);
    // With no zone, SetupVXFunctions generates nothing, even though bank 5 has a source.
    none.SetupVXFunctions(-1, AmpCommand);
    EXPECT_TRUE(none.Empty());
}

TEST_F(ButtonKeypadModel, MemoryBudgetIs229Streams) {
    // While it lives, message boxes are recorded in Boxes() rather than shown.
    platform::RecordingAnswerer boxes;
    tPNB doc;
    AddStreams(doc, 114);
    EXPECT_EQ(doc.CountIRStreams(), 114);
    // Both checks fit a whole percentage rounded down: 114 × 100 / 229 ≈ 49.8 gives 49, and 229
    // streams give 100.
    EXPECT_EQ(doc.GetMemoryUsage(), 49);
    AddStreams(doc, 229 - 114);
    EXPECT_EQ(doc.CountIRStreams(), 229);
    EXPECT_EQ(doc.GetMemoryUsage(), 100);
    // CheckMemory(n) asks whether n more streams fit. 0 still fits at 229 streams with no box,
    // while 1 fails and shows exactly one OK box.
    EXPECT_TRUE(doc.CheckMemory(0));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(doc.CheckMemory(1));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Keypad memory is full"));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Memory full"));
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::None);
    EXPECT_EQ(boxes.Boxes()[0].buttons, unsigned(platform::MB_OK));
    EXPECT_FALSE(doc.Empty());
}

TEST_F(ButtonKeypadModel, TheStarterExampleOpensAndSavesBackUnchanged) {
    // The shipped starter example, not a test file. The test shows the saver reproduces a file it
    // did not write itself.
    const QString path = QStringLiteral(TAVEX_CONTENT_DIR "/Examples/Button keypad.keycfg");
    const QByteArray bytes = ReadFile(path);
    ASSERT_FALSE(bytes.isEmpty());
    pugi::xml_document dom;
    ASSERT_TRUE(ParseXMLDocument(dom, bytes).Ok);
    tPNB doc;
    ASSERT_TRUE(doc.FileLoad(dom, path));
    // Zone 1: banks 1 to 6 select sources 1 to 6; standby, volume and the bank keys send the amplifier's codes.
    EXPECT_EQ(doc.GetZone(), 1);
    const TSource sources[] = {S1, S2, S3, S4, S5, S6};
    // The stored assignment is read, which is independent of the zone type. BothZones makes the
    // effective value of bank 0 differ from it.
    for (int bank = 0; bank < PNBBankCount; ++bank) EXPECT_EQ(doc.GetStoredBankSourceAssignment(bank), sources[bank]);
    for (int key : {tPNB::StandbyKey, tPNB::VolumeUpKey, tPNB::VolumeDownKey})
        EXPECT_GT(doc.GetKey(key)->GetMacro(Press_Short)->GetCommandCount(), 0) << key;
    EXPECT_GT(doc.CountIRStreams(), 8);
    const QString copy = mDir.filePath(QStringLiteral("copy.keycfg"));
    doc.SetName(copy);
    ASSERT_TRUE(doc.FileSave());
    // A byte-for-byte comparison, so element order, formatting and line endings of the save must
    // all match the shipped file.
    EXPECT_EQ(ReadFile(copy), bytes);
}

TEST_F(ButtonKeypadModel, FileBodyMatchesTheGoldenFileAndLoadsBack) {
    tPNB doc;
    Fill(doc);
    const QString path = mDir.filePath(QStringLiteral("keypad.keycfg"));
    doc.SetName(path);
    ASSERT_TRUE(doc.FileSave());
    const QByteArray saved = ReadFile(path);
    // The golden file pins the exact output of Fill's document. Any change to the writer shows up
    // here first.
    EXPECT_EQ(saved, ReadFile(QStringLiteral(TAVEX_DESIGNER_TEST_DATA "/button-keypad.keycfg")));

    tPNB loaded;
    loaded.SetBankSourceAssignment(2, S16); // the file names every bank
    // Kept so the test can check that loading refills the existing key objects. Pointers held
    // elsewhere stay valid after a load.
    const tKey* playObject = loaded.GetKeyInBank(23, 1);
    pugi::xml_document dom;
    ASSERT_TRUE(ParseXMLDocument(dom, saved).Ok);
    ASSERT_TRUE(loaded.FileLoad(dom, path));
    // Comparing bodies covers every key, macro and setting at once. The explicit checks below name
    // the values Fill set.
    EXPECT_EQ(BodyBytes(loaded), BodyBytes(doc));
    EXPECT_FALSE(loaded.NeedsSaving());
    EXPECT_EQ(loaded.GetZone(), 5);
    EXPECT_EQ(loaded.GetZoneType(), PreampZone);
    EXPECT_EQ(loaded.GetSourceLEDBrightness(), 1);
    EXPECT_EQ(loaded.GetVolumeLEDBrightness(), 0);
    EXPECT_EQ(loaded.GetBacklightBrightness(), 2);
    EXPECT_TRUE(loaded.GetBacklightContinuous());
    EXPECT_TRUE(loaded.GetIRReceiverEnable());
    EXPECT_EQ(loaded.GetBankSourceAssignment(2), S3);
    const tKey* play = loaded.GetKeyInBank(23, 1);
    EXPECT_TRUE(play->GetMacro(Press_Short)->GetAlternating());
    EXPECT_EQ(play->GetMacro(Press_Short)->GetCommandCount(), 2);
    EXPECT_TRUE(loaded.GetKey(14)->HasLongPress());
    EXPECT_EQ(loaded.GetKey(14)->GetLongPressTime(), 9);
    EXPECT_EQ(loaded.GetKeyInBank(31, 4)->GetLongPressTime(), 0);
    EXPECT_EQ(loaded.GetKey(5)->GetKeyLabel(), QStringLiteral("Lounge"));
    EXPECT_EQ(loaded.CountIRStreams(), doc.CountIRStreams());
    EXPECT_EQ(loaded.GetKeyInBank(23, 1), playObject) << "keys are refilled, never replaced";

    // Clearing makes it a new document again.
    loaded.GetKey(14)->SetLongPressTime(9);
    // The long press time set just before shows that Clear resets key settings as well as streams.
    loaded.Clear();
    tPNB fresh;
    EXPECT_EQ(BodyBytes(loaded), BodyBytes(fresh));
    EXPECT_TRUE(loaded.Empty());
    EXPECT_FALSE(loaded.NeedsSaving());
    // Clear leaves the shown bank at 5, the value of a new document.
    EXPECT_EQ(loaded.GetSelectedBank(), 5);
}

TEST_F(ButtonKeypadModel, BothZonesWritesNoSourceForBankZeroAndReservesItsKeys) {
    tPNB doc;
    doc.SetBankSourceAssignment(0, S4);
    doc.SetBankSourceAssignment(1, S2);
    doc.SetZoneType(BothZones);
    // Under BothZones, bank 0 reads as having no source while the stored S4 is kept. This is why
    // switching back can restore it.
    EXPECT_EQ(doc.GetBankSourceAssignment(0), SourceUnknown);
    EXPECT_EQ(doc.GetStoredBankSourceAssignment(0), S4);
    EXPECT_EQ(doc.GetBankSourceAssignment(1), S2);
    for (int key : ValidKeys)
        for (int bank = 0; bank < PNBBankCount; ++bank) {
            if (const tKey* object = doc.GetKeyInBank(key, bank)) {
                // key <= 14 picks out exactly the plain keys. Under BothZones all of them are
                // reserved in every bank, and no banked key is.
                EXPECT_EQ(object->GetReserved(), key <= 14) << key;
            }
        }
    const QByteArray bytes = BodyBytes(doc);
    // Bank 0 is written with an empty source, not the stored S4.
    EXPECT_TRUE(bytes.contains("<bank index=\"0\"></bank>")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("<bank index=\"1\">S2</bank>"));
    EXPECT_TRUE(bytes.contains("<zone_type>both</zone_type>"));

    // Leaving BothZones brings back the stored source and frees the plain keys.
    doc.SetZoneType(AmpZone);
    EXPECT_EQ(doc.GetBankSourceAssignment(0), S4);
    EXPECT_FALSE(doc.GetKey(14)->GetReserved());
}

TEST_F(ButtonKeypadModel, LabelOfAnEmptyKeyIsKeptAcrossSaveAndLoad) {
    tPNB doc;
    doc.GetKey(3)->SetKeyLabel(QStringLiteral("Kitchen"));
    doc.GetKeyInBank(20, 2)->SetKeyLabel(QStringLiteral("Radio"));
    doc.GetKeyInBank(20, 2)->SetLongPressTime(11);
    const QByteArray bytes = BodyBytes(doc);
    // Keys with labels or long press times but no streams write no ir_macro element.
    EXPECT_FALSE(bytes.contains("ir_macro"));

    tPNB loaded;
    pugi::xml_document dom;
    ASSERT_TRUE(ParseXMLDocument(dom, bytes).Ok);
    ASSERT_TRUE(loaded.FileLoad(dom, QStringLiteral("labels.keycfg")));
    EXPECT_EQ(loaded.GetKey(3)->GetKeyLabel(), QStringLiteral("Kitchen"));
    EXPECT_EQ(loaded.GetKeyInBank(20, 2)->GetKeyLabel(), QStringLiteral("Radio"));
    EXPECT_EQ(loaded.GetKeyInBank(20, 2)->GetLongPressTime(), 11);
    // A label belongs to one bank's object of a banked key, not to the key in every bank.
    EXPECT_TRUE(loaded.GetKeyInBank(20, 1)->GetKeyLabel().isEmpty());
    // Labels and long press times alone leave the document Empty.
    EXPECT_TRUE(loaded.Empty());
    EXPECT_EQ(BodyBytes(loaded), bytes);
}

TEST_F(ButtonKeypadModel, BadValuesEndTheLoadAndLeaveTheDocument) {
    struct Case {
        const char* from;
        const char* to;
        QString message;
    };
    // Each case turns the golden body into a bad file by one text replacement. The %1 in a message
    // is filled in with the line of the replaced text. The file uses CRLF line endings, which is
    // why one search text includes \r\n.
    const Case cases[] = {
        {"<zone>5</zone>", "<zone>96</zone>", "'96' is out of range for \"zone\" (-1 to 95)"},
        {"<zone>5</zone>", "<zone>-2</zone>", "'-2' is out of range for \"zone\" (-1 to 95)"},
        {"<zone>5</zone>", "<zone>five</zone>", "'five' is not a valid integer value"},
        {"<source_led_brightness>1<", "<source_led_brightness>7<",
         "'7' is out of range for \"source_led_brightness\" (0 to 2)"},
        {"<volume_led_brightness>0<", "<volume_led_brightness>3<",
         "'3' is out of range for \"volume_led_brightness\" (0 to 2)"},
        {"<backlight_led_brightness>2<", "<backlight_led_brightness>4<",
         "'4' is out of range for \"backlight_led_brightness\" (0 to 3)"},
        {"<long_press_time>9<", "<long_press_time>16<",
         "'16' is out of range for \"long_press_time\" (0 to 15)"},
        {"<bank index=\"4\">\r\n", "<bank index=\"6\">\r\n", "'6' is out of range for \"bank\" (0 to 5)"},
        {"<bank index=\"3\">S4<", "<bank index=\"-1\">S4<", "'-1' is out of range for \"bank\" (0 to 5)"},
        {"<ir_macro index=\"1\">", "<ir_macro index=\"2\">", "'2' is out of range for \"ir_macro\" (0 to 1)"},
        {"<key index=\"14\">", "<key index=\"6\">", "Invalid key 6"},
        {"<long_press_time>9</long_press_time>", "", "long_press_time element not found"},
        // A button class of a key's command: the group, its element and line.
        {"<class group=\"0\">6<", "<class group=\"31\">6<",
         "'31' is out of range for \"group\" (0 to 30) in <class> in line %1"},
        {"<class group=\"0\">6<", "<class group=\"-1\">6<",
         "'-1' is out of range for \"group\" (0 to 30) in <class> in line %1"},
        {"<class group=\"0\">6<", "<class group=\"zero\">6<",
         "'zero' is not a valid integer value for \"group\" in <class> in line %1"},
    };
    const QString name = mDir.filePath(QStringLiteral("open.keycfg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        tPNB doc;
        // The document has state of its own, so a failed load can be seen to leave its name and
        // body unchanged.
        doc.SetZone(12);
        doc.SetBankSourceAssignment(3, S7);
        doc.GetKey(8)->SetTavex(12, vxVolUpCmd, AmpCommand);
        doc.SetName(name);
        const QByteArray before = BodyBytes(doc);

        const QByteArray variant = Variant(c.from, c.to);
        QString expected = c.message;
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(1 + variant.left(variant.indexOf(c.to)).count('\n'));
        pugi::xml_document dom;
        ASSERT_TRUE(ParseXMLDocument(dom, variant).Ok);
        const QString bad = mDir.filePath(QStringLiteral("bad.keycfg"));
        try {
            // These bad values make FileLoad throw, not return false. Reaching the next line is a
            // failure.
            doc.FileLoad(dom, bad);
            ADD_FAILURE() << "loaded";
        } catch (const ETavexError& e) {
            // The refusal names the file, then the reader's reason.
            EXPECT_EQ(e.Message(), QStringLiteral("Error loading %1\r\n\r\n%2").arg(bad, expected));
        }
        EXPECT_EQ(doc.GetName(), name);
        // The rejected load changes neither the name nor any value. Nothing is applied before the
        // error ends the load.
        EXPECT_EQ(BodyBytes(doc), before);
    }
}

TEST_F(ButtonKeypadModel, UnknownSourceOrMissingBankLeavesTheBank) {
    tPNB doc;
    // Both banks are preset to the values Fill gives them, so the test can check that they are
    // kept, not reset.
    doc.SetBankSourceAssignment(2, S3);
    doc.SetBankSourceAssignment(4, S5);
    QByteArray bytes = Variant("<bank index=\"2\">S3<", "<bank index=\"2\">S99<");
    bytes.replace("<bank index=\"4\">S5</bank>", "");
    pugi::xml_document dom;
    ASSERT_TRUE(ParseXMLDocument(dom, bytes).Ok);
    // An unknown source name and a missing bank element are not load errors. Those banks keep
    // their current value, while bank 1 is still read from the file.
    ASSERT_TRUE(doc.FileLoad(dom, QStringLiteral("sources.keycfg")));
    EXPECT_EQ(doc.GetBankSourceAssignment(2), S3);
    EXPECT_EQ(doc.GetBankSourceAssignment(4), S5);
    EXPECT_EQ(doc.GetBankSourceAssignment(1), S2);
}

TEST_F(ButtonKeypadModel, SettingsUndoAndBankSwitching) {
    tPNB doc;
    doc.SetZone(7);
    MaintainUndo();
    // A recorded change marks the document as needing a save. Reverting it clears the mark again.
    EXPECT_TRUE(doc.NeedsSaving());
    Undo->Revert();
    EXPECT_EQ(doc.GetZone(), -1);
    EXPECT_FALSE(doc.NeedsSaving());

    // Six sources set without history; one change is one entry for all six.
    {
        // Changes inside this scope are not recorded in the undo history. The history resumes when
        // the suspension is destroyed.
        TUndoSuspension off;
        const TSource sources[] = {S5, S1, SourceMediaPlayer, S16, SourceUnknown, S12};
        for (int bank = 0; bank < PNBBankCount; ++bank)
            doc.SetBankSourceAssignment(bank, sources[bank]);
    }
    doc.SetNeedsSaving(false);
    // One integer holds all six banks' sources. Comparing it after the revert checks every bank at
    // once.
    const int before = doc.GetBankSourceAssignmentBin();
    const int entries = Undo->Count();
    doc.SetBankSourceAssignment(3, S2);
    // Changing one bank's source adds exactly one entry.
    EXPECT_EQ(Undo->Count(), entries + 1);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(doc.GetBankSourceAssignmentBin(), before);
    EXPECT_EQ(doc.GetBankSourceAssignment(0), S5);
    EXPECT_EQ(doc.GetBankSourceAssignment(2), SourceMediaPlayer);
    EXPECT_EQ(doc.GetBankSourceAssignment(3), S16);
    EXPECT_EQ(doc.GetBankSourceAssignment(5), S12);
    EXPECT_FALSE(doc.NeedsSaving());

    // Showing another bank is no change to save; a change stays one.
    doc.SetSelectedBank(1);
    EXPECT_EQ(doc.GetSelectedBank(), 1);
    EXPECT_FALSE(doc.NeedsSaving());
    doc.SetIRReceiverEnable(true);
    MaintainUndo();
    doc.SetSelectedBank(4);
    EXPECT_TRUE(doc.NeedsSaving());
    doc.SetNeedsSaving(false);
    doc.SetSelectedBank(0);
    EXPECT_FALSE(doc.NeedsSaving());
    EXPECT_FALSE(doc.NeedsAutoSaving());
}

TEST_F(ButtonKeypadModel, EverySettingIsOneUndoEntry) {
    struct Case {
        const char* property;
        QVariant value;
    };
    const Case cases[] = {
        {"Zone", 40},
        {"ZoneType", QVariant::fromValue(BothZones)},
        {"SourceLEDBrightness", 0},
        {"VolumeLEDBrightness", 1},
        {"BacklightBrightness", 1},
        {"BacklightContinuous", true},
        {"IRReceiverEnable", true},
        {"BankSourceAssignmentBin", (int(S2) << 25) | (int(S9) << 10) | int(SourceMediaPlayer)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        tPNB doc;
        const QByteArray before = BodyBytes(doc);
        const QVariant old = doc.property(c.property);
        const int entries = Undo->Count();
        // QObject::setProperty returns true only for a declared property. A misspelled name would
        // otherwise add a dynamic property and pass unnoticed.
        ASSERT_TRUE(doc.setProperty(c.property, c.value));
        EXPECT_NE(doc.property(c.property), old);
        EXPECT_EQ(Undo->Count(), entries + 1);
        EXPECT_TRUE(doc.NeedsSaving());
        MaintainUndo();
        Undo->Revert();
        EXPECT_EQ(doc.property(c.property), old);
        EXPECT_EQ(BodyBytes(doc), before);
        // Reverting BothZones must also release the reserved plain keys, not only restore the
        // setting.
        EXPECT_FALSE(doc.GetKey(0)->GetReserved());
        EXPECT_FALSE(doc.NeedsSaving());
    }
}

TEST_F(ButtonKeypadModel, KeyChangesUndoAsCompleteMacros) {
    tPNB doc;
    tKey* key = doc.GetKeyInBank(25, 3);
    {
        TUndoSuspension off;
        key->AddTavex(2, vxSrc2Cmd, AmpCommand, false);
        // A second short-press command is built from the first. This gives two streams, which with
        // alternating are restored together on undo.
        key->GetMacro(Press_Short)->AddNewCommandObject(key->GetMacro(Press_Short)->GetCommand(0));
        key->GetMacro(Press_Short)->SetAlternating(true);
        key->SetKeyLabel(QStringLiteral("Two"));
    }
    doc.SetNeedsSaving(false);
    const QByteArray before = BodyBytes(doc);

    TIRMacro other;
    other.AddNewCommandObject(TTavexIRStream::StaticClass());
    static_cast<TTavexIRStream*>(other.GetCommand(0))->SetTavex(9, vxMuteCmd, AmpCommand);
    // SetMacro replaces the whole macro, including its alternating flag, which reads false right
    // after.
    key->SetMacro(Press_Short, &other);
    key->SetMacro(Press_Long, &other);
    key->SetLongPressTime(1);
    MaintainUndo();
    EXPECT_EQ(MacroStr(key->GetMacro(Press_Short), 0), TavexStr(9, vxMuteCmd, AmpCommand));
    EXPECT_FALSE(key->GetMacro(Press_Short)->GetAlternating());
    // One Revert after MaintainUndo restores both macros and the long press time, as the body
    // comparison shows.
    Undo->Revert();
    EXPECT_EQ(BodyBytes(doc), before);
    EXPECT_TRUE(key->GetMacro(Press_Short)->GetAlternating());
    EXPECT_FALSE(doc.NeedsSaving());

    // Generated keys and a cleared key come back the same way.
    doc.SetBankSourceAssignment(5, S1);
    MaintainUndo();
    const QByteArray withSource = BodyBytes(doc);
    doc.SetupVXFunctions(3, AmpCommand);
    MaintainUndo();
    // Delete empties the key's streams and label, but the same object stays in its bank slot.
    key->Delete(); // a key is cleared, not removed
    EXPECT_TRUE(key->IsEmpty());
    EXPECT_TRUE(key->GetKeyLabel().isEmpty());
    EXPECT_EQ(doc.GetKeyInBank(25, 3), key);
    MaintainUndo();
    // The first revert undoes the delete, and the second undoes all of SetupVXFunctions' generated
    // keys at once.
    Undo->Revert();
    EXPECT_EQ(key->GetKeyLabel(), QStringLiteral("Two"));
    EXPECT_EQ(key->IRStreamCount(), 2);
    Undo->Revert();
    EXPECT_EQ(BodyBytes(doc), withSource);
}

TEST_F(ButtonKeypadModel, KeyAssignmentCopiesMacrosButNotTheLabel) {
    tPNB doc;
    tKey* source = doc.GetKeyInBank(17, 0);
    source->SetTavex(4, vxVolUpCmd, AmpCommand);
    source->AddTavex(4, vxMuteCmd, AmpCommand, true);
    source->SetLongPressTime(12);
    source->SetKeyLabel(QStringLiteral("Mine"));
    tKey* dest = doc.GetKeyInBank(30, 2);
    dest->SetKeyLabel(QStringLiteral("Theirs"));
    // Assign copies both macros and the long press time. The destination keeps its own label and
    // name: key 30 stays "Digit 4".
    dest->Assign(source);
    EXPECT_EQ(dest->IRStreamCount(), 2);
    EXPECT_EQ(MacroStr(dest->GetMacro(Press_Long), 0), TavexStr(4, vxMuteCmd, AmpCommand));
    EXPECT_EQ(dest->GetLongPressTime(), 12);
    EXPECT_EQ(dest->GetName(), QStringLiteral("Digit 4"));
    EXPECT_EQ(dest->GetKeyLabel(), QStringLiteral("Theirs"));

    // To an IR stream: the first short-press stream, else the first long-press one.
    TTavexIRStream stream;
    // Assigning a key to a stream copies the key's first short-press stream, or its first
    // long-press stream when the short press is empty.
    stream.Assign(source);
    EXPECT_EQ(stream.GetTavexStr(), TavexStr(4, vxVolUpCmd, AmpCommand));
    source->GetMacro(Press_Short)->Clear();
    stream.Assign(source);
    EXPECT_EQ(stream.GetTavexStr(), TavexStr(4, vxMuteCmd, AmpCommand));
    // Clear empties the macros but keeps the long press time of 12.
    source->Clear();
    EXPECT_EQ(source->GetLongPressTime(), 12);
    stream.Assign(source);
    EXPECT_EQ(stream.GetTavexStr(), TavexStr(4, vxMuteCmd, AmpCommand)) << "an empty key leaves the stream";
}

TEST_F(ButtonKeypadModel, LibraryChangeReachesEveryCopyInAllBanks) {
    tPNB doc;
    TTavexIRStream library;
    library.SetTavex(1, vxSrc3Cmd, AmpCommand);
    // With a GUID, the copies placed in keys can later be matched to this object.
    library.AssignNewGUID();
    TTavexIRStream unrelated;
    unrelated.SetTavex(1, vxSrc4Cmd, AmpCommand);
    unrelated.AssignNewGUID();
    TTavexIRStream noGUID;
    noGUID.SetTavex(1, vxSrc5Cmd, AmpCommand);

    doc.GetKey(14)->GetMacro(Press_Short)->AddNewCommandObject(&library);
    doc.GetKeyInBank(20, 1)->GetMacro(Press_Long)->AddNewCommandObject(&library);
    doc.GetKeyInBank(31, 5)->GetMacro(Press_Short)->AddNewCommandObject(&unrelated);
    doc.GetKeyInBank(31, 5)->GetMacro(Press_Short)->AddNewCommandObject(&library);
    doc.GetKeyInBank(16, 0)->GetMacro(Press_Short)->AddNewCommandObject(&noGUID);
    // The copy added to the key carries the library object's GUID. ExternalInstanceChange matches
    // on that GUID.
    ASSERT_EQ(doc.GetKey(14)->GetMacro(Press_Short)->GetCommand(0)->GetGUID(), library.GetGUID());

    library.SetTavex(1, vxSrc6Cmd, AmpCommand);
    // Every command whose GUID matches is updated: across banks, in short and long presses, and at
    // any position within a macro. Commands with another GUID are left alone.
    doc.ExternalInstanceChange(&library);
    const QString changed = TavexStr(1, vxSrc6Cmd, AmpCommand);
    EXPECT_EQ(MacroStr(doc.GetKey(14)->GetMacro(Press_Short), 0), changed);
    EXPECT_EQ(MacroStr(doc.GetKeyInBank(20, 1)->GetMacro(Press_Long), 0), changed);
    EXPECT_EQ(MacroStr(doc.GetKeyInBank(31, 5)->GetMacro(Press_Short), 1), changed);
    EXPECT_EQ(MacroStr(doc.GetKeyInBank(31, 5)->GetMacro(Press_Short), 0), unrelated.GetTavexStr());

    // An object without a GUID matches nothing, not even streams without one.
    noGUID.SetTavex(1, vxSrc7Cmd, AmpCommand);
    doc.ExternalInstanceChange(&noGUID);
    EXPECT_EQ(MacroStr(doc.GetKeyInBank(16, 0)->GetMacro(Press_Short), 0),
              TavexStr(1, vxSrc5Cmd, AmpCommand));
}

TEST_F(ButtonKeypadModel, RegistrationFindsTheDocumentClass) {
    // Registering twice must still leave one entry per class, as the counts below check.
    zdm::RegisterButtonKeypadClasses();
    zdm::RegisterButtonKeypadClasses();
    const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->count(tPNB::StaticClass()), 1);
    EXPECT_EQ(classes->count(tKey::StaticClass()), 1);
    TZDMObjectClass found = GetZDMObjectClass(tPNB::StaticClass()->GetClassGUID());
    ASSERT_EQ(found, tPNB::StaticClass());
    EXPECT_EQ(found->GetClassName(), QStringLiteral("tPNB"));
    EXPECT_TRUE(found->InheritsFrom(TKeypadDevice::StaticClass()));
    EXPECT_FALSE(found->IsSubComponent());
    // Create with a null owner makes a new top-level document. The unique_ptr deletes it at the
    // end of the test.
    std::unique_ptr<TZDMObject> made(found->Create(nullptr));
    auto* doc = qobject_cast<tPNB*>(made.get());
    ASSERT_TRUE(doc);
    // A document made through the class registry already has its named keys.
    EXPECT_EQ(doc->GetKey(31)->GetName(), QStringLiteral("Next Track"));
}
