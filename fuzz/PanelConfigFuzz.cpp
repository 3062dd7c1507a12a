// A panel configuration from a fuzzer, parsed as the designer parses a file
// and loaded over an open configuration of each kind that reads its own
// elements (colour keypad, display keypad, web app): no crash, a refused file
// leaves the open configuration as it was, and a loaded one saves a file that
// loads back to the same bytes.
#include "FuzzSupport.h"
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelKit.h"

using namespace fuzzsupport;

namespace {

TTouchPanel* gDocument = nullptr;
QByteArray gBefore;

struct TOpenDocument {
    TTouchPanel* Document;
    QByteArray Before;
};
TOpenDocument gDocuments[3];

QByteArray Content() {
    pugi::xml_document document;
    gDocument->Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

void Load(const QByteArray& bytes, const char* name) {
    pugi::xml_document document;
    if (!ParseXMLDocument(document, bytes).Ok) Fail("parsing a document the model wrote");
    gDocument->FileLoad(document, QString::fromLatin1(name));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    TTouchPanel* documents[] = {new TPNC_2_8, new TPND, new TAmpWebApp};
    for (int i = 0; i < 3; ++i) {
        gDocument = documents[i];
        Load("<?xml version='1.0'?><keypad_configuration><keypad_type>touch panel</keypad_type>"
             "<font guid=\"{00000000-0000-4000-8000-000000000001}\" id=\"1\"><char_subsets>3</char_subsets></font>"
             "<device guid=\"{00000000-0000-4000-8000-000000000002}\" id=\"2\"><router_port>4</router_port></device>"
             "<applet class=\"{11111111-2222-4333-8444-555555555555}\" id=\"3\"><x>1</x></applet>"
             "</keypad_configuration>",
             "open.keycfg");
        gBefore = Content();
        gDocuments[i] = {gDocument, gBefore};
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pugi::xml_document document;
    if (!ParseXMLDocument(document, Bytes(data, size)).Ok) return 0;
    for (TOpenDocument& open : gDocuments) {
        gDocument = open.Document;
        gBefore = open.Before;
        try {
            gDocument->FileLoad(document, QStringLiteral("input.keycfg"));
        } catch (const ETavexError&) {
            if (gDocument->GetName() != QLatin1String("open.keycfg") || Content() != gBefore)
                Fail("a refused file changed the open configuration");
            continue;
        }
        const QByteArray loaded = Content();
        Load(loaded, "again.keycfg");
        if (Content() != loaded) Fail("a saved configuration does not load back to the same file");
        Load(gBefore, "open.keycfg");
        if (Content() != gBefore) Fail("restoring the open configuration");
    }
    return 0;
}
