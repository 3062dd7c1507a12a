/*
 * Keeps the C-Bus lighting applet's scene list and PC-interface flag, and the button extender's
 * addresses, and moves both between memory, the binary block and XML. The anonymous-namespace
 * helpers are the only way the scene list grows, and they refuse anything beyond the block's
 * one-byte counts, so GetData can write each count as a byte. SetSceneXML and LoadElement parse
 * into a separate list first, so a read that raises changes nothing. The extender writes a fixed
 * 4-byte block and also reads the shorter block of older files.
 */
#include "plugins/light/CBusApplet.h"

#include "model/Utils.h"
#include "plugins/light/CBusAppProperties.h"
#include "plugins/light/CBusPropertiesWindow.h"

#include <sstream>

namespace {

// WriteScenes and ReadScenes must use the same names, or saved scenes no longer load.
const char* const TagScenes = "scenes";
const char* const TagScene = "scene";
const char* const TagItem = "item";
const char* const TagOldPCInterface = "old_pc_interface";
const char* const AttrIndex = "index";
const char* const AttrGroupAddress = "group_address";
const char* const AttrLevel = "level";
const char* const AttrRampTime = "ramp_time";
const char* const AttrFadeTime = "fade_time";

// The extender's element names; the group address shares its text with the scene attribute above
// but names an element.
const char* const TagGroupAddress = "group_address";
const char* const TagOldDevice = "old_device";
const char* const TagUnitAddress = "unit_address";
const char* const TagOutput = "output";

// An attribute as an integer; a missing one or text that is no integer raises EConvertError.
int StrictAttribute(pugi::xml_node Element, const char* Name) {
    const QString text = GetXMLAttribute(Element, Name);
    int value = 0;
    // A failure propagates out of ReadScenes; its callers read into a copy, so the applet's scenes
    // stay as they were.
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("The attribute \"%1\" of \"%2\" holds '%3', which is not a valid integer value")
                                .arg(QString::fromLatin1(Name), QString::fromUtf8(Element.name()), text));
    return value;
}

// An optional attribute: 0 when it is absent.
int OptionalAttribute(pugi::xml_node Element, const char* Name) {
    // A present attribute that is no integer still raises; only a missing one gives 0.
    return Element.attribute(Name) ? StrictAttribute(Element, Name) : 0;
}

// The scene list operations, on a list that need not be the applet's. The
// block counts scenes and items in one byte: a list that would grow beyond
// that is refused, so that every scene list can be downloaded and read back.
void CheckSceneIndex(int Index) {
    // Index 254 is the last allowed. SetSceneCount passes Count - 1, so 255 scenes pass and 256
    // raise.
    if (Index >= TCBusLightingApplet::MaxScenes)
        throw EUserError(QStringLiteral("A C-Bus lighting applet holds at most %1 scenes.")
                             .arg(TCBusLightingApplet::MaxScenes));
}

void CheckItemCount(int Count) {
    // A count, not an index: 255 items pass and 256 raise, so SetItem checks Item + 1.
    if (Count > TCBusLightingApplet::MaxSceneItems)
        throw EUserError(QStringLiteral("A C-Bus lighting scene holds at most %1 items.")
                             .arg(TCBusLightingApplet::MaxSceneItems));
}

// Never shrinks the list, and new scenes are empty; the check comes first, so a refused index
// leaves the list untouched.
void ExtendTo(TCBusLightingScenes& Scenes, int Index) {
    CheckSceneIndex(Index);
    if (Index >= Scenes.size()) Scenes.resize(Index + 1);
}

void SetItemCount(TCBusLightingScenes& Scenes, int Scene, int Count) {
    if (Scene < 0) return;
    // Only a positive count may create the scene. A count of 0 or less leaves a scene beyond the
    // list uncreated and empties an existing one.
    if (Count > 0) {
        CheckItemCount(Count);
        ExtendTo(Scenes, Scene);
        Scenes[Scene].resize(Count);
    } else if (Scene < Scenes.size()) {
        Scenes[Scene].clear();
    }
}

void SetItem(TCBusLightingScenes& Scenes, int Scene, int Item, const TCBusLightingSceneItem& Value) {
    // Gaps are filled with zero items: Item 3 on a two-item scene gives four items, with item 2
    // all zero.
    if (Scene < 0 || Item < 0) return;
    CheckItemCount(Item + 1);
    ExtendTo(Scenes, Scene);
    if (Item >= Scenes[Scene].size()) Scenes[Scene].resize(Item + 1);
    Scenes[Scene][Item] = Value;
}

} // namespace

// ---- TCBusLightingApplet ----

TCBusLightingApplet::TCBusLightingApplet(TZDMObject* Owner) : TPNCApplet(Owner) {}

TButtonClasses TCBusLightingApplet::ClassButtonClasses() {
    // Each run covers every id from its first to its last, with a None entry between the runs.
    TButtonClasses classes;
    for (int id = ButtonClass_CBus_Toggle; id <= ButtonClass_CBus_LoadDown; ++id)
        classes.append(TButtonClass(CBusLightingClassGroup, uint8_t(id)));
    classes.append(TButtonClass(CBusLightingClassGroup, ButtonClass_CBus_None));
    for (int id = ButtonClass_CBus_Scene1; id <= ButtonClass_CBus_Scene10; ++id)
        classes.append(TButtonClass(CBusLightingClassGroup, uint8_t(id)));
    classes.append(TButtonClass(CBusLightingClassGroup, ButtonClass_CBus_None));
    for (int id = ButtonClass_CBus_Scene1Off; id <= ButtonClass_CBus_Scene10Off; ++id)
        classes.append(TButtonClass(CBusLightingClassGroup, uint8_t(id)));
    return classes;
}

QString TCBusLightingApplet::ClassSettingsInfo() {
    return QStringLiteral("Note that due to compatibility issues between C-Bus versions, it is recommended to use only "
                          "C-Bus2 equipment. However older equipment is supported if the required options are "
                          "configured. \r\n\r\nNetwork bridges are not supported.\r\n\r\nRS-232 settings: 9600 baud, "
                          "8 data bits, no parity and 1 stop bit.");
}

const QMetaObject* TCBusLightingApplet::ClassPropertyFrame() {
    return &TFrameCBusAppProperties::staticMetaObject;
}

const QMetaObject* TCBusLightingApplet::ClassExtenderPropertiesClass() {
    return &TfrmCBusProperties::staticMetaObject;
}

void TCBusLightingApplet::SetSceneCount(int Count) {
    // A Count of 0 checks index -1, which passes; a negative count clears the list through qMax.
    CheckSceneIndex(Count - 1);
    mScenes.resize(qMax(Count, 0));
}

TCBusLightingScene TCBusLightingApplet::GetScene(int Index) {
    if (Index < 0) return {};
    // Not const: reading index 4 of a two-scene list leaves five scenes, and an index of 255 or
    // more raises EUserError.
    ExtendTo(mScenes, Index);
    return mScenes[Index];
}

int TCBusLightingApplet::GetSceneItemCount(int Scene) {
    // Goes through GetScene, so it also extends the list.
    return int(GetScene(Scene).size());
}

void TCBusLightingApplet::SetSceneItemCount(int Scene, int Count) {
    SetItemCount(mScenes, Scene, Count);
}

TCBusLightingSceneItem TCBusLightingApplet::GetSceneItem(int Scene, int Item) const {
    if (Scene < 0 || Scene >= mScenes.size() || Item < 0 || Item >= mScenes[Scene].size()) return {};
    return mScenes[Scene][Item];
}

void TCBusLightingApplet::SetSceneItem(int Scene, int Item, const TCBusLightingSceneItem& Value) {
    SetItem(mScenes, Scene, Item, Value);
}

void TCBusLightingApplet::DeleteSceneItem(int Scene, int Item) {
    // Later items move down one place: deleting item 1 of a three-item scene puts the old item 2
    // at index 1.
    if (Scene < 0 || Scene >= mScenes.size() || Item < 0 || Item >= mScenes[Scene].size()) return;
    mScenes[Scene].removeAt(Item);
}

void TCBusLightingApplet::SetSceneUndoSavePoint() {
    Updating("SceneXML", false);
}

QString TCBusLightingApplet::GetSceneXML() const {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child(TagScenes);
    WriteScenes(root, mScenes);
    std::ostringstream text;
    // format_raw adds no indentation or line breaks, so the text depends only on the scenes.
    // SetSceneXML relies on this to skip equal text.
    root.print(text, "", pugi::format_raw);
    return QString::fromStdString(text.str());
}

void TCBusLightingApplet::SetSceneXML(const QString& Value) {
    if (Value == GetSceneXML()) return;
    // The whole text is read before anything changes.
    pugi::xml_document document;
    const TXMLParseResult parsed = ParseXMLDocument(document, Value.toUtf8());
    if (!parsed.Ok) throw EXMLError(QStringLiteral("Scene list: %1").arg(parsed.Reason));
    TCBusLightingScenes scenes;
    // The list starts empty, so scenes that Value does not name are gone afterwards. LoadElement,
    // by contrast, merges into the current scenes.
    ReadScenes(document.document_element(), scenes);
    // This runs only after the read has succeeded, so text that raises leaves no undo entry.
    Updating("SceneXML", false);
    mScenes = scenes;
    Updated();
}

bool TCBusLightingApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                                 uint8_t FirmwareTypeCode) const {
    // A version counts as major * 256 + minor. For example, 3.3 gives 771, which is below 772 for
    // 3.4 and is refused, while 4.0 gives 1024 and passes.
    return TPNCApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor < 3 * 256 + 4;
}

int TCBusLightingApplet::GetSize() const {
    // Two scenes of 3 and 1 items give base + 6 + (2 + 12) + (2 + 4), that is base + 26. This sum
    // must follow the layout that GetData writes.
    int size = TPNCApplet::GetSize() + 6;
    for (const TCBusLightingScene& scene : mScenes) size += 2 + 4 * int(scene.size());
    return size;
}

TBinData TCBusLightingApplet::GetData() const {
    TBinData data = TPNCApplet::GetData();
    // Seeking to the base's size puts the applet's part right after the base block.
    data.Seek(TPNCApplet::GetSize());
    // The count fits in the byte, because the scene operations keep at most 255 scenes.
    data.put_byte(uint8_t(mScenes.size()));
    data.put_byte(mOldPCInterface ? 1 : 0);
    data.put_dword(0);
    for (const TCBusLightingScene& scene : mScenes) {
        data.put_byte(uint8_t(scene.size()));
        data.put_byte(0);
        for (const TCBusLightingSceneItem& item : scene) {
            data.put_byte(item.GroupAddress);
            data.put_byte(item.Level);
            data.put_byte(item.RampTime);
            data.put_byte(item.FadeTime);
        }
    }
    return data;
}

void TCBusLightingApplet::SetData(TBinData& Data) {
    TPNCApplet::SetData(Data);
    // Fields are read in GetData's order, and the reserved dword and each scene's 0 byte are
    // skipped.
    const int count = Data.get_byte();
    SetSceneCount(count);
    SetOldPCInterface(Data.get_byte() != 0);
    Data.get_dword();
    for (int s = 0; s < count; ++s) {
        // A count of 0 empties the scene. Any other count resizes it, and the loop then overwrites
        // every item, so no old item survives.
        SetSceneItemCount(s, Data.get_byte());
        Data.get_byte();
        for (int i = 0; i < mScenes[s].size(); ++i) {
            TCBusLightingSceneItem item;
            item.GroupAddress = Data.get_byte();
            item.Level = Data.get_byte();
            item.RampTime = Data.get_byte();
            item.FadeTime = Data.get_byte();
            mScenes[s][i] = item;
        }
    }
}

void TCBusLightingApplet::AssignTo(QObject* Dest) const {
    // The base properties are copied even when Dest is no C-Bus applet.
    TPNCApplet::AssignTo(Dest);
    auto* d = qobject_cast<TCBusLightingApplet*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    // The scenes go through SetSceneXML, so Dest gets at most one undo entry for them and none
    // when they already match.
    d->SetSceneXML(GetSceneXML());
    d->SetOldPCInterface(mOldPCInterface);
}

void TCBusLightingApplet::WriteScenes(pugi::xml_node Element, const TCBusLightingScenes& Scenes) {
    // Every scene gets an element carrying its position as index, including empty scenes.
    for (int s = 0; s < Scenes.size(); ++s) {
        pugi::xml_node scene = AddXMLDOMElement(Element, TagScene);
        SetXMLAttribute(scene, AttrIndex, QString::number(s));
        for (const TCBusLightingSceneItem& item : Scenes[s]) {
            pugi::xml_node node = AddXMLDOMElement(scene, TagItem);
            SetXMLAttribute(node, AttrGroupAddress, QString::number(item.GroupAddress));
            SetXMLAttribute(node, AttrLevel, QString::number(item.Level));
            SetXMLAttribute(node, AttrRampTime, QString::number(item.RampTime));
            SetXMLAttribute(node, AttrFadeTime, QString::number(item.FadeTime));
        }
    }
}

void TCBusLightingApplet::ReadScenes(pugi::xml_node Element, TCBusLightingScenes& Scenes) {
    for (pugi::xml_node scene = Element.first_child(); scene; scene = scene.next_sibling()) {
        // Text, comments and elements of other names are skipped without error.
        if (scene.type() != pugi::node_element || !NameIs(scene.name(), TagScene)) continue;
        // The block holds the scene count in one byte: indexes beyond 254
        // (and negative ones) cannot be stored and end the load.
        const int index = StrictAttribute(scene, AttrIndex);
        if (index < 0 || index >= MaxScenes)
            throw EConvertError(QStringLiteral("The scene index '%1' is outside 0..%2").arg(index).arg(MaxScenes - 1));
        // Empties a scene already in the list, so a repeated index keeps only the items of its
        // last element.
        SetItemCount(Scenes, index, 0);
        for (pugi::xml_node node = scene.first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element || !NameIs(node.name(), TagItem)) continue;
            // The item is appended after the scene's current last one, and the limit is checked
            // before it is read, so the 256th item raises.
            const int count = index < Scenes.size() ? int(Scenes[index].size()) : 0;
            if (count >= MaxSceneItems)
                throw EConvertError(
                    QStringLiteral("Scene %1 holds more than %2 items").arg(index).arg(MaxSceneItems));
            TCBusLightingSceneItem item;
            // The cast keeps the low byte: a level of 300 is stored as 44.
            item.GroupAddress = uint8_t(StrictAttribute(node, AttrGroupAddress));
            item.Level = uint8_t(StrictAttribute(node, AttrLevel));
            item.RampTime = uint8_t(OptionalAttribute(node, AttrRampTime));
            item.FadeTime = uint8_t(OptionalAttribute(node, AttrFadeTime));
            SetItem(Scenes, index, count, item);
        }
    }
}

void TCBusLightingApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    WriteScenes(AddXMLDOMElement(Element, TagScenes), mScenes);
    applets::SaveBool(Element, TagOldPCInterface, mOldPCInterface);
}

void TCBusLightingApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    // The base sees every child first; the two names below are handled in addition.
    TPNCApplet::LoadElement(Child, References);
    if (NameIs(Child.name(), TagScenes)) {
        // A copy, so an element that raises leaves mScenes unchanged. Scenes the element does not
        // name keep their items, and no undo entry is made.
        TCBusLightingScenes scenes = mScenes;
        ReadScenes(Child, scenes);
        mScenes = scenes;
    } else if (NameIs(Child.name(), TagOldPCInterface)) {
        SetOldPCInterface(applets::LoadBool(Child));
    }
}

// ---- TCBusLightingPageItemExtender ----

TCBusLightingPageItemExtender::TCBusLightingPageItemExtender(TZDMObject* Owner) : TTouchPanelPageItemExtender(Owner) {}

TBinData TCBusLightingPageItemExtender::GetData() const {
    TBinData data;
    data.put_byte(mGroupAddress);
    data.put_byte(mOldDevice ? 1 : 0);
    data.put_byte(mUnitAddress);
    data.put_byte(mOutput);
    return data;
}

void TCBusLightingPageItemExtender::SetData(TBinData& Data) {
    const int start = Data.Position();
    SetGroupAddress(Data.get_byte());
    SetOldDevice(Data.get_byte() != 0);
    // Older blocks end here.
    if (Data.GetSize() - start > 2) {
        SetUnitAddress(Data.get_byte());
        SetOutput(Data.get_byte());
    }
}

void TCBusLightingPageItemExtender::AssignTo(QObject* Dest) const {
    auto* d = qobject_cast<TCBusLightingPageItemExtender*>(Dest);
    // Another class gets only the base's copy, while a C-Bus extender gets the four properties and
    // not the base's copy.
    if (!d) {
        TTouchPanelPageItemExtender::AssignTo(Dest);
        return;
    }
    if (d == this) return;
    TUpdateScope scope(d);
    d->SetGroupAddress(mGroupAddress);
    d->SetOldDevice(mOldDevice);
    d->SetUnitAddress(mUnitAddress);
    d->SetOutput(mOutput);
}

void TCBusLightingPageItemExtender::Save(pugi::xml_node Element) const {
    TTouchPanelPageItemExtender::Save(Element);
    applets::SaveInt(Element, TagGroupAddress, mGroupAddress);
    applets::SaveBool(Element, TagOldDevice, mOldDevice);
    // A file saved without an old device has no unit address or output, so loading it leaves the
    // extender's current values.
    if (mOldDevice) {
        applets::SaveInt(Element, TagUnitAddress, mUnitAddress);
        applets::SaveInt(Element, TagOutput, mOutput);
    }
}

void TCBusLightingPageItemExtender::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPageItemExtender::LoadElement(Child, References);
    const char* name = Child.name();
    // Non-numeric values fall back to the defaults; larger ones keep their low byte.
    if (NameIs(name, TagGroupAddress))
        SetGroupAddress(uint8_t(applets::LoadInt(Child, 0)));
    else if (NameIs(name, TagOldDevice))
        SetOldDevice(applets::LoadBool(Child));
    else if (NameIs(name, TagUnitAddress))
        SetUnitAddress(uint8_t(applets::LoadInt(Child, 0)));
    else if (NameIs(name, TagOutput))
        SetOutput(uint8_t(applets::LoadInt(Child, 1)));
}
