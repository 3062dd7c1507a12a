/*
 * Holds the two keypad applet bases, which write and read their fixed base blocks and hand the
 * post-transfer comparison to a class-level loader singleton. It also lists registered applet
 * classes under a base, sorted by display name, and provides the helpers that write settings as
 * XML child elements and read them back. GetData and SetData of each base must stay in the same
 * field order, because descendants append their own fields after the base block.
 */
#include "plugins/core/AppletClasses.h"

#include "model/Utils.h"
#include "panelkit/widgets/AppletPropertiesFrame.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace {

uint8_t RouterPortOf(const TTouchPanelApplet* Applet) {
    const TTouchPanelDevice* device = Applet->GetDevice().Get();
    // An applet without a device writes port 0.
    return device ? device->GetRouterPort() : 0;
}

} // namespace

// ---- TPNCApplet ----

TPNCApplet::TPNCApplet(TZDMObject* Owner) : TTouchPanelApplet(Owner) {}

TBinData TPNCApplet::GetData() const {
    TBinData data;
    // Room for a descendant's own fields behind the base block.
    data.SetSize(GetSize());
    data.put_object(GetFont().Get());
    data.put_object(GetDevice().Get());
    data.put_byte(RouterPortOf(this));
    data.put_byte(GetBackgroundTransparent() ? 1 : 0);
    data.put_RGB(GetBackgroundColour());
    data.put_RGB(GetTextColour());
    data.put_object(GetLinkedObject().Get());
    return data;
}

void TPNCApplet::SetData(TBinData& Data) {
    // Font and device come back as stored object IDs taken as this applet's references RefFont and
    // RefDevice, not as objects. The reads below must follow GetData's order.
    Data.AddReference(this, RefFont, false, false);
    Data.AddReference(this, RefDevice, false, false);
    Data.get_byte(); // the device's port comes with the device
    SetBackgroundTransparent(Data.get_byte() == 1);
    SetBackgroundColour(Data.get_RGB());
    SetTextColour(Data.get_RGB());
    Data.get_object(); // the further stored object is not read back
}

const TTouchPanelObjectHardwareLoader* TPNCApplet::GetObjectHardwareLoader() const {
    return TPNCAppletHardwareLoader::Instance();
}

bool TPNCApplet::CompareData(const QByteArray& Data, QStringList* Information) const {
    return TTouchPanelObjectHardwareLoader::Generic()->CompareData(this, Data, Information);
}

bool TPNCApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t, uint8_t FirmwareTypeCode) const {
    // With major 3 and type 2 the firmware is incompatible; with major 4 and type 3 it is
    // compatible.
    return FirmwareVerMajor < 3 || (FirmwareTypeCode != 1 && FirmwareTypeCode != 3);
}

// ---- TPNDApplet ----

TPNDApplet::TPNDApplet(TZDMObject* Owner) : TTouchPanelApplet(Owner) {}

const QMetaObject* TPNDApplet::ClassPropertyFrame() {
    return &TFrameAppPropertiesPND::staticMetaObject;
}

TBinData TPNDApplet::GetData() const {
    TBinData data;
    data.SetSize(GetSize());
    // The name fills 40 bytes in the panel's encoding, so the device ID follows at offset 40,
    // where SetData resumes.
    data.put_string(GetName(), GetEncoding(), 40);
    data.put_object(GetDevice().Get());
    data.put_object(GetLinkedObject().Get());
    data.put_byte(RouterPortOf(this));
    data.put_byte(0);
    return data;
}

void TPNDApplet::SetData(TBinData& Data) {
    // The name is not read back.
    Data.Seek(40);
    Data.AddReference(this, RefDevice, false, false);
    Data.get_object();
    Data.get_byte();
    Data.get_byte();
}

const TTouchPanelObjectHardwareLoader* TPNDApplet::GetObjectHardwareLoader() const {
    return TPNDAppletHardwareLoader::Instance();
}

bool TPNDApplet::CompareData(const QByteArray& Data, QStringList* Information) const {
    return TTouchPanelObjectHardwareLoader::Generic()->CompareData(this, Data, Information);
}

// ---- loaders ----

namespace {

template <class T> const T* CheckedApplet(const TTouchPanelStoredObject* aObject) {
    // A null object also fails the cast and throws, with "nil" as its class name in the message.
    if (auto* applet = qobject_cast<const T*>(aObject)) return applet;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no %2")
                            .arg(aObject ? QString::fromLatin1(aObject->metaObject()->className())
                                         : QStringLiteral("nil"),
                                 QString::fromLatin1(T::staticMetaObject.className())));
}

} // namespace

bool TPNCAppletHardwareLoader::CompareData(const TTouchPanelStoredObject* aObject, const QByteArray& Data,
                                           QStringList* Information) const {
    return CheckedApplet<TPNCApplet>(aObject)->CompareData(Data, Information);
}

const TPNCAppletHardwareLoader* TPNCAppletHardwareLoader::Instance() {
    // The function-local static is built once, on the first call, and lives to program end.
    static const TPNCAppletHardwareLoader loader;
    return &loader;
}

bool TPNDAppletHardwareLoader::CompareData(const TTouchPanelStoredObject* aObject, const QByteArray& Data,
                                           QStringList* Information) const {
    return CheckedApplet<TPNDApplet>(aObject)->CompareData(Data, Information);
}

const TPNDAppletHardwareLoader* TPNDAppletHardwareLoader::Instance() {
    static const TPNDAppletHardwareLoader loader;
    return &loader;
}

// ---- discovery ----

QList<TZDMObjectClass> GetAppletClasses(TZDMObjectClass Base, TAppletListing Listing) {
    QList<TZDMObjectClass> classes;
    const QList<TZDMObjectClass>* registered = GetRegisteredZDMClasses();
    // A null base or an absent registry gives an empty list.
    if (!Base || !registered) return classes;
    for (TZDMObjectClass c : *registered) {
        // The base itself is skipped, so only its descendants are listed.
        if (!c || c == Base || !c->InheritsFrom(Base)) continue;
        if (Listing == TAppletListing::ShownInDesigner) {
            const TTouchPanelPluginClass* plugin = PluginClass(c);
            if (!plugin || !plugin->ShowInDesigner()) continue;
        }
        classes.append(c);
    }
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names are fetched once per class rather than once per comparison.
    QStringList names;
    names.reserve(classes.size());
    QList<int> order;
    for (int i = 0; i < classes.size(); ++i) {
        names.append(classes[i]->GetClassName());
        order.append(i);
    }
    // Indexes are sorted rather than classes so that the cached names can be compared. Because the
    // sort is stable, names equal ignoring case, such as "Tuner" and "tuner", keep registration
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(names[a], names[b]) < 0; });
    QList<TZDMObjectClass> sorted;
    sorted.reserve(classes.size());
    for (int i : order) sorted.append(classes[i]);
    return sorted;
}

// ---- setting helpers ----

namespace applets {

void SaveInt(pugi::xml_node Element, const char* Tag, long long Value) {
    AddXMLTextElement(Element, Tag, Value);
}

void SaveBool(pugi::xml_node Element, const char* Tag, bool Value) {
    // Index 1 of YesNoString is written for true and index 0 for false.
    AddXMLTextElement(Element, Tag, YesNoString[Value ? 1 : 0]);
}

int LoadInt(pugi::xml_node Child, int Default) {
    return StrToIntDef(GetElementText(Child), Default);
}

int LoadStrictInt(pugi::xml_node Child) {
    const QString text = GetElementText(Child);
    int value = 0;
    // Any text that is no integer, including an empty element, throws instead of defaulting.
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("The element \"%1\" holds '%2', which is not a valid integer value")
                                .arg(QString::fromUtf8(Child.name()), text));
    return value;
}

bool LoadBool(pugi::xml_node Child) {
    return IsYes(GetElementTextUtf8(Child));
}

void LoadReference(pugi::xml_node Child, TGUIDReferences& References, int Index) {
    const char* text = GetElementTextUtf8(Child);
    // A null or empty text adds no reference, so the reference stays unset.
    if (text && *text) TTouchPanelObject::AddReference(References, text, Index);
}

} // namespace applets
