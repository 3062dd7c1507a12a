// The main window's Edit commands: routing to a focused frame, the delete
// questions of the library tree and of panel objects, shortcuts while a
// label is edited, exit handlers before actions, the availability rules,
// Format background and Simulate.
#include "designer/mainwindow/ActionStates.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/mainwindow/KeypadTypes.h"
#include "designer/mainwindow/DeviceProperties.h"
#include "designer/mainwindow/LibraryTree.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/widgets/ZDMWidgets.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelPages.h"
#include "panelkit/widgets/AdjustBackgroundFrm.h"
#include "panelkit/widgets/SimulatorFrm.h"
#include "platform/ModalDialog.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/WidgetSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSpinBox>
#include <QTest>

using zdm::TActionSnapshot;
using zdm::TActionState;
using zdm::TSelectionKind;

namespace {

// The current designer: shows the fixture's document and records what it was asked to select.
TTouchPanel* gDocument = nullptr;

// Stands in as the designer window for the panel keypad class. It reports gDocument as its keypad
// and itself as its form, and records every SelectObject call. Its other members do nothing or
// return null or false, so it never offers a selection of its own and never accepts a command.
class TStandInDesigner : public QWidget, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    // Parented to the owner passed in by the factory, so the main window's widget tree owns and
    // deletes it.
    explicit TStandInDesigner(QWidget* owner) : QWidget(owner) {}
    // Reads the global on each call, so it always returns whatever UsePanelDocument last stored.
    // After TearDown clears the global it returns null.
    TKeypadDevice* GetKeypad() override { return gDocument; }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    // Appends in call order and keeps duplicates, so a test can check both how many calls arrived
    // and which object each one carried.
    void SelectObject(TZDMObject* Object) override { selected << Object; }
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject*) override { return false; }
    QList<TZDMObject*> selected;
};

// Builds on PanelFixture and starts a recording main window inside a ShellScope. It fills the user
// database with make "Alpha", model "M1" and three RS232 commands named a, b and c.
class ZdmEditActions : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The fixture's own box recorder is dropped before the ShellScope is made, so every
        // message box is read through scope->answers (see Boxes()).
        mBoxes.reset(); // the shell scope records the boxes
        scope = std::make_unique<zdmtest::ShellScope>();
        // The test owns the returned window and deletes it in TearDown.
        main = zdmtest::StartMain<>();
        tree = main->ctrlDBTree;
        user = main->GetUserDatabase();
        // All additions below happen inside one TUpdateScope on the user database, which ends when
        // SetUp returns.
        TUpdateScope batch(user);
        alpha = user->AddNewMake();
        alpha->SetName(QStringLiteral("Alpha"));
        model = alpha->AddNewModel();
        model->SetName(QStringLiteral("M1"));
        // The commands are created in the order a, b, c, so commands[i] indexes them. The delete
        // questions quote the names in that same order.
        for (const char* name : {"a", "b", "c"}) {
            auto* command = model->AddNewCommandObject(TRS232Command::StaticClass());
            command->SetName(QString::fromLatin1(name));
            commands << command;
        }
    }
    // TearDown undoes SetUp in reverse. The modal runner is reset first because several tests
    // install lambdas that capture their own locals by reference, and those locals no longer exist
    // once the test body has returned.
    void TearDown() override {
        platform::SetModalRunner({});
        zdm::UnregisterDesignerWindowClass(TPND::StaticClass());
        delete main;
        gDocument = nullptr;
        mDocument.reset();
        // The shell scope goes before PanelFixture::TearDown, mirroring the order in which SetUp
        // created them.
        scope.reset();
        PanelFixture::TearDown();
    }

    // The message boxes recorded by the shell scope, in the order they were shown.
    const std::vector<platform::MessageBoxRequest>& Boxes() const { return scope->answers.Boxes(); }
    // Expands the node of each owner up the Owner() chain, then the nodes of alpha and model,
    // before looking up the object's own node. It returns null when FindTreeNode finds no node for
    // the object.
    QTreeWidgetItem* Node(const TZDMObject* object) {
        for (TZDMObject* up = const_cast<TZDMObject*>(object)->Owner(); up; up = up->Owner())
            if (QTreeWidgetItem* node = main->FindTreeNode(up)) node->setExpanded(true);
        // Expands alpha's node only when alpha is set and a node for it exists.
        alpha && main->FindTreeNode(alpha) ? main->FindTreeNode(alpha)->setExpanded(true) : void();
        if (QTreeWidgetItem* node = main->FindTreeNode(model)) node->setExpanded(true);
        return main->FindTreeNode(object);
    }
    // Replaces the tree selection with the nodes of the given objects, leaves the last one as the
    // current item, and then focuses the tree. The ASSERT returns only from this helper, so a
    // caller carries on after a missing node.
    void SelectNodes(const QList<TZDMObject*>& objects) {
        tree->clearSelection();
        for (TZDMObject* object : objects) {
            QTreeWidgetItem* node = Node(object);
            ASSERT_NE(node, nullptr);
            node->setSelected(true);
            tree->setCurrentItem(node, 0, QItemSelectionModel::Select);
        }
        Focus(tree);
    }
    // Activates the target's window before setting focus, because focus arrives asynchronously. It
    // then waits up to 5000 ms for QApplication to report w as the focus widget.
    void Focus(QWidget* w) {
        w->window()->activateWindow();
        w->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == w; }, 5000));
    }
    // The fixture's display keypad as the current document.
    void UsePanelDocument() {
        mDocument = MakePND();
        gDocument = mDocument.get();
        // Must precede SetKeypadDeviceClass, so that switching to TPND builds a TStandInDesigner
        // as the current designer.
        zdm::RegisterDesignerWindowClass(TPND::StaticClass(),
                                         [](QWidget* owner) -> QWidget* { return new TStandInDesigner(owner); });
        main->SetKeypadDeviceClass(TPND::StaticClass());
        ASSERT_EQ(main->GetCurrentKeypad(), gDocument);
    }

    // Held by unique_ptr so SetUp can create it after the box recorder is reset, and TearDown can
    // destroy it at a chosen point.
    std::unique_ptr<zdmtest::ShellScope> scope;
    zdmtest::TRecordingMain* main = nullptr;
    zdm::TDBTreeView* tree = nullptr;
    TIRDB* user = nullptr;
    TMake* alpha = nullptr;
    TModel* model = nullptr;
    QList<TCommandObject*> commands;
    // Owns the PND that gDocument points at, from UsePanelDocument until TearDown.
    std::unique_ptr<TPND> mDocument;
};

// One question covers the whole selection. Its names are joined with commas and a final "and", and
// answering No leaves all three commands in place.
TEST_F(ZdmEditActions, TreeDeleteAsksOnceForSeveralNodesAndLeavesOutChildrenOfSelectedNodes) {
    SelectNodes({commands[0], commands[1], commands[2]});
    // The single No is consumed by the single question this delete shows.
    scope->answers.QueueAnswer(platform::MB_NO);
    main->ActionEditDeleteExecute();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("Are you sure you want to delete \"a\", \"b\" and \"c\"?"));
    EXPECT_EQ(Boxes()[0].caption, QStringLiteral("Delete"));
    EXPECT_EQ(Boxes()[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(model->GetCommandCount(), 3);

    // The model with two of its commands: the model goes, its commands with it, once.
    QPointer<TModel> guard(model);
    // The model and two of its own commands are selected together. The question still names all
    // three selected nodes, "M1", "a" and "c", but only the model is deleted, taking its commands
    // with it.
    SelectNodes({model, commands[0], commands[2]});
    // Clears what was recorded so far, so Boxes()[0] is the question of this second delete.
    scope->answers.Clear();
    scope->answers.QueueAnswer(platform::MB_YES);
    main->ActionEditDeleteExecute();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("Are you sure you want to delete \"M1\", \"a\" and \"c\"?"));
    EXPECT_EQ(alpha->GetModelCount(), 0);
    EXPECT_EQ(main->FindTreeNode(model), nullptr);
    // Passes either way: the QPointer is null if the model object was destroyed, otherwise the
    // model must report Removed().
    EXPECT_TRUE(guard.isNull() || guard->Removed());

    // With one name the name stands alone; with two they are joined by " and ". Compare the
    // three-name question above, where a comma separates "a" and "b".
    EXPECT_EQ(zdm::TfrmMain::DeleteQuestion({QStringLiteral("x")}),
              QStringLiteral("Are you sure you want to delete \"x\"?"));
    EXPECT_EQ(zdm::TfrmMain::DeleteQuestion({QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("Are you sure you want to delete \"x\" and \"y\"?"));
}

// Four panel objects are selected in one list and deleted with one command. The home page and the
// settings each get a warning and are kept. The page that buttons lead to gets a question listing
// its users, and the macro gets a plain question.
TEST_F(ZdmEditActions, PanelObjectsRefuseHomePageAndSettingsAndNameTheirUsers) {
    std::unique_ptr<TPND> pnd = MakePND();
    TTouchPanelPageBase* home = pnd->GetHomePage();
    ASSERT_NE(home, nullptr);
    auto* page = qobject_cast<TPNDPage*>(pnd->AddNewPage());
    ASSERT_NE(page, nullptr);
    page->SetNameField(QStringLiteral("Kitchen"));
    auto* homePage = qobject_cast<TPNDPage*>(home);
    ASSERT_NE(homePage, nullptr);
    // Two home-page buttons lead to "Kitchen", so the page counts as used. Its question therefore
    // carries the usage text naming the home page.
    homePage->AddCommand(page, -1)->SetCaption(QStringLiteral("Go"));
    homePage->AddCommand(page, -1)->SetCaption(QStringLiteral("Again"));
    TTouchPanelMacro* macro = pnd->GetMacro(1);

    // The list sits on the main window's image gallery page. Once it has focus, the main window's
    // Delete acts on its selected items.
    auto* list = new QListWidget(main->ImageGalleryPage());
    // MultiSelection keeps all four items selected at once instead of the last selection replacing
    // the others.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (TZDMObject* object : QList<TZDMObject*>{home, pnd->GetSettings(), page, macro}) {
        auto* item = new QListWidgetItem(object->GetName(), list);
        // This link between item and object is how Delete learns what each selected item stands
        // for.
        SetListItemZDMObject(item, object);
        item->setSelected(true);
    }
    list->show();
    Focus(list);
    scope->answers.QueueAnswer(platform::MB_NO);  // the page
    scope->answers.QueueAnswer(platform::MB_YES); // the macro
    QPointer<TTouchPanelMacro> macroGuard(macro);
    const int macros = pnd->GetMacroCount();
    main->ActionEditDeleteExecute();
    // One box per selected item, in list order: two warnings, then the page's question answered
    // No, then the macro's question answered Yes.
    ASSERT_EQ(Boxes().size(), 4u);
    EXPECT_EQ(Boxes()[0].text, QStringLiteral("The home page cannot be deleted"));
    EXPECT_EQ(Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(Boxes()[1].text, QStringLiteral("The settings cannot be deleted"));
    EXPECT_EQ(Boxes()[1].caption, QStringLiteral("Delete"));
    const QString question = Boxes()[2].text;
    // The question's layout is: the usage header, the usage lines, a blank line, and then the
    // delete question. Lines are separated by CRLF.
    EXPECT_TRUE(question.startsWith(QStringLiteral("This item is used. Usage:\r\n\r\n"))) << question.toStdString();
    // The page holding the two buttons that lead there.
    EXPECT_TRUE(question.contains(QLatin1Char('"') + home->GetName() + QLatin1Char('"'))) << question.toStdString();
    EXPECT_TRUE(question.endsWith(QStringLiteral("\r\n\r\nAre you sure you want to delete \"Kitchen\"?")));
    EXPECT_EQ(Boxes()[2].icon, platform::MsgIcon::Question);
    // The home page is untouched and the page survives its No, so at least two pages remain. The
    // Yes removes exactly one macro.
    EXPECT_EQ(pnd->GetHomePage(), home);
    EXPECT_GE(pnd->GetPageCount(), 2);
    EXPECT_EQ(pnd->GetMacroCount(), macros - 1);
    // The list's parent, the gallery page, lives until TearDown, so the list is deleted here.
    delete list;
}

// While a tree label is being edited, Delete, Cut, Copy and Paste lose their shortcuts so the keys
// reach the line edit. The shortcuts return once editing ends.
TEST_F(ZdmEditActions, ShortcutsAreParkedWhileALabelIsEdited) {
    SelectNodes({commands[1]});
    QAction* del = main->FindAction("ActionEditDelete");
    const QStringList names = {"ActionEditDelete", "ActionEditCut", "ActionEditCopy", "ActionEditPaste"};
    // ActionListUpdate recomputes enabled states and shortcuts from the current focus. It must run
    // after each focus change before the actions are read.
    main->ActionListUpdate();
    EXPECT_TRUE(del->isEnabled());
    for (const QString& name : names)
        EXPECT_FALSE(main->FindAction(name.toLatin1().constData())->shortcut().isEmpty()) << name.toStdString();

    // Opens an inline line edit on the node. Focus moves to it asynchronously, hence the wait that
    // follows.
    tree->editItem(Node(commands[1]), 0);
    ASSERT_TRUE(testsupport::WaitFor([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }, 5000));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    EXPECT_TRUE(main->IsEditingText());
    main->ActionListUpdate();
    for (const QString& name : names)
        EXPECT_TRUE(main->FindAction(name.toLatin1().constData())->shortcut().isEmpty()) << name.toStdString();
    // The keys reach the edit.
    editor->setText(QStringLiteral("bx"));
    editor->setCursorPosition(1);
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QStringLiteral("b"));
    EXPECT_EQ(model->GetCommandCount(), 3);
    EXPECT_TRUE(Boxes().empty());

    // After the edit closes and the tree has focus again, Delete gets back the Delete key and
    // Paste gets back the platform's standard Paste sequence.
    tree->EndEdit();
    Focus(tree);
    main->ActionListUpdate();
    EXPECT_EQ(del->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(main->FindAction("ActionEditPaste")->shortcut(), QKeySequence(QKeySequence::Paste));
}

// A focused device frame takes the Edit commands instead of the tree. A value typed into one of
// its fields is taken over before a shortcut's action runs.
TEST_F(ZdmEditActions, FocusedDeviceFrameTakesThePasteAndItsTypedValueBeforeAnAction) {
    std::unique_ptr<TPNC_2_8> panel = MakePanel();
    TTouchPanelDevice* player = panel->GetDevice(1);
    player->SetRouterPortType(TTouchPanelDevice::RouterPortType_Serial);
    zdm::TfrmDevicesToolWindow* window = zdm::TfrmDevicesToolWindow::ShowDevice(main, player);
    zdm::TFrameDeviceProperties* frame = window->Frame();
    // Command "a" goes to the clipboard. Focusing the frame's command list makes the frame the
    // active edit form, so Paste lands on the player.
    commands[0]->CopyToClipboard();
    Focus(frame->lstCommands);
    EXPECT_EQ(main->GetActiveEditForm(), frame);
    main->ActionListUpdate();
    EXPECT_TRUE(main->FindAction("ActionEditPaste")->isEnabled());
    main->ActionEditPasteExecute();
    ASSERT_EQ(player->GetCommandCount(), 1);
    EXPECT_EQ(player->GetCommand(0)->GetName(), QStringLiteral("a"));
    // The model still has its three commands, which shows the paste did not go into the tree.
    EXPECT_EQ(model->GetCommandCount(), 3); // not into the tree
    frame->lstCommands->closePersistentEditor(frame->lstCommands->currentItem());

    // A typed router port is taken over (and shown as stored) before the action runs.
    QLineEdit* field = frame->txtRouterPort->findChild<QLineEdit*>();
    Focus(frame->txtRouterPort);
    // Stands for Save (whose own handler would open a dialog here).
    auto* save = new QAction(QStringLiteral("Save stand-in"), main);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11));
    main->addAction(save);
    QString seen;
    QObject::connect(save, &QAction::triggered, main, [&] { seen = field->text(); });
    // Only the text is changed here, so the player's stored port is still 255 at this point.
    field->setText(QStringLiteral("0300"));
    EXPECT_EQ(player->GetRouterPort(), 255);
    QTest::keyClick(frame->txtRouterPort, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    // The action sees "255", the stored value, rather than the typed "0300". The frame's own
    // handling therefore ran and redisplayed the stored value before the action's handler.
    EXPECT_EQ(seen, QStringLiteral("255"));
    // Focus stays in the field after the shortcut has fired.
    EXPECT_EQ(QApplication::focusWidget(), frame->txtRouterPort);
    delete window;
}

// Table-driven checks of ComputeActionStates. Each case starts from one writable RS232 command
// selected in a focused tree, in a writable library, changes some snapshot fields, and then reads
// the resulting states. The number in each case name groups related rules.
TEST_F(ZdmEditActions, AvailabilityRules) {
    using States = QHash<QString, TActionState>;
    // The baseline snapshot that every case copies and then changes.
    auto command = [] {
        TActionSnapshot s;
        s.TreeFocused = true;
        s.TreeSelectedCount = 1;
        s.Kind = TSelectionKind::RS232Command;
        s.Writable = true;
        s.NodeInLibrary = s.NodeLibraryWritable = true;
        return s;
    };
    // Set edits the baseline copy; Check reads the map of states keyed by action object name. On
    // the const hash, a name missing from the map reads as a default-constructed state.
    struct TCase {
        const char* Name;
        std::function<void(TActionSnapshot&)> Set;
        std::function<void(const States&)> Check;
    };
    const std::vector<TCase> cases = {
        {"1 single writable command", [](TActionSnapshot&) {},
         [](const States& r) {
             // The baseline enables every edit command, and Delete's shortcut is live.
             for (const char* a : {"ActionEditDelete", "ActionEditCut", "ActionEditCopy", "ActionEditRename"})
                 EXPECT_TRUE(r[QString::fromLatin1(a)].Enabled) << a;
             EXPECT_TRUE(*r[QStringLiteral("ActionEditDelete")].ShortcutActive);
         }},
        {"1 read-only command: copy only", [](TActionSnapshot& s) { s.Writable = false; },
         [](const States& r) {
             // A read-only command still allows Copy, but loses Delete and Rename and Cut's
             // shortcut.
             EXPECT_FALSE(r[QStringLiteral("ActionEditDelete")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionEditRename")].Enabled);
             EXPECT_TRUE(r[QStringLiteral("ActionEditCopy")].Enabled);
             EXPECT_FALSE(*r[QStringLiteral("ActionEditCut")].ShortcutActive);
         }},
        {"1 library: no delete", [](TActionSnapshot& s) { s.Kind = TSelectionKind::Library; },
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionEditDelete")].Enabled); }},
        {"1 built-in group: no copy", [](TActionSnapshot& s) { s.Kind = TSelectionKind::Group; s.Writable = false; },
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionEditCopy")].Enabled); }},
        {"1 project mode: no cut", [](TActionSnapshot& s) { s.Kind = TSelectionKind::PanelImage; s.ProjectMode = true; },
         [](const States& r) {
             // In project mode a picture may be deleted but not cut.
             EXPECT_FALSE(r[QStringLiteral("ActionEditCut")].Enabled);
             EXPECT_TRUE(r[QStringLiteral("ActionEditDelete")].Enabled);
         }},
        {"1 several nodes, all writable", [](TActionSnapshot& s) { s.TreeSelectedCount = 3; s.AllSelectedWritable = true; },
         [](const States& r) {
             // Delete works on several writable nodes at once, while Copy and Rename need exactly
             // one node.
             EXPECT_TRUE(r[QStringLiteral("ActionEditDelete")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionEditCopy")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionEditRename")].Enabled);
         }},
        {"1 several nodes with a library",
         [](TActionSnapshot& s) { s.TreeSelectedCount = 2; s.AllSelectedWritable = true; s.AnySelectedLibrary = true; },
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionEditDelete")].Enabled); }},
        {"1 text edited: no shortcuts", [](TActionSnapshot& s) { s.EditingText = true; },
         [](const States& r) {
             for (const char* a : {"ActionEditDelete", "ActionEditCut", "ActionEditCopy", "ActionEditPaste"})
                 EXPECT_FALSE(*r[QString::fromLatin1(a)].ShortcutActive) << a;
         }},
        {"1 Rename's key: the main window's, unless a designer around the focus renames with it",
         [](TActionSnapshot& s) { s.HasEditForm = true; s.FormCanEdit = true; s.FocusOwnsRenameKey = true; },
         [](const States& r) {
             // Rename stays enabled, but its key is left to the designer around the focus, so the
             // main window's shortcut is off.
             EXPECT_TRUE(r[QStringLiteral("ActionEditRename")].Enabled);
             EXPECT_FALSE(*r[QStringLiteral("ActionEditRename")].ShortcutActive);
         }},
        {"1 Rename's key stays the main window's", [](TActionSnapshot& s) { s.HasEditForm = true; s.FormCanEdit = true; },
         [](const States& r) { EXPECT_TRUE(*r[QStringLiteral("ActionEditRename")].ShortcutActive); }},
        {"1, 14 edit form decides",
         [](TActionSnapshot& s) { s.HasEditForm = true; s.FormCanEdit = false; s.FormCanPaste = true; },
         [](const States& r) {
             // An edit form that cannot edit overrides the writable tree command: Delete is off
             // together with its key. The form's FormCanPaste alone turns Paste and its key on.
             EXPECT_FALSE(r[QStringLiteral("ActionEditDelete")].Enabled);
             EXPECT_FALSE(*r[QStringLiteral("ActionEditDelete")].ShortcutActive);
             EXPECT_TRUE(r[QStringLiteral("ActionEditPaste")].Enabled);
             EXPECT_TRUE(*r[QStringLiteral("ActionEditPaste")].ShortcutActive);
         }},
        {"2 advanced for colour and display keypads", [](TActionSnapshot& s) { s.AdvancedConfigurationType = true; },
         [](const States& r) { EXPECT_TRUE(r[QStringLiteral("mnuAdvanced")].Visible); }},
        {"2 advanced hidden otherwise", [](TActionSnapshot&) {},
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("mnuAdvanced")].Visible); }},
        {"3 properties of an image array", [](TActionSnapshot& s) { s.Kind = TSelectionKind::PanelImageArray; },
         [](const States& r) { EXPECT_TRUE(r[QStringLiteral("ActionShowProperties")].Enabled); }},
        {"4 format background in project mode",
         [](TActionSnapshot& s) {
             // All conditions for Format background are met: image list focused on the gallery
             // tab, project mode, a panel document, and a picture larger than the display.
             s.Kind = TSelectionKind::PanelImage;
             s.TreeFocused = false;
             s.ImageListFocused = s.ImageGalleryTab = s.ProjectMode = s.PanelDocument = true;
             s.ImageLargerThanDisplay = true;
         },
         [](const States& r) {
             EXPECT_TRUE(r[QStringLiteral("ActionFormatBackground")].Visible);
             EXPECT_TRUE(r[QStringLiteral("ActionFormatBackground")].Enabled);
         }},
        {"4 a picture that fits is not formatted",
         [](TActionSnapshot& s) {
             // The same picture without ImageLargerThanDisplay: the action is disabled.
             s.Kind = TSelectionKind::PanelImage;
             s.ImageGalleryTab = s.ProjectMode = s.PanelDocument = true;
         },
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionFormatBackground")].Enabled); }},
        {"4 hidden off the gallery tab", [](TActionSnapshot&) {},
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionFormatBackground")].Visible); }},
        {"5 read-only library: no new make", [](TActionSnapshot& s) { s.NodeLibraryWritable = false; },
         [](const States& r) {
             // A read-only library blocks both adding a make and the library's own Add item.
             EXPECT_FALSE(r[QStringLiteral("ActionAddNewMake")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("LibraryAdd")].Enabled);
         }},
        {"6 public library cannot be closed",
         [](TActionSnapshot& s) { s.Kind = TSelectionKind::Library; s.PublicLibrary = true; },
         [](const States& r) {
             // Close database stays visible for a public library but cannot be used.
             EXPECT_TRUE(r[QStringLiteral("ActionCloseDatabase")].Visible);
             EXPECT_FALSE(r[QStringLiteral("ActionCloseDatabase")].Enabled);
         }},
        {"7 edit a command, view only IR", [](TActionSnapshot&) {},
         [](const States& r) {
             EXPECT_TRUE(r[QStringLiteral("ActionEditCommand")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionViewIRStream")].Enabled);
         }},
        {"8 IR stream without a device", [](TActionSnapshot& s) { s.Kind = TSelectionKind::IRStream; },
         [](const States& r) {
             // Without a connected keypad, Test and Learn are both shown for an IR stream, but
             // both are disabled.
             for (const char* a : {"ActionTestIRStream", "ActionLearnIRStream"}) {
                 EXPECT_TRUE(r[QString::fromLatin1(a)].Visible) << a;
                 EXPECT_FALSE(r[QString::fromLatin1(a)].Enabled) << a;
             }
         }},
        {"8 empty IR stream with a colour keypad connected",
         [](TActionSnapshot& s) { s.Kind = TSelectionKind::IRStream; s.EmptyStream = true; s.KeypadForTestConnected = true; },
         [](const States& r) {
             // An empty stream with a connected keypad may be learned but not tested.
             EXPECT_FALSE(r[QStringLiteral("ActionTestIRStream")].Enabled);
             EXPECT_TRUE(r[QStringLiteral("ActionLearnIRStream")].Enabled);
         }},
        {"8 hidden for other commands", [](TActionSnapshot&) {},
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionTestIRStream")].Visible); }},
        {"9 hex code paste needs a code",
         [](TActionSnapshot& s) { s.Kind = TSelectionKind::IRStream; },
         [](const States& r) {
             // Copy and Autopaste are available for any IR stream. Paste and Paste-new also need
             // HexCodeInClipboard, which the next case sets.
             EXPECT_TRUE(r[QStringLiteral("ActionHexCodeCopy")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionHexCodePaste")].Enabled);
             EXPECT_TRUE(r[QStringLiteral("ActionHexCodeAutopaste")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionHexCodePasteNew")].Enabled);
         }},
        {"9 hex code in the clipboard",
         [](TActionSnapshot& s) { s.Kind = TSelectionKind::IRStream; s.HexCodeInClipboard = true; },
         [](const States& r) {
             EXPECT_TRUE(r[QStringLiteral("ActionHexCodePaste")].Enabled);
             EXPECT_TRUE(r[QStringLiteral("ActionHexCodePasteNew")].Enabled);
         }},
        {"10 automatic class",
         [](TActionSnapshot& s) { s.AutoClassOrdinal = 77; s.AutoClassName = QStringLiteral("Play"); },
         [](const States& r) {
             // The automatic item takes its caption from AutoClassName and carries
             // AutoClassOrdinal, 77 here, in its Data.
             const TActionState& a = r[QStringLiteral("ActionAddClassAuto")];
             EXPECT_TRUE(a.Visible && a.Enabled);
             EXPECT_EQ(*a.Caption, QStringLiteral("Add \"Play\" class"));
             EXPECT_EQ(a.Data->toUInt(), 77u);
         }},
        {"10 remove items for the first five classes",
         [](TActionSnapshot& s) {
             // With six classes listed, the automatic item is hidden and remove items 1 to 5 are
             // shown. ClassRemove5 names the fifth class, "E".
             s.AutoClassOrdinal = 77;
             s.CommandClasses = {"A", "B", "C", "D", "E", "F"};
         },
         [](const States& r) {
             EXPECT_FALSE(r[QStringLiteral("ActionAddClassAuto")].Visible);
             for (int i = 1; i <= 5; ++i) EXPECT_TRUE(r[QStringLiteral("ClassRemove%1").arg(i)].Visible);
             EXPECT_EQ(*r[QStringLiteral("ClassRemove5")].Caption, QStringLiteral("Remove \"E\""));
         }},
        {"10 two classes", [](TActionSnapshot& s) { s.CommandClasses = {"A", "B"}; },
         [](const States& r) {
             // Two classes show remove items 1 and 2 only, and the class menus are enabled.
             EXPECT_TRUE(r[QStringLiteral("ClassRemove2")].Visible);
             EXPECT_FALSE(r[QStringLiteral("ClassRemove3")].Visible);
             EXPECT_TRUE(r[QStringLiteral("ClassMenus")].Enabled);
         }},
        {"11 clipping regions only in project mode", [](TActionSnapshot&) {},
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionApplyClipRegion")].Visible); }},
        {"12 standard sound checked",
         [](TActionSnapshot& s) { s.Kind = TSelectionKind::PanelSound; s.StandardSound = true; },
         [](const States& r) {
             EXPECT_TRUE(r[QStringLiteral("ActionPlaySound")].Visible);
             EXPECT_TRUE(*r[QStringLiteral("ActionStandardSound")].Checked);
         }},
        {"13 undo and redo", [](TActionSnapshot& s) { s.UndoCanRevert = true; },
         [](const States& r) {
             // Undo follows UndoCanRevert, while Redo stays off.
             EXPECT_TRUE(r[QStringLiteral("ActionUndo")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionRedo")].Enabled);
         }},
        {"14 tree paste rule", [](TActionSnapshot& s) { s.TreeCanPaste = true; },
         [](const States& r) { EXPECT_TRUE(r[QStringLiteral("ActionEditPaste")].Enabled); }},
        {"15 without galleries", [](TActionSnapshot& s) { s.ImageGalleryTab = true; },
         [](const States& r) {
             // On the gallery tab without galleries, Add image is shown but disabled, while Add
             // sound and the Add submenu are hidden.
             EXPECT_TRUE(r[QStringLiteral("ActionAddNewImageFile")].Visible);
             EXPECT_FALSE(r[QStringLiteral("ActionAddNewImageFile")].Enabled);
             EXPECT_FALSE(r[QStringLiteral("ActionAddNewSound")].Visible);
             EXPECT_FALSE(r[QStringLiteral("mnuEditAdd")].Visible);
         }},
        {"15 edit clipping region of a gallery button",
         [](TActionSnapshot& s) {
             // A gallery button's clipping region needs the gallery to be both selected and
             // writable. The read-only variant further down leaves out ImageGalleryWritable and is
             // disabled.
             s.Kind = TSelectionKind::PanelButton;
             s.ImageGalleryTab = s.ImageGallerySelected = s.ImageGalleryWritable = true;
         },
         [](const States& r) {
             EXPECT_TRUE(r[QStringLiteral("ActionEditClipRegion")].Visible);
             EXPECT_TRUE(r[QStringLiteral("ActionEditClipRegion")].Enabled);
         }},
        {"15 edit clipping region of a project picture",
         [](TActionSnapshot& s) {
             // A project picture needs only image-list focus on the gallery tab in project mode.
             s.Kind = TSelectionKind::PanelImage;
             s.ImageGalleryTab = s.ImageListFocused = s.ProjectMode = true;
         },
         [](const States& r) { EXPECT_TRUE(r[QStringLiteral("ActionEditClipRegion")].Enabled); }},
        {"15 no clipping region for a read-only gallery's button",
         [](TActionSnapshot& s) {
             s.Kind = TSelectionKind::PanelButton;
             s.ImageGalleryTab = s.ImageGallerySelected = true;
         },
         [](const States& r) { EXPECT_FALSE(r[QStringLiteral("ActionEditClipRegion")].Enabled); }},
    };
    // Each case starts from a fresh copy of the baseline, so no case's changes leak into the next.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TActionSnapshot s = command();
        c.Set(s);
        c.Check(zdm::ComputeActionStates(s));
    }

    // In the window: a command named "Play" without classes offers its class.
    TCommandObject* play = commands[2];
    // In the live window, renaming "c" to "Play" makes the main window's own snapshot offer the
    // automatic class, with that name in its caption. The class item mnuEditClass1 stays hidden.
    play->SetName(QStringLiteral("Play"));
    SelectNodes({play});
    main->ActionListUpdate();
    QAction* autoClass = main->FindAction("ActionAddClassAuto");
    EXPECT_TRUE(autoClass->isVisible());
    EXPECT_EQ(autoClass->text(), QStringLiteral("Add \"Play\" class"));
    EXPECT_FALSE(main->findChild<QAction*>(QStringLiteral("mnuEditClass1"))->isVisible());
}

// Format background, Properties and Simulate act on the current panel document. Each dialog is
// intercepted by the modal runner, which rejects it.
TEST_F(ZdmEditActions, FormatBackgroundPropertiesAndSimulateUseTheCurrentDocument) {
    // Without a panel document Simulate does nothing.
    main->SetKeypadDeviceClass(zdm::FindKeypadClass(QStringLiteral("tPNB")));
    // The class chosen here yields a keypad that is not a TTouchPanel, so Simulate has no panel to
    // run.
    ASSERT_EQ(qobject_cast<TTouchPanel*>(main->GetCurrentKeypad()), nullptr)
        << main->GetCurrentKeypad()->GetClassName().toStdString();
    bool ran = false;
    // Any dialog sets ran and is rejected without being shown. ran staying false proves Simulate
    // opened nothing.
    platform::SetModalRunner([&](QDialog&) {
        ran = true;
        return int(QDialog::Rejected);
    });
    main->ActionSimulateExecute();
    EXPECT_FALSE(ran);
    EXPECT_EQ(main->Simulator(), nullptr);

    UsePanelDocument();
    TTouchPanelImage* image = gDocument->GetImage(0);
    ASSERT_NE(image, nullptr);
    // The picture is 40 pixels wider and 30 taller than the logical display, so Format background
    // has something to do.
    image->SetGraphic(SolidImage(gDocument->GetLogicalDisplayWidth() + 40, gDocument->GetLogicalDisplayHeight() + 30,
                                 qRgb(10, 20, 30)));
    auto* list = new QListWidget(main->ImageGalleryPage());
    auto* item = new QListWidgetItem(image->GetName(), list);
    SetListItemZDMObject(item, image);
    list->setCurrentItem(item);
    list->show();
    Focus(list);

    QString info;
    // Checks that the adjust-background dialog is parented to the main window, and captures its
    // size line.
    platform::SetModalRunner([&](QDialog& dialog) {
        if (qobject_cast<TfrmAdjustBackground*>(&dialog)) {
            EXPECT_EQ(dialog.parent(), main);
            for (QLabel* label : dialog.findChildren<QLabel*>())
                if (label->text().startsWith(QStringLiteral("The picture"))) info = label->text();
        }
        return int(QDialog::Rejected);
    });
    main->ActionFormatBackgroundExecute();
    // The cast holds because gDocument points at the TPND made in UsePanelDocument. The line
    // reports the picture's own size and the screen size of that PND.
    EXPECT_EQ(info, QStringLiteral("The picture is %1 x %2 pixels; the display is %3 x %4.")
                        .arg(gDocument->GetLogicalDisplayWidth() + 40)
                        .arg(gDocument->GetLogicalDisplayHeight() + 30)
                        .arg(static_cast<TPND*>(gDocument)->GetScreenWidth())
                        .arg(static_cast<TPND*>(gDocument)->GetScreenHeight()));

    main->ActionShowPropertiesExecute();
    auto* designer = qobject_cast<TStandInDesigner*>(main->CurrentDesigner()->GetForm());
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->selected, QList<TZDMObject*>{image});

    TTouchPanel* simulated = nullptr;
    // The runner records the document only when the dialog is the simulator, and checks that every
    // dialog is parented to the main window.
    platform::SetModalRunner([&](QDialog& dialog) {
        if (qobject_cast<TfrmSimulator*>(&dialog)) simulated = gDocument;
        EXPECT_EQ(dialog.parent(), main);
        return int(QDialog::Rejected);
    });
    main->ActionSimulateExecute();
    EXPECT_EQ(simulated, gDocument);
    // The simulator remains available from the main window after its dialog was rejected.
    ASSERT_NE(main->Simulator(), nullptr);
    delete list;
}

} // namespace

#include "ZdmEditActionsTests.moc"

// Cut, Copy and Delete each keep their shortcut while their own action is
// available: Ctrl+C copies a public-library command or a picture of a
// read-only gallery although Delete is off there. While text is edited all
// three are parked (the keys belong to the text).
TEST(OutsideFaults, EditShortcutsFollowTheirOwnActions) {
    // Each row gives the selection kind, writability, project mode and text editing, and then the
    // expected shortcut state for Delete, Cut and Copy.
    struct TCase {
        const char* Name;
        TSelectionKind Kind;
        bool Writable;
        bool ProjectMode;
        bool EditingText;
        bool Delete, Cut, Copy; // the expected shortcuts
    };
    // For example, "project picture: no cut" is writable and in project mode, so Delete and Copy
    // keep their keys while Cut loses its key.
    const TCase cases[] = {
        {"public-library command", TSelectionKind::RS232Command, false, false, false, false, false, true},
        {"picture of a read-only gallery", TSelectionKind::PanelImage, false, false, false, false, false, true},
        {"writable command", TSelectionKind::IRStream, true, false, false, true, true, true},
        {"project picture: no cut", TSelectionKind::PanelImage, true, true, false, true, false, true},
        {"read-only command while text is edited", TSelectionKind::RS232Command, false, false, true, false, false,
         false},
        {"writable command while text is edited", TSelectionKind::IRStream, true, false, true, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TActionSnapshot s;
        // In project mode the image list has focus, otherwise the tree; exactly one of them is
        // focused.
        s.TreeFocused = !c.ProjectMode;
        s.ImageListFocused = c.ProjectMode;
        s.TreeSelectedCount = 1;
        s.Kind = c.Kind;
        s.Writable = c.Writable;
        s.ProjectMode = c.ProjectMode;
        s.EditingText = c.EditingText;
        const QHash<QString, TActionState> r = zdm::ComputeActionStates(s);
        const struct {
            const char* action;
            bool shortcut;
        } rows[] = {{"ActionEditDelete", c.Delete}, {"ActionEditCut", c.Cut}, {"ActionEditCopy", c.Copy}};
        for (const auto& row : rows) {
            // ShortcutActive is optional. The ASSERT ends the test before an empty value could be
            // dereferenced.
            ASSERT_TRUE(r[QString::fromLatin1(row.action)].ShortcutActive.has_value()) << row.action;
            EXPECT_EQ(*r[QString::fromLatin1(row.action)].ShortcutActive, row.shortcut) << row.action;
            // Enabled is compared only when no text is being edited, because while text is edited
            // the keys are parked whatever the actions' availability.
            if (!c.EditingText) {
                EXPECT_EQ(r[QString::fromLatin1(row.action)].Enabled, row.shortcut)
                    << row.action << ": the shortcut follows the action";
            }
        }
    }
}
