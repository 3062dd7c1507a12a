// The tree view whose nodes carry objects, node classes that stream their own
// bytes, and the menu image list with its disabled images.
#include "model/ZDMObject.h"
#include "panelkit/widgets/MenuImgList.h"
#include "panelkit/widgets/TavexTreeView.h"

#include <QIODevice>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A node class with one byte of its own, as a macro editor's node keeps its kind.
class KindNode : public TTavexTreeNode {
public:
    // The node's own byte; the streaming test reads it back through ReadNodeData, and the clone
    // test expects it to survive clone().
    uint8_t kind = 0;

protected:
    // Only this one byte goes out here, yet the tests see text and children come back too, so
    // those are streamed outside this hook.
    void WriteNodeData(QDataStream& out) const override { out << quint8(kind); }
    // Reads into a quint8, the same width WriteNodeData wrote; k stays 0 if the stream runs short.
    void ReadNodeData(QDataStream& in) override {
        quint8 k = 0;
        in >> k;
        kind = k;
    }
    // Returning the derived class here is what lets a clone come back as a KindNode with its kind,
    // as the last streaming test checks.
    TTavexTreeNode* NewNode() const override { return new KindNode; }
};

} // namespace

// Builds library, model and command nodes with one object each; IsAncestor is true only for an
// object held by a node above, never for the node's own object, one below, or null.
TEST(ObjectManagerTreeView, NodesCarryOneObjectAndKnowTheirAncestors) {
    auto library = std::make_unique<TZDMObject>();
    auto model = std::make_unique<TZDMObject>();
    auto command = std::make_unique<TZDMObject>();
    TTavexTreeView tree;
    auto* top = new TTavexTreeNode(QStringLiteral("library"));
    auto* mid = new TTavexTreeNode(QStringLiteral("model"));
    auto* leaf = new TTavexTreeNode(QStringLiteral("command"));
    tree.addTopLevelItem(top);
    top->addChild(mid);
    mid->addChild(leaf);
    EXPECT_EQ(leaf->GetObject(), nullptr); // none yet
    top->SetObject(library.get());
    mid->SetObject(model.get());
    leaf->SetObject(command.get());
    EXPECT_EQ(TTavexTreeView::Node(leaf)->GetObject(), command.get());

    struct Case {
        const char* what;
        TTavexTreeNode* node;
        const TZDMObject* object;
        bool ancestor;
    };
    const Case cases[] = {
        {"parent", leaf, model.get(), true},
        {"grandparent", leaf, library.get(), true},
        {"the node's own object", leaf, command.get(), false},
        {"below, not above", top, command.get(), false},
        {"no object", leaf, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->IsAncestor(c.object), c.ancestor);
    }

    tree.setCurrentItem(mid);
    mid->setSelected(true);
    EXPECT_EQ(tree.SelectedNode(), mid);
    command.reset(); // an object that goes leaves its node without one
    EXPECT_EQ(leaf->GetObject(), nullptr);
    // A plain QTreeWidgetItem, owned by the tree through its parent argument, is not a tree node,
    // so Node gives null.
    EXPECT_EQ(TTavexTreeView::Node(new QTreeWidgetItem(&tree)), nullptr);
}

TEST(ObjectManagerTreeView, DerivedNodesStreamTheirBytesAndReadThemBack) {
    TTavexTreeView source;
    // With this factory NewNode makes KindNode objects, and the static_casts below depend on it.
    source.SetNodeFactory([] { return new KindNode; });
    // Five children of kinds 0 to 4 under a root of kind 1, each named after its kind, so each
    // byte can be matched to its node after reading.
    const uint8_t kinds[] = {0, 1, 2, 3, 4};
    auto* root = static_cast<KindNode*>(source.NewNode());
    root->setText(0, QStringLiteral("If"));
    root->kind = 1;
    source.addTopLevelItem(root);
    for (uint8_t k : kinds) {
        auto* n = static_cast<KindNode*>(source.NewNode());
        n->setText(0, QStringLiteral("item %1").arg(k));
        n->kind = k;
        root->addChild(n);
    }
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        source.WriteNodes(out);
    }

    TTavexTreeView copy;
    copy.SetNodeFactory([] { return new KindNode; });
    QDataStream in(bytes);
    copy.ReadNodes(in);
    // Status Ok together with atEnd shows the reader took exactly the bytes the writer wrote.
    EXPECT_EQ(in.status(), QDataStream::Ok);
    EXPECT_TRUE(in.atEnd());
    ASSERT_EQ(copy.topLevelItemCount(), 1);
    auto* r = dynamic_cast<KindNode*>(copy.topLevelItem(0));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->text(0), QStringLiteral("If"));
    EXPECT_EQ(r->kind, 1);
    ASSERT_EQ(r->childCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        auto* c = dynamic_cast<KindNode*>(r->child(i));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, kinds[i]);
        EXPECT_EQ(c->text(0), QStringLiteral("item %1").arg(kinds[i]));
    }

    // A tree of plain nodes reads the same stream and skips the extra bytes.
    TTavexTreeView plain;
    // This tree has no factory, so its nodes are plain; the fifth child's text shows the skipped
    // bytes did not shift later nodes.
    QDataStream again(bytes);
    plain.ReadNodes(again);
    EXPECT_TRUE(again.atEnd());
    ASSERT_EQ(plain.topLevelItemCount(), 1);
    EXPECT_EQ(plain.topLevelItem(0)->child(4)->text(0), QStringLiteral("item 4"));

    // A clone keeps the class, its byte and the object.
    auto object = std::make_unique<TZDMObject>();
    r->SetObject(object.get());
    // clone copies the five children too, and the object pointer is shared rather than a new
    // object.
    std::unique_ptr<QTreeWidgetItem> cloned(r->clone());
    auto* k = dynamic_cast<KindNode*>(cloned.get());
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->kind, 1);
    EXPECT_EQ(k->GetObject(), object.get());
    EXPECT_EQ(k->childCount(), 5);
}

// Add(image) makes the disabled form itself, grey and half transparent; Add(image, disabled) keeps
// the given image unchanged.
TEST(ObjectManagerMenuImages, EveryImageHasItsDisabledForm) {
    TMenuImgList images;
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    QPixmap given(16, 16);
    given.fill(QColor(10, 20, 30));
    const int made = images.Add(red);
    const int own = images.Add(red, given);
    EXPECT_EQ(images.Count(), 2);

    const QImage disabled = images.GetDisabledImage(made).toImage();
    const QRgb px = disabled.pixel(3, 3);
    EXPECT_EQ(qRed(px), qGreen(px)); // grey
    EXPECT_EQ(qGreen(px), qBlue(px));
    EXPECT_EQ(qAlpha(px), 127); // faded
    EXPECT_EQ(images.GetDisabledImage(own).toImage().pixel(0, 0), given.toImage().pixel(0, 0));

    const QIcon icon = images.Icon(made);
    // The icon's Disabled mode shows that same disabled image, and Normal shows the original
    // pixels.
    EXPECT_EQ(icon.pixmap(16, 16, QIcon::Disabled).toImage().pixel(3, 3), px);
    EXPECT_EQ(icon.pixmap(16, 16, QIcon::Normal).toImage().pixel(3, 3), red.toImage().pixel(3, 3));
    // Index 2 is one past the two images and -1 is below range; both give a null result rather
    // than a throw.
    EXPECT_TRUE(images.Icon(2).isNull());
    EXPECT_TRUE(images.GetImage(-1).isNull());
}
