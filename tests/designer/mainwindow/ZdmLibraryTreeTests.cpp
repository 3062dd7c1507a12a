// The main window's command-library tree: nodes and lookup maps, lazy
// filling, refresh after library changes, sibling order, renaming, painted
// texts, drag and drop rules, and closing a library.
#include "designer/mainwindow/LibraryTree.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/widgets/ZDMDrag.h"
#include "panelkit/CommandWrappers.h"
#include "platform/DebugOutput.h"
#include "tests/designer/ZdmTestSupport.h"
#include "tests/support/WidgetSupport.h"

#include <QLineEdit>
#include <QLocale>
#include <QRandomGenerator>
#include <algorithm>
#include <memory>

using zdm::TDBTreeNode;
using zdm::TfrmMain;
using zdm::TLibrarySortKey;

// Stands in for the button keypad's key: the drop rule knows a key by its
// class name and its two macro properties.
class tKey : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(tKey)
    Q_PROPERTY(TIRMacro* IRMacro_ShortPress READ GetShortPressMacro)
    Q_PROPERTY(TIRMacro* IRMacro_LongPress READ GetLongPressMacro)
public:
    // The constructor gives each key two empty macros owned by the key. DropRules accepts a key
    // only when, across both macros, it holds exactly one IR stream: one short-press stream is
    // accepted, while one short and one long, or none, are rejected.
    explicit tKey(TZDMObject* Owner = nullptr)
        : TZDMObject(Owner), mShort(new TIRMacro(this)), mLong(new TIRMacro(this)) {}
    ~tKey() override {
        delete mShort;
        delete mLong;
    }
    TIRMacro* GetShortPressMacro() const { return mShort; }
    TIRMacro* GetLongPressMacro() const { return mLong; }

protected:
    // To an IR stream: the first short-press stream, as the keypad's key does.
    void AssignTo(QObject* Dest) const override {
        // qobject_cast gives null for any destination that is not an IR stream, so such
        // destinations are left as they are. A key with an empty short-press macro also copies
        // nothing, even if its long-press macro holds streams.
        auto* stream = qobject_cast<TIRStream*>(Dest);
        if (stream && mShort->GetCommandCount() > 0) stream->Assign(mShort->GetCommand(0));
    }

private:
    TIRMacro* mShort;
    TIRMacro* mLong;
};

namespace {

// A main window that counts refreshes and the loads of the command editor.
class TTreeMain : public zdmtest::TRecordingMain {
    Q_OBJECT
public:
    using TRecordingMain::TRecordingMain;
    // Counts each refresh and then still runs the base refresh, so the tree stays current while a
    // test checks that a batch of changes refreshes only once.
    void RefreshDBTree(TZDMObject* Sender) override {
        ++refreshes;
        TRecordingMain::RefreshDBTree(Sender);
    }
    // Replaces the base behaviour: it records the command instead of opening an editor, so tests
    // can compare the exact sequence of loads.
    void LoadCommandEditor(TCommandObject* Command) override { editorLoads << Command; }
    int refreshes = 0;
    QList<TCommandObject*> editorLoads;
};

// A library whose file is read-only.
class TReadOnlyIRDB : public TIRDB {
public:
    // Reads the library from the file like any TIRDB. Only IsReadOnly differs, and that is what
    // puts the library's nodes in the read-only map and makes them refuse renaming.
    explicit TReadOnlyIRDB(const QString& fileName) : TIRDB(fileName, false) {}
    bool IsReadOnly() const override { return true; }
};

// A command whose status cannot be read.
class TBrokenStream : public TIRStream {
public:
    using TIRStream::TIRStream;
    // Throws on every call. Painting a node for this command must therefore catch the error, and
    // the painting test expects the error logged as a debug line while painting continues.
    QString Status() const override { throw EUserError(QStringLiteral("no status")); }
};

// Creates the command through the model's factory, so the model holds and lists it. The
// static_cast relies on the factory returning an object of the class asked for. The default data
// "x" makes a non-empty command; an empty QByteArray gives the empty command that sorts last and
// counts as a warning.
TRS232Command* AddRS232(TModel* model, const QString& name, const QByteArray& data = "x") {
    auto* command = static_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
    command->SetName(name);
    command->SetData(data);
    return command;
}

// Reduces a comparison result to -1, 0 or 1, so tests check only its direction. For example, a
// comparator returning -7 and one returning -1 both give -1.
int Sign(int v) {
    return v < 0 ? -1 : v > 0 ? 1 : 0;
}

// Collects the first-column text of each direct child in display order, to check sibling order. A
// model not yet opened yields only its placeholder's text.
QStringList ChildTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

class ZdmLibraryTree : public ::testing::Test {
protected:
    // Each test gets a new main window. The scope member is built before SetUp runs. tree, user
    // and pub are pointers obtained from the window and must not be used after TearDown deletes
    // it.
    void SetUp() override {
        main = zdmtest::StartMain<TTreeMain>();
        tree = main->ctrlDBTree;
        user = main->GetUserDatabase();
        pub = main->GetPublicDatabase();
    }
    void TearDown() override { delete main; }

    // A make "Alpha" with models M1 (CH 1, CH 2) and M2 (POWER) in the user library.
    void BuildUserLibrary() {
        // The update scope makes all these additions one batch, so the window refreshes once when
        // the scope ends rather than after each change.
        TUpdateScope batch(user);
        alpha = user->AddNewMake();
        alpha->SetName(QStringLiteral("Alpha"));
        m1 = alpha->AddNewModel();
        m1->SetName(QStringLiteral("M1"));
        ch1 = AddRS232(m1, QStringLiteral("CH 1"));
        ch2 = AddRS232(m1, QStringLiteral("CH 2"));
        m2 = alpha->AddNewModel();
        m2->SetName(QStringLiteral("M2"));
        power = AddRS232(m2, QStringLiteral("POWER"));
    }
    // Gives null for an object whose node has not been built yet, such as a command of a model
    // that was never expanded.
    QTreeWidgetItem* Node(const TZDMObject* object) const { return main->FindTreeNode(object); }
    // Expanding a node fills its children on demand. An ASSERT inside this void helper returns
    // only from the helper, so the calling test goes on after a failure here.
    void Expand(const TZDMObject* object) {
        ASSERT_NE(Node(object), nullptr);
        Node(object)->setExpanded(true);
    }

    // Declared before the other members, so it is constructed before the window exists and
    // destroyed after TearDown. Its home directory supplies the library file used when closing a
    // read-only library.
    zdmtest::ShellScope scope;
    TTreeMain* main = nullptr;
    zdm::TDBTreeView* tree = nullptr;
    TIRDB* user = nullptr;
    TIRDB* pub = nullptr;
    TMake* alpha = nullptr;
    TModel *m1 = nullptr, *m2 = nullptr;
    TRS232Command *ch1 = nullptr, *ch2 = nullptr, *power = nullptr;
};

// For each row the test checks the node's text and image index, and that the node sits in exactly
// one of the two maps: the read-only map for public content and the writable map for user content.
TEST_F(ZdmLibraryTree, NodesTextsImagesAndMaps) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m1);
    // These commands are added after m1 is already expanded, so their nodes can come only from the
    // refresh that follows the change, not from the first fill.
    auto* ir = m1->AddNewCommandObject(TIRStream::StaticClass());
    ir->SetName(QStringLiteral("IR"));
    auto* ip = m1->AddNewCommandObject(TIPCommand::StaticClass());
    ip->SetName(QStringLiteral("IP"));
    Expand(m2);

    // The built-in make is found by name and must be the special make class. The first child of
    // its first group is itself a group of generated commands, which needs at least two commands
    // for the order check below to mean anything.
    TMake* tavex = pub->GetMakeByName(QStringLiteral("TAVEX"));
    auto* builtIn = qobject_cast<TTavexDorodavMake*>(tavex);
    ASSERT_NE(builtIn, nullptr);
    TTavexGroup* amplifier = builtIn->GetTavexCommandGroup(0);
    auto* allZones = qobject_cast<TTavexGroup*>(amplifier->GetChildObject(0));
    ASSERT_NE(allZones, nullptr);
    ASSERT_GT(allZones->GetCommandCount(), 1);

    struct Row {
        const TZDMObject* object;
        QString text;
        int image;
        bool readOnly;
    } rows[] = {
        {pub, QStringLiteral("Public"), 43, true},
        {user, QStringLiteral("User"), 43, false},
        {tavex, QStringLiteral("TAVEX"), 40, true},
        {amplifier, QStringLiteral("Amplifier"), 40, true},
        {allZones->GetCommand(0), allZones->GetCommand(0)->GetName(), 38, true},
        {alpha, QStringLiteral("Alpha"), 40, false},
        {m1, QStringLiteral("M1"), 42, false},
        {ch1, QStringLiteral("CH 1"), 39, false},
        {ir, QStringLiteral("IR"), 38, false},
        {ip, QStringLiteral("IP"), 46, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        QTreeWidgetItem* node = Node(row.object);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(0), row.text);
        EXPECT_EQ(node->data(0, zdm::ImageIndexRole).toInt(), row.image);
        // Picks the map the row belongs in and checks that the map points from the object to the
        // very node found by lookup.
        EXPECT_EQ((row.readOnly ? main->ReadOnlyTreeNodes() : main->TreeNodes()).value(row.object), node);
        EXPECT_EQ(main->TreeNodes().contains(row.object), !row.readOnly);
        EXPECT_EQ(main->ReadOnlyTreeNodes().contains(row.object), row.readOnly);
    }
    // The built-in make comes first; its generated codes keep their order.
    QTreeWidgetItem* pubNode = Node(pub);
    EXPECT_EQ(pubNode->child(0)->text(0), QStringLiteral("TAVEX"));
    QStringList stored;
    for (int i = 0; i < allZones->GetCommandCount(); ++i)
        stored << allZones->GetCommand(i)->GetName();
    EXPECT_EQ(ChildTexts(Node(allZones)), stored);
    // Lookups: helpers walk up to the library, make and model.
    QTreeWidgetItem* chNode = Node(ch1);
    EXPECT_EQ(TfrmMain::GetNodeDatabase(chNode), user);
    EXPECT_EQ(TfrmMain::GetNodeMake(chNode), alpha);
    EXPECT_EQ(TfrmMain::GetNodeModel(chNode), m1);
    EXPECT_EQ(TfrmMain::GetNodeCommand(chNode), ch1);
    // A lookup gives null when the node is above the level asked for: a model node has no command,
    // and a make node has no model.
    EXPECT_EQ(TfrmMain::GetNodeCommand(Node(m1)), nullptr);
    EXPECT_EQ(TfrmMain::GetNodeModel(Node(alpha)), nullptr);
    // Asking for a node for an object that is already shown is expected to return false rather
    // than make a second node.
    EXPECT_FALSE(main->AddTreeNode(ch1, false));
}

// A model created after its make is open gets one placeholder child, so the tree shows an
// expander. Opening the model finds no commands and leaves it with no children.
TEST_F(ZdmLibraryTree, NewModelShowsExpanderAndExpandsToNothing) {
    BuildUserLibrary();
    Expand(alpha);
    TModel* fresh = nullptr;
    {
        TUpdateScope action(user);
        fresh = alpha->AddNewModel();
    }
    QTreeWidgetItem* node = Node(fresh);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->childCount(), 1);
    EXPECT_TRUE(TDBTreeNode::IsPlaceholder(node->child(0)));
    EXPECT_EQ(node->child(0)->text(0), QStringLiteral("loading..."));
    // Unlike real nodes, which carry the image index of their kind, the placeholder carries -1.
    EXPECT_EQ(node->child(0)->data(0, zdm::ImageIndexRole).toInt(), -1);
    node->setExpanded(true);
    EXPECT_EQ(node->childCount(), 0);
    // An unexpanded make holds only its placeholder: its models get nodes when it opens.
    EXPECT_EQ(Node(m1)->childCount(), 1);
    // m1 was never opened in this test, so it holds only its placeholder and none of its commands
    // has a node.
    EXPECT_EQ(Node(ch1), nullptr);
}

TEST_F(ZdmLibraryTree, RenamingAndWhatCannotBeRenamedOrCollapsed) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m1);
    // In place through the tree's editor; a refresh while editing ends the edit and keeps the text.
    QTreeWidgetItem* chNode = Node(ch1);
    // The command node must be current before editItem, as a rename in place in the tree would do.
    tree->setCurrentItem(chNode);
    tree->editItem(chNode, 0);
    ASSERT_TRUE(tree->IsEditing());
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // The padding shows that committing the edit trims leading and trailing spaces: "  Volume up "
    // is stored and shown as "Volume up".
    editor->setText(QStringLiteral("  Volume up "));
    // A refresh while the editor is open must commit the typed text before the nodes are rebuilt,
    // not throw it away.
    main->RefreshDBTree(nullptr);
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(ch1->GetName(), QStringLiteral("Volume up"));
    EXPECT_EQ(Node(ch1)->text(0), QStringLiteral("Volume up"));
    // A rename in the library shows on the next refresh.
    ch2->SetName(QStringLiteral("Mute"));
    // The rename is made on the library object, with no explicit refresh call. The next check
    // shows the siblings re-sorted, with "Mute" now before "Volume up".
    EXPECT_EQ(Node(ch2)->text(0), QStringLiteral("Mute"));
    EXPECT_EQ(ChildTexts(Node(m1)), (QStringList{QStringLiteral("Mute"), QStringLiteral("Volume up")}));

    TTavexGroup* group = qobject_cast<TTavexDorodavMake*>(pub->GetMake(0))->GetTavexCommandGroup(0);
    // Libraries, the built-in make and its command group are fixed: the editing hook refuses them,
    // their nodes lack the editable flag, and editItem opens no editor.
    const TZDMObject* fixed[] = {pub, pub->GetMake(0), group, user};
    for (const TZDMObject* object : fixed) {
        SCOPED_TRACE(object->GetName().toStdString());
        QTreeWidgetItem* node = Node(object);
        EXPECT_FALSE(main->ctrlDBTreeEditing(node));
        EXPECT_FALSE(node->flags() & Qt::ItemIsEditable);
        tree->editItem(node, 0);
        EXPECT_FALSE(tree->IsEditing());
    }
    // A model in the user library, by contrast, may be renamed.
    EXPECT_TRUE(main->ctrlDBTreeEditing(Node(m1)));
    // Libraries stay open; other nodes collapse.
    for (TIRDB* db : {pub, user}) {
        // Collapsing a library node is undone, so the node still reads as expanded.
        Node(db)->setExpanded(false);
        EXPECT_TRUE(Node(db)->isExpanded());
    }
    Node(alpha)->setExpanded(false);
    EXPECT_FALSE(Node(alpha)->isExpanded());
}

// Removing an expanded model must remove its node and its commands' nodes and drop all three from
// the writable map. The following refresh must not try to remove them a second time.
TEST_F(ZdmLibraryTree, DeletingAModelRemovesItsFilledNodeOnce) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m1);
    ASSERT_NE(Node(ch1), nullptr);
    const TZDMObject* gone[] = {m1, ch1, ch2};
    alpha->DeleteChild(m1);
    for (const TZDMObject* object : gone) {
        EXPECT_EQ(Node(object), nullptr);
        EXPECT_FALSE(main->TreeNodes().contains(object));
    }
    EXPECT_EQ(ChildTexts(Node(alpha)), QStringList{QStringLiteral("M2")});
    // Later refreshes find nothing left to delete.
    main->RefreshDBTree(nullptr);
    EXPECT_EQ(ChildTexts(Node(alpha)), QStringList{QStringLiteral("M2")});
}

TEST_F(ZdmLibraryTree, DragStartTakesTheParentOfSelectedChildren) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m1);
    Expand(m2);
    // One node: its object.
    tree->setCurrentItem(Node(ch1));
    // The returned mime data belongs to the caller, hence the unique_ptr. A single current node
    // produces a single-object drag.
    std::unique_ptr<QMimeData> one(main->ctrlDBTreeStartDrag());
    auto* single = qobject_cast<TZDMDragObject*>(one.get());
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->ZDMObject(), ch1);
    // A model with some of its commands, and a command of another model.
    tree->clearSelection();
    // The selection is m1 together with two of its commands, plus power from m2, which is not
    // selected.
    for (const TZDMObject* object :
         {static_cast<const TZDMObject*>(ch1), static_cast<const TZDMObject*>(m1),
          static_cast<const TZDMObject*>(ch2), static_cast<const TZDMObject*>(power)})
        Node(object)->setSelected(true);
    std::unique_ptr<QMimeData> many(main->ctrlDBTreeStartDrag());
    auto* list = qobject_cast<TZDMDragList*>(many.get());
    ASSERT_NE(list, nullptr);
    QList<TZDMObject*> dragged;
    for (int i = 0; i < list->ZDMObjects()->Count(); ++i)
        dragged << list->ZDMObjects()->Get(i);
    // ch1 and ch2 are left out because their model m1 is selected. power stays because its model
    // is not selected. The expected order is power, then m1.
    EXPECT_EQ(dragged, (QList<TZDMObject*>{power, m1}));
    // The list must not own its entries, since the dragged objects still belong to the library.
    EXPECT_FALSE(list->ZDMObjects()->OwnsObjects());
}

// A node keeps its image index and icon itself: they read back, changes
// reach a view showing the node, a copy keeps them, and other columns and
// decorations of other kinds stay the item's own.
TEST(ZdmLibraryTreeNode, ImageIndexAndIconReadBackNotifyAndCopy) {
    // Two columns let the test check that the image index is kept per column.
    QTreeWidget tree;
    tree.setColumnCount(2);
    auto* node = new TDBTreeNode;
    // A new node has no image index at all, not a default value.
    EXPECT_FALSE(node->data(0, zdm::ImageIndexRole).isValid());
    tree.addTopLevelItem(node);
    int changes = 0;
    // Counts itemChanged only for this node. setText, setData and setIcon are each expected to
    // notify once, giving 3.
    QObject::connect(&tree, &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item) { changes += item == node; });
    QPixmap red(4, 4);
    red.fill(Qt::red);
    node->setText(0, QStringLiteral("CH 1"));
    node->setData(0, zdm::ImageIndexRole, zdm::ImageRS232Command);
    node->setIcon(0, QIcon(red));
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(node->data(0, zdm::ImageIndexRole).toInt(), zdm::ImageRS232Command);
    // Reading through the view's model checks that the view sees the same value as the item.
    EXPECT_EQ(tree.model()->data(tree.model()->index(0, 0), zdm::ImageIndexRole).toInt(), zdm::ImageRS232Command);
    EXPECT_EQ(node->icon(0).pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::red));
    // Setting column 1 must not disturb column 0's value, checked on the next lines.
    node->setData(1, zdm::ImageIndexRole, 7);
    EXPECT_EQ(node->data(1, zdm::ImageIndexRole).toInt(), 7);
    EXPECT_EQ(node->data(0, zdm::ImageIndexRole).toInt(), zdm::ImageRS232Command);

    // The clone must carry the text, both columns' image indices and the icon.
    std::unique_ptr<QTreeWidgetItem> copy(node->clone());
    EXPECT_EQ(copy->text(0), QStringLiteral("CH 1"));
    EXPECT_EQ(copy->data(0, zdm::ImageIndexRole).toInt(), zdm::ImageRS232Command);
    EXPECT_EQ(copy->data(1, zdm::ImageIndexRole).toInt(), 7);
    EXPECT_EQ(copy->icon(0).pixmap(4, 4).toImage().pixelColor(1, 1), QColor(Qt::red));

    // A colour as decoration replaces the icon; no icon leaves none.
    node->setData(0, Qt::DecorationRole, QColor(Qt::blue));
    // A colour set directly as decoration reads back as that colour.
    EXPECT_EQ(node->data(0, Qt::DecorationRole).value<QColor>(), QColor(Qt::blue));
    node->setIcon(0, QIcon(red));
    // A later setIcon replaces the colour, and the decoration reads back as a QIcon.
    EXPECT_EQ(node->data(0, Qt::DecorationRole).metaType(), QMetaType::fromType<QIcon>());
    node->setIcon(0, QIcon());
    EXPECT_TRUE(node->icon(0).isNull());
    // Clearing the icon leaves no colour behind either.
    EXPECT_FALSE(node->data(0, Qt::DecorationRole).value<QColor>().isValid());
    // The placeholder carries -1 even when it is not in any tree.
    const std::unique_ptr<TDBTreeNode> placeholder(TDBTreeNode::NewPlaceholder());
    EXPECT_EQ(placeholder->data(0, zdm::ImageIndexRole).toInt(), -1);
}

// Keys are built by position. cmd sets the second field and optionally the empty flag, node leaves
// both false, and generated also sets the first field. The cases expect: numbers compared by
// value, so CH 2 sorts before CH 10; no difference between cases; the built-in make's name ahead
// of other names, even one that starts with a digit; empty commands last; digit runs longer than
// any integer type still compared correctly; leading zeros ignored, so 007 sorts before 8; and a
// generated key tying with anything.
TEST(ZdmLibraryTreeOrder, ComparatorCases) {
    const auto cmd = [](const char* text, bool empty = false) {
        return TLibrarySortKey{false, true, empty, QString::fromUtf8(text), nullptr};
    };
    const auto node = [](const char* text) {
        return TLibrarySortKey{false, false, false, QString::fromUtf8(text), nullptr};
    };
    const TLibrarySortKey generated{true, true, false, QStringLiteral("Standby"), nullptr};
    struct Case {
        TLibrarySortKey a, b;
        int expected;
    } cases[] = {
        {cmd("CH 2"), cmd("CH 10"), -1},
        {cmd("1 ON"), cmd("10 ON"), -1},
        {cmd("ch 2"), cmd("CH 2"), 0},
        {node("TAVEX"), node("ACME"), -1},
        {node("Tavex"), node("1"), -1},
        {cmd("ZZZ"), cmd("AAA", true), -1},
        {cmd("AAA", true), cmd("BBB", true), -1},
        {node("AAA"), node("BBB"), -1},
        {cmd("INPUT 123456789012345678901234567890"), cmd("INPUT 123456789012345678901234567891"), -1},
        {cmd("INPUT 99999999999999999999999"), cmd("INPUT 100000000000000000000000"), -1},
        {cmd("A 007"), cmd("A 8"), -1},
        {generated, cmd("AAA"), 0},
        {generated, generated, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a.Text + QStringLiteral(" / ") + c.b.Text).toStdString());
        // Each case is checked in both directions, so a comparator that is not antisymmetric fails
        // here.
        EXPECT_EQ(Sign(zdm::CompareLibraryNodes(c.a, c.b)), c.expected);
        EXPECT_EQ(Sign(zdm::CompareLibraryNodes(c.b, c.a)), -c.expected);
    }
}

TEST(ZdmLibraryTreeOrder, RandomNamesSortTheSameFromAnyStart) {
    // The fixed seed makes each run build the same 200 names.
    QRandomGenerator random(4711);
    // The empty word, "-" and " " give names with no letters. Digits up to 1199 and zero-padded
    // runs test the number comparison.
    const char* words[] = {"CH", "ch", "Vol", "INPUT", "A", "AZ", "AAZ", "AB", "", "-", " "};
    std::vector<TLibrarySortKey> keys;
    for (int i = 0; i < 200; ++i) {
        QString text;
        const int parts = int(random.bounded(1, 4));
        for (int p = 0; p < parts; ++p) {
            text += QString::fromLatin1(words[random.bounded(int(std::size(words)))]);
            if (random.bounded(2)) text += QString::number(random.bounded(0, 1200));
            if (random.bounded(4) == 0)
                text += QStringLiteral("0000000000000000000000000%1").arg(random.bounded(9));
        }
        // About one name in ten is marked empty, to mix the rule that empties sort last into the
        // check.
        keys.push_back(TLibrarySortKey{false, true, random.bounded(10) == 0, text, nullptr});
    }
    for (const auto& a : keys) {
        // Each key must equal itself, and every pair must compare with opposite signs in the two
        // directions.
        EXPECT_EQ(zdm::CompareLibraryNodes(a, a), 0);
        for (const auto& b : keys)
            ASSERT_EQ(Sign(zdm::CompareLibraryNodes(a, b)), -Sign(zdm::CompareLibraryNodes(b, a)))
                << a.Text.toStdString() << " / " << b.Text.toStdString();
    }
    const auto less = [](const TLibrarySortKey& a, const TLibrarySortKey& b) {
        return zdm::CompareLibraryNodes(a, b) < 0;
    };
    const auto texts = [](const std::vector<TLibrarySortKey>& v) {
        QStringList t;
        for (const auto& k : v)
            t << QLocale().toUpper(k.Text) + (k.Empty ? QStringLiteral("/empty") : QString());
        return t.join(QLatin1Char('|')).toStdString();
    };
    std::vector<TLibrarySortKey> first = keys;
    std::stable_sort(first.begin(), first.end(), less);
    // Every pair is checked, not just neighbours, so a comparator that is not transitive is caught
    // even when adjacent pairs look ordered.
    for (size_t i = 0; i + 1 < first.size(); ++i)
        for (size_t j = i + 1; j < first.size(); ++j)
            ASSERT_LE(zdm::CompareLibraryNodes(first[i], first[j]), 0) << i << " " << j;
    for (int round = 0; round < 5; ++round) {
        std::vector<TLibrarySortKey> other = keys;
        // Reuses the seeded generator, so the shuffled orders are the same on every run. Each must
        // sort to the same sequence as the first sort.
        std::shuffle(other.begin(), other.end(), random);
        std::stable_sort(other.begin(), other.end(), less);
        EXPECT_EQ(texts(other), texts(first));
    }
}

// The expected order puts names starting with digits first, orders numbers by value, and puts the
// empty "AAA" last even though it would come first alphabetically.
TEST_F(ZdmLibraryTree, ModelChildrenSortByTheOrderAndEmptiesLast) {
    TModel* model = nullptr;
    {
        TUpdateScope batch(user);
        TMake* make = user->AddNewMake();
        make->SetName(QStringLiteral("Beta"));
        model = make->AddNewModel();
        for (const char* name : {"CH 10", "CH 2", "10 ON", "1 ON", "CH 1"})
            AddRS232(model, QString::fromLatin1(name));
        AddRS232(model, QStringLiteral("AAA"), QByteArray());
    }
    // The model's owner is its make, which must be open before the model's node exists.
    Expand(model->Owner());
    Expand(model);
    EXPECT_EQ(ChildTexts(Node(model)),
              (QStringList{QStringLiteral("1 ON"), QStringLiteral("10 ON"), QStringLiteral("CH 1"),
                           QStringLiteral("CH 2"), QStringLiteral("CH 10"), QStringLiteral("AAA")}));
}

// The table expects these rules. A command is accepted only on another model or on a command of
// one. A make is accepted only into a library other than its own. A model is accepted only into
// another make. A key is accepted on a model only with exactly one IR stream. Read-only targets,
// placeholders, null targets, null objects and libraries as objects are refused.
TEST_F(ZdmLibraryTree, DropRules) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m1);
    Expand(m2);
    TMake* beta = nullptr;
    {
        TUpdateScope batch(user);
        beta = user->AddNewMake();
        beta->SetName(QStringLiteral("Beta"));
    }
    tKey oneStream, twoStreams, none;
    oneStream.GetShortPressMacro()->AddNewCommandObject(TIRStream::StaticClass());
    twoStreams.GetShortPressMacro()->AddNewCommandObject(TIRStream::StaticClass());
    twoStreams.GetLongPressMacro()->AddNewCommandObject(TIRStream::StaticClass());
    // A wrapper holding ch1 is expected to be accepted on m1, although ch1 itself is refused on
    // its own model.
    TTouchPanelRS232Command wrapper;
    wrapper.SetCommand(ch1);
    QTreeWidgetItem* placeholder = nullptr;
    {
        // Beta is opened after the model is added, so the model's node holds only its placeholder,
        // which serves as a target.
        TModel* unopened = beta->AddNewModel();
        unopened->SetName(QStringLiteral("Closed"));
        Expand(beta);
        placeholder = Node(unopened)->child(0);
    }
    TTavexGroup* group = qobject_cast<TTavexDorodavMake*>(pub->GetMake(0))->GetTavexCommandGroup(0);

    struct Case {
        const char* what;
        QTreeWidgetItem* target;
        TZDMObject* object;
        bool accepted;
    } cases[] = {
        {"command on its own model", Node(m1), ch1, false},
        {"command on a sibling in its model", Node(ch2), ch1, false},
        {"command on a command of another model", Node(power), ch1, true},
        {"command on another model", Node(m2), ch1, true},
        {"command on a make", Node(alpha), ch1, false},
        {"make into its own library", Node(user), alpha, false},
        {"built-in make into the user library", Node(user), pub->GetMake(0), true},
        {"make onto a model of its library", Node(m1), alpha, false},
        {"model into another make", Node(beta), m1, true},
        {"model into its own make", Node(alpha), m1, false},
        {"model into a library", Node(user), m1, false},
        {"key with one IR stream", Node(m2), &oneStream, true},
        {"key with two IR streams", Node(m2), &twoStreams, false},
        {"key with none", Node(m2), &none, false},
        {"key on a make", Node(alpha), &oneStream, false},
        {"wrapper: its command", Node(m1), &wrapper, true},
        {"wrapper on a library", Node(user), &wrapper, false},
        {"read-only target", Node(group), ch1, false},
        {"read-only library", Node(pub), alpha, false},
        {"placeholder", placeholder, ch1, false},
        {"no target", nullptr, ch1, false},
        {"no object", Node(m2), nullptr, false},
        {"library", Node(user), pub, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(main->CanDropOnNode(c.target, c.object), c.accepted);
    }
}

TEST_F(ZdmLibraryTree, DropCopiesOntoTheTarget) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m2);
    // A command on a command node of another model: a copy in that model, selected.
    tree->SetDropTarget(Node(power));
    // The drop goes to the tree's drop target, set just above. The copy lands in m2 at index 1, m1
    // keeps both commands, and the copy is selected without editing because it already has a name.
    main->DropLibraryObject(ch1, false);
    ASSERT_EQ(m2->GetCommandCount(), 2);
    TCommandObject* copy = m2->GetCommand(1);
    EXPECT_NE(copy, ch1);
    EXPECT_EQ(copy->GetName(), QStringLiteral("CH 1"));
    EXPECT_EQ(m1->GetCommandCount(), 2);
    EXPECT_EQ(tree->currentItem(), Node(copy));
    EXPECT_FALSE(tree->IsEditing());
    // A key: its one IR stream.
    tKey key;
    key.GetShortPressMacro()
        ->AddNewCommandObject(TIRStream::StaticClass())
        ->SetName(QStringLiteral("Learnt"));
    // The drop target is still power's node, so the key's single stream is copied into m2 under
    // the stream's name.
    main->DropLibraryObject(&key, true);
    ASSERT_EQ(m2->GetCommandCount(), 3);
    EXPECT_TRUE(qobject_cast<TIRStream*>(m2->GetCommand(2)));
    EXPECT_EQ(m2->GetCommand(2)->GetName(), QStringLiteral("Learnt"));
    // An unnamed model into another make: selected and its name edited.
    TModel* unnamed = nullptr;
    TMake* beta = nullptr;
    {
        TUpdateScope action(user);
        unnamed = alpha->AddNewModel();
        beta = user->AddNewMake();
        beta->SetName(QStringLiteral("Beta"));
    }
    tree->SetDropTarget(Node(beta));
    // The model has no name, so after the drop its new node is selected and its name editor opens.
    main->DropLibraryObject(unnamed, false);
    ASSERT_EQ(beta->GetModelCount(), 1);
    EXPECT_EQ(tree->currentItem(), Node(beta->GetModel(0)));
    EXPECT_TRUE(tree->IsEditing());
}

// Hovering over a node that accepts the drop sets it as the drop target and starts a one-second
// timer; when the timer fires, the node expands. The public library refuses the built-in make,
// which comes from it.
TEST_F(ZdmLibraryTree, DragOverHoverOpensTheNode) {
    BuildUserLibrary();
    tree->resize(300, 400);
    tree->scrollToItem(Node(alpha));
    TZDMDragObject drag(tree);
    drag.SetZDMObject(pub->GetMake(0));
    const QPoint onPublic = tree->visualItemRect(Node(pub)).center();
    EXPECT_FALSE(main->ctrlDBTreeDragOver(&drag, onPublic, zdm::TDragState::Move));
    const QPoint onAlpha = tree->visualItemRect(Node(alpha)).center();
    EXPECT_TRUE(main->ctrlDBTreeDragOver(&drag, onAlpha, zdm::TDragState::Move));
    EXPECT_EQ(tree->DropTarget(), Node(alpha));
    EXPECT_TRUE(main->DragTimer->isActive());
    EXPECT_EQ(main->DragTimer->interval(), 1000);
    // Calls the timer's slot directly instead of waiting a second. The slot must stop the timer
    // and expand the target.
    main->DragTimerTimer();
    EXPECT_FALSE(main->DragTimer->isActive());
    EXPECT_TRUE(Node(alpha)->isExpanded());
    const QPoint onUser = tree->visualItemRect(Node(user)).center();
    EXPECT_TRUE(main->ctrlDBTreeDragOver(&drag, onUser, zdm::TDragState::Move));
    // A leave event carries no data and no position, yet it must stop a pending expand.
    main->ctrlDBTreeDragOver(nullptr, QPoint(), zdm::TDragState::Leave);
    EXPECT_FALSE(main->DragTimer->isActive());
}

TEST_F(ZdmLibraryTree, OneRefreshPerBatchAndEditorReloadOfTheSelectedCommand) {
    BuildUserLibrary();
    Expand(alpha);
    Expand(m1);
    // Resets the count after the setup's own batch, so only the next scope is counted.
    main->refreshes = 0;
    {
        TUpdateScope batch(user);
        ch1->SetName(QStringLiteral("A"));
        ch2->SetName(QStringLiteral("B"));
        AddRS232(m1, QStringLiteral("C"));
    }
    EXPECT_EQ(main->refreshes, 1);
    EXPECT_EQ(ChildTexts(Node(m1)).size(), 3);

    // Selecting a command loads it into the editor once. Later, a change to an unselected command
    // must not reload the editor, a change to the selected command must reload it, and selecting a
    // model must load nothing.
    tree->setCurrentItem(Node(ch1));
    EXPECT_EQ(main->editorLoads, QList<TCommandObject*>{ch1});
    main->editorLoads.clear();
    ch2->SetName(QStringLiteral("Not selected"));
    EXPECT_TRUE(main->editorLoads.isEmpty());
    ch1->SetData("changed");
    EXPECT_EQ(main->editorLoads, QList<TCommandObject*>{ch1});
    tree->setCurrentItem(Node(m1));
    EXPECT_EQ(main->editorLoads.size(), 1);
}

TEST_F(ZdmLibraryTree, ClosingAReadOnlyLibraryRemovesAllItsNodes) {
    // Writes a library with one make, model and two commands to a file in the scope's home. The
    // source is destroyed at the end of the block, before the file is opened again as read-only.
    const QString path = scope.home.filePath(QStringLiteral("Shared.zdmdb"));
    {
        TIRDB source(path, false);
        TMake* make = source.AddNewMake();
        make->SetName(QStringLiteral("Gamma"));
        TModel* model = make->AddNewModel();
        model->SetName(QStringLiteral("G1"));
        AddRS232(model, QStringLiteral("ON"));
        AddRS232(model, QStringLiteral("OFF"));
        source.Save();
    }
    // Map keys are saved before the library is added, so that after closing, both maps can be
    // compared with what they held before.
    const auto writable = main->TreeNodes().keys();
    const auto readOnly = main->ReadOnlyTreeNodes().keys();
    auto* shared = new TReadOnlyIRDB(path);
    main->AddDatabase(shared);
    TMake* gamma = shared->GetMake(0);
    Expand(gamma);
    Expand(gamma->GetModel(0));
    ASSERT_EQ(Node(gamma->GetModel(0))->childCount(), 2);
    EXPECT_TRUE(main->ReadOnlyTreeNodes().contains(gamma->GetModel(0)->GetCommand(0)));
    EXPECT_FALSE(main->ctrlDBTreeEditing(Node(gamma)));
    // Making one of its commands current before closing covers closing while a node of the library
    // is current.
    tree->setCurrentItem(Node(gamma->GetModel(0)->GetCommand(0)));

    main->CloseDatabase(shared);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_NE(tree->topLevelItem(i)->text(0), QStringLiteral("Shared"));
    // Only the public and user libraries remain at the top level.
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    // Keys are sorted so that the comparison does not depend on the order in which the maps return
    // them.
    auto sorted = [](QList<const TZDMObject*> keys) {
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    EXPECT_EQ(sorted(main->TreeNodes().keys()), sorted(writable));
    EXPECT_EQ(sorted(main->ReadOnlyTreeNodes().keys()), sorted(readOnly));
    // Later refreshes and painting touch nothing of the freed library.
    BuildUserLibrary();
    EXPECT_FALSE(tree->grab().isNull());
}

TEST(ZdmLibraryTreeTexts, SummaryAndStatus) {
    struct Case {
        int warnings;
        bool differ;
        const char* text;
    } cases[] = {
        {0, false, ""},
        {0, true, "Formats differ"},
        {1, false, "1 warning"},
        {3, false, "3 warnings"},
        {1, true, "1 warning and formats differ"},
        {12, true, "12 warnings and formats differ"},
    };
    // Warnings are counted with singular and plural forms. When joined to a warning count, the
    // format part is lowercased after "and".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(zdm::ModelSummaryText(c.warnings, c.differ), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(zdm::CommandStatusText(QStringLiteral("OK"), true), QStringLiteral("OK"));
    // A false flag appends "(no class)" to the status.
    EXPECT_EQ(zdm::CommandStatusText(QStringLiteral("Undefined"), false),
              QStringLiteral("Undefined (no class)"));

    // The model's figures: an empty command warns; each kind against its first command.
    struct Model {
        const char* what;
        std::function<void(TModel&)> fill;
        int warnings;
        bool differ;
    } models[] = {
        {"same formats", [](TModel& m) { AddRS232(&m, "A"), AddRS232(&m, "B"); }, 0, false},
        {"one empty", [](TModel& m) { AddRS232(&m, "A"), AddRS232(&m, "B", QByteArray()); }, 1, false},
        {"baud rates differ",
         [](TModel& m) {
             AddRS232(&m, "A");
             AddRS232(&m, "B")->SetBaudRate(19200);
         },
         0, true},
        {"parity differs and two empty",
         [](TModel& m) {
             AddRS232(&m, "A", QByteArray());
             // Both commands are empty, giving two warnings, and the second one's parity differs
             // from the first's.
             AddRS232(&m, "B", QByteArray())->SetParity(parity_even);
         },
         2, true},
        {"ports differ",
         [](TModel& m) {
             auto* a = static_cast<TIPCommand*>(m.AddNewCommandObject(TIPCommand::StaticClass()));
             auto* b = static_cast<TIPCommand*>(m.AddNewCommandObject(TIPCommand::StaticClass()));
             a->SetData("x"), b->SetData("y");
             // The data differs too, but only the port is expected to make the formats count as
             // different.
             b->SetPort(80);
         },
         0, true},
    };
    for (const Model& c : models) {
        SCOPED_TRACE(c.what);
        // A model outside any library; SummariseModel needs only its commands.
        TModel model;
        c.fill(model);
        const zdm::TModelSummary summary = zdm::SummariseModel(&model);
        EXPECT_EQ(summary.Warnings, c.warnings);
        EXPECT_EQ(summary.FormatsDiffer, c.differ);
    }
}

TEST_F(ZdmLibraryTree, PaintingGoesOnAfterAnErrorAndScreenshot) {
    BuildUserLibrary();
    AddRS232(m1, QStringLiteral("Empty"), QByteArray());
    m1->AddCommandObject(new TBrokenStream(m1))->SetName(QStringLiteral("Broken"));
    m2->AddCommandObject(new TIPCommand(m2))->SetName(QStringLiteral("Web"));
    Expand(alpha);
    Expand(m1);
    Expand(m2);
    Expand(pub->GetMake(0));
    // The public library's second make is collapsed, so the screenshot also shows a closed make.
    Node(pub->GetMake(1))->setExpanded(false);
    QStringList lines;
    // The sink captures lines by reference. It is reset before the checks, so nothing writes into
    // lines after it goes out of scope.
    platform::SetDebugSink([&](const QString& line) { lines << line; });
    main->resize(900, 900);
    tree->scrollToItem(Node(m1));
    const bool saved = testsupport::SaveScreenshot(main, QStringLiteral("zdm_library_tree"));
    platform::SetDebugSink({});
    EXPECT_TRUE(saved);
    // The logged line names the exception class, the painting method and the message, and it shows
    // that painting went on to produce the screenshot.
    EXPECT_TRUE(
        lines.contains(QStringLiteral("EUserError in TfrmMain.ctrlDBTreeAdvancedCustomDrawItem: no status")))
        << lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace

#include "ZdmLibraryTreeTests.moc"
