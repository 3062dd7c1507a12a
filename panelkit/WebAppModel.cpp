/*
 * Holds the model classes of the amplifier web app's pages, their buttons, and the tables that
 * name the fixed-layout links. Each item and each page keeps its fields in three forms: copied
 * between objects by AssignTo, saved to and loaded from XML elements, and written to and read from
 * the binary block through TBinData. An item's command and icon are references. Loading only
 * queues them under the indices RefCommand and RefIcon, and SetReference later receives the
 * resolved object with that index. A page owns its items in mItems and passes reference
 * replacement, counting and modification marking down to them. TAmpWebApp::Init builds a new
 * document's home page with one item per link.
 */
#include "panelkit/WebAppModel.h"

#include "model/XMLHelpers.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <algorithm>

namespace {

// Element names shared by Save and LoadElement; changing one breaks the loading of documents
// already saved.
const char* const TagCommand = "command";
const char* const TagIcon = "icon";
const char* const TagRepeats = "repeats";
const char* const TagLink = "link";
const char* const TagSource = "source";
const char* const TagIROutputs = "ir_outputs";
const char* const TagFixedLayout = "fixed_layout";
const char* const TagItem = "item";

// Indices handed to AddReference while loading; SetReference selects the field to fill by the same
// index.
enum { RefCommand = 0, RefIcon = 1 };

// Fills all 40 slots. Slots 1-16 read "Select S1" to "Select S16", and slot 18 onward subtracts
// 17, so slot 20 is "Preset 3" and slot 31 is "Preset 14".
std::array<QString, LinkageCount> MakeLinkageNames() {
    std::array<QString, LinkageCount> names;
    names[0] = QStringLiteral("None");
    for (int i = 1; i <= 16; ++i) names[size_t(i)] = QStringLiteral("Select S%1").arg(i);
    names[17] = QStringLiteral("Select Media");
    for (int i = 18; i <= 31; ++i) names[size_t(i)] = QStringLiteral("Preset %1").arg(i - 17);
    names[32] = QStringLiteral("Volume up");
    names[33] = QStringLiteral("Volume down");
    names[34] = QStringLiteral("Mute");
    names[35] = QStringLiteral("Standby");
    names[36] = QStringLiteral("Party mode");
    names[37] = QStringLiteral("All off");
    names[38] = QStringLiteral("Previous page");
    names[39] = QStringLiteral("Home page");
    return names;
}

// Both bounds are inclusive: MakeLinkages(1, 17) sets bits 1 through 17.
TLinkageSet MakeLinkages(int First, int Last) {
    TLinkageSet set;
    for (int i = First; i <= Last; ++i) set.set(size_t(i));
    return set;
}


} // namespace

const std::array<QString, LinkageCount> LinkageNames = MakeLinkageNames();
// Includes link 17, the media source, along with S1-S16.
const TLinkageSet SourceSelectionLinkages = MakeLinkages(1, 17);
const TLinkageSet PresetLinkages = MakeLinkages(18, 31);

// ---- TAmpWebAppPageItem ----

TAmpWebAppPageItem::TAmpWebAppPageItem(TZDMObject* Owner) : TTouchPanelObject(Owner) {}

void TAmpWebAppPageItem::AssignTo(QObject* Dest) const {
    TTouchPanelObject::AssignTo(Dest);
    auto* d = qobject_cast<TAmpWebAppPageItem*>(Dest);
    // Nothing is copied when Dest is not an item or is this same object.
    if (!d || d == this) return;
    TUpdateScope scope(d);
    // Copied through the public setters, so the usual recording applies on the destination.
    d->SetCommand(d->GetLocalCopyAs(GetCommand()));
    d->SetIcon(d->GetLocalCopyAs(GetIcon()));
    d->SetRepeats(mRepeats);
    d->SetLink(mLink);
}

void TAmpWebAppPageItem::Save(pugi::xml_node Element) const {
    TTouchPanelObject::Save(Element);
    // The order of the elements does not matter when loading, since LoadElement handles each child
    // element by its tag alone.
    SaveReference(Element, TagCommand, mCommand);
    SaveReference(Element, TagIcon, mIcon);
    AddXMLTextElement(Element, TagRepeats, mRepeats);
    AddXMLTextElement(Element, TagLink, mLink);
}

void TAmpWebAppPageItem::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelObject::LoadElement(Child, References);
    const char* tag = Child.name();
    // The command and icon are not looked up here. Their GUID text is queued in References, and
    // the object arrives later through SetReference.
    if (NameIs(tag, TagCommand))
        AddReference(References, GetElementTextUtf8(Child), RefCommand);
    else if (NameIs(tag, TagIcon))
        AddReference(References, GetElementTextUtf8(Child), RefIcon);
    else if (NameIs(tag, TagRepeats))
        mRepeats = panelxml::ReadInt(Child, 0, MaxRepeats);
    else if (NameIs(tag, TagLink))
        mLink = panelxml::ReadInt(Child, 0, LinkageCount - 1);
}

void TAmpWebAppPageItem::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelObject::SetReference(Object, Index);
    // qobject_cast gives null for an object of another class, so a reference to the wrong kind of
    // object clears the field.
    if (Index == RefCommand)
        SetCommand(qobject_cast<TTouchPanelStoredObject*>(Object));
    else if (Index == RefIcon)
        SetIcon(qobject_cast<TTouchPanelImage*>(Object));
}

void TAmpWebAppPageItem::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelObject::ReplaceReferencedObject(Original, New);
    // Without this check, an item with no command or no icon would match a null Original and be
    // given New.
    if (!Original) return;
    // New of another class sets the field to null.
    if (GetCommand() == Original) SetCommand(qobject_cast<TTouchPanelStoredObject*>(New));
    if (GetIcon() == Original) SetIcon(qobject_cast<TTouchPanelImage*>(New));
}

void TAmpWebAppPageItem::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                              TTreeList* TreeList, int& Count) const {
    TTouchPanelObject::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetCommand(), aObject, Visited, TreeList, Count);
    CountLink(GetIcon(), aObject, Visited, TreeList, Count);
}

void TAmpWebAppPageItem::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelObject::LoadReferencedChildObjects(List);
    LoadLink(GetCommand(), List);
    LoadLink(GetIcon(), List);
}

void TAmpWebAppPageItem::SetRepeats(int Value) {
    // Out-of-range values are clamped rather than refused: 20 becomes 15, and -1 becomes 0.
    SetRecorded(mRepeats, std::clamp(Value, 0, MaxRepeats), "Repeats");
}

void TAmpWebAppPageItem::SetLink(int Value) {
    // 45 becomes 39.
    SetRecorded(mLink, std::clamp(Value, 0, LinkageCount - 1), "Link");
}

void TAmpWebAppPageItem::WriteBlock(TBinData& Data) const {
    // ReadBlock reads the fields in this same order. Both bytes fit, because the setters keep
    // repeats within 0-15 and links within 0-39.
    Data.put_string(GetName(), GetEncoding());
    Data.put_object(GetCommand());
    Data.put_object(GetIcon());
    Data.put_byte(uint8_t(mRepeats));
    Data.put_byte(uint8_t(mLink));
}

void TAmpWebAppPageItem::ReadBlock(TBinData& Data) {
    SetName(Data.get_string(GetEncoding()));
    // Takes the positions that put_object wrote. The objects arrive later through SetReference
    // with the matching index.
    Data.AddReference(this, RefCommand);
    Data.AddReference(this, RefIcon);
    // Byte values are clamped by the setters, as they are on any other path.
    SetRepeats(Data.get_byte());
    SetLink(Data.get_byte());
}

// ---- TAmpWebAppPage ----

TAmpWebAppPage::TAmpWebAppPage(TZDMObject* Owner) : TTouchPanelPageBase(Owner), mItems(true, this) {
    mItems.SetUpdateOwner(true);
}

TZDMObjectList* TAmpWebAppPage::GetChildList(const TZDMObject* Child) const {
    // Only items live in a child list of this page. Any other child gets nullptr.
    return qobject_cast<const TAmpWebAppPageItem*>(Child) ? const_cast<TZDMObjectList*>(&mItems) : nullptr;
}

void TAmpWebAppPage::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelPageBase::ForEachChildList(Visit);
    // The base class's lists are visited before the items.
    Visit(const_cast<TZDMObjectList*>(&mItems));
}

void TAmpWebAppPage::AssignTo(QObject* Dest) const {
    TTouchPanelPageBase::AssignTo(Dest);
    auto* d = qobject_cast<TAmpWebAppPage*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    // An out-of-range source is ignored, so the destination keeps its own.
    d->SetSourceValue(mSource);
    d->SetIROutputs(mIROutputs);
    d->SetFixedLayout(mFixedLayout);
    while (d->mItems.Count() > 0) d->mItems.Delete(d->mItems.Count() - 1);
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* item = new TAmpWebAppPageItem(d);
        {
            TInsertionContent content;
            // Each copy is made inside its own TInsertionContent scope, which ends before the item
            // is added to the list.
            item->Assign(GetItem(i));
        }
        d->mItems.Add(item);
    }
}

void TAmpWebAppPage::Save(pugi::xml_node Element) const {
    TTouchPanelPageBase::Save(Element);
    AddXMLTextElement(Element, TagSource, int(mSource));
    AddXMLTextElement(Element, TagIROutputs, mIROutputs);
    // The flag is stored as text picked from YesNoString by the bool value.
    AddXMLTextElement(Element, TagFixedLayout, YesNoString[mFixedLayout]);
    // Each item gets its own item element, in list order. LoadElement appends them in document
    // order, so the order survives a save and load.
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->Save(AddXMLDOMElement(Element, TagItem));
}

void TAmpWebAppPage::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPageBase::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagSource)) {
        mSource = TSource(panelxml::ReadInt(Child, 0, SourceCount - 1));
    } else if (NameIs(tag, TagIROutputs)) {
        mIROutputs = panelxml::ReadInt(Child, 0, IROutputMask);
    } else if (NameIs(tag, TagFixedLayout)) {
        mFixedLayout = panelxml::ReadBool(Child);
    } else if (NameIs(tag, TagItem)) {
        // The item is added to the list before its own elements are loaded.
        auto* item = new TAmpWebAppPageItem(this);
        mItems.Add(item);
        item->Load(Child, References);
    }
}

void TAmpWebAppPage::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPageBase::ReplaceReferencedObject(Original, New);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->ReplaceReferencedObject(Original, New);
}

void TAmpWebAppPage::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                          TTreeList* TreeList, int& Count) const {
    TTouchPanelPageBase::CountChildReferences(aObject, Visited, TreeList, Count);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->CountChildReferences(aObject, Visited, TreeList, Count);
}

void TAmpWebAppPage::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPageBase::LoadReferencedChildObjects(List);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->LoadReferencedChildObjects(List);
}

void TAmpWebAppPage::SetUsersModified(const TTouchPanelObject* Object) {
    TTouchPanelPageBase::SetUsersModified(Object);
    // Without this check, every item with no command or no icon would match a null Object and be
    // marked modified.
    if (!Object) return;
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)->GetCommand() == Object || GetItem(i)->GetIcon() == Object) GetItem(i)->SetModified(true);
}

void TAmpWebAppPage::SetSourceValue(int Value) {
    // Unlike the item setters, an out-of-range value is dropped, not clamped.
    if (Value < 0 || Value >= SourceCount) return;
    SetRecorded(mSource, TSource(Value), "Source");
}

TAmpWebAppPageItem* TAmpWebAppPage::GetItem(int Index) {
    // Asking for the index one past the end appends an item, so a loop can grow the list through
    // GetItem. A negative index, or one beyond that, throws.
    if (Index == GetItemCount()) return AppendItem();
    if (Index < 0 || Index > GetItemCount())
        throw EListError(QStringLiteral("Page item index out of bounds (%1)").arg(Index));
    return mItems.GetAs<TAmpWebAppPageItem>(Index);
}

const TAmpWebAppPageItem* TAmpWebAppPage::GetItem(int Index) const {
    // The const version does not append, so GetItemCount() itself is out of bounds here.
    if (Index < 0 || Index >= GetItemCount())
        throw EListError(QStringLiteral("Page item index out of bounds (%1)").arg(Index));
    return mItems.GetAs<TAmpWebAppPageItem>(Index);
}

TAmpWebAppPageItem* TAmpWebAppPage::AppendItem() {
    auto* item = new TAmpWebAppPageItem(this);
    mItems.Add(item);
    return item;
}

// Block: the page base's fields, the source, the IR outputs (word), the
// fixed-layout flag, the item count and the items (name, command, icon,
// repeats, link).

TBinData TAmpWebAppPage::GetData() const {
    TBinData data = TTouchPanelPageBase::GetData();
    // The source is written as a single byte.
    data.put_byte(mSource);
    data.put_word(uint16_t(mIROutputs));
    data.put_byte(mFixedLayout ? 1 : 0);
    data.put_byte(uint8_t(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->WriteBlock(data);
    return data;
}

void TAmpWebAppPage::SetData(TBinData& Data) {
    // Reads fields in the order GetData writes them. The setters drop a source byte that is out of
    // range, keeping the current source, and mask the IR word to the ten outputs.
    TUpdateScope scope(this);
    TTouchPanelPageBase::SetData(Data);
    SetSourceValue(Data.get_byte());
    SetIROutputs(Data.get_word());
    SetFixedLayout(Data.get_byte() != 0);
    while (mItems.Count() > 0) mItems.Delete(mItems.Count() - 1);
    const int count = Data.get_byte();
    for (int i = 0; i < count; ++i) AppendItem()->ReadBlock(Data);
}

// ---- TAmpWebApp ----

TZDMObjectClass TAmpWebApp::GetPageClass() const {
    return TAmpWebAppPage::StaticClass();
}

void TAmpWebApp::Init() {
    TTouchPanel::Init();
    TUndoSuspension suspension; // a new document's content is no change
    // The cast relies on GetPageClass returning TAmpWebAppPage.
    auto* page = qobject_cast<TAmpWebAppPage*>(AddNewPage());
    page->SetName(QStringLiteral("Home"));
    page->SetFixedLayout(true);
    page->SetHomePage(true);
    // Starts at 1, which skips "None", so the home page gets 39 items, one per link from "Select
    // S1" to "Home page". Each item is named after its link.
    for (int link = 1; link < LinkageCount; ++link) {
        TAmpWebAppPageItem* item = page->AppendItem();
        item->SetName(LinkageNames[size_t(link)]);
        item->SetLink(link);
    }
    // Called last, once all the content above exists.
    MarkInitialContent();
}
