// Damaged panel files: a number that is no number or lies outside its
// field's range is refused with the element, its line and the file named, and
// the open document stays as it was; duplicate GUIDs and references to
// objects missing from the file load with one warning; pictures whose data
// does not decode load with one warning and are saved back unchanged.
#include "tests/panelkit/PanelFixture.h"

#include "model/CommandValues.h"
#include "model/IRDatabase.h"
#include "model/Utils.h"
#include "panelkit/PanelXml.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <string>

namespace {

// Builds the configuration kinds that the rows name and empty ones of the same class to load
// damaged files into.
class DamagedPanelFile : public PanelFixture {
protected:
    // The configuration whose file a row damages.
    std::unique_ptr<TTouchPanel> Make(const QString& kind) {
        // "display keypad" and "web app" have their own makers; any other kind gets MakePanel plus
        // its resources.
        if (kind == QLatin1String("display keypad")) return MakePND();
        if (kind == QLatin1String("web app")) return MakeWebApp();
        std::unique_ptr<TTouchPanel> panel = MakePanel();
        AddResources(*panel);
        return panel;
    }
    // Creates a new configuration through the class descriptor of like, owned by the caller;
    // qobject_cast gives null if the created object is not a TTouchPanel.
    static std::unique_ptr<TTouchPanel> Empty(const TTouchPanel& like) {
        return std::unique_ptr<TTouchPanel>(qobject_cast<TTouchPanel*>(like.GetClass()->Create(nullptr)));
    }
};

// The first match of Pattern in Bytes with its captured value replaced by
// Value; Line gets the line of the match.
QByteArray Damage(const QByteArray& Bytes, const QString& Pattern, const QByteArray& Value, int& Line) {
    // Only the first match is changed. An empty result means no match, which callers assert
    // against.
    const QString text = QString::fromUtf8(Bytes);
    const QRegularExpressionMatch m = QRegularExpression(Pattern).match(text);
    if (!m.hasMatch()) return {};
    Line = int(text.left(m.capturedStart(0)).count(QLatin1Char('\n'))) + 1;
    QString damaged = text;
    // Replaces only capture group 1, so the surrounding tag or attribute stays intact; Value may
    // be empty.
    damaged.replace(m.capturedStart(1), m.capturedLength(1), QString::fromUtf8(Value));
    return damaged.toUtf8();
}

} // namespace

// Every row gets five damages to one numeric field. Each must throw a message that names the file,
// the field and the line, and must leave a document with unsaved changes exactly as it was.
TEST_F(DamagedPanelFile, ADamagedNumberIsRefusedNamingItsElementAndTheOpenDocumentStays) {
    struct Row {
        const char* kind;
        const char* name;    // the element or attribute the message names
        const char* pattern; // the value to damage, captured
        const char* above;
        const char* below;
    };
    // The last two columns are one value above and one value below the field's range.
    const Row rows[] = {
        {"colour keypad", "brightness", "<brightness>([^<]*)<", "101", "4"},
        {"colour keypad", "char_subsets", "<char_subsets>([^<]*)<", "32768", "-1"},
        {"colour keypad", "transparency_mode", "<transparency_mode>([^<]*)<", "3", "-1"},
        {"colour keypad", "transparent_colour", "<transparent_colour>([^<]*)<", "16777216", "-1"},
        {"colour keypad", "alignment", "<alignment>([^<]*)<", "99999999999", "-1"},
        {"colour keypad", "ip_port", "<ip_port>([^<]*)<", "65536", "-1"},
        {"colour keypad", "separation", "<separation>([^<]*)<", "128", "-129"},
        {"colour keypad", "index", "<flag index=\"([^\"]*)\"", "32", "-1"},
        {"display keypad", "dim_time", "<dim_time>([^<]*)<", "1000", "9"},
        {"display keypad", "default_zone", "<default_zone>([^<]*)<", "96", "-2"},
        {"display keypad", "zone_type", "<zone_type>([^<]*)<", "2", "-1"},
        {"display keypad", "tavex_command", "<tavex_command>([^<]*)<", "256", "-1"},
        {"web app", "source", "<source>([^<]*)<", "99", "-1"},
        {"web app", "ir_outputs", "<ir_outputs>([^<]*)<", "1024", "-1"},
        {"web app", "link", "<link>([^<]*)<", "40", "-1"},
    };
    for (const Row& row : rows) {
        const QString kind = QString::fromLatin1(row.kind);
        std::unique_ptr<TTouchPanel> source = Make(kind);
        const QByteArray file = SaveBytes(*source);
        // The open document: another configuration of that type, changed since its save.
        std::unique_ptr<TTouchPanel> open = Empty(*source);
        LoadBytes(*open, file);
        // The new font is the unsaved change: it is in before but not in the damaged file.
        open->AddNewFont()->SetNameField(QStringLiteral("Unsaved"));
        ASSERT_TRUE(open->NeedsSaving());
        const QByteArray before = SaveBytes(*open);
        const QString quoted = QStringLiteral("\"%1\"").arg(QString::fromLatin1(row.name));
        // Three non-numbers (letters, trailing junk, empty text) and the row's two out-of-range
        // values. The range message is matched only up to "(" because the range text differs by
        // field.
        const struct {
            const char* value;
            QString expected;
        } damages[] = {
            {"abc", QStringLiteral("'abc' is not a valid integer value for ") + quoted},
            {"12x", QStringLiteral("'12x' is not a valid integer value for ") + quoted},
            {"", QStringLiteral("'' is not a valid integer value for ") + quoted},
            {row.above, QStringLiteral("'%1' is out of range for %2 (").arg(QString::fromLatin1(row.above), quoted)},
            {row.below, QStringLiteral("'%1' is out of range for %2 (").arg(QString::fromLatin1(row.below), quoted)},
        };
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(row.kind) + " " + row.name + " = '" + d.value + "'");
            int line = 0;
            // Damages the file as saved from source, not before, so the damaged file differs from
            // the open document.
            const QByteArray damaged = Damage(file, QString::fromLatin1(row.pattern), d.value, line);
            ASSERT_FALSE(damaged.isEmpty()) << "the file holds no " << row.name;
            mBoxes->Clear();
            try {
                // LoadBytes names the file test.keycfg, which is the prefix the message must start
                // with; the message must end with the line that Damage counted.
                LoadBytes(*open, damaged);
                ADD_FAILURE() << "loaded";
            } catch (const EConvertError& e) {
                const QString message = e.Message();
                EXPECT_TRUE(message.startsWith(QStringLiteral("Error loading test.keycfg\r\n\r\n"))) << e.what();
                EXPECT_TRUE(message.contains(d.expected)) << e.what();
                EXPECT_TRUE(message.endsWith(QStringLiteral(" in line %1").arg(line))) << e.what();
            }
            // A refused load is reported only by the exception: the document is unchanged, still
            // needs saving, and no box is shown.
            EXPECT_EQ(SaveBytes(*open), before);
            EXPECT_TRUE(open->NeedsSaving());
            EXPECT_TRUE(mBoxes->Boxes().empty());
        }
    }
}

// A button class's group that is no number or lies outside the groups is
// refused naming the attribute, its element and line and the file, in a
// configuration and in a command library alike.
TEST_F(DamagedPanelFile, AButtonClassGroupIsRefusedNamingItsElementAndLine) {
    // One button with a class of SystemClassGroup, so the saved file holds a class element with a
    // group attribute to damage.
    TPNC_2_8 panel;
    {
        TUndoSuspension suspension;
        panel.Init();
        auto* page = qobject_cast<TTouchPanelPage*>(panel.GetPage(0));
        ASSERT_NE(page, nullptr);
        page->AddNewButton()->SetButtonClass(TButtonClass(SystemClassGroup, 3));
    }
    const QByteArray configuration = SaveBytes(panel);
    const QByteArray library = "<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make name=\"Acme\">\r\n\t\t"
                               "<model name=\"TV\">\r\n\t\t\t<ir_stream name=\"Power\">\r\n\t\t\t\t"
                               "<button_classes>\r\n\t\t\t\t\t<class group=\"4\">3</class></button_classes>"
                               "</ir_stream></model></make></ir_database>\r\n";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* value;
        const char* expected;
    } values[] = {
        {"abc", "'abc' is not a valid integer value for \"group\" in <class>"},
        {"31", "'31' is out of range for \"group\" (0 to 30) in <class>"},
        {"-1", "'-1' is out of range for \"group\" (0 to 30) in <class>"},
    };
    for (const bool isLibrary : {false, true}) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(isLibrary ? "library" : "configuration") + ", group " + v.value);
            int line = 0;
            const QByteArray damaged = Damage(isLibrary ? library : configuration,
                                              QStringLiteral("<class group=\"([^\"]*)\""), v.value, line);
            ASSERT_FALSE(damaged.isEmpty()) << "no button class in the file";
            QString message;
            // The library is read from disk by TIRDB, so its message names this path, while the
            // configuration is loaded from bytes as test.keycfg.
            const QString path = dir.filePath(QStringLiteral("Damaged.zdmdb"));
            try {
                if (isLibrary) {
                    QFile file(path);
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                    ASSERT_EQ(file.write(damaged), damaged.size());
                    file.close();
                    TIRDB db(path, false);
                } else {
                    TPNC_2_8 loaded;
                    LoadBytes(loaded, damaged);
                }
                ADD_FAILURE() << "loaded";
            } catch (const EConvertError& e) {
                message = e.Message();
            }
            EXPECT_TRUE(message.contains(QString::fromUtf8(v.expected))) << message.toStdString();
            EXPECT_TRUE(message.endsWith(QStringLiteral(" in line %1").arg(line))) << message.toStdString();
            // Both name the file.
            EXPECT_TRUE(message.startsWith(QStringLiteral("Error loading %1\r\n\r\n")
                                               .arg(isLibrary ? path : QStringLiteral("test.keycfg"))))
                << message.toStdString();
        }
    }
}

// ReadInt trims blanks and accepts one leading sign and leading zeros; embedded blanks, a lone or
// doubled sign, hex and non-ASCII digits are refused. Text that is a valid integer but too large
// reports "out of range", not "invalid".
TEST_F(DamagedPanelFile, NumbersInEveryFormTheReaderTakesReadTheSameAndOthersAreRefused) {
    const int min = std::numeric_limits<int>::min(), max = std::numeric_limits<int>::max();
    const struct {
        const char* text;
        int lo, hi;
        int value;           // when read
        const char* refusal; // else: the start of the message
    } rows[] = {
        {"7", 0, 15, 7, nullptr},
        {" +7 ", 0, 15, 7, nullptr},
        {"\t-12\r\n", -20, 0, -12, nullptr},
        {"0012", 0, 15, 12, nullptr},
        {"-0", 0, 15, 0, nullptr},
        {"2147483647", min, max, max, nullptr},
        {"-2147483648", min, max, min, nullptr},
        {"000000000000000000000000015", 0, 15, 15, nullptr},
        {"16", 0, 15, 0, "'16' is out of range for \"v\" (0 to 15)"},
        {"-1", 0, 15, 0, "'-1' is out of range"},
        {"2147483648", min, max, 0, "'2147483648' is out of range"},
        {"1234567890123456789", min, max, 0, "'1234567890123456789' is out of range"},
        {"99999999999999999999", min, max, 0, "'99999999999999999999' is out of range"},
        {"1 2", 0, 15, 0, "'1 2' is not a valid integer value"},
        {"+", 0, 15, 0, "'+' is not a valid integer value"},
        {"--1", 0, 15, 0, "'--1' is not a valid integer value"},
        {"0x1", 0, 15, 0, "'0x1' is not a valid integer value"},
        {"\xd9\xa1", 0, 15, 0, "is not a valid integer value"}, // an Arabic-Indic digit
        {"1\xc2\xa0", 0, 15, 1, nullptr},                        // a no-break space is a blank too
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        pugi::xml_document doc;
        pugi::xml_node v = doc.append_child("v");
        v.append_child(pugi::node_pcdata).set_value(row.text);
        if (!row.refusal) {
            // A value that reads needs no refusal check, hence the continue.
            EXPECT_EQ(panelxml::ReadInt(v, row.lo, row.hi), row.value);
            continue;
        }
        try {
            panelxml::ReadInt(v, row.lo, row.hi);
            ADD_FAILURE() << "read";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(row.refusal))) << e.what();
        }
    }
}

// For a file loaded from disk, the whole message is fixed: the path, the value, the field and the
// line.
TEST_F(DamagedPanelFile, AFileReadFromDiskNamesItsPathAndTheLine) {
    std::unique_ptr<TTouchPanel> source = Make(QStringLiteral("display keypad"));
    int line = 0;
    const QByteArray damaged =
        Damage(SaveBytes(*source), QStringLiteral("<dim_brightness>([^<]*)<"), "\t12 ", line);
    // The element must lie past the first lines, so the line number in the message is a real
    // check.
    ASSERT_GT(line, 2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.keycfg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(damaged).replace("\t12 ", "1e2"));
    file.close();
    pugi::xml_document document;
    // LoadXMLDocument parses the file first; FileLoad receives the path only to name it in the
    // message.
    ASSERT_TRUE(LoadXMLDocument(document, path).Ok);
    TPND open;
    try {
        open.FileLoad(document, path);
        ADD_FAILURE() << "loaded";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error loading %1\r\n\r\n'1e2' is not a valid integer value for "
                                              "\"dim_brightness\" in line %2")
                                   .arg(path)
                                   .arg(line));
    }
    // Blanks around a number in range are no damage.
    LoadBytes(open, damaged);
    EXPECT_EQ(open.GetPNDSettings()->GetDimBrightness(), 12);
}

TEST_F(DamagedPanelFile, GalleryObjectsRefuseTheSameWayAndNumbersWithinRangeStillRead) {
    // A gallery reads its objects' elements one by one, as here.
    const QByteArray gallery = "<?xml version='1.0'?>\r\n<gallery>\r\n\t<text_image type=\"text\">\r\n"
                               "\t\t<text>Hi</text>\r\n\t\t<alignment>%1</alignment>\r\n"
                               "\t\t<width_enlargement>4</width_enlargement>\r\n\t</text_image>\r\n</gallery>\r\n";
    const struct {
        const char* value;
        const char* expected; // empty: reads
    } cases[] = {
        {"260", ""},
        {" 4 ", ""},
        {"four", "'four' is not a valid integer value for \"alignment\" in line 5"},
        {"131072", "'131072' is out of range for \"alignment\" (0 to 131071) in line 5"},
        {"0x10", "'0x10' is not a valid integer value for \"alignment\" in line 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        pugi::xml_document document;
        ASSERT_TRUE(ParseXMLDocument(document, QString::fromLatin1(gallery).arg(QLatin1String(c.value)).toUtf8()).Ok);
        TTouchPanelTextImage image;
        TGUIDReferences refs;
        const pugi::xml_node element = document.document_element().first_child();
        if (!*c.expected) {
            image.Load(element, refs);
            // The expectation trims the text the same way the reader does, so " 4 " is compared as
            // 4.
            EXPECT_EQ(image.GetAlignment(), QByteArray(c.value).trimmed().toUInt());
            EXPECT_EQ(image.GetWidthEnlargement(), 4);
            continue;
        }
        try {
            image.Load(element, refs);
            ADD_FAILURE() << "loaded";
        } catch (const EConvertError& e) {
            // Compared whole, which shows there is no file prefix here.
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.expected));
        }
    }
    // An element made in memory has no line to name.
    pugi::xml_document made;
    pugi::xml_node e = made.append_child("alignment");
    e.append_child(pugi::node_pcdata).set_value("x");
    EXPECT_EQ(XMLElementLine(e), 0);
    EXPECT_THROW(panelxml::ReadInt(e, 0, 1), EConvertError);
}

TEST_F(DamagedPanelFile, DuplicateGUIDsAndMissingReferencesLoadWithOneWarning) {
    std::unique_ptr<TTouchPanel> source = MakePanel();
    QByteArray file = SaveBytes(*source);
    // The partner applet takes the tuner applet's GUID; the second device's
    // GUID is gone from the file, so the tuner applet's reference to it leads nowhere.
    TTouchPanelApplet* tuner = source->GetApplet(0);
    TTouchPanelApplet* partner = source->GetApplet(1);
    TTouchPanelDevice* player = source->GetDevice(1);
    ASSERT_EQ(tuner->GetName(), QStringLiteral("Tuner applet"));
    // Replaces every occurrence of the partner's GUID, references included, so the tuner's
    // reference to its partner now leads back to the tuner itself.
    file.replace(partner->GetGUIDString().toUtf8(), tuner->GetGUIDString().toUtf8());
    // Only the player's own guid attribute changes, so references that still hold its old GUID
    // have no target.
    file.replace("guid=\"" + player->GetGUIDString().toUtf8() + "\"",
                 "guid=\"{0BADF00D-0000-4000-8000-000000000000}\"");

    TPNC_2_8 loaded;
    LoadBytes(loaded, file);
    // Duplicates are kept, so all three applets still load.
    EXPECT_EQ(loaded.GetAppletCount(), 3);
    EXPECT_EQ(loaded.GetDuplicateGUIDs(),
              QStringList{tuner->GetGUIDString().toUpper() + QStringLiteral(": Tuner applet, Partner applet")});
    EXPECT_EQ(loaded.GetDroppedReferences(), QStringList{QStringLiteral("Tuner applet")});
    // One warning for both, after the box of the missing plug-in.
    ASSERT_EQ(mBoxes->Boxes().size(), 2u);
    const auto& box = mBoxes->Boxes()[1];
    EXPECT_EQ(box.caption, QStringLiteral("Damaged configuration"));
    EXPECT_TRUE(box.text.contains(QStringLiteral("test.keycfg is damaged"))) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains(tuner->GetGUIDString().toUpper() + QStringLiteral(": Tuner applet, Partner applet")));
    EXPECT_TRUE(box.text.contains(QStringLiteral("were dropped:\r\nTuner applet"))) << box.text.toStdString();

    // The references lead to the first object of the GUID; the other one
    // gets a GUID of its own, so the file the next save writes loads without a word.
    EXPECT_EQ(qobject_cast<TTestApplet*>(loaded.GetApplet(0))->GetPartner().Get(), loaded.GetApplet(0));
    EXPECT_EQ(loaded.GetApplet(0)->GetGUIDString(), tuner->GetGUIDString());
    // The later duplicate gets a new GUID, so the next save writes no duplicate.
    EXPECT_NE(loaded.GetApplet(1)->GetGUID(), tuner->GetGUID());
    mBoxes->Clear();
    TPNC_2_8 again;
    LoadBytes(again, SaveBytes(loaded));
    EXPECT_EQ(mBoxes->Boxes().size(), 1u); // the missing plug-in only
    EXPECT_TRUE(again.GetDroppedReferences().isEmpty());
    EXPECT_TRUE(again.GetDuplicateGUIDs().isEmpty());
}

// Objects read without a GUID (none, an empty one, all zeros) get a fresh one
// of their own; the others keep the GUIDs read.
TEST_F(DamagedPanelFile, ObjectsReadWithoutAGUIDGetAFreshOne) {
    std::unique_ptr<TTouchPanel> source = MakePanel();
    QByteArray file = SaveBytes(*source);
    QList<TTouchPanelStoredObject*> objects;
    // Objects are collected in ForEachStoredObject order; the first three lose their GUID in three
    // ways: removed, empty, all zeros.
    source->ForEachStoredObject([&](TTouchPanelStoredObject* o) { objects.append(o); });
    ASSERT_GE(objects.size(), 4);
    const QByteArray replacements[] = {"", "guid=\"\"", "guid=\"{00000000-0000-0000-0000-000000000000}\""};
    QList<QUuid> damaged;
    for (int i = 0; i < 3; ++i) {
        const QByteArray attribute = "guid=\"" + objects[i]->GetGUIDString().toUtf8() + "\"";
        // The attribute must occur exactly once, so the replacement touches only that object's own
        // guid and not a reference.
        ASSERT_EQ(file.count(attribute), 1) << attribute.constData();
        file.replace(attribute, replacements[i]);
        damaged.append(objects[i]->GetGUID());
    }

    TPNC_2_8 loaded;
    LoadBytes(loaded, file);
    QSet<QUuid> seen;
    int kept = 0;
    // Every object needs a GUID that is not null, not repeated and not one of the removed ones;
    // objects whose GUID source still knows count as kept.
    loaded.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        EXPECT_FALSE(o->GetGUID().isNull()) << o->GetName().toStdString();
        EXPECT_FALSE(seen.contains(o->GetGUID())) << o->GetName().toStdString();
        EXPECT_FALSE(damaged.contains(o->GetGUID())) << o->GetName().toStdString();
        seen.insert(o->GetGUID());
        if (source->FindByGUID(o->GetGUID())) ++kept;
    });
    EXPECT_EQ(seen.size(), objects.size());
    // Only the three damaged objects changed their GUID.
    EXPECT_EQ(kept, objects.size() - 3);
}

// Three pictures are damaged in different ways: data that is not Base64, a PNG cut short, and a
// class name the reader does not take. They cost one warning, and their text is saved back exactly
// as read.
TEST_F(DamagedPanelFile, UndecodablePicturesWarnOnceAndAreSavedBackUnchanged) {
    TPNC_2_8 source;
    {
        TUndoSuspension suspension;
        int shade = 0;
        for (const char* name : {"Good", "Not Base64", "Cut PNG", "Unknown class"}) {
            TTouchPanelImage* image = source.AddNewImage();
            image->SetNameField(QString::fromLatin1(name));
            // shade gives blue values 30, 70, 110 and 150, so the four encoded pictures differ and
            // indexOf below finds each one's own text.
            image->SetGraphic(SolidImage(4, 3, qRgb(10, 200, 30 + 40 * shade++)), gcPNG);
        }
    }
    QByteArray file = SaveBytes(source);
    const QRegularExpression picture(QStringLiteral("<picture>([^<]*)</picture>"));
    QStringList stored;
    // Each picture is stored as a class name, '=', then Base64 data.
    for (const QRegularExpressionMatch& m : picture.globalMatch(QString::fromUtf8(file))) stored << m.captured(1);
    ASSERT_EQ(stored.size(), 4);
    const QString good = stored[0];
    const QString notBase64 = QStringLiteral("TPNGObject=iVBORw0KGgo*not*base64!");
    QByteArray png;
    ASSERT_TRUE(Base64Decode(good.mid(good.indexOf(QLatin1Char('=')) + 1).toLatin1(), png));
    // Valid Base64 holding only the first 20 bytes of the PNG.
    const QString cut = QStringLiteral("TPNGObject=") + QString::fromLatin1(Base64Encode(png.left(20)));
    // The good data under an unknown class name.
    const QString unknown = QStringLiteral("TWebPImage=") + good.mid(good.indexOf(QLatin1Char('=')) + 1);
    QString text = QString::fromUtf8(file);
    // Replaces by position so that each damage hits its own image, in name order.
    text.replace(text.indexOf(stored[1]), stored[1].size(), notBase64);
    text.replace(text.indexOf(stored[2]), stored[2].size(), cut);
    text.replace(text.indexOf(stored[3]), stored[3].size(), unknown);
    file = text.toUtf8();

    TPNC_2_8 loaded;
    LoadBytes(loaded, file);
    ASSERT_EQ(mBoxes->Boxes().size(), 1u);
    EXPECT_EQ(mBoxes->Boxes()[0].caption, QStringLiteral("Damaged pictures"));
    // The warning lists the three damaged names in order and leaves out the good one.
    EXPECT_TRUE(mBoxes->Boxes()[0].text.endsWith(QStringLiteral(":\r\n\r\nNot Base64\r\nCut PNG\r\nUnknown class")))
        << mBoxes->Boxes()[0].text.toStdString();
    EXPECT_FALSE(mBoxes->Boxes()[0].text.contains(QStringLiteral("Good")));
    EXPECT_FALSE(loaded.GetImage(0)->GetGraphic().isNull());
    // Nothing the file held is lost or changed by the next save.
    EXPECT_EQ(SaveBytes(loaded), file);

    // A picture put in place of a damaged one is saved as it is.
    loaded.GetImage(1)->SetGraphic(SolidImage(2, 2, qRgb(1, 2, 3)), gcPNG);
    EXPECT_FALSE(SaveBytes(loaded).contains(notBase64.toUtf8()));
    EXPECT_EQ(loaded.GetUnreadablePictures(), (QStringList{QStringLiteral("Cut PNG"), QStringLiteral("Unknown class")}));
}
