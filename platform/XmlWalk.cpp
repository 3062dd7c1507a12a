#include "platform/XmlWalk.h"

namespace platform {

pugi::xml_node FindXMLNestingFault(pugi::xml_node node, int maxDepth) {
    // pugixml's own walk (without recursion) visits every node in document
    // order with its depth, at one call per node; the first element deeper
    // than maxDepth stops it. Its depth counts node's children as 0.
    struct TDepthWalker : pugi::xml_tree_walker {
        int Limit = 0;
        pugi::xml_node Fault;
        bool for_each(pugi::xml_node& n) override {
            if (depth() < Limit || n.type() != pugi::node_element) return true;
            Fault = n;
            return false;
        }
    } walker;
    walker.Limit = maxDepth;
    node.traverse(walker);
    return walker.Fault;
}

QString XMLNestingErrorText() {
    return QStringLiteral("Elements are nested deeper than %1 levels").arg(MaxXMLNesting);
}

QString CheckXMLNesting(const pugi::xml_node& node) {
    return FindXMLNestingFault(node) ? XMLNestingErrorText() : QString();
}

void AppendXMLTextContent(pugi::xml_node node, QByteArray& out) {
    // An element holds a value only when the parser kept its leading text in
    // it (pugi::parse_embed_pcdata): that text comes before its children.
    if (node.type() == pugi::node_element) out.append(node.value());
    ForEachXMLDescendant(node, [&](pugi::xml_node n) {
        const pugi::xml_node_type type = n.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata || type == pugi::node_element)
            out.append(n.value());
        return type == pugi::node_element ? TWalk::Continue : TWalk::SkipChildren;
    });
}

} // namespace platform
