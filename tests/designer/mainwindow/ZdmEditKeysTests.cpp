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
#include "tests/designer/EditKeysTable.h"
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

    zdmtest::ShellScope scope;
    TfrmMain* main = nullptr;
    std::unique_ptr<zdmtest::TEditKeysTable> table;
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

    std::vector<TEditPlace> places;
    places.push_back({"colour keypad page",
                      [&](const TEditKey& Key) {
                          TTouchPanelButton* button = focusButton();
                          if (!Key.Paste) return Older();
                          button->CopyToClipboard();
                          w->FocusDesignerControl(nullptr); // pasted on the page
                      },
                      [&] { return page->GetItemCount(); }});
    places.push_back({"colour keypad resources",
                      [&](const TEditKey& Key) {
                          TTouchPanelMacro* subject = doc->AddNewMacro();
                          subject->SetName(QStringLiteral("Subject"));
                          w->SelectObject(subject);
                          settle();
                          Focus(w->ListViewResources);
                          Key.Paste ? subject->CopyToClipboard() : Older();
                      },
                      [&] { return doc->GetMacroCount(); }});
    places.push_back({"macro editor",
                      [&](const TEditKey& Key) {
                          TTouchPanelMacroItem* item = macro->AddNewControlFlowItem(miSetFlag, -1);
                          w->SelectObject(macro);
                          settle();
                          TFrameMacroEditor* editor = w->FrameMacroEditor;
                          editor->Model().Select(editor->Model().NodeOf(item));
                          Focus(editor->Tree());
                          Key.Paste ? item->CopyToClipboard() : Older();
                      },
                      [&] { return macro->GetItemCount(); }});
    const auto field = [&](const TEditKey& Key, bool ButtonCopied) {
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
    places.push_back({"Overlay X field", [&](const TEditKey& Key) { field(Key, false); },
                      [&] { return page->GetItemCount(); }, fieldText});
    places.push_back({"Overlay X field, a button copied", [&](const TEditKey& Key) { field(Key, true); },
                      [&] { return page->GetItemCount(); }, fieldText, {Qt::Key_V}});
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

    // Rename stays offered for the item while the menu bar holds the keyboard.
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
