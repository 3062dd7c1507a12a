/*
 * Checks TIRDB, the library of IR and other device commands, against its files and the errors
 * around them. A library opened as the public one brings a fixed, read-only tree of built-in makes
 * whose parts refuse deletion and moving; a user library is filled in code, saved on destruction,
 * and compared to a golden file byte for byte, so that loading and saving again give identical
 * bytes. Further tests cover names that XML would change, makes merged by name, lookup of a learnt
 * code by its timing, and files that cannot be read, parsed or written. Message boxes are captured
 * by the fixture's recording answerer, and the file on disk must stay as it was after any failure.
 */
#include "IRLibraryTestSupport.h"
#include "ModelTestSupport.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "platform/MessageBox.h"
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <ostream>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using irlibtest::ReadFile;
using irlibtest::WriteFile;

QString GoldenPath() {
    // The data folder comes from a macro set when building; the golden file is compared byte for
    // byte, so any change to the written form must be made there too.
    return QStringLiteral(TAVEX_IRLIB_TEST_DATA "/User.zdmdb");
}

TIRStream* AddStream(TCommandObjectList* list) {
    // The class asked for is TIRStream, so the static cast matches what AddNewCommandObject
    // creates.
    return static_cast<TIRStream*>(list->AddNewCommandObject(TIRStream::StaticClass()));
}

// Fills a user library with what the golden file holds.
void FillUserLibrary(TIRDB& db) {
    // Builds what the golden file holds: an IR stream with repeats and a button class, an RS232
    // command with parity, a UDP command with binary data, an undefined stream that is not
    // written, an empty model, a make whose name needs XML escaping, and a learnt stream without a
    // name.
    TMake* alpha = db.AddNewMake();
    alpha->SetName(QStringLiteral("Alpha"));
    TModel* m1 = alpha->AddNewModel();
    m1->SetName(QStringLiteral("M1"));
    TIRStream* power = AddStream(m1);
    power->SetName(QStringLiteral("Power"));
    // A category set on a command inside a model is not saved; on reload it reads as the model's
    // full name.
    power->SetCategory(QStringLiteral("not written inside a model"));
    power->SetGUIDString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    power->AddButtonClass(TButtonClass(TavexClassGroup, 1));
    power->SetHexCode(
        QStringLiteral("0000 0073 0000 000B 0020 0020 0040 0020 0020 0020 0020 0020 0020 0020 0020 "
                       "0020 0020 0040 0040 0020 0020 0020 0020 0040 0020 0C8C"));
    power->SetRepeats(3);
    auto* serial = static_cast<TRS232Command*>(m1->AddNewCommandObject(TRS232Command::StaticClass()));
    serial->SetName(QStringLiteral("Input HDMI"));
    serial->SetParity(parity_even);
    serial->SetDataString(QStringLiteral("494E50310D"));
    auto* net = static_cast<TIPCommand*>(m1->AddNewCommandObject(TIPCommand::StaticClass()));
    net->SetName(QStringLiteral("Query"));
    net->SetIPProtocol(UDP_IP);
    net->SetPort(4998);
    net->SetDataString(QStringLiteral("3F0D"));
    net->SetBinary(true);
    AddStream(m1); // undefined: not written
    alpha->AddNewModel()->SetName(QStringLiteral("M2 (empty)"));
    TMake* beta = db.AddNewMake();
    beta->SetName(QStringLiteral("Beta & Co"));
    TModel* tv = beta->AddNewModel();
    tv->SetName(QStringLiteral("TV"));
    TIRStream* learnt = AddStream(tv);
    // No name is set, so on reload the stream is called "Unknown IR-Command".
    learnt->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
}

// Each test gets its own temporary folder, and mBoxes collects every message box raised meanwhile,
// read back through Boxes().
class IRDatabaseTest : public UndoOnTest {
protected:
    QString Path(const QString& name) const { return mDir.filePath(name); }
    QTemporaryDir mDir;
    platform::RecordingAnswerer mBoxes;
};

} // namespace

TEST_F(IRDatabaseTest, PublicLibraryHasTheBuiltInMakes) {
    const QString path = Path(QStringLiteral("Public.zdmdb"));
    // Opened as the public library, the file (absent here) only adds to the built-in makes: two of
    // them, read-only, and nothing to save.
    TIRDB db(path, true);
    ASSERT_EQ(db.GetMakeCount(), 2);
    EXPECT_EQ(db.GetMake(0)->GetName(), "TAVEX");
    EXPECT_EQ(db.GetMake(1)->GetName(), "DORODAV");
    EXPECT_TRUE(db.IsReadOnly());
    EXPECT_FALSE(db.NeedsSaving());
    EXPECT_EQ(db.GetShortName(), "Public");

    auto* tavex = qobject_cast<TTavexMake*>(db.GetMake(0));
    ASSERT_TRUE(tavex);
    ASSERT_EQ(tavex->GetTavexCommandGroupCount(), 3);
    EXPECT_EQ(tavex->GetTavexCommandGroup(0)->GetName(), "Amplifier");
    EXPECT_EQ(tavex->GetTavexCommandGroup(1)->GetName(), "V8HD Video switch");
    EXPECT_EQ(tavex->GetTavexCommandGroup(2)->GetName(), "Swt7");
    TTavexGroup* amplifier = tavex->GetTavexCommandGroup(0);
    QStringList names;
    for (int i = 0; i < amplifier->GetChildObjectCount(); ++i)
        names << amplifier->GetChildObject(i)->GetName();
    // Amplifier zones come in groups of 32 (0..31, 32..63, 64..95) plus an all-zones and a preamp
    // group.
    EXPECT_EQ(names.join('|'), "All zones|Amp zones 0..31|Preamp zones|Amp zones 32..63|Amp zones 64..95");

    auto group = [](TZDMObject* parent, int i) {
        return qobject_cast<TTavexCommandGroup*>(static_cast<TTavexGroup*>(parent)->GetChildObject(i));
    };
    TTavexCommandGroup* all = group(amplifier, 0);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->GetZone(), -1);
    EXPECT_EQ(all->GetCommandCount(), 88); // no Vol Up and Vol Down for all zones
    auto* standby = qobject_cast<TTavexIRStream*>(all->GetCommand(0));
    ASSERT_TRUE(standby);
    EXPECT_EQ(standby->GetName(), "Standby");
    EXPECT_EQ(standby->GetCategory(), "Tavex, all zones");
    EXPECT_TRUE(irtiming::Match(standby->Timing(), irtiming::TavexCode(-1, vxStandbyCmd, AmpCommand)));

    TTavexCommandGroup* preamp0 = group(amplifier->GetChildObject(2), 0);
    EXPECT_EQ(preamp0->GetName(), "Zone 0");
    EXPECT_EQ(preamp0->GetCommandType(), PreampCommand);
    EXPECT_EQ(preamp0->GetCommandCount(), 73); // no presets and alarms for a single zone
    // The fifth child holds zones 64..95, so its child at index 31 is zone 64 + 31 = 95.
    EXPECT_EQ(group(amplifier->GetChildObject(4), 31)->GetName(), "Zone 95");
    TTavexGroup* video = tavex->GetTavexCommandGroup(1);
    EXPECT_EQ(video->GetChildObjectCount(), 96);
    EXPECT_EQ(group(video, 7)->GetCommandCount(), 32);
    TTavexCommandGroup* relays3 = group(tavex->GetTavexCommandGroup(2), 3);
    EXPECT_EQ(relays3->GetCommandCount(), 28);
    EXPECT_EQ(relays3->GetCommand(6)->GetName(), "Relay 1 on");
    EXPECT_EQ(relays3->GetCommandType(), AmpCommand);

    auto* dorodav = qobject_cast<TDorodavMake*>(db.GetMake(1));
    ASSERT_TRUE(dorodav);
    ASSERT_EQ(dorodav->GetTavexCommandGroupCount(), 1);
    TTavexGroup* qzb = dorodav->GetTavexCommandGroup(0);
    EXPECT_EQ(qzb->GetName(), "QZB-3.6");
    EXPECT_EQ(qzb->GetChildObjectCount(), 3);
    EXPECT_EQ(group(qzb, 0)->GetCommandCount(), 29);
    EXPECT_EQ(group(qzb->GetChildObject(2), 0)->GetCommand(1)->GetCategory(), "QZB-3.6, zone 0 (preamp)");

    // Saving writes the built-in makes by name only.
    db.Save();
    // The built-in makes are written as empty elements by name, with CRLF line ends and tab
    // indentation.
    EXPECT_EQ(ReadFile(path), "<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make name=\"TAVEX\"/>"
                              "\r\n\t<make name=\"DORODAV\"/></ir_database>\r\n");
}

TEST_F(IRDatabaseTest, BuiltInMakesRefuseEdits) {
    TIRDB db(Path(QStringLiteral("Public.zdmdb")), true);
    TMake* tavex = db.GetMake(0);
    // Runs f and returns the message of the EUserError it throws, or "(no refusal)" if it returns
    // normally.
    auto refusal = [](auto&& f) {
        try {
            f();
        } catch (const EUserError& e) {
            return e.Message();
        }
        return QStringLiteral("(no refusal)");
    };
    EXPECT_EQ(refusal([&] { tavex->Delete(); }), "TAVEX cannot be deleted.");
    EXPECT_EQ(refusal([&] { tavex->Move(1); }), "TAVEX cannot be moved.");
    auto* amplifier = static_cast<TTavexDorodavMake*>(tavex)->GetTavexCommandGroup(0);
    EXPECT_EQ(refusal([&] { amplifier->Delete(); }), "Amplifier cannot be deleted.");
    auto* all = static_cast<TTavexCommandGroup*>(amplifier->GetChildObject(0));
    EXPECT_EQ(refusal([&] { all->GetCommand(1)->Delete(); }), "Mute cannot be deleted.");
    EXPECT_EQ(refusal([&] { all->GetCommand(1)->Move(0); }), "Mute cannot be moved.");
    // The refused edits removed nothing: 88 commands and two makes remain.
    EXPECT_EQ(all->GetCommandCount(), 88);
    EXPECT_EQ(db.GetMakeCount(), 2);
    // Nothing in a read-only library marks it for saving.
    tavex->SetName(QStringLiteral("Renamed"));
    EXPECT_FALSE(db.NeedsSaving());
    // The rename inside the read-only library also recorded no undo step.
    EXPECT_EQ(Undo->Count(), 0);
}

TEST_F(IRDatabaseTest, GoldenFileRoundTrip) {
    const QString path = Path(QStringLiteral("User.zdmdb"));
    {
        // The file does not exist yet, so the library opens empty and writable; the fills mark it
        // for saving and the destructor writes it.
        TIRDB db(path, false);
        EXPECT_EQ(db.GetMakeCount(), 0);
        EXPECT_FALSE(db.IsReadOnly());
        FillUserLibrary(db);
        EXPECT_TRUE(db.NeedsSaving());
        // Saved on destruction.
    }
    const QByteArray golden = ReadFile(GoldenPath());
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(ReadFile(path), golden);

    const QString golden2 = Path(QStringLiteral("Golden.zdmdb"));
    WriteFile(golden2, golden);
    TIRDB db(golden2, false);
    // A library just loaded has nothing to save.
    EXPECT_FALSE(db.NeedsSaving());
    ASSERT_EQ(db.GetMakeCount(), 2);
    TModel* m1 = db.GetMake(0)->GetModel(0);
    EXPECT_EQ(m1->GetFullName(), "Alpha - M1");
    ASSERT_EQ(m1->GetCommandCount(), 3);
    // The category set in FillUserLibrary is gone; a command in a model reads its model's full
    // name, make and model joined by " - ".
    EXPECT_EQ(m1->GetCommand(0)->GetCategory(), "Alpha - M1");
    EXPECT_EQ(qobject_cast<TIRStream*>(m1->GetCommand(0))->GetRepeats(), 3);
    EXPECT_EQ(qobject_cast<TRS232Command*>(m1->GetCommand(1))->GetParity(), parity_even);
    EXPECT_EQ(qobject_cast<TIPCommand*>(m1->GetCommand(2))->GetPort(), 4998);
    EXPECT_EQ(db.GetMake(1)->GetModel(0)->GetCommand(0)->GetName(), "Unknown IR-Command");
    const QString copy = Path(QStringLiteral("Copy.zdmdb"));
    // SetNameRaw points the library at another file, so the saved copy can be compared with the
    // golden bytes.
    db.SetNameRaw(copy);
    db.Save();
    EXPECT_EQ(ReadFile(copy), golden);
}

// Names that XML would change on reading (a CR, white space alone) are
// saved so that they read back as they were: saved, opened, saved again, the
// same bytes. Control: a plain name.
TEST_F(IRDatabaseTest, NamesReadBackAsWrittenByteForByte) {
    // Names lose blanks and control characters at their ends when set.
    const QString names[] = {QStringLiteral("Televi"), QStringLiteral("Tele\rvi"), QStringLiteral("one\r\ntwo"),
                             QStringLiteral("a\tb")};
    // Each name is saved from a fresh file, removed first so that the library does not load the
    // previous round; the plain "Televi" is the control.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = Path(QStringLiteral("Names.zdmdb"));
        QFile::remove(path);
        {
            TIRDB db(path, false);
            TMake* make = db.AddNewMake();
            make->SetName(name);
            TModel* model = make->AddNewModel();
            model->SetName(QStringLiteral("M ") + name);
            TIRStream* stream = AddStream(model);
            stream->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
            stream->SetName(name + QStringLiteral(" Power"));
            db.Save();
        }
        const QByteArray written = ReadFile(path);
        TIRDB db(path, false);
        // The file must parse, and make, model and command names must come back with their CR,
        // CRLF and tab.
        ASSERT_FALSE(db.LoadFailed());
        ASSERT_EQ(db.GetMakeCount(), 1);
        EXPECT_EQ(db.GetMake(0)->GetName(), name);
        EXPECT_EQ(db.GetMake(0)->GetModel(0)->GetName(), QStringLiteral("M ") + name);
        EXPECT_EQ(db.GetMake(0)->GetModel(0)->GetCommand(0)->GetName(), name + QStringLiteral(" Power"));
        const QString copy = Path(QStringLiteral("NamesCopy.zdmdb"));
        db.SetNameRaw(copy);
        db.Save();
        // Saving the loaded library must repeat the first save byte for byte.
        EXPECT_EQ(ReadFile(copy).toStdString(), written.toStdString());
    }
}

TEST_F(IRDatabaseTest, MakesWithTheSameNameMerge) {
    const QString path = Path(QStringLiteral("Merge.zdmdb"));
    WriteFile(path,
              "<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make name=\"Alpha\">\r\n\t\t<model name=\"A1\"/>"
              "</make>\r\n\t<make name=\"ALPHA\">\r\n\t\t<model name=\"B1\"/>\r\n\t\t<group>"
              "<model name=\"B2\"/></group></make>\r\n\t<make name=\"tavex\"/></ir_database>\r\n");
    // Make names are compared without regard to case: "ALPHA" takes the place of "Alpha", and its
    // models replace A1, including B2, which sits in a nested group.
    TIRDB db(path, false);
    ASSERT_EQ(db.GetMakeCount(), 2);
    TMake* make = db.GetMake(0);
    EXPECT_EQ(make->GetName(), "ALPHA");
    ASSERT_EQ(make->GetModelCount(), 2); // every "model" below the make, nested ones too
    EXPECT_EQ(make->GetModel(0)->GetName(), "B1");
    EXPECT_EQ(make->GetModel(1)->GetName(), "B2");
    // Lookup by name ignores case and gives nullptr when nothing matches.
    EXPECT_EQ(db.GetMakeByName(QStringLiteral("alpha")), make);
    EXPECT_EQ(db.GetMakeByName(QStringLiteral("Gamma")), nullptr);
    // Names are looked up as the file writes them; loading trims them.
    const QString trimmedPath = Path(QStringLiteral("Trimmed.zdmdb"));
    WriteFile(trimmedPath,
              "<?xml version='1.0'?>\r\n<ir_database><make name=\" Beta \"><model name=\"1\"/></make>"
              "<make name=\"beta\"><model name=\"2\"/></make><make name=\" beta\"><model name=\"3\"/>"
              "</make><make name=\"Gamma\"/><make name=\"BETA\"><model name=\"4\"/></make></ir_database>");
    // Each make read is looked up by its name as written, against names already trimmed: " Beta "
    // is added as Beta; "beta" matches it and takes its place; " beta" matches nothing and is
    // added as beta; "BETA" matches the first and takes its place with model 4, giving BETA, beta,
    // Gamma.
    TIRDB trimmed(trimmedPath, false);
    ASSERT_EQ(trimmed.GetMakeCount(), 3);
    EXPECT_EQ(trimmed.GetMake(0)->GetName(), "BETA");
    ASSERT_EQ(trimmed.GetMake(0)->GetModelCount(), 1);
    EXPECT_EQ(trimmed.GetMake(0)->GetModel(0)->GetName(), "4");
    EXPECT_EQ(trimmed.GetMake(1)->GetName(), "beta");
    EXPECT_EQ(trimmed.GetMake(1)->GetModel(0)->GetName(), "3");
    EXPECT_EQ(trimmed.GetMake(2)->GetName(), "Gamma");
    // In the public library a make named like a built-in one loads into it.
    TIRDB pub(path, true);
    ASSERT_EQ(pub.GetMakeCount(), 3);
    EXPECT_EQ(pub.GetMake(0)->GetName(), "tavex");
    EXPECT_TRUE(qobject_cast<TTavexMake*>(pub.GetMake(0)));
}

TEST_F(IRDatabaseTest, NamesAndFullNames) {
    // The short name is the file name without its last suffix; the Windows-style path gives "User"
    // too.
    TIRDB db(QStringLiteral("C:\\Data\\User.zdmdb"), false);
    EXPECT_EQ(db.GetShortName(), "User");
    db.SetNameRaw(Path(QStringLiteral("Lib.v2.ZDMDB")));
    // Only the last suffix goes, whatever its case: Lib.v2.ZDMDB gives Lib.v2.
    EXPECT_EQ(db.GetShortName(), "Lib.v2");
    // A model without a make gives its own name as its full name.
    TModel loose(nullptr);
    loose.SetName(QStringLiteral("M1"));
    EXPECT_EQ(loose.GetFullName(), "M1");
}

TEST_F(IRDatabaseTest, GetNamesIdentifiesStreams) {
    TIRDB db(Path(QStringLiteral("User.zdmdb")), false);
    FillUserLibrary(db);
    struct Case {
        TIRTiming timing;
        bool found;
        const char* name;
        const char* category;
    };
    const TIRTiming power = qobject_cast<TIRStream*>(db.GetMake(0)->GetModel(0)->GetCommand(0))->Timing();
    TIRTiming learnt = irtiming::TavexCode(-1, vxStandbyCmd, AmpCommand);
    // One period length changed to 6001 is enough for the timing to match nothing, leaving name
    // and category empty.
    TIRTiming off = learnt;
    off.PeriodLengths[3] = 6001;
    const Case cases[] = {
        {learnt, true, "Standby", "Tavex, all zones"},
        {off, false, "", ""},
        {irtiming::TavexCode(5, vxVolUpCmd, PreampCommand), true, "Vol Up", "Tavex, zone 5 (preamp)"},
        // The same code as the QZB-3.6's: the amplifier comes first.
        {irtiming::TavexCode(3, vxMuteCmd, DorodavAmpCommand), true, "Mute", "Tavex, zone 3 (amp)"},
        {irtiming::TavexCodeOld(3, 71), true, "Relay 1 on", "Tavex Swt7, zone 3"},
        {power, true, "Power", "Alpha - M1"},
    };
    for (const Case& c : cases) {
        // A free stream carries the timing piece by piece, as a learnt code would; GetNames fills
        // in the name and category when it finds a match.
        TIRStream s(nullptr);
        s.SetModulationPeriod(c.timing.ModulationPeriod);
        s.SetFormat(c.timing.Format);
        s.SetPeriodLengthsString(irtiming::PeriodLengthsString(c.timing));
        s.SetPeriodIDPairsString(irtiming::PeriodIDPairsString(c.timing));
        EXPECT_EQ(db.GetNames(&s), c.found) << c.name;
        EXPECT_EQ(s.NameRaw(), c.name);
        EXPECT_EQ(s.GetCategory(), c.category);
    }
}

TEST_F(IRDatabaseTest, CorruptFileIsNeverWrittenBack) {
    const QString path = Path(QStringLiteral("Corrupt.zdmdb"));
    const QByteArray corrupt =
        "<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make name=\"A\">\r\n\t\t<model name=\"M\">";
    WriteFile(path, corrupt);
    {
        TIRDB db(path, false);
        // One error box names the file and gives line and position.
        ASSERT_EQ(mBoxes.Boxes().size(), 1u);
        EXPECT_EQ(mBoxes.Boxes()[0].caption, "Error");
        EXPECT_TRUE(mBoxes.Boxes()[0].text.startsWith(QStringLiteral("Error loading ") + path + "\r\n\r\n"))
            << mBoxes.Boxes()[0].text.toStdString();
        EXPECT_TRUE(mBoxes.Boxes()[0].text.contains(QStringLiteral("\r\nLine: 4, position: ")));
        EXPECT_TRUE(db.LoadFailed());
        // A failed load makes the library read-only and empty, so that nothing can overwrite the
        // file that failed.
        EXPECT_TRUE(db.IsReadOnly());
        EXPECT_EQ(db.GetMakeCount(), 0);
        // Edits change nothing that could reach the file.
        TMake* make = db.AddNewMake();
        make->SetName(QStringLiteral("New"));
        EXPECT_FALSE(db.NeedsSaving());
        try {
            make->Delete();
            ADD_FAILURE();
        } catch (const EUserError& e) {
            EXPECT_EQ(e.Message(), "New cannot be deleted.");
        }
        // Saving refuses outright, and the file keeps the corrupt bytes.
        EXPECT_THROW(db.Save(), EUserError);
    }
    EXPECT_EQ(ReadFile(path), corrupt);
}

// A library file that cannot be read at all: the box names the file and the
// system's reason, with no line and position (there are none).
TEST_F(IRDatabaseTest, UnreadableFileNamesTheReason) {
    // Each case makes the path unreadable in its own way and names a word the system's reason must
    // contain.
    struct Case {
        const char* name;
        QString path;
        std::function<void(const QString&)> make;
        QString reason;
    } cases[] = {
        {"a folder", Path(QStringLiteral("Folder.zdmdb")), [](const QString& p) { QDir().mkdir(p); },
         QStringLiteral("directory")},
        {"no permission", Path(QStringLiteral("Locked.zdmdb")),
         [](const QString& p) {
             WriteFile(p, ReadFile(GoldenPath()));
             QFile::setPermissions(p, QFileDevice::WriteOwner);
         },
         QStringLiteral("Permission denied")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads files whatever their permissions, so the permission case is skipped for it.
        if (c.reason == QStringLiteral("Permission denied") && geteuid() == 0) continue; // root reads anything
        c.make(c.path);
        // Boxes left from an earlier case are cleared, so that exactly one box is expected per
        // case.
        mBoxes.Clear();
        {
            TIRDB db(c.path, false);
            EXPECT_TRUE(db.LoadFailed());
            EXPECT_EQ(db.GetMakeCount(), 0);
        }
        ASSERT_EQ(mBoxes.Boxes().size(), 1u);
        const QString text = mBoxes.Boxes()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Error loading ") + c.path + "\r\n\r\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason, Qt::CaseInsensitive)) << text.toStdString();
        // A file that could not be read has no parse position, so the text has no "Line:".
        EXPECT_FALSE(text.contains(QStringLiteral("Line:"))) << text.toStdString();
    }
}

namespace {
// Gives the save-failure tests their own suite name; everything else comes from IRDatabaseTest.
class SaveFailure : public IRDatabaseTest {};
} // namespace

// A full disk while the library is saved: the reason and the file in the
// error, the old file unchanged, no temporary file, still to be saved.
TEST_F(SaveFailure, CommandLibrary) {
    const QString path = Path(QStringLiteral("User.zdmdb"));
    WriteFile(path, ReadFile(GoldenPath()));
    TIRDB db(path, false);
    // A hundred extra makes make the file larger than the 1000-byte limit below, so the write
    // fails partway.
    for (int i = 0; i < 100; ++i)
        db.AddNewMake()->SetName(QStringLiteral("Make number %1").arg(i));
    ASSERT_TRUE(db.NeedsSaving());
    // The folder is recorded before the save, so that a left-over temporary file or a changed old
    // file shows up afterwards.
    const auto before = testsupport::FolderState(mDir.path());
    QString message = QStringLiteral("(no error)");
    {
        testsupport::TFileSizeLimit limit(1000);
        ASSERT_TRUE(limit.Ok());
        try {
            db.Save();
        } catch (const ETavexError& e) {
            message = e.Message();
        }
    }
    // The message is the system's reason followed by " while saving " and the path.
    EXPECT_EQ(message, testsupport::TFileSizeLimit::Reason() + QStringLiteral(" while saving ") + path);
    EXPECT_EQ(testsupport::FolderState(mDir.path()), before);
    // The failed save leaves the changes still to be saved.
    EXPECT_TRUE(db.NeedsSaving());
    db.SetNameRaw(Path(QStringLiteral("Elsewhere.zdmdb"))); // the destructor's save goes elsewhere
}

TEST_F(IRDatabaseTest, BadValueEndsTheLoadAndKeepsTheFile) {
    const QString path = Path(QStringLiteral("User.zdmdb"));
    // The parity value is one the loader cannot convert, so loading throws EConvertError instead
    // of showing a box.
    const QByteArray bad =
        "<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make name=\"A\">\r\n\t\t<model name=\"M\">"
        "\r\n\t\t\t<rs232_command name=\"X\">\r\n\t\t\t\t<parity>even</parity>"
        "\r\n\t\t\t\t<data>41</data></rs232_command></model></make></ir_database>\r\n";
    WriteFile(path, bad);
    EXPECT_THROW(TIRDB(path, false), EConvertError);
    EXPECT_EQ(ReadFile(path), bad);

    // Reloading an open library from a file that went bad: the library stays
    // empty and read-only, and its destruction does not write.
    WriteFile(path, ReadFile(GoldenPath()));
    {
        TIRDB db(path, false);
        db.GetMake(0)->SetName(QStringLiteral("Changed"));
        EXPECT_TRUE(db.NeedsSaving());
        // The file goes bad behind the open library, and Load is called again by hand.
        WriteFile(path, bad);
        EXPECT_THROW(db.Load(), EConvertError);
        EXPECT_TRUE(db.LoadFailed());
        EXPECT_TRUE(db.IsReadOnly());
        // The failed reload drops the unsaved rename, so the destructor finds nothing to save and
        // cannot overwrite the bad file.
        EXPECT_FALSE(db.NeedsSaving());
        EXPECT_EQ(db.GetMakeCount(), 0);
    }
    EXPECT_EQ(ReadFile(path), bad);
}

TEST_F(IRDatabaseTest, SavingWhereTheFolderIsMissing) {
    const QString temp = Path(QStringLiteral("temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QByteArray oldTemp = qgetenv("TMPDIR");
    // TMPDIR is pointed at a folder of the test's own, so the fallback save lands there and can be
    // checked.
    qputenv("TMPDIR", temp.toLocal8Bit());
    const QString missing = Path(QStringLiteral("no such folder/User.zdmdb"));
    {
        TIRDB db(missing, false);
        db.AddNewMake()->SetName(QStringLiteral("Alpha"));
        db.Save();
        ASSERT_EQ(mBoxes.Boxes().size(), 1u);
        const QString moved = QDir(temp).filePath(QStringLiteral("User.zdmdb"));
        EXPECT_EQ(mBoxes.Boxes()[0].caption, "Saving database");
        EXPECT_EQ(mBoxes.Boxes()[0].text,
                  QStringLiteral("Cannot save ") + missing + ".\r\n\r\nSaving to " + moved + " instead.");
        EXPECT_EQ(mBoxes.Boxes()[0].icon, platform::MsgIcon::Warning);
        // After the fallback the library's name is the new file, where the next save goes.
        EXPECT_EQ(db.GetName(), moved);
        EXPECT_TRUE(ReadFile(moved).contains("<make name=\"Alpha\"/>"));
        // The library's new file is no edit: undo takes back the make, never
        // the name (the next save would go to the missing folder again).
        MaintainUndo();
        // Revert removes the make, but the name stays the fallback file, and so it does after
        // redo.
        Undo->Revert();
        EXPECT_EQ(db.GetMakeCount(), 0);
        EXPECT_EQ(db.GetName(), moved);
        Redo->Revert();
        EXPECT_EQ(db.GetName(), moved);
        db.SetNameRaw(Path(QStringLiteral("Final.zdmdb")));
    }
    // TMPDIR is restored, and the missing folder was never created.
    qputenv("TMPDIR", oldTemp);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A write that fails names the file.
    TIRDB db(Path(QStringLiteral("Other.zdmdb")), false);
    // The name is a folder, so the write fails and the message must end with that name.
    db.SetNameRaw(temp); // a folder, not a file
    try {
        db.Save();
        ADD_FAILURE();
    } catch (const ETavexError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" while saving ") + temp))
            << e.Message().toStdString();
    }
}

namespace {

// The calling thread acts as a user who is not root while the scope lives
// (the real and effective user id of nobody; root stays the saved one, which
// takes it back), so that file permissions stop it as they stop such a user;
// the other threads keep their ids. For a user who is not root nothing
// changes.
class TPlainUserScope {
public:
    // Only a process running as root changes ids; the raw syscall changes those of the calling
    // thread alone, where the C library's setresuid would change every thread's.
    TPlainUserScope() : mWasRoot(::geteuid() == 0) {
        if (mWasRoot) EXPECT_EQ(::syscall(SYS_setresuid, 65534, 65534, 0), 0);
    }
    ~TPlainUserScope() {
        // The saved id of 0 is what lets this call take root back.
        if (mWasRoot) EXPECT_EQ(::syscall(SYS_setresuid, 0, 0, 0), 0);
    }
    TPlainUserScope(const TPlainUserScope&) = delete;
    TPlainUserScope& operator=(const TPlainUserScope&) = delete;

private:
    bool mWasRoot;
};

} // namespace

// A save that fails names the file once, also where the system's reason
// names it already (a file without write permission); the file stays.
TEST_F(IRDatabaseTest, AFailedSaveNamesTheFileOnce) {
    // Others may read and enter the test folder, so the unprivileged user can reach the files
    // inside.
    ASSERT_TRUE(QFile::setPermissions(mDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                                       QFile::ExeGroup));
    const struct {
        const char* name;
        bool fileReadOnly; // else the folder is
        const char* reason;
    } rows[] = {
        {"a file without write permission", true, "is not writable"},
        {"a folder without write permission", false, "Permission denied"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = Path(QString::fromLatin1(row.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/User.zdmdb");
        WriteFile(path, ReadFile(GoldenPath()));
        auto db = std::make_unique<TIRDB>(path, false);
        db->AddNewMake()->SetName(QStringLiteral("Added"));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        // In the file case the file loses write permission; in the folder case the folder keeps
        // reading and entering but loses writing.
        ASSERT_TRUE(QFile::setPermissions(row.fileReadOnly ? path : folder,
                                          row.fileReadOnly ? readOnly : readOnly | QFile::ExeOwner | QFile::ExeGroup |
                                                                            QFile::ExeOther));
        if (!row.fileReadOnly) QFile::remove(path); // a new file in the folder
        QString message = QStringLiteral("(no error)");
        {
            TPlainUserScope plainUser;
            try {
                db->Save();
            } catch (const ETavexError& e) {
                message = e.Message();
            }
        }
        EXPECT_TRUE(message.contains(QLatin1String(row.reason))) << message.toStdString();
        // The path must appear exactly once, even where the system's reason names the file
        // already.
        EXPECT_EQ(message.count(path), 1) << message.toStdString();
        // Permissions are given back so that the destructor's save and the folder's removal work.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        db->SetNameRaw(folder + QStringLiteral("/Final.zdmdb")); // the destructor's save goes there
    }
}
