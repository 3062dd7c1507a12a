// Applet settings from a fuzzer: the first byte picks a registered applet
// class (after the applets, the page-item extender classes) and what is
// read; the rest is either a device block handed to SetData (as a panel's
// read-back delivers it) or XML whose child elements are handed to
// LoadElement (as a configuration file's load does). No crash, no unbounded
// allocation; refusals are the model's exceptions.
#include "FuzzSupport.h"
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"
#include "panelkit/PanelKit.h"
#include "plugins/core/StdPlugins.h"

#include <memory>

using namespace fuzzsupport;

namespace {

QList<TZDMObjectClass> gClasses;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    for (TZDMObjectClass c : *GetRegisteredZDMClasses())
        if (c->InheritsFrom(TTouchPanelApplet::StaticClass()) && !c->InheritsFrom(TPlaceholderApplet::StaticClass()))
            gClasses << c;
    for (TZDMObjectClass c : *GetRegisteredZDMClasses())
        if (c->InheritsFrom(TTouchPanelPageItemExtender::StaticClass()) &&
            !c->InheritsFrom(TPlaceholderPageItemExtender::StaticClass()))
            gClasses << c;
    if (gClasses.isEmpty()) Fail("no applet classes registered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t selector = data[0];
    TZDMObjectClass cls = gClasses[(selector & 0x7F) % gClasses.size()];
    std::unique_ptr<TTouchPanelPluginObject> applet(qobject_cast<TTouchPanelPluginObject*>(cls->Create(nullptr)));
    if (!applet) Fail("a registered plug-in class made no object");
    const QByteArray rest = Bytes(data + 1, size - 1);
    try {
        if (selector & 0x80) {
            pugi::xml_document document;
            if (!ParseXMLDocument(document, "<applet>" + rest + "</applet>").Ok) return 0;
            TGUIDReferences references;
            for (pugi::xml_node child = document.document_element().first_child(); child; child = child.next_sibling())
                if (child.type() == pugi::node_element) applet->LoadElement(child, references);
        } else {
            TBinData block(rest);
            applet->GetObjectHardwareLoader()->SetData(applet.get(), block);
        }
    } catch (const ETavexError&) {
        return 0;
    }
    // What was read writes again.
    (void)applet->GetData();
    pugi::xml_document out;
    applet->Save(NewXMLDocument(out, QStringLiteral("applet")));
    return 0;
}
