/*
 * Holds the two resource types a panel configuration stores, fonts and controlled devices, and
 * moves each between three forms: another object (AssignTo), XML elements (Save and LoadElement)
 * and the binary block sent to the panel (GetSize, GetData, SetData). GetSize has to equal the
 * byte count GetData writes, and SetData reads the fields in exactly the order GetData writes
 * them. All copying and decoding goes through the recorded setters, so each change is recorded
 * like an edit. A device finds its configuration by walking up its owners.
 */
#include "panelkit/TouchPanelResources.h"

#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <QFontMetrics>

namespace {

// Bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strike-out; SetData decodes the same bits, so a
// bold italic font gives 3.
uint8_t FontStyleBits(const QFont& f) {
    return uint8_t((f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) | (f.strikeOut() ? 8 : 0));
}

// Size in the block: pixels when the font was given in pixels, else points.
uint16_t FontSizeWord(const QFont& f) {
    // Bit 15 marks a pixel size and the low 15 bits hold the size, clamped to 0..0x7FFF: 12 px
    // gives 0x800C, 10 pt gives 0x000A.
    const int size = f.pixelSize() > 0 ? f.pixelSize() : f.pointSize();
    return uint16_t(std::clamp(size, 0, 0x7FFF) | (f.pixelSize() > 0 ? 0x8000 : 0));
}

} // namespace

// ---- TTouchPanelFont ----

TTouchPanelFont::TTouchPanelFont(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

// The base class copies its part first; a destination that is not a font, or is this object, gets
// nothing more.
void TTouchPanelFont::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelFont*>(Dest);
    if (!d || d == this) return;
    d->SetFont(mFont);
    d->SetCharSubsets(mCharSubsets);
}

void TTouchPanelFont::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    AddXMLTextElement(Element, panelformat::TagFontFace, mFont.toString());
    AddXMLTextElement(Element, panelformat::TagCharSubsets, (long long)mCharSubsets);
}

// A face text that QFont cannot parse leaves mFont as it was; the subsets are read with the bounds
// 0 and AllCharSubsets.
void TTouchPanelFont::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    if (NameIs(Child.name(), panelformat::TagFontFace)) {
        QFont f;
        if (f.fromString(GetElementText(Child))) mFont = f;
    } else if (NameIs(Child.name(), panelformat::TagCharSubsets)) {
        mCharSubsets = uint16_t(panelxml::ReadInt(Child, 0, AllCharSubsets));
    }
}

// Compares whole QFont::toString forms, so every attribute in that string must agree; an Other
// that is no font never matches.
bool TTouchPanelFont::Match(const TTouchPanelObject* Other) const {
    auto* f = qobject_cast<const TTouchPanelFont*>(Other);
    return f && f->mFont.toString() == mFont.toString() && f->mCharSubsets == mCharSubsets;
}

int TTouchPanelFont::GetSize() const {
    // The family's encoded bytes plus 1 + 2 + 1 + 2 for the string's extra byte, size word, style
    // byte and subsets word: a 5-byte family gives 11.
    return int(TBinData::EncodeText(mFont.family(), GetEncoding()).size()) + 1 + 2 + 1 + 2;
}

TBinData TTouchPanelFont::GetData() const {
    TBinData data;
    data.put_string(mFont.family(), GetEncoding());
    data.put_word(FontSizeWord(mFont));
    data.put_byte(FontStyleBits(mFont));
    data.put_word(mCharSubsets);
    return data;
}

void TTouchPanelFont::SetData(TBinData& Data) {
    QFont f;
    f.setFamily(Data.get_string(GetEncoding()));
    // A zero size, with or without the pixel bit, sets nothing and keeps QFont's default: 0x800C
    // sets 12 px, 0x0000 and 0x8000 set nothing.
    const uint16_t size = Data.get_word();
    if (size & 0x8000) {
        if (size & 0x7FFF) f.setPixelSize(size & 0x7FFF);
    } else if (size > 0) {
        f.setPointSize(size);
    }
    const uint8_t style = Data.get_byte();
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    f.setStrikeOut(style & 8);
    SetFont(f);
    // Goes through SetCharSubsets so bits above 14 from the block are dropped.
    SetCharSubsets(Data.get_word());
}

QString TTouchPanelFont::GetListName() const {
    if (!GetName().isEmpty()) return GetName();
    // Unnamed Arial at 12 px shows as "Arial 12px", at 10 pt as "Arial 10".
    const QString size = mFont.pointSize() > 0 ? QString::number(mFont.pointSize())
                                               : QStringLiteral("%1px").arg(mFont.pixelSize());
    return QStringLiteral("%1 %2").arg(mFont.family(), size);
}

int TTouchPanelFont::GetTextHeight() const {
    return QFontMetrics(mFont).height();
}

// ---- TTouchPanelDevice ----

TTouchPanelDevice::TTouchPanelDevice(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

void TTouchPanelDevice::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelDevice*>(Dest);
    // Same pattern as the font: base first, then only a distinct device destination.
    if (!d || d == this) return;
    d->SetRouterPortType(mRouterPortType);
    d->SetRouterPort(mRouterPort);
    d->SetURL(mURL);
    d->SetIPPort(mIPPort);
}

void TTouchPanelDevice::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    AddXMLTextElement(Element, panelformat::TagPortType, (long long)mRouterPortType);
    AddXMLTextElement(Element, panelformat::TagRouterPort, (long long)mRouterPort);
    // An empty URL writes no element; loading then leaves mURL at its current value.
    if (!mURL.isEmpty()) AddXMLTextElement(Element, panelformat::TagURL, mURL);
    AddXMLTextElement(Element, panelformat::TagIPPort, (long long)mIPPort);
}

void TTouchPanelDevice::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    const char* name = Child.name();
    if (NameIs(name, panelformat::TagPortType))
        mRouterPortType = uint8_t(panelxml::ReadInt(Child, RouterPortType_Serial, RouterPortType_Ethernet));
    else if (NameIs(name, panelformat::TagRouterPort))
        mRouterPort = uint8_t(panelxml::ReadInt(Child, 0, 255));
    else if (NameIs(name, panelformat::TagURL))
        mURL = GetElementText(Child);
    else if (NameIs(name, panelformat::TagIPPort))
        mIPPort = uint16_t(panelxml::ReadInt(Child, 0, 65535));
}

// Only port type 1 gives the Ethernet object type; every other value gives the plain device type.
uint8_t TTouchPanelDevice::GetObjectTypeID() const {
    return mRouterPortType == RouterPortType_Ethernet ? panelformat::otEthernetDevice : panelformat::otDevice;
}

int TTouchPanelDevice::GetSize() const {
    // 4 bytes for port type, router port and IP port word, then the URL's encoded bytes and one
    // extra byte, matching GetData.
    return 4 + int(TBinData::EncodeText(mURL, GetEncoding()).size()) + 1;
}

TBinData TTouchPanelDevice::GetData() const {
    TBinData data;
    data.put_byte(mRouterPortType);
    data.put_byte(mRouterPort);
    data.put_word(mIPPort);
    data.put_string(mURL, GetEncoding());
    return data;
}

void TTouchPanelDevice::SetData(TBinData& Data) {
    SetRouterPortType(Data.get_byte());
    SetRouterPort(Data.get_byte());
    SetIPPort(Data.get_word());
    SetURL(Data.get_string(GetEncoding()));
}

TTouchPanel* TTouchPanelDevice::GetTouchPanel() const {
    // The nearest TTouchPanel among the owners, however deep the device sits.
    for (TZDMObject* o = Owner(); o; o = o->Owner())
        if (auto* panel = qobject_cast<TTouchPanel*>(o)) return panel;
    return nullptr;
}
