#include "platform/XmlWalk.h"

namespace platform {

pugi::xml_node FindXMLNestingFault(pugi::xml_node node, int maxDepth) {
    // The walk of ForEachXMLDescendant, counting the depth as it goes.
    int depth = 1;
    pugi::xml_node n = node.first_child();
    while (n) {
        if (n.type() == pugi::node_element) {
            if (depth > maxDepth) return n;
            if (n.first_child()) {
                n = n.first_child();
                ++depth;
                continue;
            }
        }
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == node) break;
        n = n.next_sibling();
    }
    return {};
}

QString XMLNestingErrorText() {
    return QStringLiteral("Elements are nested deeper than %1 levels").arg(MaxXMLNesting);
}

QString CheckXMLNesting(const pugi::xml_node& node) {
    return FindXMLNestingFault(node) ? XMLNestingErrorText() : QString();
}

void AppendXMLTextContent(pugi::xml_node node, QByteArray& out) {
    ForEachXMLDescendant(node, [&](pugi::xml_node n) {
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out.append(n.value());
        return n.type() == pugi::node_element ? TWalk::Continue : TWalk::SkipChildren;
    });
}

} // namespace platform
