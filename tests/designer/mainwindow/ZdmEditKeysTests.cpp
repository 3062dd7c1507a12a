// The Edit keys in the designer's main window act where the user works,
// whatever menu was opened and closed and whatever window was switched to
// before them (the roads: tests/designer/EditKeysTable.h). Every road ends
// as its control does (the clipboard, the document, the field's text and
// the value it stores), and the menu offers what the control offers. Also:
// one key, one action (no key live twice in the main window); a text box
// that takes no typing takes its clipboard commands; and, on a real X
// server with a window manager, the window-switch rows, a further designer
// of a maximised main window, and the menus walked in a maximised main
// window (a status tip never widens it).
#include "designer/displaykeypad/PNDDesigner.h"
#include "designer/displaykeypad/PNDPageTree.h"
#include "designer/macroeditor/MacroEditor.h"
#include "designer/macroeditor/MacroTreeModel.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/panelwidgets/CommandIconList.h"
#include "designer/panelwidgets/ResourceList.h"
#include "designer/seams/DesignerWindows.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/webapp/AmpWebAppDesigner.h"
#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/WebAppModel.h"
#include "tests/designer/EditKeysTable.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/WidgetSupport.h"
#include "tests/support/XServer.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDockWidget>
#include "designer/mainwindow/DockRules.h"
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMap>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>

using zdm::TfrmMain;

using zdmtest::TEditKey;
using zdmtest::TEditPlace;

class ZdmEditKeys : public ::testing::Test {
protected:
    void SetUp() override {
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<zdmtest::TNullGalleries>(); });
        zdm::RegisterTouchPanelDesigners();
        zdm::RegisterPNDDesigner();
        zdm::RegisterAmpWebAppDesigner();
        main = zdmtest::StartMain();
        table = std::make_unique<zdmtest::TEditKeysTable>(main, scope.answers);
    }
    void TearDown() override {
        table.reset();
        zdmtest::FreeMainAndPanelDesigners(main);
        zdm::RegisterShellGalleries({});
    }

    template <typename T> T* Designer(TZDMObjectClass Kind) {
        main->SetKeypadDeviceClass(Kind);
        auto* w = qobject_cast<T*>(main->CurrentDesigner()->GetForm());
        EXPECT_NE(w, nullptr);
        return w;
    }
    void Focus(QWidget* Widget) { table->Focus(Widget); }
    void Older() { table->Older(); }

    // What the colour keypad's rows made last (the stored values are read from it).
    struct TColourKeypadSubjects {
        TTouchPanelPage* page = nullptr;
        TTouchPanelMacro* macro = nullptr;
        TTouchPanelButton* button = nullptr;
        TTouchPanelMacroCommand* command = nullptr;
        TTouchPanelMacroControlFlowItem* flow = nullptr;
    };
    std::vector<TEditPlace> ColourKeypadPlaces(zdm::TfrmTouchPanel* w, TColourKeypadSubjects& s);

    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
    std::unique_ptr<zdmtest::TEditKeysTable> table;
};

// The colour keypad's page, its resources, the macro editor and the text
// fields a user types in there: the "Overlay X" field of the button frame (a
// line edit), and the macro editor's "Repeat" (a spin box), "Flag" (an
// editable combo box) and comment (a text box).
std::vector<TEditPlace> ZdmEditKeys::ColourKeypadPlaces(zdm::TfrmTouchPanel* w, TColourKeypadSubjects& s) {
    TTouchPanel* doc = w->TouchPanel();
    s.page = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
    EXPECT_NE(s.page, nullptr);
    TTouchPanelPage* page = s.page;
    const auto settle = [w] {
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
    };
    // A button of its own on the page, focused, its frame shown.
    const auto focusButton = [this, w, page, &s, settle] {
        TTouchPanelButton* button = page->AddNewButton();
        button->SetName(QStringLiteral("Subject"));
        button->SetBounds(QRect(40, 40, 60, 40));
        button->SetOverlayLeft(12);
        w->SelectObject(page);
        settle();
        Focus(w->PageBox);
        w->FocusDesignerControl(w->GetDesignerControl(button));
        settle();
        EXPECT_EQ(w->GetFocusedItem(), button);
        s.button = button;
        return button;
    };
    s.macro = doc->AddNewMacro();
    s.macro->SetName(QStringLiteral("Steps"));
    TTouchPanelMacro* macro = s.macro;
    TFrameMacroEditor* editor = w->FrameMacroEditor;
    // The macro's item selected in the editor; Field gets the keyboard, its
    // text (Text) all selected; a paste brings Pasted.
    const auto macroField = [this, w, macro, editor, settle](TTouchPanelMacroItem* Item, QWidget* Field,
                                                             const TEditKey& Key, const QString& Pasted) {
        w->SelectObject(macro);
        settle();
        editor->UpdateDesigner(); // shows the items added since
        editor->Model().Select(editor->Model().NodeOf(Item));
        ASSERT_TRUE(Field->isVisible());
        Focus(Field);
        if (auto* line = qobject_cast<QLineEdit*>(Field)) line->selectAll();
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(Field)) spin->selectAll();
        if (auto* combo = qobject_cast<QComboBox*>(Field)) combo->lineEdit()->selectAll();
        if (auto* text = qobject_cast<QPlainTextEdit*>(Field)) text->selectAll();
        if (!Key.Paste) return Older();
        QGuiApplication::clipboard()->setText(Pasted);
    };

    std::vector<TEditPlace> places;
    places.push_back({"colour keypad page",
                      [=, this](const TEditKey& Key) {
                          TTouchPanelButton* button = focusButton();
                          if (!Key.Paste) return Older();
                          button->CopyToClipboard();
                          w->FocusDesignerControl(nullptr); // pasted on the page
                      },
                      [page] { return page->GetItemCount(); }});
    places.push_back({"colour keypad resources",
                      [=, this](const TEditKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [doc] { return doc->GetMacroCount(); }});
    places.push_back({"macro editor",
                      [=, this](const TEditKey& Key) {
                          TTouchPanelMacroItem* item = macro->AddNewControlFlowItem(miSetFlag, -1);
                          w->SelectObject(macro);
                          settle();
                          editor->Model().Select(editor->Model().NodeOf(item));
                          Focus(editor->Tree());
                          Key.Paste ? item->CopyToClipboard() : Older();
                      },
                      [macro] { return macro->GetItemCount(); }});
    const auto field = [=, this](const TEditKey& Key, bool ButtonCopied) {
        TTouchPanelButton* button = focusButton();
        QLineEdit* x = w->txtButtonOverlayX;
        ASSERT_TRUE(x->isVisible());
        Focus(x);
        x->selectAll();
        ASSERT_EQ(x->selectedText(), QStringLiteral("12"));
        if (!Key.Paste) return Older();
        if (ButtonCopied) return button->CopyToClipboard();
        QGuiApplication::clipboard()->setText(QStringLiteral("45"));
    };
    const auto fieldText = [w] { return w->txtButtonOverlayX->text(); };
    const auto overlayX = [&s] { return s.button ? QString::number(s.button->GetOverlayLeft()) : QString(); };
    const auto xLine = [w] { return static_cast<QWidget*>(w->txtButtonOverlayX); };
    places.push_back({"Overlay X field", [field](const TEditKey& Key) { field(Key, false); },
                      [page] { return page->GetItemCount(); }, fieldText, {}, xLine, overlayX});
    places.push_back({"Overlay X field, a button copied", [field](const TEditKey& Key) { field(Key, true); },
                      [page] { return page->GetItemCount(); }, fieldText, {Qt::Key_V}, xLine, overlayX});

    // The "Repeat" spin box of an IR command in the macro (1 of 0..15).
    places.push_back({"macro Repeat spin box",
                      [=, &s](const TEditKey& Key) {
                          TIRStream stream;
                          auto* item = static_cast<TTouchPanelMacroCommand*>(
                              macro->AddNewMacroCommand(doc->AddNewIRStream(&stream), -1, -1));
                          item->SetRepeats(1);
                          s.command = item;
                          macroField(item, editor->edtRepeat, Key, QStringLiteral("4"));
                      },
                      [macro] { return macro->GetItemCount(); },
                      [editor] { return editor->edtRepeat->text(); },
                      {},
                      [editor] { return static_cast<QWidget*>(editor->edtRepeat->findChild<QLineEdit*>()); },
                      [&s] { return s.command ? QString::number(s.command->GetRepeats()) : QString(); }});
    // The "Flag" box of a "Set flag" item, its flag named "12".
    places.push_back({"macro Flag combo box",
                      [=, &s](const TEditKey& Key) {
                          TTouchPanelMacroControlFlowItem* item = macro->AddNewControlFlowItem(miSetFlag, -1);
                          doc->GetMacroFlags()->SetFlagName(item->GetFlag(), QStringLiteral("12"));
                          s.flow = item;
                          macroField(item, editor->cmbFlag, Key, QStringLiteral("45"));
                          ASSERT_EQ(editor->cmbFlag->lineEdit()->selectedText(), QStringLiteral("12"));
                      },
                      [macro] { return macro->GetItemCount(); },
                      [editor] { return editor->cmbFlag->currentText(); },
                      {},
                      [editor] { return static_cast<QWidget*>(editor->cmbFlag->lineEdit()); },
                      [doc, &s] { return s.flow ? doc->GetMacroFlags()->GetFlagName(s.flow->GetFlag()) : QString(); }});
    // The macro's comment, a text box.
    places.push_back({"macro comment text box",
                      [=](const TEditKey& Key) {
                          macro->SetComment(QStringLiteral("12"));
                          TTouchPanelMacroItem* item = macro->AddNewControlFlowItem(miSetFlag, -1);
                          macroField(item, editor->memComment, Key, QStringLiteral("45"));
                          ASSERT_EQ(editor->memComment->textCursor().selectedText(), QStringLiteral("12"));
                      },
                      [macro] { return macro->GetItemCount(); },
                      [editor] { return editor->memComment->toPlainText(); },
                      {},
                      [editor] { return editor->memComment->viewport(); },
                      [macro] { return macro->GetComment(); }});
    return places;
}

TEST_F(ZdmEditKeys, ColourKeypadPageResourcesMacroEditorAndTextFields) {
    auto* w = Designer<zdm::TfrmTouchPanel>(TPNC_2_8::StaticClass());
    ASSERT_NE(w, nullptr);
    TColourKeypadSubjects subjects;
    const std::vector<TEditPlace> places = ColourKeypadPlaces(w, subjects);
    ASSERT_FALSE(HasFailure());
    table->RunTable(places, "edit_keys_colour_keypad");
}

// The display keypad's page tree and resources.
TEST_F(ZdmEditKeys, DisplayKeypadPageTreeAndResources) {
    auto* w = Designer<zdm::TfrmPNDDesigner>(TPND::StaticClass());
    ASSERT_NE(w, nullptr);
    TPND* doc = qobject_cast<TPND*>(w->GetKeypad());
    ASSERT_NE(doc, nullptr);
    auto* page = qobject_cast<TPNDPage*>(doc->GetPageCount() ? doc->GetPage(0) : doc->AddNewPage());
    ASSERT_NE(page, nullptr);
    const auto settle = [w] {
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
    };
    zdm::TPageTreeView* tree = w->TreeViewPageItems;
    // The node of Page's item that runs Command.
    const auto itemNode = [&](TZDMObject* Command) -> QTreeWidgetItem* {
        for (QTreeWidgetItem* node : tree->AllNodes()) {
            auto* n = static_cast<zdm::TPageItemNode*>(node);
            if (n->GetNodeType() == zdm::ItemNode && n->GetPageItem() && n->GetPageItem()->GetCommand() == Command)
                return node;
        }
        return nullptr;
    };

    std::vector<TEditPlace> places;
    places.push_back({"display keypad page tree",
                      [&](const TEditKey& Key) {
                          TPNDTavexCommand* command = doc->AddNewPNDTavexCommand();
                          command->SetTavexCommand(vxSrc1Cmd);
                          command->SetName(QStringLiteral("Subject"));
                          page->AddCommand(command, -1);
                          w->SelectObject(page);
                          settle();
                          QTreeWidgetItem* node = itemNode(command);
                          ASSERT_NE(node, nullptr);
                          tree->setCurrentItem(node);
                          Focus(tree);
                          EXPECT_TRUE(w->ActionRename->isEnabled()) << "Rename of the item";
                          Key.Paste ? command->CopyToClipboard() : Older();
                      },
                      [&] { return page->GetItemCount(); }});
    places.push_back({"display keypad resources",
                      [&](const TEditKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [&] { return doc->GetMacroCount(); }});
    table->RunTable(places, "edit_keys_display_keypad");

    // Rename stays offered for the item after the menu and a window switch.
    places[0].Prepare(zdmtest::EditKeys[0]);
    ASSERT_TRUE(w->ActionRename->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    auto* edit = main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
    table->SwitchWindows();
    EXPECT_TRUE(w->ActionRename->isEnabled()) << "Rename greyed after the menu";
}

// The web-app designer's page editor and resources.
TEST_F(ZdmEditKeys, WebAppPageEditorAndResources) {
    auto* w = Designer<zdm::TfrmAmpWebAppDesigner>(TAmpWebApp::StaticClass());
    ASSERT_NE(w, nullptr);
    TAmpWebApp* doc = w->Document();
    doc->Clear();
    auto* page = qobject_cast<TAmpWebAppPage*>(doc->AddNewPage());
    ASSERT_NE(page, nullptr);
    page->SetFixedLayout(false);
    const auto settle = [w] {
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
    };

    std::vector<TEditPlace> places;
    places.push_back({"web-app page editor",
                      [&](const TEditKey& Key) {
                          TAmpWebAppPageItem* item = page->AppendItem();
                          item->SetName(QStringLiteral("Subject"));
                          w->SelectObject(page);
                          settle();
                          QListWidgetItem* entry = w->ctrlCommandList->FindItem(item);
                          ASSERT_NE(entry, nullptr);
                          w->ctrlCommandList->SelectItem(entry);
                          Focus(entry->listWidget());
                          ASSERT_EQ(w->GetSelectedPageItem(), item);
                          Key.Paste ? item->CopyToClipboard() : Older();
                      },
                      [&] { return page->GetItemCount(); }});
    places.push_back({"web-app resources",
                      [&](const TEditKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [&] { return doc->GetMacroCount(); }});
    table->RunTable(places, "edit_keys_web_app");
}

// The library tree of the Commands tab.
TEST_F(ZdmEditKeys, LibraryTree) {
    TIRDB* user = main->GetUserDatabase();
    ASSERT_NE(user, nullptr);
    TModel* model = nullptr;
    {
        TUpdateScope batch(user);
        TMake* make = user->AddNewMake();
        make->SetName(QStringLiteral("Alpha"));
        model = make->AddNewModel();
        model->SetName(QStringLiteral("M1"));
    }
    std::vector<TEditPlace> places;
    places.push_back({"library tree",
                      [&](const TEditKey& Key) {
                          TCommandObject* command = model->AddNewCommandObject(TRS232Command::StaticClass());
                          command->SetName(QStringLiteral("Subject"));
                          QList<TZDMObject*> owners;
                          for (TZDMObject* up = command->Owner(); up; up = up->Owner()) owners.prepend(up);
                          for (TZDMObject* up : owners)
                              if (QTreeWidgetItem* node = main->FindTreeNode(up)) node->setExpanded(true);
                          QTreeWidgetItem* node = main->FindTreeNode(command);
                          ASSERT_NE(node, nullptr);
                          main->ctrlDBTree->clearSelection();
                          main->ctrlDBTree->setCurrentItem(node);
                          Focus(main->ctrlDBTree);
                          Key.Paste ? command->CopyToClipboard() : Older();
                      },
                      [&] { return model->GetCommandCount(); }});
    table->RunTable(places, "edit_keys_library_tree");
}

// A caption of View is edited (its editor holds the keyboard).
bool EditsCaption(const QAbstractItemView* View) {
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return editor && View->isAncestorOf(editor);
}

// One key, one action. With each designer kind in the main window and each
// of its lists and trees (and the library tree) holding the keyboard, every
// key that two actions of the window carry is pressed: Qt writes
// "QAction::event: Ambiguous shortcut overload" for a key live twice and
// runs neither. F2 in the display keypad's page tree renames the item, with
// and without the Edit menu before it.
TEST_F(ZdmEditKeys, NoKeyIsLiveTwiceInTheMainWindow) {
    for (int i = 0; i < 200; ++i) scope.answers.QueueAnswer(platform::MB_NO);
    for (TZDMObjectClass kind :
         {TPNC_2_8::StaticClass(), TVX_620MV_GUI::StaticClass(), TPND::StaticClass(), TAmpWebApp::StaticClass()}) {
        main->SetKeypadDeviceClass(kind);
        QWidget* form = main->CurrentDesigner()->GetForm();
        ASSERT_NE(form, nullptr);
        SCOPED_TRACE(kind->GetClassName().toStdString());
        // The keys two or more actions of the window carry.
        QMap<QKeySequence, int> carriers;
        for (QAction* action : main->findChildren<QAction*>()) {
            QKeySequence key = action->shortcut();
            if (key.isEmpty()) key = action->property("ParkedShortcut").value<QKeySequence>();
            if (!key.isEmpty()) ++carriers[key];
        }
        QList<QKeySequence> keys;
        for (auto it = carriers.cbegin(); it != carriers.cend(); ++it)
            if (it.value() > 1) keys << it.key();
        std::vector<QAbstractItemView*> places{main->ctrlDBTree};
        for (QAbstractItemView* view : form->findChildren<QAbstractItemView*>())
            if (view->isVisible() && view->focusPolicy() != Qt::NoFocus) places.push_back(view);
        for (QAbstractItemView* view : places) {
            SCOPED_TRACE(view->objectName().toStdString());
            for (const QKeySequence& key : keys) {
                Focus(view);
                if (view->model() && view->model()->rowCount() > 0 && !view->currentIndex().isValid())
                    view->setCurrentIndex(view->model()->index(0, 0));
                main->ActionListUpdate(); // the idle step
                testsupport::TMessageCapture messages;
                QTest::keyClick(view, key[0].key(), key[0].keyboardModifiers());
                for (const QString& warning : messages.Warnings())
                    EXPECT_FALSE(warning.contains(QStringLiteral("Ambiguous shortcut")))
                        << key.toString().toStdString() << ": " << warning.toStdString();
                // A caption editing the key started ends.
                if (EditsCaption(view)) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
        }
    }

    // F2 in the display keypad's page tree, with and without the menu.
    auto* w = Designer<zdm::TfrmPNDDesigner>(TPND::StaticClass());
    ASSERT_NE(w, nullptr);
    TPND* doc = qobject_cast<TPND*>(w->GetKeypad());
    auto* page = qobject_cast<TPNDPage*>(doc->GetPageCount() ? doc->GetPage(0) : doc->AddNewPage());
    ASSERT_NE(page, nullptr);
    TPNDTavexCommand* command = doc->AddNewPNDTavexCommand();
    command->SetTavexCommand(vxSrc1Cmd);
    command->SetName(QStringLiteral("Subject"));
    page->AddCommand(command, -1);
    w->SelectObject(page);
    w->TimerUpdate->stop();
    w->TimerUpdateTimer();
    zdm::TPageTreeView* tree = w->TreeViewPageItems;
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItem* n : tree->AllNodes())
        if (auto* item = static_cast<zdm::TPageItemNode*>(n)->GetPageItem(); item && item->GetCommand() == command)
            node = n;
    ASSERT_NE(node, nullptr);
    auto* edit = main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    for (const bool menu : {false, true}) {
        SCOPED_TRACE(menu ? "after Alt+E, Escape" : "the keyboard in the tree");
        tree->setCurrentItem(node);
        Focus(tree);
        main->ActionListUpdate();
        if (menu) {
            QTest::keyClick(tree, Qt::Key_E, Qt::AltModifier);
            ASSERT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
            QTest::keyClick(edit, Qt::Key_Escape);
            ASSERT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
        }
        testsupport::TMessageCapture messages;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        EXPECT_EQ(messages.Warnings().join(u'\n').toStdString(), "");
        EXPECT_TRUE(EditsCaption(tree)) << "F2 renames the item";
        if (EditsCaption(tree)) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
}

// Select all, Copy and Paste on a text box that takes no typing: each is
// called on the box itself (Select all selects its text, Copy copies it,
// Paste changes nothing), by key and by the Edit menu's entry; an editable
// box is the control.
TEST_F(ZdmEditKeys, ClipboardCommandsOnAReadOnlyTextBoxAreCalledOnTheBox) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable (the control)");
        for (const bool byMenu : {false, true}) {
            SCOPED_TRACE(byMenu ? "the Edit menu's entries" : "the keys");
            auto* box = new QPlainTextEdit(QStringLiteral("one two"), main->centralWidget());
            box->setReadOnly(readOnly);
            box->setGeometry(10, 10, 200, 60);
            box->show();
            Focus(box);
            main->ActionListUpdate();
            const auto run = [&](const char* Action, QKeySequence::StandardKey Key) {
                if (byMenu) {
                    QAction* action = main->FindAction(Action);
                    ASSERT_NE(action, nullptr);
                    action->trigger();
                } else {
                    const QKeySequence key(Key);
                    QTest::keyClick(box, key[0].key(), key[0].keyboardModifiers());
                }
            };
            QGuiApplication::clipboard()->setText(QStringLiteral("older"));
            run("ActionEditSelectAll", QKeySequence::SelectAll);
            EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("one two"));
            main->ActionListUpdate();
            run("ActionEditCopy", QKeySequence::Copy);
            EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one two"));
            QGuiApplication::clipboard()->setText(QStringLiteral("new"));
            main->ActionListUpdate();
            run("ActionEditPaste", QKeySequence::Paste);
            EXPECT_EQ(box->toPlainText(), readOnly ? QStringLiteral("one two") : QStringLiteral("new"));
            delete box;
        }
    }
}

// The window-switch rows again on a real X server with a window manager,
// where the window system itself moves the activation (ZdmEditKeysOnX).
class ZdmEditKeysOnX : public ZdmEditKeys {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "runs on an X server of its own (ZdmEditKeysUnderX)";
        ZdmEditKeys::SetUp();
    }
    void TearDown() override {
        if (main) ZdmEditKeys::TearDown();
    }
    // A window lies on Screen when its contents do and its frame at most by
    // the manager's border beside it.
    static bool OnScreen(const QWidget* Window, const QRect& Screen) {
        return Screen.contains(Window->geometry()) && Screen.adjusted(-8, -8, 8, 8).contains(Window->frameGeometry());
    }
    // Every window of the program shown now lies whole on Screen.
    static void ExpectEveryWindowOn(const QRect& Screen) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
                continue;
            const QRect frame = window->frameGeometry();
            EXPECT_TRUE(OnScreen(window, Screen))
                << window->metaObject()->className() << " '" << window->windowTitle().toStdString() << "' at "
                << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        }
    }

    // The menus as the user drives them, through the window system.
    enum TRoad { NoEntryHighlighted, Keys, Pointer };

    QString X(const QStringList& Arguments) {
        QProcess tool;
        tool.start(Arguments.first(), Arguments.mid(1));
        tool.waitForFinished(10000);
        return QString::fromLocal8Bit(tool.readAllStandardOutput());
    }
    void Key(const QString& Keys) { X({QStringLiteral("xdotool"), QStringLiteral("key"), Keys}); }
    void PointerTo(const QPoint& Global) {
        X({QStringLiteral("xdotool"), QStringLiteral("mousemove"), QString::number(Global.x()),
           QString::number(Global.y())});
    }
    // What the window manager says of the main window.
    bool MaximisedByTheManager() {
        const QString state = X({QStringLiteral("xprop"), QStringLiteral("-id"), QString::number(main->winId()),
                                 QStringLiteral("_NET_WM_STATE")});
        return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
               state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    // The main window's frame unchanged over a few looks, a tenth of a
    // second apart: the window manager has answered.
    void Settle() {
        QRect last;
        int same = 0;
        testsupport::WaitFor(
            [&] {
                QTest::qWait(100);
                const QRect now = main->frameGeometry();
                same = now == last ? same + 1 : 0;
                last = now;
                return same >= 3;
            },
            5000);
    }
    void Maximise() {
        Key(QStringLiteral("super+Up"));
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->isMaximized() && MaximisedByTheManager(); }, 5000))
            << "the window manager maximised the main window";
        Settle();
    }
    // Restored, then asked to be 1,100 pixels wide by the window manager:
    // the width it gets.
    int Narrowed() {
        Key(QStringLiteral("super+Down"));
        EXPECT_TRUE(testsupport::WaitFor([&] { return !main->isMaximized() && !MaximisedByTheManager(); }, 5000));
        X({QStringLiteral("xdotool"), QStringLiteral("windowsize"), QString::number(main->winId()),
           QStringLiteral("1100"), QString::number(main->height())});
        Settle();
        return main->width();
    }
    QLabel* HintPanel() const { return main->StatusBar->findChild<QLabel*>(QStringLiteral("StatusPanel3")); }
    // The entry the user sees highlighted is Entry, and its status tip shows.
    void Highlighted(QMenu* Menu, QAction* Entry) {
        EXPECT_TRUE(testsupport::WaitFor([&] { return Menu->activeAction() == Entry; }, 3000))
            << Entry->text().toStdString() << " highlighted";
        if (!Entry->statusTip().isEmpty())
            EXPECT_TRUE(testsupport::WaitFor(
                [&] { return HintPanel() && HintPanel()->text() == Entry->statusTip(); }, 3000))
                << Entry->text().toStdString() << ": its status tip shows";
        ++mHighlighted;
    }
    // The entries of Menu a user can highlight.
    static QList<QAction*> Entries(QMenu* Menu) {
        QList<QAction*> entries;
        for (QAction* a : Menu->actions())
            if (a->isVisible() && !a->isSeparator() && a->isEnabled()) entries << a;
        return entries;
    }
    QList<QMenu*> BarMenus() const {
        QList<QMenu*> menus;
        for (QAction* a : main->menuBar()->actions())
            if (a->menu() && a->isVisible() && a->isEnabled()) menus << a->menu();
        return menus;
    }
    void CloseMenus() {
        for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i) {
            Key(QStringLiteral("Escape"));
            testsupport::WaitFor([&] { return !QApplication::activePopupWidget(); }, 1000);
        }
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menus closed";
    }
    QPoint Centre(QMenu* Menu, QAction* Entry) const { return Menu->mapToGlobal(Menu->actionGeometry(Entry).center()); }
    QPoint Title(QMenu* Menu) const {
        QMenuBar* bar = main->menuBar();
        return bar->mapToGlobal(bar->actionGeometry(Menu->menuAction()).center());
    }

    // Every entry of every menu of the menu bar, and of their submenus,
    // highlighted in turn by the keys: Alt and the menu's letter, Down,
    // Right into a submenu and Left out of it.
    void WalkByKeys() {
        for (QMenu* menu : BarMenus()) {
            SCOPED_TRACE(menu->title().toStdString());
            const QList<QAction*> entries = Entries(menu);
            if (entries.isEmpty()) continue;
            // Alt and the title's letter ("?" is typed with Shift).
            const QChar letter = menu->title().at(menu->title().indexOf(u'&') + 1).toLower();
            Key(QStringLiteral("alt+") + (letter == u'?' ? QStringLiteral("question") : QString(letter)));
            ASSERT_TRUE(testsupport::WaitFor([&] { return menu->isVisible(); }, 3000));
            for (int i = 0; i < entries.size(); ++i) {
                if (i > 0) Key(QStringLiteral("Down"));
                Highlighted(menu, entries[i]);
                QMenu* sub = entries[i]->menu();
                const QList<QAction*> subEntries = sub ? Entries(sub) : QList<QAction*>();
                if (subEntries.isEmpty()) continue;
                Key(QStringLiteral("Right"));
                ASSERT_TRUE(testsupport::WaitFor([&] { return sub->isVisible(); }, 3000));
                for (int j = 0; j < subEntries.size(); ++j) {
                    if (j > 0) Key(QStringLiteral("Down"));
                    Highlighted(sub, subEntries[j]);
                }
                Key(QStringLiteral("Left"));
                ASSERT_TRUE(testsupport::WaitFor([&] { return !sub->isVisible(); }, 3000));
            }
            CloseMenus();
        }
    }
    // The same by the pointer: a click on the menu's title, then the
    // pointer over each entry, resting on a submenu's entry until it opens.
    void WalkByPointer() {
        for (QMenu* menu : BarMenus()) {
            SCOPED_TRACE(menu->title().toStdString());
            const QList<QAction*> entries = Entries(menu);
            if (entries.isEmpty()) continue;
            PointerTo(Title(menu));
            X({QStringLiteral("xdotool"), QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(testsupport::WaitFor([&] { return menu->isVisible(); }, 3000));
            for (QAction* entry : entries) {
                PointerTo(Centre(menu, entry));
                Highlighted(menu, entry);
                QMenu* sub = entry->menu();
                const QList<QAction*> subEntries = sub ? Entries(sub) : QList<QAction*>();
                if (subEntries.isEmpty()) continue;
                ASSERT_TRUE(testsupport::WaitFor([&] { return sub->isVisible(); }, 3000));
                for (QAction* subEntry : subEntries) {
                    PointerTo(Centre(sub, subEntry));
                    Highlighted(sub, subEntry);
                }
            }
            CloseMenus();
        }
    }
    // File > New designer... chosen from the menu by the road.
    void ChooseNewDesigner(TRoad Road) {
        auto* file = main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuFile"));
        ASSERT_NE(file, nullptr);
        const QList<QAction*> entries = Entries(file);
        const qsizetype at = entries.indexOf(main->ActionNewTPDesigner);
        ASSERT_GE(at, 0) << "New designer... is offered";
        if (Road == Keys) {
            Key(QStringLiteral("alt+f"));
            ASSERT_TRUE(testsupport::WaitFor([&] { return file->isVisible(); }, 3000));
            for (qsizetype i = 0; i <= at; ++i) {
                if (i > 0) Key(QStringLiteral("Down"));
                Highlighted(file, entries[i]);
            }
            Key(QStringLiteral("Return"));
        } else {
            PointerTo(Title(file));
            X({QStringLiteral("xdotool"), QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(testsupport::WaitFor([&] { return file->isVisible(); }, 3000));
            for (qsizetype i = 0; i <= at; ++i) {
                PointerTo(Centre(file, entries[i]));
                Highlighted(file, entries[i]);
            }
            X({QStringLiteral("xdotool"), QStringLiteral("click"), QStringLiteral("1")});
        }
        ASSERT_TRUE(testsupport::WaitFor([&] { return !file->isVisible(); }, 3000));
    }

    int mHighlighted = 0;
};

TEST_F(ZdmEditKeysOnX, ColourKeypadTextFieldsAndPageAfterWindowSwitches) {
    auto* w = Designer<zdm::TfrmTouchPanel>(TPNC_2_8::StaticClass());
    ASSERT_NE(w, nullptr);
    TColourKeypadSubjects subjects;
    std::vector<TEditPlace> places = ColourKeypadPlaces(w, subjects);
    ASSERT_FALSE(HasFailure());
    // The page, and the text fields (the other lists take the same roads).
    std::erase_if(places, [](const TEditPlace& Place) {
        return !Place.ClickTarget && Place.Name != "colour keypad page";
    });
    table->RunTable(places, "edit_keys_colour_keypad_x",
                    {zdmtest::TEditSwitch::OtherWindow, zdmtest::TEditSwitch::AwayAndClickBack});
}

TEST(ZdmEditKeysUnderX, TheWindowSwitchRowsOnARealXServerWithAWindowManager) {
    testsupport::TXServer x;
    ASSERT_TRUE(x.Started()) << x.Error().toStdString();
    QString output;
    EXPECT_TRUE(x.RunTests(QStringLiteral("ZdmEditKeysOnX.*:ZdmNewDesignerOnX.*"), output)) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.toStdString();
}

// File > New designer..., chosen from the menu by the keys, with the main
// window maximised on a 1600-pixel screen under a window manager: the main
// window stays maximised and on
// the screen, and the further designer (docked beside or floating) appears
// whole on the screen the main window is on: beside a configuration of a
// real size (the control), beside one so wide that the two designers
// docked side by side need more than the screen, and with the library
// panel widened so far that the dock site keeps a strip at the right edge.
class ZdmNewDesignerOnX : public ZdmEditKeysOnX {};

TEST_F(ZdmNewDesignerOnX, AFurtherDesignerAppearsWholeOnTheScreenOfAMaximisedMainWindow) {
    enum TRoom { RealSize, NoRoomBeside, WideLibrary };
    for (const TRoom room : {RealSize, NoRoomBeside, WideLibrary})
    for (const bool docking : {false, true})
    for (TZDMObjectClass kind :
         {TPNC_2_8::StaticClass(), TVX_620MV_GUI::StaticClass(), TPND::StaticClass(), TAmpWebApp::StaticClass()}) {
        SCOPED_TRACE(kind->GetClassName().toStdString());
        SCOPED_TRACE(docking ? "designers dock (Tools > Docking)" : "designers float");
        SCOPED_TRACE(room == RealSize       ? "a configuration of a real size"
                     : room == NoRoomBeside ? "a configuration that leaves no room beside it"
                                            : "the library panel widened");
        main->SetKeypadDeviceClass(kind);
        // Tools > Docking: the switch of the designer's kind (a web-app designer always docks).
        if (const int index = zdm::DockSwitchIndexOf(main->CurrentDesigner()->GetForm()); index >= 0)
            main->DockSwitch(index)->setChecked(docking);
        main->showMaximized();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->isMaximized() && main->isActiveWindow(); }));
        QTest::qWait(300); // the window manager's configure
        const QRect screen = main->screen()->geometry();
        ASSERT_EQ(screen.width(), 1600);
        const auto onScreen = [&](const QWidget* Window) { return OnScreen(Window, screen); };
        const QRect before = main->frameGeometry();
        EXPECT_TRUE(onScreen(main)) << "maximised at " << before.x() << "," << before.y() << " " << before.width()
                                    << "x" << before.height();

        // A configuration of a real size: its designer needs 1,000 pixels
        // (1,300: no designer fits beside it); or the library panel dragged
        // wide, the dock site a strip beside it.
        if (room == WideLibrary) {
            main->Splitter->setSizes({1400, 200});
            QTest::qWait(100);
        } else {
            main->CurrentDesigner()->GetForm()->setMinimumWidth(room == RealSize ? 1000 : 1300);
            QTest::qWait(100);
        }
        ChooseNewDesigner(Keys);
        ASSERT_FALSE(HasFatalFailure());
        QTest::qWait(700); // the layouts and the window manager's answers
        EXPECT_TRUE(main->isMaximized()) << "the main window left its maximised state";
        const QRect after = main->frameGeometry();
        EXPECT_TRUE(onScreen(main)) << "the main window at " << after.x() << "," << after.y() << " "
                                            << after.width() << "x" << after.height();
        ExpectEveryWindowOn(screen);
        testsupport::SaveScreenshot(main, QStringLiteral("new_designer_%1").arg(kind->GetClassName()));
        // The further designers go, without a question.
        QList<QPointer<QWidget>> further;
        for (QWidget* w : main->findChildren<QWidget*>())
            if (auto* designer = qobject_cast<IKeypadDesigner*>(w); designer && w != main->CurrentDesigner()->GetForm()) {
                designer->GetKeypad()->SetNeedsSaving(false);
                further << w;
            }
        for (const QPointer<QWidget>& w : further) delete w.data();
        main->CurrentDesigner()->GetForm()->setMinimumWidth(0);
        main->Splitter->setSizes({322, 1278});
        QTest::qWait(100);
    }
}

// The menus walked as a user walks them, with the main window maximised by
// the window manager (tests/support/XServer.h: openbox, Super+Up maximises,
// Super+Down restores): each entry highlighted in turn, by the keys (Alt+F,
// the arrows) or by the pointer, shows its status tip in the status bar and
// the window stays maximised and on its screen (every menu and its
// submenus, with the first kind); then File > New designer... is chosen
// from the menu the same way, its entries highlighted down to it, for each
// configuration kind that has it. Afterwards the further designers close and the window, restored,
// is asked to be 1,100 pixels wide: it gets the width it got for the same
// request before the menus. The control opens the File menu by a click and
// closes it with no entry highlighted, and gives New designer by its action.
// Runs on a 1,600 x 1,000 and a 1,280 x 800 screen (ZdmMenuHintsUnderX).
class ZdmMenuHintsOnX : public ZdmEditKeysOnX {};

TEST_F(ZdmMenuHintsOnX, AMaximisedMainWindowStaysMaximisedWhileTheUserMovesThroughItsMenus) {
    // Per kind, what the window got when asked 1,100 pixels before any menu
    // (the control rows come first).
    QMap<TZDMObjectClass, int> narrowBefore;
    for (const TRoad road : {NoEntryHighlighted, Keys, Pointer})
    for (TZDMObjectClass kind :
         {TPNC_2_8::StaticClass(), TVX_620MV_GUI::StaticClass(), TPND::StaticClass(), TAmpWebApp::StaticClass()}) {
        SCOPED_TRACE(kind->GetClassName().toStdString());
        SCOPED_TRACE(road == Keys      ? "the menus walked by the keys"
                     : road == Pointer ? "the menus walked by the pointer"
                                       : "the File menu opened and closed, no entry highlighted (the control)");
        main->SetKeypadDeviceClass(kind);
        main->showNormal();
        ASSERT_TRUE(testsupport::WaitFor([&] { return main->isActiveWindow(); }, 5000));
        if (road == NoEntryHighlighted) {
            Settle();
            narrowBefore[kind] = Narrowed();
        }
        Maximise();
        if (HasFatalFailure()) return;
        const QRect screen = main->screen()->geometry();
        const auto onScreen = [&](const QWidget* Window) { return OnScreen(Window, screen); };
        const auto stillMaximised = [&](const char* When) {
            const QRect frame = main->frameGeometry();
            EXPECT_TRUE(main->isMaximized() && MaximisedByTheManager())
                << When << ": the main window left its maximised state, " << frame.width() << " px at "
                << frame.x() << "," << frame.y() << " on a screen " << screen.width() << " px wide";
            EXPECT_TRUE(onScreen(main)) << When << ": the main window at " << frame.x() << "," << frame.y() << " "
                                        << frame.width() << "x" << frame.height();
        };

        // Every menu is walked with the first kind; File > New designer...,
        // chosen from the menu, highlights its entries down to it (and shows
        // its status tip) with every kind.
        mHighlighted = 0;
        if (road == NoEntryHighlighted) {
            auto* file = main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuFile"));
            PointerTo(Title(file));
            X({QStringLiteral("xdotool"), QStringLiteral("click"), QStringLiteral("1")});
            ASSERT_TRUE(testsupport::WaitFor([&] { return file->isVisible(); }, 3000));
            EXPECT_EQ(file->activeAction(), nullptr);
            CloseMenus();
        } else if (kind == TPNC_2_8::StaticClass()) {
            road == Keys ? WalkByKeys() : WalkByPointer();
            if (HasFatalFailure()) return;
            EXPECT_GT(mHighlighted, 20) << "the walk highlighted the entries";
        }
        Settle();
        stillMaximised("after the menus");

        if (road == NoEntryHighlighted)
            main->ActionNewTPDesigner->trigger();
        else
            ChooseNewDesigner(road);
        if (HasFatalFailure()) return;
        // The further designer: a designer window besides the main one.
        const auto further = [&] {
            QList<QPointer<QWidget>> windows;
            for (QWidget* w : main->findChildren<QWidget*>())
                if (auto* designer = qobject_cast<IKeypadDesigner*>(w);
                    designer && w != main->CurrentDesigner()->GetForm())
                    windows << w;
            return windows;
        };
        ASSERT_TRUE(testsupport::WaitFor([&] { return further().size() == 1 && further().first()->isVisible(); }, 5000))
            << "New designer... opened one further designer";
        Settle();
        stillMaximised("after File > New designer...");
        ExpectEveryWindowOn(screen);

        // The further designer goes, without a question; the window is as
        // narrow as before.
        for (const QPointer<QWidget>& w : further()) {
            qobject_cast<IKeypadDesigner*>(w.data())->GetKeypad()->SetNeedsSaving(false);
            delete w.data();
        }
        EXPECT_EQ(Narrowed(), narrowBefore.value(kind)) << "asked 1100 px, as before the menus";
    }
}

TEST(ZdmMenuHintsUnderX, MenusWalkedOnTwoScreensUnderAWindowManager) {
    // The two screens' runs at once, each on a server of its own.
    const QSize screens[] = {QSize(1600, 1000), QSize(1280, 800)};
    std::vector<std::unique_ptr<testsupport::TXServer>> servers;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (const QSize screen : screens) {
        servers.push_back(std::make_unique<testsupport::TXServer>(screen));
        ASSERT_TRUE(servers.back()->Started()) << servers.back()->Error().toStdString();
        runs.push_back(servers.back()->StartTests(QStringLiteral("ZdmMenuHintsOnX.*")));
    }
    // Both read while they run, so that neither waits on a full pipe.
    QDeadlineTimer deadline(420000);
    while (!deadline.hasExpired() &&
           std::any_of(runs.begin(), runs.end(), [](const auto& Run) { return Run->state() != QProcess::NotRunning; }))
        for (const auto& run : runs) run->waitForFinished(100);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(screens[i].width());
        QString output;
        EXPECT_TRUE(testsupport::TXServer::FinishTests(*runs[i], output)) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("[  SKIPPED ]"))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ]"))) << output.toStdString();
    }
}
