// IR codes in and out of the library: hex codes through the clipboard, the
// CSV export of a branch and of every library with its file name rule, and
// the import of decoded listings.
#include "designer/library/IRCodeExchange.h"
#include "platform/FileDialog.h"
#include "tests/designer/library/ZdmLibraryEditSupport.h"
#include "tests/model/LearnedIRCaptures.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using zdmtest::HexCode1;
using zdmtest::HexCode2;
using zdmtest::LibraryEditTest;

namespace {

// The code as the library writes it back (word ends are kept in coarser units).
QString Written(const QString& code) {
    TIRStream stream;
    stream.SetHexCode(code);
    return stream.GetHexCode();
}

class ZdmIRExchange : public LibraryEditTest {
protected:
    QByteArray ReadFile(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteFile(const QString& path, const QByteArray& bytes) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Exports through the action with the dialog answering `path`.
    void Export(const char* action, const QString& path) {
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(path);
        Action(action)->trigger();
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests()[0].kind, platform::FileDialogKind::Save);
        EXPECT_EQ(files.Requests()[0].filter, QStringLiteral("CSV|*.csv|All files|*.*"));
        EXPECT_TRUE(files.Requests()[0].overwritePrompt);
    }
    void Import(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("decode.txt"));
        WriteFile(path, bytes);
        platform::RecordingFileDialogAnswerer files;
        files.QueueAnswer(path);
        Action("ActionImportDB")->trigger();
        ASSERT_EQ(files.Requests().size(), 1u);
        EXPECT_EQ(files.Requests()[0].kind, platform::FileDialogKind::Open);
        EXPECT_EQ(files.Requests()[0].title, QStringLiteral("Import"));
        EXPECT_EQ(files.Requests()[0].filter, QStringLiteral("EFC Decode|*.txt"));
    }
    QString Clipboard() const { return QGuiApplication::clipboard()->text(); }
    void SetClipboard(const QString& text) const { QGuiApplication::clipboard()->setText(text); }

    QTemporaryDir dir;
};

// --- hex codes through the clipboard

TEST_F(ZdmIRExchange, CopyPutsTheSelectedStreamsHexCodeOnTheClipboard) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
    Stream(model, 0)->SetHexCode(HexCode2);
    Select(Stream(model, 0));
    Action("ActionHexCodeCopy")->trigger();
    EXPECT_EQ(Clipboard(), Stream(model, 0)->GetHexCode());
    TIRStream copy;
    copy.SetHexCode(Clipboard());
    EXPECT_TRUE(copy.Match(Stream(model, 0)));
}

TEST_F(ZdmIRExchange, PasteAsksBeforeOverwritingADefinedStream) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
    TIRStream* stream = Stream(model, 0);
    stream->SetHexCode(HexCode2);
    stream->AssignNewGUID();
    const QUuid guid = stream->GetGUID();
    Select(stream);
    SetClipboard(HexCode1);

    // No: nothing changes.
    scope.answers.QueueAnswer(platform::MB_NO);
    Action("ActionHexCodePaste")->trigger();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
    EXPECT_EQ(box.text, QStringLiteral("Overwrite command?"));
    EXPECT_EQ(box.caption, QStringLiteral("Paste Hex Code"));
    EXPECT_EQ(box.icon, platform::MsgIcon::Question);
    EXPECT_EQ(box.buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(stream->GetName(), QStringLiteral("Power"));
    EXPECT_EQ(stream->GetModulationPeriod(), 316);
    EXPECT_EQ(stream->GetPeriodIDPair(1).OffPeriodID, 14);

    // Yes: the code, a new identity and the name "Hex code", in one refresh; renaming starts.
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_YES);
    main->refreshes = 0;
    Action("ActionHexCodePaste")->trigger();
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(main->refreshes, 1);
    EXPECT_EQ(stream->GetName(), QStringLiteral("Hex code"));
    EXPECT_EQ(stream->GetHexCode(), Written(HexCode1));
    EXPECT_NE(stream->GetGUID(), guid);
    EXPECT_EQ(tree->currentItem(), main->FindTreeNode(stream));
    EXPECT_TRUE(Renaming());

    // An undefined stream is filled without a question.
    TIRStream* empty = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
    Select(empty);
    scope.answers.Clear();
    Action("ActionHexCodePaste")->trigger();
    EXPECT_TRUE(scope.answers.Boxes().empty());
    EXPECT_EQ(empty->GetHexCode(), Written(HexCode1));
}

TEST_F(ZdmIRExchange, AnInvalidPastedCodeShowsItsErrorAndClosesTheUpdateBracket) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
    Select(Stream(model, 0));
    // Shaped like a code, but its counts do not match its words.
    SetClipboard(QStringLiteral("0000 006D 0005 0001 0010 0020"));
    for (const char* action : {"ActionHexCodePaste", "ActionHexCodePasteNew"}) {
        SCOPED_TRACE(action);
        scope.answers.Clear();
        Action(action)->trigger();
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Invalid Total number of tokens detected."));
        EXPECT_EQ(user->UpdateCount(), 0);
        EXPECT_TRUE(Stream(model, 0)->IsEmpty());
        EXPECT_EQ(Stream(model, 0)->GetName(), QStringLiteral("Power"));
    }
    // The tree still follows the library.
    main->refreshes = 0;
    Stream(model, 0)->SetName(QStringLiteral("On"));
    EXPECT_EQ(main->refreshes, 1);
    EXPECT_EQ(main->FindTreeNode(Stream(model, 0))->text(0), QStringLiteral("On"));
}

TEST_F(ZdmIRExchange, PasteNewMakesAStreamAlsoFromAnEmptyClipboard) {
    // A code: a stream named "Hex code" in a new make and model.
    Select(user);
    SetClipboard(HexCode1);
    main->refreshes = 0;
    Action("ActionHexCodePasteNew")->trigger();
    EXPECT_EQ(main->refreshes, 1);
    ASSERT_EQ(user->GetMakeCount(), 1);
    TModel* model = user->GetMake(0)->GetModel(0);
    ASSERT_EQ(model->GetCommandCount(), 1);
    EXPECT_EQ(model->GetCommand(0)->GetName(), QStringLiteral("Hex code"));
    EXPECT_EQ(Stream(model, 0)->GetHexCode(), Written(HexCode1));

    // Nothing on the clipboard: an unnamed, undefined stream in the selected model, renaming.
    QGuiApplication::clipboard()->clear();
    Select(model->GetCommand(0));
    Action("ActionHexCodePasteNew")->trigger();
    ASSERT_EQ(model->GetCommandCount(), 2);
    TIRStream* created = Stream(model, 1);
    EXPECT_FALSE(created->HasName());
    EXPECT_TRUE(created->IsEmpty());
    EXPECT_EQ(tree->currentItem(), main->FindTreeNode(created));
    EXPECT_TRUE(Renaming());
    EXPECT_EQ(user->GetMakeCount(), 1);
}

// --- CSV export

TEST_F(ZdmIRExchange, ExportWritesModulatedStreamsOfTheBranchDepthFirstInStoredOrder) {
    // Stored order Zed before Alpha (the tree shows them the other way).
    TModel* zed = AddModel(QStringLiteral("Acme"), QStringLiteral("Zed"));
    TModel* alpha = AddModel(QStringLiteral("Acme"), QStringLiteral("Alpha"));
    {
        TUpdateScope batch(user);
        auto add = [](TModel* model, const QString& name, const QString& category, const QString& code) {
            auto* s = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
            s->SetName(name);
            if (!category.isEmpty()) s->SetCategory(category);
            if (!code.isEmpty()) s->SetHexCode(code);
            return s;
        };
        add(zed, QStringLiteral("Say \"Hi\""), QStringLiteral("Lounge TV"), HexCode1);
        add(zed, QStringLiteral("Empty"), QString(), QString());
        TIRStream* flat = add(zed, QStringLiteral("Flat"), QString(), HexCode2);
        flat->SetModulationPeriod(0); // unmodulated
        auto* rs232 = qobject_cast<TRS232Command*>(zed->AddNewCommandObject(TRS232Command::StaticClass()));
        rs232->SetName(QStringLiteral("Serial"));
        rs232->SetData("x");
        add(zed, QStringLiteral("Télé"), QString(), HexCode2);
        add(alpha, QStringLiteral("Power"), QString(), HexCode1);
    }
    const QByteArray code1 = Written(HexCode1).toLatin1(), code2 = Written(HexCode2).toLatin1();
    const QByteArray expected = "\"Lounge TV\",\"Say \"\"Hi\"\"\",\"" + code1 + "\"\r\n" +
                                "\"Acme - Zed\",\"T?l?\",\"" + code2 + "\"\r\n" +
                                "\"Acme - Alpha\",\"Power\",\"" + code1 + "\"\r\n";

    const QString branch = dir.filePath(QStringLiteral("branch.csv"));
    Select(zed->Owner());
    Export("ActionHexCodeExport", branch);
    EXPECT_EQ(ReadFile(branch), expected);

    // Every library: the public one first, the user's lines at the end.
    const QString all = dir.filePath(QStringLiteral("all.csv"));
    Select(zed);
    Export("ActionFileHexCodeExport", all);
    const QByteArray whole = ReadFile(all);
    EXPECT_TRUE(whole.endsWith(expected));
    EXPECT_GT(whole.size(), expected.size()); // the built-in makes' codes
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmIRExchange, ExportAppendsCsvOnlyWhenTheFileNameHasNoDot) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
    Stream(model, 0)->SetHexCode(HexCode1);
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("proj.v2")));
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"codes", "codes.csv"},
        {"codes.txt", "codes.txt"},
        {"codes.csv", "codes.csv"},
        // A dot in a folder is no extension of the file.
        {"proj.v2/codes", "proj.v2/codes.csv"},
        {"proj.v2/codes.lst", "proj.v2/codes.lst"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Select(model);
        const QString written = dir.filePath(QString::fromLatin1(c.written));
        QFile::remove(written);
        Export("ActionHexCodeExport", dir.filePath(QString::fromLatin1(c.chosen)));
        EXPECT_TRUE(ReadFile(written).startsWith("\"Acme - TV\",\"Power\""));
        EXPECT_EQ(zdm::CsvExportFileName(dir.filePath(QString::fromLatin1(c.chosen))), written);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("proj.v2/codes.lst.csv"))));
}

TEST_F(ZdmIRExchange, AnExportIntoAMissingFolderShowsTheErrorAndLeavesNoFile) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"), {QStringLiteral("Power")});
    Select(model);
    Export("ActionHexCodeExport", dir.filePath(QStringLiteral("missing/codes")));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(scope.answers.Boxes()[0].text.startsWith(QStringLiteral("Cannot create file ")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/codes.csv"))));
}

class SaveFailure : public ZdmIRExchange {};

// A full disk during the export: the box names the file and the system's
// reason, an older export of that name stays byte for byte, no temporary file.
TEST_F(SaveFailure, CommandListExport) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"));
    for (int i = 0; i < 60; ++i) {
        auto* s = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        s->SetName(QStringLiteral("Code %1").arg(i));
        s->SetHexCode(HexCode1);
    }
    const QString folder = dir.filePath(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/codes.csv");
    WriteFile(path, "\"older\",\"export\",\"0000\"\r\n");
    const auto before = testsupport::FolderState(folder);
    Select(model);
    {
        testsupport::TFileSizeLimit limit(2000);
        ASSERT_TRUE(limit.Ok());
        Export("ActionHexCodeExport", path);
    }
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text,
              QStringLiteral("Cannot write the file ") + path + QStringLiteral(": ") + testsupport::TFileSizeLimit::Reason());
    EXPECT_EQ(testsupport::FolderState(folder), before);
}

// --- import of decoded listings

// Reading the block is refused: "'<time>' is not a valid time (line L)".
void ExpectRefusedTime(const zdm::TEFCBlock& block, const char* time) {
    TIRStream stream;
    try {
        zdm::BuildEFCStream(block, stream);
        ADD_FAILURE() << "read";
    } catch (const EConvertError& e) {
        EXPECT_EQ(ExceptionMessage(e), QStringLiteral("'%1' is not a valid time (line %2)")
                                           .arg(QString::fromLatin1(time))
                                           .arg(block.Line));
    }
}

// One word of five pairs, and two words of four pairs each (the word ends
// are long gaps).
const QByteArray OneWord = "\t[38000] 2400-600 1200-600 1200-600 600-600 600-20000";
const QByteArray TwoWords = "\t[38000] 2400-600 1200-600 1200-600 600-20000; 600-600 600-600 600-600 600-30000";

TEST_F(ZdmIRExchange, ImportMakesModelsFromHeadersAndStreamsFromBlocks) {
    Import("Acme <RM-1> TV\n"
           "Power\t(RC5) D=0 F=12\n" + OneWord + "\n"
           "\n"
           "Mute\t(NEC1) D=0 F=13\n" + TwoWords + "\n"
           "\n"
           "Acme <RM-2> DVD\r\n"
           "Play\t(Sharp) D=1 F=1\r\n" + TwoWords + "\r\n");
    ASSERT_EQ(user->GetMakeCount(), 1);
    TMake* make = user->GetMake(0);
    EXPECT_EQ(make->GetName(), QStringLiteral("Acme"));
    ASSERT_EQ(make->GetModelCount(), 2);
    TModel* tv = make->GetModel(0);
    TModel* dvd = make->GetModel(1);
    EXPECT_EQ(tv->GetName(), QStringLiteral("RM-1 - TV"));
    EXPECT_EQ(dvd->GetName(), QStringLiteral("RM-2 - DVD"));
    ASSERT_EQ(tv->GetCommandCount(), 2);
    ASSERT_EQ(dvd->GetCommandCount(), 1);
    struct Expect {
        TIRStream* stream;
        const char* name;
        TIRStreamFormat format;
    } expects[] = {
        {Stream(tv, 0), "Power", RepeatWord1},
        {Stream(tv, 1), "Mute", RepeatWord2},
        {Stream(dvd, 0), "Play", RepeatBothWords},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(e.stream, nullptr);
        EXPECT_EQ(e.stream->GetName(), QString::fromLatin1(e.name));
        EXPECT_EQ(e.stream->GetFormat(), e.format);
        EXPECT_EQ(e.stream->Status(), QStringLiteral("OK"));
        EXPECT_NEAR(e.stream->GetModulationFrequency(), 38000, 50);
    }
    // Names that name a class get it.
    TButtonClass mute;
    ASSERT_TRUE(FindButtonClass(QStringLiteral("Mute"), mute));
    EXPECT_TRUE(Stream(tv, 1)->HasButtonClass(mute));
}

TEST_F(ZdmIRExchange, ImportSkipsMixedAndUnreadableBlocksOnly) {
    Import("Acme <RM-1> TV\n"
           "Mixed\t(NEC1)\n\t(Denon)\n" + TwoWords + "\n"
           "\n"
           "Unknown second\t(NEC1)\n\t(Foo)\n" + TwoWords + "\n"
           "\n"
           "Unknown only\t(Foo)\n" + TwoWords + "\n"
           "\n"
           "Bad number\t(NEC1)\n\t[38000] 2400-6x0 1200-600 1200-600 600-20000; 600-600 600-600 600-30000\n"
           "\n"
           "No brackets\t(NEC1)\n\t2400-600 1200-600\n"
           "\n"
           // A 2 s gap is too long for a hex code: neither shown nor exported.
           "Too long\t(RC5)\n\t[38000] 2400-600 1200-600 1200-600 600-600 600-2000000\n"
           "\n"
           "Good\t(RC5)\n" + OneWord + "\n");
    ASSERT_EQ(user->GetMakeCount(), 1);
    TModel* model = user->GetMake(0)->GetModel(0);
    ASSERT_EQ(model->GetCommandCount(), 2);
    EXPECT_EQ(model->GetCommand(0)->GetName(), QStringLiteral("Unknown second"));
    EXPECT_EQ(Stream(model, 0)->GetFormat(), RepeatWord2);
    EXPECT_EQ(model->GetCommand(1)->GetName(), QStringLiteral("Good"));
    // Once, at the end: the counts and each left out with its reason and line.
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Import"));
    EXPECT_EQ(scope.answers.Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(scope.answers.Boxes()[0].text,
              QStringLiteral("2 IR codes imported, 5 IR codes left out.\r\n\r\nLeft out:\r\n"
                             "Mixed: Protocols of different kinds (line 2)\r\n"
                             "Unknown only: No known protocol (line 10)\r\n"
                             "Bad number: '6x0' is not a valid integer value (line 13)\r\n"
                             "No brackets: No carrier frequency in brackets (line 16)\r\n"
                             "Too long: Hex code unavailable: a value of the IR stream does not fit in four "
                             "hexadecimal digits. (line 19)"));
    EXPECT_EQ(user->UpdateCount(), 0);
}

// An import that leaves codes out says so once, when it ends, naming each
// of a few left out with its reason and line; a clean file says nothing.
TEST_F(ZdmIRExchange, AnImportThatLeavesCodesOutSaysSoOnceAtItsEnd) {
    struct Case {
        const char* name;
        QByteArray file;
        int imported;
        // The message; none: no message.
        const char* message;
    } cases[] = {
        {"good and bad blocks",
         "Acme <RM-1> TV\n"
         "First\t(RC5)\n" + OneWord + "\n"
         "\n"
         "Bad number\t(NEC1)\n\t[38000] 2400-6x0 1200-600 1200-600 600-20000; 600-600 600-600 600-30000\n"
         "\n"
         "Second\t(NEC1)\n" + TwoWords + "\n"
         "\n"
         "Unknown\t(Foo)\n" + TwoWords + "\n"
         "\n"
         "Short\t(RC5)\n\t[38000] 2400-600 600-20000\n",
         2,
         "2 IR codes imported, 3 IR codes left out.\r\n\r\nLeft out:\r\n"
         "Bad number: '6x0' is not a valid integer value (line 5)\r\n"
         "Unknown: No known protocol (line 11)\r\n"
         "Short: Too short to have meaning (line 14)"},
        {"nothing imported",
         "Acme <RM-1> TV\n"
         "No brackets\t(NEC1)\n\t2400-600 1200-600\n",
         0, "0 IR codes imported, 1 IR code left out.\r\n\r\nLeft out:\r\n"
            "No brackets: No carrier frequency in brackets (line 2)"},
        {"more than a few left out: the first named",
         "Acme <RM-1> TV\n"
         "U1\t(Foo)\n" + OneWord + "\n\nU2\t(Foo)\n" + OneWord + "\n\nU3\t(Foo)\n" + OneWord +
             "\n\nU4\t(Foo)\n" + OneWord + "\n\nU5\t(Foo)\n" + OneWord + "\n\nU6\t(Foo)\n" + OneWord +
             "\n\nGood\t(RC5)\n" + OneWord + "\n",
         1, "1 IR code imported, 6 IR codes left out.\r\n\r\nThe first left out:\r\nU1: No known protocol (line 2)"},
        {"clean file", "Acme <RM-1> TV\nFirst\t(RC5)\n" + OneWord + "\n\nSecond\t(NEC1)\n" + TwoWords + "\n", 2,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->Clear();
        scope.answers.Clear();
        Import(c.file);
        int imported = 0;
        for (int i = 0; i < user->GetMakeCount(); ++i)
            for (int m = 0; m < user->GetMake(i)->GetModelCount(); ++m)
                imported += user->GetMake(i)->GetModel(m)->GetCommandCount();
        EXPECT_EQ(imported, c.imported);
        if (!c.message) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
            continue;
        }
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Import"));
        EXPECT_EQ(scope.answers.Boxes()[0].text, QString::fromUtf8(c.message));
    }
}

TEST_F(ZdmIRExchange, ImportDropsNulCharactersThatWouldCutNamesInTheSavedLibrary) {
    Import(QByteArray("Ac\0me <RM-1> TV\nPo\0wer\t(RC5)\n", 29) + OneWord + "\n");
    ASSERT_EQ(user->GetMakeCount(), 1);
    EXPECT_EQ(user->GetMake(0)->GetName(), QStringLiteral("Acme"));
    EXPECT_EQ(user->GetMake(0)->GetModel(0)->GetCommand(0)->GetName(), QStringLiteral("Power"));
}

TEST_F(ZdmIRExchange, ImportReadsLatin1WhenTheFileIsNotUtf8) {
    struct Case {
        const char* name;
        QByteArray header;
    } cases[] = {
        {"UTF-8", QStringLiteral("Télé <RM-1> TV\n").toUtf8()},
        {"Latin-1", QStringLiteral("Télé <RM-1> TV\n").toLatin1()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->Clear();
        Import(c.header + "Power\t(RC5)\n" + OneWord + "\n");
        ASSERT_EQ(user->GetMakeCount(), 1);
        EXPECT_EQ(user->GetMake(0)->GetName(), QStringLiteral("Télé"));
    }
}

TEST_F(ZdmIRExchange, CodeTextKeepsTheFirstWordForClassZeroAndTwoWordsOtherwise) {
    zdm::TEFCBlock block;
    block.CommandName = QStringLiteral("Power");
    block.CodeText = QStringLiteral(" \t[38000] 2400-600 1200-600; 500-500");
    struct Case {
        zdm::TIRProtocolClass cls;
        int pairs;
    } cases[] = {{zdm::ProtocolClassWord1, 2}, {zdm::ProtocolClassWord2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.cls));
        block.Class = c.cls;
        TIRStream stream;
        ASSERT_TRUE(zdm::BuildEFCStream(block, stream));
        EXPECT_EQ(stream.GetName(), QStringLiteral("Power"));
        EXPECT_EQ(stream.GetFormat(), TIRStreamFormat(c.cls));
        EXPECT_EQ(stream.GetEndPos(false), c.pairs - 1);
        // Times in units of 1/3 µs; word-end gaps in units of 256 of them.
        const TPeriodIDPair first = stream.GetPeriodIDPair(0), second = stream.GetPeriodIDPair(1);
        EXPECT_EQ(stream.GetPeriodLength(first.OnPeriodID), 7200);
        EXPECT_EQ(stream.GetPeriodLength(first.OffPeriodID), 1800);
        EXPECT_EQ(stream.GetPeriodLength(second.OnPeriodID), 3600);
        EXPECT_EQ(second.OffPeriodID, 14);
        EXPECT_EQ(stream.GetPeriodLength(14), 1800 / 256);
        if (c.pairs == 3) {
            const TPeriodIDPair third = stream.GetPeriodIDPair(2);
            EXPECT_EQ(stream.GetPeriodLength(third.OnPeriodID), 1500);
            EXPECT_EQ(third.OffPeriodID, 15);
        }
    }
}

// Times are kept in units of 1/3 µs: an on time or an off time inside a word
// as one of the stream's 16-bit lengths (at most 21845 µs), a word-end gap in
// units of 256 of them (at most 5592405 µs). A time inside a word past the
// longest is kept at the longest and counted as shortened; a word-end gap
// past its longest, and a negative time, are refused naming the block's
// line, as a time that is no number is.
TEST_F(ZdmIRExchange, ATimeNoReadingCanStoreIsRefusedNamingTheLine) {
    struct Case {
        const char* name;
        const char* code;
        // The refused time; none: the code reads.
        const char* refused;
        int bursts, pauses; // shortened
    } cases[] = {
        {"longest on time", "[38000] 21845-600 600-20000", nullptr, 0, 0},
        {"on time past it", "[38000] 21846-600 600-20000", nullptr, 1, 0},
        {"longest off time in a word", "[38000] 600-21845 600-20000", nullptr, 0, 0},
        {"off time in a word past it", "[38000] 600-21846 600-20000", nullptr, 0, 1},
        {"an on time beyond 32 bits in 1/3 µs", "[38000] 600-600 2000020000-600", nullptr, 1, 0},
        {"longest word-end gap", "[38000] 600-600 600-5592405", nullptr, 0, 0},
        {"word-end gap past it", "[38000] 600-600 600-5592406", "5592406", 0, 0},
        {"a negative off time", "[38000] 600--600 600-20000", "-600", 0, 0},
    };
    for (const zdm::TIRProtocolClass cls : {zdm::ProtocolClassWord1, zdm::ProtocolClassWord2})
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, class %2").arg(QString::fromLatin1(c.name)).arg(int(cls)).toStdString());
            zdm::TEFCBlock block;
            block.CommandName = QStringLiteral("Power");
            block.Class = cls;
            block.CodeText = QString::fromLatin1(c.code);
            block.Line = 7;
            TIRStream stream;
            TShortenedPeriods shortened;
            if (!c.refused) {
                EXPECT_TRUE(zdm::BuildEFCStream(block, stream, &shortened));
                EXPECT_EQ(shortened.Bursts, c.bursts);
                EXPECT_EQ(shortened.Pauses, c.pauses);
            } else {
                ExpectRefusedTime(block, c.refused);
            }
        }
    // The longest of each kept as it is; a time inside a word past it as the longest.
    for (const char* code : {"[38000] 21845-21845 600-5592405", "[38000] 30000-25000 600-5592405"}) {
        SCOPED_TRACE(code);
        zdm::TEFCBlock block;
        block.Class = zdm::ProtocolClassWord1;
        block.CodeText = QString::fromLatin1(code);
        TIRStream stream;
        ASSERT_TRUE(zdm::BuildEFCStream(block, stream));
        EXPECT_EQ(stream.GetPeriodLength(stream.GetPeriodIDPair(0).OnPeriodID), 65535);
        EXPECT_EQ(stream.GetPeriodLength(stream.GetPeriodIDPair(0).OffPeriodID), 65535);
        EXPECT_EQ(stream.GetPeriodLength(stream.GetPeriodIDPair(1).OffPeriodID), 65535);
    }
}

// A two-frame code of class 2: fifteen pulses of 264 µs per frame with
// 792 or 1848 µs between them, each frame followed by `gap` µs; the text
// marks the first frame's end with "; " only when `marked`.
QByteArray TwoFrames(int gap, bool marked) {
    const char bits[] = "10010100100011";
    QByteArray text = "[38000] ";
    for (int frame = 0; frame < 2; ++frame) {
        for (const char* b = bits; *b; ++b)
            text += QByteArray("264-") + (((*b == '1') != (frame == 1)) ? "1848 " : "792 ");
        text += "264-" + QByteArray::number(gap);
        if (frame == 0) text += marked ? "; " : " ";
    }
    return text;
}

struct TwoFrameCase {
    const char* name;
    int gap;
    bool marked;
    // The refused time; none: the code reads, its first word ending after
    // the first frame, `gap` µs long within the stream's resolution.
    const char* refused;
};
// The first word end is stored in units of 256/3 µs, as any word end: the
// frames' gap is the first word end whether the text marks it or not (the
// longest inner gap becomes it); a gap the stream cannot hold is refused.
const TwoFrameCase TwoFrameCases[] = {
    {"unmarked gap of 43 ms", 43000, false, nullptr},
    {"the same with the end marked", 43000, true, nullptr},
    {"unmarked gap of 20 ms", 20000, false, nullptr},
    {"the longest unmarked gap the stream holds", 5592405, false, nullptr},
    {"an unmarked gap past it", 5592406, false, "5592406"},
    {"a marked gap past it", 5592406, true, "5592406"},
};

TEST_F(ZdmIRExchange, AClass2CodeReadsAsTheStreamStoresItAfterItsFirstWordEndIsFound) {
    // Each row on its own: a failed row stops only itself.
    const auto row = [&](const TwoFrameCase& c) {
        zdm::TEFCBlock block;
        block.CommandName = QStringLiteral("Power");
        block.Class = zdm::ProtocolClassBoth;
        block.CodeText = QString::fromLatin1(TwoFrames(c.gap, c.marked));
        block.Line = 2;
        if (c.refused) {
            ExpectRefusedTime(block, c.refused);
            return;
        }
        TIRStream stream;
        try {
            ASSERT_TRUE(zdm::BuildEFCStream(block, stream));
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }
        EXPECT_EQ(stream.GetFormat(), RepeatBothWords);
        EXPECT_EQ(stream.Status(), QStringLiteral("OK"));
        EXPECT_EQ(stream.GetEndPos(true), 14);
        EXPECT_EQ(stream.GetEndPos(false), 29);
        const TPeriodIDPair firstEnd = stream.GetPeriodIDPair(14), secondEnd = stream.GetPeriodIDPair(29);
        EXPECT_EQ(firstEnd.OffPeriodID, 14);
        EXPECT_EQ(secondEnd.OffPeriodID, 15);
        EXPECT_NEAR(stream.GetPeriodLength(14) * 256.0 / 3, c.gap, 256.0 / 3);
        EXPECT_NEAR(stream.GetPeriodLength(15) * 256.0 / 3, c.gap, 256.0 / 3);
        // The first word end as the same code gives with its end marked.
        zdm::TEFCBlock marked = block;
        marked.CodeText = QString::fromLatin1(TwoFrames(c.gap, true));
        TIRStream control;
        ASSERT_TRUE(zdm::BuildEFCStream(marked, control));
        EXPECT_EQ(stream.GetPeriodLength(14), control.GetPeriodLength(14));
        EXPECT_TRUE(stream.Match(&control));
    };
    for (const TwoFrameCase& c : TwoFrameCases) {
        SCOPED_TRACE(c.name);
        row(c);
    }
}

// Through Library > Import: the code read is the command imported; a code
// refused is left out and named with its line.
TEST_F(ZdmIRExchange, AClass2CodeImportsAsOneCommandWithItsFirstWordEnd) {
    const auto row = [&](const TwoFrameCase& c) {
        user->Clear();
        scope.answers.Clear();
        Import("Acme <RC-1> AVR\nPower\t(Denon) D=2 F=1\n\t" + TwoFrames(c.gap, c.marked) + "\n");
        if (c.refused) {
            EXPECT_EQ(user->GetMakeCount(), 0);
            ASSERT_EQ(scope.answers.Boxes().size(), 1u);
            EXPECT_EQ(scope.answers.Boxes()[0].text,
                      QStringLiteral("0 IR codes imported, 1 IR code left out.\r\n\r\nLeft out:\r\n"
                                     "Power: '%1' is not a valid time (line 2)")
                          .arg(QString::fromLatin1(c.refused)));
            return;
        }
        EXPECT_TRUE(scope.answers.Boxes().empty());
        ASSERT_EQ(user->GetMakeCount(), 1);
        TModel* model = user->GetMake(0)->GetModel(0);
        ASSERT_EQ(model->GetCommandCount(), 1);
        TIRStream* stream = Stream(model, 0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->GetFormat(), RepeatBothWords);
        EXPECT_EQ(stream->GetEndPos(true), 14);
        EXPECT_NEAR(stream->GetPeriodLength(14) * 256.0 / 3, c.gap, 256.0 / 3);
    };
    for (const TwoFrameCase& c : TwoFrameCases) {
        // Gaps past four hex digits have no hex code, so no import: only the
        // ones a hex code holds are imported here.
        if (!c.refused && c.gap > 100000) continue;
        SCOPED_TRACE(c.name);
        row(c);
    }
}

// A block with a time no reading can store is skipped and the rest of the
// file imported.
TEST_F(ZdmIRExchange, ImportSkipsABlockWithATimeTooLongAndGoesOn) {
    Import("Acme <RM-1> TV\n"
           "Too long\t(RC5)\n\t[38000] 2400-600 1200-600 600-5592406\n"
           "\n"
           "Good\t(RC5)\n" +
           OneWord + "\n");
    ASSERT_EQ(user->GetMakeCount(), 1);
    TModel* model = user->GetMake(0)->GetModel(0);
    ASSERT_EQ(model->GetCommandCount(), 1);
    EXPECT_EQ(model->GetCommand(0)->GetName(), QStringLiteral("Good"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(scope.answers.Boxes()[0].text.endsWith(
        QStringLiteral("Too long: '5592406' is not a valid time (line 2)")))
        << scope.answers.Boxes()[0].text.toStdString();
}

// An import says once, at its end, which codes it read with times shortened
// to the longest a word holds, beside those it left out; the codes are in
// the library with the longest length; a file with nothing shortened says
// nothing.
TEST_F(ZdmIRExchange, AnImportSaysWhichCodesItShortened) {
    const QByteArray longGap = "\t[38000] 2400-600 1200-30000 1200-600 600-20000";
    const QByteArray twoLongGaps = "\t[38000] 2400-600 1200-30000 1200-25000 600-20000";
    struct Case {
        const char* name;
        QByteArray file;
        int imported;
        // The message; none: no message.
        const char* message;
    } cases[] = {
        {"a pause shortened",
         "Acme <RM-1> TV\nFirst\t(RC5)\n" + longGap + "\n\nSecond\t(RC5)\n" + OneWord + "\n", 2,
         "2 IR codes imported, 1 of them shortened.\r\n\r\nShortened:\r\n"
         "First: 1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds. (line 2)"},
        {"two pauses shortened beside a code left out",
         "Acme <RM-1> TV\nFirst\t(RC5)\n" + twoLongGaps + "\n\nUnknown\t(Foo)\n" + OneWord + "\n", 1,
         "1 IR code imported, 1 of them shortened, 1 IR code left out.\r\n\r\nLeft out:\r\n"
         "Unknown: No known protocol (line 5)\r\n\r\nShortened:\r\n"
         "First: 2 pauses longer than 21.8 ms were shortened to 21.8 ms, the longest a word holds. (line 2)"},
        {"nothing shortened", "Acme <RM-1> TV\nFirst\t(RC5)\n" + OneWord + "\n", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->Clear();
        scope.answers.Clear();
        Import(c.file);
        ASSERT_EQ(user->GetMakeCount(), 1);
        TModel* model = user->GetMake(0)->GetModel(0);
        ASSERT_EQ(model->GetCommandCount(), c.imported);
        if (!c.message) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
            continue;
        }
        EXPECT_EQ(Stream(model, 0)->GetPeriodLength(Stream(model, 0)->GetPeriodIDPair(1).OffPeriodID), 65535);
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Import"));
        EXPECT_EQ(scope.answers.Boxes()[0].text, QString::fromUtf8(c.message));
    }
}

// A code that Library > Import stores with a pause of 21845 µs inside a word
// (the longest a word holds), copied as a hex code and pasted back: its
// rounding to whole carrier periods lands a little above the longest, which
// is read as the longest, with no word.
TEST_F(ZdmIRExchange, AnImportedCodesOwnHexCodePastesBack) {
    Import("Acme <RM-1> TV\nPower\t(NEC1)\n\t[38000] 9000-4500 560-21845 560-560 560-40000; 9000-2250 "
           "560-96000\n");
    ASSERT_TRUE(scope.answers.Boxes().empty());
    ASSERT_EQ(user->GetMakeCount(), 1);
    TModel* model = user->GetMake(0)->GetModel(0);
    ASSERT_EQ(model->GetCommandCount(), 1);
    TIRStream* stream = Stream(model, 0);
    const TPeriodIDPair gap = stream->GetPeriodIDPair(1);
    ASSERT_EQ(stream->GetPeriodLength(gap.OffPeriodID), 65535);
    const TIRTiming imported = stream->Timing();

    Select(stream);
    Action("ActionHexCodeCopy")->trigger();
    const QString code = Clipboard();
    ASSERT_FALSE(code.isEmpty());
    scope.answers.QueueAnswer(platform::MB_YES);
    Action("ActionHexCodePaste")->trigger();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u) << scope.answers.Boxes().back().text.toStdString();
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Overwrite command?"));
    EXPECT_EQ(stream->GetName(), QStringLiteral("Hex code"));
    EXPECT_EQ(stream->GetPeriodLength(stream->GetPeriodIDPair(1).OffPeriodID), 65535);
    EXPECT_EQ(stream->GetHexCode(), code);
    EXPECT_EQ(stream->GetFormat(), imported.Format);
    EXPECT_EQ(stream->GetEndPos(false), imported.GetEndPos(false));
}

// --- codes whose times were shortened, pasted through the library

// Learned captures pasted as new commands are stored as their codes read; the
// user is told once what was shortened; the library forms are the controls.
TEST_F(ZdmIRExchange, PasteNewStoresLearnedCapturesAndSaysWhatWasShortened) {
    for (const irtest::TLearnedCapture& c : irtest::LearnedCaptures) {
        SCOPED_TRACE(c.name);
        user->Clear();
        scope.answers.Clear();
        Select(user);
        SetClipboard(QString::fromLatin1(c.hex));
        Action("ActionHexCodePasteNew")->trigger();
        ASSERT_EQ(user->GetMakeCount(), 1);
        TModel* model = user->GetMake(0)->GetModel(0);
        ASSERT_EQ(model->GetCommandCount(), 1);
        TIRStream* stream = Stream(model, 0);
        EXPECT_EQ(stream->GetName(), QStringLiteral("Hex code"));
        EXPECT_EQ(stream->GetModulationPeriod(), c.period);
        EXPECT_EQ(int(stream->GetFormat()), c.format);
        EXPECT_EQ(stream->GetPeriodLengthsString(), c.lengths);
        EXPECT_EQ(stream->GetPeriodIDPairsString(), c.pairs);
        if (!c.pausesShortened) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
            continue;
        }
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
        EXPECT_EQ(box.caption, QStringLiteral("Paste Hex Code"));
        EXPECT_EQ(box.icon, platform::MsgIcon::Information);
        EXPECT_EQ(box.text,
                  c.pausesShortened == 1
                      ? QStringLiteral("1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a "
                                       "word holds.")
                      : QStringLiteral("%1 pauses longer than 21.8 ms were shortened to 21.8 ms, the longest "
                                       "a word holds.")
                            .arg(c.pausesShortened));
    }
}

// Paste into a selected command says it the same way, once; a code with
// nothing shortened says nothing.
TEST_F(ZdmIRExchange, PasteSaysOnceWhatWasShortened) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("TV"));
    struct Case {
        const char* name;
        QString code;
        const char* word;
    } cases[] = {
        {"a learned capture", QString::fromLatin1(irtest::LearnedCaptures[1].hex),
         "1 pause longer than 21.8 ms was shortened to 21.8 ms, the longest a word holds."},
        {"its library form", QString::fromLatin1(irtest::LearnedCaptures[2].hex), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An undefined command: filled without a question.
        auto* stream = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
        Select(stream);
        SetClipboard(c.code);
        scope.answers.Clear();
        Action("ActionHexCodePaste")->trigger();
        EXPECT_FALSE(stream->IsEmpty());
        if (!c.word) {
            EXPECT_TRUE(scope.answers.Boxes().empty());
            continue;
        }
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Paste Hex Code"));
        EXPECT_EQ(scope.answers.Boxes()[0].text, QString::fromLatin1(c.word));
    }
}

// Paste new that reads nothing (a code refused, a text too short to be one)
// leaves the library as it was: no new make, model or command, and the saved
// library holds none of them.
TEST_F(ZdmIRExchange, PasteNewThatReadsNothingLeavesTheLibraryAsItWas) {
    struct Case {
        const char* name;
        QString text;
        // The error shown; none: nothing shown.
        const char* error;
    } cases[] = {
        {"a code refused", QStringLiteral("0000 006D 0005 0001 0010 0020"),
         "Invalid Total number of tokens detected."},
        {"a text too short to be a code", QStringLiteral("0000 006D 0000 0001"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->Clear();
        scope.answers.Clear();
        Select(user);
        SetClipboard(c.text);
        Action("ActionHexCodePasteNew")->trigger();
        if (c.error) {
            ASSERT_EQ(scope.answers.Boxes().size(), 1u);
            EXPECT_EQ(scope.answers.Boxes()[0].text, QString::fromLatin1(c.error));
        } else {
            EXPECT_TRUE(scope.answers.Boxes().empty());
        }
        EXPECT_EQ(user->GetMakeCount(), 0);
        user->Save();
        TIRDB saved(user->GetName(), false);
        EXPECT_EQ(saved.GetMakeCount(), 0);
    }
    // The control: a code read makes its make, model and command, and saves them.
    user->Clear();
    Select(user);
    SetClipboard(HexCode1);
    Action("ActionHexCodePasteNew")->trigger();
    EXPECT_EQ(user->GetMakeCount(), 1);
    user->Save();
    TIRDB saved(user->GetName(), false);
    ASSERT_EQ(saved.GetMakeCount(), 1);
    EXPECT_EQ(saved.GetMake(0)->GetName(), QStringLiteral("New make"));
    EXPECT_EQ(saved.GetMake(0)->GetModel(0)->GetName(), QStringLiteral("New model"));
    EXPECT_EQ(saved.GetMake(0)->GetModel(0)->GetCommandCount(), 1);
}

} // namespace

class OutsideFaults : public ZdmIRExchange {};

// A code whose word-end gap is too long for a four-digit hex word no longer
// stops the export: the other codes are written, and the skipped ones are
// named once, after the file was written.
TEST_F(OutsideFaults, ExportSkipsCodesWithoutAHexCodeAndNamesThemOnce) {
    TModel* model = AddModel(QStringLiteral("Acme"), QStringLiteral("Gaps"));
    {
        TUpdateScope batch(user);
        auto add = [&](const QString& name, const QString& code) {
            auto* s = qobject_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
            s->SetName(name);
            s->SetHexCode(code);
            return s;
        };
        add(QStringLiteral("Before"), HexCode1);
        for (const char* name : {"Long gap", "Longer gap"}) {
            TIRStream* gap = add(QString::fromLatin1(name), HexCode1);
            // The word-end pause of the last pair: about 5.6 s, far above what four hex digits hold.
            const int end = gap->Timing().GetEndPos(false);
            ASSERT_GE(end, 0);
            gap->SetPeriodLength(gap->Timing().PeriodIDPairs[end].OffPeriodID, 0xFFFF);
            EXPECT_THROW(gap->GetHexCode(), EIRTimingError);
        }
        add(QStringLiteral("After"), HexCode2);
    }
    const QString path = dir.filePath(QStringLiteral("gaps.csv"));
    Select(model);
    Export("ActionHexCodeExport", path);
    EXPECT_EQ(ReadFile(path), "\"Acme - Gaps\",\"Before\",\"" + Written(HexCode1).toLatin1() + "\"\r\n" +
                                  "\"Acme - Gaps\",\"After\",\"" + Written(HexCode2).toLatin1() + "\"\r\n");
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(scope.answers.Boxes()[0].text.endsWith(
        QStringLiteral(":\r\n\r\nAcme - Gaps: Long gap\r\nAcme - Gaps: Longer gap")))
        << scope.answers.Boxes()[0].text.toStdString();
}
