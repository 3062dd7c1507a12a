// The macro editor: the tree rebuilt from a macro with its nodes reused,
// insertion targets and rules (self-reference walked through macros, blocks
// and pages), drags that move or copy, the selection's property groups and
// the flag list; offscreen, with a small designer host.
#include "designer/macroeditor/MacroEditor.h"
#include "model/CommandObjects.h"
#include "model/IRStream.h"
#include "model/KeypadDevice.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/TouchPanel.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/WidgetSupport.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The panel designer as the editor sees it: its document, and an answer for
// library commands.
class TestHost : public QObject, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    // Keeps the document without owning it; UseDocument and TearDown destroy the host before the
    // document, so this pointer never outlives the panel it names.
    explicit TestHost(TKeypadDevice* Document) : mDocument(Document) {}
    TKeypadDevice* GetKeypad() override { return mDocument; }
    // The editor's calls to select, add to the designer or open windows do nothing here, and no
    // selected object is ever reported.
    TZDMObject* GetSelectedObject() override { return nullptr; }
    void SelectObject(TZDMObject*) override {}
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return nullptr; }
    void AddObjectToDesigner(TZDMObject*) override {}
    // Counts every question and answers with mAcceptCommands, so a test can check that the editor
    // asked the host exactly once before a library command was refused or wrapped.
    bool CanAddCommand(TCommandObject*) override {
        ++mCommandQuestions;
        return mAcceptCommands;
    }
    // Defaults to accepting, so tests that insert library commands without touching the host see
    // them go through.
    bool mAcceptCommands = true;
    int mCommandQuestions = 0;

private:
    TKeypadDevice* mDocument;
};

// A property frame of the kind the host names for a command.
class TestPropertyFrame : public QFrame, public IMacroItemPropertyEditor {
    Q_OBJECT
    Q_INTERFACES(IMacroItemPropertyEditor)
public:
    using QFrame::QFrame;
    // Records the command and keypad the editor hands over, so a test can check what the editor
    // passed. GetFrame returns the frame itself for the editor to parent and resize.
    TTouchPanelStoredObject* GetCommand() override { return mCommand; }
    void SetCommand(TTouchPanelStoredObject* Command) override { mCommand = Command; }
    QFrame* GetFrame() override { return this; }
    void Init(TTouchPanel* Keypad) override { mKeypad = Keypad; }
    // Counts only while a test has pointed DoneCount at a local; with a null pointer nothing is
    // counted.
    void Done() override {
        if (DoneCount) ++*DoneCount;
    }
    // Counts each time the editor asks for the properties, including when it reuses a frame for
    // another item.
    void ShowProperties() override { ++mShown; }
    TTouchPanelStoredObject* mCommand = nullptr;
    TTouchPanel* mKeypad = nullptr;
    int mShown = 0;
    // Static, so a count survives the frame being destroyed and replaced by a frame of another
    // class. The test that sets it puts it back to null, so no later test writes through a pointer
    // to a finished local.
    static inline int* DoneCount = nullptr;
};
// Has its own meta-object through Q_OBJECT, so the editor sees a class distinct from
// TestPropertyFrame and must replace the frame rather than reuse it.
class OtherPropertyFrame : public TestPropertyFrame {
    Q_OBJECT
public:
    using TestPropertyFrame::TestPropertyFrame;
};

// The tree as text: each node's text, its children in brackets.
QString Dump(QTreeWidgetItem* Parent, const QTreeWidget& Tree) {
    QStringList parts;
    // A null Parent means the top level, and the recursive call passes the node itself, so one
    // function walks the whole tree.
    const int count = Parent ? Parent->childCount() : Tree.topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* node = Parent ? Parent->child(i) : Tree.topLevelItem(i);
        QString text = node->text(0);
        // Brackets appear only when a node has children, e.g. an If node holding C gives "Test if
        // flag is set 'Flag 1'[C]", while a leaf gives only its text.
        if (node->childCount() > 0) text += QStringLiteral("[") + Dump(node, Tree) + QStringLiteral("]");
        parts << text;
    }
    // Siblings are joined by '|', so depth shows only through the brackets: "A|X[B|C]" has B and C
    // under X.
    return parts.join(QLatin1Char('|'));
}

class MacroEditorTest : public PanelFixture {
protected:
    // Unless a test calls UseDocument again, it edits a colour keypad document.
    void SetUp() override {
        PanelFixture::SetUp();
        UseDocument(std::make_unique<TPNC_2_8>());
    }
    // The editor goes first, then the host, then the document, because the editor holds the host
    // and the host holds the document.
    void TearDown() override {
        mEditor.reset();
        mHost.reset();
        mDoc.reset();
        PanelFixture::TearDown();
    }
    // Replaces everything in the same order as TearDown, and makes a new host and editor for each
    // document, so no editor state carries from one case to the next.
    void UseDocument(std::unique_ptr<TTouchPanel> Doc) {
        mEditor.reset();
        mHost.reset();
        mDoc = std::move(Doc);
        mHost = std::make_unique<TestHost>(mDoc.get());
        mEditor = std::make_unique<TFrameMacroEditor>();
        mEditor->resize(360, 560);
        // Init comes after sizing and hands over the host, through which the editor reaches the
        // document.
        mEditor->Init(mHost.get());
    }
    // Adds a sound to the current document and names it. The name becomes the node's text, so
    // Sound("A") shows as "A" in Tree().
    TTouchPanelSound* Sound(const char* Name) {
        TTouchPanelSound* s = mDoc->AddNewSound();
        s->SetNameField(QString::fromLatin1(Name));
        return s;
    }
    // Adds a macro to the current document under the given name. That name is what the drag-list
    // drop shows, e.g. "Other".
    TTouchPanelMacro* Macro(const char* Name) {
        TTouchPanelMacro* m = mDoc->AddNewMacro();
        m->SetNameField(QString::fromLatin1(Name));
        return m;
    }
    TMacroTreeModel& Model() { return mEditor->Model(); }
    QString Tree() { return Dump(nullptr, *mEditor->Tree()); }
    // The node of an item's If / standard line, or of another of its nodes.
    TMacroItemNode* NodeOf(TTouchPanelMacroItem* Item, TMacroItemNode::TNodeType Type) {
        for (TMacroItemNode* n : Model().NodesOf(Item))
            if (n->GetNodeType() == Type) return n;
        ADD_FAILURE() << "no node of type " << int(Type);
        return nullptr;
    }
    // [A, test flag set {if: [], else: [B]}, exit] of the edited macro.
    TTouchPanelMacroIfThenElseItem* BuildIfElseMacro() {
        mMacro = Macro("Edited");
        mMacro->AddNewMacroCommand(Sound("A"), -1, -1);
        auto* ite =
            static_cast<TTouchPanelMacroIfThenElseItem*>(mMacro->AddNewControlFlowItem(miTestFlagSet, -1));
        // With false, B goes into the else block, as "Else[B]" in the expected tree shows; the if
        // block stays empty and shows its placeholder.
        ite->AddNewMacroCommand(Sound("B"), 0, false, -1);
        mMacro->AddNewControlFlowItem(miExitMacro, -1);
        // SetMacro builds the tree from the macro, so the item calls above must come first or the
        // tree would not show them.
        mEditor->SetMacro(mMacro);
        return ite;
    }

    std::unique_ptr<TTouchPanel> mDoc;
    std::unique_ptr<TestHost> mHost;
    std::unique_ptr<TFrameMacroEditor> mEditor;
    TTouchPanelMacro* mMacro = nullptr;
};

TEST_F(MacroEditorTest, RebuildShowsBlocksPlaceholdersAndReusesNodes) {
    {
        TTouchPanelMacroIfThenElseItem* ite = BuildIfElseMacro();
        EXPECT_EQ(Tree(), "A|Test if flag is set 'Flag 1'[<if block>]|Else[B]|Exit macro");
        // The help label hides once the macro has items; ZoneTestsOnlyForTheWebApp shows it
        // visible while the macro is empty.
        EXPECT_FALSE(mEditor->lblHelp->isVisibleTo(mEditor.get()));

        TTouchPanelMacroItem* a = mMacro->GetItem(0);
        TMacroItemNode* nodeA = Model().NodeOf(a);
        // A is selected first, so the check below shows that the selection moves to the inserted
        // item.
        Model().Select(nodeA);
        // C dropped on "<if block>" goes under the If node, the placeholder goes.
        TTouchPanelSound* c = Sound("C");
        // The placeholder node belongs to the if-then-else item, yet it counts as a target for the
        // empty if block.
        ASSERT_TRUE(Model().CanInsert(c, NodeOf(ite, TMacroItemNode::IfDummyNodeType)));
        TTouchPanelMacroItem* added = Model().Insert(c, NodeOf(ite, TMacroItemNode::IfDummyNodeType), false);
        ASSERT_NE(added, nullptr);
        // Dropped on the placeholder, C becomes the first and only item of the if block, and the
        // placeholder is no longer drawn.
        EXPECT_EQ(ite->IfItems().IndexOf(added), 0);
        EXPECT_EQ(Tree(), "A|Test if flag is set 'Flag 1'[C]|Else[B]|Exit macro");
        EXPECT_EQ(Model().SelectedItem(), added);

        // A rebuild after a model change keeps A's node and the selection.
        Model().Select(nodeA);
        // The flag item is added to the macro directly, not through the editor, so the tree shows
        // it only after UpdateDesigner.
        mMacro->AddNewControlFlowItem(miSetFlag, 1);
        mEditor->UpdateDesigner();
        // The rebuild keeps the same node object for A rather than a new one, which is why the
        // selection survives.
        EXPECT_EQ(Model().NodeOf(a), nodeA);
        EXPECT_EQ(Model().SelectedItem(), a);
        EXPECT_EQ(Tree(), "A|Set flag 'Flag 1'|Test if flag is set 'Flag 1'[C]|Else[B]|Exit macro");
        // Deleted items lose their nodes.
        added->Delete();
        mEditor->UpdateDesigner();
        EXPECT_EQ(Tree(), "A|Set flag 'Flag 1'|Test if flag is set 'Flag 1'[<if block>]|Else[B]|Exit macro");
        EXPECT_EQ(Model().NodesOf(added).size(), 0);
    }
}

TEST_F(MacroEditorTest, NodeTypeTravelsAsOneByte) {
    // A bare node, with no editor involved, shows that clone keeps the macro node type.
    TMacroItemNode node;
    node.SetNodeType(TMacroItemNode::ElseDummyNodeType);
    std::unique_ptr<QTreeWidgetItem> copy(node.clone());
    // The clone's Qt item type is TTavexTreeNode::NodeType whatever the macro node type is, so the
    // macro node type has to travel inside the node itself.
    ASSERT_EQ(copy->type(), TTavexTreeNode::NodeType);
    EXPECT_EQ(static_cast<TMacroItemNode*>(copy.get())->GetNodeType(), TMacroItemNode::ElseDummyNodeType);
}

TEST_F(MacroEditorTest, InstructionsAndObjectsLandAtTheirTargets) {
    struct Case {
        const char* name;
        // For each case a function returns the target node, or null when nothing should be
        // selected.
        std::function<TMacroItemNode*(TTouchPanelMacroIfThenElseItem*)> target; // none: nothing selected
        const char* expected;
    };
    // Each case runs twice: once inserting a toggle-flag instruction at the selection, once
    // inserting a sound object at the target. The "Else node" case puts X at the top level just
    // before the if-then-else item, at index 1.
    const Case cases[] = {
        {"nothing selected: appended", [](auto*) { return nullptr; },
         "A|Test if flag is set 'Flag 1'[<if block>]|Else[B]|Exit macro|X"},
        {"top-level node: at its index", [this](auto*) { return Model().NodeOf(mMacro->GetItem(2)); },
         "A|Test if flag is set 'Flag 1'[<if block>]|Else[B]|X|Exit macro"},
        {"inside a block: at the item's index",
         [this](auto* ite) { return Model().NodeOf(ite->GetElseItem(0)); },
         "A|Test if flag is set 'Flag 1'[<if block>]|Else[X|B]|Exit macro"},
        {"placeholder: appended to that block",
         [this](auto* ite) { return NodeOf(ite, TMacroItemNode::IfDummyNodeType); },
         "A|Test if flag is set 'Flag 1'[X]|Else[B]|Exit macro"},
        {"Else node: the else block at the item's index",
         [this](auto* ite) { return NodeOf(ite, TMacroItemNode::ElseNodeType); },
         "A|X|Test if flag is set 'Flag 1'[<if block>]|Else[B]|Exit macro"},
    };
    for (const bool instruction : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (instruction ? " (instruction)" : " (object)"));
            // Each case builds a new macro, so one case's insert never shows in the next case's
            // expected tree.
            TTouchPanelMacroIfThenElseItem* ite = BuildIfElseMacro();
            TMacroItemNode* target = c.target(ite);
            // InsertInstruction has no target argument and uses this selection, while Insert below
            // is also given the target directly.
            Model().Select(target);
            TTouchPanelMacroItem* item = nullptr;
            QString expected = QString::fromLatin1(c.expected);
            if (instruction) {
                item = Model().InsertInstruction(miToggleFlag);
                // An instruction shows under its own text, so the X in the expected tree stands
                // for "Toggle flag 'Flag 1'".
                expected.replace(QStringLiteral("X"), QStringLiteral("Toggle flag 'Flag 1'"));
            } else {
                item = Model().Insert(Sound("X"), target, false);
            }
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(Tree(), expected);
            EXPECT_EQ(Model().SelectedItem(), item);
            // Detaches the editor from this case's macro before the next case builds and sets
            // another.
            mEditor->SetMacro(nullptr);
        }
    }
}

TEST_F(MacroEditorTest, LibraryCommandsGoThroughTheHost) {
    BuildIfElseMacro();
    TIRStream library;
    library.SetNameField(QStringLiteral("Power"));
    // CanInsert allows the library command even though the host is about to refuse it; the refusal
    // only comes at Insert.
    ASSERT_TRUE(Model().CanInsert(&library, nullptr));

    mHost->mAcceptCommands = false;
    // A refused command returns null, leaves the macro at its three items and adds no command to
    // the document, after exactly one question to the host.
    EXPECT_EQ(Model().Insert(&library, nullptr, false), nullptr);
    EXPECT_EQ(mHost->mCommandQuestions, 1);
    EXPECT_EQ(mMacro->GetItemCount(), 3);
    EXPECT_EQ(mDoc->GetCommandCount(), 0);

    mHost->mAcceptCommands = true;
    // Once the host accepts, the insert yields a macro command item; qobject_cast returns null for
    // any other kind, and the next assert catches that.
    auto* item = qobject_cast<TTouchPanelMacroCommand*>(Model().Insert(&library, nullptr, false));
    ASSERT_NE(item, nullptr);
    // The macro refers to the document's own wrapper, not the library's command.
    ASSERT_EQ(mDoc->GetCommandCount(), 1);
    EXPECT_EQ(item->GetCommand(), mDoc->GetCommand(0));
    EXPECT_EQ(mMacro->GetItemCount(), 4);
}

TEST_F(MacroEditorTest, NoMacroComesToContainItself) {
    // A is edited; the others are built per case.
    struct Case {
        const char* name;
        // Builds the object to insert, given the edited macro A; it may be a macro, an item of
        // one, or a page.
        std::function<TZDMObject*(TTouchPanelMacro* A)> source;
        bool allowed;
    };
    const Case cases[] = {
        {"the edited macro itself", [](TTouchPanelMacro* A) { return A; }, false},
        {"B containing A",
         [this](TTouchPanelMacro* A) {
             TTouchPanelMacro* b = Macro("B");
             b->AddNewMacroCommand(A, -1, -1);
             return b;
         },
         false},
        {"B -> C -> A",
         [this](TTouchPanelMacro* A) {
             TTouchPanelMacro* b = Macro("B");
             TTouchPanelMacro* c = Macro("C");
             c->AddNewMacroCommand(A, -1, -1);
             b->AddNewMacroCommand(c, -1, -1);
             return b;
         },
         false},
        {"A inside an else block of B",
         [this](TTouchPanelMacro* A) {
             TTouchPanelMacro* b = Macro("B");
             auto* ite =
                 static_cast<TTouchPanelMacroIfThenElseItem*>(b->AddNewControlFlowItem(miTestFlagClear, -1));
             ite->AddNewMacroCommand(A, 0, false, -1);
             return b;
         },
         false},
        {"an item of B whose block calls A",
         [this](TTouchPanelMacro* A) {
             TTouchPanelMacro* b = Macro("B");
             auto* ite =
                 static_cast<TTouchPanelMacroIfThenElseItem*>(b->AddNewControlFlowItem(miTestFlagClear, -1));
             // With true, A goes into the if block. The source is the if-then-else item itself, so
             // the check reaches into an item's blocks, not only into whole macros.
             ite->AddNewMacroCommand(A, 0, true, -1);
             return ite;
         },
         false},
        {"a page whose macro reaches A",
         [this](TTouchPanelMacro* A) {
             // B is reached only as the page's load action, so the walk also follows pages to the
             // macros they start.
             TTouchPanelMacro* b = Macro("B");
             b->AddNewMacroCommand(A, -1, -1);
             TTouchPanelPageBase* page = mDoc->AddNewPage();
             page->SetLoadAction(b);
             return page;
         },
         false},
        {"an existing B <-> C cycle: the walk ends, C allowed",
         [this](TTouchPanelMacro*) {
             // C calls B and B calls C, so a walk that did not stop at macros it has seen would
             // never end. Neither reaches A, so inserting C is allowed.
             TTouchPanelMacro* b = Macro("B");
             TTouchPanelMacro* c = Macro("C");
             c->AddNewMacroCommand(b, -1, -1);
             b->AddNewMacroCommand(c, -1, -1);
             return c;
         },
         true},
        {"an unrelated macro", [this](TTouchPanelMacro*) { return Macro("D"); }, true},
        {"a page of the document that does not reach A",
         [this](TTouchPanelMacro*) { return mDoc->AddNewPage(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh display keypad document per case, so macros and pages from earlier cases cannot
        // take part in the walk.
        UseDocument(std::make_unique<TPND>());
        TTouchPanelMacro* a = Macro("A");
        mEditor->SetMacro(a);
        TZDMObject* source = c.source(a);
        ASSERT_NE(source, nullptr);
        // Even a host that allows everything cannot let it through.
        mEditor->SetOnQueryPasteToMacro([](TMacroItemNode*, TZDMObject*, bool& Allow) { Allow = true; });
        EXPECT_EQ(Model().CanInsert(source, nullptr), c.allowed);
        mEditor->PasteToMacro(source);
        // PasteToMacro adds exactly one item when allowed and nothing when refused.
        EXPECT_EQ(a->GetItemCount(), c.allowed ? 1 : 0);
    }
}

TEST_F(MacroEditorTest, DragsMoveOrCopyAndNeverIntoThemselves) {
    TTouchPanelMacroIfThenElseItem* ite = BuildIfElseMacro();
    TTouchPanelMacroItem* exitItem = mMacro->GetItem(2);
    // Each drag object has the tree as its Qt parent but is held by a unique_ptr, so it is
    // destroyed at the end of each block.
    auto drag = [&](TTouchPanelMacroItem* Item) {
        auto* data = new TZDMDragObject(mEditor->Tree());
        data->SetZDMObject(Item);
        return std::unique_ptr<TZDMDragObject>(data);
    };
    // Item 2 onto item 0 moves it.
    {
        auto data = drag(exitItem);
        // The last argument true asks for a move; the block below passes false for a copy and sees
        // the source stay.
        ASSERT_TRUE(Model().CanDrop(data.get(), Model().NodeOf(mMacro->GetItem(0)), true));
        // The exit item moves in front of A, and the count stays at 3 because it was taken out of
        // its old place.
        Model().Drop(data.get(), Model().NodeOf(mMacro->GetItem(0)), true);
        EXPECT_EQ(mMacro->GetItemCount(), 3);
        EXPECT_EQ(Tree(), "Exit macro|A|Test if flag is set 'Flag 1'[<if block>]|Else[B]");
    }
    // With Ctrl the source stays.
    {
        auto data = drag(mMacro->GetItem(1));
        // Item 1 is A after the move; copying it onto item 0 leaves the original, so the macro now
        // holds 4 items.
        Model().Drop(data.get(), Model().NodeOf(mMacro->GetItem(0)), false);
        EXPECT_EQ(mMacro->GetItemCount(), 4);
        EXPECT_EQ(Tree(), "A|Exit macro|A|Test if flag is set 'Flag 1'[<if block>]|Else[B]");
    }
    // The if-then-else item onto its own nodes or into its blocks: refused as a move.
    const QList<TMacroItemNode*> ownPlaces = {
        NodeOf(ite, TMacroItemNode::IfNodeType), NodeOf(ite, TMacroItemNode::IfDummyNodeType),
        NodeOf(ite, TMacroItemNode::ElseNodeType), Model().NodeOf(ite->GetElseItem(0))};
    // Every place inside or on the dragged item is refused, and Drop does nothing there: the count
    // stays 4 and the item stays at index 3.
    for (TMacroItemNode* target : ownPlaces) {
        SCOPED_TRACE(target->text(0).toStdString());
        auto data = drag(ite);
        EXPECT_FALSE(Model().CanDrop(data.get(), target, true));
        Model().Drop(data.get(), target, true);
        EXPECT_EQ(mMacro->GetItemCount(), 4);
        EXPECT_EQ(mMacro->GetItem(3), ite);
    }
    // With Ctrl it is copied into its own if block.
    auto data = drag(ite);
    // A copy may go into the item's own if block, since the new copy is a separate item and the
    // original does not contain itself.
    ASSERT_TRUE(Model().CanDrop(data.get(), NodeOf(ite, TMacroItemNode::IfDummyNodeType), false));
    Model().Drop(data.get(), NodeOf(ite, TMacroItemNode::IfDummyNodeType), false);
    // The copy brings its own else block holding a copy of B, as the nested brackets in the tree
    // text show.
    ASSERT_EQ(ite->IfItems().Count(), 1);
    auto* copy = qobject_cast<TTouchPanelMacroIfThenElseItem*>(ite->GetIfItem(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ite);
    EXPECT_EQ(copy->ElseItems().Count(), 1);
    EXPECT_EQ(Tree(),
              "A|Exit macro|A|Test if flag is set 'Flag 1'[Test if flag is set 'Flag 1'[<if block>]|Else[B]]"
              "|Else[B]");
}

TEST_F(MacroEditorTest, DragListsPassOnlyWhenEveryObjectDoes) {
    BuildIfElseMacro();
    // The list is checked as a whole, so one refused object refuses the entire drop.
    TZDMDragList list(mEditor->Tree(), false);
    list.ZDMObjects()->Add(Sound("S"));
    list.ZDMObjects()->Add(Macro("Other"));
    // A sound and an unrelated macro pass; adding the edited macro makes the whole list fail.
    EXPECT_TRUE(Model().CanDrop(&list, nullptr, false));
    list.ZDMObjects()->Add(mMacro);
    EXPECT_FALSE(Model().CanDrop(&list, nullptr, false));
    // Removes the edited macro at index 2, so the remaining two objects are dropped before A in
    // list order.
    list.ZDMObjects()->Delete(2);
    Model().Drop(&list, Model().NodeOf(mMacro->GetItem(0)), false);
    EXPECT_EQ(Tree(), "S|Other|A|Test if flag is set 'Flag 1'[<if block>]|Else[B]|Exit macro");
}

TEST_F(MacroEditorTest, AlternatingMacrosTakeOverlaysNotControlFlow) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TTouchPanel>()> make;
        bool overlays;
    };
    const Case cases[] = {
        {"colour keypad", [] { return std::make_unique<TPNC_2_8>(); }, true},
        {"display keypad", [] { return std::make_unique<TPND>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDocument(c.make());
        mMacro = Macro("Alt");
        mMacro->SetAlternating(true);
        TTouchPanelMacroItem* command = mMacro->AddNewMacroCommand(Sound("A"), -1, -1);
        mEditor->SetMacro(mMacro);
        Model().Select(Model().NodeOf(command));
        mEditor->UpdateActions();
        // An alternating macro hides the control-flow menu and shows the command group on both
        // keypads.
        EXPECT_FALSE(mEditor->mnuControlFlow->menuAction()->isVisible());
        EXPECT_TRUE(mEditor->grpCommand->isVisibleTo(mEditor.get()));
        // The overlay group depends on the document: only the colour keypad case shows it.
        EXPECT_EQ(mEditor->grpOverlay->isVisibleTo(mEditor.get()), c.overlays);
        // A graphic only onto a command node, and only where overlays are allowed.
        TTouchPanelImage* image = mDoc->AddNewImage();
        // A graphic may go only onto a command node where overlays are allowed; at the top level
        // (null target) it is always refused.
        EXPECT_EQ(Model().CanInsert(image, Model().NodeOf(command)), c.overlays);
        EXPECT_FALSE(Model().CanInsert(image, nullptr));
        if (c.overlays) {
            Model().Insert(image, Model().NodeOf(command), false);
            // Inserting the graphic on a command sets that command's overlay instead of adding a
            // macro item.
            EXPECT_EQ(static_cast<TTouchPanelMacroCommand*>(command)->GetOverlay(), image);
            mEditor->UpdateDesigner();
            EXPECT_TRUE(mEditor->btnRemoveOverlay->isVisibleTo(mEditor.get()));
        }
        // Turning alternating off brings back the control-flow menu and hides the overlay group,
        // so these depend on the macro's current state at each rebuild.
        mMacro->SetAlternating(false);
        mEditor->UpdateDesigner();
        EXPECT_TRUE(mEditor->mnuControlFlow->menuAction()->isVisible());
        EXPECT_FALSE(mEditor->grpOverlay->isVisibleTo(mEditor.get()));
    }
}

TEST_F(MacroEditorTest, FlagListOffersANewFlagWhileOneIsUnused) {
    mMacro = Macro("Flags");
    auto* item = mMacro->AddNewControlFlowItem(miSetFlag, -1);
    mEditor->SetMacro(mMacro);
    Model().Select(Model().NodeOf(item));
    // The flag names belong to the document, not the macro, so renaming here shows in every
    // macro's list.
    TTouchPanelMacroFlags* flags = mDoc->GetMacroFlags();
    flags->SetFlagName(0, QStringLiteral("Power"));
    flags->SetFlagName(1, QStringLiteral("Lights"));
    mEditor->FillFlagList();
    // The list holds "<new flag>" plus only the named flags, here Power and Lights: 1 + 2 = 3
    // entries.
    ASSERT_EQ(mEditor->cmbFlag->count(), 3);
    EXPECT_EQ(mEditor->cmbFlag->itemText(0), "<new flag>");
    EXPECT_EQ(mEditor->cmbFlag->currentText(), "Power");
    // Choosing entry 0 names the first flag without a name, index 2, with the default "Flag 3",
    // and assigns it to the item.
    mEditor->ChooseFlagEntry(0);
    EXPECT_EQ(flags->GetFlagName(2), "Flag 3");
    EXPECT_EQ(item->GetFlag(), 2);
    // Choosing a named flag assigns it.
    mEditor->FillFlagList();
    mEditor->ChooseFlagEntry(mEditor->cmbFlag->findText(QStringLiteral("Lights")));
    EXPECT_EQ(item->GetFlag(), 1);

    // With all 32 named there is no further flag to offer.
    for (int i = 0; i < TTouchPanelMacroFlags::FlagCount; ++i)
        flags->SetFlagName(i, QStringLiteral("F%1").arg(i));
    mEditor->FillFlagList();
    // All 32 flags named leaves 32 entries and no "<new flag>" entry.
    EXPECT_EQ(mEditor->cmbFlag->count(), 32);
    EXPECT_EQ(mEditor->cmbFlag->findText(QStringLiteral("<new flag>")), -1);
}

TEST_F(MacroEditorTest, CommandGroupShowsDelayAndRepeatsOnlyForIR) {
    mMacro = Macro("Commands");
    auto* plain = static_cast<TTouchPanelMacroCommand*>(mMacro->AddNewMacroCommand(Sound("Chime"), -1, -1));
    // Repeats and delay are stored on a command that is not IR, to show that the editor does not
    // display its repeats.
    plain->SetRepeats(5);
    plain->SetDelay(6);
    TIRStream stream;
    auto* ir = static_cast<TTouchPanelMacroCommand*>(
        mMacro->AddNewMacroCommand(mDoc->AddNewIRStream(&stream), -1, -1));
    ir->SetRepeats(4);
    mEditor->SetMacro(mMacro);

    Model().Select(Model().NodeOf(plain));
    // For a non-IR command the repeat field shows 0 and is disabled, even though 5 is stored.
    EXPECT_EQ(mEditor->edtRepeat->value(), 0);
    EXPECT_FALSE(mEditor->edtRepeat->isEnabled());
    EXPECT_EQ(mEditor->cmbDelay->currentText(), "500 ms");
    // A command selection hides the control-flow group.
    EXPECT_FALSE(mEditor->grpControlFlow->isVisibleTo(mEditor.get()));

    Model().Select(Model().NodeOf(ir));
    EXPECT_EQ(mEditor->edtRepeat->value(), 4);
    EXPECT_TRUE(mEditor->edtRepeat->isEnabled());
    // A change in the spin box is written to the selected item at once, with no separate apply
    // step.
    mEditor->edtRepeat->setValue(7);
    EXPECT_EQ(ir->GetRepeats(), 7);
}

TEST_F(MacroEditorTest, ZoneTestsOnlyForTheWebApp) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TTouchPanel>()> make;
        bool zones;
    };
    const Case cases[] = {
        {"web app", [] { return std::make_unique<TAmpWebApp>(); }, true},
        {"display keypad", [] { return std::make_unique<TPND>(); }, false},
        {"colour keypad", [] { return std::make_unique<TPNC_2_8>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseDocument(c.make());
        EXPECT_EQ(mEditor->ActionFor(miTestZone)->isVisible(), c.zones);
        EXPECT_EQ(mEditor->ActionFor(miTestNotZone)->isVisible(), c.zones);
        // The web app offers 96 zones; the other documents fill no zone entries and hide both
        // zone-test actions.
        EXPECT_EQ(mEditor->cmbZone->count(), c.zones ? 96 : 0);
    }
    // A zone test shows its zone; choosing another sets it.
    UseDocument(std::make_unique<TAmpWebApp>());
    mMacro = Macro("Zones");
    mEditor->SetMacro(mMacro);
    EXPECT_TRUE(mEditor->lblHelp->isVisibleTo(mEditor.get())); // only while the macro is empty
    // The action inserts a zone test into the empty macro and selects it, which hides the help
    // label.
    mEditor->ActionFor(miTestZone)->trigger();
    EXPECT_FALSE(mEditor->lblHelp->isVisibleTo(mEditor.get()));
    auto* item = qobject_cast<TTouchPanelMacroControlFlowItem*>(Model().SelectedItem());
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(mEditor->cmbZone->isVisibleTo(mEditor.get()));
    // A zone test shows the zone list in place of the flag list.
    EXPECT_FALSE(mEditor->cmbFlag->isVisibleTo(mEditor.get()));
    mEditor->cmbZone->setCurrentIndex(40);
    // The list index is the zone number: choosing index 40 sets zone 40.
    EXPECT_EQ(item->GetZone(), 40);
}

TEST_F(MacroEditorTest, PropertyFrameFollowsTheClassTheHostNames) {
    int done = 0;
    TestPropertyFrame::DoneCount = &done;
    const QMetaObject* named = &TestPropertyFrame::staticMetaObject;
    // The host names a frame class by its meta-object and gives a factory for it; a null class
    // means no frame at all for the selected item.
    mEditor->SetOnQueryMacroItemPropertyEditor([&](TTouchPanelStoredObject*, TMacroItemFrameClass& Class) {
        Class.Class = named;
        if (named == &TestPropertyFrame::staticMetaObject)
            Class.Create = [](QWidget* Owner) -> QFrame* { return new TestPropertyFrame(Owner); };
        else if (named)
            Class.Create = [](QWidget* Owner) -> QFrame* { return new OtherPropertyFrame(Owner); };
    });
    mMacro = Macro("Props");
    TTouchPanelSound* first = Sound("One");
    auto* a = mMacro->AddNewMacroCommand(first, -1, -1);
    auto* b = mMacro->AddNewMacroCommand(Sound("Two"), -1, -1);
    mEditor->SetMacro(mMacro);

    Model().Select(Model().NodeOf(a));
    // Selecting a command makes the editor create the named frame and call Init and SetCommand on
    // it.
    auto* frame = dynamic_cast<TestPropertyFrame*>(mEditor->PropertyEditor());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->mKeypad, mDoc.get());
    EXPECT_EQ(frame->mCommand, first);
    EXPECT_EQ(frame->parentWidget(), mEditor->grpCommand);
    const int grown = mEditor->grpCommand->height();
    // The command group grows by the frame's height over its base height of 70.
    EXPECT_EQ(grown, 70 + frame->height());

    Model().Select(Model().NodeOf(b));
    // Same class: the frame is kept and asked to show again, so ShowProperties was called twice
    // and Done not at all.
    EXPECT_EQ(mEditor->PropertyEditor(), frame); // the same class: reused
    EXPECT_EQ(frame->mShown, 2);

    named = &OtherPropertyFrame::staticMetaObject;
    Model().Select(Model().NodeOf(a));
    // A different class makes the editor call Done on the old frame once and create one of the
    // other class.
    EXPECT_EQ(done, 1);
    ASSERT_NE(mEditor->PropertyEditor(), nullptr);
    EXPECT_NE(mEditor->PropertyEditor(), frame);
    EXPECT_TRUE(dynamic_cast<OtherPropertyFrame*>(mEditor->PropertyEditor()));

    named = nullptr;
    Model().Select(Model().NodeOf(b));
    // With no class named, the OtherPropertyFrame also gets Done, no frame remains and the group
    // shrinks back to 70.
    EXPECT_EQ(done, 2);
    EXPECT_EQ(mEditor->PropertyEditor(), nullptr);
    EXPECT_EQ(mEditor->grpCommand->height(), 70);
    // Put back to null, so the static no longer points at this test's local.
    TestPropertyFrame::DoneCount = nullptr;
}

TEST_F(MacroEditorTest, MoveAndDeleteFollowTheSelectedItemsList) {
    TTouchPanelMacroIfThenElseItem* ite = BuildIfElseMacro();
    Model().Select(Model().NodeOf(mMacro->GetItem(0)));
    mEditor->UpdateActions();
    // The first item cannot move up; Ctrl+Up is the shortcut for moving up.
    EXPECT_FALSE(mEditor->ActionMoveUp()->isEnabled());
    EXPECT_TRUE(mEditor->ActionMoveDown()->isEnabled());
    EXPECT_EQ(mEditor->ActionMoveUp()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Up));
    // Moving A down takes it past the whole if-then-else item, both If and Else nodes, to index 1.
    mEditor->ActionMoveDown()->trigger();
    EXPECT_EQ(Tree(), "Test if flag is set 'Flag 1'[<if block>]|Else[B]|A|Exit macro");
    // B is alone in its else block.
    Model().Select(Model().NodeOf(ite->GetElseItem(0)));
    mEditor->UpdateActions();
    EXPECT_FALSE(mEditor->ActionMoveUp()->isEnabled());
    EXPECT_FALSE(mEditor->ActionMoveDown()->isEnabled());
}

TEST_F(MacroEditorTest, PopupOffersAddOnlyWhenTheHostManagesIt) {
    BuildIfElseMacro();
    // Without a handler the "Add" menu stays hidden, even with a point outside the tree.
    mEditor->PreparePopup(QPoint(-5, -5));
    EXPECT_FALSE(mEditor->mnuAdd->isVisible());
    TTouchPanelMacroItem* asked = nullptr;
    // The handler gets the menu and the selected item and adds an entry to it, after which the
    // menu shows.
    mEditor->SetOnManageAddMenuItem([&](QMenu* Menu, TTouchPanelMacroItem* Item) {
        asked = Item;
        Menu->addAction(QStringLiteral("Something"));
    });
    Model().Select(Model().NodeOf(mMacro->GetItem(0)));
    mEditor->PreparePopup(QPoint(-5, -5));
    EXPECT_TRUE(mEditor->mnuAdd->isVisible());
    EXPECT_EQ(asked, mMacro->GetItem(0));
}

TEST_F(MacroEditorTest, Screenshot) {
    TTouchPanelMacroIfThenElseItem* ite = BuildIfElseMacro();
    // The if-then-else item is selected before showing, so the screenshot includes its property
    // groups.
    Model().Select(Model().NodeOf(ite));
    mEditor->show();
    EXPECT_TRUE(testsupport::SaveScreenshot(mEditor.get(), QStringLiteral("macro_editor")));
}

} // namespace

#include "MacroEditorTests.moc"
