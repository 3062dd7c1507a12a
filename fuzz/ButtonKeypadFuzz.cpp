// A button-keypad configuration from a fuzzer, loaded over an open keypad
// document as the designer loads a file: no crash; a refused file leaves the
// open document (name and content) as it was; a loaded one saves, and after
// one more load saves the same bytes again.
#include "FuzzSupport.h"
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"

using namespace fuzzsupport;

namespace {

tPNB* gDocument = nullptr;
QByteArray gBefore;

QByteArray Content() {
    pugi::xml_document document;
    gDocument->Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

void LoadBytes(const QByteArray& bytes, const QString& name) {
    pugi::xml_document document;
    if (!ParseXMLDocument(document, bytes).Ok) Fail("a saved document does not parse back");
    gDocument->FileLoad(document, name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    gDocument = new tPNB;
    gDocument->SetZone(4);
    gDocument->SetBankSourceAssignment(5, S1);
    gDocument->SetupVXFunctions(4, AmpCommand);
    gDocument->GetKeyInBank(20, 3)->SetTavex(9, vxSrc2Cmd, AmpCommand);
    gDocument->GetKeyInBank(21, 0)->SetKeyLabel(QStringLiteral("Tuner"));
    gDocument->SetNameField(QStringLiteral("open.keycfg"));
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
    // Empty commands are not written, so the first save may drop some; from
    // then on a save and a load change nothing.
    LoadBytes(Content(), QStringLiteral("again.keycfg"));
    const QByteArray second = Content();
    LoadBytes(second, QStringLiteral("third.keycfg"));
    if (Content() != second) Fail("a saved document does not load back the same");
    LoadBytes(gBefore, QStringLiteral("open.keycfg"));
    if (Content() != gBefore) Fail("restoring the open document");
    return 0;
}
