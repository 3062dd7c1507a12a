// Configuration document base: envelope save and load, flags and undo,
// autosave names, failed loads and saves, CanClose.
#include "model/KeypadDevice.h"
#include "model/Utils.h"
#include "platform/MessageBox.h"
#include "tests/model/ExampleModelClass.h"
#include "tests/model/ModelTestSupport.h"
#include "model/ZDMGraphics.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/NullKeypadClient.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <initializer_list>
#include <utility>
#include <unistd.h>

namespace {
// A configuration of lamps.
class TTestKeypad : public TKeypadDevice {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7D2C4B1E-3A5F-4E6D-9B8C-0A1B2C3D4E5F}")
    TAVEX_MODEL_OBJECT(TTestKeypad)

public:
    explicit TTestKeypad(TZDMObject* = nullptr) : mLamps(true, this) { mLamps.SetUpdateOwner(true); }
    TZDMObjectList& Lamps() { return mLamps; }
    TLamp* AddLamp(const QString& name, int level) {
        auto* lamp = new TLamp(this);
        lamp->SetName(name);
        lamp->SetLevel(level);
        mLamps.Add(lamp);
        return lamp;
    }
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        return qobject_cast<const TLamp*>(Child) ? const_cast<TZDMObjectList*>(&mLamps) : nullptr;
    }
    bool GetEmpty() const override { return mLamps.Count() == 0; }
    void Purge() override { mLamps.Clear(); }
    void Save(pugi::xml_node Root) override {
        SetElementText(AddXMLDOMElement(Root, QStringLiteral("keypad_type")), QStringLiteral("Test"));
        for (TZDMObject* o : mLamps) {
            pugi::xml_node e = AddXMLDOMElement(Root, QStringLiteral("lamp"));
            SetXMLAttribute(e, "name", o->GetName());
            SetElementText(AddXMLDOMElement(e, QStringLiteral("level")),
                           QString::number(static_cast<TLamp*>(o)->GetLevel()));
        }
    }
    void Load(pugi::xml_node Root) override {
        Purge();
        int n = 0;
        for (pugi::xml_node e = Root.child("lamp"); e; e = e.next_sibling("lamp")) {
            if (mFailAfter >= 0 && n++ == mFailAfter)
                throw EXMLError(QStringLiteral("level element not found"));
            AddLamp(GetXMLAttribute(e, "name"), GetXMLDOMNodeText(e, QStringLiteral("level"), true).toInt());
        }
    }
    TUSBCommandResult Upload() override { return USBCommand_Success; }
    int GetMemoryUsage() override { return mLamps.Count() * 10; }
    int mFailAfter = -1;

private:
    TZDMObjectList mLamps;
};

class FakeKeypadClient : public QObject, public TNullKeypadClient {
    Q_OBJECT
    Q_INTERFACES(IKeypadClient)
public:
    int GetProgressPosition() override { return mPosition; }
    void SetProgressPosition(int Position) override { mPosition = Position; }
    int GetProgressMax() override { return mMax; }
    void SetProgressMax(int Max) override { mMax = Max; }
    QString ShowStatus(const QString& s) override { return std::exchange(mStatus, s); }
    void SaveAs(TKeypadDevice* Keypad) override {
        ++mSaveAsCalls;
        if (!mSaveAsName.isEmpty()) Keypad->SetName(mSaveAsName);
    }
    int mPosition = 0, mMax = 0, mSaveAsCalls = 0;
    QString mStatus, mSaveAsName;
};

class KeypadDocument : public UndoOnTest {
protected:
    void SetUp() override {
        UndoOnTest::SetUp();
        KeypadClient = &mClient;
    }
    void TearDown() override {
        KeypadClient = nullptr;
        UndoOnTest::TearDown();
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Saves a keypad file that holds these lamps (name, level).
    static bool SaveLamps(const QString& path, std::initializer_list<std::pair<QString, int>> lamps) {
        TTestKeypad writer;
        for (const auto& [name, level] : lamps) writer.AddLamp(name, level);
        writer.SetName(path);
        return writer.FileSave();
    }
    static void Parse(pugi::xml_document& doc, const QString& path) {
        ASSERT_TRUE(LoadXMLDocument(doc, path).Ok);
    }
    FakeKeypadClient mClient;
    QTemporaryDir mDir;
};
} // namespace

TEST_F(KeypadDocument, EnvelopeRoundTripAndGoldenFile) {
    TTestKeypad doc;
    EXPECT_TRUE(qobject_cast<IKeypadClient*>(&mClient));
    EXPECT_FALSE(doc.IsSubComponent());
    doc.AddLamp(QStringLiteral("Hall"), 3);
    doc.AddLamp(QStringLiteral("Desk"), 7);
    const QString path = mDir.filePath(QStringLiteral("Lounge.keycfg"));
    doc.SetName(path);
    ASSERT_TRUE(doc.FileSave());
    EXPECT_FALSE(doc.NeedsSaving());
    EXPECT_EQ(Read(path), Read(QStringLiteral(TAVEX_MODEL_TEST_DATA "/lounge.keycfg")));

    TTestKeypad loaded;
    int loading = 0, loadedEvents = 0;
    loaded.OnLoading = [&](TZDMObject*) { ++loading; };
    loaded.OnLoad = [&](TZDMObject*) { ++loadedEvents; };
    pugi::xml_document dom;
    Parse(dom, path);
    ASSERT_TRUE(loaded.FileLoad(dom, path));
    EXPECT_EQ(loading, 1);
    EXPECT_EQ(loadedEvents, 1);
    EXPECT_EQ(loaded.GetName(), path);
    ASSERT_EQ(loaded.Lamps().Count(), 2);
    EXPECT_EQ(loaded.Lamps().GetAs<TLamp>(1)->GetLevel(), 7);
    EXPECT_FALSE(loaded.NeedsSaving());
    EXPECT_TRUE(loaded.NeedsAutoSaving());
    for (int i = 0; i < Undo->Count(); ++i)
        EXPECT_NE(Undo->GetChange(i)->AffectedModelObject(), &loaded) << "a load starts without history";
    EXPECT_EQ(loaded.GetMemoryUsage(), 20);

    loaded.Clear();
    EXPECT_FALSE(loaded.NeedsSaving());
    EXPECT_FALSE(loaded.NeedsAutoSaving());
    EXPECT_TRUE(loaded.Empty());
    EXPECT_TRUE(loaded.GetName().isEmpty());
}

TEST_F(KeypadDocument, FailedLoadRestoresThePreviousDocument) {
    const QString good = mDir.filePath(QStringLiteral("good.keycfg"));
    const QString other = mDir.filePath(QStringLiteral("other.keycfg"));
    ASSERT_TRUE(SaveLamps(other, {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}}));
    TTestKeypad doc;
    doc.AddLamp(QStringLiteral("Mine"), 9);
    doc.SetName(good);
    ASSERT_TRUE(doc.FileSave());
    doc.Lamps().GetAs<TLamp>(0)->SetLevel(5); // unsaved change
    ASSERT_TRUE(doc.NeedsSaving());

    pugi::xml_document dom;
    Parse(dom, other);
    doc.mFailAfter = 1; // raises after the first lamp
    EXPECT_THROW(doc.FileLoad(dom, other), EXMLError);
    EXPECT_EQ(doc.GetName(), good);
    ASSERT_EQ(doc.Lamps().Count(), 1);
    EXPECT_EQ(doc.Lamps().Get(0)->GetName(), QStringLiteral("Mine"));
    EXPECT_EQ(doc.Lamps().GetAs<TLamp>(0)->GetLevel(), 5);
    EXPECT_TRUE(doc.NeedsSaving()) << "the unsaved change is still unsaved";
    EXPECT_EQ(UndoDisableCount(), 0);

    // When even the previous content cannot come back: a new, unnamed, clean document.
    doc.mFailAfter = 0;
    EXPECT_THROW(doc.FileLoad(dom, other), EXMLError);
    EXPECT_TRUE(doc.GetName().isEmpty());
    EXPECT_TRUE(doc.Empty());
    EXPECT_FALSE(doc.NeedsSaving());
}

TEST_F(KeypadDocument, UndoBackToTheSavedStateMakesItClean) {
    TTestKeypad doc;
    doc.SetName(mDir.filePath(QStringLiteral("a.keycfg")));
    DisableUndo();
    TLamp* lamp = doc.AddLamp(QStringLiteral("A"), 1);
    EnableUndo(true);
    doc.SetNeedsSaving(false);
    MaintainUndo();

    lamp->SetLevel(2);
    EXPECT_TRUE(doc.NeedsSaving());
    EXPECT_TRUE(doc.NeedsAutoSaving());
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(lamp->GetLevel(), 1);
    EXPECT_FALSE(doc.NeedsSaving());
    EXPECT_FALSE(doc.NeedsAutoSaving());
    MaintainUndo();
    Redo->Revert();
    EXPECT_EQ(lamp->GetLevel(), 2);
    EXPECT_TRUE(doc.NeedsSaving());
}

// Insert, save, undo: the document differs from its file again, so closing
// asks and autosave resumes; redo back to the saved state is clean.
TEST_F(KeypadDocument, UndoPastASaveNeedsSavingAgain) {
    TTestKeypad doc;
    doc.SetName(mDir.filePath(QStringLiteral("u.keycfg")));
    doc.AddLamp(QStringLiteral("A"), 1);
    MaintainUndo();
    doc.AddLamp(QStringLiteral("B"), 2);
    MaintainUndo();
    ASSERT_TRUE(doc.FileSave());
    ASSERT_TRUE(doc.FileAutoSave());
    EXPECT_FALSE(doc.NeedsSaving());
    EXPECT_FALSE(doc.NeedsAutoSaving());

    Undo->Revert();
    ASSERT_EQ(doc.Lamps().Count(), 1);
    EXPECT_TRUE(doc.NeedsSaving());
    EXPECT_TRUE(doc.NeedsAutoSaving()) << "autosave resumes";
    platform::RecordingAnswerer answers;
    answers.QueueAnswer(platform::MB_CANCEL);
    EXPECT_FALSE(doc.CanClose(false));
    EXPECT_EQ(answers.Boxes().size(), 1u) << "closing asks";

    MaintainUndo();
    Redo->Revert();
    ASSERT_EQ(doc.Lamps().Count(), 2);
    EXPECT_FALSE(doc.NeedsSaving()) << "back at the saved state";
    EXPECT_FALSE(doc.NeedsAutoSaving());

    // A new change after an undo makes the saved state unreachable.
    MaintainUndo();
    Undo->Revert();
    doc.AddLamp(QStringLiteral("C"), 3);
    MaintainUndo();
    Undo->Revert();
    EXPECT_TRUE(doc.NeedsSaving());

    // A change the protocols do not hold, made in the saved state, leaves no
    // way back to it.
    ASSERT_TRUE(doc.FileSave());
    DisableUndo();
    doc.Lamps().GetAs<TLamp>(0)->SetName(QStringLiteral("unrecorded"));
    EnableUndo(false);
    EXPECT_TRUE(doc.NeedsSaving());
    doc.Lamps().GetAs<TLamp>(0)->SetLevel(9);
    MaintainUndo();
    Undo->Revert();
    EXPECT_TRUE(doc.NeedsSaving());
}

// Two documents (floating designer windows): loading or clearing one leaves
// the other's history, and a load that fails leaves the document's own.
TEST_F(KeypadDocument, LoadingOneDocumentKeepsTheOthersHistory) {
    const QString file = mDir.filePath(QStringLiteral("b.keycfg"));
    ASSERT_TRUE(SaveLamps(file, {{QStringLiteral("Loaded"), 4}}));
    Undo->Empty();
    TTestKeypad a, b;
    DisableUndo();
    TLamp* lampA = a.AddLamp(QStringLiteral("A"), 1);
    TLamp* lampB = b.AddLamp(QStringLiteral("B"), 1);
    EnableUndo(false);
    lampA->SetLevel(2);
    lampB->SetLevel(2); // one group with entries of both documents
    MaintainUndo();
    lampA->SetLevel(3);
    MaintainUndo();

    pugi::xml_document dom;
    Parse(dom, file);
    ASSERT_TRUE(b.FileLoad(dom, file));
    Undo->Revert();
    EXPECT_EQ(lampA->GetLevel(), 2);
    MaintainUndo();
    Undo->Revert();
    EXPECT_EQ(lampA->GetLevel(), 1) << "the first group survived without b's entry";
    EXPECT_FALSE(Undo->CanRevert());

    // Clearing b leaves a's redo history.
    MaintainUndo();
    b.Clear();
    Redo->Revert();
    EXPECT_EQ(lampA->GetLevel(), 2);

    // A file that cannot be loaded leaves b, its flags and its history.
    b.SetName(file);
    TLamp* loaded = b.AddLamp(QStringLiteral("New"), 5);
    MaintainUndo();
    loaded->SetLevel(6);
    MaintainUndo();
    const QString broken = mDir.filePath(QStringLiteral("broken.keycfg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version='1.0'?>\n<keypad_configuration><lamp name=\"X\"><level>1</level></lamp>"
            "<lamp name=\"Y\"/></keypad_configuration>");
    f.close();
    pugi::xml_document bad;
    Parse(bad, broken);
    EXPECT_THROW(b.FileLoad(bad, broken), EXMLError);
    EXPECT_EQ(b.GetName(), file);
    EXPECT_TRUE(b.NeedsSaving());
    Undo->Revert();
    EXPECT_EQ(loaded->GetLevel(), 5) << "b's history is intact";
}

// Opening a file is no change to undo: neither the load nor what a window
// does on its first look at the document (OnLoad) leaves entries of the
// document in Undo or Redo, and the document needs no saving; a Clear made
// by OnLoad (a refused password) leaves a fresh document that needs no
// autosave copy.
class OutsideFaults : public KeypadDocument {};

TEST_F(OutsideFaults, ALoadLeavesNoUndoOfItsDocument) {
    const QString file = mDir.filePath(QStringLiteral("reopened.keycfg"));
    ASSERT_TRUE(SaveLamps(file, {{QStringLiteral("Hall"), 4}}));
    pugi::xml_document dom;
    Parse(dom, file);
    struct TCase {
        const char* name;
        std::function<void(TTestKeypad&)> onLoad;
        int lamps;
        bool autoSave;
    } cases[] = {
        {"nothing on load", {}, 1, true},
        {"a window sets a value", [](TTestKeypad& k) { k.Lamps().GetAs<TLamp>(0)->SetLevel(9); }, 1, true},
        {"a window adds an object", [](TTestKeypad& k) { k.AddLamp(QStringLiteral("Spot"), 1); }, 2, true},
        {"a window clears it", [](TTestKeypad& k) { k.Clear(); }, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Undo->Empty();
        Redo->Empty();
        TTestKeypad doc;
        // An edit, and one undone, before the file is opened again.
        doc.AddLamp(QStringLiteral("Edited"), 2);
        MaintainUndo();
        doc.AddLamp(QStringLiteral("Undone"), 1);
        MaintainUndo();
        Undo->Revert();
        MaintainUndo();
        ASSERT_TRUE(Undo->CanRevert());
        ASSERT_GT(Redo->Count(), 0);
        if (c.onLoad) doc.OnLoad = [&doc, &c](TZDMObject*) { c.onLoad(doc); };
        ASSERT_TRUE(doc.FileLoad(dom, file));
        MaintainUndo();
        EXPECT_EQ(Undo->Count(), 0);
        EXPECT_EQ(Redo->Count(), 0);
        EXPECT_FALSE(Undo->CanRevert());
        EXPECT_FALSE(doc.NeedsSaving());
        EXPECT_EQ(doc.NeedsAutoSaving(), c.autoSave);
        EXPECT_EQ(doc.Lamps().Count(), c.lamps);
        // A change after the load is the first one to undo.
        doc.AddLamp(QStringLiteral("After"), 3);
        MaintainUndo();
        EXPECT_TRUE(doc.NeedsSaving());
        Undo->Revert();
        EXPECT_EQ(doc.Lamps().Count(), c.lamps);
        EXPECT_FALSE(doc.NeedsSaving());
        EXPECT_FALSE(Undo->CanRevert());
        doc.OnLoad = {};
    }
}

TEST(KeypadAutoSave, FileNames) {
    const QTime t(9, 3, 7);
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {
        {"", "unnamed_090307.keycfg"},
        {"/home/u/Lounge.keycfg", "Lounge_090307.keycfg"},
        {"/home/u/my.configs/Lounge.keycfg", "Lounge_090307.keycfg"},
        {"/home/u/.config/my.file.keycfg", "my.file_090307.keycfg"},
        {"/home/u/my.configs/Lounge", ""},
        {"/home/u/Lounge", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TKeypadDevice::AutoSaveFileName(QString::fromUtf8(c.name), t),
                  QString::fromUtf8(c.expected))
            << c.name;
}

TEST_F(KeypadDocument, AutoSaveWritesIntoTheAutosaveFolder) {
    // Point the documents folder at a temporary directory.
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + mDir.filePath(QStringLiteral("docs")).toUtf8() + "\"\n");
    dirs.close();
    ASSERT_EQ(GetFolderPath(CSIDL_PERSONAL), mDir.filePath(QStringLiteral("docs")));

    const QString autosave = GetAutoSaveDir();
    EXPECT_EQ(autosave, mDir.filePath(QStringLiteral("docs/Tavex Vovure Vozozuz/autosave")));
    EXPECT_TRUE(QDir(autosave).exists());

    TTestKeypad doc;
    doc.AddLamp(QStringLiteral("A"), 1);
    doc.SetName(mDir.filePath(QStringLiteral("my.folder/Lounge.keycfg")));
    ASSERT_TRUE(doc.NeedsAutoSaving());
    ASSERT_TRUE(doc.FileAutoSave());
    EXPECT_FALSE(doc.NeedsAutoSaving());
    EXPECT_TRUE(doc.NeedsSaving()) << "autosave leaves the saving flag";
    const QStringList files = QDir(autosave).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("Lounge_")) &&
                files[0].endsWith(QStringLiteral(".keycfg")));

    doc.SetName(mDir.filePath(QStringLiteral("my.folder/Lounge")));
    doc.SetNeedsAutoSaving(true);
    EXPECT_FALSE(doc.FileAutoSave());
    EXPECT_TRUE(doc.NeedsAutoSaving());
    QFile::remove(dirs.fileName());
}

TEST_F(KeypadDocument, SaveAsksForANameAndNeverTruncatesOnFailure) {
    TTestKeypad doc;
    doc.AddLamp(QStringLiteral("A"), 1);
    EXPECT_FALSE(doc.FileSave()) << "the user cancelled Save As";
    EXPECT_EQ(mClient.mSaveAsCalls, 1);
    EXPECT_TRUE(doc.NeedsSaving());

    // The document's folder was deleted: asks for a new name first.
    doc.SetName(mDir.filePath(QStringLiteral("gone/x.keycfg")));
    mClient.mSaveAsName = mDir.filePath(QStringLiteral("new.keycfg"));
    EXPECT_TRUE(doc.FileSave());
    EXPECT_EQ(mClient.mSaveAsCalls, 2);
    EXPECT_EQ(doc.GetName(), mClient.mSaveAsName);

    // A write that fails keeps the old file and the flag.
    if (geteuid() == 0) return; // permissions do not stop root
    const QByteArray before = Read(doc.GetName());
    doc.AddLamp(QStringLiteral("B"), 2);
    QFile::setPermissions(mDir.path(), QFile::ReadOwner | QFile::ExeOwner);
    try {
        doc.FileSave();
        if (Read(doc.GetName()) != before) FAIL() << "the file changed";
    } catch (const ETavexError& e) {
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral(" while saving ") + doc.GetName()));
        EXPECT_TRUE(doc.NeedsSaving());
    }
    QFile::setPermissions(mDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Read(doc.GetName()), before);
}

namespace {
class SaveFailure : public KeypadDocument {};
} // namespace

// A full disk during the save of a configuration, of its autosave copy and of
// a picture: the save fails with the system's reason and the file's name, the
// old file is unchanged, no temporary file is left and the document is still
// marked as changed.
TEST_F(SaveFailure, ConfigurationAutosaveAndPicture) {
    QFile dirs(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"));
    QDir().mkpath(qEnvironmentVariable("XDG_CONFIG_HOME"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + mDir.filePath(QStringLiteral("docs")).toUtf8() + "\"\n");
    dirs.close();
    const QString autosave = GetAutoSaveDir();
    ASSERT_TRUE(autosave.startsWith(mDir.path()));

    const QString folder = mDir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TTestKeypad doc;
    doc.SetName(folder + QStringLiteral("/Lounge.keycfg"));
    doc.AddLamp(QStringLiteral("Hall"), 3);
    ASSERT_TRUE(doc.FileSave());
    for (int i = 0; i < 200; ++i)
        doc.AddLamp(QStringLiteral("Lamp %1").arg(i), i % 10);
    ASSERT_TRUE(doc.NeedsSaving());

    QImage big(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            big.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    TGraphicContainer picture;
    picture.SetGraphic(big, gcBitmap);
    const QString picturePath = folder + QStringLiteral("/logo.bmp");
    {
        QFile f(picturePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old picture");
    }

    struct Case {
        const char* name;
        QString folder, file;
        std::function<void()> save;
        std::function<bool()> stillChanged;
    } cases[] = {
        {"configuration", folder, doc.GetName(), [&] { doc.FileSave(); }, [&] { return doc.NeedsSaving(); }},
        {"autosave copy", autosave, autosave, [&] { doc.FileAutoSave(); }, [&] { return doc.NeedsAutoSaving(); }},
        {"picture", folder, picturePath, [&] { picture.SaveToFile(picturePath); }, [] { return true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = testsupport::FolderState(c.folder);
        QString message = QStringLiteral("(no error)");
        {
            testsupport::TFileSizeLimit limit(1000);
            ASSERT_TRUE(limit.Ok());
            try {
                c.save();
            } catch (const ETavexError& e) {
                message = e.Message();
            }
        }
        EXPECT_TRUE(message.contains(testsupport::TFileSizeLimit::Reason())) << message.toStdString();
        EXPECT_TRUE(message.contains(c.file)) << message.toStdString();
        EXPECT_EQ(testsupport::FolderState(c.folder), before);
        EXPECT_TRUE(c.stillChanged());
    }
    QFile::remove(dirs.fileName());
}

TEST_F(KeypadDocument, CanCloseAsksOnlyWithUnsavedChanges) {
    TTestKeypad doc;
    platform::RecordingAnswerer answers;
    EXPECT_TRUE(doc.CanClose(false));
    EXPECT_TRUE(answers.Boxes().empty());

    doc.AddLamp(QStringLiteral("A"), 1);
    answers.QueueAnswer(platform::MB_NO);
    EXPECT_TRUE(doc.CanClose(true));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(answers.Boxes()[0].text, QStringLiteral("Save configuration?"));
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Save"));
    EXPECT_FALSE(doc.NeedsSaving());

    doc.Lamps().GetAs<TLamp>(0)->SetLevel(3);
    answers.QueueAnswer(platform::MB_CANCEL);
    EXPECT_FALSE(doc.CanClose(false));
    EXPECT_EQ(answers.Boxes()[1].buttons, unsigned(platform::MB_YESNOCANCEL));
    answers.QueueAnswer(platform::MB_YES); // no file name and Save As cancelled
    EXPECT_FALSE(doc.CanClose(false));
    doc.SetName(mDir.filePath(QStringLiteral("c.keycfg")));
    answers.QueueAnswer(platform::MB_YES);
    EXPECT_TRUE(doc.CanClose(false));
    EXPECT_TRUE(QFile::exists(doc.GetName()));
    // Several documents can be open: the question names this one by its file.
    EXPECT_EQ(answers.Boxes().back().text, QStringLiteral("Save configuration?\r\n\r\nc.keycfg"));

    // A save that fails refuses, also where Cancel is not offered: its error
    // is the one box after the question, and the document stays changed.
    doc.Lamps().GetAs<TLamp>(0)->SetLevel(4);
    const QByteArray saved = Read(doc.GetName());
    for (const bool mustClose : {false, true}) {
        SCOPED_TRACE(mustClose ? "must close" : "may cancel");
        answers.Clear();
        answers.QueueAnswer(platform::MB_YES);
        {
            testsupport::TFileSizeLimit limit(16);
            ASSERT_TRUE(limit.Ok());
            EXPECT_FALSE(doc.CanClose(mustClose));
        }
        ASSERT_EQ(answers.Boxes().size(), 2u);
        EXPECT_TRUE(answers.Boxes()[1].text.contains(testsupport::TFileSizeLimit::Reason()));
        EXPECT_TRUE(answers.Boxes()[1].text.contains(doc.GetName()));
        EXPECT_TRUE(doc.NeedsSaving());
        EXPECT_EQ(Read(doc.GetName()), saved);
    }
}

TEST(KeypadDocumentBase, AbstractOperationsRaise) {
    TKeypadDevice base;
    EXPECT_THROW(base.Upload(), EAbstractError);
    EXPECT_THROW(base.GetMemoryUsage(), EAbstractError);
    EXPECT_FALSE(base.IsFirmwareOld());
    EXPECT_FALSE(base.IsFirmwardIncompatible());
}

#include "KeypadDeviceTests.moc"

// Damaged and hostile envelopes: a file the parser refuses never reaches the
// document, one the document refuses leaves it as it was (name, content,
// unsaved change), and none crashes.
TEST_F(KeypadDocument, HostileFilesAreRefusedAndChangeNothing) {
    const QString good = mDir.filePath(QStringLiteral("good.keycfg"));
    TTestKeypad doc;
    doc.AddLamp(QStringLiteral("Mine"), 9);
    doc.SetName(good);
    ASSERT_TRUE(doc.FileSave());
    doc.Lamps().GetAs<TLamp>(0)->SetLevel(5); // unsaved change
    int loading = 0;
    doc.OnLoading = [&](TZDMObject*) { ++loading; };

    const QByteArray head = "<?xml version='1.0'?>\r\n<keypad_configuration><keypad_type>Test</keypad_type>";
    const QByteArray tail = "</keypad_configuration>\r\n";
    QByteArray deep = head + "<lamp name=\"Deep\"><level>";
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    deep += "3";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    deep += "</level></lamp>" + tail;
    QByteArray siblings = head;
    while (siblings.size() < 10 * 1024 * 1024)
        siblings += "<s/>";
    siblings += "<lamp name=\"Z\"/>" + tail;

    const struct {
        const char* name;
        QByteArray bytes;
        const char* parseError; // the parser's reason, or null when it parses
        const char* loadError;  // part of the error the document raises, or null when it loads
    } cases[] = {
        {"nested 100k levels", deep, "Elements are nested deeper than 256 levels", "nested deeper than 256"},
        {"truncated", deep.left(deep.size() / 2), "", nullptr},
        {"10 MB of siblings", siblings, nullptr, "level element not found"},
        {"level holding elements", head + "<lamp name=\"Z\"><level><b>7</b></level></lamp>" + tail, nullptr,
         nullptr},
    };
    const QString path = mDir.filePath(QStringLiteral("hostile.keycfg"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        pugi::xml_document dom;
        const TXMLParseResult parsed = LoadXMLDocument(dom, path);
        EXPECT_EQ(parsed.Ok, c.parseError == nullptr);
        if (c.parseError) {
            EXPECT_TRUE(parsed.Reason.startsWith(QLatin1String(c.parseError))) << parsed.Reason.toStdString();
            if (c.loadError) {
                EXPECT_FALSE(dom.first_child()) << "a refused document is emptied";
            }
            // Parsed elsewhere and handed over, the document refuses it itself.
            dom.load_buffer(c.bytes.constData(), size_t(c.bytes.size()));
        }
        if (c.loadError) {
            try {
                doc.FileLoad(dom, path);
                ADD_FAILURE() << "no error raised";
            } catch (const EXMLError& e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String(c.loadError))) << e.Message().toStdString();
            }
        } else if (!c.parseError) {
            EXPECT_TRUE(doc.FileLoad(dom, path));
            EXPECT_EQ(doc.Lamps().GetAs<TLamp>(0)->GetLevel(), 7);
            continue;
        }
        EXPECT_EQ(doc.GetName(), good);
        ASSERT_EQ(doc.Lamps().Count(), 1);
        EXPECT_EQ(doc.Lamps().Get(0)->GetName(), QStringLiteral("Mine"));
        EXPECT_EQ(doc.Lamps().GetAs<TLamp>(0)->GetLevel(), 5);
        EXPECT_TRUE(doc.NeedsSaving());
    }
    EXPECT_EQ(loading, 2) << "only the siblings and the last file got as far as loading";
}

// Giving a document its file name is no edit: undo and redo never take the
// name back or put it again, whichever way it is given, and the saving flags
// stay as the contents leave them.
TEST_F(KeypadDocument, AFileNameIsNoEditForUndoAndRedo) {
    const QString original = mDir.filePath(QStringLiteral("original.keycfg"));
    const QString renamed = mDir.filePath(QStringLiteral("my-first.keycfg"));
    const std::pair<const char*, std::function<void(TKeypadDevice&, const QString&)>> ways[] = {
        {"SetFileName", [](TKeypadDevice& d, const QString& n) { d.SetFileName(n); }},
        {"SetName", [](TKeypadDevice& d, const QString& n) { d.SetName(n); }},
        {"Name property", [](TKeypadDevice& d, const QString& n) { d.setProperty("Name", n); }},
    };
    for (const auto& [way, give] : ways) {
        SCOPED_TRACE(way);
        TTestKeypad doc;
        DisableUndo();
        doc.SetFileName(original);
        TLamp* lamp = doc.AddLamp(QStringLiteral("A"), 1);
        EnableUndo(true);
        ASSERT_TRUE(doc.FileSave());
        MaintainUndo();

        give(doc, renamed);
        EXPECT_EQ(doc.GetName(), renamed);
        EXPECT_FALSE(Undo->CanRevert()) << "nothing recorded";
        EXPECT_FALSE(doc.NeedsSaving()) << "a name alone changes no content";
        ASSERT_TRUE(doc.FileSave());
        lamp->SetLevel(2);
        MaintainUndo();
        Undo->Revert();
        MaintainUndo();
        EXPECT_FALSE(Undo->CanRevert());
        Undo->Revert(); // once more: nothing is left to take back
        EXPECT_EQ(doc.GetName(), renamed);
        EXPECT_FALSE(doc.NeedsSaving());
        Redo->Revert();
        MaintainUndo();
        EXPECT_EQ(doc.GetName(), renamed);
        EXPECT_EQ(lamp->GetLevel(), 2);
        Undo->Empty();
        Redo->Empty();
    }
}

// A name the document asks for while it saves names it only once the file
// is written: after a failed write it keeps the file it really has.
TEST_F(KeypadDocument, ANameAskedForOnSaveStaysOnlyWhenTheFileIsWritten) {
    const QString folder = mDir.filePath(QStringLiteral("taken.keycfg"));
    ASSERT_TRUE(QDir().mkpath(folder)); // a folder where the file would go: no write succeeds
    struct Case {
        const char* what;
        QString before;
    } cases[] = {{"unnamed", QString()}, {"folder deleted", mDir.filePath(QStringLiteral("gone/x.keycfg"))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTestKeypad doc;
        doc.SetFileName(c.before);
        doc.AddLamp(QStringLiteral("A"), 1);
        mClient.mSaveAsName = folder;
        EXPECT_THROW(doc.FileSave(), ETavexError);
        EXPECT_EQ(doc.GetName(), c.before);
        EXPECT_TRUE(doc.NeedsSaving());
    }
}

// Unnamed documents of one class are told apart by their place among the
// open documents of the class; the first one carries no number.
TEST_F(KeypadDocument, UnnamedDocumentsOfOneClassAreToldApart) {
    auto first = std::make_unique<TTestKeypad>();
    TTestKeypad second;
    TKeypadDevice other; // another class
    EXPECT_EQ(first->UntitledSuffix(), QString());
    EXPECT_EQ(second.UntitledSuffix(), QStringLiteral(" (2)"));
    EXPECT_EQ(other.UntitledSuffix(), QString());
    EXPECT_EQ(second.DisplayName(), QStringLiteral("(2)")) << "this class has no kind name";
    first.reset();
    EXPECT_EQ(second.UntitledSuffix(), QString()) << "the only one left";

    // A hidden document (the clipboard's) takes no number and moves none,
    // whether it is older or newer than the open ones.
    std::unique_ptr<TTestKeypad> hidden;
    {
        TKeypadDevice::THiddenDocuments scope;
        hidden = std::make_unique<TTestKeypad>();
    }
    TTestKeypad third;
    EXPECT_TRUE(hidden->IsHidden());
    EXPECT_FALSE(third.IsHidden()) << "only documents made inside the scope are hidden";
    EXPECT_EQ(hidden->UntitledSuffix(), QString());
    EXPECT_EQ(second.UntitledSuffix(), QString());
    EXPECT_EQ(third.UntitledSuffix(), QStringLiteral(" (2)")) << "the hidden document was counted";
}
