// Tuner applets: the station list of the tuner bases (lookups, images, the
// undo snapshot, references, copies, file round trips with repeated
// frequencies) and the Dorodav tuners' blocks, identities and previews. The
// Dorodav classes come from the run-time package, loaded as the designer
// loads it.
#include "tests/plugins/DorodavTestSupport.h"

#include <QPainter>

using namespace applettest;
using namespace dorodavtest;

namespace {

// The colour-keypad base block of an applet without font, device or further
// object, opaque, black background, white text: IDs 0xFFFF, RGB565 colours.
QByteArray PNCBaseBlock() {
    // The block is 12 bytes long, which is why the tests below read station data from offset 12
    // (block.mid(12)).
    return Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});
}

// The display-keypad base block: the name in 40 bytes, no device, no further object, port 0, 0.
QByteArray PNDBaseBlock(const QByteArray& Name) {
    // Name is padded with zero bytes to 40, then the six fixed bytes follow, 46 bytes in all. Name
    // must be at most 40 bytes.
    QByteArray block = Name;
    block.append(QByteArray(40 - Name.size(), '\0'));
    block.append(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    return block;
}

// Fixture for the tuner tests. Its helpers build a two-station tuner, reduce a tuner to comparable
// strings, and find an applet by class name after loading.
class TunerApplets : public DorodavFixture {
protected:
    // A colour-keypad Dorodav tuner in Panel with two stations, each with an image.
    TTunerApplet* TunerWithTwoStations(TTouchPanel& Panel, TTouchPanelImage*& First, TTouchPanelImage*& Second) {
        // The applet is created from its registered class name. The two images get object IDs 7
        // and 9, which appear as "#7" and "#9" in Stations.
        auto* tuner = NewApplet<TTunerApplet>(Panel, "TDorodavTunerApplet");
        First = NewImage(Panel, 7);
        Second = NewImage(Panel, 9, 0xFF40A020);
        TUndoSuspension quiet;
        tuner->SetStationName(QStringLiteral("87.5"), QStringLiteral("A"));
        tuner->SetStationName(QStringLiteral("99.1"), QStringLiteral("B"));
        // Stations are indexed in text order. New keys are appended last, so index 0 is "87.5" and
        // index 1 is "99.1".
        tuner->SetStationImage(0, First);
        tuner->SetStationImage(1, Second);
        return tuner;
    }
    // The station lines and image IDs of a tuner, for comparisons.
    static QStringList Stations(const TTunerApplet* Tuner) {
        // SkipEmptyParts drops the empty piece after the final CRLF, leaving one line per station.
        // Each line then gains its image's object ID or "-". For example: "87.5=A #7".
        QStringList lines = Tuner->GetStationsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (int i = 0; i < Tuner->GetStationCount(); ++i) {
            const TTouchPanelImage* image = Tuner->GetStationImage(i);
            lines[i] += QStringLiteral(" #") + (image ? QString::number(image->GetObjectID()) : QStringLiteral("-"));
        }
        return lines;
    }
    // The applet of Class a document holds (the first).
    static TTouchPanelApplet* AppletOf(TTouchPanel& Panel, const char* ClassName) {
        // The class name is compared exactly through the meta-object, and the first match wins.
        // The result is nullptr when the document holds none.
        for (int i = 0; i < Panel.GetAppletCount(); ++i)
            if (qstrcmp(Panel.GetApplet(i)->metaObject()->className(), ClassName) == 0) return Panel.GetApplet(i);
        return nullptr;
    }
};

} // namespace

// Expected bytes for empty and two-station tuners on both keypads. The display keypad writes no
// image IDs after the station text.
TEST_F(TunerApplets, BlocksFollowTheLayout) {
    TPNC_2_8 panel;
    auto* empty = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    ASSERT_NE(empty, nullptr);
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* two = TunerWithTwoStations(panel, first, second);
    TPND pnd;
    auto* pndEmpty = NewApplet<TTunerPNDApplet>(pnd, "TDorodavTunerPNDApplet");
    auto* pndTwo = NewApplet<TTunerPNDApplet>(pnd, "TDorodavTunerPNDApplet");
    ASSERT_NE(pndTwo, nullptr);
    {
        TUndoSuspension quiet;
        pndEmpty->SetNameField(QStringLiteral("Radio"));
        pndTwo->SetNameField(QStringLiteral("Radio"));
        pndTwo->SetStationsText(QStringLiteral("87.5=A\r\n99.1=B\r\n"));
    }
    // The text is 16 bytes, so the length word is 16 + 1 = 17 (0x11), following the rule checked
    // in the next test.
    const QByteArray text = "87.5=A\r\n99.1=B\r\n";
    struct Row {
        const char* name;
        TTouchPanelStoredObject* applet;
        QByteArray expected;
    } rows[] = {
        {"empty colour keypad", empty, PNCBaseBlock() + Bytes({0x01, 0x00, 0x00})},
        {"two stations with images", two,
         PNCBaseBlock() + Bytes({0x11, 0x00}) + text + Bytes({0x00, 0x07, 0x00, 0x09, 0x00})},
        {"empty display keypad", pndEmpty, PNDBaseBlock("Radio") + Bytes({0x01, 0x00, 0x00})},
        {"display keypad, no image IDs", pndTwo, PNDBaseBlock("Radio") + Bytes({0x11, 0x00}) + text + Bytes({0x00})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Hex dumps with spaces make any mismatch readable byte by byte.
        EXPECT_EQ(row.applet->GetData().Bytes().toHex(' '), row.expected.toHex(' '));
        EXPECT_EQ(row.applet->GetSize(), row.expected.size());
    }
    // For the empty tuner: 12 base bytes + 3 = 15.
    EXPECT_EQ(empty->GetData().Bytes().size(), 15);
    // For two stations: 12 base + 2 length + 16 text + 5 trailing = 35.
    EXPECT_EQ(two->GetData().Bytes().size(), 35);
}

// The length word counts bytes in the panel's code page, not characters of the QString.
TEST_F(TunerApplets, LengthWordCountsTheEncodedBytes) {
    TPNC_2_8 panel;
    auto* tuner = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    ASSERT_NE(tuner, nullptr);
    TUndoSuspension quiet;
    // "Ö" is one byte in the panel's single-byte code page, "€" too (0x80).
    tuner->SetStationName(QStringLiteral("87.5"), QStringLiteral("Ö1 €"));
    const QByteArray block = tuner->GetData().Bytes();
    const QByteArray text = QByteArray("87.5=\xD6" "1 \x80\r\n");
    // "87.5=" (5) + "Ö" (1) + "1 " (2) + "€" (1) + CRLF (2) = 11 bytes, so the word is 12. In
    // UTF-8 the same text would be 14 bytes.
    EXPECT_EQ(block.mid(12).toHex(' '), (Bytes({int(text.size()) + 1, 0x00}) + text + Bytes({0x00, 0xFF, 0xFF})).toHex(' '));
    EXPECT_EQ(tuner->GetSize(), block.size());
}

TEST_F(TunerApplets, BlocksReadBackWithTheirImages) {
    TPNC_2_8 panel;
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* tuner = TunerWithTwoStations(panel, first, second);
    // BlockRoundTrip reads the block back into a new applet of the same panel. The IDs 7 and 9
    // resolve to the same images.
    auto* copy = qobject_cast<TTunerApplet*>(BlockRoundTrip(panel, tuner));
    ASSERT_NE(copy, nullptr);
    // Both the station lines and the image IDs must survive the round trip.
    EXPECT_EQ(Stations(copy), (QStringList{QStringLiteral("87.5=A #7"), QStringLiteral("99.1=B #9")}));

    TPND pnd;
    auto* pndTuner = NewApplet<TTunerPNDApplet>(pnd, "TDorodavTunerPNDApplet");
    {
        TUndoSuspension quiet;
        pndTuner->SetStationsText(QStringLiteral("87.5=A\r\n99.1=B\r\n"));
    }
    auto* pndCopy = qobject_cast<TTunerPNDApplet*>(BlockRoundTrip(pnd, pndTuner));
    ASSERT_NE(pndCopy, nullptr);
    EXPECT_EQ(pndCopy->GetStationsText(), QStringLiteral("87.5=A\r\n99.1=B\r\n"));
}

TEST_F(TunerApplets, StationNamesFollowTheKeyRules) {
    TPNC_2_8 panel;
    auto* tuner = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    ASSERT_NE(tuner, nullptr);
    // Keys are found ignoring case; the first line with a key wins.
    tuner->SetStationsText(QStringLiteral("fm1=A\r\nFM1=B\r\n99.1=C\r\n"));
    EXPECT_EQ(tuner->GetStationName(QStringLiteral("Fm1")), QStringLiteral("A"));
    // A missing key gives an empty QString rather than an error.
    EXPECT_EQ(tuner->GetStationName(QStringLiteral("104.0")), QString());
    // A new key is appended last; an existing one keeps its place.
    tuner->SetStationName(QStringLiteral("104.0"), QStringLiteral("D"));
    tuner->SetStationName(QStringLiteral("99.1"), QStringLiteral("C2"));
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("fm1=A\r\nFM1=B\r\n99.1=C2\r\n104.0=D\r\n"));
    // An empty name removes the station (the first with the key).
    tuner->SetStationName(QStringLiteral("FM1"), QString());
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("FM1=B\r\n99.1=C2\r\n104.0=D\r\n"));
    EXPECT_EQ(tuner->GetStationCount(), 3);
    EXPECT_EQ(tuner->GetStationFrequency(2), QStringLiteral("104.0"));
    // Index-based image access throws EListError outside 0..count - 1, on both sides.
    EXPECT_THROW(tuner->GetStationImage(3), EListError);
    EXPECT_THROW(tuner->GetStationImage(-1), EListError);
}

// Setting the same stations text keeps the images. Any change to the text clears every image, even
// those of unchanged lines.
TEST_F(TunerApplets, StationsTextDropsTheImagesAndAnImageAloneMakesNoStation) {
    TPNC_2_8 panel;
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* tuner = TunerWithTwoStations(panel, first, second);
    EXPECT_EQ(tuner->GetStationImage(QStringLiteral("99.1")), second);
    // The same text changes nothing.
    tuner->SetStationsText(QStringLiteral("87.5=A\r\n99.1=B\r\n"));
    EXPECT_EQ(tuner->GetStationImage(1), second);
    tuner->SetStationsText(QStringLiteral("87.5=A\r\n99.1=Bee\r\n"));
    // Only "99.1"'s name changed, yet station 0 loses its image as well.
    EXPECT_EQ(tuner->GetStationImage(0), nullptr);
    EXPECT_EQ(tuner->GetStationImage(1), nullptr);
    // An image for a frequency without a station stores nothing.
    tuner->SetStationImage(QStringLiteral("104.0"), first);
    EXPECT_EQ(tuner->GetStationCount(), 2);
    EXPECT_EQ(tuner->GetStationImage(QStringLiteral("104.0")), nullptr);
    tuner->SetStationImage(QStringLiteral("99.1"), first);
    EXPECT_EQ(tuner->GetStationImage(1), first);
}

// GetStationData is the text form used for undo. Each station becomes one CRLF-ended line that
// starts with "frequency=name", followed by a TAB and the image data.
TEST_F(TunerApplets, StationDataIsTheUndoSnapshot) {
    TPNC_2_8 panel;
    auto* empty = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetStationData(), QString());
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* tuner = TunerWithTwoStations(panel, first, second);
    const QString snapshot = tuner->GetStationData();
    EXPECT_TRUE(snapshot.startsWith(QStringLiteral("87.5=A\t"))) << snapshot.toStdString();
    // Two stations give exactly two CRLFs.
    EXPECT_EQ(snapshot.count(QStringLiteral("\r\n")), 2);
    // The snapshot brings back the lines and the same image objects.
    empty->SetStationData(snapshot);
    EXPECT_EQ(Stations(empty), Stations(tuner));
    // The snapshot refers to the same image objects, not copies of them.
    EXPECT_EQ(empty->GetStationImage(1), second);
    // A TAB inside a name stays in the name.
    empty->SetStationName(QStringLiteral("87.5"), QStringLiteral("A\tB"));
    const QString withTab = empty->GetStationData();
    // An empty snapshot removes all stations.
    empty->SetStationData(QString());
    EXPECT_EQ(empty->GetStationCount(), 0);
    empty->SetStationData(withTab);
    // A TAB in the name does not split the line, and the image of that station comes back too.
    EXPECT_EQ(empty->GetStationName(QStringLiteral("87.5")), QStringLiteral("A\tB"));
    EXPECT_EQ(empty->GetStationImage(0), first);
}

// Each kind of change — rename, removal, new text, new image — must leave exactly one undo step,
// and reverting it restores both the lines and the image IDs.
TEST_F(TunerApplets, UndoBringsBackTheStationsAndTheirImages) {
    TPNC_2_8 panel;
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* tuner = TunerWithTwoStations(panel, first, second);
    const QStringList before = Stations(tuner);
    struct Row {
        const char* name;
        std::function<void()> change;
    } rows[] = {
        {"rename", [&] { tuner->SetStationName(QStringLiteral("87.5"), QStringLiteral("Radio A")); }},
        {"remove", [&] { tuner->SetStationName(QStringLiteral("99.1"), QString()); }},
        {"text", [&] { tuner->SetStationsText(QStringLiteral("88.0=New\r\n")); }},
        {"image", [&] { tuner->SetStationImage(0, second); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MaintainUndo();
        // Both stacks are emptied so that a count of 1 belongs to this change alone.
        Undo->Empty();
        Redo->Empty();
        row.change();
        EXPECT_NE(Stations(tuner), before);
        MaintainUndo();
        EXPECT_EQ(Undo->Count(), 1);
        Undo->Revert();
        MaintainUndo();
        EXPECT_EQ(Stations(tuner), before);
    }
}

// LoadElement skips station elements that have no name or an empty name. It records one GUID
// reference for each image attribute it reads, including on a skipped element. The references are
// then applied through SetReference by index.
TEST_F(TunerApplets, StationElementsLoadAndReferencesResolveByPosition) {
    TPNC_2_8 panel;
    auto* tuner = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    TTouchPanelImage* image = NewImage(panel, 30);
    ASSERT_NE(tuner, nullptr);
    const QByteArray guid = image->GetGUIDString().toLatin1();
    pugi::xml_document doc;
    const QByteArray xml = "<applet><station frequency=\"1\" image=\"" + guid +
                           "\"/><station name=\"no key\"/><station frequency=\"87.5\" name=\"A\" image=\"" + guid +
                           "\"/><station frequency=\"99.1\" name=\"\"/></applet>";
    ASSERT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    TGUIDReferences refs;
    {
        // The scope makes the tuner the referrer of every reference recorded while loading.
        TGUIDReferences::TReferrerScope loading(refs, tuner);
        for (pugi::xml_node child : doc.document_element().children()) tuner->LoadElement(child, refs);
    }
    // Only the named station is made; an empty name makes none.
    EXPECT_EQ(tuner->GetStationsText(), QStringLiteral("87.5=A\r\n"));
    // There are two image attributes, one on the "frequency=1" element and one on "87.5", recorded
    // in that order as indexes 99 and 100.
    ASSERT_EQ(refs.Count(), 2);
    EXPECT_EQ(refs.Get(0).Index, 99);
    EXPECT_EQ(refs.Get(1).Index, 100);
    // Both recorded indexes are applied, which leaves the image on the single station that was
    // made.
    for (const TGUIDReference& ref : refs.Items()) tuner->SetReference(image, ref.Index);
    EXPECT_EQ(tuner->GetStationImage(0), image);
    // Indexes outside the list and objects of other classes are ignored.
    TTunerApplet* other = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    other->SetStationName(QStringLiteral("87.5"), QStringLiteral("A"));
    // Index 101 does not match a station, and the tuner passed next is not an image; both calls
    // leave station 0 without an image.
    other->SetReference(image, 101);
    other->SetReference(tuner, 100);
    EXPECT_EQ(other->GetStationImage(0), nullptr);
}

// When one image serves two stations, ReplaceReferencedObject replaces it only on the first.
TEST_F(TunerApplets, ReplacingASharedImageChangesOnlyTheFirstStation) {
    TPNC_2_8 panel;
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* tuner = TunerWithTwoStations(panel, first, second);
    tuner->SetStationImage(1, first);
    TTouchPanelImage* third = NewImage(panel, 11);
    tuner->ReplaceReferencedObject(first, third);
    EXPECT_EQ(tuner->GetStationImage(0), third);
    EXPECT_EQ(tuner->GetStationImage(1), first);
    // Both images count as referred to, each once per station.
    EXPECT_EQ(tuner->GetReferenceCount(first), 1);
    EXPECT_EQ(tuner->GetReferenceCount(third), 1);
    QList<TTouchPanelObject*> referred;
    tuner->LoadReferencedObjects(referred);
    EXPECT_TRUE(referred.contains(first));
    EXPECT_TRUE(referred.contains(third));
    // A replacement that is no image is refused.
    EXPECT_THROW(tuner->ReplaceReferencedObject(third, panel.GetApplet(0)), EConvertError);
}

// Lines with the same frequency stay separate and in order, each keeping its own image, through
// save and load, Assign, and the display keypad's file.
TEST_F(TunerApplets, RepeatedFrequenciesSurviveSaveLoadAndCopy) {
    auto panel = std::make_unique<TPNC_2_8>();
    auto* tuner = NewApplet<TTunerApplet>(*panel, "TDorodavTunerApplet");
    ASSERT_NE(tuner, nullptr);
    TTouchPanelImage* a = NewImage(*panel, 40);
    TTouchPanelImage* b = NewImage(*panel, 41, 0xFF40A020);
    {
        TUndoSuspension quiet;
        // As the station editor leaves it after a duplicate warning.
        tuner->SetStationsText(QStringLiteral("87.5=A\r\n87.5=B\r\n99.1=C\r\n"));
        tuner->SetStationImage(0, a);
        tuner->SetStationImage(1, b);
    }
    const QStringList expected = Stations(tuner);
    ASSERT_EQ(expected, (QStringList{QStringLiteral("87.5=A #40"), QStringLiteral("87.5=B #41"),
                                     QStringLiteral("99.1=C #-")}));
    const QByteArray saved = SaveBytes(*panel);
    auto loaded = std::make_unique<TPNC_2_8>();
    LoadBytes(*loaded, saved);
    auto* back = qobject_cast<TTunerApplet*>(AppletOf(*loaded, "TDorodavTunerApplet"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStationsText(), tuner->GetStationsText());
    EXPECT_EQ(Stations(back), expected);
    // Saving the loaded panel gives byte-identical output.
    EXPECT_EQ(SaveBytes(*loaded), saved);

    // A copy (gallery, clipboard) keeps every line and image too.
    auto* copy = NewApplet<TTunerApplet>(*panel, "TDorodavTunerApplet");
    // Assign into an empty tuner copies every line, repeated frequencies included.
    copy->Assign(tuner);
    EXPECT_EQ(Stations(copy), expected);

    // The display-keypad tuner keeps its repeated lines through a file as well.
    auto pnd = std::make_unique<TPND>();
    auto* pndTuner = NewApplet<TTunerPNDApplet>(*pnd, "TDorodavTunerPNDApplet");
    {
        TUndoSuspension quiet;
        pndTuner->SetStationsText(QStringLiteral("87.5=A\r\n87.5=B\r\n"));
    }
    auto pndLoaded = std::make_unique<TPND>();
    LoadBytes(*pndLoaded, SaveBytes(*pnd));
    auto* pndBack = qobject_cast<TTunerPNDApplet*>(AppletOf(*pndLoaded, "TDorodavTunerPNDApplet"));
    ASSERT_NE(pndBack, nullptr);
    EXPECT_EQ(pndBack->GetStationsText(), QStringLiteral("87.5=A\r\n87.5=B\r\n"));
    auto* pndCopy = NewApplet<TTunerPNDApplet>(*pnd, "TDorodavTunerPNDApplet");
    pndCopy->Assign(pndTuner);
    EXPECT_EQ(pndCopy->GetStationsText(), QStringLiteral("87.5=A\r\n87.5=B\r\n"));
}

// Assign merges by frequency into the destination. A shared key takes the source's name and image
// but keeps its place. Keys only in the destination stay. Keys only in the source are appended.
TEST_F(TunerApplets, CopyMergesIntoTheStationsTheDestinationHas) {
    TPNC_2_8 panel;
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TTunerApplet* tuner = TunerWithTwoStations(panel, first, second);
    auto* dest = NewApplet<TTunerApplet>(panel, "TDorodavTunerApplet");
    dest->SetStationsText(QStringLiteral("99.1=Old\r\n104.0=Kept\r\n"));
    dest->Assign(tuner);
    EXPECT_EQ(Stations(dest), (QStringList{QStringLiteral("99.1=B #9"), QStringLiteral("104.0=Kept #-"),
                                           QStringLiteral("87.5=A #7")}));
    // Copying onto itself changes nothing.
    tuner->Assign(tuner);
    EXPECT_EQ(tuner->GetStationCount(), 2);
}

// A malformed image GUID makes LoadBytes throw EConvertError, and the panel's saved form stays as
// it was before the failed load.
TEST_F(TunerApplets, DamagedStationImageEndsTheLoadAndTheOpenConfigurationStays) {
    auto panel = std::make_unique<TPNC_2_8>();
    TTouchPanelImage* first = nullptr;
    TTouchPanelImage* second = nullptr;
    TunerWithTwoStations(*panel, first, second);
    const QByteArray guid = first->GetGUIDString().toLatin1();
    const QByteArray good = SaveBytes(*panel);
    // The panel is loaded once from its own file, so "before" is the form a load produces.
    // Comparing after the failed load is then like for like.
    LoadBytes(*panel, good);
    const QByteArray before = SaveBytes(*panel);
    QByteArray bad = good;
    ASSERT_TRUE(bad.contains("image=\"" + guid + "\""));
    // Only the GUID of the first image is replaced with text that cannot be read as a GUID.
    bad.replace("image=\"" + guid + "\"", "image=\"{not a GUID}\"");
    EXPECT_THROW(LoadBytes(*panel, bad), EConvertError);
    EXPECT_EQ(SaveBytes(*panel), before);
}

TEST_F(TunerApplets, DorodavTunersHaveTheirButtonsFirmwareAndPreview) {
    TZDMObjectClass tuner = ClassNamed("TDorodavTunerApplet");
    TZDMObjectClass pnd = ClassNamed("TDorodavTunerPNDApplet");
    ASSERT_NE(tuner, nullptr);
    ASSERT_NE(pnd, nullptr);
    const TButtonClasses buttons = PluginClass(tuner)->GetButtonClasses();
    // The colour-keypad tuner provides 29 button classes, all in DorodavTunerClassGroup, with
    // ClassIDs 1..29 in order. The display-keypad tuner provides none.
    ASSERT_EQ(buttons.size(), 29);
    for (int i = 0; i < int(buttons.size()); ++i) {
        EXPECT_EQ(buttons[i].Group, DorodavTunerClassGroup);
        EXPECT_EQ(buttons[i].ClassID, i + 1);
    }
    EXPECT_TRUE(PluginClass(pnd)->GetButtonClasses().empty());
    EXPECT_STREQ(PluginClass(pnd)->GetPropertyFrameClass()->className(), "TFrameTunerPNDAppProperties");
    EXPECT_STREQ(PluginClass(tuner)->GetPropertyFrameClass()->className(), "TFrameDorodavTunerAppProperties");

    // The applet is created without an owner and is held by the unique_ptr.
    std::unique_ptr<TZDMObject> object(tuner->Create(nullptr));
    auto* applet = qobject_cast<TTouchPanelApplet*>(object.get());
    ASSERT_NE(applet, nullptr);
    // The colour keypad's test: firmware 3 and later of type 1 or 3.
    EXPECT_TRUE(applet->IsFirmwardIncompatible(2, 9, 1));
    EXPECT_FALSE(applet->IsFirmwardIncompatible(3, 9, 1));
    EXPECT_TRUE(applet->IsFirmwardIncompatible(4, 0, 2));

    QImage sheet(220, 80, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    {
        QPainter painter(&sheet);
        // The font is fixed at 12 pixels so that the two text lines fall into the row bands
        // checked below.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        applet->DrawGenericImage(nullptr, painter, QRect(10, 10, 200, 60), true);
    }
    sheet.save(QStringLiteral(TAVEX_SHOT_DIR "/dorodav-tuner-preview.png"));
    // The two lines are drawn below each other, starting 3 pixels inside the rectangle.
    auto darkRows = [&](int From, int To) {
        int rows = 0;
        for (int y = From; y < To; ++y)
            for (int x = 13; x < 120; ++x)
                if (qGray(sheet.pixel(x, y)) < 100) {
                    ++rows;
                    break;
                }
        return rows;
    };
    // Each band, 13..27 and 28..43, must hold more than 4 dark rows, which shows two separate
    // lines of text.
    EXPECT_GT(darkRows(13, 28), 4);
    EXPECT_GT(darkRows(28, 44), 4);
}
