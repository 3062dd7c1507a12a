// The safe XML walks: document order without recursion, the nesting limit at
// its exact edge, text content of deep documents.
#include "platform/XmlWalk.h"

#include <gtest/gtest.h>

namespace {

// Builds depth nested "<a>" elements around one "x" text. For example, Nested(2) is
// "<a><a>x</a></a>". Each opening tag takes three bytes, which is where the expected fault offset
// further down comes from.
QByteArray Nested(int depth) {
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    text += "x";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    return text;
}

} // namespace

TEST(XmlWalk, VisitsInDocumentOrderAndSkipsOrStopsOnRequest) {
    pugi::xml_document doc;
    // The walk starts at r, the document element, which is never itself visited. Below it, a holds
    // b and c(d), then e and f(g) follow, so plain document order reads "abcdefg".
    ASSERT_TRUE(doc.load_string("<r><a><b/><c><d/></c></a><e/><f><g/></f></r>"));
    // Walks from r, appending each visited node's name before asking decide for the verdict. A
    // node that stops or skips its children is therefore still recorded.
    const auto names = [&](auto&& decide) {
        QString out;
        platform::ForEachXMLDescendant(doc.document_element(), [&](pugi::xml_node n) {
            out += QString::fromUtf8(n.name());
            return decide(n);
        });
        return out;
    };
    EXPECT_EQ(names([](pugi::xml_node) { return platform::TWalk::Continue; }), "abcdefg");
    // Skipping below c keeps c in the output but drops its child d. The walk then carries on with
    // e.
    EXPECT_EQ(names([](pugi::xml_node n) {
                  return QByteArray(n.name()) == "c" ? platform::TWalk::SkipChildren : platform::TWalk::Continue;
              }),
              "abcefg");
    // Stopping at e records e and ends the whole walk, so the siblings f and g never appear.
    EXPECT_EQ(names([](pugi::xml_node n) {
                  return QByteArray(n.name()) == "e" ? platform::TWalk::Stop : platform::TWalk::Continue;
              }),
              "abcde");
    // A leaf, and an empty node, have nothing below them.
    EXPECT_EQ(QString(), [&] {
        QString out;
        platform::ForEachXMLDescendant(doc.document_element().child("e"), [&](pugi::xml_node n) {
            out += QString::fromUtf8(n.name());
            return platform::TWalk::Continue;
        });
        // A null node gives no visits at all, so nothing is appended for it either.
        platform::ForEachXMLDescendant(pugi::xml_node(), [&](pugi::xml_node) {
            out += "?";
            return platform::TWalk::Continue;
        });
        return out;
    }());
}

TEST(XmlWalk, NestingLimitAndTextOfDeepDocuments) {
    const struct {
        int depth; // elements, the outermost counting 1
        bool refused;
    } cases[] = {{1, false}, {platform::MaxXMLNesting, false}, {platform::MaxXMLNesting + 1, true}, {200000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // The "<tail/>" after the nest gives the buffer a second top-level element, which is why
        // it is parsed as a fragment.
        const QByteArray text = Nested(c.depth) + "<tail/>";
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_fragment));
        const pugi::xml_node fault = platform::FindXMLNestingFault(doc);
        EXPECT_EQ(bool(fault), c.refused);
        EXPECT_EQ(platform::CheckXMLNesting(doc).isEmpty(), !c.refused);
        if (fault) {
            // The first element past the limit opens at byte 3 * MaxXMLNesting, and its offset
            // counts from the name after "<". With 256 levels, the 257th "<a>" starts at byte 768,
            // so the expected offset is 769.
            EXPECT_EQ(fault.offset_debug(), 3 * platform::MaxXMLNesting + 1); // the first too deep
        }
        // The walks themselves take any depth: the text comes out whole.
        QByteArray out;
        // Only the innermost "x" is text. Even a refused document yields it whole.
        platform::AppendXMLTextContent(doc, out);
        EXPECT_EQ(out, "x");
    }
    EXPECT_EQ(platform::XMLNestingErrorText(), "Elements are nested deeper than 256 levels");
}
