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

namespace {
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(XMLHelpers, WritesTheNestedDocumentByteExact) {
    pugi::xml_document doc;
    pugi::xml_node root = NewXMLDocument(doc, QStringLiteral("ir_database"));
    pugi::xml_node make = AddXMLDOMElement(root, QStringLiteral("make"));
    SetXMLAttribute(make, "name", QStringLiteral("Alpha & <Co> \"x\""));
    pugi::xml_node model = AddXMLDOMElement(make, QStringLiteral("model"));
    SetXMLAttribute(model, "name", QStringLiteral("M1"));
    pugi::xml_node stream = AddXMLDOMElement(model, QStringLiteral("ir_stream"));
    SetXMLAttribute(stream, "name", QStringLiteral("Power"));
    SetElementText(AddXMLDOMElement(stream, QStringLiteral("hex_code")), QStringLiteral("0000 006D é"));
    AddXMLDOMElement(model, QStringLiteral("ip_command"));
    AddXMLDOMElement(root, QStringLiteral("make"));

    const QByteArray bytes = XMLDocumentBytes(doc);
    const QByteArray golden = ReadFile(QStringLiteral(TAVEX_MODEL_TEST_DATA "/nested.xml"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(bytes, golden) << bytes.toStdString();
    EXPECT_TRUE(bytes.startsWith("<?xml version='1.0'?>\r\n<ir_database>\r\n\t<make"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.zdmdb"));
    SaveXMLDocument(doc, path);
    EXPECT_EQ(ReadFile(path), golden);
    EXPECT_THROW(SaveXMLDocument(doc, dir.filePath(QStringLiteral("missing/out.zdmdb"))), EXMLError);
}

TEST(XMLHelpers, ReadsOtherWhitespaceAndEmptyElementForms) {
    pugi::xml_document doc;
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n  <a/>\n  <b />\n"
                            "  <c>  hello <i>big</i> world </c>\n  <d><e>x</e>tail</d>\n</root>\n";
    ASSERT_TRUE(ParseXMLDocument(doc, text).Ok);
    pugi::xml_node root = doc.document_element();
    EXPECT_TRUE(GetXMLDOMNode(root, QStringLiteral("a"), true));
    EXPECT_TRUE(GetXMLDOMNode(root, QStringLiteral("b"), true));
    EXPECT_FALSE(GetXMLDOMNode(root, QStringLiteral("B"), false)) << "names compare exactly";
    EXPECT_EQ(GetXMLDOMNodeText(root, QStringLiteral("c"), true), QStringLiteral("  hello big world "));
    EXPECT_EQ(GetElementText(GetXMLDOMNode(root, QStringLiteral("c"), true)), QStringLiteral("  hello "));
    EXPECT_EQ(GetElementText(GetXMLDOMNode(root, QStringLiteral("d"), true)), QString())
        << "first child is an element";
    EXPECT_EQ(GetElementText(GetXMLDOMNode(root, QStringLiteral("a"), true)), QString());
    EXPECT_EQ(GetXMLDOMNodeText(root, QStringLiteral("zz"), false), QString());

    try {
        GetXMLDOMNode(GetXMLDOMNode(root, QStringLiteral("a"), true), QStringLiteral("alternating"), true);
        FAIL();
    } catch (const EXMLError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("alternating element not found"));
    }
    EXPECT_THROW(GetXMLDOMNodeText(root, QStringLiteral("zz"), true), EXMLError);
}

// A reader may have the parser keep an element's leading text in the element
// (a smaller document): the text readers give the same for every shape of
// content as on a document parsed the usual way.
TEST(XMLHelpers, ElementTextIsTheSameWithTextKeptInTheElement) {
    const QByteArray text = "<root><a/><b>plain</b><c>  hello <i>big</i> world </c><d><e>x</e>tail</d>"
                            "<f><![CDATA[cdata]]>after</f><g>before<![CDATA[cdata]]></g>"
                            "<h><!--note-->after note</h><k>one<!--note-->two</k><m>&lt;escaped&gt;</m></root>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    pugi::xml_document usual, kept;
    ASSERT_TRUE(ParseXMLDocument(usual, text).Ok);
    ASSERT_TRUE(LoadXMLDocumentUncheckedNesting(kept, path, pugi::parse_default | pugi::parse_embed_pcdata).Ok);
    ASSERT_STREQ(kept.document_element().child("b").value(), "plain") << "the text is kept in the element";
    int compared = 0;
    for (pugi::xml_node a = usual.document_element().first_child(), b = kept.document_element().first_child(); a;
         a = a.next_sibling(), b = b.next_sibling()) {
        if (a.type() != pugi::node_element) continue;
        SCOPED_TRACE(a.name());
        ASSERT_STREQ(b.name(), a.name());
        EXPECT_STREQ(GetElementTextUtf8(b), GetElementTextUtf8(a));
        EXPECT_EQ(GetElementText(b), GetElementText(a));
        EXPECT_EQ(GetElementText(b).isNull(), GetElementText(a).isNull());
        EXPECT_EQ(GetNodeTextContent(b), GetNodeTextContent(a));
        ++compared;
    }
    EXPECT_EQ(compared, 9);
}

TEST(XMLHelpers, ParseErrorsGiveLineAndPosition) {
    pugi::xml_document doc;
    const TXMLParseResult r = ParseXMLDocument(doc, "<root>\r\n\t<a>\r\n\t</b>\r\n</root>");
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Reason.isEmpty());
    EXPECT_EQ(r.Line, 3);
    EXPECT_GE(r.Position, 2);
    EXPECT_FALSE(LoadXMLDocument(doc, QStringLiteral("/nonexistent/file.xml")).Ok);

    // A file gives the same place as its bytes, and a good file loads whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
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
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<root><a>\xC3\xA9</a></root>");
    file.close();
    ASSERT_TRUE(LoadXMLDocument(doc, path).Ok);
    EXPECT_EQ(GetXMLDOMNodeText(doc.document_element(), QStringLiteral("a"), true), QStringLiteral("\u00E9"));
}

TEST(ModelHelpers, StringStreamFormat) {
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    SaveStringToStream(QStringLiteral("abc"), buf);
    EXPECT_EQ(buf.data(), QByteArray("\x06\x00\x00\x00"
                                     "a\x00"
                                     "b\x00"
                                     "c\x00",
                                     10));
    SaveStringToStream(QString(), buf);
    EXPECT_EQ(buf.size(), 14);
    buf.seek(0);
    EXPECT_EQ(LoadStringFromStream(buf), QStringLiteral("abc"));
    EXPECT_EQ(LoadStringFromStream(buf), QString());
    EXPECT_THROW(LoadStringFromStream(buf), EReadError);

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
    EXPECT_EQ(TavexErrorMsg(26, 1, 2), QStringLiteral("Memory full. (1, 2)"));
    EXPECT_EQ(TavexErrorMsg(8, 3, 4), QStringLiteral("Error 0x08 (3, 4)"));
    EXPECT_EQ(TavexErrorMsg(8, -1, 4), QStringLiteral("Error 0x08"));
    EXPECT_EQ(TavexErrorMsg(0xAB), QStringLiteral("Error 0xAB"));
    EXPECT_EQ(TavexErrorMsg(0x1FF), QStringLiteral("Error 0x1FF"));

    platform::RecordingAnswerer answers;
    EXPECT_TRUE(CommError(QStringLiteral("Bad")));
    ASSERT_EQ(answers.Boxes().size(), 1u);
    EXPECT_EQ(answers.Boxes()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(answers.Boxes()[0].icon, platform::MsgIcon::Warning);
    EXPECT_EQ(XMLFormatSettings.DecimalSeparator, QLatin1Char('.'));
    EXPECT_EQ(XMLFormatSettings.Locale().toString(1234.5, 'f', 1), QStringLiteral("1234.5"));
}

using Clipboard = UndoOnTest;

TEST_F(Clipboard, CopyClonesSubComponentsAndGoesStaleWhenTheClipboardChanges) {
    TExampleDocument doc;
    doc.AssignNewGUID();
    TLamp* lamp = doc.AddLamp(QStringLiteral("Desk"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    lamp->CopyToClipboard();
    TZDMObject* slot = GetClipboardObject();
    ASSERT_TRUE(slot);
    EXPECT_NE(slot, lamp);
    EXPECT_EQ(slot->Owner(), nullptr);
    EXPECT_EQ(slot->GetName(), QStringLiteral("Desk"));
    EXPECT_FALSE(CutClipboardObject);
    EXPECT_TRUE(CheckOriginalClipboardObjectOwner(&doc));
    EXPECT_FALSE(CheckOriginalClipboardObjectOwner(lamp));
    EXPECT_FALSE(CheckOriginalClipboardObjectOwner(nullptr));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty()) << "the system clipboard was cleared";

    // The clone copied again stays the slot's object, on the clipboard again.
    QPointer<TZDMObject> watch(slot);
    slot->CopyToClipboard();
    ASSERT_TRUE(watch);
    EXPECT_EQ(GetClipboardObject(), slot);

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
    auto refill = [&](const QMimeData* from) {
        auto* copy = new QMimeData;
        for (const QString& format : from->formats())
            copy->setData(format, from->data(format));
        return copy;
    };

    lamp->CopyToClipboard();
    ASSERT_TRUE(GetClipboardObject());
    std::unique_ptr<QMimeData> first(refill(clipboard->mimeData()));
    clipboard->setMimeData(refill(first.get())); // the manager's refill
    EXPECT_TRUE(GetClipboardObject()) << "the marker is still there";

    auto* plain = new QMimeData;
    plain->setText(QStringLiteral("another program"));
    clipboard->setMimeData(plain);
    EXPECT_EQ(GetClipboardObject(), nullptr);

    lamp->CopyToClipboard();
    ASSERT_TRUE(GetClipboardObject());
    clipboard->setMimeData(refill(first.get())); // a refill of the older copy
    EXPECT_EQ(GetClipboardObject(), nullptr);
}

TEST_F(Clipboard, CutDeletesAndTopLevelObjectsAreOnlyForgotten) {
    TExampleDocument doc;
    TLamp* lamp = doc.AddLamp(QStringLiteral("Desk"));
    lamp->CutToClipboard();
    EXPECT_TRUE(CutClipboardObject);
    EXPECT_EQ(doc.Lamps().Count(), 0);
    ASSERT_TRUE(GetClipboardObject());

    {
        TExampleDocument other;
        other.CopyToClipboard();
        EXPECT_EQ(GetClipboardObject(), &other) << "not a sub-component: the object itself";
        EXPECT_FALSE(CheckOriginalClipboardObjectOwner(&other)) << "no owner: NoGUID remembered";
    }
    EXPECT_EQ(GetClipboardObject(), nullptr) << "destroying it clears the slot";

    TExampleDocument third;
    third.CopyToClipboard();
    ReleaseClipboardObject(); // forgets, never frees
    EXPECT_EQ(GetClipboardObject(), nullptr);
    third.SetName(QStringLiteral("still alive"));
}
