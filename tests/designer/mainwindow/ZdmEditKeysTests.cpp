// The Edit keys in the designer's main window act where the user works,
// whatever menu was opened and closed before them. Each place with an Edit
// selection (and a text field) takes Ctrl+C, Ctrl+X, Ctrl+V and Delete
// first with its widget holding the keyboard (the control), then after the
// Edit menu was opened by Alt+E or by a click and closed by Escape (the menu
// bar then holds the keyboard), and after that with another window
// activated and the main window activated again. Every road ends as the
// control does (the clipboard, the document, the field's text), and the
// menu offers what the control offers.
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
#include "model/RS232Commands.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/WebAppModel.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <functional>

using zdm::TfrmMain;

namespace {

enum class TRoad { Control, KeysEscape, ClickEscape, KeysEscapeOtherWindow };

struct TKey {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    bool Paste;
};
const TKey Keys[] = {{"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
                     {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, false},
                     {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, true},
                     {"Delete", Qt::Key_Delete, Qt::NoModifier, false}};

// A place the user works in.
struct TPlace {
    std::string Name;
    // Makes a fresh subject named "Subject", selects it and gives its
    // widget the keyboard; for a paste with something the place takes on
    // the clipboard, else with an older content the place does not take.
    std::function<void(const TKey&)> Prepare;
    // The objects of the subject's kind in the document.
    std::function<int()> Count;
    // A text field's text (empty for other places).
    std::function<QString()> Text = [] { return QString(); };
    // The keys this place is tried with (all when empty).
    QList<Qt::Key> Only = {};
};

// What a key did: the clipboard, the document's count change, the field's text.
struct TRun {
    QString Outcome;
    QString StatesBefore; // the Edit entries with the widget holding the keyboard
    QString StatesMenu;   // with the menu open
    QString StatesBack;   // with the menu bar holding the keyboard (after a window switch)
};

} // namespace

class ZdmEditKeys : public ::testing::Test {
protected:
    void SetUp() override {
        zdm::RegisterShellGalleries([](TfrmMain*) { return std::make_unique<zdmtest::TNullGalleries>(); });
        zdm::RegisterTouchPanelDesigners();
        zdm::RegisterPNDDesigner();
        zdm::RegisterAmpWebAppDesigner();
        main = zdmtest::StartMain();
        older = std::make_unique<TRS232Command>();
        older->SetName(QStringLiteral("Older"));
    }
    void TearDown() override {
        ReleaseClipboardObject();
        zdmtest::FreeMainAndPanelDesigners(main);
        zdm::RegisterShellGalleries({});
    }

    template <typename T> T* Designer(TZDMObjectClass Kind) {
        main->SetKeypadDeviceClass(Kind);
        auto* w = qobject_cast<T*>(main->CurrentDesigner()->GetForm());
        EXPECT_NE(w, nullptr);
        return w;
    }
    // Gives Widget the keyboard in the active main window.
    void Focus(QWidget* Widget) {
        main->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
        Widget->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == Widget; }))
            << "the focus is on "
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    }
    void Older() {
        older->CopyToClipboard();
        ASSERT_NE(GetClipboardObject(), nullptr);
        ASSERT_EQ(GetClipboardObject()->GetName(), QStringLiteral("Older"));
    }
    QString States() const {
        QString states;
        for (const char* name : {"ActionEditCut", "ActionEditCopy", "ActionEditPaste", "ActionEditDelete",
                                 "ActionEditRename"}) {
            QAction* action = main->FindAction(name);
            states += QString::fromLatin1(name + 10) + (action && action->isEnabled() ? u'+' : u'-') + u' ';
        }
        return states.trimmed();
    }
    // Another top-level window takes the activation and the keyboard, then the main window is activated again.
    void SwitchWindows() {
        QWidget other;
        auto* field = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == &other; }));
        field->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::focusWidget() == field; }));
        other.hide();
        QApplication::setActiveWindow(nullptr);
        ASSERT_TRUE(testsupport::WaitFor([] { return QApplication::activeWindow() == nullptr; }));
        main->activateWindow();
        ASSERT_TRUE(testsupport::WaitFor([&] { return QApplication::activeWindow() == main; }));
        Settle();
    }

    // The window system's answers to a closed menu have come; the offscreen
    // one leaves no window active after a menu, where a desktop gives the
    // activation back to the main window: so does this (a window switch of
    // its own, so the roads without one take their key before it).
    void Settle() {
        QTest::qWait(50);
        if (QApplication::activeWindow() != main || !QApplication::focusWidget()) {
            main->activateWindow();
            EXPECT_TRUE(testsupport::WaitFor(
                [&] { return QApplication::activeWindow() == main && QApplication::focusWidget(); }));
        }
    }

    TRun Run(const TPlace& Place, const TKey& Key, TRoad Road) {
        TRun run;
        scope.answers.Clear();
        for (int i = 0; i < 3; ++i) scope.answers.QueueAnswer(platform::MB_YES); // a delete's question
        Place.Prepare(Key);
        if (::testing::Test::HasFatalFailure()) return run;
        main->ActionListUpdate(); // the idle step
        run.StatesBefore = States();
        const int before = Place.Count();
        QMenuBar* bar = main->menuBar();
        auto* edit = bar->findChild<QMenu*>(QStringLiteral("mnuEdit"));
        if (Road != TRoad::Control) {
            if (Road == TRoad::ClickEscape)
                QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier,
                                  bar->actionGeometry(edit->menuAction()).center());
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
            EXPECT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
            main->ActionListUpdate();
            run.StatesMenu = States();
            QTest::keyClick(edit, Qt::Key_Escape);
            EXPECT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
            EXPECT_EQ(QApplication::focusWidget(), bar) << "the menu bar holds the keyboard";
            if (Road == TRoad::KeysEscapeOtherWindow) {
                SwitchWindows();
                EXPECT_EQ(QApplication::focusWidget(), bar) << "the menu bar holds the keyboard again";
            }
            main->ActionListUpdate();
            run.StatesBack = States();
        }
        // What the key did, before the window system's answers to the closed
        // menu come (see Settle).
        QTest::keyClick(QApplication::focusWidget(), Key.Key, Key.Modifiers);
        TZDMObject* clip = GetClipboardObject();
        run.Outcome = QStringLiteral("clipboard %1, count %2%3, text '%4'")
                          .arg(clip ? QString::fromLatin1(clip->metaObject()->className()) + u' ' + clip->GetName()
                                    : QStringLiteral("text '%1'").arg(QGuiApplication::clipboard()->text()))
                          .arg(Place.Count() - before > 0 ? QStringLiteral("+") : QString())
                          .arg(Place.Count() - before)
                          .arg(Place.Text());
        // Back to a quiet window: a caption editing started by a paste ends,
        // the menu bar gives the keyboard back.
        QWidget* focus = QApplication::focusWidget();
        if (qobject_cast<QLineEdit*>(focus) && qobject_cast<QAbstractItemView*>(focus->parentWidget()->parentWidget()))
            QTest::keyClick(focus, Qt::Key_Escape);
        if (QApplication::focusWidget() == bar) QTest::keyClick(bar, Qt::Key_Escape);
        Settle();
        return run;
    }

    // Runs the table: each place and key by each road, against its control.
    void RunTable(const std::vector<TPlace>& Places, const char* Shot) {
        const struct {
            TRoad Road;
            const char* Name;
        } roads[] = {{TRoad::KeysEscape, "Alt+E, Escape"},
                     {TRoad::ClickEscape, "a click on Edit, Escape"},
                     {TRoad::KeysEscapeOtherWindow, "Alt+E, Escape, another window and back"}};
        for (const TPlace& place : Places) {
            for (const TKey& key : Keys) {
                if (!place.Only.isEmpty() && !place.Only.contains(key.Key)) continue;
                const std::string row = place.Name + ", " + key.Name;
                SCOPED_TRACE(row);
                const TRun control = Run(place, key, TRoad::Control);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                std::cout << "[ control ] " << row << ": " << control.Outcome.toStdString() << " ["
                          << control.StatesBefore.toStdString() << "]\n";
                const bool older = control.Outcome.contains(QStringLiteral("Older"));
                const bool key_c = key.Key == Qt::Key_C, key_x = key.Key == Qt::Key_X;
                if (key_c || key_x)
                    EXPECT_FALSE(older) << "the control left the older clipboard: " << control.Outcome.toStdString();
                for (const auto& road : roads) {
                    SCOPED_TRACE(road.Name);
                    const TRun run = Run(place, key, road.Road);
                    ASSERT_FALSE(::testing::Test::HasFatalFailure());
                    EXPECT_EQ(run.Outcome.toStdString(), control.Outcome.toStdString()) << row << ", " << road.Name;
                    EXPECT_EQ(run.StatesMenu.toStdString(), run.StatesBefore.toStdString())
                        << "the menu opened by " << road.Name;
                    EXPECT_EQ(run.StatesBack.toStdString(), run.StatesBefore.toStdString())
                        << "the menu bar holding the keyboard";
                }
            }
        }
        testsupport::SaveScreenshot(main, QString::fromLatin1(Shot));
    }

    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
    std::unique_ptr<TRS232Command> older; // what the clipboard held before
};

// The colour keypad's page, its resources, the macro editor and the
// "Overlay X" field of the button frame.
TEST_F(ZdmEditKeys, ColourKeypadPageResourcesMacroEditorAndATextField) {
    auto* w = Designer<zdm::TfrmTouchPanel>(TPNC_2_8::StaticClass());
    ASSERT_NE(w, nullptr);
    TTouchPanel* doc = w->TouchPanel();
    auto* page = qobject_cast<TTouchPanelPage*>(doc->GetHomePage());
    ASSERT_NE(page, nullptr);
    const auto settle = [w] {
        w->TimerUpdate->stop();
        w->TimerUpdateTimer();
    };
    // A button of its own on the page, focused, its frame shown.
    const auto focusButton = [&] {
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
        return button;
    };
    TTouchPanelMacro* macro = doc->AddNewMacro();
    macro->SetName(QStringLiteral("Steps"));

    std::vector<TPlace> places;
    places.push_back({"colour keypad page",
                      [&](const TKey& Key) {
                          TTouchPanelButton* button = focusButton();
                          if (!Key.Paste) return Older();
                          button->CopyToClipboard();
                          w->FocusDesignerControl(nullptr); // pasted on the page
                      },
                      [&] { return page->GetItemCount(); }});
    places.push_back({"colour keypad resources",
                      [&](const TKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [&] { return doc->GetMacroCount(); }});
    places.push_back({"macro editor",
                      [&](const TKey& Key) {
                          TTouchPanelMacroItem* item = macro->AddNewControlFlowItem(miSetFlag, -1);
                          w->SelectObject(macro);
                          settle();
                          TFrameMacroEditor* editor = w->FrameMacroEditor;
                          editor->Model().Select(editor->Model().NodeOf(item));
                          Focus(editor->Tree());
                          Key.Paste ? item->CopyToClipboard() : Older();
                      },
                      [&] { return macro->GetItemCount(); }});
    const auto field = [&](const TKey& Key, bool ButtonCopied) {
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
    const auto fieldText = [&] { return w->txtButtonOverlayX->text(); };
    places.push_back({"Overlay X field", [&](const TKey& Key) { field(Key, false); },
                      [&] { return page->GetItemCount(); }, fieldText});
    places.push_back({"Overlay X field, a button copied", [&](const TKey& Key) { field(Key, true); },
                      [&] { return page->GetItemCount(); }, fieldText, {Qt::Key_V}});
    RunTable(places, "edit_keys_colour_keypad");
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

    std::vector<TPlace> places;
    places.push_back({"display keypad page tree",
                      [&](const TKey& Key) {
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
                      [&](const TKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [&] { return doc->GetMacroCount(); }});
    RunTable(places, "edit_keys_display_keypad");

    // Rename stays offered for the item while the menu bar holds the keyboard.
    places[0].Prepare(Keys[0]);
    ASSERT_TRUE(w->ActionRename->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    auto* edit = main->menuBar()->findChild<QMenu*>(QStringLiteral("mnuEdit"));
    ASSERT_TRUE(testsupport::WaitFor([&] { return edit->isVisible(); }));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::WaitFor([&] { return !edit->isVisible(); }));
    SwitchWindows();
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

    std::vector<TPlace> places;
    places.push_back({"web-app page editor",
                      [&](const TKey& Key) {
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
                      [&](const TKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [&] { return doc->GetMacroCount(); }});
    RunTable(places, "edit_keys_web_app");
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
    std::vector<TPlace> places;
    places.push_back({"library tree",
                      [&](const TKey& Key) {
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
    RunTable(places, "edit_keys_library_tree");
}
