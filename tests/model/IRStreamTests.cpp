/*
 * Tests TIRStream, a command object made through TCommandObjectList, and its subclass
 * TTavexIRStream: default names, exact XML text and round trips, refusal of bad values on load,
 * copying and Match, carrier and length units, and what undo records for the text and hex-code
 * setters. The helpers wrap a list in a "commands" root so that each test compares whole saved
 * documents, CRLF line ends and tabs included. Undo tests need a TStreamDocument as owner, and
 * they turn undo off while setting up so the baseline count holds only what the step under test
 * adds.
 */
#include "IRLibraryTestSupport.h"
#include "ModelTestSupport.h"
#include "model/CommandObjects.h"
#include "model/CommandValues.h"
#include "model/IRStream.h"
#include "tests/support/IRTestCodes.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

const char* const kNec = testsupport::NecHexCode;

// Returns the whole document as text, so tests compare bytes exactly and can feed the result back
// to LoadList.
QString SaveList(const TCommandObjectList& list) {
    pugi::xml_document doc;
    pugi::xml_node root = NewXMLDocument(doc, QStringLiteral("commands"));
    list.Save(root, true);
    return QString::fromUtf8(XMLDocumentBytes(doc));
}

// The ASSERT returns only from this helper, so a failed parse leaves the list empty and the
// caller's ASSERT_EQ on the count reports it.
void LoadList(TCommandObjectList& list, const QString& text) {
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXMLDocument(doc, text.toUtf8()).Ok);
    list.Load(doc.document_element(), true);
}

// The static cast holds because the list is asked for an object of TIRStream's own class.
TIRStream* AddStream(TCommandObjectList& list) {
    return static_cast<TIRStream*>(list.AddNewCommandObject(TIRStream::StaticClass()));
}

} // namespace

// Until a name is set, the name depends on the learnt flag; a set name wins over both defaults.
TEST(IRStream, NewStream) {
    TCommandObjectList list(nullptr);
    TIRStream* s = AddStream(list);
    EXPECT_TRUE(s->IsEmpty());
    EXPECT_EQ(s->Status(), "Undefined");
    EXPECT_EQ(s->GetName(), "Unknown IR-Command");
    EXPECT_EQ(s->GetPeriodIDPairsString(), "");
    s->SetLearnt(true);
    EXPECT_EQ(s->GetName(), "Learnt IR-Command");
    s->SetName(QStringLiteral("Power"));
    EXPECT_EQ(s->GetName(), "Power");
    // An undefined stream writes no element at all.
    EXPECT_EQ(SaveList(list), "<?xml version='1.0'?>\r\n<commands/>\r\n");
}

// The golden text pins element order and layout; the modulation period, format, lengths and pairs
// all come from the one SetHexCode call.
TEST(IRStream, XmlRoundTrip) {
    TCommandObjectList list(nullptr);
    TIRStream* s = AddStream(list);
    s->SetName(QStringLiteral("Power"));
    s->SetCategory(QStringLiteral("TV"));
    s->SetGUIDString(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    s->AddButtonClass(TButtonClass(TavexClassGroup, 1));
    s->SetHexCode(QString::fromLatin1(kNec));
    s->SetRepeats(2);
    const QString text = SaveList(list);
    EXPECT_EQ(
        text,
        "<?xml version='1.0'?>\r\n<commands>\r\n"
        "\t<ir_stream index=\"0\" name=\"Power\" category=\"TV\" "
        "guid=\"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}\">"
        "\r\n\t\t<button_classes>\r\n\t\t\t<class group=\"0\">1</class></button_classes>"
        "\r\n\t\t<modulation_period>316</modulation_period>"
        "\r\n\t\t<format>1</format>"
        "\r\n\t\t<period_lengths>27058,13569,1682,5128,6784,0,0,0,0,0,0,0,0,0,515,1150</period_lengths>"
        "\r\n\t\t<period_id_pairs>01,22,22,23,22,22,22,22,22,23,23,22,23,23,23,23,23,22,22,22,23,22,22,22,"
        "22,23,23,23,22,23,23,23,23,2E,04,2F</period_id_pairs>"
        "\r\n\t\t<repeat>2</repeat></ir_stream></commands>\r\n");

    // Loading the saved text and saving it again must give identical bytes, so nothing is lost or
    // reordered on the way through.
    TCommandObjectList back(nullptr);
    LoadList(back, text);
    ASSERT_EQ(back.GetCommandCount(), 1);
    auto* b = qobject_cast<TIRStream*>(back.GetCommand(0));
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->Match(s));
    EXPECT_EQ(b->GetRepeats(), 2);
    EXPECT_EQ(b->GetName(), "Power");
    EXPECT_EQ(b->GetCategory(), "TV");
    EXPECT_EQ(b->GetGUID(), s->GetGUID());
    EXPECT_EQ(b->GetHexCode(), s->GetHexCode());
    EXPECT_EQ(SaveList(back), text);
}

// The lambda sets repeats to 5 before each load, so a load without a "repeat" element is seen to
// reset repeats to 0 rather than keep them.
TEST(IRStream, LoadingValues) {
    TCommandObjectList list(nullptr);
    TIRStream* s = AddStream(list);
    pugi::xml_document doc;
    auto load = [&](const char* body) {
        s->SetRepeats(5);
        ASSERT_TRUE(doc.load_string(body));
        s->Load(doc.document_element());
    };
    // No "repeat" element: no repeats.
    load("<ir_stream><modulation_period>272</modulation_period><format>3</format>"
         "<period_lengths>1,2,3,0,0,0,0,0,0,0,0,0,0,0,4,0</period_lengths>"
         "<period_id_pairs>01,02,0E</period_id_pairs><unknown>7</unknown></ir_stream>");
    // The unknown element is passed over without error.
    EXPECT_EQ(s->GetRepeats(), 0);
    EXPECT_EQ(s->GetFormat(), NoRepeat);
    EXPECT_EQ(s->GetModulationPeriod(), 272);
    EXPECT_EQ(s->GetPeriodIDPairsString(), "01,02,0E");
    // A carrier period that is not a number makes the stream undefined.
    load("<ir_stream><modulation_period>fast</modulation_period></ir_stream>");
    EXPECT_TRUE(s->IsEmpty());
    // Values outside their fields and lengths that are not numbers end the load.
    EXPECT_THROW(load("<ir_stream><format>4</format></ir_stream>"), EConvertError);
    EXPECT_THROW(load("<ir_stream><repeat>256</repeat></ir_stream>"), EConvertError);
    EXPECT_THROW(load("<ir_stream><modulation_period>65536</modulation_period></ir_stream>"), EConvertError);
    // A length list that fails partway leaves the earlier lengths as they were, so the whole text
    // is read before any value is stored.
    s->SetPeriodLengthsString(QStringLiteral("9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"));
    const uint16_t before = s->GetPeriodLength(0);
    EXPECT_THROW(load("<ir_stream><period_lengths>1,x</period_lengths></ir_stream>"), EConvertError);
    EXPECT_EQ(s->GetPeriodLength(0), before);
}

TEST(IRStream, CopyAndMatch) {
    TCommandObjectList list(nullptr);
    TIRStream* a = AddStream(list);
    a->SetHexCode(QString::fromLatin1(kNec));
    a->SetPeriodLength(9, 1234); // not used by any pair
    a->SetName(QStringLiteral("A"));
    a->AddButtonClass(TButtonClass(TavexClassGroup, 2));
    // Adding a list entry from an existing object copies it; the copy reads 0 for ID 9, the length
    // no pair uses.
    TIRStream* b = static_cast<TIRStream*>(list.AddNewCommandObject(a));
    EXPECT_EQ(b->GetName(), "A");
    EXPECT_EQ(b->GetPeriodLength(9), 0);
    EXPECT_TRUE(b->Match(a));
    b->SetName(QStringLiteral("B"));
    b->SetButtonClasses({});
    b->SetRepeats(9);
    // Match ignores name, button classes and repeats, but a change to a used length makes the
    // streams differ.
    EXPECT_TRUE(b->Match(a));
    b->SetPeriodLength(0, b->GetPeriodLength(0) + 1);
    EXPECT_FALSE(b->Match(a));
    // A plain stream assigned from a generated one matches it in both directions.
    TTavexIRStream generated(nullptr);
    generated.SetTavex(-1, vxStandbyCmd, AmpCommand);
    TIRStream plain(nullptr);
    plain.Assign(&generated);
    EXPECT_TRUE(plain.Match(&generated));
    EXPECT_TRUE(generated.Match(&plain));
}

// 12 MHz / 38000 Hz is 315.79, stored as 316; 12 MHz / 316 gives back 37974.68 Hz.
TEST(IRStream, CarrierAndLengthUnits) {
    TIRStream s(nullptr);
    s.SetModulationFrequency(38000);
    EXPECT_EQ(s.GetModulationPeriod(), 316);
    EXPECT_NEAR(s.GetModulationFrequency(), 37974.68, 0.01);
    try {
        // 150 Hz would need a period of 80000, above 16 bits; the throw leaves the period at 316.
        s.SetModulationFrequency(150);
        ADD_FAILURE();
    } catch (const EIRTimingError& e) {
        EXPECT_TRUE(
            e.Message().startsWith(QStringLiteral("A carrier frequency of 150.0 Hz cannot be represented")));
    }
    EXPECT_EQ(s.GetModulationPeriod(), 316);
    s.SetModulationFrequency(0);
    EXPECT_EQ(s.GetModulationPeriod(), 0);
    // IDs 14 and 15 count in units of 256/3 µs: 0.01502 s is 176.02 units, stored as 176, which
    // reads back as 15.0187 ms.
    s.SetPeriodLengthDI(14, 0.01502);
    EXPECT_EQ(s.GetPeriodLength(14), 176);
    EXPECT_NEAR(s.GetPeriodLengthDI(14), 0.0150187, 1e-6);
}

class IRStreamUndo : public UndoOnTest {};

namespace {
// Commands record undo only inside a document.
class TStreamDocument : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TStreamDocument)

public:
    explicit TStreamDocument(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
};
} // namespace

// The text setters compare texts: the current text changes and records
// nothing (lengths and pairs the text does not show are kept); a different
// text that reads the same still counts as a change.
TEST_F(IRStreamUndo, TextSettersCompareTheShownText) {
    // Undo is off while the stream is set up, so the baseline count holds none of the set-up
    // steps.
    TStreamDocument doc;
    TCommandObjectList list(&doc);
    TIRStream* s = AddStream(list);
    DisableUndo();
    s->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    s->SetPeriodLength(9, 1234);   // used by no pair
    s->SetPeriodIDPair(5, {3, 4}); // after the end of the signal
    EnableUndo(false);
    const QString lengths = s->GetPeriodLengthsString(), pairs = s->GetPeriodIDPairsString();
    const int entries = Undo->Count();

    // Giving back the current texts records nothing and keeps the ID 9 length and pair 5 that the
    // texts do not show.
    s->SetPeriodLengthsString(lengths);
    s->SetPeriodIDPairsString(pairs);
    EXPECT_EQ(Undo->Count(), entries);
    EXPECT_EQ(s->GetPeriodLength(9), 1234);
    EXPECT_EQ(s->GetPeriodIDPair(5).OnPeriodID, 3);

    // The leading space makes the text differ while reading the same, so it is recorded and the
    // whole table is replaced, clearing the hidden ID 9 length.
    s->SetPeriodLengthsString(QLatin1Char(' ') + lengths);
    EXPECT_EQ(Undo->Count(), entries + 1);
    EXPECT_EQ(s->GetPeriodLength(9), 0);
    EXPECT_EQ(s->GetPeriodLengthsString(), lengths);
    // The added pair lies after the end of the signal, so the shown text equals pairs again, yet
    // the change is recorded and pair 5 is cleared.
    s->SetPeriodIDPairsString(pairs.toLower() + QStringLiteral(",34"));
    EXPECT_EQ(Undo->Count(), entries + 2);
    EXPECT_EQ(s->GetPeriodIDPair(5).OnPeriodID, 0);
    EXPECT_EQ(s->GetPeriodIDPairsString(), pairs);

    // A text that does not read changes nothing.
    EXPECT_THROW(s->SetPeriodLengthsString(QStringLiteral("1,2")), EConvertError);
    EXPECT_EQ(Undo->Count(), entries + 2);
    EXPECT_EQ(s->GetPeriodLengthsString(), lengths);
}

TEST_F(IRStreamUndo, PastedHexCodeIsUndoneWhole) {
    TStreamDocument doc;
    TCommandObjectList list(&doc);
    TIRStream* s = AddStream(list);
    DisableUndo();
    s->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    EnableUndo(false);
    const QString lengths = s->GetPeriodLengthsString(), pairs = s->GetPeriodIDPairsString();
    // One hex code sets period, format, lengths and pairs; a single revert must restore all four
    // together.
    s->SetHexCode(QString::fromLatin1(kNec));
    EXPECT_EQ(s->GetFormat(), RepeatWord2);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(s->GetModulationPeriod(), 316);
    EXPECT_EQ(s->GetFormat(), RepeatWord1);
    EXPECT_EQ(s->GetPeriodLengthsString(), lengths);
    EXPECT_EQ(s->GetPeriodIDPairsString(), pairs);
    // A text that is not a hex code changes nothing and records nothing.
    const int entries = Undo->Count();
    // The refused hex code raises before any field changes or any undo entry is added.
    EXPECT_THROW(s->SetHexCode(QStringLiteral("0000 006D 0000 0000 0010 0020")), EIRTimingError);
    EXPECT_EQ(Undo->Count(), entries);
    EXPECT_EQ(s->GetPeriodIDPairsString(), pairs);
}

// SetTavex fills name, category, one button class and the timing in one call; the object still
// saves as an ordinary ir_stream element.
TEST(TavexIRStream, GeneratedCommand) {
    TCommandObjectList list(nullptr);
    auto* s = static_cast<TTavexIRStream*>(list.AddNewCommandObject(TTavexIRStream::StaticClass()));
    s->SetTavex(5, vxVolUpCmd, PreampCommand);
    EXPECT_EQ(s->GetName(), "Vol Up");
    EXPECT_EQ(s->GetCategory(), "Tavex, zone 5 (preamp)");
    ASSERT_EQ(s->GetButtonClasses().size(), 1);
    EXPECT_EQ(s->GetButtonClasses()[0], TButtonClass(TavexClassGroup, 3));
    EXPECT_EQ(s->GetTavexStr(), "11 45");
    EXPECT_EQ(s->GetPeriodLength(14), 938);
    EXPECT_EQ(s->GetZone(), 5);
    EXPECT_EQ(s->GetCommandType(), PreampCommand);
    EXPECT_EQ(s->GetTavexCommand(), vxVolUpCmd);
    // Saved as an ordinary IR stream.
    EXPECT_TRUE(SaveList(list).contains(QStringLiteral("<ir_stream index=\"0\" name=\"Vol Up\"")));
    // A copy keeps the three fields.
    TTavexIRStream copy(nullptr);
    copy.Assign(s);
    EXPECT_EQ(copy.GetZone(), 5);
    EXPECT_EQ(copy.GetTavexCommand(), vxVolUpCmd);

    // SetTavexSwt7 replaces name, category and timing, but leaves the zone from the last SetTavex
    // call.
    s->SetTavexSwt7(3, 71);
    EXPECT_EQ(s->GetName(), "Relay 1 on");
    EXPECT_EQ(s->GetCategory(), "Tavex Swt7, zone 3");
    EXPECT_EQ(s->GetPeriodLength(14), 973);
    EXPECT_EQ(s->GetZone(), 5); // the relay code keeps the last SetTavex arguments
}

#include "IRStreamTests.moc"
