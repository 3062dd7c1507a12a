// Saves that fail while the designer closes or replaces a document: the disk
// is "full" (a file-size limit) while the user answers "Save configuration?"
// with Yes, or while the exit saves the changed galleries and libraries. The
// window, the document and the changes stay, one box says why, and the files
// on disk are those of before; the work goes only when the user says so.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/galleries/ImageGallery.h"
#include "designer/galleries/ImageGalleryPane.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/webapp/AmpWebAppDesigner.h"
#include "model/IRDatabase.h"
#include "model/Utils.h"
#include "model/XMLHelpers.h"
#include "panelkit/TouchPanel.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WidgetSupport.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWindow>
#include <functional>
#include <optional>
#include <sys/stat.h>

using zdm::TfrmMain;

namespace {

// Smaller than any configuration, gallery or library these tests write.
constexpr rlim_t FullDisk = 64;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TEnvOverride {
public:
    TEnvOverride(const char* name, const QString& value)
        : mName(name), mOld(qgetenv(name)), mWasSet(qEnvironmentVariableIsSet(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~TEnvOverride() { mWasSet ? qputenv(mName, mOld) : qunsetenv(mName); }
    TEnvOverride(const TEnvOverride&) = delete;
    TEnvOverride& operator=(const TEnvOverride&) = delete;

private:
    const char* mName;
    QByteArray mOld;
    bool mWasSet;
};

class CloseWithFailedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(shared.filePath(QStringLiteral("Tavex"))));
        zdm::RegisterTouchPanelDesigners();
        zdm::RegisterPNDDesigner();
        zdm::RegisterAmpWebAppDesigner();
        zdm::RegisterImageGalleryPane();
    }
    void TearDown() override {
        zdmtest::FreeMainAndPanelDesigners(main);
        zdm::RegisterShellGalleries({});
    }

    void Start() {
        main = zdmtest::StartMain<TfrmMain>();
        ASSERT_NE(main->CurrentDesigner(), nullptr);
    }
    // Names the document after a file in the test's folder, writes it and changes it.
    QString SaveThenChange(TKeypadDevice* doc, const QString& name) {
        doc->SetName(dir.filePath(name));
        EXPECT_TRUE(doc->FileSave());
        qobject_cast<TTouchPanel*>(doc)->AddNewMacro();
        EXPECT_TRUE(doc->NeedsSaving());
        return doc->GetName();
    }
    // The designer window other than the docked one.
    QWidget* Floating() const {
        for (QWidget* w : main->findChildren<QWidget*>())
            if (qobject_cast<IKeypadDesigner*>(w) && w != main->CurrentDesigner()->GetForm()) return w;
        return nullptr;
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const platform::MessageBoxRequest& box : scope.answers.Boxes()) texts << box.text;
        return texts;
    }
    // The texts of the boxes, readable in a failure.
    std::string Joined() const { return BoxTexts().join(QStringLiteral(" | ")).toStdString(); }

    zdmtest::ShellScope scope;
    QTemporaryDir shared;
    TEnvOverride dataDirs{"XDG_DATA_DIRS", shared.path()};
    QTemporaryDir dir;
    TfrmMain* main = nullptr;
};

// Every way that replaces the docked document asks to save it; Yes with a
// full disk leaves the window, the document and its file as they were.
TEST_F(CloseWithFailedSave, YesWithAFullDiskKeepsTheDocumentOpenAndChanged) {
    Start();
    QWidget* window = main->CurrentDesigner()->GetForm();
    TKeypadDevice* doc = main->CurrentDesigner()->GetKeypad();
    const QString file = SaveThenChange(doc, QStringLiteral("Lounge.keycfg"));
    const int macros = qobject_cast<TTouchPanel*>(doc)->GetMacroCount();
    const QString other = dir.filePath(QStringLiteral("Other.keycfg"));
    ASSERT_TRUE(QFile::copy(file, other));
    const auto before = testsupport::FolderState(dir.path());

    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"exit", [&] { EXPECT_FALSE(main->close()); }},
        {"New of the same type", [&] { main->ActionNewPNCExecute(); }},
        {"New of another type", [&] { main->ActionNewPNDExecute(); }},
        {"Open", [&] { main->ActionFileOpenAccept(other); }},
        {"a file handed over by a second start",
         [&] {
             main->HandOverReceived(other);
             EXPECT_TRUE(testsupport::WaitFor([&] { return scope.answers.Boxes().size() >= 2; }));
         }},
        {"download", [&] { main->Download(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_YES);
        {
            testsupport::TFileSizeLimit limit(FullDisk);
            ASSERT_TRUE(limit.Ok());
            c.act();
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(scope.answers.Boxes().size(), 2u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(scope.answers.Boxes()[0].text, QStringLiteral("Save configuration?\r\n\r\nLounge.keycfg"));
        EXPECT_TRUE(BoxTexts()[1].contains(testsupport::TFileSizeLimit::Reason()));
        EXPECT_TRUE(BoxTexts()[1].contains(file));
        EXPECT_TRUE(main->isVisible());
        ASSERT_EQ(main->CurrentDesigner()->GetForm(), window);
        EXPECT_EQ(main->CurrentDesigner()->GetKeypad(), doc);
        EXPECT_EQ(doc->GetName(), file);
        EXPECT_EQ(qobject_cast<TTouchPanel*>(doc)->GetMacroCount(), macros);
        EXPECT_TRUE(doc->NeedsSaving());
        EXPECT_EQ(testsupport::FolderState(dir.path()), before);
    }

    // The work goes only when the user says so.
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_NO);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(testsupport::FolderState(dir.path()), before);
}

// A further designer window of each panel kind, closed by its own close
// button or with the exit: the same.
TEST_F(CloseWithFailedSave, FloatingDesignerWindowsStayOpenWithTheirChanges) {
    Start();
    for (TZDMObjectClass cls : {TPNC_2_8::StaticClass(), TPND::StaticClass(), TAmpWebApp::StaticClass()}) {
        SCOPED_TRACE(cls->GetClassName().toStdString());
        main->SetKeypadDeviceClass(cls);
        main->CurrentDesigner()->NewDesignerWindow();
        QPointer<QWidget> floating = Floating();
        ASSERT_TRUE(floating);
        TKeypadDevice* doc = qobject_cast<IKeypadDesigner*>(floating.data())->GetKeypad();
        const QString file = SaveThenChange(doc, cls->GetClassName() + QStringLiteral(".keycfg"));
        const auto before = testsupport::FolderState(dir.path());

        for (QWidget* closed : {floating.data(), static_cast<QWidget*>(main)}) {
            SCOPED_TRACE(closed == main ? "exit" : "its close button");
            scope.answers.Clear();
            scope.answers.QueueAnswer(platform::MB_YES);
            {
                testsupport::TFileSizeLimit limit(FullDisk);
                ASSERT_TRUE(limit.Ok());
                EXPECT_FALSE(closed->close());
            }
            QCoreApplication::processEvents();
            ASSERT_TRUE(floating);
            EXPECT_TRUE(floating->isVisible());
            EXPECT_TRUE(main->isVisible());
            ASSERT_EQ(scope.answers.Boxes().size(), 2u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_EQ(scope.answers.Boxes()[0].text,
                      QStringLiteral("Save configuration?\r\n\r\n") + QFileInfo(file).fileName());
            EXPECT_TRUE(BoxTexts()[1].contains(testsupport::TFileSizeLimit::Reason()));
            EXPECT_TRUE(BoxTexts()[1].contains(file));
            EXPECT_TRUE(doc->NeedsSaving());
            EXPECT_EQ(testsupport::FolderState(dir.path()), before);
        }
        // Closed with No, it goes.
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_NO);
        EXPECT_TRUE(floating->close());
        EXPECT_TRUE(testsupport::WaitFor([&] { return floating.isNull(); }));
        EXPECT_EQ(testsupport::FolderState(dir.path()), before);
    }
}

// The dock that shows a further designer window closes the way its caption's
// close box does (close() on the dock) or the way the window system does (a
// close of the floating dock's own window): the designer's question decides,
// as for its own close button. Cancel and a failed save keep the dock with
// the document and its changes; Yes saves, then the window goes; No lets it
// go without the changes. The question names the document.
TEST_F(CloseWithFailedSave, ClosingTheDockOfAFurtherDesignerAsksFirst) {
    Start();
    const struct {
        TZDMObjectClass cls;
        const char* kind;
    } kinds[] = {{TPNC_2_8::StaticClass(), "VX-PNC 2.8"},
                 {TPND::StaticClass(), "VX-PND"},
                 {TAmpWebApp::StaticClass(), "Amplifier web app"}};
    const struct {
        const char* name;
        bool floated; // the dock is made to float first
        std::function<bool(QDockWidget*)> close;
    } ways[] = {
        {"the dock's close box, where the dock site put it", false,
         [](QDockWidget* d) { return d->close(); }},
        {"the dock's close box, floating", true, [](QDockWidget* d) { return d->close(); }},
        {"the window system", true,
         [](QDockWidget* d) {
             EXPECT_NE(d->windowHandle(), nullptr);
             return d->windowHandle() && d->windowHandle()->close();
         }},
    };
    // A further designer window of the current type, in its dock.
    const auto open = [&](QPointer<QWidget>& window, QPointer<QDockWidget>& dock, bool floated) {
        main->CurrentDesigner()->NewDesignerWindow();
        window = Floating();
        ASSERT_TRUE(window);
        dock = main->DockOf(window);
        ASSERT_TRUE(dock);
        if (floated) {
            dock->setFloating(true);
            ASSERT_TRUE(testsupport::WaitFor([&] { return dock->isFloating() && dock->windowHandle(); }));
        }
        EXPECT_TRUE(dock->isVisible());
    };
    const auto expectStays = [&](const QPointer<QWidget>& window, const QPointer<QDockWidget>& dock,
                                 TKeypadDevice* doc, int macros) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(window);
        ASSERT_TRUE(dock);
        EXPECT_TRUE(dock->isVisible());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(dock->widget(), window.data());
        EXPECT_TRUE(doc->NeedsSaving());
        EXPECT_EQ(qobject_cast<TTouchPanel*>(doc)->GetMacroCount(), macros);
    };

    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        main->SetKeypadDeviceClass(k.cls);
        for (const auto& way : ways) {
            SCOPED_TRACE(way.name);
            QPointer<QWidget> window;
            QPointer<QDockWidget> dock;
            open(window, dock, way.floated);
            if (HasFatalFailure()) return;
            TKeypadDevice* doc = qobject_cast<IKeypadDesigner*>(window.data())->GetKeypad();
            const QString file = SaveThenChange(doc, QStringLiteral("Changed.keycfg"));
            const int macros = qobject_cast<TTouchPanel*>(doc)->GetMacroCount();
            const QByteArray saved = ReadAll(file);
            const QString question = QStringLiteral("Save configuration?\r\n\r\nChanged.keycfg");

            // Cancel: the dock stays with the document.
            scope.answers.Clear();
            scope.answers.QueueAnswer(platform::MB_CANCEL);
            EXPECT_FALSE(way.close(dock));
            ASSERT_EQ(Joined(), question.toStdString());
            expectStays(window, dock, doc, macros);
            EXPECT_EQ(ReadAll(file), saved);

            // Yes while the disk is full: the error once, the dock stays.
            scope.answers.Clear();
            scope.answers.QueueAnswer(platform::MB_YES);
            {
                testsupport::TFileSizeLimit limit(FullDisk);
                ASSERT_TRUE(limit.Ok());
                EXPECT_FALSE(way.close(dock));
            }
            ASSERT_EQ(scope.answers.Boxes().size(), 2u) << Joined();
            EXPECT_EQ(BoxTexts()[0].toStdString(), question.toStdString());
            EXPECT_TRUE(BoxTexts()[1].contains(testsupport::TFileSizeLimit::Reason()));
            EXPECT_TRUE(BoxTexts()[1].contains(file));
            expectStays(window, dock, doc, macros);
            EXPECT_EQ(ReadAll(file), saved);

            // Yes: saved, then the window and its dock go.
            scope.answers.Clear();
            scope.answers.QueueAnswer(platform::MB_YES);
            EXPECT_TRUE(way.close(dock));
            EXPECT_EQ(Joined(), question.toStdString());
            EXPECT_TRUE(testsupport::WaitFor([&] { return window.isNull() && dock.isNull(); }));
            EXPECT_NE(ReadAll(file), saved);

            // No, for a document without a file: named by its kind, and as
            // the second open document of the kind (the docked one is the
            // first), it goes without its changes.
            open(window, dock, way.floated);
            if (HasFatalFailure()) return;
            doc = qobject_cast<IKeypadDesigner*>(window.data())->GetKeypad();
            qobject_cast<TTouchPanel*>(doc)->AddNewMacro();
            const auto before = testsupport::FolderState(dir.path());
            scope.answers.Clear();
            scope.answers.QueueAnswer(platform::MB_NO);
            EXPECT_TRUE(way.close(dock));
            EXPECT_EQ(Joined(), "Save configuration?\r\n\r\n" + std::string(k.kind) + " (2)");
            EXPECT_TRUE(testsupport::WaitFor([&] { return window.isNull() && dock.isNull(); }));
            EXPECT_EQ(testsupport::FolderState(dir.path()), before);
        }
    }
}

// An exit that stops keeps every answer it asked for: the docked document
// answered No before the further designer's Cancel, or before its Yes whose
// save fails, keeps its changes and its unsaved mark. File > New and the next
// exit ask about it again; an exit that goes on then writes nothing.
TEST_F(CloseWithFailedSave, AStoppedExitKeepsTheChangesAnsweredNo) {
    const QString dockedQuestion = QStringLiteral("Save configuration?\r\n\r\nDocked.keycfg");
    const QString furtherQuestion = QStringLiteral("Save configuration?\r\n\r\nFurther.keycfg");
    const std::string both = (dockedQuestion + QStringLiteral(" | ") + furtherQuestion).toStdString();
    // Runs a command with the answers for its boxes, in order: the texts of
    // the boxes shown. An answer left unused (a question not asked) goes
    // here, not to the next command's questions.
    const auto answered = [&](std::initializer_list<unsigned> answers, const std::function<void()>& command) {
        scope.answers.Clear();
        for (unsigned a : answers) scope.answers.QueueAnswer(a);
        command();
        QCoreApplication::processEvents();
        const QStringList texts = BoxTexts();
        for (size_t i = scope.answers.Boxes().size(); i < answers.size(); ++i)
            platform::ShowMessageBox(QString(), QString(), platform::MsgIcon::Question, platform::MB_YESNOCANCEL);
        scope.answers.Clear();
        return texts;
    };

    const struct {
        const char* name;
        unsigned second; // the answer for the further document
        bool fullDisk;   // while the exit runs
    } rows[] = {
        {"No, then Cancel", platform::MB_CANCEL, false},
        {"No, then Yes with a full disk", platform::MB_YES, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (main) { // each row in a main window of its own
            zdmtest::FreeMainAndPanelDesigners(main);
            main = nullptr;
            SetUp();
        }
        Start();
        // Each question is a window of its own; the main window is active again when it is answered.
        zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
        QAction* exit = testsupport::FindControl<QAction>(main, "mnuExit");
        QAction* newDesigner = testsupport::FindControl<QAction>(main, "ActionNewTPDesigner");
        QAction* newConfiguration = testsupport::FindControl<QAction>(main, "ActionNewPNC");
        ASSERT_TRUE(exit && newDesigner && newConfiguration);
        QWidget* dockedWindow = main->CurrentDesigner()->GetForm();
        auto* docked = qobject_cast<TTouchPanel*>(main->CurrentDesigner()->GetKeypad());
        ASSERT_NE(docked, nullptr);
        SaveThenChange(docked, QStringLiteral("Docked.keycfg"));
        // File > New designer...
        newDesigner->trigger();
        QPointer<QWidget> further = Floating();
        ASSERT_TRUE(further);
        auto* furtherDoc = qobject_cast<TTouchPanel*>(qobject_cast<IKeypadDesigner*>(further.data())->GetKeypad());
        SaveThenChange(furtherDoc, QStringLiteral("Further.keycfg"));
        const int dockedMacros = docked->GetMacroCount(), furtherMacros = furtherDoc->GetMacroCount();
        const auto before = testsupport::FolderState(dir.path());
        const auto expectKept = [&] {
            EXPECT_TRUE(main->isVisible());
            EXPECT_EQ(main->CurrentDesigner()->GetKeypad(), docked);
            EXPECT_TRUE(docked->NeedsSaving());
            EXPECT_TRUE(furtherDoc->NeedsSaving());
            EXPECT_EQ(docked->GetMacroCount(), dockedMacros);
            EXPECT_EQ(furtherDoc->GetMacroCount(), furtherMacros);
            EXPECT_EQ(testsupport::FolderState(dir.path()), before);
        };

        // Ctrl+Q: No to the docked document, then the further one's answer stops the exit.
        QStringList texts = answered({platform::MB_NO, row.second}, [&] {
            std::optional<testsupport::TFileSizeLimit> limit;
            if (row.fullDisk) {
                limit.emplace(FullDisk);
                ASSERT_TRUE(limit->Ok());
            }
            exit->trigger();
        });
        ASSERT_EQ(texts.size(), row.fullDisk ? 3 : 2) << texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(desktop.Shown(), texts.size());
        EXPECT_EQ(texts[0].toStdString(), dockedQuestion.toStdString());
        EXPECT_EQ(texts[1].toStdString(), furtherQuestion.toStdString());
        if (row.fullDisk) EXPECT_TRUE(texts[2].contains(testsupport::TFileSizeLimit::Reason()));
        expectKept();

        // File > New in the docked designer asks about its document again (Cancel keeps it).
        main->activateWindow();
        dockedWindow->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetActiveKeypad() == docked; }));
        texts = answered({platform::MB_CANCEL}, [&] { newConfiguration->trigger(); });
        EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(), dockedQuestion.toStdString());
        expectKept();

        // The next exit asks about both again.
        texts = answered({platform::MB_NO, platform::MB_CANCEL}, [&] { exit->trigger(); });
        EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(), both);
        expectKept();

        // An exit that goes on: both asked, neither written, and no
        // question while the windows go.
        texts = answered({platform::MB_NO, platform::MB_NO}, [&] { exit->trigger(); });
        EXPECT_EQ(texts.join(QStringLiteral(" | ")).toStdString(), both);
        EXPECT_FALSE(main->isVisible());
        delete main;
        main = nullptr;
        EXPECT_TRUE(scope.answers.Boxes().empty()) << Joined();
        EXPECT_EQ(testsupport::FolderState(dir.path()), before);
    }
}

// A changed gallery and a changed library at exit: saved before the window
// closes; when a save fails the exit stops (the default answer) or goes
// without those changes once the user gives them up.
class CloseWithFailedSaveAtExit : public CloseWithFailedSave {
protected:
    void SetUp() override {
        CloseWithFailedSave::SetUp();
        documents = GetMyDocumentsPath();
        galleryFile = documents + QStringLiteral("Mine.gallery");
        libraryFile = documents + QStringLiteral("User.zdmdb");
        {
            TGallery gallery(galleryFile);
            gallery.AddNewImage(nullptr, false)->SetName(QStringLiteral("Kept"));
            gallery.Save();
        }
        {
            QFile f(libraryFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("<?xml version='1.0'?>\r\n<ir_database/>\r\n");
        }
        Start();
        auto* panes = dynamic_cast<zdm::TImageGalleryPane*>(main->Galleries());
        ASSERT_NE(panes, nullptr);
        ASSERT_EQ(panes->ListedGalleries().size(), 1);
        gallery = panes->ListedGalleries()[0];
        library = main->GetUserDatabase();
        ASSERT_NE(library, nullptr);
        gallery->Images(0)->SetName(QStringLiteral("Changed"));
        library->AddNewMake()->SetName(QStringLiteral("Alpha"));
        ASSERT_TRUE(gallery->NeedsSaving());
        ASSERT_TRUE(library->NeedsSaving());
        before = testsupport::FolderState(documents);
    }
    // Closes with the disk full, answering the boxes in order.
    bool CloseWithFullDisk(std::initializer_list<unsigned> answers) {
        scope.answers.Clear();
        for (unsigned a : answers) scope.answers.QueueAnswer(a);
        testsupport::TFileSizeLimit limit(FullDisk);
        EXPECT_TRUE(limit.Ok());
        return main->close();
    }
    void ExpectFailureBox(size_t index, const QString& file) {
        ASSERT_LT(index, scope.answers.Boxes().size());
        const platform::MessageBoxRequest& box = scope.answers.Boxes()[index];
        EXPECT_TRUE(box.text.contains(testsupport::TFileSizeLimit::Reason())) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(file)) << box.text.toStdString();
        EXPECT_EQ(box.buttons, unsigned(platform::MB_YESNO));
        EXPECT_EQ(box.defaultButton, unsigned(platform::MB_NO));
    }

    QString documents, galleryFile, libraryFile;
    QPointer<TGallery> gallery;
    TIRDB* library = nullptr;
    QMap<QString, QByteArray> before;
};

TEST_F(CloseWithFailedSaveAtExit, AFailedSaveStopsTheExitUntilSavedOrGivenUp) {
    // The default answer keeps the work: one box, nothing written.
    EXPECT_FALSE(CloseWithFullDisk({}));
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    ExpectFailureBox(0, galleryFile);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(gallery->NeedsSaving());
    EXPECT_TRUE(library->NeedsSaving());
    EXPECT_EQ(testsupport::FolderState(documents), before);

    // The gallery given up, the library kept: the exit still stops, and the
    // gallery's changes stay to be saved (given up only with the exit).
    EXPECT_FALSE(CloseWithFullDisk({platform::MB_YES, platform::MB_NO}));
    ASSERT_EQ(scope.answers.Boxes().size(), 2u);
    ExpectFailureBox(1, libraryFile);
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(gallery->NeedsSaving());
    EXPECT_TRUE(library->NeedsSaving());
    EXPECT_EQ(testsupport::FolderState(documents), before);

    // With room again, the exit saves both and closes.
    scope.answers.Clear();
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(scope.answers.Boxes().empty());
    EXPECT_TRUE(ReadAll(galleryFile).contains("Changed"));
    EXPECT_TRUE(ReadAll(libraryFile).contains("Alpha"));
}

TEST_F(CloseWithFailedSaveAtExit, ChangesGivenUpAreNeverWritten) {
    EXPECT_TRUE(CloseWithFullDisk({platform::MB_YES, platform::MB_YES}));
    ASSERT_EQ(scope.answers.Boxes().size(), 2u);
    ExpectFailureBox(0, galleryFile);
    ExpectFailureBox(1, libraryFile);
    delete main;
    main = nullptr;
    EXPECT_EQ(scope.answers.Boxes().size(), 2u) << "no box while the window goes";
    EXPECT_EQ(testsupport::FolderState(documents), before);
}

// A gallery made read-only while the designer runs (a starter gallery
// write-protected meanwhile) is not written at exit, also for root; the
// exit question names its file once.
TEST_F(CloseWithFailedSaveAtExit, AGalleryMadeReadOnlyMeanwhileIsNamedOnceInTheExitQuestion) {
    library->ClearNeedsSaving();
    ASSERT_EQ(::chmod(QFile::encodeName(galleryFile).constData(), 0444), 0);
    const QByteArray file = ReadAll(galleryFile);
    scope.answers.QueueAnswer(platform::MB_NO);
    EXPECT_FALSE(main->close());
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_EQ(scope.answers.Boxes()[0].text.toStdString(),
              (galleryFile + QStringLiteral(" is read-only.\r\n\r\nExit without the changes to Mine?")).toStdString());
    EXPECT_EQ(scope.answers.Boxes()[0].caption, QStringLiteral("Exit"));
    EXPECT_EQ(ReadAll(galleryFile), file);
    EXPECT_TRUE(main->isVisible());
    // Given up, the exit goes on and the file stays as it was.
    scope.answers.Clear();
    scope.answers.QueueAnswer(platform::MB_YES);
    EXPECT_TRUE(main->close());
    EXPECT_EQ(ReadAll(galleryFile), file);
}

} // namespace
