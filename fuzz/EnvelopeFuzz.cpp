// A configuration envelope from a fuzzer, parsed as the designer parses a
// file and loaded over an open document holding IR macros: no crash, and a
// file that is refused leaves the open document (name and content) as it was.
#include "FuzzSupport.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/KeypadDevice.h"
#include "model/XMLHelpers.h"
#include "model/ZDMObjectList.h"

using namespace fuzzsupport;

namespace {

// A configuration of IR macros, read and written in the envelope.
class TFuzzKeypad : public TKeypadDevice {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3E1F0A52-9C47-4B8E-A6D2-71C05B94E3F8}")
    TAVEX_MODEL_OBJECT(TFuzzKeypad)

public:
    explicit TFuzzKeypad(TZDMObject* = nullptr) : mMacros(true, this) {}
    bool GetEmpty() const override { return mMacros.Count() == 0; }
    void Purge() override { mMacros.Clear(); }
    void Save(pugi::xml_node Root) override {
        SetElementText(AddXMLDOMElement(Root, QStringLiteral("keypad_type")), QStringLiteral("Fuzz"));
        for (TZDMObject* o : mMacros)
            static_cast<TIRMacro*>(o)->Save(AddXMLDOMElement(Root, QStringLiteral("macro")));
    }
    void Load(pugi::xml_node Root) override {
        Purge();
        if (GetXMLDOMNodeText(Root, QStringLiteral("keypad_type"), true) != QLatin1String("Fuzz"))
            throw EXMLError(QStringLiteral("Wrong keypad type"));
        for (pugi::xml_node e = Root.child("macro"); e; e = e.next_sibling("macro")) {
            auto* macro = new TIRMacro(this);
            mMacros.Add(macro);
            macro->Load(e);
        }
    }
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override {
        return qobject_cast<const TIRMacro*>(Child) ? const_cast<TZDMObjectList*>(&mMacros) : nullptr;
    }

private:
    TZDMObjectList mMacros;
};

TFuzzKeypad* gDocument = nullptr;

QByteArray Content() {
    pugi::xml_document document;
    gDocument->Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

QByteArray gBefore;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    gDocument = new TFuzzKeypad;
    const QByteArray open =
        "<?xml version='1.0'?><keypad_configuration><keypad_type>Fuzz</keypad_type><macro>"
        "<rs232_command index=\"0\" name=\"On\"><data>41</data></rs232_command>"
        "<rs232_command index=\"1\" name=\"Off\"><data>42</data></rs232_command>"
        "<alternating>yes</alternating></macro></keypad_configuration>";
    pugi::xml_document document;
    if (!ParseXMLDocument(document, open).Ok) Fail("parsing the open document");
    gDocument->FileLoad(document, QStringLiteral("open.keycfg"));
    gBefore = Content();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document document;
    if (!ParseXMLDocument(document, Bytes(data, size)).Ok) return 0;
    try {
        gDocument->FileLoad(document, QStringLiteral("input.keycfg"));
    } catch (const ETavexError&) {
        if (gDocument->GetName() != QLatin1String("open.keycfg") || Content() != gBefore)
            Fail("a refused file changed the open document");
        return 0;
    }
    // Loaded: what it saves parses and loads again (a macro's empty commands
    // are not written, so the text itself may differ).
    const QByteArray loaded = Content();
    pugi::xml_document again;
    if (!ParseXMLDocument(again, loaded).Ok) Fail("a loaded document does not parse back");
    gDocument->FileLoad(again, QStringLiteral("again.keycfg"));
    pugi::xml_document before;
    ParseXMLDocument(before, gBefore);
    gDocument->FileLoad(before, QStringLiteral("open.keycfg"));
    if (Content() != gBefore) Fail("restoring the open document");
    return 0;
}

#include "EnvelopeFuzz.moc"
