#pragma once
// XML helpers on pugixml. Every document the system writes is shaped the same
// way: it starts with <?xml version='1.0'?> and CR LF; each element is
// preceded by CR LF and one TAB per ancestor of its parent (children of the
// root get one TAB); the end tag of an element with children follows its
// last child directly; the file ends with CR LF. Readers accept any other
// whitespace and both <a/> and <a />.
//
// Reading files safely: parse with ParseXMLDocument / LoadXMLDocument, which
// refuse a document nested deeper than platform::MaxXMLNesting with a clear
// reason; walk descendants with platform::ForEachXMLDescendant, never by
// recursion (platform/XmlWalk.h). A reader handed a document parsed
// elsewhere checks it with platform::CheckXMLNesting first.
#include "platform/XmlWalk.h"

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

// Appends indentation and a new child element Name to Parent; returns it.
pugi::xml_node AddXMLDOMElement(pugi::xml_node Parent, const QString& Name);
pugi::xml_node AddXMLDOMElement(pugi::xml_node Parent, const char* Name);
// First child of Parent named Name (exact); with Required, a missing child
// raises EXMLError(Name + " element not found"), else gives an empty node.
pugi::xml_node GetXMLDOMNode(pugi::xml_node Parent, const QString& Name, bool Required);
// Text content (all descendant text) of that child, or empty text.
QString GetXMLDOMNodeText(pugi::xml_node Parent, const QString& Name, bool Required);
// Value of Element's first child when that is text; else empty text. In a
// document parsed with pugi::parse_embed_pcdata the parser keeps that text in
// the element itself (and makes no child for it): it is read from there.
QString GetElementText(pugi::xml_node Element);
// The same as the document's UTF-8 text ("" when there is none).
const char* GetElementTextUtf8(pugi::xml_node Element);
// The same rule for a reader that has the first child and its type already.
inline const char* FirstChildTextUtf8(pugi::xml_node First, pugi::xml_node_type FirstType) {
    return FirstType == pugi::node_pcdata || FirstType == pugi::node_cdata ? First.value() : "";
}
inline const char* ElementTextUtf8(pugi::xml_node Element, pugi::xml_node First, pugi::xml_node_type FirstType) {
    // Only a parse with parse_embed_pcdata gives an element a value.
    const char* own = Element.value();
    return *own ? own : FirstChildTextUtf8(First, FirstType);
}
// Text content of a node: all descendant text in document order.
QString GetNodeTextContent(pugi::xml_node Node);
// Name == Wanted, for the many element names readers compare: stops at the
// first difference, without a library call.
inline bool NameIs(const char* Name, const char* Wanted) {
    for (; *Wanted; ++Name, ++Wanted)
        if (*Name != *Wanted) return false;
    return *Name == '\0';
}

// Attribute and text access in QString terms.
void SetXMLAttribute(pugi::xml_node Element, const char* Name, const QString& Value);
QString GetXMLAttribute(pugi::xml_node Element, const char* Name);
bool HasXMLAttribute(pugi::xml_node Element, const char* Name);
void SetElementText(pugi::xml_node Element, const QString& Text);
// The same with UTF-8 text, and with a number as decimal text.
void SetXMLAttribute(pugi::xml_node Element, const char* Name, const char* Value);
void SetElementText(pugi::xml_node Element, const char* Text);
void SetElementText(pugi::xml_node Element, long long Number);
// Appends the child element Name (as AddXMLDOMElement) holding Text.
void AddXMLTextElement(pugi::xml_node Parent, const char* Name, const char* Text);
void AddXMLTextElement(pugi::xml_node Parent, const char* Name, long long Number);
void AddXMLTextElement(pugi::xml_node Parent, const char* Name, const QString& Text);
QString XMLNodeName(pugi::xml_node Node);

// Starts a new document: the declaration and the root element RootName.
pugi::xml_node NewXMLDocument(pugi::xml_document& Document, const QString& RootName);
// Prints Node and its descendants in the files' compact form (UTF-8). Every
// text and attribute value reads back as it was written: characters a reader
// would change are written as references (CR in element text; TAB, CR and LF
// in attribute values; the other control characters in both; every
// character of a text that is white space alone, which a reader would drop).
// Text of white space before an element is indentation and goes as it is.
// Every XML file of the programs is printed through this.
void PrintXMLNode(pugi::xml_node Node, pugi::xml_writer& Writer);
// The document's bytes as written to files (UTF-8).
QByteArray XMLDocumentBytes(const pugi::xml_document& Document);
// Writes the document to FileName through platform::TAtomicFile: the target is
// replaced only when the whole write succeeded. Raises EXMLError with the
// system's reason ("No space left on device") on failure; the target and the
// folder are then as they were.
void SaveXMLDocument(const pugi::xml_document& Document, const QString& FileName);
// The message of a failed save of FileName: Reason, with " while saving " and
// the file after it unless Reason names the file already (some system
// reasons do: "Existing file ... is not writable").
QString SavingErrorText(const QString& Reason, const QString& FileName);

struct TXMLParseResult {
    bool Ok = false;
    QString Reason;   // the parser's description, or why the file cannot be read
    int Line = 0;     // 1-based; 0 when the file could not be read
    int Position = 0; // 1-based position in the line
};
// Parses bytes / a file into Document. A document nested deeper than
// platform::MaxXMLNesting fails with that reason (and Line / Position of the
// first element too deep) and Document is left empty.
TXMLParseResult ParseXMLDocument(pugi::xml_document& Document, const QByteArray& Data);
TXMLParseResult LoadXMLDocument(pugi::xml_document& Document, const QString& FileName);
// LoadXMLDocument for a reader whose own walk meets every element with its
// depth: the nesting is left to it. Where that walk finds an element deeper
// than platform::MaxXMLNesting, RefuseDeepXMLNesting gives the result
// LoadXMLDocument would have given (and empties Document); it is Ok when
// nothing lies too deep. Options are pugixml's parse options; a reader that
// passes parse_embed_pcdata (a much smaller document where most elements hold
// only text) reads texts only through GetElementText(Utf8) or
// ElementTextUtf8, which take that text from the element.
TXMLParseResult LoadXMLDocumentUncheckedNesting(pugi::xml_document& Document, const QString& FileName,
                                                unsigned Options = pugi::parse_default);
TXMLParseResult RefuseDeepXMLNesting(pugi::xml_document& Document, const QString& FileName);
