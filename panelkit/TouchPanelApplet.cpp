/*
 * Creates, saves and loads the applets and page-item extenders that plug-ins add. The base applet
 * stores a font, two colours, a device and a linked object, and it asks the plug-in class
 * descriptor for its class-level answers. Its references are queued by index in LoadElement and
 * resolved later through SetReference. An element whose class is not loaded is kept by a
 * placeholder. The placeholder writes the element back with its own identity laid over it and
 * refuses download. CreatePluginObjectForElement decides between the registered class and a
 * placeholder.
 */
#include "panelkit/TouchPanelApplet.h"

#include "model/Exceptions.h"
#include "panelkit/PanelXml.h"

#include <QPainter>
#include <QRect>

namespace {

// Whitespace is trimmed first, so " 7 " gives 7; text that is not an integer, such as "x" or an
// empty value, gives Default.
int ParseInt(const char* Text, int Default) {
    bool ok = false;
    const int v = QString::fromUtf8(Text).trimmed().toInt(&ok);
    return ok ? v : Default;
}

// Copies the element's content (attributes, elements, text) under Dest,
// giving the copied elements the indentation of their new place. Walks
// without recursion.
void CopyElementContent(pugi::xml_node Source, pugi::xml_node Dest) {
    for (pugi::xml_attribute a = Source.first_attribute(); a; a = a.next_attribute())
        Dest.append_attribute(a.name()).set_value(a.value());
    // Maps each source node to its copy, seeded with Source→Dest so that top-level children find
    // their new parent; the lookup below needs each parent visited before its children.
    QHash<pugi::xml_node_struct*, pugi::xml_node> copies;
    copies.insert(Source.internal_object(), Dest);
    platform::ForEachXMLDescendant(Source, [&](pugi::xml_node node) {
        pugi::xml_node parent = copies.value(node.parent().internal_object());
        // The parent has no copy when it was skipped, so nothing beneath it is copied either.
        if (!parent) return platform::TWalk::SkipChildren;
        switch (node.type()) {
        case pugi::node_element: {
            pugi::xml_node copy = AddXMLDOMElement(parent, node.name());
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                copy.append_attribute(a.name()).set_value(a.value());
            copies.insert(node.internal_object(), copy);
            return platform::TWalk::Continue;
        }
        case pugi::node_pcdata:
        case pugi::node_cdata: {
            // Indentation is written anew. Text beside elements loses the
            // whitespace around it (that is where the indentation goes);
            // the text of a leaf element stays exactly as it was.
            const QByteArray text(node.value());
            // For "<a>\n  <b/>\n</a>" both "\n  " runs sit beside <b>, trim to nothing and are
            // dropped; in "<c>  x  </c>" the text has no element sibling and keeps its spaces.
            const bool besideElements = (node.previous_sibling() && node.previous_sibling().type() == pugi::node_element) ||
                                        (node.next_sibling() && node.next_sibling().type() == pugi::node_element);
            const QByteArray kept = besideElements ? text.trimmed() : text;
            // Whitespace-only text is dropped in every case.
            if (kept.trimmed().isEmpty()) return platform::TWalk::Continue;
            parent.append_child(node.type()).set_value(kept.constData());
            return platform::TWalk::Continue;
        }
        // Comments, processing instructions and other node kinds are not copied.
        default:
            return platform::TWalk::SkipChildren;
        }
    });
}

} // namespace

TTouchPanelPluginClass::~TTouchPanelPluginClass() = default;

// ---- TTouchPanelPluginObject ----

TTouchPanelPluginObject::TTouchPanelPluginObject(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

// Comparing the stored class GUIDs lets a placeholder match objects of the class it stands for,
// not just other placeholders.
bool TTouchPanelPluginObject::SameClassAs(const TTouchPanelObject* Other) const {
    return TTouchPanelStoredObject::SameClassAs(Other) &&
           static_cast<const TTouchPanelPluginObject*>(Other)->GetStoredClassGUID() == GetStoredClassGUID();
}

void TTouchPanelPluginObject::Save(pugi::xml_node Element) const {
    SetXMLAttribute(Element, panelformat::AttrClass, GUIDToString(GetStoredClassGUID()));
    TTouchPanelStoredObject::Save(Element);
}

// ---- TTouchPanelApplet ----

TTouchPanelApplet::TTouchPanelApplet(TZDMObject* Owner) : TTouchPanelPluginObject(Owner) {}

// The base part is copied first. A destination that is not an applet, or this object itself, gets
// nothing more. The setters turn the references into local copies and record each change.
void TTouchPanelApplet::AssignTo(QObject* Dest) const {
    TTouchPanelPluginObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelApplet*>(Dest);
    if (!d || d == this) return;
    d->SetFont(mFont);
    d->SetBackgroundTransparent(mBackgroundTransparent);
    d->SetBackgroundColour(mBackgroundColour);
    d->SetTextColour(mTextColour);
    d->SetDevice(mDevice);
    d->SetLinkedObject(mLinkedObject);
}

// The colours are written as plain integers, and the references go through SaveReference.
void TTouchPanelApplet::Save(pugi::xml_node Element) const {
    TTouchPanelPluginObject::Save(Element);
    SaveReference(Element, panelformat::TagAppletFont, mFont);
    // YesNoString is indexed by the bool, so false picks entry 0 and true picks entry 1.
    AddXMLTextElement(Element, panelformat::TagBackgroundTransparent, YesNoString[mBackgroundTransparent]);
    AddXMLTextElement(Element, panelformat::TagBackgroundColour, (long long)mBackgroundColour);
    AddXMLTextElement(Element, panelformat::TagTextColour, (long long)mTextColour);
    SaveReference(Element, panelformat::TagAppletDevice, mDevice);
    SaveReference(Element, panelformat::TagAppletLinked, mLinkedObject);
}

// References are not resolved here. The GUID text is queued with its Ref index, and the object
// comes back later through SetReference with that index. Colours and the transparency flag are
// read at once.
void TTouchPanelApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPluginObject::LoadElement(Child, References);
    const char* name = Child.name();
    if (NameIs(name, panelformat::TagAppletFont))
        AddReference(References, GetElementTextUtf8(Child), RefFont);
    else if (NameIs(name, panelformat::TagAppletDevice))
        AddReference(References, GetElementTextUtf8(Child), RefDevice);
    else if (NameIs(name, panelformat::TagAppletLinked))
        AddReference(References, GetElementTextUtf8(Child), RefLinkedObject);
    else if (NameIs(name, panelformat::TagBackgroundTransparent))
        mBackgroundTransparent = IsYes(GetElementTextUtf8(Child));
    else if (NameIs(name, panelformat::TagBackgroundColour))
        mBackgroundColour = panelxml::ReadColour(Child);
    else if (NameIs(name, panelformat::TagTextColour))
        mTextColour = panelxml::ReadColour(Child);
}

// An object of the wrong kind for its index fails the qobject_cast and leaves the field unchanged;
// unknown indexes are ignored.
void TTouchPanelApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelPluginObject::SetReference(Object, Index);
    switch (Index) {
    case RefFont:
        if (auto* font = qobject_cast<TTouchPanelFont*>(Object)) SetFont(font);
        break;
    case RefDevice:
        if (auto* device = qobject_cast<TTouchPanelDevice*>(Object)) SetDevice(device);
        break;
    case RefLinkedObject:
        if (auto* stored = qobject_cast<TTouchPanelStoredObject*>(Object)) SetLinkedObject(stored);
        break;
    default:
        break;
    }
}

void TTouchPanelApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPluginObject::ReplaceReferencedObject(Original, New);
    // Without this guard a null Original would match every empty reference.
    if (!Original) return;
    // A New of the wrong type casts to null, so the reference is cleared instead of pointing at an
    // unsuitable object.
    if (mFont.Get() == Original) SetFont(qobject_cast<TTouchPanelFont*>(New));
    if (mDevice.Get() == Original) SetDevice(qobject_cast<TTouchPanelDevice*>(New));
    if (mLinkedObject.Get() == Original) SetLinkedObject(qobject_cast<TTouchPanelStoredObject*>(New));
}

// Each of the three references is counted after the base's own.
void TTouchPanelApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                             TTreeList* TreeList, int& Count) const {
    TTouchPanelPluginObject::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(mFont.Get(), aObject, Visited, TreeList, Count);
    CountLink(mDevice.Get(), aObject, Visited, TreeList, Count);
    CountLink(mLinkedObject.Get(), aObject, Visited, TreeList, Count);
}

void TTouchPanelApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPluginObject::LoadReferencedChildObjects(List);
    LoadLink(mFont.Get(), List);
    LoadLink(mDevice.Get(), List);
    LoadLink(mLinkedObject.Get(), List);
}

// Without a plug-in descriptor, this and the class-level getters below return empty or null
// defaults.
QString TTouchPanelApplet::GetSettingsInfo() const {
    const TTouchPanelPluginClass* c = GetPluginClass();
    return c ? c->GetSettingsInfo() : QString();
}

int TTouchPanelApplet::GetMaxWidth() const {
    ITouchPanelObjectContainer* container = GetContainer();
    // 0xFFFF (65535) stands in as the limit when the applet is not in a container.
    return container ? container->GetLogicalDisplayWidth() : 0xFFFF;
}

int TTouchPanelApplet::GetMaxHeight() const {
    ITouchPanelObjectContainer* container = GetContainer();
    return container ? container->GetLogicalDisplayHeight() : 0xFFFF;
}

bool TTouchPanelApplet::ShowInDesigner() const {
    const TTouchPanelPluginClass* c = GetPluginClass();
    return c && c->ShowInDesigner();
}

TButtonClasses TTouchPanelApplet::GetButtonClasses() const {
    const TTouchPanelPluginClass* c = GetPluginClass();
    return c ? c->GetButtonClasses() : TButtonClasses();
}

const QMetaObject* TTouchPanelApplet::GetPropertyFrameClass() const {
    const TTouchPanelPluginClass* c = GetPluginClass();
    return c ? c->GetPropertyFrameClass() : nullptr;
}

const QMetaObject* TTouchPanelApplet::GetPageItemExtenderPropertiesClass() const {
    const TTouchPanelPluginClass* c = GetPluginClass();
    return c ? c->GetPageItemExtenderPropertiesClass() : nullptr;
}

// The base has no opinion on any button class.
TTriState TTouchPanelApplet::ButtonClassRelevant(const TButtonClass&) const {
    return tristate_none;
}

bool TTouchPanelApplet::IsFirmwardIncompatible(uint8_t, uint8_t, uint8_t) const {
    return false;
}

namespace {

// TColor holds red in the low byte; 0x123456 after ColorToRGB becomes QColor(0x56, 0x34, 0x12).
QColor PreviewColour(TColor Colour) {
    const TColor rgb = ColorToRGB(Colour);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

} // namespace

void TTouchPanelApplet::DrawGenericImage(TTouchPanelObject*, QPainter& Canvas, const QRect& Rect,
                                         bool DisplayDesignerElements) const {
    if (!mBackgroundTransparent) Canvas.fillRect(Rect, PreviewColour(mBackgroundColour));
    if (DisplayDesignerElements) {
        // The save/restore pair keeps the frame's grey pen and empty brush from leaking; the font
        // and pen set after restore stay on purpose.
        Canvas.save();
        Canvas.setPen(QColor(0x80, 0x80, 0x80));
        Canvas.setBrush(Qt::NoBrush);
        // Shrinking by one pixel keeps the right and bottom frame lines inside Rect, since
        // drawRect draws width+1 pixels.
        Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
        Canvas.restore();
    }
    // The applet's own font and text colour stay set for the drawing that follows.
    if (const TTouchPanelFont* font = mFont.Get()) Canvas.setFont(font->GetFont());
    Canvas.setPen(PreviewColour(mTextColour));
    // The class name appears only when the class draws no preview of its own.
    if (!HasOwnPreview()) Canvas.drawText(Rect, Qt::AlignCenter, GetClassName());
}

bool TTouchPanelApplet::AcceptDrop(TZDMObject*) const {
    return false;
}

TZDMObject* TTouchPanelApplet::PerformDrop(TZDMObject*) {
    return nullptr;
}

void TTouchPanelApplet::SetFont(const TZDMRef<TTouchPanelFont>& Value) {
    // A null value is stored as it is; otherwise the panel's local copy is stored. The change is
    // recorded under the property name.
    SetRecorded(mFont, Value ? TZDMRef<TTouchPanelFont>(GetLocalCopyAs(Value.Get())) : Value, "Font");
}

void TTouchPanelApplet::SetDevice(const TZDMRef<TTouchPanelDevice>& Value) {
    SetRecorded(mDevice, Value ? TZDMRef<TTouchPanelDevice>(GetLocalCopyAs(Value.Get())) : Value, "Device");
}

void TTouchPanelApplet::SetLinkedObject(const TZDMRef<TTouchPanelStoredObject>& Value) {
    SetRecorded(mLinkedObject, Value ? TZDMRef<TTouchPanelStoredObject>(GetLocalCopyAs(Value.Get())) : Value,
                "LinkedObject");
}

// ---- TTouchPanelPageItemExtender ----

TTouchPanelPageItemExtender::TTouchPanelPageItemExtender(TZDMObject* Owner) : TTouchPanelPluginObject(Owner) {}

// ---- placeholders ----

void TPlaceholderElement::Keep(pugi::xml_node Element) {
    // Clearing first means a repeated Keep replaces the kept element instead of adding a second
    // top-level node.
    mElement.reset();
    mElement.append_copy(Element);
    // The class text is worked out once, at load, for warnings and download errors.
    mClassText = PluginElementClassText(Element);
}

void TPlaceholderElement::WriteBack(pugi::xml_node Element) const {
    // Only attributes and content are copied; Element keeps the name the caller gave it.
    CopyElementContent(mElement.document_element(), Element);
}

void TPlaceholderElement::CopyFrom(const TPlaceholderElement& Other) {
    if (&Other == this) return;
    // The other document is copied in full, so the two placeholders share no nodes.
    mElement.reset(Other.mElement);
    mClassText = Other.mClassText;
}

namespace {

// A missing or malformed "class" attribute gives a null QUuid; a "type" attribute is not mapped
// here.
QUuid StoredClassOf(pugi::xml_node Element) {
    if (pugi::xml_attribute c = Element.attribute(panelformat::AttrClass)) {
        try {
            return StringToGUID(c.value());
        } catch (const EConvertError&) {
        }
    }
    return {};
}

// The kept element with the object's own identity: GUID, name, revision and
// ID that differ from what the element holds are written over it (a copy has
// its own); equal ones stay as read, so an unchanged object writes its
// element back unchanged.
void WriteIdentity(const TTouchPanelStoredObject* Object, pugi::xml_node Element) {
    using namespace panelformat;
    // guid stays null when the attribute is missing or is not GUID text, so it differs from the
    // object's and is written.
    QUuid guid;
    if (pugi::xml_attribute a = Element.attribute(AttrGUID); a && IsGUIDText(QString::fromUtf8(a.value())))
        guid = StringToGUID(a.value());
    if (guid != Object->GetGUID()) SetXMLAttribute(Element, AttrGUID, Object->GetGUIDString());
    if (QString::fromUtf8(Element.attribute(AttrName).value()) != Object->NameRaw()) {
        if (Object->HasName())
            SetXMLAttribute(Element, AttrName, Object->NameRaw());
        else
            Element.remove_attribute(AttrName);
    }
    bool ok = false;
    const double revision = QString::fromUtf8(Element.attribute(AttrRevision).value()).toDouble(&ok);
    // A missing or unreadable revision counts as 0. With object revision 0 the element is
    // untouched; with 3 the attribute becomes "3". The 17 significant digits keep a double exact.
    if ((ok ? revision : 0) != Object->Revision()) {
        if (Object->Revision() != 0)
            SetXMLAttribute(Element, AttrRevision, QString::number(Object->Revision(), 'g', 17));
        else
            Element.remove_attribute(AttrRevision);
    }
    // IDs are the configuration's: elsewhere (a gallery) the element's stays.
    ITouchPanelObjectContainer* container = Object->GetContainer();
    // Outside a container that owns IDs, the element's own ID is kept.
    if (!container || !container->OwnsObjectIDs()) return;
    const uint id = QString::fromUtf8(Element.attribute(AttrObjectID).value()).toUInt(&ok);
    // A missing or unparsable ID is always rewritten.
    if (!ok || id != Object->GetObjectID())
        SetXMLAttribute(Element, AttrObjectID, QString::number(Object->GetObjectID()));
}

// A nameless object is called "The object" in the message.
[[noreturn]] void RefuseDownload(const TZDMObject* Object, const QString& ClassText) {
    throw EUserError(QStringLiteral("%1 cannot be downloaded: its class %2 is not loaded.")
                         .arg(Object->GetName().isEmpty() ? QStringLiteral("The object") : Object->GetName(),
                              ClassText));
}

} // namespace

TPlaceholderApplet::TPlaceholderApplet(TZDMObject* Owner) : TTouchPanelApplet(Owner) {}

// The kept element and stored class are copied only between placeholders of the same kind.
void TPlaceholderApplet::AssignTo(QObject* Dest) const {
    TTouchPanelApplet::AssignTo(Dest);
    if (auto* d = qobject_cast<TPlaceholderApplet*>(Dest); d && d != this) {
        d->mElement.CopyFrom(mElement);
        d->mStoredClass = mStoredClass;
    }
}

// The base Save is skipped because the content comes from the kept element. Identity is written
// after it so that it overrides the copied attributes.
void TPlaceholderApplet::Save(pugi::xml_node Element) const {
    mElement.WriteBack(Element);
    WriteIdentity(this, Element);
}

void TPlaceholderApplet::Load(pugi::xml_node Element, TGUIDReferences& References) {
    mElement.Keep(Element);
    mStoredClass = StoredClassOf(Element);
    // Identity and ID only: the element's content belongs to the missing class.
    TGUIDReferences ignored;
    // The throwaway list keeps the element's references from being queued for resolution.
    TTouchPanelStoredObject::Load(Element, ignored);
    (void)References;
}

// Always throws, so no data is ever returned.
TBinData TPlaceholderApplet::GetData() const {
    RefuseDownload(this, mElement.ClassText());
}

TPlaceholderPageItemExtender::TPlaceholderPageItemExtender(TZDMObject* Owner) : TTouchPanelPageItemExtender(Owner) {}

// Same copying rule as the placeholder applet.
void TPlaceholderPageItemExtender::AssignTo(QObject* Dest) const {
    TTouchPanelPageItemExtender::AssignTo(Dest);
    if (auto* d = qobject_cast<TPlaceholderPageItemExtender*>(Dest); d && d != this) {
        d->mElement.CopyFrom(mElement);
        d->mStoredClass = mStoredClass;
    }
}

// The kept content is written back first and the identity laid over it, as for the placeholder
// applet.
void TPlaceholderPageItemExtender::Save(pugi::xml_node Element) const {
    mElement.WriteBack(Element);
    WriteIdentity(this, Element);
}

// The element is kept whole, and only identity and ID are loaded; References stays untouched.
void TPlaceholderPageItemExtender::Load(pugi::xml_node Element, TGUIDReferences& References) {
    mElement.Keep(Element);
    mStoredClass = StoredClassOf(Element);
    TGUIDReferences ignored;
    TTouchPanelStoredObject::Load(Element, ignored);
    (void)References;
}

// Download always throws, naming the missing class.
TBinData TPlaceholderPageItemExtender::GetData() const {
    RefuseDownload(this, mElement.ClassText());
}

// ---- creation from an element ----

QString PluginElementClassText(pugi::xml_node Element) {
    QString text;
    QUuid guid;
    // "class" is preferred; "type" is read only when "class" is absent.
    if (pugi::xml_attribute c = Element.attribute(panelformat::AttrClass)) {
        text = QString::fromUtf8(c.value());
        guid = QUuid::fromString(text);
    } else if (pugi::xml_attribute t = Element.attribute(panelformat::AttrType)) {
        text = QStringLiteral("type ") + QString::fromUtf8(t.value());
        // A type that does not parse as an integer is taken as 0.
        guid = MapObjectTypeID(uint8_t(ParseInt(t.value(), 0)));
    }
    // A bare GUID tells the user nothing: a class of a known package is named with it.
    if (const TKnownPluginClass* known = FindKnownPluginClass(guid))
        text += QStringLiteral(" (%1, from the package %2)")
                    .arg(QString::fromUtf8(known->Name), QString::fromLatin1(known->Package));
    // An element with neither attribute gives an empty text.
    return text;
}

TTouchPanelPluginObject* CreatePluginObjectForElement(pugi::xml_node Element, TZDMObject* Owner, bool Extender) {
    const QMetaObject* base =
        Extender ? &TTouchPanelPageItemExtender::staticMetaObject : &TTouchPanelApplet::staticMetaObject;
    TZDMObjectClass cls = nullptr;
    if (pugi::xml_attribute c = Element.attribute(panelformat::AttrClass)) {
        // Malformed GUID text lets StringToGUID throw out of this function.
        cls = GetZDMObjectClass(StringToGUID(c.value()));
    } else if (pugi::xml_attribute t = Element.attribute(panelformat::AttrType)) {
        const QUuid guid = MapObjectTypeID(uint8_t(ParseInt(t.value(), 0)));
        // A type with no mapped GUID leaves cls null, which leads to a placeholder.
        if (!guid.isNull()) cls = GetZDMObjectClass(guid);
    } else {
        throw EXMLError(QStringLiteral("The element %1 names no class").arg(QString::fromUtf8(Element.name())));
    }
    // A class of the wrong kind (or none) is kept like a missing one.
    if (cls && cls->InheritsFrom(base) && !cls->InheritsFrom(&TPlaceholderApplet::staticMetaObject) &&
        !cls->InheritsFrom(&TPlaceholderPageItemExtender::staticMetaObject)) {
        try {
            // An abstract class (EAbstractError), or one whose object is not a plug-in object,
            // falls through to a placeholder.
            if (auto* object = qobject_cast<TTouchPanelPluginObject*>(cls->Create(Owner))) return object;
        } catch (const EAbstractError&) {
        }
    }
    // The kind of placeholder follows the Extender flag, not the element.
    if (Extender) return new TPlaceholderPageItemExtender(Owner);
    return new TPlaceholderApplet(Owner);
}
