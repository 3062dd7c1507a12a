// Naming documents and the File commands of further designer windows, with
// the designer windows of the panel kinds inside the main window: a file
// name given by Save As is no undo step, a further designer's own New, Open
// and Save act on its own document wherever its dock is, as the main
// window's commands do for the document the user was in when giving them,
// unnamed documents of one kind are told apart, and a failed Save As keeps
// the real name. Documents keep their kind: a further designer refuses a
// file of another kind whichever way the user opens it there, a file handed
// over by a later start opens in the main designer whichever window is
// active, and an amplifier display's transfers are refused on a keypad of
// another kind. The keys a desktop user types by habit: Ctrl+Shift+S for
// Save As, and Alt+T opening one Tools menu, the one of the window it is
// typed in.
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/mainwindow/DockRules.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/ShellFiles.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/webapp/AmpWebAppDesigner.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelPages.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelDefs.h"
#include "platform/DeviceDiscovery.h"
#include "platform/FileDialog.h"
#include "platform/SingleInstance.h"
#include "tests/designer/ZdmLinkTestSupport.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/peers/SimPanel.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUuid>

using zdm::TfrmMain;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TKind {
    TZDMObjectClass cls;
    const char* name; // as questions and captions name an unnamed document
};

class ZdmNaming : public ::testing::Test {
protected:
    void SetUp() override {
        zdm::RegisterTouchPanelDesigners();
        zdm::RegisterPNDDesigner();
        zdm::RegisterAmpWebAppDesigner();
        main = zdmtest::StartMain<TfrmMain>();
        ASSERT_NE(main->CurrentDesigner(), nullptr);
    }
    void TearDown() override { zdmtest::FreeMainAndPanelDesigners(main); }

    QString Path(const QString& name) const { return dir.filePath(name); }
    // A configuration of the class as that class writes it, with one macro.
    QString WriteConfig(const QString& name, TZDMObjectClass cls) {
        return zdmtest::WriteConfigWithMacro(Path(name), cls);
    }
    TTouchPanel* Docked() const { return qobject_cast<TTouchPanel*>(main->GetCurrentKeypad()); }
    QList<QWidget*> Designers() const {
        QList<QWidget*> list;
        for (QWidget* w : main->findChildren<QWidget*>())
            if (qobject_cast<IKeypadDesigner*>(w)) list << w;
        return list;
    }
    // File > New designer...: the further designer window, in its dock.
    QWidget* NewDesigner() {
        const QList<QWidget*> before = Designers();
        main->ActionNewTPDesignerExecute();
        for (QWidget* w : Designers())
            if (!before.contains(w)) return w;
        return nullptr;
    }
    // File > New designer... with the dock rule set to float it or dock it
    // beside: the further designer, shown in its dock as asked (null, with
    // a failure recorded, where it is not).
    QWidget* NewDesignerIn(bool floating) {
        for (int i = 0; i < zdm::DockSwitchCount; ++i) main->DockSwitch(i)->setChecked(!floating);
        QWidget* further = NewDesigner();
        QDockWidget* dock = further ? main->DockOf(further) : nullptr;
        if (!dock) {
            ADD_FAILURE() << "no further designer in a dock of the dock site";
            return nullptr;
        }
        if (dock->isFloating() != floating) dock->setFloating(floating); // the dock rule decided otherwise
        if (!testsupport::WaitFor([&] { return dock->isFloating() == floating && dock->isVisible(); })) {
            ADD_FAILURE() << "the further designer's dock is not shown " << (floating ? "floating" : "docked");
            return nullptr;
        }
        return further;
    }
    static TTouchPanel* DocOf(QWidget* designer) {
        return qobject_cast<TTouchPanel*>(qobject_cast<IKeypadDesigner*>(designer)->GetKeypad());
    }
    // Presses the button of the designer's own tool bar: 0 New, 1 Open, 2 Save.
    static void Press(QWidget* designer, int index) {
        auto* bar = designer->findChild<QToolBar*>(QStringLiteral("ToolBar"));
        ASSERT_NE(bar, nullptr);
        ASSERT_GT(bar->actions().size(), index);
        QWidget* button = bar->widgetForAction(bar->actions()[index]);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QAction* Action(const char* name) const { return testsupport::FindControl<QAction>(main, name); }
    // The main window's title once idle processing has caught up.
    QString Title() const {
        main->UpdateCaption();
        return main->windowTitle();
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const platform::MessageBoxRequest& box : scope.answers.Boxes()) texts << box.text;
        return texts;
    }

    zdmtest::ShellScope scope;
    platform::RecordingFileDialogAnswerer dialogs;
    QTemporaryDir dir;
    // A simulated colour keypad, when a test plugs one (it goes after the main window).
    std::shared_ptr<peers::SimUsbDevice> device;
    std::unique_ptr<peers::SimPanel> panel;
    TfrmMain* main = nullptr;
};

// The digital-amp GUI shares the colour keypad's designer window.
const TKind PanelKinds[] = {{TPNC_2_8::StaticClass(), "VX-PNC 2.8"},
                            {TPND::StaticClass(), "VX-PND"},
                            {TAmpWebApp::StaticClass(), "Amplifier web app"}};

} // namespace

// File > Save As, a change, and undo and redo past it: the document keeps
// the name it was saved under, the title says so, and the next Save writes
// only that file (the opened one stays byte for byte). The same for a new
// document named by Save (Ctrl+S on a document without a name).
TEST_F(ZdmNaming, SaveAsIsNoUndoStepOnEveryPanelKind) {
    int n = 0;
    for (const TKind& kind : PanelKinds) {
        const QString className = kind.cls->GetClassName();
        SCOPED_TRACE(className.toStdString());
        ++n;
        main->SetKeypadDeviceClass(kind.cls);
        const QString original = WriteConfig(QStringLiteral("Example %1.keycfg").arg(n), kind.cls);
        main->OpenFile(original);
        ASSERT_EQ(Docked()->GetName(), original);
        const QByteArray originalBytes = ReadAll(original);

        struct Way {
            const char* name;
            std::function<void(const QString&)> name_it;
        } ways[] = {
            {"File > Save As of the opened file",
             [&](const QString& chosen) {
                 dialogs.QueueAnswer(chosen);
                 Action("ActionFileSaveAs")->trigger();
             }},
            {"Save of a new document",
             [&](const QString& chosen) {
                 main->NewConfiguration(kind.cls);
                 ASSERT_FALSE(Docked()->HasName());
                 dialogs.QueueAnswer(chosen);
                 Action("ActionSave")->trigger();
             }},
        };
        for (const Way& way : ways) {
            SCOPED_TRACE(way.name);
            const QString chosen = Path(QStringLiteral("my-first %1 %2").arg(n).arg(way.name[0] == 'F'));
            const QString named = chosen + QStringLiteral(".keycfg");
            way.name_it(chosen);
            TTouchPanel* doc = Docked();
            ASSERT_EQ(doc->GetName(), named);
            ASSERT_TRUE(QFileInfo::exists(named));
            MaintainUndo();
            const int macros = doc->GetMacroCount();
            doc->AddNewMacro();
            MaintainUndo();

            main->ActionUndoExecute();
            MaintainUndo();
            main->ActionUndoExecute(); // once more
            MaintainUndo();
            EXPECT_EQ(doc->GetMacroCount(), macros);
            EXPECT_EQ(doc->GetName(), named);
            EXPECT_TRUE(Title().startsWith(QFileInfo(named).fileName())) << Title().toStdString();
            main->ActionRedoExecute();
            MaintainUndo();
            main->ActionRedoExecute();
            MaintainUndo();
            EXPECT_EQ(doc->GetMacroCount(), macros + 1);
            EXPECT_EQ(doc->GetName(), named);

            dialogs.Clear();
            Action("ActionSave")->trigger();
            EXPECT_TRUE(dialogs.Requests().empty()) << "the document has its name";
            EXPECT_FALSE(doc->NeedsSaving());
            EXPECT_EQ(ReadAll(original), originalBytes);
            std::unique_ptr<TZDMObject> reread(kind.cls->Create(nullptr));
            pugi::xml_document xml;
            ASSERT_TRUE(LoadXMLDocument(xml, named).Ok);
            qobject_cast<TKeypadDevice*>(reread.get())->FileLoad(xml, named);
            EXPECT_EQ(qobject_cast<TTouchPanel*>(reread.get())->GetMacroCount(), macros + 1);
        }
        EXPECT_TRUE(scope.answers.Boxes().empty()) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
    }
}

// File > New designer... opens a further designer window in its dock; its
// own New, Open and Save reach its document, floating or docked beside the
// main one, while the main window is the active window and the docked
// document holds unsaved work: that document and its file stay as they are.
TEST_F(ZdmNaming, AFurtherDesignersOwnButtonsActOnItsDocument) {
    int n = 0;
    for (const TKind& kind : PanelKinds) {
        for (const bool floating : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (floating ? ", floating" : ", docked beside"));
            ++n;
            main->SetKeypadDeviceClass(kind.cls);
            const QString dockedFile = WriteConfig(QStringLiteral("docked %1.keycfg").arg(n), kind.cls);
            main->OpenFile(dockedFile);
            TTouchPanel* docked = Docked();
            docked->AddNewMacro(); // unsaved work
            const int dockedMacros = docked->GetMacroCount();
            const QByteArray dockedBytes = ReadAll(dockedFile);

            QPointer<QWidget> further = NewDesignerIn(floating);
            ASSERT_TRUE(further);
            QPointer<QDockWidget> dock = main->DockOf(further);
            // The user worked in the docked designer last.
            main->activateWindow();
            main->CurrentDesigner()->GetForm()->setFocus();
            ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
            TTouchPanel* doc = DocOf(further);
            ASSERT_NE(doc, docked);

            // Save: the unnamed further document is named and written.
            doc->AddNewMacro();
            const QString furtherName = Path(QStringLiteral("further %1.keycfg").arg(n));
            dialogs.QueueAnswer(furtherName);
            Press(further, 2);
            EXPECT_EQ(doc->GetName(), furtherName);
            EXPECT_FALSE(doc->NeedsSaving());
            EXPECT_TRUE(QFileInfo::exists(furtherName));

            // Open: the file goes into the further window, which keeps its type.
            const QString opened = WriteConfig(QStringLiteral("opened %1.keycfg").arg(n), kind.cls);
            dialogs.QueueAnswer(opened);
            Press(further, 1);
            EXPECT_EQ(doc->GetName(), opened);
            EXPECT_EQ(main->GetKeypadDeviceClass(), kind.cls);

            // New: the further document starts afresh.
            doc->AddNewMacro();
            doc->SetNeedsSaving(false);
            const int openedMacros = doc->GetMacroCount();
            Press(further, 0);
            EXPECT_FALSE(doc->HasName());
            EXPECT_LT(doc->GetMacroCount(), openedMacros);

            ASSERT_EQ(main->GetCurrentKeypad(), docked) << "the docked document stays";
            EXPECT_EQ(docked->GetName(), dockedFile);
            EXPECT_EQ(docked->GetMacroCount(), dockedMacros);
            EXPECT_TRUE(docked->NeedsSaving());
            EXPECT_EQ(ReadAll(dockedFile), dockedBytes);
            EXPECT_TRUE(scope.answers.Boxes().empty()) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
            if (n == 1) testsupport::SaveScreenshot(dock, QStringLiteral("zdm_further_designer_floating"));
            if (n == 2) testsupport::SaveScreenshot(main, QStringLiteral("zdm_further_designer_docked"));

            docked->SetNeedsSaving(false);
            EXPECT_TRUE(dock->close()) << "nothing left to save";
            ASSERT_TRUE(testsupport::WaitFor([&] { return further.isNull(); }));
        }
    }
}

// The main window's own Save, with the focus in a further designer (its
// dock floating or beside the docked designer), saves that designer's
// document: the docked one is never written for it.
TEST_F(ZdmNaming, MainWindowSaveActsOnTheDesignerThatHoldsTheFocus) {
    const QString dockedFile = WriteConfig(QStringLiteral("docked.keycfg"), TPNC_2_8::StaticClass());
    main->OpenFile(dockedFile);
    Docked()->AddNewMacro();
    const QByteArray dockedBytes = ReadAll(dockedFile);
    for (const bool floating : {true, false}) {
        SCOPED_TRACE(floating ? "floating" : "docked beside");
        QPointer<QWidget> further = NewDesignerIn(floating);
        ASSERT_TRUE(further);
        QDockWidget* dock = main->DockOf(further);
        QWidget* window = floating ? static_cast<QWidget*>(dock) : main;
        window->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == window; }));
        further->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return further->isAncestorOf(QApplication::focusWidget()) ||
                                                      QApplication::focusWidget() == further; }));
        EXPECT_EQ(main->GetActiveKeypad(), DocOf(further));
        DocOf(further)->AddNewMacro();
        const QString name = Path(floating ? QStringLiteral("f1") : QStringLiteral("f2"));
        dialogs.QueueAnswer(name);
        Action("ActionSave")->trigger();
        EXPECT_EQ(DocOf(further)->GetName(), name + QStringLiteral(".keycfg"));
        EXPECT_EQ(ReadAll(dockedFile), dockedBytes);
        EXPECT_TRUE(Docked()->NeedsSaving());
        delete further;
    }
}

// Two unnamed documents of one kind: the questions, and the further
// window's caption, tell them apart.
TEST_F(ZdmNaming, TwoUnnamedDocumentsOfOneKindAreAskedApart) {
    for (const TKind& kind : PanelKinds) {
        SCOPED_TRACE(kind.name);
        main->SetKeypadDeviceClass(kind.cls);
        main->NewConfiguration(kind.cls);
        Docked()->AddNewMacro();
        QPointer<QWidget> further = NewDesigner();
        ASSERT_TRUE(further);
        QDockWidget* dock = main->DockOf(further);
        DocOf(further)->AddNewMacro();
        const QString kindName = QString::fromLatin1(kind.name);
        ASSERT_TRUE(testsupport::WaitFor([&] { return dock->windowTitle().endsWith(QStringLiteral(" (2)")); }))
            << dock->windowTitle().toStdString();

        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_CANCEL);
        EXPECT_FALSE(Docked()->CanClose(false));
        scope.answers.QueueAnswer(platform::MB_CANCEL);
        EXPECT_FALSE(dock->close());
        ASSERT_EQ(scope.answers.Boxes().size(), 2u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(BoxTexts()[0], QStringLiteral("Save configuration?\r\n\r\n") + kindName);
        EXPECT_EQ(BoxTexts()[1], QStringLiteral("Save configuration?\r\n\r\n") + kindName + QStringLiteral(" (2)"));

        DocOf(further)->SetNeedsSaving(false);
        Docked()->SetNeedsSaving(false);
        delete further;
    }
}

// A Save As that cannot write (the chosen name is a folder): the error is
// shown, and the document, the title and the further window's caption keep
// the file the document really has; the recent list does not take the name.
TEST_F(ZdmNaming, AFailedSaveAsKeepsTheRealName) {
    const QString taken = Path(QStringLiteral("taken.keycfg"));
    ASSERT_TRUE(QDir().mkpath(taken));
    const QString original = WriteConfig(QStringLiteral("Lounge.keycfg"), TPNC_2_8::StaticClass());
    main->OpenFile(original);
    Docked()->AddNewMacro();

    dialogs.QueueAnswer(taken);
    Action("ActionFileSaveAs")->trigger();
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].contains(taken)) << BoxTexts()[0].toStdString();
    EXPECT_EQ(Docked()->GetName(), original);
    EXPECT_TRUE(Docked()->NeedsSaving());
    EXPECT_TRUE(Title().startsWith(QStringLiteral("Lounge.keycfg"))) << Title().toStdString();
    const platform::TRegistryKey key(platform::RegistryScope::CurrentUser, QString::fromLatin1(zdm::ZDMRecentKeyPath));
    EXPECT_NE(key.ReadString(QStringLiteral("1")), taken);

    // A further window's Save of its unnamed document, into the folder.
    QPointer<QWidget> further = NewDesigner();
    ASSERT_TRUE(further);
    QDockWidget* dock = main->DockOf(further);
    DocOf(further)->AddNewMacro();
    scope.answers.Clear();
    dialogs.QueueAnswer(taken);
    Press(further, 2);
    ASSERT_EQ(scope.answers.Boxes().size(), 1u);
    EXPECT_FALSE(DocOf(further)->HasName());
    EXPECT_TRUE(DocOf(further)->NeedsSaving());
    EXPECT_TRUE(testsupport::WaitFor([&] { return dock->windowTitle() == QStringLiteral("VX-PNC 2.8 (2)"); }))
        << dock->windowTitle().toStdString();
    QCoreApplication::processEvents();
    EXPECT_NE(key.ReadString(QStringLiteral("1")), taken);
    DocOf(further)->SetNeedsSaving(false);
    Docked()->SetNeedsSaving(false);
}

// A command acts on the document the user was in when giving it, through the
// dialogs and questions it opens, answered as on a desktop (the main window
// active again, or no window active yet, when the answer is read): Ctrl+S of
// an unnamed and of a named document, Ctrl+O, and the main tool bar's Save,
// Upload and Download, with the focus in a further designer floating or
// docked beside. The docked document keeps its file, its name and its
// unsaved work; its own next Ctrl+S writes its own file.
TEST_F(ZdmNaming, ACommandActsOnTheDocumentActiveWhenItWasGiven) {
    using GiveBack = zdmtest::WindowSystemDialogs::GiveBack;
    platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
    device = peers::MakeWinUsbDevice(TavexPNC);
    panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
    // Older than current: Upload asks whether to update first.
    panel->SetFirmware(2, 6, panelkit::kFirmwareTypeColourKeypad);
    const QString dockedFile = Path(QStringLiteral("docked.keycfg"));
    ASSERT_TRUE(zdmtest::SaveColourKeypadFile(dockedFile, QStringLiteral("Docked page")));
    main->OpenFile(dockedFile);
    ASSERT_EQ(Docked()->GetName(), dockedFile);
    scope.bus.Plug(device);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
    const auto pageNames = [&](TTouchPanel* doc) {
        QStringList names;
        for (int i = 0; i < doc->GetPageCount(); ++i) names << doc->GetPage(i)->GetName();
        return names.join(QLatin1Char(',')).toStdString();
    };
    const auto uploadedNames = [&] { return QString::fromLatin1(panel->Get(panelkit::kNamesObjectID).data); };
    const auto name = [](TKeypadDevice* doc) { return QFileInfo(doc->GetName()).fileName().toStdString(); };
    const auto fileName = [](const QString& path) { return QFileInfo(path).fileName().toStdString(); };
    const auto toolBarButton = [&](const char* name) {
        return main->ctrlToolBar->widgetForAction(Action(name));
    };

    enum class Way { CtrlS, CtrlSNamed, CtrlO, ToolBarSave, Upload, Download };
    const struct {
        const char* name;
        Way way;
    } rows[] = {{"Ctrl+S, unnamed", Way::CtrlS},
                {"Ctrl+S, named", Way::CtrlSNamed},
                {"Ctrl+O over unsaved work", Way::CtrlO},
                {"the main tool bar's Save, unnamed", Way::ToolBarSave},
                {"the main tool bar's Upload", Way::Upload},
                {"the main tool bar's Download (what the last row uploaded)", Way::Download}};
    int n = 0;
    for (const auto& row : rows)
        for (const bool floating : {true, false})
            for (const GiveBack back : {GiveBack::ToMain, GiveBack::NotYet}) {
                SCOPED_TRACE(std::string(row.name) + (floating ? ", floating" : ", docked beside") +
                             (back == GiveBack::ToMain ? ", main window active again" : ", no window active yet"));
                ++n;
                // The docked document as opened, with unsaved work.
                Docked()->SetNeedsSaving(false);
                main->OpenFile(dockedFile);
                ASSERT_EQ(Docked()->GetName(), dockedFile);
                Docked()->AddNewMacro();
                const QByteArray dockedBytes = ReadAll(dockedFile);

                QPointer<QWidget> further = NewDesignerIn(floating);
                ASSERT_TRUE(further);
                QDockWidget* dock = main->DockOf(further);
                TTouchPanel* doc = DocOf(further);
                {
                    TUndoSuspension suspension;
                    doc->AddNewPage(nullptr, false)->SetName(QStringLiteral("Further page"));
                }
                const QString furtherFile = Path(QStringLiteral("further %1.keycfg").arg(n));
                if (row.way == Way::CtrlSNamed) {
                    doc->SetFileName(furtherFile);
                    ASSERT_TRUE(doc->FileSave());
                }
                doc->AddNewMacro();
                const QByteArray furtherBytes = ReadAll(furtherFile);
                const QString opened = Path(QStringLiteral("opened %1.keycfg").arg(n));
                ASSERT_TRUE(zdmtest::SaveColourKeypadFile(opened, QStringLiteral("Opened page")));

                // The user works in the further designer.
                QWidget* window = floating ? static_cast<QWidget*>(dock) : main;
                window->activateWindow();
                ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == window; }));
                further->setFocus();
                ASSERT_TRUE(testsupport::WaitFor([&] {
                    return QApplication::focusWidget() == further || further->isAncestorOf(QApplication::focusWidget());
                }));

                scope.answers.Clear();
                dialogs.Clear();
                {
                    zdmtest::WindowSystemDialogs desktop(main, back);
                    switch (row.way) {
                    case Way::CtrlS:
                    case Way::ToolBarSave:
                        dialogs.QueueAnswer(furtherFile);
                        if (row.way == Way::CtrlS)
                            zdmtest::PressShortcut(main, "ActionSave");
                        else
                            QTest::mouseClick(toolBarButton("ActionSave"), Qt::LeftButton);
                        EXPECT_EQ(desktop.Shown(), 1) << "Save As";
                        EXPECT_EQ(name(doc), fileName(furtherFile));
                        EXPECT_FALSE(doc->NeedsSaving());
                        EXPECT_TRUE(ReadAll(furtherFile).contains("Further page"));
                        break;
                    case Way::CtrlSNamed:
                        zdmtest::PressShortcut(main, "ActionSave");
                        EXPECT_EQ(desktop.Shown(), 0);
                        EXPECT_EQ(name(doc), fileName(furtherFile));
                        EXPECT_FALSE(doc->NeedsSaving());
                        EXPECT_FALSE(ReadAll(furtherFile) == furtherBytes) << "the further file was not written";
                        break;
                    case Way::CtrlO:
                        dialogs.QueueAnswer(opened);
                        scope.answers.QueueAnswer(platform::MB_NO); // "Save configuration?" of the further work
                        zdmtest::PressShortcut(main, "ActionFileOpen");
                        EXPECT_EQ(desktop.Shown(), 2) << "the dialog, then the question";
                        EXPECT_EQ(name(doc), fileName(opened));
                        EXPECT_EQ(pageNames(doc), "Opened page");
                        break;
                    case Way::Upload:
                        scope.answers.QueueAnswer(platform::MB_NO); // no firmware update first
                        QTest::mouseClick(toolBarButton("ActionUpload"), Qt::LeftButton);
                        EXPECT_EQ(desktop.Shown(), 1) << "the firmware question";
                        EXPECT_EQ(zdmtest::StatusText(main), QStringLiteral("Upload complete"));
                        EXPECT_TRUE(uploadedNames().contains(QStringLiteral("Further page")))
                            << uploadedNames().toStdString();
                        EXPECT_FALSE(uploadedNames().contains(QStringLiteral("Docked page")));
                        break;
                    case Way::Download:
                        {
                            TUndoSuspension suspension;
                            doc->GetPage(1)->SetName(QStringLiteral("Not downloaded"));
                        }
                        scope.answers.QueueAnswer(platform::MB_YES); // the download's warning
                        scope.answers.QueueAnswer(platform::MB_NO);  // "Save configuration?" of the further work
                        QTest::mouseClick(toolBarButton("ActionDownload"), Qt::LeftButton);
                        EXPECT_EQ(desktop.Shown(), 2) << "the warning, then the question";
                        EXPECT_EQ(zdmtest::StatusText(main), QStringLiteral("Download complete"));
                        EXPECT_EQ(pageNames(doc), "Home,Further page");
                        break;
                    }
                }
                const int boxes = row.way == Way::Download ? 2 : row.way == Way::CtrlO || row.way == Way::Upload ? 1 : 0;
                EXPECT_EQ(BoxTexts().size(), boxes) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
                if ((row.way == Way::CtrlO || row.way == Way::Download) && !BoxTexts().isEmpty())
                    EXPECT_FALSE(BoxTexts().last().contains(QStringLiteral("docked"))) << BoxTexts().last().toStdString();
                EXPECT_EQ(name(Docked()), fileName(dockedFile));
                EXPECT_TRUE(Docked()->NeedsSaving());
                EXPECT_EQ(pageNames(Docked()), "Docked page");
                EXPECT_TRUE(ReadAll(dockedFile) == dockedBytes) << "the docked document's file was written";

                // The docked document's own Ctrl+S writes its own file.
                const QByteArray furtherNow = ReadAll(furtherFile);
                main->activateWindow();
                ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
                main->CurrentDesigner()->GetForm()->setFocus();
                ASSERT_TRUE(testsupport::WaitFor(
                    [&] { return QApplication::focusWidget() == main->CurrentDesigner()->GetForm(); }));
                dialogs.Clear();
                zdmtest::PressShortcut(main, "ActionSave");
                EXPECT_TRUE(dialogs.Requests().empty());
                EXPECT_FALSE(Docked()->NeedsSaving());
                EXPECT_FALSE(ReadAll(dockedFile) == dockedBytes) << "the docked document's file was not written";
                EXPECT_TRUE(ReadAll(furtherFile) == furtherNow) << "the further document's file was written";

                doc->SetNeedsSaving(false);
                delete further;
            }
}

// The clipboard's copy of a panel object keeps a private configuration of
// the source's kind, which nobody sees: it is no open document of the kind.
// A button of a colour keypad copied with Edit > Copy, the colour document
// replaced by another kind and then by a new colour keypad, changed: the exit
// question names it as the only one of its kind, a further designer's
// caption as the second, and both stay so once the clipboard is replaced.
TEST_F(ZdmNaming, TheClipboardsConfigurationIsNoOpenDocument) {
    QString colourFile;
    {
        TPNC_2_8 example;
        TUndoSuspension quiet;
        example.Clear();
        TTouchPanelImage* picture = example.AddNewImage();
        picture->SetNameField(QStringLiteral("Lamp"));
        auto* page = qobject_cast<TTouchPanelPage*>(example.AddNewPage());
        page->SetNameField(QStringLiteral("Lounge"));
        page->AddNewButton()->SetObjectReference(ort_UnpressedImage, picture);
        colourFile = Path(QStringLiteral("Colour.keycfg"));
        example.SetFileName(colourFile);
        ASSERT_TRUE(example.FileSave());
    }
    main->OpenFile(colourFile);
    ASSERT_EQ(Docked()->GetName(), colourFile);
    // Edit > Copy with the button focused on its page.
    auto* designer = qobject_cast<zdm::TfrmTouchPanel*>(main->CurrentDesigner()->GetForm());
    ASSERT_TRUE(designer);
    TTouchPanelPage* page = nullptr;
    for (int i = 0; i < Docked()->GetPageCount() && !page; ++i)
        if (auto* p = qobject_cast<TTouchPanelPage*>(Docked()->GetPage(i)); p && p->GetItemCount() > 0) page = p;
    ASSERT_TRUE(page);
    designer->SelectObject(page);
    main->activateWindow();
    ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
    designer->PageBox->setFocus(Qt::MouseFocusReason);
    designer->FocusDesignerControl(designer->GetDesignerControl(page->GetItem(0)));
    Action("ActionEditCopy")->trigger();
    ASSERT_TRUE(qobject_cast<TTouchPanelButton*>(GetClipboardObject()));
    // The colour document goes with its designer; a new colour keypad comes.
    Action("ActionNewPND")->trigger();
    ASSERT_TRUE(qobject_cast<TPND*>(main->GetCurrentKeypad()));
    Action("ActionNewPNC")->trigger();
    ASSERT_TRUE(qobject_cast<TPNC_2_8*>(main->GetCurrentKeypad()));
    ASSERT_FALSE(Docked()->HasName());
    Docked()->AddNewMacro();
    QPointer<QWidget> further = NewDesigner();
    ASSERT_TRUE(further);
    QDockWidget* dock = main->DockOf(further);

    const auto expectNames = [&] {
        EXPECT_TRUE(testsupport::WaitFor([&] { return dock->windowTitle() == QStringLiteral("VX-PNC 2.8 (2)"); }))
            << dock->windowTitle().toStdString();
        // Ctrl+Q, cancelled at the first question.
        scope.answers.Clear();
        scope.answers.QueueAnswer(platform::MB_CANCEL);
        Action("mnuExit")->trigger();
        EXPECT_TRUE(main->isVisible());
        ASSERT_EQ(scope.answers.Boxes().size(), 1u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(BoxTexts()[0].toStdString(), "Save configuration?\r\n\r\nVX-PNC 2.8");
    };
    {
        SCOPED_TRACE("the first copy on the clipboard");
        expectNames();
    }
    {
        SCOPED_TRACE("the clipboard replaced");
        Docked()->GetMacro(0)->CopyToClipboard(); // Edit > Copy in the resources list
        ASSERT_EQ(GetClipboardObject(), Docked()->GetMacro(0));
        expectNames();
    }
    ReleaseClipboardObject();
    DocOf(further)->SetNeedsSaving(false);
    Docked()->SetNeedsSaving(false);
    delete further;
}

namespace {

// The naming fixture with the amplifier display's type switched on, so that
// every configuration type has its files and its further designers.
class ZdmDocumentKind : public ZdmNaming {
protected:
    void SetUp() override {
        scope.WriteUser(QStringLiteral("EnableVX620MVGUI"), true);
        ZdmNaming::SetUp();
    }
};

struct TFileKind {
    TZDMObjectClass cls; // nil: the button keypad, whose file the test writes itself
    const char* name;    // as the user calls the type
    const char* file;
};

} // namespace

// A further designer window keeps its type, and a file of another type never
// goes into its document: File > Open with Ctrl+O (the dialog answered as on
// a desktop), the window's own Open button and a recent file, with the focus
// in a further designer floating or docked beside, each refuse before any
// question with a box that names the file, its type and the window's type
// and says where the file opens (a file handed over by a later start opens
// in the main designer, below). The
// further document keeps its file, its work and its type, the docked one
// stays, and no file is written; a file of the window's own type still opens.
TEST_F(ZdmDocumentKind, AFileOfAnotherTypeIsRefusedBeforeAnyQuestionWhicheverWayItComes) {
    const TFileKind kinds[] = {{nullptr, "VX-PNB", "Button keypad.keycfg"},
                               {TPNC_2_8::StaticClass(), "VX-PNC 2.8", "Colour keypad.keycfg"},
                               {TPND::StaticClass(), "VX-PND", "Display keypad.keycfg"},
                               {TVX_620MV_GUI::StaticClass(), "VX-620MV GUI", "Amplifier display.keycfg"},
                               {TAmpWebApp::StaticClass(), "Amplifier web app", "Web app.keycfg"}};
    QMap<QString, QString> files; // by type name
    for (const TFileKind& kind : kinds) {
        if (kind.cls) {
            files[QString::fromLatin1(kind.name)] = WriteConfig(QString::fromLatin1(kind.file), kind.cls);
            continue;
        }
        const QString path = Path(QString::fromLatin1(kind.file));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<keypad_configuration>\n"
                "  <keypad_type>pnd-pnb</keypad_type>\n</keypad_configuration>\n");
        f.close();
        files[QString::fromLatin1(kind.name)] = path;
    }
    QMap<QString, QByteArray> bytes;
    for (auto it = files.cbegin(); it != files.cend(); ++it) bytes[it.key()] = ReadAll(it.value());
    const auto refusal = [](const QString& file, const QString& fileKind, const QString& windowKind) {
        return QDir::toNativeSeparators(file) + QStringLiteral("\r\n\r\nThis file is a configuration of type ") +
               fileKind + QStringLiteral(". This designer window keeps its type, ") + windowKind +
               QStringLiteral(", and opens only configurations of that type.\r\n\r\nOpen the file in the main "
                              "designer window: its File > Open switches to the file's type.");
    };

    // The docked designer holds a colour keypad with unsaved work.
    const QString dockedFile = WriteConfig(QStringLiteral("docked.keycfg"), TPNC_2_8::StaticClass());

    enum class Way { CtrlO, OwnOpenButton, RecentFile };
    const struct {
        const char* name;
        Way way;
    } ways[] = {{"Ctrl+O", Way::CtrlO},
                {"its own Open button", Way::OwnOpenButton},
                {"File > 1 (a recent file)", Way::RecentFile}};
    int n = 0;
    for (const TFileKind& window : kinds) {
        if (!window.cls) continue; // a button keypad has no further designer
        const QString windowKind = QString::fromLatin1(window.name);
        for (const bool floating : {true, false}) {
            SCOPED_TRACE(std::string("a further ") + window.name + (floating ? " designer, floating" : " designer, docked beside"));
            ++n;
            main->SetKeypadDeviceClass(window.cls);
            QPointer<QWidget> further = NewDesignerIn(floating);
            ASSERT_TRUE(further);
            QDockWidget* dock = main->DockOf(further);
            TTouchPanel* doc = DocOf(further);
            ASSERT_EQ(doc->GetClass(), window.cls);
            // The further document: a file of its own and unsaved work, which
            // would be asked about if anything were to replace it.
            const QString furtherFile = Path(QStringLiteral("further %1.keycfg").arg(n));
            doc->SetFileName(furtherFile);
            ASSERT_TRUE(doc->FileSave());
            doc->AddNewMacro();
            const int furtherMacros = doc->GetMacroCount();
            const QByteArray furtherBytes = ReadAll(furtherFile);
            // The docked document (loaded into it, wherever the focus is).
            Docked()->SetNeedsSaving(false);
            main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
            ASSERT_TRUE(main->LoadKeypadConfiguration(dockedFile, main->GetCurrentKeypad()));
            ASSERT_EQ(Docked()->GetName(), dockedFile);
            Docked()->AddNewMacro();
            TTouchPanel* docked = Docked();
            const int dockedMacros = docked->GetMacroCount();
            const QByteArray dockedBytes = ReadAll(dockedFile);
            ASSERT_TRUE(further) << "the further designer stays when the docked one changes type";

            const auto focusFurther = [&] {
                QWidget* active = floating ? static_cast<QWidget*>(dock) : main;
                active->activateWindow();
                ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == active; }));
                further->setFocus();
                ASSERT_TRUE(testsupport::WaitFor([&] {
                    return QApplication::focusWidget() == further || further->isAncestorOf(QApplication::focusWidget());
                }));
            };

            for (const TFileKind& kind : kinds) {
                if (kind.cls == window.cls) continue;
                const QString fileKind = QString::fromLatin1(kind.name);
                const QString file = files[fileKind];
                for (const auto& way : ways) {
                    SCOPED_TRACE(std::string("a ") + kind.name + " file by " + way.name);
                    focusFurther();
                    scope.answers.Clear();
                    dialogs.Clear();
                    {
                        zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
                        switch (way.way) {
                        case Way::CtrlO:
                            dialogs.QueueAnswer(file);
                            zdmtest::PressShortcut(main, "ActionFileOpen");
                            break;
                        case Way::OwnOpenButton:
                            dialogs.QueueAnswer(file);
                            Press(further, 1);
                            break;
                        case Way::RecentFile: {
                            platform::TRegistryKey key(platform::RegistryScope::CurrentUser,
                                                       QString::fromLatin1(zdm::ZDMRecentKeyPath));
                            key.Write(QStringLiteral("1"), file);
                            key.Flush();
                            main->UpdateRecentList(QString());
                            ASSERT_TRUE(main->mnuFileRecent(1)->text().endsWith(QFileInfo(file).fileName()));
                            main->mnuFileRecent(1)->trigger();
                            break;
                        }
                        }
                    }
                    ASSERT_TRUE(further);
                    ASSERT_EQ(scope.answers.Boxes().size(), 1u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
                    const platform::MessageBoxRequest& box = scope.answers.Boxes()[0];
                    EXPECT_EQ(box.text.toStdString(), refusal(file, fileKind, windowKind).toStdString());
                    EXPECT_EQ(box.caption, QStringLiteral("Open"));
                    EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
                    EXPECT_EQ(DocOf(further), doc);
                    EXPECT_EQ(doc->GetClass(), window.cls);
                    EXPECT_EQ(doc->GetName(), furtherFile);
                    EXPECT_EQ(doc->GetMacroCount(), furtherMacros);
                    EXPECT_TRUE(doc->NeedsSaving());
                    EXPECT_EQ(main->GetCurrentKeypad(), docked);
                    EXPECT_EQ(main->GetKeypadDeviceClass(), TPNC_2_8::StaticClass());
                    EXPECT_EQ(docked->GetMacroCount(), dockedMacros);
                    EXPECT_TRUE(docked->NeedsSaving());
                    EXPECT_TRUE(ReadAll(file) == bytes[fileKind]) << "the opened file was written";
                    EXPECT_TRUE(ReadAll(furtherFile) == furtherBytes) << "the further document's file was written";
                    EXPECT_TRUE(ReadAll(dockedFile) == dockedBytes) << "the docked document's file was written";
                }
            }

            if (n == 1) {
                // The refusal as the user sees it: the real box, no answerer.
                const platform::MessageBoxAnswerer recording = platform::GetMessageBoxAnswerer();
                platform::SetMessageBoxAnswerer({});
                QString shown;
                testsupport::OnModal<QMessageBox>([&](QMessageBox* box) {
                    shown = box->text();
                    testsupport::SaveScreenshot(box, QStringLiteral("zdm_further_designer_refuses_another_type"));
                    box->done(QMessageBox::Ok);
                });
                focusFurther();
                dialogs.QueueAnswer(files[QStringLiteral("VX-PND")]);
                Press(further, 1);
                platform::SetMessageBoxAnswerer(recording);
                EXPECT_EQ(shown.toStdString(),
                          refusal(files[QStringLiteral("VX-PND")], QStringLiteral("VX-PND"), windowKind).toStdString());
                EXPECT_EQ(doc->GetName(), furtherFile);
            }

            // A file of its own type still opens, after the question about the work.
            SCOPED_TRACE("a file of the window's own type by Ctrl+O");
            focusFurther();
            const QString own = WriteConfig(QStringLiteral("own %1.keycfg").arg(n), window.cls);
            scope.answers.Clear();
            {
                zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
                dialogs.QueueAnswer(own);
                scope.answers.QueueAnswer(platform::MB_NO); // "Save configuration?"
                zdmtest::PressShortcut(main, "ActionFileOpen");
            }
            ASSERT_EQ(scope.answers.Boxes().size(), 1u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
            EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Save configuration?"))) << BoxTexts()[0].toStdString();
            EXPECT_EQ(DocOf(further), doc);
            EXPECT_EQ(doc->GetName(), own);
            EXPECT_FALSE(doc->NeedsSaving());
            EXPECT_TRUE(ReadAll(furtherFile) == furtherBytes);
            EXPECT_EQ(main->GetCurrentKeypad(), docked);

            docked->SetNeedsSaving(false);
            delete further;
        }
    }
}

// A file handed over by a later start (`zdm <file>` started again, as a file
// manager's double-click starts it; the real hand-over of the single
// instance) is the user's "open this file": it opens in the main designer,
// whichever window is active. With a further designer of another type active,
// floating (the window system keeps the activation where it is, as openbox
// does against a window that raises itself) or docked beside, the main
// designer asks about its work, switches to the file's type and opens the
// file; the further document keeps its file, its work and its type, and no
// refusal shows. The same with a further designer of the file's own type
// active, and with none.
TEST_F(ZdmDocumentKind, AFileHandedOverOpensInTheMainDesignerWhicheverWindowIsActive) {
    const QString serverName = testsupport::RuntimeDir() + QStringLiteral("/zdm-test-") +
                               QUuid::createUuid().toString(QUuid::WithoutBraces);
    qputenv("TAVEX_SINGLE_INSTANCE_NAME", QFile::encodeName(serverName));
    const auto unset = qScopeGuard([&] {
        qunsetenv("TAVEX_SINGLE_INSTANCE_NAME");
        QFile::remove(serverName);
    });
    platform::TSingleInstance instance(QString::fromLatin1(zdm::ZDMInstanceName),
                                       platform::TSingleInstance::WholeArgumentBytes);
    ASSERT_TRUE(instance.Start());
    // The window the window system keeps active while the main window asks
    // for the activation (nil: it gives the main window the activation).
    QPointer<QWidget> keptActive;
    instance.OnHandOver = [&](const QString& path) {
        main->HandOverReceived(path);
        if (keptActive) keptActive->activateWindow();
    };
    // `zdm <file>` started again: it hands the file over and ends.
    const auto startAgain = [&](const QString& file) {
        QProcess later;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), scope.home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), scope.home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), scope.home.filePath(QStringLiteral("etc")));
        later.setProcessEnvironment(env);
        later.start(QStringLiteral(ZDM_EXECUTABLE), {file});
        ASSERT_TRUE(later.waitForStarted(10000));
        ASSERT_TRUE(testsupport::WaitFor([&] { return later.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    };

    const QString dockedFile = WriteConfig(QStringLiteral("docked.keycfg"), TPNC_2_8::StaticClass());
    const QString webApp = WriteConfig(QStringLiteral("Web app.keycfg"), TAmpWebApp::StaticClass());
    const QString display = WriteConfig(QStringLiteral("Display keypad.keycfg"), TPND::StaticClass());
    const struct {
        const char* name;
        TZDMObjectClass further; // nil: no further designer
        bool floating;
        QString file;
        TZDMObjectClass fileClass;
    } rows[] = {
        {"a further VX-PND designer floating, an amplifier web app file", TPND::StaticClass(), true, webApp,
         TAmpWebApp::StaticClass()},
        {"a further VX-PND designer docked beside, an amplifier web app file", TPND::StaticClass(), false, webApp,
         TAmpWebApp::StaticClass()},
        {"a further VX-PND designer floating, a VX-PND file", TPND::StaticClass(), true, display,
         TPND::StaticClass()},
        {"no further designer, a VX-PND file", nullptr, false, display, TPND::StaticClass()},
    };
    int n = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ++n;
        QPointer<QWidget> further;
        TTouchPanel* doc = nullptr;
        QString furtherFile;
        int furtherMacros = 0;
        if (row.further) {
            main->SetKeypadDeviceClass(row.further);
            further = NewDesignerIn(row.floating);
            ASSERT_TRUE(further);
            doc = DocOf(further);
            ASSERT_EQ(doc->GetClass(), row.further);
            furtherFile = Path(QStringLiteral("further %1.keycfg").arg(n));
            doc->SetFileName(furtherFile);
            ASSERT_TRUE(doc->FileSave());
            doc->AddNewMacro();
            furtherMacros = doc->GetMacroCount();
        }
        // The main designer: a colour keypad with unsaved work.
        if (Docked()) Docked()->SetNeedsSaving(false);
        main->SetKeypadDeviceClass(TPNC_2_8::StaticClass());
        ASSERT_TRUE(main->LoadKeypadConfiguration(dockedFile, main->GetCurrentKeypad()));
        Docked()->AddNewMacro();
        const QByteArray dockedBytes = ReadAll(dockedFile);
        const QByteArray fileBytes = ReadAll(row.file);

        // The user was in the further designer (or in the main window).
        QWidget* active = further && row.floating ? static_cast<QWidget*>(main->DockOf(further)) : main;
        active->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == active; }));
        if (further) {
            further->setFocus();
            ASSERT_TRUE(testsupport::WaitFor([&] {
                return QApplication::focusWidget() == further || further->isAncestorOf(QApplication::focusWidget());
            }));
        }
        keptActive = active == main ? nullptr : active;
        scope.answers.Clear();
        {
            zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
            scope.answers.QueueAnswer(platform::MB_NO); // "Save configuration?" of the main designer's work
            startAgain(row.file);
            testsupport::WaitFor(
                [&] { return !scope.answers.Boxes().empty() && Docked() && Docked()->GetName() == row.file; }, 5000);
        }
        keptActive = nullptr;
        ASSERT_EQ(scope.answers.Boxes().size(), 1u) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Save configuration?"))) << BoxTexts()[0].toStdString();
        const auto name = [](TZDMObjectClass cls) { return cls ? cls->GetClassName().toStdString() : "none"; };
        EXPECT_EQ(name(main->GetKeypadDeviceClass()), name(row.fileClass));
        ASSERT_NE(Docked(), nullptr);
        EXPECT_EQ(name(Docked()->GetClass()), name(row.fileClass));
        EXPECT_EQ(Docked()->GetName().toStdString(), row.file.toStdString());
        EXPECT_FALSE(Docked()->NeedsSaving());
        EXPECT_TRUE(ReadAll(dockedFile) == dockedBytes) << "the main designer's work was saved";
        EXPECT_TRUE(ReadAll(row.file) == fileBytes) << "the opened file was written";
        if (row.further) {
            ASSERT_TRUE(further);
            EXPECT_EQ(DocOf(further), doc);
            EXPECT_EQ(name(doc->GetClass()), name(row.further));
            EXPECT_EQ(doc->GetName().toStdString(), furtherFile.toStdString());
            EXPECT_EQ(doc->GetMacroCount(), furtherMacros);
            EXPECT_TRUE(doc->NeedsSaving());
        }
        if (n == 1) testsupport::SaveScreenshot(main, QStringLiteral("zdm_hand_over_opens_in_main_designer"));
        if (further) {
            doc->SetNeedsSaving(false);
            delete further;
        }
    }
}

// An amplifier display configuration opened with File > Open while a colour
// keypad is connected: Upload and Verify of the docked document, and Upload,
// Verify and Download of a further designer's (floating and docked beside),
// are refused naming the device the configuration needs; nothing reaches the
// colour keypad and no transfer runs.
TEST_F(ZdmDocumentKind, AnAmplifierDisplayTransferIsRefusedOnAColourKeypad) {
    platform::DeviceMonitor::Instance()->SetRecheckDelayMs(0);
    const auto restoreDelay = qScopeGuard([] { platform::DeviceMonitor::Instance()->SetRecheckDelayMs(1000); });
    device = peers::MakeWinUsbDevice(TavexPNC);
    panel = std::make_unique<peers::SimPanel>(device, peers::SimPanel::Kind::ColourKeypad);
    scope.bus.Plug(device);
    ASSERT_TRUE(testsupport::WaitFor([&] { return main->GetSerialNumber() == 1; }));
    const QString display = WriteConfig(QStringLiteral("Amplifier display.keycfg"), TVX_620MV_GUI::StaticClass());
    {
        zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
        dialogs.QueueAnswer(display);
        Action("ActionFileOpen")->trigger();
    }
    ASSERT_EQ(main->GetKeypadDeviceClass(), TVX_620MV_GUI::StaticClass());
    ASSERT_EQ(Docked()->GetName(), display);
    zdmtest::Settle();
    const QList<uint8_t> requests = panel->Requests();
    const QList<uint16_t> held = panel->IDs();
    const QString needed = QStringLiteral("A 740M-DA or VX-620MV must be connected for this type of configuration.");

    enum class Place { Docked, Floating, Beside };
    const struct {
        const char* name;
        Place place;
        const char* action;
        const char* caption;
    } rows[] = {{"Upload of the docked document", Place::Docked, "ActionUpload", "Upload"},
                {"Verify of the docked document", Place::Docked, "ActionVerify", "Verify"},
                {"Upload in a floating further designer", Place::Floating, "ActionUpload", "Upload"},
                {"Verify in a floating further designer", Place::Floating, "ActionVerify", "Verify"},
                {"Download in a floating further designer", Place::Floating, "ActionDownload", "Download"},
                {"Upload in a further designer docked beside", Place::Beside, "ActionUpload", "Upload"},
                {"Verify in a further designer docked beside", Place::Beside, "ActionVerify", "Verify"},
                {"Download in a further designer docked beside", Place::Beside, "ActionDownload", "Download"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QPointer<QWidget> further;
        TTouchPanel* doc = Docked();
        if (row.place == Place::Docked) {
            main->activateWindow();
            ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
            main->CurrentDesigner()->GetForm()->setFocus();
        } else {
            const bool floating = row.place == Place::Floating;
            further = NewDesignerIn(floating);
            ASSERT_TRUE(further);
            doc = DocOf(further);
            ASSERT_EQ(doc->GetClass(), TVX_620MV_GUI::StaticClass());
            QWidget* window = floating ? static_cast<QWidget*>(main->DockOf(further)) : main;
            window->activateWindow();
            ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == window; }));
            further->setFocus();
            ASSERT_TRUE(testsupport::WaitFor([&] {
                return QApplication::focusWidget() == further || further->isAncestorOf(QApplication::focusWidget());
            }));
        }
        const int pages = doc->GetPageCount();
        const QString status = zdmtest::StatusText(main);
        scope.answers.Clear();
        const bool download = QByteArray(row.action) == "ActionDownload";
        if (download) scope.answers.QueueAnswer(platform::MB_YES); // the download's warning
        {
            zdmtest::WindowSystemDialogs desktop(main, zdmtest::WindowSystemDialogs::GiveBack::ToMain);
            // The main tool bar's button, else the menu item.
            if (QWidget* button = main->ctrlToolBar->widgetForAction(Action(row.action)))
                QTest::mouseClick(button, Qt::LeftButton);
            else
                Action(row.action)->trigger();
        }
        ASSERT_EQ(scope.answers.Boxes().size(), download ? 2u : 1u)
            << BoxTexts().join(QStringLiteral(" | ")).toStdString();
        const platform::MessageBoxRequest& box = scope.answers.Boxes().back();
        EXPECT_EQ(box.text.toStdString(), needed.toStdString());
        EXPECT_EQ(box.caption, QString::fromLatin1(row.caption));
        EXPECT_EQ(box.icon, platform::MsgIcon::Warning);
        EXPECT_EQ(zdmtest::StatusText(main).toStdString(), status.toStdString()) << "no transfer ran";
        EXPECT_EQ(main->GetKeypadDeviceClass(), TVX_620MV_GUI::StaticClass());
        EXPECT_EQ(doc->GetPageCount(), pages);
        EXPECT_EQ(panel->Requests(), requests) << "a request reached the colour keypad";
        EXPECT_EQ(panel->IDs(), held);
        if (further) {
            doc->SetNeedsSaving(false);
            delete further;
        }
    }
}

// Ctrl+Shift+S is Save As on every desktop, also where the platform's key
// scheme has no key for it: typed in the docked designer or in a floating
// further designer, the file dialog asks (as the window system shows it),
// and the answer names the document of the window typed in and writes it.
TEST_F(ZdmNaming, CtrlShiftSIsSaveAs) {
    using GiveBack = zdmtest::WindowSystemDialogs::GiveBack;
    const QString dockedFile = WriteConfig(QStringLiteral("docked.keycfg"), TPNC_2_8::StaticClass());
    main->OpenFile(dockedFile);
    ASSERT_EQ(Docked()->GetName(), dockedFile);
    EXPECT_TRUE(Action("ActionFileSaveAs")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+S"))));
    for (const bool further : {false, true}) {
        SCOPED_TRACE(further ? "a floating further designer" : "the docked designer");
        QPointer<QWidget> window = further ? NewDesignerIn(true) : main->CurrentDesigner()->GetForm();
        ASSERT_TRUE(window);
        QWidget* top = further ? static_cast<QWidget*>(main->DockOf(window)) : main;
        top->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == top; }));
        QWidget* list = qobject_cast<zdm::TfrmTouchPanel*>(window)->ListViewResources;
        list->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return list->hasFocus(); }));
        TTouchPanel* doc = DocOf(window);
        doc->AddNewMacro();
        const int macros = doc->GetMacroCount();
        const QString chosen = Path(further ? QStringLiteral("further copy") : QStringLiteral("docked copy"));
        dialogs.Clear();
        dialogs.QueueAnswer(chosen);
        {
            zdmtest::WindowSystemDialogs desktop(main, GiveBack::ToMain);
            QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(desktop.Shown(), 1);
        }
        ASSERT_EQ(dialogs.Requests().size(), 1u) << "no file dialog for Ctrl+Shift+S";
        EXPECT_EQ(dialogs.Requests()[0].title, QStringLiteral("Save As"));
        const QString named = chosen + QStringLiteral(".keycfg");
        EXPECT_EQ(doc->GetName(), named);
        EXPECT_FALSE(doc->NeedsSaving());
        std::unique_ptr<TZDMObject> reread(TPNC_2_8::StaticClass()->Create(nullptr));
        pugi::xml_document xml;
        ASSERT_TRUE(LoadXMLDocument(xml, named).Ok) << "nothing written";
        qobject_cast<TKeypadDevice*>(reread.get())->FileLoad(xml, named);
        EXPECT_EQ(qobject_cast<TTouchPanel*>(reread.get())->GetMacroCount(), macros);
        if (further) {
            testsupport::SaveScreenshot(top, QStringLiteral("zdm_ctrl_shift_s_floating"));
            delete window;
        }
    }
    EXPECT_EQ(Docked()->GetName(), Path(QStringLiteral("docked copy.keycfg")));
    EXPECT_TRUE(scope.answers.Boxes().empty()) << BoxTexts().join(QStringLiteral(" | ")).toStdString();
}

// Alt+T opens one Tools menu, that of the window (or the further designer
// docked beside) it is typed in, every time: a further designer has a
// "&Tools" of its own beside the main window's, whose keys a floating
// designer keeps working.
TEST_F(ZdmNaming, AltTOpensTheToolsMenuOfTheWindowTypedIn) {
    QMenu* mainTools = nullptr;
    for (QAction* a : main->menuBar()->actions())
        if (a->menu() && a->text() == QStringLiteral("&Tools")) mainTools = a->menu();
    ASSERT_NE(mainTools, nullptr);
    const struct {
        const char* Name;
        bool Floating;
        bool InFurther; // typed in the further designer, else in the library tree
    } rows[] = {
        {"typed in a floating further designer", true, true},
        {"typed in the main window beside a floating further designer", true, false},
        {"typed in a further designer docked beside", false, true},
        {"typed in the main window beside a further designer docked beside", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        QPointer<QWidget> further = NewDesignerIn(row.Floating);
        ASSERT_TRUE(further);
        QMenu* ownTools = further->findChild<QMenu*>(QStringLiteral("mnuTools"));
        ASSERT_NE(ownTools, nullptr);
        ASSERT_NE(ownTools, mainTools);
        QWidget* top = row.Floating && row.InFurther ? static_cast<QWidget*>(main->DockOf(further)) : main;
        QWidget* field = main->ctrlDBTree;
        if (row.InFurther) field = qobject_cast<zdm::TfrmTouchPanel*>(further)->ListViewResources;
        QMenu* expected = row.InFurther ? ownTools : mainTools;
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time == 1 ? "first Alt+T" : "second Alt+T");
            top->activateWindow();
            ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == top; }));
            field->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(testsupport::WaitFor([&] { return field->hasFocus(); }));
            QTest::keyClick(field, Qt::Key_T, Qt::AltModifier);
            ASSERT_TRUE(testsupport::WaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000))
                << "no menu opened";
            const auto opened = [&] {
                QStringList names;
                if (ownTools->isVisible()) names << QStringLiteral("the further designer's Tools");
                if (mainTools->isVisible()) names << QStringLiteral("the main window's Tools");
                return names.join(QStringLiteral(", ")).toStdString();
            };
            EXPECT_EQ(QApplication::activePopupWidget(), expected) << "opened: " << opened();
            EXPECT_EQ(ownTools->isVisible(), expected == ownTools) << "opened: " << opened();
            EXPECT_EQ(mainTools->isVisible(), expected == mainTools) << "opened: " << opened();
            EXPECT_NE(expected->activeAction(), nullptr) << "its first entry current";
            if (time == 1 && row.InFurther)
                testsupport::SaveScreenshot(expected, row.Floating ? QStringLiteral("zdm_alt_t_floating_designer")
                                                                   : QStringLiteral("zdm_alt_t_docked_beside"));
            // Escape closes the menu; a second one leaves its menu bar.
            while (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
            if (auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget())) QTest::keyClick(bar, Qt::Key_Escape);
            ASSERT_TRUE(testsupport::WaitFor([&] { return field->hasFocus(); }));
        }
        DocOf(further)->SetNeedsSaving(false);
        delete further;
        ASSERT_TRUE(testsupport::WaitFor([&] { return further.isNull(); }));
    }
}
