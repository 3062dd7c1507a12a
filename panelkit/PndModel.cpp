#include "panelkit/PndModel.h"

#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <QSet>
#include <algorithm>

using namespace panelformat;

namespace {

const char* const TagCaption = "caption";
const char* const TagCommand = "command";
const char* const TagIcon = "icon";
const char* const TagItem = "item";
const char* const TagShowVolume = "show_volume";
const char* const TagButtonAction = "button_action";
const char* const TagLink = "link";
const char* const TagTavexCommand = "tavex_command";
const char* const TagZone = "zone";
const char* const TagZoneType = "zone_type";
const char* const AttrButton = "button";
const char* const TagPNDTavexCommand = "pnd_tavex_command";
const char* const TagPNDTavexZone = "pnd_tavex_zone";

enum { RefItemCommand = 0, RefItemIcon = 1 };
// Page references after the base's: the four keys.
enum { RefButton = 10 };
enum { RefLink = 0 };


} // namespace

// ---- TPNDPageItem ----

TPNDPageItem::TPNDPageItem(TZDMObject* Owner) : TTouchPanelObject(Owner) {}

void TPNDPageItem::AssignTo(QObject* Dest) const {
    TTouchPanelObject::AssignTo(Dest);
    auto* d = qobject_cast<TPNDPageItem*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetCaption(mCaption);
    d->SetCommand(d->GetLocalCopyAs(GetCommand()));
    d->SetIcon(d->GetLocalCopyAs(GetIcon()));
}

void TPNDPageItem::Save(pugi::xml_node Element) const {
    TTouchPanelObject::Save(Element);
    AddXMLTextElement(Element, TagCaption, mCaption);
    SaveReference(Element, TagCommand, mCommand);
    SaveReference(Element, TagIcon, mIcon);
}

void TPNDPageItem::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelObject::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagCaption))
        mCaption = GetElementText(Child);
    else if (NameIs(tag, TagCommand))
        AddReference(References, GetElementTextUtf8(Child), RefItemCommand);
    else if (NameIs(tag, TagIcon))
        AddReference(References, GetElementTextUtf8(Child), RefItemIcon);
}

void TPNDPageItem::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelObject::SetReference(Object, Index);
    if (Index == RefItemCommand)
        SetCommand(qobject_cast<TTouchPanelStoredObject*>(Object));
    else if (Index == RefItemIcon)
        SetIcon(qobject_cast<TTouchPanelImage*>(Object));
}

void TPNDPageItem::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelObject::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    if (GetCommand() == Original) SetCommand(qobject_cast<TTouchPanelStoredObject*>(New));
    if (GetIcon() == Original) SetIcon(qobject_cast<TTouchPanelImage*>(New));
}

void TPNDPageItem::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                        TTreeList* TreeList, int& Count) const {
    TTouchPanelObject::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetCommand(), aObject, Visited, TreeList, Count);
    CountLink(GetIcon(), aObject, Visited, TreeList, Count);
}

void TPNDPageItem::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelObject::LoadReferencedChildObjects(List);
    LoadLink(GetCommand(), List);
    LoadLink(GetIcon(), List);
}

void TPNDPageItem::WriteBlock(TBinData& Data) const {
    Data.put_string(mCaption, GetEncoding());
    Data.put_object(GetCommand());
    Data.put_object(GetIcon());
}

void TPNDPageItem::ReadBlock(TBinData& Data) {
    SetCaption(Data.get_string(GetEncoding()));
    Data.AddReference(this, RefItemCommand);
    Data.AddReference(this, RefItemIcon);
}

// ---- TPNDPage ----

TPNDPage::TPNDPage(TZDMObject* Owner) : TTouchPanelPageBase(Owner), mItems(true, this) {
    mItems.SetUpdateOwner(true);
    for (int i = 0; i < ButtonCount; ++i) mButtonActions << TStoredObjectRef();
}

TZDMObjectList* TPNDPage::GetChildList(const TZDMObject* Child) const {
    return qobject_cast<const TPNDPageItem*>(Child) ? const_cast<TZDMObjectList*>(&mItems) : nullptr;
}

void TPNDPage::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelPageBase::ForEachChildList(Visit);
    Visit(const_cast<TZDMObjectList*>(&mItems));
}

void TPNDPage::AssignTo(QObject* Dest) const {
    TTouchPanelPageBase::AssignTo(Dest);
    auto* d = qobject_cast<TPNDPage*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetShowVolume(mShowVolume);
    for (int i = 0; i < ButtonCount; ++i)
        d->SetButtonAction(TButton(i), d->GetLocalCopyAs(GetButtonAction(TButton(i))));
    while (d->mItems.Count() > 0) d->mItems.Delete(d->mItems.Count() - 1);
    for (int i = 0; i < GetItemCount(); ++i) {
        auto* item = new TPNDPageItem(d);
        {
            TInsertionContent content;
            item->Assign(GetItem(i));
        }
        d->mItems.Add(item);
    }
}

void TPNDPage::Save(pugi::xml_node Element) const {
    TTouchPanelPageBase::Save(Element);
    AddXMLTextElement(Element, TagShowVolume, YesNoString[mShowVolume]);
    for (int i = 0; i < ButtonCount; ++i) {
        const TTouchPanelStoredObject* action = GetButtonAction(TButton(i));
        if (!action) continue;
        pugi::xml_node e = AddXMLDOMElement(Element, TagButtonAction);
        SetXMLAttribute(e, AttrButton, QString::number(i));
        SetElementText(e, action->GetGUIDString());
    }
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->Save(AddXMLDOMElement(Element, TagItem));
}

void TPNDPage::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPageBase::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagShowVolume)) {
        mShowVolume = panelxml::ReadBool(Child);
    } else if (NameIs(tag, TagButtonAction)) {
        const int button = panelxml::ReadIntAttribute(Child, AttrButton, 0, ButtonCount - 1);
        AddReference(References, GetElementTextUtf8(Child), RefButton + button);
    } else if (NameIs(tag, TagItem)) {
        auto* item = new TPNDPageItem(this);
        mItems.Add(item);
        item->Load(Child, References);
    }
}

void TPNDPage::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelPageBase::SetReference(Object, Index);
    if (Index >= RefButton && Index < RefButton + ButtonCount)
        SetButtonAction(TButton(Index - RefButton), qobject_cast<TTouchPanelStoredObject*>(Object));
}

void TPNDPage::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPageBase::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    auto* replacement = qobject_cast<TTouchPanelStoredObject*>(New);
    for (int i = 0; i < ButtonCount; ++i)
        if (GetButtonAction(TButton(i)) == Original) SetButtonAction(TButton(i), replacement);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->ReplaceReferencedObject(Original, New);
}

void TPNDPage::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                                    int& Count) const {
    TTouchPanelPageBase::CountChildReferences(aObject, Visited, TreeList, Count);
    for (const TStoredObjectRef& action : mButtonActions)
        CountLink(action.Get(), aObject, Visited, TreeList, Count);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->CountChildReferences(aObject, Visited, TreeList, Count);
}

void TPNDPage::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPageBase::LoadReferencedChildObjects(List);
    for (const TStoredObjectRef& action : mButtonActions)
        LoadLink(action.Get(), List);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->LoadReferencedChildObjects(List);
}

void TPNDPage::SetUsersModified(const TTouchPanelObject* Object) {
    TTouchPanelPageBase::SetUsersModified(Object);
    if (!Object) return;
    for (const TStoredObjectRef& action : mButtonActions)
        if (action.Get() == Object) SetModified(true);
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)->GetCommand() == Object || GetItem(i)->GetIcon() == Object) GetItem(i)->SetModified(true);
}

TTouchPanelStoredObject* TPNDPage::GetButtonAction(TButton Button) const {
    return int(Button) < mButtonActions.size() ? mButtonActions[Button].Get() : nullptr;
}

void TPNDPage::SetButtonAction(TButton Button, TTouchPanelStoredObject* Action) {
    if (int(Button) >= ButtonCount) return;
    QList<TStoredObjectRef> actions = mButtonActions;
    actions[Button] = TStoredObjectRef(Action);
    SetButtonActions(actions);
}

void TPNDPage::SetButtonActions(const QList<TStoredObjectRef>& Value) {
    QList<TStoredObjectRef> actions = Value.mid(0, ButtonCount);
    while (actions.size() < ButtonCount) actions << TStoredObjectRef();
    SetRecorded(mButtonActions, actions, "ButtonActions");
}

TPNDPageItem* TPNDPage::AddCommand(TTouchPanelStoredObject* Command, int Index) {
    auto* item = new TPNDPageItem(this);
    {
        TInsertionContent content; // the new item's content is part of its insertion
        TTouchPanelStoredObject* command = item->GetLocalCopyAs(Command);
        item->SetCommand(command);
        if (command) item->SetCaption(command->GetName());
    }
    if (Index < 0 || Index >= mItems.Count())
        mItems.Add(item);
    else
        mItems.Insert(Index, item);
    return item;
}

void TPNDPage::SetCommand(int Index, TTouchPanelStoredObject* Command) {
    if (Index < 0 || Index >= GetItemCount())
        throw EListError(QStringLiteral("Page item index out of bounds (%1)").arg(Index));
    if (!Command) {
        GetItem(Index)->Delete();
        return;
    }
    GetItem(Index)->SetCommand(GetItem(Index)->GetLocalCopyAs(Command));
}

void TPNDPage::MoveItem(int From, int To) {
    if (From < 0 || From >= GetItemCount() || To < 0 || To >= GetItemCount() || From == To) return;
    GetItem(From)->Move(To);
}

// Block: the page base's fields, the volume-bar flag, the four keys' actions,
// the item count and the items (caption, command, icon).

TBinData TPNDPage::GetData() const {
    TBinData data = TTouchPanelPageBase::GetData();
    data.put_byte(mShowVolume ? 1 : 0);
    for (int i = 0; i < ButtonCount; ++i) data.put_object(GetButtonAction(TButton(i)));
    data.put_byte(uint8_t(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->WriteBlock(data);
    return data;
}

void TPNDPage::SetData(TBinData& Data) {
    TUpdateScope scope(this);
    TTouchPanelPageBase::SetData(Data);
    SetShowVolume(Data.get_byte() != 0);
    for (int i = 0; i < ButtonCount; ++i) Data.AddReference(this, RefButton + i);
    while (mItems.Count() > 0) mItems.Delete(mItems.Count() - 1);
    const int count = Data.get_byte();
    for (int i = 0; i < count; ++i) {
        auto* item = new TPNDPageItem(this);
        mItems.Add(item);
        item->ReadBlock(Data);
    }
}

// ---- TPNDCommand ----

TPNDCommand::TPNDCommand(TZDMObject* Owner) : TTouchPanelStoredObject(Owner) {}

void TPNDCommand::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    auto* d = qobject_cast<TPNDCommand*>(Dest);
    if (!d || d == this) return;
    // A copy takes the link as it stands, as a load does: only a user's new
    // link is checked for cycles.
    d->SetLinkObjectRef(d->GetLocalCopyAs(GetLinkObject()));
}

void TPNDCommand::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    SaveReference(Element, TagLink, mLinkObject);
}

void TPNDCommand::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    if (NameIs(Child.name(), TagLink)) AddReference(References, GetElementTextUtf8(Child), RefLink);
}

void TPNDCommand::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelStoredObject::SetReference(Object, Index);
    // A file is taken as it stands, cycles included: every walk over links
    // passes each object once.
    if (Index == RefLink) SetLinkObjectRef(TStoredObjectRef(qobject_cast<TTouchPanelStoredObject*>(Object)));
}

void TPNDCommand::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelStoredObject::ReplaceReferencedObject(Original, New);
    if (Original && GetLinkObject() == Original) SetLinkObjectRef(qobject_cast<TTouchPanelStoredObject*>(New));
}

void TPNDCommand::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                       TTreeList* TreeList, int& Count) const {
    TTouchPanelStoredObject::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetLinkObject(), aObject, Visited, TreeList, Count);
}

void TPNDCommand::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelStoredObject::LoadReferencedChildObjects(List);
    LoadLink(GetLinkObject(), List);
}

bool TPNDCommand::WouldCloseCycle(const TTouchPanelStoredObject* Object) const {
    QSet<const TTouchPanelStoredObject*> seen;
    for (const TTouchPanelStoredObject* o = Object; o && !seen.contains(o);) {
        if (o == this) return true;
        seen.insert(o);
        auto* command = qobject_cast<const TPNDCommand*>(o);
        o = command ? command->GetLinkObject() : nullptr;
    }
    return false;
}

void TPNDCommand::SetLinkObject(TTouchPanelStoredObject* Value) {
    if (Value && WouldCloseCycle(Value))
        throw EUserError(QStringLiteral("\"%1\" cannot be linked to \"%2\": the link would lead back to it.")
                             .arg(GetName(), Value->GetName()));
    SetLinkObjectRef(Value);
}

void TPNDCommand::SetLinkObjectRef(const TStoredObjectRef& Value) {
    SetRecorded(mLinkObject, Value, "LinkObject");
}

TPND* TPNDCommand::GetPND() const {
    for (TZDMObject* o = Owner(); o; o = o->Owner())
        if (auto* pnd = qobject_cast<TPND*>(o)) return pnd;
    return nullptr;
}

// Block: the linked object; the subclasses' fields follow.

TBinData TPNDCommand::GetData() const {
    TBinData data;
    data.put_object(GetLinkObject());
    return data;
}

void TPNDCommand::SetData(TBinData& Data) {
    Data.AddReference(this, RefLink);
}

// ---- TPNDTavexCommand ----

TPNDTavexCommand::TPNDTavexCommand(TZDMObject* Owner) : TPNDCommand(Owner) {}

void TPNDTavexCommand::AssignTo(QObject* Dest) const {
    TPNDCommand::AssignTo(Dest);
    if (auto* d = qobject_cast<TPNDTavexCommand*>(Dest); d && d != this) d->SetTavexCommand(mTavexCommand);
}

QString TPNDTavexCommand::GetName() const {
    if (HasName()) return TPNDCommand::GetName();
    if (TPND* pnd = GetPND()) return pnd->GetTavexCommandName(mTavexCommand);
    return TavexFunctionName(TTavexCommand(mTavexCommand));
}

void TPNDTavexCommand::Save(pugi::xml_node Element) const {
    TPNDCommand::Save(Element);
    AddXMLTextElement(Element, TagTavexCommand, mTavexCommand);
}

void TPNDTavexCommand::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDCommand::LoadElement(Child, References);
    if (NameIs(Child.name(), TagTavexCommand))
        mTavexCommand = panelxml::ReadInt(Child, 0, TavexCommandCount - 1);
}

void TPNDTavexCommand::SetTavexCommand(int Value) {
    SetRecorded(mTavexCommand, std::clamp(Value, 0, TavexCommandCount - 1), "TavexCommand");
}

TBinData TPNDTavexCommand::GetData() const {
    TBinData data = TPNDCommand::GetData();
    data.put_byte(uint8_t(mTavexCommand));
    return data;
}

void TPNDTavexCommand::SetData(TBinData& Data) {
    TUpdateScope scope(this);
    TPNDCommand::SetData(Data);
    SetTavexCommand(Data.get_byte());
}

// ---- TPNDTavexZone ----

TPNDTavexZone::TPNDTavexZone(TZDMObject* Owner) : TPNDCommand(Owner) {}

void TPNDTavexZone::AssignTo(QObject* Dest) const {
    TPNDCommand::AssignTo(Dest);
    auto* d = qobject_cast<TPNDTavexZone*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetZone(mZone);
    d->SetZoneType(mZoneType);
}

QString TPNDTavexZone::GetName() const {
    return HasName() ? TPNDCommand::GetName() : QStringLiteral("Zone %1").arg(mZone);
}

void TPNDTavexZone::Save(pugi::xml_node Element) const {
    TPNDCommand::Save(Element);
    AddXMLTextElement(Element, TagZone, mZone);
    AddXMLTextElement(Element, TagZoneType, int(mZoneType));
}

void TPNDTavexZone::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDCommand::LoadElement(Child, References);
    if (NameIs(Child.name(), TagZone))
        mZone = panelxml::ReadInt(Child, 0, MaxZone);
    else if (NameIs(Child.name(), TagZoneType))
        mZoneType = panelxml::ReadInt(Child, AmpZone, PreampZone) == PreampZone ? PreampZone : AmpZone;
}

void TPNDTavexZone::SetZone(int Value) {
    SetRecorded(mZone, std::clamp(Value, 0, MaxZone), "Zone");
}

void TPNDTavexZone::SetZoneType(int Value) {
    SetRecorded(mZoneType, Value == PreampZone ? PreampZone : AmpZone, "ZoneType");
}

TBinData TPNDTavexZone::GetData() const {
    TBinData data = TPNDCommand::GetData();
    data.put_byte(uint8_t(mZone));
    data.put_byte(mZoneType);
    return data;
}

void TPNDTavexZone::SetData(TBinData& Data) {
    TUpdateScope scope(this);
    TPNDCommand::SetData(Data);
    SetZone(Data.get_byte());
    SetZoneType(Data.get_byte());
}

// ---- TPND ----

TPND::TPND(TZDMObject* Owner) : TTouchPanel(Owner), mPNDCommands(true, this) {
    SetDisplaySize(128, 64);
    mPNDCommands.SetUpdateOwner(true);
}

TPND::~TPND() {
    TUndoSuspension suspension;
    mPNDCommands.Clear();
}

TZDMObjectClass TPND::GetPageClass() const {
    return TPNDPage::StaticClass();
}

void TPND::InitNew() {
    Init();
    AddInitialHomePage();
    MarkInitialContent();
}

TZDMObjectClass TPND::GetSettingsClass() const {
    return TPNDSettings::StaticClass();
}

TZDMObjectList* TPND::GetChildList(const TZDMObject* Child) const {
    if (qobject_cast<const TPNDCommand*>(Child)) return const_cast<TStoredObjectList*>(&mPNDCommands);
    return TTouchPanel::GetChildList(Child);
}

void TPND::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanel::ForEachChildList(Visit);
    Visit(const_cast<TStoredObjectList*>(&mPNDCommands));
}

void TPND::Purge() {
    {
        TUndoSuspension suspension;
        mPNDCommands.Clear();
    }
    TTouchPanel::Purge();
}

const char* TPND::XMLTagOf(const TTouchPanelStoredObject* Object) const {
    if (qobject_cast<const TPNDTavexCommand*>(Object)) return TagPNDTavexCommand;
    if (qobject_cast<const TPNDTavexZone*>(Object)) return TagPNDTavexZone;
    return TTouchPanel::XMLTagOf(Object);
}

bool TPND::LoadObjectElement(pugi::xml_node Element, TGUIDReferences& References) {
    TPNDCommand* command = nullptr;
    if (NameIs(Element.name(), TagPNDTavexCommand))
        command = new TPNDTavexCommand(this);
    else if (NameIs(Element.name(), TagPNDTavexZone))
        command = new TPNDTavexZone(this);
    else
        return TTouchPanel::LoadObjectElement(Element, References);
    try {
        command->Load(Element, References);
    } catch (...) {
        delete command;
        throw;
    }
    AddToList(command);
    return true;
}

QString TPND::GetTavexCommandName(int Command) const {
    if (Command < 0 || Command >= TavexCommandCount) return {};
    if (TPNDSettings* settings = GetPNDSettings()) {
        const QString label = settings->GetTavexCommandLabel(Command);
        if (!label.isEmpty()) return label;
    }
    return TavexFunctionName(TTavexCommand(Command));
}

void TPND::SetTavexCommandName(int Command, const QString& Name) {
    if (TPNDSettings* settings = GetPNDSettings()) settings->SetTavexCommandLabel(Command, Name);
}

TPNDTavexCommand* TPND::AddNewPNDTavexCommand(TPNDTavexCommand* Source, bool) {
    if (Source) return qobject_cast<TPNDTavexCommand*>(CopyObject(Source));
    auto* command = new TPNDTavexCommand(this);
    AddToList(command);
    return command;
}

TPNDTavexZone* TPND::AddNewPNDZone(TPNDTavexZone* Source, bool) {
    if (Source) return qobject_cast<TPNDTavexZone*>(CopyObject(Source));
    auto* zone = new TPNDTavexZone(this);
    AddToList(zone);
    return zone;
}
