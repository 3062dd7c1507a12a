// Opening a command library checks every command of the file but creates a
// model's commands only when they are first used. These tests hold that this
// is invisible: the same errors as reading every command, the same commands,
// no change, report or undo entry from creating them, and edits that behave as
// on a model read in full.
#include "IRLibraryTestSupport.h"
#include "ModelTestSupport.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/MessageBox.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using irlibtest::ReadFile;
using irlibtest::WriteFile;

QByteArray Library(const QByteArray& makes) {
    return "<?xml version='1.0'?>\r\n<ir_database>" + makes + "</ir_database>\r\n";
}

// The error message reading `run` ends with, or nothing when it succeeds.
template <class F> std::optional<QString> ErrorOf(F&& run) {
    try {
        run();
    } catch (const ETavexError& e) {
        return e.Message();
    }
    return std::nullopt;
}

// What a command list read in full makes of `commands`: the error, or the
// list written back. Checking the commands alone gives the same error.
std::optional<QString> EagerError(const QByteArray& commands, QByteArray* saved = nullptr) {
    pugi::xml_document doc;
    // On the second line, as in the library files below: refusals name it.
    const QByteArray text = "\n<model>" + commands + "</model>";
    EXPECT_TRUE(doc.load_buffer(text.constData(), size_t(text.size())));
    TCommandObjectList list;
    auto error = ErrorOf([&] { list.Load(doc.document_element(), false); });
    EXPECT_EQ(ErrorOf([&] { TCommandObjectList::CheckCommands(doc.document_element()); }), error);
    if (!error && saved) {
        pugi::xml_document out;
        list.Save(out.append_child("model"), false);
        std::ostringstream stream;
        out.save(stream, "", pugi::format_raw);
        *saved = QByteArray::fromStdString(stream.str());
    }
    return error;
}

// Error as opening the library file Path refuses it: after the file's name.
std::optional<QString> InFile(const QString& Path, const std::optional<QString>& Error) {
    if (!Error) return Error;
    return QStringLiteral("Error loading %1\r\n\r\n%2").arg(Path, *Error);
}

class IRLibraryLoadTest : public UndoOnTest {
protected:
    QString Path(const QString& name) const { return mDir.filePath(name); }
    void TearDown() override {
        for (const platform::MessageBoxRequest& box : mBoxes.Boxes())
            ADD_FAILURE() << "message box: " << box.text.toStdString();
        UndoOnTest::TearDown();
    }
    QTemporaryDir mDir;
    platform::RecordingAnswerer mBoxes;
};

} // namespace

// A table of command elements, bad and awkward: checking at open time must
// raise exactly what reading the command raises (after the file's name), and
// accept what it accepts.
TEST_F(IRLibraryLoadTest, OpeningFailsExactlyWhereReadingEveryCommandFails) {
    const char* const cases[] = {
        // Values out of range or unreadable.
        "<ir_stream><modulation_period>70000</modulation_period></ir_stream>",
        "<ir_stream><format>9</format></ir_stream>",
        "<ir_stream><period_lengths>1,2,x</period_lengths></ir_stream>",
        "<ir_stream><period_lengths>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15</period_lengths></ir_stream>",
        "<ir_stream><period_lengths>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,9999999999</period_lengths></"
        "ir_stream>",
        "<ir_stream><repeat>300</repeat></ir_stream>",
        "<ir_stream guid=\"{not-a-guid}\"/>",
        "<rs232_command><stopbits>stop_bits_3</stopbits><data>41</data></rs232_command>",
        "<rs232_command><parity>odd</parity><data>41</data></rs232_command>",
        "<rs232_command><baud_rate>99999999999</baud_rate><data>41</data></rs232_command>",
        "<rs232_command><use_hex>maybe</use_hex><data>41</data></rs232_command>",
        "<ip_command><port>70000</port><data>41</data></ip_command>",
        "<ip_command><ip_protocol>SCTP</ip_protocol><data>41</data></ip_command>",
        "<ip_command><binary>x</binary><data>41</data></ip_command>",
        "<ip_command><auto_repeat>256</auto_repeat><data>41</data></ip_command>",
        "<ir_stream><button_classes><class group=\"99\">1</class></button_classes></ir_stream>",
        // The same values in every shape of text content.
        "<ir_stream><repeat><![CDATA[300]]></repeat></ir_stream>",
        "<ip_command><port>70000<note/></port><data>41</data></ip_command>",
        "<ir_stream><button_classes><class group=\"1\">700</class></button_classes></ir_stream>",
        // Accepted, through the slower readers for anything unusual.
        "<ir_stream><modulation_period> 272 </modulation_period><format>1</format>"
        "<period_lengths> $10, 0x20,3,4,5,6,7,8,9,10,11,12,13,14,15,16</period_lengths>"
        "<period_id_pairs>01,0E</period_id_pairs></ir_stream>",
        "<ir_stream><modulation_period>272</modulation_period>"
        "<period_lengths>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,x</period_lengths>"
        "<period_id_pairs>01,0E</period_id_pairs></ir_stream>",
        "<rs232_command><use_hex>True</use_hex><parity>PARITY_EVEN</parity><baud_rate></baud_rate>"
        "<data>4142</data></rs232_command>",
        "<ip_command guid=\"{11111111-2222-3333-4444-555555555555}\"><ip_protocol>udp_ip</ip_protocol>"
        "<port>+80</port><data>41</data><unknown>x</unknown></ip_command>",
        "<keypad><port>70000</port></keypad>",
        "<ip_command><port><![CDATA[80]]></port><data>41<!--note-->42</data>"
        "<auto_repeat><note/>300</auto_repeat></ip_command>",
        "<rs232_command><parity><![CDATA[PARITY_EVEN]]>x</parity><data><![CDATA[4142]]></data>"
        "<button_classes><class group=\"1\"><![CDATA[7]]></class><class group=\"1\">8<!--n-->9</class>"
        "</button_classes></rs232_command>",
    };
    constexpr size_t BadCases = 19;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const char* command = cases[i];
        SCOPED_TRACE(command);
        QByteArray eagerSaved;
        const std::optional<QString> eager = EagerError(command, &eagerSaved);
        EXPECT_EQ(eager.has_value(), i < BadCases);

        // The command sits in the second make's second model, after good ones.
        const QByteArray file = Library(
            "<make name=\"A\"><model name=\"A1\"><ir_stream><format>1</format></ir_stream></model></make>"
            "<make name=\"B\"><model name=\"B1\"/><model name=\"B2\">" +
            QByteArray(command) + "</model></make>");
        const QString path = Path(QStringLiteral("Case.zdmdb"));
        WriteFile(path, file);
        std::unique_ptr<TIRDB> db;
        const std::optional<QString> opened = ErrorOf([&] { db = std::make_unique<TIRDB>(path, false); });
        EXPECT_EQ(opened, InFile(path, eager));
        EXPECT_EQ(ReadFile(path), file);
        if (eager || !db) continue;

        // Accepted: the model's commands are those reading gives.
        TModel* model = db->GetMake(1)->GetModel(1);
        pugi::xml_document out;
        model->TCommandObjectList::Save(out.append_child("model"), false);
        std::ostringstream stream;
        out.save(stream, "", pugi::format_raw);
        EXPECT_EQ(QByteArray::fromStdString(stream.str()), eagerSaved);
    }
}

// The first bad command of the file in reading order is the one reported:
// models are read in document order, a model's own commands before the models
// nested anywhere inside it.
TEST_F(IRLibraryLoadTest, NestedModelsAreFoundAndCheckedInReadingOrder) {
    const QString path = Path(QStringLiteral("Nested.zdmdb"));
    const QByteArray nestedInCommand =
        "<ir_stream name=\"Outer\"><format>1</format><note><model name=\"N1\">"
        "<ir_stream><repeat>300</repeat></ir_stream></model></note></ir_stream>";
    WriteFile(path, Library("<make name=\"A\"><model name=\"M1\">" + nestedInCommand +
                            "<rs232_command><parity>odd</parity></rs232_command></model></make>"));
    const std::optional<QString> error = ErrorOf([&] { TIRDB db(path, false); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("odd"))) << error->toStdString(); // M1's own command first

    WriteFile(path, Library("<make name=\"A\"><model name=\"M1\">" + nestedInCommand +
                            "</model><group><model name=\"M2\"><model name=\"N2\"/></model></group></make>"));
    const std::optional<QString> nestedError = ErrorOf([&] { TIRDB db(path, false); });
    ASSERT_TRUE(nestedError);
    EXPECT_TRUE(nestedError->contains(QStringLiteral("300"))) << nestedError->toStdString();

    WriteFile(path,
              Library("<make name=\"A\"><model name=\"M1\"><ir_stream name=\"Outer\"><format>1</format>"
                      "<note><model name=\"N1\"><ir_stream name=\"Inner\"><format>1</format></ir_stream>"
                      "</model></note></ir_stream></model><group><model name=\"M2\"><model name=\"N2\"/>"
                      "</model></group></make>"));
    TIRDB db(path, false);
    TMake* make = db.GetMake(0);
    QStringList names;
    for (int i = 0; i < make->GetModelCount(); ++i)
        names << make->GetModel(i)->GetName() + ":" + QString::number(make->GetModel(i)->GetCommandCount());
    EXPECT_EQ(names.join(' '), "M1:1 N1:1 M2:0 N2:0");
    EXPECT_EQ(make->GetModel(1)->GetCommand(0)->GetName(), "Inner");
}

// A large library has its makes checked on several threads at once. The
// result is that of checking them in file order: every make and model in
// order, and of several bad makes the first one's error, whichever thread
// meets its bad command first.
TEST_F(IRLibraryLoadTest, LargeLibrariesCheckedAtOnceFailAtTheFirstBadMake) {
    constexpr int Makes = 60, CommandsPerMake = 30;
    // A make whose last command repeats Repeat times (over 255 is an error
    // naming the value).
    const auto make = [](int index, int repeat) {
        QByteArray text = "<make name=\"Make " + QByteArray::number(index) + "\"><model name=\"Model " +
                          QByteArray::number(index) + "\">";
        for (int c = 0; c < CommandsPerMake; ++c)
            text += "<ir_stream name=\"C" + QByteArray::number(c) +
                    "\"><modulation_period>272</modulation_period><format>1</format>"
                    "<period_lengths>1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16</period_lengths>"
                    "<period_id_pairs>01,0E,01,0E,01,0E,01,0E</period_id_pairs><repeat>" +
                    QByteArray::number(c + 1 == CommandsPerMake ? repeat : 1) + "</repeat></ir_stream>";
        return text + "</model></make>";
    };
    struct TCase {
        const char* name;
        std::vector<int> badMakes; // each gets a repeat of 1000 + its index
        int reported;              // the make whose error is raised; -1 for none
    };
    const TCase cases[] = {
        {"all good", {}, -1},
        {"two bad makes", {45, 12}, 12},
        {"bad makes next to each other", {30, 31, 32}, 30},
        {"only the last make bad", {Makes - 1}, Makes - 1},
        {"only the first make bad", {0}, 0},
    };
    const QString path = Path(QStringLiteral("Large.zdmdb"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray makes;
        for (int m = 0; m < Makes; ++m)
            makes += make(m, std::count(c.badMakes.begin(), c.badMakes.end(), m) ? 1000 + m : 1);
        WriteFile(path, Library(makes));
        ASSERT_GE(QFile(path).size(), 256 * 1024); // large enough to be checked on several threads
        std::unique_ptr<TIRDB> db;
        const std::optional<QString> error = ErrorOf([&] { db = std::make_unique<TIRDB>(path, false); });
        if (c.reported >= 0) {
            const std::optional<QString> expected = EagerError(
                "<ir_stream><repeat>" + QByteArray::number(1000 + c.reported) + "</repeat></ir_stream>");
            ASSERT_TRUE(expected);
            EXPECT_EQ(error, InFile(path, expected));
            continue;
        }
        ASSERT_FALSE(error) << error->toStdString();
        ASSERT_EQ(db->GetMakeCount(), Makes);
        for (int m = 0; m < Makes; ++m) {
            const TMake* loaded = db->GetMake(m);
            ASSERT_EQ(loaded->GetName(), QStringLiteral("Make %1").arg(m));
            ASSERT_EQ(loaded->GetModelCount(), 1);
            EXPECT_EQ(loaded->GetModel(0)->GetName(), QStringLiteral("Model %1").arg(m));
        }
        const TModel* last = db->GetMake(Makes - 1)->GetModel(0);
        ASSERT_EQ(last->GetCommandCount(), CommandsPerMake);
        EXPECT_EQ(last->GetCommand(CommandsPerMake - 1)->GetName(),
                  QStringLiteral("C%1").arg(CommandsPerMake - 1));
        EXPECT_FALSE(db->NeedsSaving());
    }
}

// Creating the commands on first use is no change: the library does not need
// saving, nothing is reported and nothing can be undone. Edits afterwards, or
// before first use, behave as on a model read in full.
TEST_F(IRLibraryLoadTest, FirstUseIsNoChangeAndEditsWorkAsBefore) {
    const QString path = Path(QStringLiteral("User.zdmdb"));
    const QByteArray golden = ReadFile(QStringLiteral(TAVEX_IRLIB_TEST_DATA "/User.zdmdb"));
    ASSERT_FALSE(golden.isEmpty());
    WriteFile(path, golden);
    {
        TIRDB db(path, false);
        int reports = 0;
        db.SetOnUpdate([&](TZDMObject*) { ++reports; });
        TModel* m1 = db.GetMake(0)->GetModel(0);
        TModel* tv = db.GetMake(1)->GetModel(0);

        // The file is not read again: its commands were taken when it opened.
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_EQ(m1->GetCommandCount(), 3);
        EXPECT_EQ(m1->GetCommand(2)->GetName(), "Query");
        EXPECT_EQ(m1->GetCommand(2)->GetCategory(), "Alpha - M1");
        EXPECT_EQ(reports, 0);
        EXPECT_FALSE(db.NeedsSaving());
        const auto* lastChange = Undo->Count() ? Undo->LastChange() : nullptr;
        EXPECT_EQ(Undo->Count(), 0) << (lastChange ? typeid(*lastChange).name() : "");

        // A command added to a model not used yet follows the file's commands;
        // undo takes back only the addition.
        auto* added = static_cast<TIRStream*>(tv->AddNewCommandObject(TIRStream::StaticClass()));
        added->SetName(QStringLiteral("Added"));
        EXPECT_TRUE(db.NeedsSaving());
        ASSERT_EQ(tv->GetCommandCount(), 2);
        EXPECT_EQ(tv->GetCommand(0)->GetName(), "Unknown IR-Command");
        EXPECT_EQ(tv->GetCommand(1), added);
        MaintainUndo();
        Undo->Revert();
        ASSERT_EQ(tv->GetCommandCount(), 1);
        EXPECT_EQ(tv->GetCommand(0)->GetName(), "Unknown IR-Command");

        // Saved on destruction: the library as the file had it.
    }
    EXPECT_EQ(ReadFile(path), golden);

    // A model deleted before first use comes back with its commands; one
    // cleared, copied or assigned behaves as a model read in full.
    WriteFile(path, golden);
    TIRDB db(path, false);
    TMake* alpha = db.GetMake(0);
    TModel* m1 = alpha->GetModel(0);
    m1->Delete();
    EXPECT_EQ(alpha->GetModelCount(), 1);
    MaintainUndo();
    Undo->Revert();
    ASSERT_EQ(alpha->GetModelCount(), 2);
    ASSERT_EQ(alpha->GetModel(0)->GetCommandCount(), 3);

    TMake copy;
    copy.Assign(alpha);
    ASSERT_EQ(copy.GetModelCount(), 2);
    EXPECT_EQ(copy.GetModel(0)->GetCommandCount(), 3);
    EXPECT_EQ(copy.GetModel(0)->GetCommand(1)->GetName(), "Input HDMI");

    TModel* tv = db.GetMake(1)->GetModel(0);
    tv->Clear();
    EXPECT_EQ(tv->GetCommandCount(), 0);

    // Identifying a stream looks through every model, used or not.
    TIRDB other(path, false);
    TIRStream probe;
    probe.Assign(copy.GetModel(0)->GetCommand(0));
    probe.SetName(QString());
    ASSERT_TRUE(other.GetNames(&probe));
    EXPECT_EQ(probe.GetName(), "Power");
    EXPECT_EQ(probe.GetCategory(), "Alpha - M1");
}

// The library's own walk over the file takes care of the nesting limit: an
// element one level past it, wherever it lies (among the makes, beside or in
// models, inside a command's value, below the commands of a deep model),
// refuses the file with the same text, line and position as the generic
// loader; one at the limit loads. The limit counts before a bad value found
// earlier in the walk.
TEST_F(IRLibraryLoadTest, NestingLimitHoldsWhereverTheDeepElementLies) {
    const auto nest = [](int n, const QByteArray& inner = QByteArray()) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += "<g>";
        text += inner;
        for (int i = 0; i < n; ++i)
            text += "</g>";
        return text;
    };
    const QByteArray goodModel =
        "<make name=\"A\"><model name=\"M\"><rs232_command name=\"On\"><data>41</data>"
        "</rs232_command></model></make>";
    // Each builds a library whose deepest element lies at `level` (the root
    // element counts 1).
    const struct {
        const char* name;
        QByteArray (*build)(int level, decltype(nest)& nest, const QByteArray& goodModel);
        const char* errorBelowLimit; // what a file at the limit raises, or null when it loads
    } cases[] = {
        {"under another element of the root",
         [](int level, decltype(nest)& nest, const QByteArray& good) {
             return Library(good + "<other>" + nest(level - 2) + "</other>");
         },
         nullptr},
        {"under a make, beside the models",
         [](int level, decltype(nest)& nest, const QByteArray& good) {
             return Library(good + "<make name=\"B\">" + nest(level - 2) + "</make>");
         },
         nullptr},
        {"in a model",
         [](int level, decltype(nest)& nest, const QByteArray& good) {
             return Library(good + "<make name=\"B\"><model name=\"N\">" + nest(level - 3) +
                            "</model></make>");
         },
         nullptr},
        {"in a command's value",
         [](int level, decltype(nest)& nest, const QByteArray& good) {
             return Library(good + "<make name=\"B\"><model name=\"N\"><rs232_command><data>" +
                            nest(level - 5) + "</data></rs232_command></model></make>");
         },
         nullptr},
        {"below the commands of a deep model",
         [](int level, decltype(nest)& nest, const QByteArray& good) {
             return Library(
                 good + "<make name=\"B\">" +
                 nest(level - 5, "<model name=\"N\"><ip_command><port>7</port></ip_command></model>") +
                 "</make>");
         },
         nullptr},
        {"after a bad value",
         [](int level, decltype(nest)& nest, const QByteArray& good) {
             return Library(good +
                            "<make name=\"B\"><model name=\"N\"><ip_command><port>70000</port>"
                            "</ip_command></model>" +
                            nest(level - 2) + "</make>");
         },
         "70000"},
    };
    for (const auto& c : cases) {
        for (const int level : {platform::MaxXMLNesting, platform::MaxXMLNesting + 1}) {
            SCOPED_TRACE(std::string(c.name) + ", deepest level " + std::to_string(level));
            const QString path = Path(QStringLiteral("Deep.zdmdb"));
            const QByteArray bytes = c.build(level, nest, goodModel);
            WriteFile(path, bytes);
            pugi::xml_document generic;
            const TXMLParseResult expected = LoadXMLDocument(generic, path);
            mBoxes.Clear();
            std::unique_ptr<TIRDB> db;
            const std::optional<QString> error = ErrorOf([&] { db = std::make_unique<TIRDB>(path, false); });
            if (level > platform::MaxXMLNesting) {
                ASSERT_FALSE(expected.Ok);
                ASSERT_TRUE(db);
                EXPECT_FALSE(error);
                EXPECT_TRUE(db->LoadFailed());
                EXPECT_EQ(db->GetMakeCount(), 0);
                ASSERT_EQ(mBoxes.Boxes().size(), 1u);
                EXPECT_EQ(mBoxes.Boxes()[0].text,
                          QStringLiteral("Error loading ") + path + QStringLiteral("\r\n\r\n") +
                              expected.Reason + QStringLiteral("\r\nLine: ") +
                              QString::number(expected.Line) + QStringLiteral(", position: ") +
                              QString::number(expected.Position));
            } else {
                ASSERT_TRUE(expected.Ok);
                EXPECT_TRUE(mBoxes.Boxes().empty());
                if (c.errorBelowLimit) {
                    ASSERT_TRUE(error);
                    EXPECT_TRUE(error->contains(QLatin1String(c.errorBelowLimit))) << error->toStdString();
                } else {
                    ASSERT_FALSE(error) << error->toStdString();
                    EXPECT_FALSE(db->LoadFailed());
                    ASSERT_GE(db->GetMakeCount(), 1);
                    EXPECT_EQ(db->GetMake(0)->GetModel(0)->GetCommandCount(), 1);
                }
            }
            mBoxes.Clear();
            db.reset();
            EXPECT_EQ(ReadFile(path), bytes);
        }
    }
}

// Damaged and hostile library files: each is refused without a crash (a box
// for a file that cannot be parsed, an error for a bad value), the file is
// never written back, and a library already open is not touched.
TEST_F(IRLibraryLoadTest, HostileFilesAreRefusedAndTouchNothingElse) {
    const QString otherPath = Path(QStringLiteral("Other.zdmdb"));
    const QByteArray otherFile = Library("<make name=\"Other\"><model name=\"M\"><rs232_command name=\"On\">"
                                         "<data>41</data></rs232_command></model></make>");
    WriteFile(otherPath, otherFile);
    TIRDB other(otherPath, false);
    ASSERT_EQ(other.GetMakeCount(), 1);

    const QByteArray open = "<make name=\"A\"><model name=\"M\">";
    const QByteArray close = "</model></make>";
    QByteArray deep = "<?xml version='1.0'?>\r\n<ir_database>" + open;
    for (int i = 0; i < 100000; ++i)
        deep += "<g>";
    deep += "<model name=\"N\"><ir_stream><format>1</format></ir_stream></model>";
    for (int i = 0; i < 100000; ++i)
        deep += "</g>";
    deep += close + "</ir_database>\r\n";
    QByteArray siblings = open;
    while (siblings.size() < 10 * 1024 * 1024)
        siblings += "<s/>";
    siblings += "<ip_command><port>70000</port><data>41</data></ip_command>" + close;

    const struct {
        const char* name;
        QByteArray bytes;
        const char* box;   // start of the box text after the path, or null
        const char* error; // part of the error raised, or null when the file loads
    } cases[] = {
        {"nested 100k levels", deep, "\r\n\r\nElements are nested deeper than 256 levels\r\nLine: 2, position: ",
         nullptr},
        {"truncated", deep.left(deep.size() / 2), "\r\n\r\n", nullptr},
        {"10 MB of siblings", Library(siblings), nullptr, "70000"},
        {"baud rate of the wrong type",
         Library(open + "<rs232_command><baud_rate>fast</baud_rate><data>41</data></rs232_command>" + close),
         nullptr, nullptr}, // read as no baud rate, as before
        {"period length of the wrong type",
         Library(open + "<ir_stream><period_lengths>1,2,x</period_lengths></ir_stream>" + close), nullptr, ""},
        {"text among the makes", Library("text<make name=\"A\">text<model name=\"M\"/></make>"), nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("Hostile.zdmdb"));
        WriteFile(path, c.bytes);
        mBoxes.Clear();
        std::optional<QString> error;
        {
            std::unique_ptr<TIRDB> db;
            error = ErrorOf([&] { db = std::make_unique<TIRDB>(path, false); });
            if (c.box) {
                ASSERT_TRUE(db);
                EXPECT_TRUE(db->LoadFailed());
                EXPECT_EQ(db->GetMakeCount(), 0);
                ASSERT_EQ(mBoxes.Boxes().size(), 1u);
                EXPECT_TRUE(mBoxes.Boxes()[0].text.startsWith(QStringLiteral("Error loading ") + path + c.box))
                    << mBoxes.Boxes()[0].text.toStdString();
            } else if (c.error) {
                ASSERT_TRUE(error);
                EXPECT_TRUE(error->contains(QLatin1String(c.error))) << error->toStdString();
            } else {
                EXPECT_FALSE(error); // loaded
            }
        }
        mBoxes.Clear();
        EXPECT_EQ(ReadFile(path), c.bytes);
        EXPECT_EQ(other.GetMakeCount(), 1);
        EXPECT_EQ(other.GetMake(0)->GetName(), QStringLiteral("Other"));
        EXPECT_EQ(other.GetMake(0)->GetModel(0)->GetCommandCount(), 1);
        EXPECT_FALSE(other.NeedsSaving());
        EXPECT_EQ(ReadFile(otherPath), otherFile);
    }
}
