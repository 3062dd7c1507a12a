// The display-keypad designer's page tree on the panel package: its shape
// with nested linked pages and cycles of links, the incremental refresh,
// selection and frames, moving and placing objects, the drop menu on bus
// commands, the "Add" menu and its handlers, deleting at a node, and drops
// from another window.
#include "designer/macroeditor/MacroEditor.h"
#include "designer/displaykeypad/PNDPageTree.h"
#include "model/Exceptions.h"
#include "model/IRStream.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelMacros.h"
#include "platform/MessageBox.h"
#include "tests/designer/displaykeypad/PNDTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QTest>
#include <algorithm>

using namespace pndtest;
using webapptest::DragOf;
using zdm::TfrmPNDDesigner;
using zdm::TPageItemNode;

namespace {

// Compared with each registered class's GUID. It must equal the ClassGUID string of
// TMediaPlayerTestApplet below.
const QUuid MediaPlayerGUID(QStringLiteral("{0178A03F-5267-4BB6-B76D-F27CE4B563B4}"));

// A display-keypad applet with the media player's class GUID.
class TMediaPlayerTestApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{0178A03F-5267-4BB6-B76D-F27CE4B563B4}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TMediaPlayerTestApplet)
public:
    // The display name is the caption the link question must use, and the settings info is the
    // information text expected after a new applet is made.
    static QString ClassDisplayName() { return QStringLiteral("Tavex Media Player"); }
    static QString ClassSettingsInfo() { return QStringLiteral("Start the media server first."); }
    using TPNDApplet::TPNDApplet;
    uint8_t GetRouterPortTypes() const override { return 1; }
};

// Scans the registered classes by GUID, so a registration made by any earlier test in the same
// process counts. A null class list counts as not registered.
bool MediaPlayerRegistered() {
    if (const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses())
        for (TZDMObjectClass c : *classes)
            if (c->GetClassGUID() == MediaPlayerGUID) return true;
    return false;
}

// Registers at most once per process, since registrations persist across tests.
void RegisterMediaPlayer() {
    if (!MediaPlayerRegistered()) RegisterZDMObjectClass<TMediaPlayerTestApplet>();
}

// The node texts below Parent (the top level for none), two spaces per level.
QStringList Dump(QTreeWidget* Tree, QTreeWidgetItem* Parent = nullptr, int Depth = 0) {
    // Preorder walk: each node's text, indented two spaces per level, followed by its children's
    // lines. For example, top node "A" with child "B" and grandchild "C" yields "A", "  B", "
    // C".
    QStringList lines;
    const int count = Parent ? Parent->childCount() : Tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* node = Parent ? Parent->child(i) : Tree->topLevelItem(i);
        lines << QString(Depth * 2, QLatin1Char(' ')) + node->text(0);
        lines << Dump(Tree, node, Depth + 1);
    }
    return lines;
}

// A menu's entries: captions, "-" for separators.
QStringList Captions(const QMenu* Menu) {
    // Hidden actions are skipped, so the list matches what the user sees.
    QStringList captions;
    for (QAction* a : Menu->actions())
        if (a->isVisible()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return captions;
}

// Returns the first action whose text equals Caption exactly, with the doubled ampersand included,
// or null if there is none.
QAction* MenuEntry(const QMenu* Menu, const QString& Caption) {
    for (QAction* a : Menu->actions())
        if (a->text() == Caption) return a;
    return nullptr;
}

// Null when the entry is missing or when it has no submenu.
QMenu* Submenu(const QMenu* Menu, const QString& Caption) {
    QAction* a = MenuEntry(Menu, Caption);
    return a ? a->menu() : nullptr;
}

// The name is set through SetNameField. The cast result is used without a check.
TPNDPage* AddPage(TPND& Pnd, const char* Name) {
    auto* page = qobject_cast<TPNDPage*>(Pnd.AddNewPage());
    page->SetNameField(QString::fromLatin1(Name));
    return page;
}

// Name is optional. Without it, the command keeps whatever name it was given at creation, which
// the menu and tree tests then read back.
TPNDTavexCommand* AddBusCommand(TPND& Pnd, int Command, const char* Name = nullptr) {
    TPNDTavexCommand* command = Pnd.AddNewPNDTavexCommand();
    command->SetTavexCommand(Command);
    if (Name) command->SetNameField(QString::fromLatin1(Name));
    return command;
}

// An initialised document with no pages, macros or commands, for tests that build their own
// content.
std::unique_ptr<TPND> NewPND() {
    auto pnd = std::make_unique<TPND>();
    pnd->Init();
    return pnd;
}

} // namespace

class PNDPageTree : public PNDWindowFixture {
protected:
    // The clipboard object is released before the window and its document go.
    void TearDown() override {
        ReleaseClipboardObject();
        PNDWindowFixture::TearDown();
    }
    // Opens Source as a file into the window and shows its page Index.
    void Open(TPND& Source, int Index = 0) {
        // The source is marked as saved before being serialised. After the load, every pointer
        // must come from Doc(), because Source's objects do not belong to the window.
        Source.SetNeedsSaving(false);
        LoadBytes(*Doc(), SaveBytes(Source));
        w->SelectObject(Doc()->GetPage(Index));
        // An ASSERT inside this void helper only returns from the helper. A caller that must stop
        // has to check for a fatal failure itself.
        ASSERT_EQ(w->PropertiesPanel(), TfrmPNDDesigner::PageDesigner);
    }
    TPNDPage* Page(int Index) const { return qobject_cast<TPNDPage*>(Doc()->GetPage(Index)); }
    QStringList Tree() const { return Dump(w->TreeViewPageItems); }
    // The header of node type T is the top-level item at index T. This matches the tree as long as
    // the six headers are created in type order, which the shape test confirms.
    TPageItemNode* Header(zdm::TNodeType Type) const {
        return static_cast<TPageItemNode*>(w->TreeViewPageItems->topLevelItem(Type));
    }
    TPageItemNode* Child(QTreeWidgetItem* Parent, int Index) const {
        return static_cast<TPageItemNode*>(Parent->child(Index));
    }
    // Children of the items header, one for each page item, in item order.
    TPageItemNode* ItemNode(int Index) const { return Child(Header(zdm::ItemsHeaderNode), Index); }
    static QStringList Items(const TPNDPage* Page) {
        QStringList captions;
        for (int i = 0; i < Page->GetItemCount(); ++i) captions << Page->GetItem(i)->GetCaption();
        return captions;
    }
    // Asks drag-over only, for a drag from the library view, without dropping.
    bool Accepts(TZDMObject* Object, TPageItemNode* Target) {
        auto drag = DragOf(&mLibraryView, Object);
        return w->TreeViewPageItemsDragOver(drag.get(), Target);
    }
    // Drops Data on Target and waits for the drop to take effect.
    void Drop(const QMimeData* Data, TPageItemNode* Target) {
        // Drag-over must accept first. The drop takes effect later, so the helper polls
        // TreeDropPending for up to two seconds. The drop is given a fixed point mapped to global
        // coordinates.
        ASSERT_TRUE(w->TreeViewPageItemsDragOver(Data, Target));
        w->TreeViewPageItemsDragDrop(Data, Target, w->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(testsupport::WaitFor([&] { return !w->TreeDropPending(); }, 2000));
    }
    void Drop(TZDMObject* Object, TPageItemNode* Target) {
        auto drag = DragOf(&mLibraryView, Object);
        Drop(drag.get(), Target);
    }
    // Activates the window, then focuses the tree and polls until it has focus. Edit actions and
    // Rename follow the focused widget.
    void FocusTree() {
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->TreeViewPageItems->setFocus();
        ASSERT_TRUE(testsupport::WaitFor([&] { return w->TreeViewPageItems->hasFocus(); }, 2000));
    }
};

// --- shape --------------------------------------------------------------------------------------

TEST_F(PNDPageTree, LinkedPagesNestOnceUnderTheSixHeaders) {
    auto src = NewPND();
    {
        TUndoSuspension quiet;
        // P1 holds a standby command and a link to P2, and P2 holds a link back to P1, so the two
        // pages form a cycle.
        TPNDPage* p1 = AddPage(*src, "P1");
        p1->SetHomePage(true);
        TPNDPage* p2 = AddPage(*src, "P2");
        p1->AddCommand(AddBusCommand(*src, vxStandbyCmd), -1);
        p1->AddCommand(p2, -1);
        p2->AddCommand(p1, -1);
    }
    Open(*src);
    // P2's node expands to its own six headers. P1 appears inside them as a leaf rather than being
    // expanded a second time, which breaks the cycle.
    EXPECT_EQ(Tree(), QStringList({"Page items", "  Standby", "  P2", "    Page items", "      P1", "    Power",
                                   "    Vol +", "    Vol -", "    Mute", "    On page load", "Power", "Vol +", "Vol -",
                                   "Mute", "On page load"}))
        << "P1 inside P2 is not expanded again";

    // Image indexes listed by header type. The loop indexes the array by type, so the six types
    // must run from 0 to 5.
    const int images[] = {14, 15, 17, 18, 16, 19};
    for (int type = zdm::ItemsHeaderNode; type <= zdm::PageLoadHeaderNode; ++type) {
        SCOPED_TRACE(type);
        TPageItemNode* header = Header(zdm::TNodeType(type));
        EXPECT_EQ(header->GetNodeType(), type);
        EXPECT_EQ(header->data(0, TPageItemNode::NodeTypeRole).toInt(), type);
        EXPECT_EQ(TPageItemNode::HeaderImageIndex(zdm::TNodeType(type)), images[type]);
        EXPECT_TRUE(header->isExpanded());
        EXPECT_EQ(header->GetPage(), Page(0));
    }
    // Item 1 of the shown page is its link to P2. The node holds both the command object and the
    // page item.
    TPageItemNode* p2Node = ItemNode(1);
    EXPECT_EQ(p2Node->GetNodeType(), zdm::ItemNode);
    EXPECT_EQ(p2Node->GetCommandObject(), Page(1));
    EXPECT_EQ(p2Node->GetPageItem(), Page(0)->GetItem(1));
    // The first child of P2's node is P2's own items header, and that header reports P2 as its
    // page.
    TPageItemNode* nested = Child(p2Node, 0);
    EXPECT_EQ(nested->GetPage(), Page(1)) << "a nested header holds its own page";
    // The repeated P1 node reports the header and page it sits under. IsAncestor finds the page P2
    // and the P2 item above it, but not the standby item, which is a sibling and not an ancestor.
    TPageItemNode* back = Child(nested, 0);
    EXPECT_EQ(back->GetHeaderType(), zdm::ItemsHeaderNode);
    EXPECT_EQ(back->GetPage(), Page(1));
    EXPECT_TRUE(back->IsAncestor(Page(1)));
    EXPECT_TRUE(back->IsAncestor(Page(0)->GetItem(1)));
    EXPECT_FALSE(back->IsAncestor(Page(0)->GetItem(0)));
    EXPECT_EQ(Header(zdm::PowerHeaderNode)->GetCommandObject(), nullptr);

    // Headers stay open; other nodes may close.
    w->TreeViewPageItems->collapseItem(Header(zdm::ItemsHeaderNode));
    EXPECT_TRUE(Header(zdm::ItemsHeaderNode)->isExpanded());
    w->TreeViewPageItems->expandItem(p2Node);
    w->TreeViewPageItems->collapseItem(p2Node);
    EXPECT_FALSE(p2Node->isExpanded());

    // The caption and the two options reflect P1: it is the home page, and it does not show
    // volume.
    EXPECT_EQ(w->PageHeaderCaption(), QStringLiteral("Page Designer - P1"));
    EXPECT_TRUE(w->optHomePage->isChecked());
    EXPECT_FALSE(w->optShowVolume->isChecked());
}

// The Power and Mute headers show their symbols drawn on the icon, with the
// fonts the set-up installs (which have no such glyphs): not a blank icon and
// not an empty box of a missing glyph, whose bright pixels only frame it.
TEST_F(PNDPageTree, PowerAndMuteHeadersShowDrawnSymbols) {
    auto src = NewPND();
    {
        TUndoSuspension quiet;
        AddPage(*src, "P1")->SetHomePage(true);
    }
    Open(*src);
    for (const zdm::TNodeType type : {zdm::PowerHeaderNode, zdm::MuteHeaderNode}) {
        SCOPED_TRACE(type);
        // The icon is rendered at 18 by 18 and converted to ARGB32 so that pixelColor reads a real
        // alpha channel.
        const QImage icon = Header(type)->icon(0).pixmap(QSize(18, 18)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(icon.size(), QSize(18, 18));
        // The symbol is drawn in white on the coloured icon.
        QRect ink;
        QList<QPoint> inked;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                // Ink means a near-white, opaque pixel: all four channels must be above 200.
                if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                    ink |= QRect(x, y, 1, 1);
                    inked << QPoint(x, y);
                }
            }
        EXPECT_GE(inked.size(), 15) << "a symbol, not a blank icon";
        // Shrinks the ink's bounding box by two pixels on each side. For ink spanning 3 to 14, the
        // inner box spans 5 to 12. A box drawn for a missing glyph puts its ink on the edges, so
        // it leaves fewer than three pixels inside.
        const QRect inside = ink.adjusted(2, 2, -2, -2);
        const auto within = std::count_if(inked.begin(), inked.end(), [&](const QPoint& p) { return inside.contains(p); });
        EXPECT_GE(within, 3) << "strokes inside the symbol's bounds, not only a frame";
    }
    // Saves a picture of the tree to the shot directory given at build time.
    EXPECT_TRUE(w->TreeViewPageItems->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/pnd-page-tree-headers.png")));
}

TEST_F(PNDPageTree, CyclesOfCommandLinksFromAFileShowEachCommandOnce) {
    auto src = NewPND();
    {
        TUndoSuspension quiet;
        TPNDPage* page = AddPage(*src, "Main");
        TPNDTavexCommand* a = AddBusCommand(*src, vxSrc1Cmd, "A");
        TPNDTavexCommand* b = AddBusCommand(*src, vxSrc2Cmd, "B");
        TPNDTavexCommand* c = AddBusCommand(*src, vxSrc4Cmd, "C");
        // Links as a file may hold them: the reference setter takes them unchecked.
        a->SetLinkObjectRef(b);
        b->SetLinkObjectRef(a);
        c->SetLinkObjectRef(c);
        page->AddCommand(a, -1);
        page->AddCommand(c, -1);
        page->SetButtonAction(TPNDPage::Mute, b);
    }
    Open(*src);
    // Each chain stops once a command reappears on its own path: A, B, A, then nothing further. C
    // shows once more under itself, and the Mute chain runs B, A, B.
    EXPECT_EQ(Tree(), QStringList({"Page items", "  A", "    B", "      A", "  C", "    C", "Power", "Vol +", "Vol -",
                                   "Mute", "  B", "    A", "      B", "On page load"}));
    auto* a = qobject_cast<TPNDCommand*>(ItemNode(0)->GetCommandObject());
    ASSERT_NE(a, nullptr);
    // The repeated A node has no children, which is where the walk stops.
    EXPECT_EQ(Child(Child(ItemNode(0), 0), 0)->childCount(), 0) << "A shown again has no children";

    // A refresh walks the cycle again without a crash and keeps the nodes.
    const QList<QTreeWidgetItem*> before = w->TreeViewPageItems->AllNodes();
    a->SetName(QStringLiteral("A2"));
    EXPECT_EQ(w->TreeViewPageItems->AllNodes(), before);
    EXPECT_EQ(Child(Child(ItemNode(0), 0), 0)->text(0), QStringLiteral("A2"));

    // Dropping onto a command of the cycle offers no link.
    Drop(a, ItemNode(0));
    EXPECT_FALSE(w->mnuPageDropLink->isEnabled());
    w->PopupMenuPageDrop->hide();
}

TEST_F(PNDPageTree, LinkCommandsIsDisabledWhenTheLinkWouldLeadBack) {
    auto src = NewPND();
    {
        TUndoSuspension quiet;
        TPNDPage* page = AddPage(*src, "Main");
        TPNDTavexCommand* a = AddBusCommand(*src, vxSrc1Cmd, "A");
        TPNDTavexCommand* b = AddBusCommand(*src, vxSrc2Cmd, "B");
        // The checked setter is used here, and A linking to B is allowed because B links nowhere.
        a->SetLinkObject(b);
        page->AddCommand(a, -1);
        page->AddCommand(b, -1);
    }
    Open(*src);
    auto* a = qobject_cast<TPNDCommand*>(ItemNode(0)->GetCommandObject());
    auto* b = qobject_cast<TPNDCommand*>(ItemNode(1)->GetCommandObject());
    ASSERT_TRUE(a && b);
    struct TCase {
        const char* Name;
        TPNDCommand* Dragged;
        int Target;
        bool LinkEnabled;
    };
    // Link makes the target command link to the dragged object. A onto A would be a self-link. A
    // onto B would make B link to A while A links to B. B onto A only sets a link that A already
    // has, so no cycle forms.
    const TCase cases[] = {
        {"A onto A", a, 0, false},
        {"A onto B while A links to B", a, 1, false},
        {"B onto A", b, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Drop(c.Dragged, ItemNode(c.Target));
        EXPECT_TRUE(w->PopupMenuPageDrop->isVisible());
        EXPECT_EQ(w->mnuPageDropLink->isEnabled(), c.LinkEnabled);
        w->PopupMenuPageDrop->hide();
    }
    // The model refuses such a link from any caller.
    EXPECT_THROW(b->SetLinkObject(a), EUserError);
    EXPECT_THROW(a->SetLinkObject(a), EUserError);
    EXPECT_EQ(b->GetLinkObject(), nullptr);
}

// --- refresh and selection ----------------------------------------------------------------------

TEST_F(PNDPageTree, ARenameTouchesOnlyItsNodeAndOnlyItemNodesAreRenamed) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Page(0));
    const QList<QTreeWidgetItem*> before = w->TreeViewPageItems->AllNodes();
    const QStringList shape = Tree();
    TPNDPageItem* item = Page(0)->GetItem(1);
    const int line = shape.indexOf(QStringLiteral("  ") + item->GetCaption());
    ASSERT_GT(line, 0);
    item->SetCaption(QStringLiteral("Kitchen zone"));
    EXPECT_EQ(ItemNode(1)->text(0), QStringLiteral("Kitchen zone"));
    // Only the renamed node's text changes. The node objects and every other line of the tree are
    // the same as before.
    EXPECT_EQ(w->TreeViewPageItems->AllNodes(), before) << "the same node objects";
    QStringList expected = shape;
    expected[line] = QStringLiteral("  Kitchen zone");
    EXPECT_EQ(Tree(), expected);

    // The user's edit goes to the item, which trims it.
    ItemNode(1)->setText(0, QStringLiteral("  Den  "));
    EXPECT_EQ(item->GetCaption(), QStringLiteral("Den"));
    EXPECT_EQ(ItemNode(1)->text(0), QStringLiteral("Den"));

    // Rename is offered for a selected item node of the focused tree only.
    FocusTree();
    EXPECT_TRUE(w->ActionRename->isVisible());
    w->TreeViewPageItems->setCurrentItem(ItemNode(1));
    EXPECT_TRUE(w->ActionRename->isEnabled());
    w->TreeViewPageItems->setCurrentItem(Header(zdm::ItemsHeaderNode));
    EXPECT_FALSE(w->ActionRename->isEnabled());
    w->TreeViewPageItems->setCurrentItem(Child(Header(zdm::PowerHeaderNode), 0));
    EXPECT_FALSE(w->ActionRename->isEnabled()) << "a command node";
    w->SelectObject(Doc()->GetMacro(0));
    EXPECT_FALSE(w->ActionRename->isVisible());
}

TEST_F(PNDPageTree, TheSelectedNodeChoosesTheFrameAndTheInformationText) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Page(0));
    // Home page items: the DVD bus command, the kitchen zone, the macro; Power: standby.
    struct TCase {
        QTreeWidgetItem* Node;
        QFrame* Frame;
        const char* Information; // null: hidden
    };
    // Every header shows the page-item frame with its own information text. Item nodes show the
    // frame for the kind of their command, with no information text. The Power header's child is a
    // bus-command node.
    const TCase cases[] = {
        {Header(zdm::ItemsHeaderNode), w->FramePNDPageItemProperties, "List of actions listed or executed by the page."},
        {Header(zdm::PowerHeaderNode), w->FramePNDPageItemProperties, "Action executed when Power key is pressed."},
        {Header(zdm::VolUpHeaderNode), w->FramePNDPageItemProperties, "Action executed when Vol+ key is pressed."},
        {Header(zdm::VolDownHeaderNode), w->FramePNDPageItemProperties, "Action executed when Vol- key is pressed."},
        {Header(zdm::MuteHeaderNode), w->FramePNDPageItemProperties, "Action executed when Mute key is pressed."},
        {Header(zdm::PageLoadHeaderNode), w->FramePNDPageItemProperties, "Action executed when the page is loaded."},
        {ItemNode(0), w->FramePNDTavexCommandProperties, nullptr},
        {ItemNode(1), w->FramePNDTavexZoneProperties, nullptr},
        {ItemNode(2), w->FramePNDPageItemProperties, nullptr},
        {Child(Header(zdm::PowerHeaderNode), 0), w->FramePNDTavexCommandProperties, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Node->text(0).toStdString());
        w->TreeViewPageItems->setCurrentItem(c.Node);
        // Exactly one of the three frames is visible for each node.
        for (QFrame* frame : std::initializer_list<QFrame*>{w->FramePNDTavexCommandProperties,
                                                            w->FramePNDTavexZoneProperties,
                                                            w->FramePNDPageItemProperties})
            EXPECT_EQ(frame->isVisible(), frame == c.Frame);
        // The shown frame carries the node's command object and page item. For a header, both come
        // from the header node itself.
        auto* shown = dynamic_cast<zdm::TFramePNDBaseProperties*>(c.Frame);
        EXPECT_EQ(shown->GetCommand(), static_cast<TPageItemNode*>(c.Node)->GetCommandObject());
        EXPECT_EQ(shown->GetPageItem(), static_cast<TPageItemNode*>(c.Node)->GetPageItem());
        // isVisibleTo measures the label's visibility relative to the frame, so the check holds
        // even when the frame itself is hidden.
        EXPECT_EQ(w->FramePNDPageItemProperties->lblPageItemInfo->isVisibleTo(w->FramePNDPageItemProperties),
                  c.Information != nullptr);
        if (c.Information) {
            EXPECT_EQ(w->FramePNDPageItemProperties->lblPageItemInfo->text(), QString::fromLatin1(c.Information));
        }
    }

    // The two options write to the shown page.
    const bool volume = Page(0)->GetShowVolume();
    EXPECT_EQ(w->optShowVolume->isChecked(), volume);
    w->optShowVolume->click();
    EXPECT_EQ(Page(0)->GetShowVolume(), !volume);
    w->SelectObject(Page(1));
    EXPECT_FALSE(w->optHomePage->isChecked());
    w->optHomePage->click();
    EXPECT_TRUE(Page(1)->GetHomePage());
}

// --- moving and placing ---------------------------------------------------------------------------

TEST_F(PNDPageTree, MovingAnItemDownLandsBeforeTheTarget) {
    auto src = NewPND();
    {
        TUndoSuspension quiet;
        TPNDPage* page = AddPage(*src, "Main");
        // Three bus commands named A, B and C become items 0 to 2 of the only page.
        const std::pair<int, const char*> commands[] = {{vxSrc1Cmd, "A"}, {vxSrc2Cmd, "B"}, {vxSrc4Cmd, "C"}};
        for (auto [command, name] : commands) page->AddCommand(AddBusCommand(*src, command, name), -1);
    }
    Open(*src);
    // Starts a drag from the current node in the same way the tree does, then drops the resulting
    // mime data on the target node.
    const auto move = [&](int From, int To) {
        w->TreeViewPageItems->setCurrentItem(ItemNode(From));
        std::unique_ptr<QMimeData> drag(w->TreeViewPageItemsStartDrag());
        ASSERT_NE(drag, nullptr);
        Drop(drag.get(), ItemNode(To));
    };
    // Moving up from 2 onto 0 lands at 0, so A, B, C becomes C, A, B.
    move(2, 0);
    EXPECT_EQ(Items(Page(0)), QStringList({"C", "A", "B"}));
    // The model's own move restores A, B, C before the downward case.
    Page(0)->MoveItem(0, 2);
    ASSERT_EQ(Items(Page(0)), QStringList({"A", "B", "C"}));
    // Moving down from 0 onto 2 lands at 2 - 1 = 1, so A, B, C becomes B, A, C, and the first tree
    // lines follow the same order.
    move(0, 2);
    EXPECT_EQ(Items(Page(0)), QStringList({"B", "A", "C"})) << "downwards: target index - 1";
    EXPECT_EQ(Tree().mid(0, 4), QStringList({"Page items", "  B", "  A", "  C"}));

    // A header carries nothing to drag.
    w->TreeViewPageItems->setCurrentItem(Header(zdm::PowerHeaderNode));
    // Starting a drag from a header yields no mime data.
    EXPECT_EQ(w->TreeViewPageItemsStartDrag(), nullptr);
}

TEST_F(PNDPageTree, PlacementFollowsTheObjectAndTheNode) {
    auto ir = std::make_unique<TIRStream>();
    ir->SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
    ir->SetName(QStringLiteral("Play"));
    auto empty = std::make_unique<TIRStream>();
    auto serial = std::make_unique<TRS232Command>();
    serial->SetData(QByteArray("PWR"));
    auto ip = std::make_unique<TIPCommand>();
    ip->SetData(QByteArray("PWR"));
    // A reference list holding an IR command and an RS-232 command. Dropped on the items header,
    // it adds only "Play" at the end.
    std::unique_ptr<TCommandObjectList> list(TCommandObjectList::CreateReferenceList(nullptr));
    list->AddCommandObject(ir.get());
    list->AddCommandObject(serial.get());

    struct TCase {
        const char* Name;
        std::function<TZDMObject*()> Object;
        std::function<TPageItemNode*()> Target;
        bool Accepted;
        QStringList Items;           // the shown page's items afterwards
        const char* Box = nullptr;   // a refusal's caption
        bool Icon = false;           // the target item got the image as icon
    };
    // Objects and targets are passed as callables because each case opens a fresh document, so
    // pointers must be looked up after Open.
    const auto itemNode = [this](int Index) { return [this, Index] { return ItemNode(Index); }; };
    const auto header = [this](zdm::TNodeType Type) { return [this, Type] { return Header(Type); }; };
    const auto device = [this] { return Doc()->GetDevice(0); };
    const auto picture = [this] { return Doc()->GetImage(0); };
    // A device on item 1 inserts its three commands at that position. An image on an item becomes
    // that item's icon. The shown page itself is refused everywhere. Refused command kinds pass
    // drag-over but are stopped at the drop with a box.
    const TCase cases[] = {
        {"device on item 1", device, itemNode(1), true, {"X", "Tuner 1", "Tuner 2", "Tuner 3", "Y"}},
        {"device on Power", device, header(zdm::PowerHeaderNode), false, {"X", "Y"}},
        {"image on an item", picture, itemNode(1), true, {"X", "Y"}, nullptr, true},
        {"image on a header", picture, header(zdm::ItemsHeaderNode), false, {"X", "Y"}},
        {"image on a command node", picture, [this] { return Child(Header(zdm::PowerHeaderNode), 0); }, false,
         {"X", "Y"}},
        {"shown page on an item", [this] { return Page(0); }, itemNode(0), false, {"X", "Y"}},
        {"shown page on a header", [this] { return Page(0); }, header(zdm::VolUpHeaderNode), false, {"X", "Y"}},
        {"other page on item 1", [this] { return Page(1); }, itemNode(1), true, {"X", "Other", "Y"}},
        {"library list", [&] { return list.get(); }, header(zdm::ItemsHeaderNode), true, {"X", "Y", "Play"}},
        {"library list on Mute", [&] { return list.get(); }, header(zdm::MuteHeaderNode), false, {"X", "Y"}},
        {"undefined command", [&] { return empty.get(); }, itemNode(0), true, {"X", "Y"}, "Undefined Command"},
        {"RS-232 command", [&] { return serial.get(); }, itemNode(0), true, {"X", "Y"}, "RS-232 Command"},
        {"IP command", [&] { return ip.get(); }, itemNode(0), true, {"X", "Y"}, "IP Command"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case builds its own source document: "Main" with macro items X and Y and a Power
        // action, "Other", a device with three commands, and an image.
        auto src = NewPND();
        {
            TUndoSuspension quiet;
            TPNDPage* page = AddPage(*src, "Main");
            AddPage(*src, "Other");
            // Macros as the items' commands: a drop on a bus command would ask first.
            for (const char* name : {"X", "Y"}) {
                TTouchPanelMacro* macro = src->AddNewMacro();
                macro->SetNameField(QString::fromLatin1(name));
                page->AddCommand(macro, -1);
            }
            page->SetButtonAction(TPNDPage::Power, AddBusCommand(*src, vxStandbyCmd));
            TTouchPanelDevice* tuner = src->AddNewDevice();
            // The three commands are named in order, and a device drop on item 1 must insert them
            // in that order.
            for (const char* name : {"Tuner 1", "Tuner 2", "Tuner 3"}) {
                TIRStream command;
                command.SetHexCode(QStringLiteral("0000 006D 0000 0001 0010 0020"));
                command.SetName(QString::fromLatin1(name));
                tuner->AddCommand(&command);
            }
            TTouchPanelImage* image = src->AddNewImage();
            image->SetName(QStringLiteral("Logo"));
        }
        Open(*src);
        TZDMObject* object = c.Object();
        TPageItemNode* target = c.Target();
        // The command count is taken before the drop, to show that a refused command adds nothing.
        const int commands = Doc()->GetCommandCount();
        ASSERT_EQ(Accepts(object, target), c.Accepted);
        if (c.Accepted) {
            platform::RecordingAnswerer boxes;
            Drop(object, target);
            // Only the three refused kinds raise a box, and its caption names the kind. Every
            // other accepted drop must show none.
            ASSERT_EQ(boxes.Boxes().size(), c.Box ? 1u : 0u);
            if (c.Box) {
                EXPECT_EQ(boxes.Boxes()[0].caption, QString::fromLatin1(c.Box));
                EXPECT_EQ(Doc()->GetCommandCount(), commands) << "nothing placed";
            }
        }
        EXPECT_EQ(Items(Page(0)), c.Items);
        // Only the image case puts an icon on item 1, whose command stays "Y".
        EXPECT_EQ(Page(0)->GetItem(1)->GetIcon() != nullptr, c.Icon);
        if (c.Icon) {
            EXPECT_EQ(Page(0)->GetItem(1)->GetCommand()->GetName(), QStringLiteral("Y"));
        }
    }
}

// --- drop onto a bus command ---------------------------------------------------------------------

TEST_F(PNDPageTree, ADropOnABusCommandAsksWithoutTouchingTheClipboard) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Page(0));
    // The system clipboard holds user text, which the drop and its menu must leave untouched.
    QApplication::clipboard()->setText(QStringLiteral("the user's text"));
    TTouchPanelMacro* macro = Doc()->GetMacro(0);

    // On an item node whose command is a bus command: "Insert" only.
    Drop(macro, ItemNode(0));
    EXPECT_EQ(w->TreeViewPageItems->SelectedPageNode(), ItemNode(0));
    EXPECT_TRUE(w->PopupMenuPageDrop->isVisible()) << "the menu opens after the drop";
    EXPECT_TRUE(w->mnuPageDropInsert->isVisible());
    EXPECT_FALSE(w->mnuPageDropReplace->isVisible());
    EXPECT_EQ(w->PendingDropObject(), macro);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's text"));
    const int items = Page(0)->GetItemCount();
    // Insert places the macro before the target, at index 0.
    w->mnuPageDropInsert->trigger();
    w->PopupMenuPageDrop->hide();
    ASSERT_EQ(Page(0)->GetItemCount(), items + 1);
    EXPECT_EQ(Page(0)->GetItem(0)->GetCommand(), macro) << "inserted before the target";

    // On the Power action's command node: "Replace" only.
    TPageItemNode* power = Child(Header(zdm::PowerHeaderNode), 0);
    // On the Power action's command node the menu offers Replace only, and Replace makes the macro
    // the Power action.
    Drop(macro, power);
    EXPECT_FALSE(w->mnuPageDropInsert->isVisible());
    EXPECT_TRUE(w->mnuPageDropReplace->isVisible());
    w->mnuPageDropReplace->trigger();
    w->PopupMenuPageDrop->hide();
    EXPECT_EQ(Page(0)->GetButtonAction(TPNDPage::Power), macro);

    // "Link commands" links the dragged object to the target command.
    Drop(Page(1), ItemNode(1));
    auto* command = qobject_cast<TPNDCommand*>(ItemNode(1)->GetCommandObject());
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(w->mnuPageDropLink->isEnabled());
    w->mnuPageDropLink->trigger();
    w->PopupMenuPageDrop->hide();
    EXPECT_EQ(command->GetLinkObject(), Page(1));
    // After the link, the clipboard text, the clipboard object and the pending drop object are all
    // as they were before, or cleared.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's text"));
    EXPECT_EQ(GetClipboardObject(), nullptr);
    EXPECT_EQ(w->PendingDropObject(), nullptr);
}

// --- "Add" menu ----------------------------------------------------------------------------------

TEST_F(PNDPageTree, TheAddMenuListsTheBusCommandsWithTheDocumentsNames) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    ASSERT_EQ(Doc()->GetTavexCommandName(vxSrc3Cmd), QStringLiteral("DVD"));
    w->SelectObject(Page(0));
    // Preparing the popup at a node's centre selects that node and shows the Add submenu.
    w->PrepareTreePopup(w->TreeViewPageItems->visualItemRect(ItemNode(0)).center());
    EXPECT_EQ(w->TreeViewPageItems->SelectedPageNode(), ItemNode(0));
    QMenu* add = w->mnuPopupEditAdd;
    ASSERT_TRUE(add->menuAction()->isVisible());

    // Pages are collected from index 1 on, because the shown page, page 0, is not offered in the
    // menu.
    QStringList pages, macros;
    for (int i = 1; i < Doc()->GetPageCount(); ++i) pages << Doc()->GetPage(i)->GetName();
    for (int i = 0; i < Doc()->GetMacroCount(); ++i) macros << Doc()->GetMacro(i)->GetName();
    // The doubled ampersand is how a literal ampersand appears in the action text. The page list
    // and the macro list each follow a separator.
    EXPECT_EQ(Captions(add), QStringList({"Tavex Command", "Tavex Zone", "-", "New Page",
                                          "New Page && Source Selection", "New Page && Zone Selection"}) +
                                 QStringList{"-"} + pages + QStringList{"-"} + macros)
        << "the shown page is not offered";
    EXPECT_EQ(MenuEntry(add, "Tavex Zone")->data().toInt(), 0);
    EXPECT_EQ(MenuEntry(add, "New Page")->data().toInt(), -1);
    EXPECT_EQ(MenuEntry(add, "New Page && Zone Selection")->data().toInt(), 1);

    QMenu* tavex = Submenu(add, "Tavex Command");
    ASSERT_NE(tavex, nullptr);
    EXPECT_EQ(Captions(tavex), QStringList({"Source selects", "Presets", "Alarms", "-", "Standby", "Mute", "Vol Up",
                                            "Vol Down", "On", "Off"}));
    // For each inclusive range, the function takes the document's name of each command, and after
    // the range starting at vxSrc1Cmd it adds the Source Media name and a separator. The caller
    // then appends On Source Media.
    const auto names = [&](std::initializer_list<std::pair<int, int>> Ranges) {
        QStringList list;
        for (auto [first, last] : Ranges) {
            for (int c = first; c <= last; ++c) list << Doc()->GetTavexCommandName(c);
            if (first == vxSrc1Cmd) list << Doc()->GetTavexCommandName(vxSrcMediaCmd) << QStringLiteral("-");
        }
        return list;
    };
    const QStringList sources = names({{vxSrc1Cmd, vxSrc8Cmd}, {vxOnSrc1Cmd, vxOnSrc8Cmd}}) +
                                QStringList{Doc()->GetTavexCommandName(vxOnSrcMediaCmd)};
    // The third entry of the source list is vxSrc3Cmd, which the document names "DVD".
    EXPECT_EQ(sources[2], QStringLiteral("DVD"));
    for (QMenu* menu : {Submenu(tavex, "Source selects"), Submenu(add, "New Page && Source Selection")}) {
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Captions(menu), sources) << menu->title().toStdString();
        // Both source menus store the command value as action data.
        EXPECT_EQ(menu->actions()[2]->data().toInt(), int(vxSrc3Cmd));
    }
    EXPECT_EQ(Captions(Submenu(tavex, "Presets")).size(), 14);
    EXPECT_EQ(Submenu(tavex, "Presets")->actions()[0]->data().toInt(), int(vxSelectPreset1Cmd));
    EXPECT_EQ(Captions(Submenu(tavex, "Alarms")), QStringList({"Alarms off", "Alarms on", "Alarm sleep"}));

    // "New Page && Source Selection" on "DVD": a new command linked to a new page named "DVD".
    const int pageCount = Doc()->GetPageCount();
    // The "DVD" entry under "New Page && Source Selection" appends a page named "DVD". It places a
    // new vxSrc3Cmd command at item 0, linked to that page, and the placed node is selected.
    Submenu(add, "New Page && Source Selection")->actions()[2]->trigger();
    ASSERT_EQ(Doc()->GetPageCount(), pageCount + 1);
    TTouchPanelPageBase* created = Doc()->GetPage(pageCount);
    EXPECT_EQ(created->GetName(), QStringLiteral("DVD"));
    auto* command = qobject_cast<TPNDTavexCommand*>(Page(0)->GetItem(0)->GetCommand());
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetTavexCommand(), int(vxSrc3Cmd));
    EXPECT_EQ(command->GetLinkObject(), created);
    EXPECT_EQ(ItemNode(0)->GetCommandObject(), command);
    EXPECT_EQ(w->TreeViewPageItems->SelectedPageNode(), ItemNode(0)) << "the placed item is selected";

    // A page entry places that page; without a node there is no "Add".
    w->PrepareTreePopup(w->TreeViewPageItems->visualItemRect(Header(zdm::MuteHeaderNode)).center());
    MenuEntry(add, pages[0])->trigger();
    EXPECT_EQ(Page(0)->GetButtonAction(TPNDPage::Mute), Doc()->GetPage(1));
    w->TreeViewPageItems->clearSelection();
    // With the selection cleared and the point outside any node, the Add submenu is hidden.
    w->PrepareTreePopup(QPoint(-5, -5));
    EXPECT_FALSE(add->menuAction()->isVisible());
}

TEST_F(PNDPageTree, TheMacroEditorsAddMenuHasNoNewPageSelectionsAndPastesIntoTheMacro) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    TTouchPanelMacro* macro = Doc()->GetMacro(0);
    w->SelectObject(macro);
    // Prepared at a point outside the tree, so the menu's contents do not depend on any node.
    w->FrameMacroEditor->PreparePopup(QPoint(-5, -5));
    QMenu* add = w->FrameMacroEditor->mnuAdd->menu();
    ASSERT_NE(add, nullptr);
    // The macro editor's Add menu stops after "New Page". It has no source or zone selections and
    // no page or macro lists.
    EXPECT_EQ(Captions(add), QStringList({"Tavex Command", "Tavex Zone", "-", "New Page"}));
    QMenu* sources = Submenu(Submenu(add, "Tavex Command"), "Source selects");
    ASSERT_NE(sources, nullptr);
    // Index 9 is the separator that follows eight source names and Source Media.
    EXPECT_EQ(Captions(sources)[9], QStringLiteral("-")) << "after Source Media";

    const int items = macro->Items().Count();
    // "DVD" appends one macro item. The scan finds a macro command whose command is a vxSrc3Cmd
    // bus command.
    MenuEntry(sources, "DVD")->trigger();
    ASSERT_EQ(macro->Items().Count(), items + 1);
    bool pasted = false;
    for (TZDMObject* o : macro->Items())
        if (auto* item = qobject_cast<TTouchPanelMacroCommand*>(o))
            if (auto* c = qobject_cast<TPNDTavexCommand*>(item->GetCommand()))
                pasted = pasted || c->GetTavexCommand() == vxSrc3Cmd;
    EXPECT_TRUE(pasted);
}

// --- media player --------------------------------------------------------------------------------

class PNDPageTreeMediaPlayer : public PNDPageTree {
protected:
    void OpenSimple() {
        auto src = NewPND();
        {
            TUndoSuspension quiet;
            AddPage(*src, "Main");
        }
        Open(*src);
    }
    // "Source Media" chosen on the items header, answering Answer when asked.
    TPNDTavexCommand* ChooseSourceMedia(unsigned Answer, platform::RecordingAnswerer& Boxes) {
        // The answer is queued before the action. It is only used if the action asks a question.
        Boxes.QueueAnswer(Answer);
        w->TreeViewPageItems->setCurrentItem(Header(zdm::ItemsHeaderNode));
        w->AddCommandClick(vxSrcMediaCmd);
        TPNDPage* page = Page(0);
        // Returns the command of the page's last item as a bus command. It is null when the page
        // has no items or when that command is not a bus command.
        return page->GetItemCount() ? qobject_cast<TPNDTavexCommand*>(page->GetItem(page->GetItemCount() - 1)->GetCommand())
                                    : nullptr;
    }
    int MediaPlayers() const {
        int count = 0;
        // Counts the applets whose class GUID matches the test applet's GUID.
        for (int i = 0; i < Doc()->GetAppletCount(); ++i) count += Doc()->GetApplet(i)->GetClassGUID() == MediaPlayerGUID;
        return count;
    }
};

// First in the file: a run of the whole binary registers the class later.
TEST_F(PNDPageTreeMediaPlayer, WithoutTheClassNoQuestionIsAskedAndTheCommandStaysUnlinked) {
    // Once the class is registered in the process, this case can no longer be reached, so it is
    // skipped.
    if (MediaPlayerRegistered()) GTEST_SKIP() << "the media-player class is registered in this process";
    OpenSimple();
    platform::RecordingAnswerer boxes;
    TPNDTavexCommand* command = ChooseSourceMedia(platform::MB_YES, boxes);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(command->GetLinkObject(), nullptr);
    EXPECT_EQ(Doc()->GetAppletCount(), 0);
}

TEST_F(PNDPageTreeMediaPlayer, YesLinksOneAppletNoLeavesTheCommandUnlinked) {
    RegisterMediaPlayer();
    OpenSimple();
    platform::RecordingAnswerer boxes;
    // The first Yes asks the link question with Yes and No buttons. It then shows the new applet's
    // information text and links the command to the one applet it creates.
    TPNDTavexCommand* first = ChooseSourceMedia(platform::MB_YES, boxes);
    ASSERT_NE(first, nullptr);
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Link to Tavex Media Player applet?"));
    EXPECT_EQ(boxes.Boxes()[0].caption, QStringLiteral("Tavex Media Player"));
    EXPECT_EQ(boxes.Boxes()[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(boxes.Boxes()[0].buttons, unsigned(platform::MB_YESNO));
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("Start the media server first.")) << "the new applet's information";
    ASSERT_EQ(MediaPlayers(), 1);
    EXPECT_EQ(first->GetLinkObject()->GetClassGUID(), MediaPlayerGUID);

    boxes.Clear();
    // A second Yes asks once but shows no information box. It reuses the existing applet, so the
    // count stays at one.
    TPNDTavexCommand* second = ChooseSourceMedia(platform::MB_YES, boxes);
    ASSERT_NE(second, first);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "no information for an applet that exists";
    EXPECT_EQ(MediaPlayers(), 1);
    EXPECT_EQ(second->GetLinkObject(), first->GetLinkObject());

    boxes.Clear();
    // No still asks once and adds the command, but leaves it unlinked. The page then holds three
    // items.
    TPNDTavexCommand* third = ChooseSourceMedia(platform::MB_NO, boxes);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(third->GetLinkObject(), nullptr);
    EXPECT_EQ(Page(0)->GetItemCount(), 3);
}

// --- deleting --------------------------------------------------------------------------------------

TEST_F(PNDPageTree, DeletingAtANodeClearsWhatTheNodeStandsFor) {
    struct TCase {
        const char* Name;
        std::function<TPageItemNode*()> Node;
        std::function<void()> Check;
    };
    // Deleting an item removes it. Deleting the Power node clears only that action. Deleting the
    // on-load node clears that action. Deleting a linked child clears only the link and leaves the
    // items and the Power action in place.
    const TCase cases[] = {
        {"item", [this] { return ItemNode(0); },
         [this] { EXPECT_EQ(Items(Page(0)), QStringList({"Y"})); }},
        {"Power action", [this] { return Child(Header(zdm::PowerHeaderNode), 0); },
         [this] {
             EXPECT_EQ(Page(0)->GetButtonAction(TPNDPage::Power), nullptr);
             EXPECT_EQ(Page(0)->GetItemCount(), 2);
         }},
        {"on-load action", [this] { return Child(Header(zdm::PageLoadHeaderNode), 0); },
         [this] { EXPECT_EQ(Page(0)->GetOnLoadAction(), nullptr); }},
        {"linked object", [this] { return Child(ItemNode(0), 0); },
         [this] {
             auto* x = qobject_cast<TPNDCommand*>(Page(0)->GetItem(0)->GetCommand());
             ASSERT_NE(x, nullptr);
             EXPECT_EQ(x->GetLinkObject(), nullptr) << "only the link goes";
             EXPECT_EQ(Items(Page(0)), QStringList({"X", "Y"}));
             EXPECT_EQ(Page(0)->GetButtonAction(TPNDPage::Power), Doc()->GetPNDCommand(0));
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto src = NewPND();
        {
            TUndoSuspension quiet;
            TPNDPage* page = AddPage(*src, "Main");
            TPNDPage* other = AddPage(*src, "Other");
            page->SetButtonAction(TPNDPage::Power, AddBusCommand(*src, vxStandbyCmd));
            TPNDTavexCommand* x = AddBusCommand(*src, vxSrc1Cmd, "X");
            x->SetLinkObject(other);
            page->AddCommand(x, -1);
            page->AddCommand(AddBusCommand(*src, vxSrc2Cmd, "Y"), -1);
            // The on-load action is the standby command, which is also the Power action. Deleting
            // one key's node must leave the other key's use of it alone.
            page->SetOnLoadAction(src->GetPNDCommand(0));
        }
        Open(*src);
        FocusTree();
        // Each case checks that the node can be deleted and that Delete succeeds. A header is
        // refused afterwards.
        w->TreeViewPageItems->setCurrentItem(c.Node());
        EXPECT_TRUE(w->CanProcessEditAction());
        EXPECT_TRUE(w->ProcessDeleteAction());
        c.Check();
        w->TreeViewPageItems->setCurrentItem(Header(zdm::VolUpHeaderNode));
        EXPECT_FALSE(w->CanProcessEditAction()) << "headers are not deleted";
    }
}

TEST_F(PNDPageTree, CutAndPasteMoveAnActionBetweenKeys) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Page(0));
    FocusTree();
    TTouchPanelStoredObject* standby = Page(0)->GetButtonAction(TPNDPage::Power);
    ASSERT_NE(standby, nullptr);
    w->TreeViewPageItems->setCurrentItem(Child(Header(zdm::PowerHeaderNode), 0));
    // Cut clears the Power action and puts the standby command on the clipboard.
    EXPECT_TRUE(w->ProcessCutAction());
    EXPECT_EQ(Page(0)->GetButtonAction(TPNDPage::Power), nullptr);
    EXPECT_EQ(GetClipboardObject(), standby);
    w->TreeViewPageItems->setCurrentItem(Header(zdm::MuteHeaderNode));
    EXPECT_TRUE(w->CanProcessPasteAction());
    // Paste on the Mute header sets the Mute action and selects the new child node under it.
    EXPECT_TRUE(w->ProcessPasteAction());
    EXPECT_EQ(Page(0)->GetButtonAction(TPNDPage::Mute), standby);
    EXPECT_EQ(w->TreeViewPageItems->SelectedPageNode(), Child(Header(zdm::MuteHeaderNode), 0));
    // The shown page itself is never pasted into its own tree.
    Page(0)->CopyToClipboard();
    // The shown page cannot be pasted into its own tree.
    EXPECT_FALSE(w->CanProcessPasteAction());
}

// --- two windows ------------------------------------------------------------------------------------

TEST_F(PNDPageTree, APageFromAnotherWindowBecomesThisDocumentsOwn) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Page(0));
    // A second designer window with its own document. Drags taken from its list carry objects that
    // belong to that document.
    auto other = std::make_unique<TfrmPNDDesigner>();
    {
        auto src = NewPND();
        TUndoSuspension quiet;
        // "Far" links to "Back" through a bus command and has a Power action. "Back" holds "Far"
        // as an item, so the pages reference each other.
        TPNDPage* far = AddPage(*src, "Far");
        TPNDPage* back = AddPage(*src, "Back");
        TPNDTavexCommand* link = AddBusCommand(*src, vxSrc2Cmd, "To back");
        link->SetLinkObject(back);
        far->AddCommand(link, -1);
        far->SetButtonAction(TPNDPage::Power, AddBusCommand(*src, vxStandbyCmd));
        back->AddCommand(far, -1);
        src->SetNeedsSaving(false);
        LoadBytes(*other->Document(), SaveBytes(*src));
    }
    auto drag = DragOf(other->ListViewResources, other->Document()->GetPage(0));
    // Dropping "Far" on the items header brings it in. The drag is released before the next one is
    // built.
    Drop(drag.get(), Header(zdm::ItemsHeaderNode));
    drag.reset();
    // Key actions and links take this document's own copy too.
    TPNDCommand* foreign = other->Document()->GetPNDCommand(0);
    // The foreign bus command dropped on Vol+ becomes a copy owned by this document, not the other
    // window's object.
    Drop(DragOf(other->ListViewResources, foreign).get(), Header(zdm::VolUpHeaderNode));
    TTouchPanelStoredObject* volUp = Page(0)->GetButtonAction(TPNDPage::VolUp);
    ASSERT_NE(volUp, nullptr);
    EXPECT_NE(volUp, foreign);
    EXPECT_EQ(volUp->GetContainer(), Doc());
    // Dropping "Back" on item 0 and choosing Link links that item's command to a copy named "Back"
    // in this document.
    Drop(DragOf(other->ListViewResources, other->Document()->GetPage(1)).get(), ItemNode(0));
    w->mnuPageDropLink->trigger();
    w->PopupMenuPageDrop->hide();
    auto* linking = qobject_cast<TPNDCommand*>(Page(0)->GetItem(0)->GetCommand());
    ASSERT_NE(linking, nullptr);
    ASSERT_NE(linking->GetLinkObject(), nullptr);
    EXPECT_EQ(linking->GetLinkObject()->GetContainer(), Doc());
    EXPECT_EQ(linking->GetLinkObject()->GetName(), QStringLiteral("Back"));
    other->Document()->SetNeedsSaving(false);
    // The other window and its document are destroyed before the checks, so everything checked
    // next must belong to this document.
    other.reset();

    TPNDPage* placed = qobject_cast<TPNDPage*>(Page(0)->GetItem(Page(0)->GetItemCount() - 1)->GetCommand());
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetName(), QStringLiteral("Far"));
    TPND reloaded;
    // After a save and reload, the copied "Far" still resolves its item's command and that
    // command's link. "Back" refers back to "Far", and the Power action survives.
    LoadBytes(reloaded, SaveBytes(*Doc()));
    TPNDPage* far = nullptr;
    for (int i = 0; i < reloaded.GetPageCount(); ++i)
        if (reloaded.GetPage(i)->GetName() == QStringLiteral("Far")) far = qobject_cast<TPNDPage*>(reloaded.GetPage(i));
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->GetItemCount(), 1);
    auto* link = qobject_cast<TPNDTavexCommand*>(far->GetItem(0)->GetCommand());
    ASSERT_NE(link, nullptr) << "the item's command resolves";
    auto* back = qobject_cast<TPNDPage*>(link->GetLinkObject());
    ASSERT_NE(back, nullptr) << "the link resolves";
    ASSERT_EQ(back->GetItemCount(), 1);
    EXPECT_EQ(back->GetItem(0)->GetCommand(), far);
    EXPECT_NE(far->GetButtonAction(TPNDPage::Power), nullptr);
}

// Saves a picture of the window showing page 1 with the tree fully expanded and item 0 current.
TEST_F(PNDPageTree, ScreenshotForReview) {
    LoadBytes(*Doc(), SaveBytes(*MakePND()));
    w->SelectObject(Page(1));
    w->TreeViewPageItems->expandAll();
    w->TreeViewPageItems->setCurrentItem(ItemNode(0));
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QStringLiteral(TAVEX_SHOT_DIR "/pnd-page-tree.png")));
}

#include "PNDPageTreeTests.moc"
