// The designer's files: opening by extension, loading configurations into the
// right designer, parse errors, the recent-file list, command libraries,
// saving and naming documents, and the autosave copy.
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/ShellFiles.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/seams/ShellInterfaces.h"
#include "model/ButtonClasses.h"
#include "model/Exceptions.h"
#include "model/IRDatabase.h"
#include "model/Utils.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/FileDialog.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/SeamGuard.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <optional>

using zdm::TfrmMain;
using zdmtest::ShellScope;

namespace {

// A button-keypad document that stores one text, and refuses a file whose
// text is "raise" after it has started reading.
class TFilePNB : public tPNB {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TFilePNB)
    Q_PROPERTY(QString Content READ GetContent WRITE SetContent)
public:
    explicit TFilePNB(TZDMObject* Owner = nullptr) : tPNB(Owner) {}
    QString GetContent() const { return mContent; }
    void SetContent(const QString& Value) { SetRecorded(mContent, Value, "Content"); }
    bool GetEmpty() const override { return mContent.isEmpty(); }
    void Save(pugi::xml_node Root) override {
        AddXMLTextElement(Root, "keypad_type", "pnd-pnb");
        AddXMLTextElement(Root, "content", mContent);
    }
    void Load(pugi::xml_node Root) override {
        const QString content = GetXMLDOMNodeText(Root, QStringLiteral("content"), false);
        mContent = QStringLiteral("half read");
        if (content == QLatin1String("raise")) throw EXMLError(QStringLiteral("content refused"));
        mContent = content;
    }
    void Purge() override { mContent.clear(); }

private:
    QString mContent;
};

class TFileDesigner : public QWidget, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    explicit TFileDesigner(QWidget* owner) : QWidget(owner), mKeypad(new TFilePNB) {}
    TKeypadDevice* GetKeypad() override { return mKeypad.get(); }
    TFilePNB* Doc() const { return mKeypad.get(); }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    void SelectObject(TZDMObject*) override {}
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject*) override { return false; }

private:
    std::unique_ptr<TFilePNB> mKeypad;
};

// Records the gallery files handed to the galleries and the saves.
class TRecordingGalleries : public zdmtest::TNullGalleries {
public:
    void OpenGalleryFile(const QString& path, TGalleryKind kind) override { opened << qMakePair(path, kind); }
    void SaveChangedGalleries(const TSaveStep& step) override {
        for (const QString& name : dirty) step(name, [name] { saved << name; });
        dirty.clear();
    }
    static inline QList<QPair<QString, TGalleryKind>> opened;
    static inline QStringList dirty, saved;
};

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A library file without makes.
const QByteArray EmptyLibrary = QByteArrayLiteral("<?xml version='1.0'?>\r\n<ir_database/>\r\n");

QByteArray ConfigText(const char* type, const QString& content = QString()) {
    return QByteArrayLiteral("<?xml version='1.0'?>\r\n<keypad_configuration>\r\n\t<keypad_type>") + type +
           QByteArrayLiteral("</keypad_type>\r\n\t<content>") + content.toUtf8() +
           QByteArrayLiteral("</content>\r\n</keypad_configuration>\r\n");
}

class ZdmFiles : public ::testing::Test {
protected:
    void SetUp() override {
        zdm::RegisterDesignerWindowClass(tPNB::StaticClass(), [this](QWidget* owner) {
            docked = new TFileDesigner(owner);
            return docked;
        });
        TRecordingGalleries::opened.clear();
        TRecordingGalleries::dirty.clear();
        TRecordingGalleries::saved.clear();
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<TRecordingGalleries>(); });
        main = zdmtest::StartMain<TfrmMain>();
        main->SetKeypadDeviceClass(tPNB::StaticClass());
        ASSERT_NE(docked, nullptr);
    }
    void TearDown() override {
        delete main;
        zdm::UnregisterDesignerWindowClass(tPNB::StaticClass());
        zdm::RegisterShellGalleries({});
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString WriteConfig(const QString& name, const char* type, const QString& content = QString()) {
        WriteAll(Path(name), ConfigText(type, content));
        return Path(name);
    }
    // A configuration of a panel class as that class writes it.
    QString WritePanelConfig(const QString& name, TKeypadDeviceClass cls) {
        std::unique_ptr<TZDMObject> object(cls->Create(nullptr));
        auto* keypad = qobject_cast<TKeypadDevice*>(object.get());
        keypad->SetNameField(Path(name));
        EXPECT_TRUE(keypad->FileSave());
        return Path(name);
    }
    QString Recent(int n) const {
        const platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                                         QString::fromLatin1(zdm::ZDMRecentKeyPath));
        return key.ReadString(QString::number(n));
    }
    QStringList RecentCaptions() const {
        QStringList captions;
        for (int i = 1; i <= zdm::RecentFileCount; ++i)
            if (main->mnuFileRecent(i)->isVisible()) captions << main->mnuFileRecent(i)->text();
        return captions;
    }
    TFileDesigner* Floating() {
        auto* floating = new TFileDesigner(main);
        floating->setWindowFlag(Qt::Window);
        floating->show();
        floating->activateWindow();
        EXPECT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == floating; }));
        return floating;
    }
    QAction* Action(const char* name) { return testsupport::FindControl<QAction>(main, name); }

    ShellScope scope;
    testsupport::SeamGuard seams;
    platform::RecordingFileDialogAnswerer dialogs;
    QTemporaryDir dir;
    TFileDesigner* docked = nullptr;
    TfrmMain* main = nullptr;
};

TEST(ZdmFileRules, KeypadTypesExtensionsAndSaveNames) {
    struct TypeCase {
        const char* type;
        bool enabled;
        const char* className;
    } types[] = {{"pnd-pnb", false, "tPNB"},          {"pnd-bqt", false, "tPNB"},
                 {"touch panel", false, "TPNC_2_8"},  {"digi_amp_gui", true, "TVX_620MV_GUI"},
                 {"digi_amp_gui", false, ""},         {"digi_amp_webapp", false, "TAmpWebApp"},
                 {"pnd", false, "TPND"},              {"PND", false, ""},
                 {"", false, ""}};
    for (const TypeCase& c : types) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(zdm::KeypadClassNameOfFileType(QString::fromLatin1(c.type), c.enabled),
                  QString::fromLatin1(c.className));
    }
    struct NameCase {
        const char* chosen;
        const char* saved;
        const char* ext;
    } names[] = {{"/d/abc", "/d/abc.keycfg", ""},     {"/d/abc.x", "/d/abc.x", ".x"},
                 {"/d/abc.", "/d/abc..keycfg", "."},  {"/d.dir/abc", "/d.dir/abc.keycfg", ""},
                 {"/d/Hall.KeyCfg", "/d/Hall.KeyCfg", ".keycfg"}};
    for (const NameCase& c : names) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(zdm::ConfigurationSaveName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.saved));
        EXPECT_EQ(zdm::LowerFileExt(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.ext));
    }
}

TEST_F(ZdmFiles, OpenFileDispatchesByExtension) {
    const int libraries = main->GetDatabaseCount();
    // Libraries, in any letter case of the extension.
    WriteAll(Path("Lib.ZdmDb"), EmptyLibrary);
    main->OpenFile(Path("Lib.ZdmDb"));
    EXPECT_EQ(main->GetDatabaseCount(), libraries + 1);
    EXPECT_EQ(Recent(1), Path("Lib.ZdmDb"));

    // A configuration: its type, its name, not on the recent list.
    const QString pnd = WritePanelConfig(QStringLiteral("Hall.keycfg"), TPND::StaticClass());
    main->OpenFile(pnd);
    EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
    EXPECT_EQ(main->GetCurrentKeypad()->GetName(), pnd);
    EXPECT_EQ(Recent(1), Path("Lib.ZdmDb"));
    EXPECT_EQ(main->AutoSaveTimer->interval(), 1);

    // Galleries go to the galleries, on their tab.
    WriteAll(Path("Pics.gallery"), QByteArray());
    WriteAll(Path("Beeps.Sounds"), QByteArray());
    main->OpenFile(Path("Pics.gallery"));
    EXPECT_EQ(main->PageControlLibraryBrowser->currentWidget(), main->ImageGalleryPage());
    main->OpenFile(Path("Beeps.Sounds"));
    EXPECT_EQ(main->PageControlLibraryBrowser->currentWidget(), main->SoundsPage());
    ASSERT_EQ(TRecordingGalleries::opened.size(), 2);
    EXPECT_EQ(TRecordingGalleries::opened[0], qMakePair(Path("Pics.gallery"), zdm::IShellGalleries::ImageGalleries));
    EXPECT_EQ(TRecordingGalleries::opened[1], qMakePair(Path("Beeps.Sounds"), zdm::IShellGalleries::SoundGalleries));

    // Another extension and an empty path do nothing; a missing file is named.
    WriteAll(Path("notes.txt"), ConfigText("pnd-pnb"));
    for (const QString& path : {Path("notes.txt"), QString(), Path("gone.keycfg"), Path("gone.zdmdb")}) {
        SCOPED_TRACE(path.toStdString());
        scope.answers.Clear();
        main->OpenFile(path);
        EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
        EXPECT_EQ(main->GetDatabaseCount(), libraries + 1);
        EXPECT_EQ(TRecordingGalleries::opened.size(), 2);
        if (path.startsWith(Path("gone"))) {
            ASSERT_EQ(scope.answers.Boxes().size(), 1u);
            EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("The file %1 does not exist.").arg(path));
            EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Open"));
        } else {
            EXPECT_TRUE(scope.answers.Boxes().empty());
        }
    }
}

TEST_F(ZdmFiles, ConfigurationTypesSwitchTheDesignerOrAreRefused) {
    main->SetKeypadDeviceClass(TPND::StaticClass());
    const QString pnb = WriteConfig(QStringLiteral("keys.keycfg"), "pnd-pnb", QStringLiteral("keys"));
    main->ShowStatus(QStringLiteral("Ready"));
    main->OpenFile(pnb);
    EXPECT_EQ(main->GetKeypadDeviceClass(), tPNB::StaticClass());
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("keys"));
    EXPECT_EQ(docked->Doc()->GetName(), pnb);
    EXPECT_FALSE(docked->Doc()->NeedsSaving());
    EXPECT_EQ(main->ShowStatus(QStringLiteral("Ready")), QStringLiteral("Ready")) << "the status comes back";

    struct Case {
        const char* type;
        TKeypadDeviceClass cls;
    } panels[] = {{"touch panel", TPNC_2_8::StaticClass()},
                  {"digi_amp_webapp", TAmpWebApp::StaticClass()},
                  {"pnd", TPND::StaticClass()}};
    for (const Case& c : panels) {
        SCOPED_TRACE(c.type);
        const QString file = WritePanelConfig(QString::fromLatin1(c.type) + QStringLiteral(".keycfg"), c.cls);
        main->AutoSaveTimer->setInterval(600000);
        main->OpenFile(file);
        EXPECT_EQ(main->GetKeypadDeviceClass(), c.cls);
        EXPECT_EQ(main->GetCurrentKeypad()->GetName(), file);
        EXPECT_EQ(main->AutoSaveTimer->interval(), 1);
    }
    EXPECT_TRUE(scope.answers.Boxes().empty());

    // The digital-amp GUI type is not enabled here; an unknown type neither.
    for (const char* type : {"digi_amp_gui", "pnd-xyz"}) {
        SCOPED_TRACE(type);
        scope.answers.Clear();
        main->AutoSaveTimer->setInterval(600000);
        main->OpenFile(WriteConfig(QStringLiteral("odd.keycfg"), type));
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        const QString text = scope.answers.Boxes()[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("Keypad type unsupported by this program version.")))
            << text.toStdString();
        // Only the type that is switched off says how to switch it on.
        EXPECT_EQ(text.contains(QStringLiteral("add the line EnableVX620MVGUI=true under [General] in "
                                               "~/.config/Tavex/ZDM.conf")),
                  QByteArray(type) == "digi_amp_gui")
            << text.toStdString();
        EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
        EXPECT_NE(main->GetCurrentKeypad()->GetName(), Path("odd.keycfg"));
        EXPECT_EQ(main->AutoSaveTimer->interval(), 600000);
    }
}

TEST_F(ZdmFiles, FloatingWindowIsFilledWithoutTypeSwitch) {
    main->SetKeypadDeviceClass(TPND::StaticClass());
    TKeypadDevice* dockedDoc = main->GetCurrentKeypad();
    auto* floating = new zdm::TfrmBareDesigner(TPNC_2_8::StaticClass(), main);
    floating->setWindowFlag(Qt::Window);
    floating->show();
    floating->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == floating; }));
    const QString file = WritePanelConfig(QStringLiteral("touch.keycfg"), TPNC_2_8::StaticClass());
    main->OpenFile(file);
    EXPECT_EQ(floating->GetKeypad()->GetName(), file);
    EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
    EXPECT_EQ(main->GetCurrentKeypad(), dockedDoc);
    EXPECT_TRUE(dockedDoc->GetName().isEmpty());
    delete floating;
}

// Another designer window keeps its type: a button-keypad file opened while
// it is active goes neither into its document nor, behind its back, into the
// docked one. The box says so before any question; nothing changes.
TEST_F(ZdmFiles, AButtonKeypadFileIsRefusedInAnotherDesignerWindowBeforeAnyQuestion) {
    docked->Doc()->SetNameField(Path("docked.keycfg"));
    docked->Doc()->SetContent(QStringLiteral("unsaved work"));
    ASSERT_TRUE(docked->Doc()->NeedsSaving());
    auto* floating = new zdm::TfrmBareDesigner(TPND::StaticClass(), main);
    floating->setWindowFlag(Qt::Window);
    floating->show();
    floating->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == floating; }));
    floating->GetKeypad()->SetNeedsSaving(true);
    const QString file = WriteConfig(QStringLiteral("keys.keycfg"), "pnd-pnb", QStringLiteral("from file"));

    main->OpenFile(file);
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text.toStdString(),
              (QDir::toNativeSeparators(file) +
                  QStringLiteral("\r\n\r\nThis file is a configuration of type VX-PNB. This designer window keeps "
                                 "its type, VX-PND, and opens only configurations of that type.\r\n\r\nOpen the "
                                 "file in the main designer window: its File > Open switches to the file's type."))
                  .toStdString());
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Open"));
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("unsaved work"));
    EXPECT_TRUE(docked->Doc()->NeedsSaving());
    EXPECT_TRUE(floating->GetKeypad()->GetName().isEmpty());
    EXPECT_TRUE(floating->GetKeypad()->NeedsSaving());
    EXPECT_EQ(main->GetKeypadDeviceClass(), tPNB::StaticClass());
    EXPECT_EQ(ReadAll(file), ConfigText("pnd-pnb", QStringLiteral("from file")));
    floating->GetKeypad()->SetNeedsSaving(false);
    delete floating;
}

TEST_F(ZdmFiles, LoadErrorsLeaveThePreviousDocument) {
    const QString mine = WriteConfig(QStringLiteral("mine.keycfg"), "pnd-pnb", QStringLiteral("mine"));
    main->OpenFile(mine);
    ASSERT_EQ(docked->Doc()->GetContent(), QStringLiteral("mine"));

    // A malformed file: the reason with its 1-based line and position.
    WriteAll(Path("broken.keycfg"), QByteArrayLiteral("<?xml version='1.0'?>\r\n<keypad_configuration>\r\n"
                                                      "\t<keypad_type>pnd-pnb</keypad_type>\r\n"
                                                      "\t<content>x</contents>\r\n</keypad_configuration>\r\n"));
    main->OpenFile(Path("broken.keycfg"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    const QString text = scope.answers.Boxes()[0].text;
    EXPECT_TRUE(text.startsWith(Path("broken.keycfg") + QStringLiteral(" is not a configuration file.\r\n\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\nLine: 4, position: 14"))) << text.toStdString();
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("mine"));
    EXPECT_EQ(docked->Doc()->GetName(), mine);

    // A file that cannot be read at all (here a folder): the words of the
    // box, then the system's reason.
    ASSERT_TRUE(QDir().mkpath(Path("folder.keycfg")));
    scope.answers.Clear();
    main->OpenFile(Path("folder.keycfg"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    const QString unread = scope.answers.Boxes()[0].text;
    EXPECT_TRUE(unread.startsWith(QStringLiteral("Unknown error loading ") + Path("folder.keycfg") + QStringLiteral("\r\n\r\n")))
        << unread.toStdString();
    EXPECT_TRUE(unread.contains(QStringLiteral("directory"), Qt::CaseInsensitive)) << unread.toStdString();
    EXPECT_EQ(docked->Doc()->GetName(), mine);

    // A file nested deeper than any configuration: refused where it is read,
    // before any document is touched (the load does not walk it again).
    QByteArray deep = "<?xml version='1.0'?>\r\n<keypad_configuration><keypad_type>pnd-pnb</keypad_type>";
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    WriteAll(Path("deep.keycfg"), deep + "</keypad_configuration>\r\n");
    scope.answers.Clear();
    main->OpenFile(Path("deep.keycfg"));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(scope.answers.Boxes()[0].text.contains(QStringLiteral("nested deeper than 256")))
        << scope.answers.Boxes()[0].text.toStdString();
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("mine"));
    EXPECT_EQ(docked->Doc()->GetName(), mine);

    // A document that raises while reading: the error box through the
    // action's guard, the document as it was, the file not on the list.
    const QString refused = WriteConfig(QStringLiteral("refused.keycfg"), "pnd-pnb", QStringLiteral("raise"));
    scope.answers.Clear();
    dialogs.QueueAnswer(refused);
    Action("ActionFileOpen")->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const platform::FileDialogRequest& request = dialogs.Requests()[0];
    EXPECT_EQ(request.filter, QStringLiteral("Keypad Configuration|*.keycfg|All files|*.*"));
    EXPECT_EQ(request.defaultExt, QStringLiteral("keycfg"));
    EXPECT_EQ(request.initialDir, GetMyDocumentsPath());
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("content refused"));
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("mine"));
    EXPECT_EQ(docked->Doc()->GetName(), mine);
    EXPECT_NE(Recent(1), refused);
}

// A file that is no configuration at all, chosen in File > Open: the box
// says so first, naming the file, and the parser's words follow; the open
// document stays as it was (a picture renamed gave only "No document
// element found, Line: 10, position: 734").
TEST_F(ZdmFiles, OpeningAFileThatIsNoConfigurationSaysSoBeforeTheParsersWords) {
    const QString mine = WriteConfig(QStringLiteral("mine.keycfg"), "pnd-pnb", QStringLiteral("mine"));
    main->OpenFile(mine);
    ASSERT_EQ(docked->Doc()->GetContent(), QStringLiteral("mine"));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(qRgb(200, 40, 10));
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    const QByteArray whole = ReadAll(mine);
    const struct {
        const char* file;
        QByteArray bytes;
    } rows[] = {
        {"picture.keycfg", png},
        {"truncated.keycfg", whole.left(whole.size() / 2)},
        {"garbage.keycfg", QByteArray("\x01\x02 not a file of ours \xff\xfe", 24)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        const QString file = Path(QString::fromLatin1(row.file));
        WriteAll(file, row.bytes);
        scope.answers.Clear();
        dialogs.QueueAnswer(file);
        Action("ActionFileOpen")->trigger();
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        const QString text = scope.answers.Boxes()[0].text;
        EXPECT_TRUE(text.startsWith(file + QStringLiteral(" is not a configuration file.\r\n\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\r\nLine: \\d+, position: \\d+$"))))
            << text.toStdString();
        EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("mine"));
        EXPECT_EQ(docked->Doc()->GetName(), mine);
        EXPECT_FALSE(docked->Doc()->NeedsSaving());
        EXPECT_NE(Recent(1), file);
    }
}

// Only files that opened are listed: a refused one, through File > Open or
// its own recent entry, leaves the list and the menu as they were.
TEST_F(ZdmFiles, RecentListTakesOnlyFilesThatOpened) {
    const QString first = WriteConfig(QStringLiteral("first.keycfg"), "pnd-pnb", QStringLiteral("first"));
    const QString second = WriteConfig(QStringLiteral("second.keycfg"), "pnd-pnb", QStringLiteral("second"));
    for (const QString& file : {first, second}) {
        dialogs.QueueAnswer(file);
        Action("ActionFileOpen")->trigger();
    }
    ASSERT_EQ(Recent(1), second) << "an opened file comes first";
    ASSERT_EQ(Recent(2), first);
    const QStringList menu = RecentCaptions();
    ASSERT_EQ(menu, (QStringList{"&1 " + second, "&2 " + first}));

    const struct {
        const char* what;
        QByteArray text;
    } refusals[] = {
        {"malformed", QByteArrayLiteral("<?xml version='1.0'?>\r\n<keypad_configuration>\r\n<keypad_type>pnd-pnb")},
        {"digital-amp GUI type while it is off", ConfigText("digi_amp_gui")},
        {"unknown type", ConfigText("pnd-xyz")},
        {"document refuses its content", ConfigText("pnd-pnb", QStringLiteral("raise"))},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const QString file = Path("refused.keycfg");
        WriteAll(file, r.text);
        scope.answers.Clear();
        dialogs.QueueAnswer(file);
        Action("ActionFileOpen")->trigger();
        EXPECT_EQ(scope.answers.Boxes().size(), 1u) << "the refusal";
        EXPECT_EQ(Recent(1), second);
        EXPECT_EQ(Recent(2), first);
        EXPECT_TRUE(Recent(3).isEmpty());
        EXPECT_EQ(RecentCaptions(), menu);
        EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("second"));
    }

    // A listed file that no longer opens: choosing its entry shows the
    // refusal and moves nothing.
    WriteAll(first, ConfigText("digi_amp_gui"));
    scope.answers.Clear();
    main->mnuFileRecent(2)->trigger();
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(Recent(1), second);
    EXPECT_EQ(Recent(2), first);
    EXPECT_EQ(RecentCaptions(), menu);

    // Once it opens again, choosing it puts it first.
    WriteAll(first, ConfigText("pnd-pnb", QStringLiteral("first again")));
    main->mnuFileRecent(2)->trigger();
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("first again"));
    EXPECT_EQ(Recent(1), first);
    EXPECT_EQ(Recent(2), second);
    EXPECT_EQ(RecentCaptions(), (QStringList{"&1 " + first, "&2 " + second}));
}

// A file of another type that its document refuses (a colour-keypad file
// with a damaged button class, a damaged button-keypad file), opened through
// File > Open or handed over by a later start: the error box, and the window
// keeps its designer with its document, type, name and content; changes the
// user gave up for the file ("No") are still there and stay unsaved.
TEST_F(ZdmFiles, ARefusedFileOfAnotherKindKeepsTheOpenDocument) {
    // A colour-keypad file whose one button class has a group that is no number.
    const QString badGroup = Path("colour.keycfg");
    {
        TPNC_2_8 panel;
        {
            TUndoSuspension suspension;
            panel.Init();
            auto* page = qobject_cast<TTouchPanelPage*>(panel.GetPage(0));
            ASSERT_NE(page, nullptr);
            page->AddNewButton()->SetButtonClass(TButtonClass(SystemClassGroup, 3));
        }
        panel.SetNameField(badGroup);
        ASSERT_TRUE(panel.FileSave());
        QByteArray text = ReadAll(badGroup);
        ASSERT_TRUE(text.contains("group=\"4\""));
        WriteAll(badGroup, text.replace("group=\"4\"", "group=\"abc\""));
    }
    const QString damagedKeys =
        WriteConfig(QStringLiteral("keys.keycfg"), "pnd-pnb", QStringLiteral("raise"));
    const QString mine = WriteConfig(QStringLiteral("mine.keycfg"), "pnd-pnb", QStringLiteral("mine"));
    const QString hall = WritePanelConfig(QStringLiteral("hall.keycfg"), TPND::StaticClass());

    // What the document holds, as its file would.
    const auto Written = [](TKeypadDevice* keypad) {
        pugi::xml_document written;
        keypad->Save(NewXMLDocument(written, QStringLiteral("keypad_configuration")));
        return XMLDocumentBytes(written);
    };
    const struct {
        const char* name;
        std::function<void()> openDocument; // kind A, with its name and state
        QString file;                       // kind B, refused
        std::function<void(const QString&)> open;
        std::optional<unsigned> answer; // to "Save configuration?"
        const char* error;
    } cases[] = {
        {"a changed button-keypad document, a colour-keypad file through File > Open",
         [&] {
             main->OpenFile(mine);
             docked->Doc()->SetContent(QStringLiteral("unsaved work"));
         },
         badGroup,
         [&](const QString& file) {
             dialogs.QueueAnswer(file);
             Action("ActionFileOpen")->trigger();
         },
         platform::MB_NO, "'abc' is not a valid integer value for \"group\" in <class>"},
        {"a display-keypad document, a button-keypad file handed over", [&] { main->OpenFile(hall); },
         damagedKeys,
         [&](const QString& file) {
             main->HandOverReceived(file);
             EXPECT_TRUE(testsupport::WaitFor([&] { return !scope.answers.Boxes().empty(); }));
         },
         std::nullopt, "content refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.openDocument();
        const TKeypadDeviceClass cls = main->GetKeypadDeviceClass();
        QWidget* form = main->CurrentDesigner()->GetForm();
        TKeypadDevice* doc = main->GetCurrentKeypad();
        const QString name = doc->GetName();
        const bool unsaved = doc->NeedsSaving();
        const QByteArray content = Written(doc);
        const QString caption = main->windowTitle();

        scope.answers.Clear();
        if (c.answer) scope.answers.QueueAnswer(*c.answer);
        c.open(c.file);
        QCoreApplication::processEvents();

        QStringList texts;
        for (const platform::MessageBoxRequest& box : scope.answers.Boxes())
            texts << box.text;
        ASSERT_EQ(texts.size(), c.answer ? 2 : 1) << texts.join(QStringLiteral(" | ")).toStdString();
        if (c.answer)
            EXPECT_EQ(texts[0], QStringLiteral("Save configuration?\r\n\r\n") + QFileInfo(name).fileName());
        EXPECT_TRUE(texts.last().contains(QString::fromUtf8(c.error))) << texts.last().toStdString();
        EXPECT_EQ(main->GetKeypadDeviceClass(), cls);
        ASSERT_EQ(main->CurrentDesigner()->GetForm(), form);
        ASSERT_EQ(main->GetCurrentKeypad(), doc);
        EXPECT_EQ(doc->GetName(), name);
        EXPECT_EQ(doc->NeedsSaving(), unsaved);
        EXPECT_EQ(Written(doc), content);
        EXPECT_EQ(main->windowTitle(), caption);
    }
}

TEST_F(ZdmFiles, RecentListKeepsFiveAndMovesAReopenedFileToTheFront) {
    QStringList files;
    for (int i = 1; i <= 6; ++i) {
        files << WriteConfig(QStringLiteral("f%1.keycfg").arg(i), "pnd-pnb", QStringLiteral("f%1").arg(i));
        main->UpdateRecentList(files.last());
    }
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Recent(n), files[6 - n]);
    EXPECT_EQ(RecentCaptions(),
              (QStringList{"&1 " + files[5], "&2 " + files[4], "&3 " + files[3], "&4 " + files[2], "&5 " + files[1]}));

    // The third item (f4) loads and moves to the front.
    main->mnuFileRecent(3)->trigger();
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("f4"));
    const QStringList expected{files[3], files[5], files[4], files[2], files[1]};
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(Recent(n), expected[n - 1]);

    // A deleted file is skipped in the menu, its position with it, but stays stored.
    QFile::remove(files[5]);
    main->UpdateRecentList(QString());
    EXPECT_EQ(Recent(2), files[5]);
    EXPECT_EQ(RecentCaptions(), (QStringList{"&1 " + files[3], "&3 " + files[4], "&4 " + files[2], "&5 " + files[1]}));
    EXPECT_EQ(main->mnuFileRecent(2)->data().toInt(), 3);

    // A file vanished after the menu was built.
    QFile::remove(files[4]);
    main->mnuFileRecent(2)->trigger();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("File not found."));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Error loading file"));
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("f4"));
}

TEST_F(ZdmFiles, RecentCaptionsDropOnlyTheDocumentsFolder) {
    const QString documents = GetMyDocumentsPath();
    ASSERT_TRUE(documents.endsWith(QLatin1Char('/')));
    const QString sibling = documents.chopped(1) + QStringLiteral("2/");
    QDir().mkpath(sibling);
    WriteAll(documents + QStringLiteral("Lounge.keycfg"), ConfigText("pnd-pnb"));
    WriteAll(sibling + QStringLiteral("x.keycfg"), ConfigText("pnd-pnb"));
    main->UpdateRecentList(documents + QStringLiteral("Lounge.keycfg"));
    main->UpdateRecentList(sibling + QStringLiteral("x.keycfg"));
    EXPECT_EQ(RecentCaptions(), (QStringList{"&1 " + sibling + "x.keycfg", QStringLiteral("&2 Lounge.keycfg")}));
}

TEST_F(ZdmFiles, LibrariesOpenOnceByFileAndCloseFromTheTree) {
    const int libraries = main->GetDatabaseCount();
    WriteAll(Path("lib.zdmdb"), EmptyLibrary);
    ASSERT_TRUE(QFile::link(Path("lib.zdmdb"), Path("link.zdmdb")));
    main->OpenFile(Path("lib.zdmdb"));
    main->OpenFile(Path("link.zdmdb"));
    EXPECT_EQ(main->GetDatabaseCount(), libraries + 1);
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("lib is already open."));
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Open user database"));

    // Names that differ only in case are two files; the dialog opens the second.
    WriteAll(Path("Lib.zdmdb"), EmptyLibrary);
    dialogs.QueueAnswer(Path("Lib.zdmdb"));
    Action("ActionDBFileOpen")->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].filter, QStringLiteral("Tavex Vovure Vozozuz Database|*.zdmdb|All files|*.*"));
    EXPECT_EQ(dialogs.Requests()[0].defaultExt, QStringLiteral("zdmdb"));
    EXPECT_EQ(main->GetDatabaseCount(), libraries + 2);
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);

    // Close Database: the selected library goes with its node; the public one stays.
    TIRDB* opened = main->GetDatabase(libraries);
    ASSERT_NE(main->FindTreeNode(opened), nullptr);
    main->ctrlDBTree->setCurrentItem(main->FindTreeNode(opened));
    main->ActionCloseDatabase->trigger();
    EXPECT_EQ(main->GetDatabaseCount(), libraries + 1);
    EXPECT_EQ(main->GetDatabase(libraries)->GetName(), Path("Lib.zdmdb"));
    EXPECT_FALSE(main->TreeNodes().contains(opened));
    main->ctrlDBTree->setCurrentItem(main->FindTreeNode(main->GetPublicDatabase()));
    main->ActionCloseDatabase->trigger();
    EXPECT_EQ(main->GetDatabaseCount(), libraries + 1);
    EXPECT_NE(main->GetPublicDatabase(), nullptr);
}

TEST_F(ZdmFiles, SaveAsNamesAndSaveWritesDocumentGalleriesAndLibraries) {
    docked->Doc()->SetContent(QStringLiteral("hall"));
    struct Case {
        const char* chosen;
        const char* stored;
    } cases[] = {{"abc", "abc.keycfg"}, {"abc.x", "abc.x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.QueueAnswer(Path(QString::fromLatin1(c.chosen)));
        Action("ActionFileSaveAs")->trigger();
        EXPECT_EQ(docked->Doc()->GetName(), Path(QString::fromLatin1(c.stored)));
        EXPECT_TRUE(ReadAll(Path(QString::fromLatin1(c.stored))).contains("<content>hall</content>"));
        EXPECT_EQ(Recent(1), Path(QString::fromLatin1(c.stored)));
        EXPECT_FALSE(docked->Doc()->NeedsSaving());
    }
    EXPECT_FALSE(QFileInfo::exists(Path("abc.x.keycfg")));
    EXPECT_TRUE(dialogs.Requests()[0].overwritePrompt);

    // Save: the document, then dirty galleries, then dirty writable libraries.
    WriteAll(Path("mine.zdmdb"), EmptyLibrary);
    WriteAll(Path("broken.zdmdb"), QByteArrayLiteral("<ir_database><make>"));
    main->OpenFile(Path("mine.zdmdb"));
    main->OpenFile(Path("broken.zdmdb"));
    scope.answers.Clear();
    TIRDB* mine = main->GetDatabase(main->GetDatabaseCount() - 2);
    TIRDB* broken = main->GetDatabase(main->GetDatabaseCount() - 1);
    ASSERT_TRUE(broken->IsReadOnly());
    mine->AddNewMake()->SetName(QStringLiteral("Alpha"));
    ASSERT_TRUE(mine->NeedsSaving());
    TRecordingGalleries::dirty = QStringList{QStringLiteral("Pictures")};
    docked->Doc()->SetContent(QStringLiteral("changed"));
    dialogs.Clear();
    Action("ActionSave")->trigger();
    EXPECT_TRUE(dialogs.Requests().empty()) << "a named document is not asked for a name";
    EXPECT_TRUE(ReadAll(Path("abc.x")).contains("<content>changed</content>"));
    EXPECT_EQ(TRecordingGalleries::saved, QStringList{QStringLiteral("Pictures")});
    EXPECT_TRUE(ReadAll(Path("mine.zdmdb")).contains("Alpha"));
    EXPECT_EQ(ReadAll(Path("broken.zdmdb")), QByteArrayLiteral("<ir_database><make>"));
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

TEST_F(ZdmFiles, ClosingWithAnUnnamedFloatingDocumentNamesThatDocument) {
    const QString dockedFile = WriteConfig(QStringLiteral("docked.keycfg"), "pnd-pnb", QStringLiteral("docked"));
    main->OpenFile(dockedFile);
    auto* floating = Floating();
    floating->Doc()->SetContent(QStringLiteral("floating work"));
    ASSERT_TRUE(floating->Doc()->NeedsSaving());
    // The user closes from the main window: the docked document is the active one.
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    ASSERT_EQ(main->GetActiveKeypad(), docked->Doc());

    // "Save configuration?" is answered Yes (the default answer).
    dialogs.QueueAnswer(Path("float"));
    EXPECT_TRUE(main->close());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(floating->Doc()->GetName(), Path("float.keycfg"));
    EXPECT_FALSE(floating->Doc()->NeedsSaving());
    EXPECT_TRUE(ReadAll(Path("float.keycfg")).contains("<content>floating work</content>"));
    EXPECT_EQ(docked->Doc()->GetName(), dockedFile);
    EXPECT_EQ(docked->Doc()->GetContent(), QStringLiteral("docked"));
    EXPECT_EQ(ReadAll(dockedFile), ConfigText("pnd-pnb", QStringLiteral("docked")));
    // The named file joins the recent list once it is written.
    EXPECT_TRUE(testsupport::WaitFor([&] { return Recent(1) == Path("float.keycfg"); }));
}

TEST_F(ZdmFiles, AutosaveTimerWritesCopiesOnlyIntoTheAutosaveFolder) {
    EXPECT_EQ(main->AutoSaveTimer->interval(), 10000);
    EXPECT_TRUE(main->AutoSaveTimer->isActive());
    const QDir autosave(GetAutoSaveDir());
    const auto copies = [&] { return autosave.entryList(QDir::Files); };

    // Nothing to autosave: no copy, the long interval.
    docked->Doc()->SetNeedsSaving(false);
    main->AutoSaveTimerTimer();
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(main->AutoSaveTimer->interval(), 600000);
    EXPECT_TRUE(main->AutoSaveTimer->isActive());

    // A load restarts the cycle at once; the copy goes to the autosave folder only.
    const QString file = WriteConfig(QStringLiteral("Lounge.keycfg"), "pnd-pnb", QStringLiteral("lounge"));
    const QByteArray original = ReadAll(file);
    main->OpenFile(file);
    EXPECT_EQ(main->AutoSaveTimer->interval(), 1);
    ASSERT_TRUE(testsupport::WaitFor([&] { return copies().size() == 1; }));
    EXPECT_TRUE(copies()[0].startsWith(QStringLiteral("Lounge_")));
    EXPECT_TRUE(ReadAll(autosave.filePath(copies()[0])).contains("<content>lounge</content>"));
    EXPECT_EQ(main->AutoSaveTimer->interval(), 600000);
    EXPECT_TRUE(main->AutoSaveTimer->isActive());

    // A change is autosaved by the next cycle, never into the file itself.
    docked->Doc()->SetContent(QStringLiteral("edited"));
    main->AutoSaveTimerTimer();
    EXPECT_FALSE(docked->Doc()->NeedsAutoSaving());
    EXPECT_TRUE(docked->Doc()->NeedsSaving());
    EXPECT_EQ(ReadAll(file), original);

    // The folder goes to the (home) trash at exit, as an autosave was written,
    // also on a fresh home that has no data folder (~/.local/share) yet.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    ASSERT_FALSE(QFileInfo::exists(data)) << data.toStdString();
    const QString first = copies().value(0);
    delete main;
    main = nullptr;
    EXPECT_FALSE(QFileInfo::exists(autosave.path()));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/autosave/") + first));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/info/autosave.trashinfo")));
    // The next run starts with an empty autosave folder.
    EXPECT_TRUE(QDir(GetAutoSaveDir()).isEmpty());
}

TEST_F(ZdmFiles, ExitWithoutAutosaveRemovesTheEmptyFolder) {
    const QString autosave = GetAutoSaveDir();
    ASSERT_TRUE(QFileInfo::exists(autosave));
    delete main;
    main = nullptr;
    EXPECT_FALSE(QFileInfo::exists(autosave));
    EXPECT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                   QStringLiteral("/Trash/files/autosave")));
}

TEST_F(ZdmFiles, SaveTimerSavesChangedLibrariesAndGalleriesThenStops) {
    WriteAll(Path("mine.zdmdb"), EmptyLibrary);
    main->OpenFile(Path("mine.zdmdb"));
    TIRDB* mine = main->GetDatabase(main->GetDatabaseCount() - 1);
    mine->AddNewMake()->SetName(QStringLiteral("Alpha"));
    TRecordingGalleries::dirty = QStringList{QStringLiteral("Beeps")};
    docked->Doc()->SetNameField(Path("never.keycfg"));
    docked->Doc()->SetContent(QStringLiteral("changed"));
    main->SaveTimer->start();
    main->SaveTimerTimer();
    EXPECT_TRUE(ReadAll(Path("mine.zdmdb")).contains("Alpha"));
    EXPECT_EQ(TRecordingGalleries::saved, QStringList{QStringLiteral("Beeps")});
    EXPECT_FALSE(main->SaveTimer->isActive());
    EXPECT_FALSE(QFileInfo::exists(Path("never.keycfg"))) << "the configuration is never saved by a timer";
}

TEST_F(ZdmFiles, NewActionsAndTheNewButton) {
    // Captions with their letters ("&") and shortcuts.
    struct Case {
        const char* action;
        const char* caption;
        const char* hint;
        TKeypadDeviceClass cls;
        const char* shortcut;
    } cases[] = {
        {"ActionNewPNB", "New VX-PN&B", "Creates a new PNB configuration", tPNB::StaticClass(), "Ctrl+1"},
        {"ActionNewPNC", "New VX-PN&C 2.8", "Creates a new VX-PNC 2.8 configuration", TPNC_2_8::StaticClass(),
         "Ctrl+2"},
        {"ActionNewPND", "New VX-PN&D", "Creates a new VX-PND configuration", TPND::StaticClass(), "Ctrl+4"},
        {"ActionNewAmpWebApp", "New &Amplifier Web Design",
         "Creates a new web design for the VX-620MV and VX-310M amplifiers.", TAmpWebApp::StaticClass(), "Ctrl+5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* a = Action(c.action);
        EXPECT_EQ(a->text(), QString::fromLatin1(c.caption));
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(c.shortcut)));
        EXPECT_EQ(a->statusTip(), QString::fromLatin1(c.hint));
        a->trigger();
        EXPECT_EQ(main->GetKeypadDeviceClass(), c.cls);
    }
    EXPECT_EQ(main->ActionNewVX_620MV_GUI->text(), QStringLiteral("New VX-620MV &GUI"));
    EXPECT_EQ(main->ActionNewVX_620MV_GUI->shortcut(), QKeySequence(QStringLiteral("Ctrl+3")));
    EXPECT_FALSE(main->ActionNewVX_620MV_GUI->isVisible());

    // The button empties the current document after asking it, keeping the type.
    auto* button = testsupport::FindControl<QToolButton>(main, "btnNew");
    EXPECT_EQ(button->toolTip(), QStringLiteral("New keypad configuration"));
    main->OpenFile(WritePanelConfig(QStringLiteral("web.keycfg"), TAmpWebApp::StaticClass()));
    main->GetCurrentKeypad()->SetNeedsSaving(true);
    scope.answers.QueueAnswer(platform::MB_CANCEL);
    button->click();
    EXPECT_EQ(main->GetCurrentKeypad()->GetName(), Path("web.keycfg"));
    scope.answers.QueueAnswer(platform::MB_NO);
    button->click();
    EXPECT_TRUE(main->GetCurrentKeypad()->GetName().isEmpty());
    EXPECT_EQ(main->GetKeypadDeviceClass(), TAmpWebApp::StaticClass());
    EXPECT_EQ(scope.answers.Boxes().size(), 2u);
}

class OutsideFaults : public ZdmFiles {};

// The main window's title names the current document's file once it has a
// name (opened, saved under a name), and is the application title again for
// a new document.
TEST_F(OutsideFaults, MainWindowTitleNamesTheOpenFile) {
    const QString title = QApplication::applicationDisplayName();
    ASSERT_FALSE(title.isEmpty());
    main->UpdateCaption();
    EXPECT_EQ(main->windowTitle(), title);
    struct TCase {
        const char* step;
        std::function<void()> act;
        QString expected;
    } cases[] = {
        {"opened", [&] { main->OpenFile(WriteConfig(QStringLiteral("Hall.keycfg"), "pnd-pnb")); },
         QStringLiteral("Hall.keycfg - ") + title},
        {"named by Save As", [&] { main->GetCurrentKeypad()->SetNameField(Path("Lounge.keycfg")); },
         QStringLiteral("Lounge.keycfg - ") + title},
        {"new", [&] { Action("ActionNewPNB")->trigger(); }, title},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.step);
        c.act();
        // Idle processing keeps the title.
        QApplication::processEvents();
        main->UpdateCaption();
        EXPECT_EQ(main->windowTitle(), c.expected);
    }
    EXPECT_TRUE(scope.answers.Boxes().empty());
}

// The File > New entries have letters of their own in the submenu and
// shortcuts no other action of the main window uses; a shortcut makes the
// configuration as its entry does.
TEST_F(OutsideFaults, NewEntriesHaveLettersAndShortcutsOfTheirOwn) {
    auto* fileNew = testsupport::FindControl<QMenu>(main, "mnuFileNew");
    ASSERT_NE(fileNew, nullptr);
    QList<QChar> letters;
    for (QAction* a : fileNew->actions()) {
        SCOPED_TRACE(a->objectName().toStdString());
        const qsizetype amp = a->text().indexOf(u'&');
        ASSERT_GE(amp, 0);
        ASSERT_LT(amp + 1, a->text().size());
        const QChar letter = a->text().at(amp + 1).toUpper();
        EXPECT_FALSE(letters.contains(letter));
        letters << letter;
        EXPECT_FALSE(a->shortcut().isEmpty());
    }
    EXPECT_EQ(letters.size(), 5);
    // No other action of the window shares a New entry's shortcut.
    for (QAction* entry : fileNew->actions()) {
        for (QAction* other : main->findChildren<QAction*>()) {
            if (other == entry) continue;
            EXPECT_NE(other->shortcut(), entry->shortcut())
                << other->objectName().toStdString() << " takes " << entry->objectName().toStdString() << "'s "
                << entry->shortcut().toString().toStdString();
        }
    }

    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    QTest::keyClick(main, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(main->GetKeypadDeviceClass(), TPND::StaticClass());
    QTest::keyClick(main, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(main->GetKeypadDeviceClass(), tPNB::StaticClass());
}

// A command-line file that fails to load, or that does not exist (a mistyped
// name, a path relative to another folder), is named in one box; the
// start-up goes on with a fresh configuration.
TEST(ZdmFilesStart, CommandLineFileThatFailsToLoadOrIsMissingLeavesAFreshConfiguration) {
    QTemporaryDir dir;
    const QString refused = dir.filePath(QStringLiteral("refused.keycfg"));
    WriteAll(refused, ConfigText("pnd-pnb", QStringLiteral("raise")));
    const QString missing = dir.filePath(QStringLiteral("Hal.keycfg"));
    const struct {
        QString file, box;
    } cases[] = {
        {refused, QStringLiteral("content refused")},
        {missing, QStringLiteral("The file ") + missing + QStringLiteral(" does not exist.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        ShellScope scope;
        testsupport::SeamGuard seams;
        zdm::RegisterDesignerWindowClass(tPNB::StaticClass(),
                                         [](QWidget* owner) { return new TFileDesigner(owner); });
        auto* main = new TfrmMain;
        main->SetCommandLineFile(c.file);
        main->show();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->FirstActivationDone(); }, 10000));
        ASSERT_EQ(scope.answers.Boxes().size(), 1u);
        EXPECT_EQ(scope.answers.Boxes()[0].text, c.box);
        // The start-up went on: a fresh configuration, the later steps done.
        EXPECT_TRUE(main->GetCurrentKeypad()->GetName().isEmpty());
        EXPECT_FALSE(main->ActionNewVX_620MV_GUI->isVisible());
        delete main;
        zdm::UnregisterDesignerWindowClass(tPNB::StaticClass());
    }
}

// "Open User database" with a name that is no file yet asks before it makes a
// new library under that name; an existing file opens without a question.
TEST_F(OutsideFaults, OpenUserDatabaseAsksBeforeMakingANewLibrary) {
    WriteAll(Path("old.zdmdb"), EmptyLibrary);
    const struct {
        const char* name;
        const char* file;
        bool asked;
        unsigned answer;
        bool opened;
    } cases[] = {
        {"new name, no", "new.zdmdb", true, platform::MB_NO, false},
        {"new name, yes", "new.zdmdb", true, platform::MB_YES, true},
        {"existing file", "old.zdmdb", false, platform::MB_YES, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Path(QString::fromLatin1(c.file));
        const int libraries = main->GetDatabaseCount();
        const QString recent = Recent(1);
        scope.answers.Clear();
        if (c.asked) scope.answers.QueueAnswer(c.answer);
        dialogs.QueueAnswer(file);
        Action("ActionDBFileOpen")->trigger();
        ASSERT_EQ(scope.answers.Boxes().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
            EXPECT_TRUE(box.text.startsWith(file)) << box.text.toStdString();
            EXPECT_EQ(box.caption, QStringLiteral("Open User database"));
            EXPECT_EQ(box.icon, platform::MsgIcon::Question);
            EXPECT_EQ(box.buttons, unsigned(platform::MB_YESNO));
        }
        EXPECT_EQ(main->GetDatabaseCount(), libraries + (c.opened ? 1 : 0));
        if (c.opened) {
            EXPECT_EQ(main->GetDatabase(libraries)->GetName(), file);
            // The recent list takes files only: a new library joins it once written.
            if (!c.asked) {
                EXPECT_EQ(Recent(1), file);
            }
        } else {
            EXPECT_EQ(Recent(1), recent);
            EXPECT_FALSE(QFileInfo::exists(file));
        }
    }
    // A cancelled dialog asks nothing.
    scope.answers.Clear();
    const int libraries = main->GetDatabaseCount();
    dialogs.QueueCancel();
    Action("ActionDBFileOpen")->trigger();
    EXPECT_TRUE(scope.answers.Boxes().empty());
    EXPECT_EQ(main->GetDatabaseCount(), libraries);
}

// The letter of an entry's caption (after a single '&'); none without one.
QChar MenuLetter(const QString& Caption) {
    for (qsizetype i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != u'&') continue;
        if (Caption[i + 1] != u'&') return Caption[i + 1].toUpper();
        ++i; // "&&" shows one ampersand
    }
    return {};
}

// Every entry of the File menu with a letter has one of its own; Open, Save,
// Save As (and Ctrl+Shift+S) and Exit take the desktop's keys, which no other
// action of the window uses; Ctrl+O and Ctrl+S run their commands, and the dialogs of Open
// and Save As offer the installed examples and the starter galleries in
// their side bar.
TEST_F(OutsideFaults, FileMenuLettersAreItsOwnAndItsCommandsHaveTheDesktopsKeys) {
    auto* file = testsupport::FindControl<QMenu>(main, "mnuFile");
    ASSERT_NE(file, nullptr);
    QMap<QChar, QString> letters;
    for (int i = 1; i <= zdm::RecentFileCount; ++i) main->mnuFileRecent(i)->setText(QStringLiteral("&%1 x").arg(i));
    for (QAction* a : file->actions()) {
        const QChar letter = MenuLetter(a->text());
        if (letter.isNull()) continue;
        EXPECT_FALSE(letters.contains(letter))
            << a->text().toStdString() << " and " << letters.value(letter).toStdString() << " share " << letter.toLatin1();
        letters.insert(letter, a->text());
    }
    EXPECT_EQ(MenuLetter(Action("mnuExit")->text()), QChar(u'X'));

    const struct {
        const char* Name;
        QKeySequence::StandardKey Key;
    } keys[] = {{"ActionFileOpen", QKeySequence::Open},
                {"ActionSave", QKeySequence::Save},
                {"ActionFileSaveAs", QKeySequence::SaveAs},
                {"mnuExit", QKeySequence::Quit}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.Name);
        QAction* action = Action(k.Name);
        ASSERT_NE(action, nullptr);
        // Save As has Ctrl+Shift+S as well, where the platform gives it no key too.
        QList<QKeySequence> expected = QKeySequence::keyBindings(k.Key);
        const QKeySequence ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        if (k.Key == QKeySequence::SaveAs && !expected.contains(ctrlShiftS)) expected.prepend(ctrlShiftS);
        EXPECT_EQ(action->shortcuts(), expected);
        for (QAction* other : main->findChildren<QAction*>()) {
            if (other == action) continue;
            for (const QKeySequence& key : other->shortcuts())
                EXPECT_FALSE(action->shortcuts().contains(key))
                    << other->objectName().toStdString() << " takes " << key.toString().toStdString();
        }
    }
    EXPECT_EQ(Action("ActionFileOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(Action("ActionSave")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));

    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    const QStringList places{GetCommonAppDataPath() + QStringLiteral("Examples"), GetCommonAppDataPath()};
    dialogs.QueueCancel();
    QTest::keyClick(main, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Open"));
    EXPECT_EQ(dialogs.Requests()[0].sidebarFolders, places);
    // Save of a document without a name asks for one.
    docked->Doc()->SetContent(QStringLiteral("keys"));
    dialogs.QueueAnswer(Path("keys"));
    QTest::keyClick(main, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_EQ(dialogs.Requests()[1].title, QStringLiteral("Save As"));
    EXPECT_EQ(dialogs.Requests()[1].sidebarFolders, places);
    EXPECT_TRUE(ReadAll(Path("keys.keycfg")).contains("<content>keys</content>"));
}

} // namespace

#include "ZdmFilesTests.moc"

// An autosave copy that cannot be written is reported once for each opened
// document: the regular cycles after it try again without a box, until a
// copy is written again.
TEST_F(ZdmFiles, AnAutosaveThatFailsIsReportedOncePerOpen) {
    // A file where the autosave folder belongs: no copy can be written.
    const QString autosave = GetAutoSaveDir();
    ASSERT_TRUE(QDir(autosave).removeRecursively());
    WriteAll(autosave, "in the way");
    const QString file = WriteConfig(QStringLiteral("Lounge.keycfg"), "pnd-pnb", QStringLiteral("lounge"));
    const auto failures = [&] {
        int n = 0;
        for (const platform::MessageBoxRequest& box : scope.answers.Boxes())
            n += box.text.contains(autosave + QLatin1Char('/')) ? 1 : 0;
        return n;
    };
    // A regular cycle, as the timer runs it.
    const auto cycle = [&] {
        main->AutoSaveTimer->setInterval(600000);
        platform::Guarded([&] { main->AutoSaveTimerTimer(); });
    };
    for (const char* open : {"first open", "second open"}) {
        SCOPED_TRACE(open);
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_NO); // "Save configuration?" before the second open
        main->OpenFile(file);
        ASSERT_EQ(docked->Doc()->GetContent(), QStringLiteral("lounge"));
        ASSERT_TRUE(testsupport::WaitFor([&] { return failures() == 1; }));
        for (const char* edit : {"edited", "edited again"}) {
            docked->Doc()->SetContent(QString::fromLatin1(edit));
            cycle();
        }
        EXPECT_EQ(failures(), 1);
        EXPECT_TRUE(docked->Doc()->NeedsAutoSaving());
    }

    // Once a copy is written, the next failure is shown again.
    ASSERT_TRUE(QFile::remove(autosave));
    cycle();
    EXPECT_FALSE(docked->Doc()->NeedsAutoSaving());
    ASSERT_TRUE(QDir(autosave).removeRecursively());
    WriteAll(autosave, "in the way");
    docked->Doc()->SetContent(QStringLiteral("edited once more"));
    cycle();
    cycle();
    EXPECT_EQ(failures(), 2);
    ASSERT_TRUE(QFile::remove(autosave));
}

// The real Open and Save As dialogs list the installed examples and the
// starter galleries' folder (a long name) in their side bar, each name whole:
// the side bar is as wide as its widest entry.
TEST_F(OutsideFaults, OpenAndSaveAsSideBarsShowTheInstalledFoldersNamesWhole) {
    QTemporaryDir data;
    const QString content = data.filePath(QStringLiteral("Tavex/Tavex Vovure Vozozuz"));
    ASSERT_TRUE(QDir().mkpath(content + QStringLiteral("/Examples")));
    const zdmtest::DataDirsScope dataDirs(data.path());
    ASSERT_EQ(GetCommonAppDataPath(), content + u'/');
    platform::SetFileDialogAnswerer({});
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));

    for (const char* name : {"ActionFileOpen", "ActionFileSaveAs"}) {
        SCOPED_TRACE(name);
        QStringList shown, cut;
        testsupport::OnModal<QFileDialog>([&](QFileDialog* d) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* sidebar = d->findChild<QListView*>(QStringLiteral("sidebar"));
            if (sidebar) {
                const QFontMetrics metrics(sidebar->font());
                const int room = sidebar->viewport()->width();
                for (int row = 0; row < sidebar->model()->rowCount(); ++row) {
                    const QModelIndex index = sidebar->model()->index(row, 0);
                    const QString text = index.data(Qt::DisplayRole).toString();
                    shown << text;
                    if (metrics.horizontalAdvance(text) + sidebar->iconSize().width() > room ||
                        sidebar->sizeHintForIndex(index).width() > room)
                        cut << text;
                }
                testsupport::SaveScreenshot(d, QStringLiteral("zdm_file_dialog_sidebar_%1").arg(QLatin1String(name)));
            }
            d->reject();
        });
        Action(name)->trigger();
        EXPECT_TRUE(shown.contains(QStringLiteral("Examples"))) << shown.join(u',').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Tavex Vovure Vozozuz"))) << shown.join(u',').toStdString();
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u',').toStdString();
    }
}
