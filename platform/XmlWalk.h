#pragma once
// Safe walks over parsed XML. Every reader of a file's XML uses these instead
// of recursion, so a damaged or hostile file cannot exhaust the stack:
//
// - after parsing, CheckXMLNesting refuses a document whose elements nest
//   deeper than any file of the system can mean (MaxXMLNesting); the reader
//   reports the text and leaves its open document as it was;
// - descendant searches and text collection walk the tree without recursion
//   (ForEachXMLDescendant, AppendXMLTextContent), so their stack use does not
//   grow with the file.
// Readers that still recurse along the structure of their format (nested
// models, macros) rely on the nesting check having bounded the depth.
// pugixml itself parses, copies, prints and frees documents without recursion.
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

namespace platform {

// Deepest element nesting (the root element counts 1) a file may have.
// The formats need about a dozen levels; this leaves ample room.
constexpr int MaxXMLNesting = 256;

// The first element (in document order) nested deeper than maxDepth below
// node (its children are at depth 1), or an empty node.
pugi::xml_node FindXMLNestingFault(pugi::xml_node node, int maxDepth = MaxXMLNesting);

// The text that refuses such a file: "Elements are nested deeper than 256 levels".
QString XMLNestingErrorText();
// Empty when the nesting below node is within MaxXMLNesting, else that text.
QString CheckXMLNesting(const pugi::xml_node& node);

// Calls visit(node) for every descendant of root (not root itself) in
// document order. visit returns a TWalk: Continue, SkipChildren (the node's
// descendants are passed over) or Stop.
enum class TWalk { Continue, SkipChildren, Stop };
template <class Visit> void ForEachXMLDescendant(pugi::xml_node root, Visit&& visit) {
    pugi::xml_node node = root.first_child();
    while (node) {
        const TWalk what = visit(node);
        if (what == TWalk::Stop) return;
        if (what == TWalk::Continue && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling())
            node = node.parent();
        if (node == root) return;
        node = node.next_sibling();
    }
}

// Appends the text content of node (its text and CDATA descendants in
// document order) as UTF-8.
void AppendXMLTextContent(pugi::xml_node node, QByteArray& out);

} // namespace platform
