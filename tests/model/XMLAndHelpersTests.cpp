// XML helpers (byte-exact output, tolerant input), string streams, error
// texts and the clipboard slot.
#include "platform/MessageBox.h"
#include "tests/model/ExampleModelClass.h"
#include "tests/model/ModelTestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <sstream>

namespace {
// An unreadable file gives empty bytes, so a missing golden file trips the isEmpty assertion
// instead of a byte mismatch.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(XMLHelpers, WritesTheNestedDocumentByteExact) {
    pugi::xml_document doc;
    pugi::xml_node root = NewXMLDocument(doc, QStringLiteral("ir_database"));
    pugi::xml_node make = AddXMLDOMElement(root, QStringLiteral("make"));
    // The value holds "&", "<", ">" and double quotes, all of which the golden bytes pin in
    // escaped form.
    SetXMLAttribute(make, "name", QStringLiteral("Alpha & <Co> \"x\""));
    pugi::xml_node model = AddXMLDOMElement(make, QStringLiteral("model"));
    SetXMLAttribute(model, "name", QStringLiteral("M1"));
    pugi::xml_node stream = AddXMLDOMElement(model, QStringLiteral("ir_stream"));
    SetXMLAttribute(stream, "name", QStringLiteral("Power"));
    // The non-ASCII letter checks that the output is encoded as the golden file expects.
    SetElementText(AddXMLDOMElement(stream, QStringLiteral("hex_code")), QStringLiteral("0000 006D é"));
    // Empty elements at two depths pin the self-closing form and the indentation after a nested
    // element.
    AddXMLDOMElement(model, QStringLiteral("ip_command"));
    AddXMLDOMElement(root, QStringLiteral("make"));

    const QByteArray bytes = XMLDocumentBytes(doc);
    const QByteArray golden = ReadFile(QStringLiteral(TAVEX_MODEL_TEST_DATA "/nested.xml"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(bytes, golden) << bytes.toStdString();
    // The declaration uses single quotes, and lines end in CR LF and are indented with tabs.
    EXPECT_TRUE(bytes.startsWith("<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.zdmdb"));
    SaveXMLDocument(doc, path);
    EXPECT_EQ(ReadFile(path), golden);
    // A path inside a folder that does not exist throws EXMLError rather than failing quietly.
    EXPECT_THROW(SaveXMLDocument(doc, dir.filePath(QStringLiteral("missing/out.zdmdb"))), EXMLError);
}

// Texts and attribute values that a reader would change (end-of-line
// handling, white space in attribute values, text of white space alone) are
// written as references and read back as they were; plain ones are written
// as they stand, as before.
TEST(XMLHelpers, EveryTextAndAttributeValueReadsBackAsWritten) {
    // Rows marked nullptr check only the read-back, not the bytes. The markup row shows that
    // attributes escape quotes but leave ">" as it is, while text escapes ">" and leaves quotes
    // alone. In text, a lone CR becomes a reference but an LF after it stays raw. White space
    // alone is written wholly as references in text, but only the tab is written so in the
    // attribute.
    struct Case {
        const char* name;
        QString value;
        // The element's text as written, where it is worth pinning.
        const char* written;
    } cases[] = {
        {"plain (control)", QStringLiteral("Televi"), "<t a=\"Televi\">Televi</t>"},
        {"markup", QStringLiteral("a & <b> \"c\""),
         "<t a=\"a &amp; &lt;b> &quot;c&quot;\">a &amp; &lt;b&gt; \"c\"</t>"},
        {"CR at the end", QStringLiteral("Televi\r"), "<t a=\"Televi&#13;\">Televi&#13;</t>"},
        {"CR LF", QStringLiteral("one\r\ntwo"), "<t a=\"one&#13;&#10;two\">one&#13;\ntwo</t>"},
        {"TAB and LF", QStringLiteral("a\tb\nc"), "<t a=\"a&#09;b&#10;c\">a\tb\nc</t>"},
        {"white space alone", QStringLiteral(" \t"), "<t a=\" &#09;\">&#32;&#09;</t>"},
        {"a control character", QStringLiteral("a\x01" "b"), "<t a=\"a&#01;b\">a&#01;b</t>"},
        {"not ASCII", QStringLiteral("K\u00FCche \u2013"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        pugi::xml_node root = NewXMLDocument(doc, QStringLiteral("r"));
        pugi::xml_node t = AddXMLDOMElement(root, QStringLiteral("t"));
        SetXMLAttribute(t, "a", c.value);
        SetElementText(t, c.value);
        const QByteArray bytes = XMLDocumentBytes(doc);
        // The check uses containment, not equality, so the declaration and root element around the
        // row are free.
        if (c.written) EXPECT_TRUE(bytes.contains(c.written)) << bytes.toStdString();
        // Both readings: the plain one, and the one that keeps texts in
        // their elements.
        for (const unsigned options :
             {unsigned(pugi::parse_default), unsigned(pugi::parse_default | pugi::parse_embed_pcdata)}) {
            // With parse_embed_pcdata the first text is kept as the element's own value rather
            // than a child node, so the readers must handle both shapes. Under parse_default, raw
            // tabs and line breaks in attributes would also be turned into spaces.
            pugi::xml_document read;
            ASSERT_TRUE(read.load_buffer(bytes.constData(), size_t(bytes.size()), options));
            const pugi::xml_node back = read.document_element().child("t");
            EXPECT_EQ(GetXMLAttribute(back, "a"), c.value);
            EXPECT_EQ(GetElementText(back), c.value);
        }
        // Read and written again: the same bytes (indentation included).
        pugi::xml_document again;
        // The values read back build a second document. Its bytes match only if the writer decides
        // on references from the value alone and indents the same way.
        ASSERT_TRUE(ParseXMLDocument(again, bytes).Ok);
        pugi::xml_document rebuilt;
        pugi::xml_node r2 = NewXMLDocument(rebuilt, QStringLiteral("r"));
        pugi::xml_node t2 = AddXMLDOMElement(r2, QStringLiteral("t"));
        const pugi::xml_node back = again.document_element().child("t");
        SetXMLAttribute(t2, "a", GetXMLAttribute(back, "a"));
        SetElementText(t2, GetElementText(back));
        EXPECT_EQ(XMLDocumentBytes(rebuilt), bytes);
    }
}

// Where nothing needs a reference, the files come out as pugixml's own
// compact form gives them: files written before are written the same.
TEST(XMLHelpers, PlainDocumentsComeOutAsPugixmlPrintsThem) {
    // The text lays out pugixml's compact form: tab and CR LF runs between elements, a comment,
    // CDATA, an empty attribute value and a self-closing element.
    const QByteArray text = "<r x=\"1\" y=\"a&amp;b\">\r\n\t<e/>\r\n\t<f>t &lt;x&gt;</f>"
                            "\r\n\t<g><!--c--><![CDATA[d]]><h k=\"\"/></g>\r\n\t<i>\r\n\t\t<j>1</j></i></r>\r\n";
    pugi::xml_document doc;
    // The line end after the root element is the writer's, not the root's.
    const QByteArray root = text.chopped(2);
    // Dropping parse_eol keeps each CR LF as written. parse_ws_pcdata keeps the text nodes made of
    // white space alone, and parse_comments keeps the comment, so the document holds every byte of
    // the input.
    ASSERT_TRUE(doc.load_buffer(root.constData(), size_t(root.size()),
                                (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata | pugi::parse_comments));
    std::ostringstream printed;
    // Each top-level node is printed in raw format followed by CR LF; this is the output
    // XMLDocumentBytes must equal.
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        n.print(printed, "", pugi::format_raw);
        printed << "\r\n";
    }
    EXPECT_EQ(XMLDocumentBytes(doc).toStdString(), printed.str());
    // The input is given back byte for byte, including the final CR LF that the writer adds after
    // the root.
    EXPECT_EQ(XMLDocumentBytes(doc), text);
}

TEST(XMLHelpers, ReadsOtherWhitespaceAndEmptyElementForms) {
    pugi::xml_document doc;
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <a/>\n  <b />\n"
                            "  <c>  hello <i>big</i> world </c>\n  <d><e>x</e>tail</d>\n</root>\n";
    // A double-quoted declaration with an encoding, LF line ends, two-space indentation and "<b
    // />" all have to load.
    ASSERT_TRUE(ParseXMLDocument(doc, text).Ok);
    pugi::xml_node root = doc.document_element();
    EXPECT_TRUE(GetXMLDOMNode(root, QStringLiteral("a"), true));
    EXPECT_TRUE(GetXMLDOMNode(root, QStringLiteral("b"), true));
    // With false as the last argument, a missing element gives a null node instead of throwing.
    EXPECT_FALSE(GetXMLDOMNode(root, QStringLiteral("B"), false)) << "names compare exactly";
    // The text of every descendant is joined, inner elements included, with the outer spaces kept:
    // "  hello " + "big" + " world ".
    EXPECT_EQ(GetXMLDOMNodeText(root, QStringLiteral("c"), true), QStringLiteral("  hello big world "));
    // Only the first text node counts, so the text stops at "<i>".
    EXPECT_EQ(GetElementText(GetXMLDOMNode(root, QStringLiteral("c"), true)), QStringLiteral("  hello "));
    // When the element's first child is an element, the result is empty even though text follows
    // it.
    EXPECT_EQ(GetElementText(GetXMLDOMNode(root, QStringLiteral("d"), true)), QString())
        << "first child is an element";
    EXPECT_EQ(GetElementText(GetXMLDOMNode(root, QStringLiteral("a"), true)), QString());
    EXPECT_EQ(GetXMLDOMNodeText(root, QStringLiteral("zz"), false), QString());

    // A required element that is missing throws EXMLError, and its message names the element, as
    // in "alternating element not found".
    try {
        GetXMLDOMNode(GetXMLDOMNode(root, QStringLiteral("a"), true), QStringLiteral("alternating"), true);
        FAIL();
    } catch (const EXMLError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("alternating element not found"));
    }
    // The text reader throws in the same way when the element is required.
    EXPECT_THROW(GetXMLDOMNodeText(root, QStringLiteral("zz"), true), EXMLError);
}

// A reader may have the parser keep an element's leading text in the element
// (a smaller document): the text readers give the same for every shape of
// content as on a document parsed the usual way.
TEST(XMLHelpers, ElementTextIsTheSameWithTextKeptInTheElement) {
    // The root's children cover each shape of content: empty, plain, mixed, element first, CDATA
    // first and last, comment first and between texts, and escaped characters.
    const QByteArray text = "<root><a/><b>plain</b><c>  hello <i>big</i> world </c><d><e>x</e>tail</d>"
                            "<f><![CDATA[cdata]]>after</f><g>before<![CDATA[cdata]]></g>"
                            "<h><!--note-->after note</h><k>one<!--note-->two</k><m>&lt;escaped&gt;</m></root>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // The file is needed because LoadXMLDocumentUncheckedNesting reads a path, not bytes.
    file.close();

    pugi::xml_document usual, kept;
    ASSERT_TRUE(ParseXMLDocument(usual, text).Ok);
    ASSERT_TRUE(LoadXMLDocumentUncheckedNesting(kept, path, pugi::parse_default | pugi::parse_embed_pcdata).Ok);
    ASSERT_STREQ(kept.document_element().child("b").value(), "plain") << "the text is kept in the element";
    int compared = 0;
    // Both trees are walked in step. The text has no white space between the root's children, so
    // both hold the same nine elements: a, b, c, d, f, g, h, k and m.
    for (pugi::xml_node a = usual.document_element().first_child(), b = kept.document_element().first_child(); a;
         a = a.next_sibling(), b = b.next_sibling()) {
        if (a.type() != pugi::node_element) continue;
        SCOPED_TRACE(a.name());
        ASSERT_STREQ(b.name(), a.name());
        EXPECT_STREQ(GetElementTextUtf8(b), GetElementTextUtf8(a));
        EXPECT_EQ(GetElementText(b), GetElementText(a));
        // Null and empty are compared separately, because QString() == QString("") is true and the
        // line above cannot tell them apart.
        EXPECT_EQ(GetElementText(b).isNull(), GetElementText(a).isNull());
        EXPECT_EQ(GetNodeTextContent(b), GetNodeTextContent(a));
        ++compared;
    }
    EXPECT_EQ(compared, 9);
}

TEST(XMLHelpers, ParseErrorsGiveLineAndPosition) {
    pugi::xml_document doc;
    // The stray "</b>" on the third line ends the parse. Line counts from 1 and is pinned at 3,
    // while Position is only bounded below.
    const TXMLParseResult r = ParseXMLDocument(doc, "<root>\r\n\t<a>\r\n\t</b>\r\n</root>");
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_EQ(r.Line, 3);
    EXPECT_GE(r.Position, 2);
    // A file that cannot be opened gives Ok false rather than an exception.
    EXPECT_FALSE(LoadXMLDocument(doc, QStringLiteral("/nonexistent/file.xml")).Ok);

    // A file gives the same place as its bytes, and a good file loads whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    // Two-byte UTF-8 letters sit before the error on both lines, so the file and byte paths must
    // count the place the same way past them.
    const QByteArray bad = "<root>\r\n\t<a>\xC3\xA9\xC3\xA9</a>\r\n\t<b>\xC3\xA9</c>\r\n</root>";
    const TXMLParseResult fromBytes = ParseXMLDocument(doc, bad);
    ASSERT_FALSE(fromBytes.Ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bad);
    file.close();
    const TXMLParseResult fromFile = LoadXMLDocument(doc, path);
    EXPECT_FALSE(fromFile.Ok);
    EXPECT_EQ(fromFile.Reason, fromBytes.Reason);
    EXPECT_EQ(fromFile.Line, fromBytes.Line);
    EXPECT_EQ(fromFile.Position, fromBytes.Position);
    // Truncating reuses the same path for a good document, which must then load fully.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<root><a>\xC3\xA9</a></root>");
    file.close();
    ASSERT_TRUE(LoadXMLDocument(doc, path).Ok);
    // The two bytes come back as the single character U+00E9, so the file is read as UTF-8.
    EXPECT_EQ(GetXMLDOMNodeText(doc.document_element(), QStringLiteral("a"), true), QStringLiteral("\u00E9"));
}

TEST(ModelHelpers, StringStreamFormat) {
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    // The layout is a 4-byte little-endian byte count, then UTF-16LE code units, so "abc" is
    // written as 6 followed by 6 bytes.
    SaveStringToStream(QStringLiteral("abc"), buf);
    EXPECT_EQ(buf.data(), QByteArray("\x06\x00\x00\x00"
                                     "a\x00"
                                     "b\x00"
                                     "c\x00",
                                     10));
    // An empty string writes only a zero count, so the buffer grows from 10 to 14 bytes.
    SaveStringToStream(QString(), buf);
    EXPECT_EQ(buf.size(), 14);
    buf.seek(0);
    EXPECT_EQ(LoadStringFromStream(buf), QStringLiteral("abc"));
    EXPECT_EQ(LoadStringFromStream(buf), QString());
    // A read with no bytes left throws EReadError.
    EXPECT_THROW(LoadStringFromStream(buf), EReadError);

    // The bad inputs are a count of 8 with only 2 bytes after it, an all-ones count, and an odd
    // count of 3 that cannot hold whole UTF-16 units even though 3 bytes follow it.
    for (const QByteArray& bad : {QByteArray("\x08\x00\x00\x00"
                                             "a\x00",
                                             6),
                                  QByteArray("\xFF\xFF\xFF\xFF", 4),
                                  QByteArray("\x03\x00\x00\x00"
                                             "abc",
                                             7)}) {
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        EXPECT_THROW(LoadStringFromStream(b), EReadError);
    }
}

TEST(ModelHelpers, DeviceErrorTexts) {
    EXPECT_EQ(TavexErrorMsg(4), QStringLiteral("Expansion bus is not free."));
    // A known code gives its text, and two extra values are added in parentheses.
    EXPECT_EQ(TavexErrorMsg(26, 1, 2), QStringLiteral("Memory full. (1, 2)"));
    EXPECT_EQ(TavexErrorMsg(8, 3, 4), QStringLiteral("Error 0x08 (3, 4)"));
    // An unknown code falls back to "Error 0x" in upper-case hex with at least two digits. A first
    // extra value of -1 drops the parentheses, and 0x1FF keeps all three digits.
    EXPECT_EQ(TavexErrorMsg(8, -1, 4), QStringLiteral("Error 0x08"));
    EXPECT_EQ(TavexErrorMsg(0xAB), QStringLiteral("Error 0xAB"));
    EXPECT_EQ(TavexErrorMsg(0x1FF), QStringLiteral("Error 0x1FF"));

    // While answers lives, message boxes are recorded instead of shown, so the caption and icon
    // can be checked.
    platform::RecordingAnswerer answers;
    EXPECT_TRUE(CommError(QStringLiteral("Bad")));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Warning);
    // XML number text uses "." with no group separator, so 1234.5 is written as "1234.5".
    EXPECT_EQ(XMLFormatSettings.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(XMLFormatSettings.Locale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
}

using Clipboard = UndoOnTest;

TEST_F(Clipboard, CopyClonesSubComponentsAndGoesStaleWhenTheClipboardChanges) {
    TExampleDocument doc;
    // The document gets a GUID, which CheckOriginalClipboardObjectOwner later matches against.
    doc.AssignNewGUID();
    TLamp* lamp = doc.AddLamp(QStringLiteral("Desk"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // Copying a sub-component puts an owner-less clone in the slot, leaves CutClipboardObject
    // false and takes over the system clipboard, whose text is cleared.
    lamp->CopyToClipboard();
    TZDMObject* slot = GetClipboardObject();
    ASSERT_TRUE(slot);
    EXPECT_NE(slot, lamp);
    EXPECT_EQ(slot->Owner(), nullptr);
    EXPECT_EQ(slot->GetName(), QStringLiteral("Desk"));
    EXPECT_FALSE(CutClipboardObject);
    // Only the original owner matches; the lamp itself and nullptr do not.
    EXPECT_TRUE(CheckOriginalClipboardObjectOwner(&doc));
    EXPECT_FALSE(CheckOriginalClipboardObjectOwner(lamp));
    EXPECT_FALSE(CheckOriginalClipboardObjectOwner(nullptr));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "the system clipboard was cleared";

    // The clone copied again stays the slot's object, on the clipboard again.
    QPointer<TZDMObject> watch(slot);
    // Copying the clone again keeps that same object in the slot instead of cloning again.
    slot->CopyToClipboard();
    ASSERT_TRUE(watch);
    EXPECT_EQ(GetClipboardObject(), slot);

    // Other clipboard content makes the slot read as empty, but the clone stays alive until
    // ReleaseClipboardObject frees it.
    QGuiApplication::clipboard()->setText(QStringLiteral("another program"));
    EXPECT_EQ(GetClipboardObject(), nullptr);
    ReleaseClipboardObject();
    EXPECT_TRUE(watch.isNull()) << "the clone is freed";
}

// A clipboard manager that puts the content back after we took the clipboard
// keeps our marker: the object stays valid. Anything else, or the marker of an
// older copy, makes it stale.
TEST_F(Clipboard, ObjectStaysValidWhileTheClipboardHoldsItsMarker) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp(QStringLiteral("Desk"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    // refill copies every format into a new QMimeData, as a clipboard manager would; setMimeData
    // takes ownership of what it is given.
    auto refill = [&](const QMimeData* from) {
        auto* copy = new QMimeData;
        for (const QString& format : from->formats())
            copy->setData(format, from->data(format));
        return copy;
    };

    lamp->CopyToClipboard();
    ASSERT_TRUE(GetClipboardObject());
    // The test keeps its own copy of this copy's marker, because the data returned by mimeData()
    // belongs to the clipboard and changes with it.
    std::unique_ptr<QMimeData> first(refill(clipboard->mimeData()));
    clipboard->setMimeData(refill(first.get())); // the manager's refill
    EXPECT_TRUE(GetClipboardObject()) << "the marker is still there";

    auto* plain = new QMimeData;
    plain->setText(QStringLiteral("another program"));
    clipboard->setMimeData(plain);
    EXPECT_EQ(GetClipboardObject(), nullptr);

    // A new copy writes a new marker, so the refill from first, which holds the older marker,
    // makes the object stale.
    lamp->CopyToClipboard();
    ASSERT_TRUE(GetClipboardObject());
    clipboard->setMimeData(refill(first.get())); // a refill of the older copy
    EXPECT_EQ(GetClipboardObject(), nullptr);
}

TEST_F(Clipboard, CutDeletesAndTopLevelObjectsAreOnlyForgotten) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp(QStringLiteral("Desk"));
    // Cutting removes the lamp from the document and sets CutClipboardObject.
    lamp->CutToClipboard();
    EXPECT_TRUE(CutClipboardObject);
    EXPECT_EQ(doc.Lamps().Count(), 0);
    ASSERT_TRUE(GetClipboardObject());

    {
        TExampleDocument other;
        // A document has no owner, so the slot holds the object itself rather than a clone.
        other.CopyToClipboard();
        EXPECT_EQ(GetClipboardObject(), &other) << "not a sub-component: the object itself";
        EXPECT_FALSE(CheckOriginalClipboardObjectOwner(&other)) << "no owner: NoGUID remembered";
    }
    // Destroying the object clears the slot, so no dangling pointer is left behind.
    EXPECT_EQ(GetClipboardObject(), nullptr) << "destroying it clears the slot";

    TExampleDocument third;
    third.CopyToClipboard();
    // For an object that is not a clone, release only clears the slot; the SetName call afterwards
    // relies on third still being alive.
    ReleaseClipboardObject(); // forgets, never frees
    EXPECT_EQ(GetClipboardObject(), nullptr);
    third.SetName(QStringLiteral("still alive"));
}
