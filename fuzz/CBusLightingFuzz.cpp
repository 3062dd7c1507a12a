// The C-Bus lighting applet and button extender from a fuzzer: the first
// byte picks what is read (applet block, applet XML children, the scene
// text, extender block, extender XML children); the rest is the input. No
// crash, no unbounded allocation; refusals are the model's exceptions, and
// what was read fits the block again (counts of one byte match the data).
#include "FuzzSupport.h"
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelKit.h"
#include "plugins/light/CBusApplet.h"

using namespace fuzzsupport;

namespace {

void ReadChildren(TTouchPanelObject& Object, const QByteArray& Text) {
    pugi::xml_document document;
    if (!ParseXMLDocument(document, "<object>" + Text + "</object>").Ok) return;
    TGUIDReferences references;
    for (pugi::xml_node child = document.document_element().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) Object.LoadElement(child, references);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QByteArray rest = Bytes(data + 1, size - 1);
    TCBusLightingApplet applet;
    TCBusLightingPageItemExtender extender;
    try {
        switch (data[0] % 5) {
        case 0: {
            TBinData block(rest);
            applet.SetData(block);
            break;
        }
        case 1:
            ReadChildren(applet, rest);
            break;
        case 2:
            applet.SetSceneXML(QString::fromUtf8(rest));
            break;
        case 3: {
            TBinData block(rest);
            extender.SetData(block);
            break;
        }
        default:
            ReadChildren(extender, rest);
            break;
        }
    } catch (const ETavexError&) {
        return 0;
    }
    if (applet.GetSceneCount() > TCBusLightingApplet::MaxScenes) Fail("more scenes than the block can count");
    for (const TCBusLightingScene& scene : applet.GetScenes())
        if (scene.size() > TCBusLightingApplet::MaxSceneItems) Fail("more items than the block can count");
    if (applet.GetData().GetSize() != applet.GetSize()) Fail("the block is not the size it gives");
    // What was read writes again; its text, read back once, reads back to itself.
    TCBusLightingApplet once;
    once.SetSceneXML(applet.GetSceneXML());
    TCBusLightingApplet twice;
    twice.SetSceneXML(once.GetSceneXML());
    if (twice.GetSceneXML() != once.GetSceneXML()) Fail("the scene text does not read back");
    (void)extender.GetData();
    pugi::xml_document out;
    pugi::xml_node root = NewXMLDocument(out, QStringLiteral("object"));
    applet.Save(root);
    extender.Save(root);
    return 0;
}
