#include "model/XMLHelpers.h"

#include "model/Exceptions.h"
#include "platform/FileIO.h"
#include "platform/XmlWalk.h"

#include <QFile>
#include <array>
#include <limits>
#include <sstream>
#include <cstring>

namespace {
QByteArray Utf8(const QString& s) {
    return s.toUtf8();
}

struct TByteWriter : pugi::xml_writer {
    QByteArray bytes;
    void write(const void* data, size_t size) override {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

} // namespace

pugi::xml_node AddXMLDOMElement(pugi::xml_node Parent, const QString& Name) {
    return AddXMLDOMElement(Parent, Utf8(Name).constData());
}

pugi::xml_node AddXMLDOMElement(pugi::xml_node Parent, const char* Name) {
    // CR LF and a TAB per ancestor of Parent.
    static const char Indent[] = "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    constexpr size_t MaxTabs = sizeof(Indent) - 3;
    size_t tabs = 0;
    for (pugi::xml_node n = Parent.parent(); n; n = n.parent())
        ++tabs;
    pugi::xml_node indent = Parent.append_child(pugi::node_pcdata);
    if (tabs <= MaxTabs) {
        indent.set_value(Indent, 2 + tabs);
    } else {
        const QByteArray text = QByteArray("\r\n") + QByteArray(qsizetype(tabs), '\t');
        indent.set_value(text.constData(), size_t(text.size()));
    }
    pugi::xml_node element = Parent.append_child(Name);
    if (!element) throw EXMLError(QStringLiteral("Cannot add element ") + QString::fromUtf8(Name));
    return element;
}

void AddXMLTextElement(pugi::xml_node Parent, const char* Name, const char* Text) {
    SetElementText(AddXMLDOMElement(Parent, Name), Text);
}

void AddXMLTextElement(pugi::xml_node Parent, const char* Name, long long Number) {
    SetElementText(AddXMLDOMElement(Parent, Name), Number);
}

void AddXMLTextElement(pugi::xml_node Parent, const char* Name, const QString& Text) {
    SetElementText(AddXMLDOMElement(Parent, Name), Text);
}

pugi::xml_node GetXMLDOMNode(pugi::xml_node Parent, const QString& Name, bool Required) {
    const QByteArray name = Utf8(Name);
    for (pugi::xml_node child = Parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && name == child.name()) return child;
    if (Required) throw EXMLError(Name + QStringLiteral(" element not found"));
    return {};
}

QString GetXMLDOMNodeText(pugi::xml_node Parent, const QString& Name, bool Required) {
    pugi::xml_node node = GetXMLDOMNode(Parent, Name, Required);
    return node ? GetNodeTextContent(node) : QString();
}

QString GetNodeTextContent(pugi::xml_node Node) {
    QByteArray out;
    if (Node.type() == pugi::node_pcdata || Node.type() == pugi::node_cdata)
        out = Node.value();
    else
        platform::AppendXMLTextContent(Node, out);
    return QString::fromUtf8(out);
}

const char* GetElementTextUtf8(pugi::xml_node Element) {
    const pugi::xml_node first = Element.first_child();
    return ElementTextUtf8(Element, first, first.type());
}

QString GetElementText(pugi::xml_node Element) {
    const char* text = GetElementTextUtf8(Element);
    return *text ? QString::fromUtf8(text) : QString();
}

void SetXMLAttribute(pugi::xml_node Element, const char* Name, const QString& Value) {
    pugi::xml_attribute a = Element.attribute(Name);
    if (!a) a = Element.append_attribute(Name);
    a.set_value(Utf8(Value).constData());
}

QString GetXMLAttribute(pugi::xml_node Element, const char* Name) {
    return QString::fromUtf8(Element.attribute(Name).value());
}

bool HasXMLAttribute(pugi::xml_node Element, const char* Name) {
    return bool(Element.attribute(Name));
}

void SetElementText(pugi::xml_node Element, const QString& Text) {
    Element.text().set(Utf8(Text).constData());
}

void SetXMLAttribute(pugi::xml_node Element, const char* Name, const char* Value) {
    pugi::xml_attribute a = Element.attribute(Name);
    if (!a) a = Element.append_attribute(Name);
    a.set_value(Value);
}

void SetElementText(pugi::xml_node Element, const char* Text) {
    Element.text().set(Text);
}

void SetElementText(pugi::xml_node Element, long long Number) {
    char digits[24];
    char* end = digits + sizeof(digits);
    char* p = end;
    unsigned long long v = Number < 0 ? 0ULL - (unsigned long long)Number : (unsigned long long)Number;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (Number < 0) *--p = '-';
    Element.text().set(p, size_t(end - p));
}

QString XMLNodeName(pugi::xml_node Node) {
    return QString::fromUtf8(Node.name());
}

pugi::xml_node NewXMLDocument(pugi::xml_document& Document, const QString& RootName) {
    Document.reset();
    pugi::xml_node pi = Document.append_child(pugi::node_pi);
    pi.set_name("xml");
    pi.set_value("version='1.0'");
    return Document.append_child(Utf8(RootName).constData());
}

namespace {

// What a character below 128 needs when written: 1 = an escape in element
// text, 2 = an escape in an attribute value. '&' and '<' are markup, and '>'
// is escaped in text as pugixml has always written it. In text CR would read
// back as LF (end-of-line handling); the other control characters but TAB
// and LF go as references too. In an attribute value '"' ends the value and
// TAB, CR and LF would read back as spaces.
constexpr unsigned char TextRef = 1, AttributeRef = 2;
constexpr auto EscapeTable = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 1; c < 32; ++c)
        t[size_t(c)] = TextRef | AttributeRef;
    t[size_t('\t')] = AttributeRef;
    t[size_t('\n')] = AttributeRef;
    t[size_t('&')] = TextRef | AttributeRef;
    t[size_t('<')] = TextRef | AttributeRef;
    t[size_t('>')] = TextRef;
    t[size_t('"')] = AttributeRef;
    return t;
}();

// Gathers the printed bytes and hands them on in large pieces.
class TXMLPrinter {
public:
    explicit TXMLPrinter(pugi::xml_writer& Writer) : mWriter(Writer) {}
    ~TXMLPrinter() { Flush(); }

    void Put(const char* Data, size_t Size) {
        if (mUsed + Size > Capacity) {
            Flush();
            if (Size >= Capacity) return mWriter.write(Data, Size);
        }
        std::memcpy(mBuffer + mUsed, Data, Size);
        mUsed += Size;
    }
    void Put(const char* Text) { Put(Text, std::strlen(Text)); }
    void Put(char C) {
        if (mUsed == Capacity) Flush();
        mBuffer[mUsed++] = C;
    }
    // A character below 100 as a two-digit decimal reference ("&#13;").
    void Reference(unsigned char C) {
        const char text[] = {'&', '#', char('0' + C / 10), char('0' + C % 10), ';'};
        Put(text, sizeof text);
    }
    void Escaped(const char* Text, unsigned char Kind) {
        const char* run = Text;
        for (const char* s = Text;; ++s) {
            const unsigned char c = static_cast<unsigned char>(*s);
            if (c == 0 || (EscapeTable[c] & Kind)) {
                Put(run, size_t(s - run));
                if (c == 0) return;
                switch (c) {
                case '&': Put("&amp;"); break;
                case '<': Put("&lt;"); break;
                case '>': Put("&gt;"); break;
                case '"': Put("&quot;"); break;
                default: Reference(c); break;
                }
                run = s + 1;
            }
        }
    }
    // Element text. A text of white space alone would be dropped by the
    // reader: each of its characters goes as a reference.
    void Text(const char* Value) {
        const char* s = Value;
        while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
            ++s;
        if (*s != 0 || s == Value) return Escaped(Value, TextRef);
        for (s = Value; *s; ++s)
            Reference(static_cast<unsigned char>(*s));
    }
    void Flush() {
        if (mUsed) mWriter.write(mBuffer, mUsed);
        mUsed = 0;
    }

private:
    static constexpr size_t Capacity = size_t(1) << 14;
    pugi::xml_writer& mWriter;
    size_t mUsed = 0;
    char mBuffer[Capacity];
};

// The indentation before an element: white space followed by a node that is
// not text. Any other text is the content of its element.
bool IsIndentation(pugi::xml_node Node) {
    const pugi::xml_node next = Node.next_sibling();
    if (!next || next.type() == pugi::node_pcdata || next.type() == pugi::node_cdata) return false;
    for (const char* s = Node.value(); *s; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    return true;
}

const char* NameOf(pugi::xml_node Node) {
    return *Node.name() ? Node.name() : ":anonymous";
}

void PrintStart(TXMLPrinter& Out, pugi::xml_node Element) {
    Out.Put('<');
    Out.Put(NameOf(Element));
    for (pugi::xml_attribute a = Element.first_attribute(); a; a = a.next_attribute()) {
        Out.Put(' ');
        Out.Put(*a.name() ? a.name() : ":anonymous");
        Out.Put("=\"");
        Out.Escaped(a.value(), AttributeRef);
        Out.Put('"');
    }
}

void PrintEnd(TXMLPrinter& Out, pugi::xml_node Element) {
    Out.Put("</");
    Out.Put(NameOf(Element));
    Out.Put('>');
}

} // namespace

void PrintXMLNode(pugi::xml_node Node, pugi::xml_writer& Writer) {
    TXMLPrinter out(Writer);
    // pugixml's compact form, walked without recursion; only the texts and
    // attribute values are written here, so that each reads back as it was.
    pugi::xml_node node = Node;
    while (node) {
        bool descend = false;
        switch (node.type()) {
        case pugi::node_element:
            PrintStart(out, node);
            if (!node.first_child() && !*node.value()) {
                out.Put("/>");
            } else {
                out.Put('>');
                // A document parsed with parse_embed_pcdata keeps an
                // element's first text in the element itself.
                if (*node.value()) out.Text(node.value());
                if (node.first_child())
                    descend = true;
                else
                    PrintEnd(out, node);
            }
            break;
        case pugi::node_pcdata:
            if (IsIndentation(node))
                out.Put(node.value());
            else
                out.Text(node.value());
            break;
        case pugi::node_document:
            descend = bool(node.first_child());
            break;
        default: {
            // Comments, CDATA, declarations: pugixml's own form.
            out.Flush();
            node.print(Writer, "", pugi::format_raw, pugi::encoding_utf8);
            break;
        }
        }
        if (descend) {
            node = node.first_child();
            continue;
        }
        // Up past every last child, closing its element.
        while (node != Node && !node.next_sibling()) {
            node = node.parent();
            if (node.type() == pugi::node_element) PrintEnd(out, node);
        }
        if (node == Node) break;
        node = node.next_sibling();
    }
}

QByteArray XMLDocumentBytes(const pugi::xml_document& Document) {
    // Top-level nodes each on their own line, as the system has always written them.
    TByteWriter writer;
    for (pugi::xml_node n = Document.first_child(); n; n = n.next_sibling()) {
        PrintXMLNode(n, writer);
        writer.bytes.append("\r\n");
    }
    return writer.bytes;
}

void SaveXMLDocument(const pugi::xml_document& Document, const QString& FileName) {
    // The printer's small chunks are gathered and reach the file in large
    // writes (a system call each); the target is replaced only when every
    // write and the final sync succeeded.
    constexpr qsizetype Capacity = qsizetype(1) << 18;
    struct TFileWriter : pugi::xml_writer {
        platform::TAtomicFile* file;
        QByteArray pending;
        void write(const void* data, size_t size) override {
            if (pending.size() + qsizetype(size) > Capacity) Flush();
            if (qsizetype(size) >= Capacity)
                file->Write(static_cast<const char*>(data), qint64(size));
            else
                pending.append(static_cast<const char*>(data), qsizetype(size));
        }
        void Flush() {
            if (!pending.isEmpty()) file->Write(pending.constData(), pending.size());
            pending.resize(0); // keeps its capacity
        }
    };
    platform::TAtomicFile file(FileName);
    if (file.Open()) {
        TFileWriter writer;
        writer.file = &file;
        writer.pending.reserve(Capacity);
        for (pugi::xml_node n = Document.first_child(); n && !file.Failed(); n = n.next_sibling()) {
            PrintXMLNode(n, writer);
            writer.write("\r\n", 2);
        }
        writer.Flush();
        if (file.Commit()) return;
    }
    throw EXMLError(file.Error());
}

QString SavingErrorText(const QString& Reason, const QString& FileName) {
    return Reason.contains(FileName) ? Reason : Reason + QStringLiteral(" while saving ") + FileName;
}

namespace {

TXMLParseResult ErrorAt(const QString& Reason, ptrdiff_t Offset, const QByteArray& Data) {
    TXMLParseResult r;
    r.Reason = Reason;
    // Line and position from the byte offset of the error.
    const qsizetype offset = qBound<qsizetype>(0, qsizetype(Offset), Data.size());
    r.Line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i)
        if (Data[i] == '\n') {
            ++r.Line;
            lineStart = i + 1;
        }
    r.Position = int(QString::fromUtf8(Data.mid(lineStart, offset - lineStart)).size()) + 1;
    return r;
}

TXMLParseResult ParseError(const pugi::xml_parse_result& pr, const QByteArray& Data) {
    return ErrorAt(QString::fromUtf8(pr.description()), pr.offset, Data);
}

// A parsed document nested deeper than any file can be is refused and
// emptied; the error points at the first element too deep. fetch gives the
// file's bytes.
template <class Fetch> bool RefuseDeepNesting(pugi::xml_document& Document, TXMLParseResult& r, Fetch&& fetch) {
    const pugi::xml_node fault = platform::FindXMLNestingFault(Document);
    if (!fault) return false;
    const ptrdiff_t offset = fault.offset_debug() > 0 ? fault.offset_debug() - 1 : 0;
    Document.reset();
    r = ErrorAt(platform::XMLNestingErrorText(), offset, fetch());
    return true;
}

TXMLParseResult ParseXMLBytes(pugi::xml_document& Document, const QByteArray& Data, unsigned Options) {
    const pugi::xml_parse_result pr =
        Document.load_buffer(Data.constData(), size_t(Data.size()), Options, pugi::encoding_auto);
    if (!pr) return ParseError(pr, Data);
    TXMLParseResult r;
    if (RefuseDeepNesting(Document, r, [&] { return Data; })) return r;
    r.Ok = true;
    return r;
}

} // namespace

TXMLParseResult ParseXMLDocument(pugi::xml_document& Document, const QByteArray& Data) {
    return ParseXMLBytes(Document, Data, pugi::parse_default);
}

namespace {

TXMLParseResult LoadXMLFile(pugi::xml_document& Document, const QString& FileName, bool checkNesting,
                            unsigned Options) {
    QFile file(FileName);
    const auto failed = [&] {
        TXMLParseResult r;
        r.Reason = file.errorString();
        Document.reset();
        return r;
    };
    if (!file.open(QIODevice::ReadOnly)) return failed();
    // A regular file is read straight into a block the document takes over
    // and parses in place (no copy of the text).
    const qint64 size = file.size();
    if (file.isSequential() || size <= 0 || size > qint64(std::numeric_limits<qsizetype>::max() / 2))
        return ParseXMLBytes(Document, file.readAll(), Options);
    char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size_t(size)));
    if (!buffer) return ParseXMLBytes(Document, file.readAll(), Options);
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(buffer + done, size - done);
        if (n < 0) {
            pugi::get_memory_deallocation_function()(buffer);
            return failed();
        }
        if (n == 0) break;
        done += n;
    }
    if (done != size || !file.atEnd()) {
        // The file changed while it was read: read it again the plain way.
        pugi::get_memory_deallocation_function()(buffer);
        if (!file.seek(0)) return failed();
        return ParseXMLBytes(Document, file.readAll(), Options);
    }
    const pugi::xml_parse_result pr =
        Document.load_buffer_inplace_own(buffer, size_t(size), Options, pugi::encoding_auto);
    if (pr) {
        TXMLParseResult r;
        if (checkNesting &&
            RefuseDeepNesting(Document, r, [&] { return file.seek(0) ? file.readAll() : QByteArray(); }))
            return r;
        r.Ok = true;
        return r;
    }
    // The parser has changed the text in place: the position of the error
    // is worked out on the file's bytes.
    if (!file.seek(0)) return failed();
    return ParseError(pr, file.readAll());
}

} // namespace

TXMLParseResult LoadXMLDocument(pugi::xml_document& Document, const QString& FileName) {
    return LoadXMLFile(Document, FileName, true, pugi::parse_default);
}

TXMLParseResult LoadXMLDocumentUncheckedNesting(pugi::xml_document& Document, const QString& FileName,
                                                unsigned Options) {
    return LoadXMLFile(Document, FileName, false, Options);
}

TXMLParseResult RefuseDeepXMLNesting(pugi::xml_document& Document, const QString& FileName) {
    TXMLParseResult r;
    if (RefuseDeepNesting(Document, r, [&] {
            QFile file(FileName);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }))
        return r;
    r.Ok = true;
    return r;
}
