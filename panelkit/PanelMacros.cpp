/*
 * Models touch-panel macros: a macro owns an ordered list of items, and each item is a command, a
 * control-flow instruction, or an if-then-else test that owns its own if and else item lists. A
 * command links to a stored object and an overlay graphic and holds a delay and a repeat count.
 * Each class saves to XML and, in LoadElement, reads back one child element per call, deferring
 * links through GUID references that SetReference later resolves by index. The same tree is
 * written to and read from a binary block with WriteBlock, ReadBlock, GetSize, GetData and
 * SetData, in one fixed layout. Reference replacement, counting and modified-marking recurse from
 * the macro into nested if/else lists, and a separate flags object keeps the names of the macro
 * flags.
 */
#include "panelkit/PanelMacros.h"

#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <algorithm>

using namespace panelformat;

namespace {

// Each item is saved as a macro_item element; its kind attribute, one of the three Kind values,
// picks the class that LoadItemElement creates. The remaining names are child element tags and the
// flag index attribute.
const char* const TagItem = "macro_item";
const char* const AttrKind = "kind";
const char* const KindCommand = "command";
const char* const KindControlFlow = "control_flow";
const char* const KindIfThenElse = "if_then_else";
const char* const TagCommand = "command";
const char* const TagDelay = "delay";
const char* const TagRepeats = "repeats";
const char* const TagOverlay = "overlay";
const char* const TagInstruction = "instruction";
const char* const TagFlag = "flag";
const char* const TagZone = "zone";
const char* const TagIfBlock = "if_block";
const char* const TagElseBlock = "else_block";
const char* const TagAlternating = "alternating";
const char* const TagComment = "comment";
const char* const AttrIndex = "index";

// Link indices handed to AddReference and Data.AddReference and matched again in SetReference: 0
// fills the command link, 1 the overlay link.
enum { RefCommand = 0, RefOverlay = 1 };

// Inserts Item at Index of List (-1 or past the end appends).
void InsertItem(TZDMObjectList& List, TZDMObject* Item, int Index) {
    // For example, with 3 items, Index -1 or 5 appends; 0 to 2 inserts before the item now at that
    // position.
    if (Index < 0 || Index >= List.Count())
        List.Add(Item);
    else
        List.Insert(Index, Item);
}

// Creates an object of Item's own run-time class through its class factory, then Assign copies its
// values, so an if-then-else copy also takes copies of its nested lists. Throws EConvertError if
// the created object is not a macro item.
TTouchPanelMacroItem* CopyItem(const TTouchPanelMacroItem* Item, TZDMObject* Owner) {
    auto* copy = qobject_cast<TTouchPanelMacroItem*>(Item->GetClass()->Create(Owner));
    if (!copy) throw EConvertError(QStringLiteral("Cannot copy a macro item of class ") + Item->GetClassName());
    copy->Assign(Item);
    return copy;
}

// The count goes out as a single byte before the items' blocks, in list order; ItemsSize has to
// count exactly these bytes.
void WriteItems(TBinData& Data, const TZDMObjectList& List) {
    Data.put_byte(uint8_t(List.Count()));
    for (TZDMObject* o : List) static_cast<const TTouchPanelMacroItem*>(o)->WriteBlock(Data);
}

// The starting 1 is WriteItems' count byte, so an empty list takes 1 byte.
int ItemsSize(const TZDMObjectList& List) {
    int size = 1;
    for (TZDMObject* o : List) size += static_cast<const TTouchPanelMacroItem*>(o)->GetBlockSize();
    return size;
}

// Existing entries are deleted from the end first; the destination then gets fresh copies owned by
// Owner and never shares item objects with From.
void CopyItems(const TZDMObjectList& From, TZDMObjectList& To, TZDMObject* Owner) {
    while (To.Count() > 0) To.Delete(To.Count() - 1);
    for (TZDMObject* o : From) To.Add(CopyItem(static_cast<const TTouchPanelMacroItem*>(o), Owner));
}

// The walk starts at Object's owner, not at Object itself, and returns the nearest enclosing
// panel. The result is null for a null Object or when no panel is above it.
TTouchPanel* PanelOf(const TZDMObject* Object) {
    for (TZDMObject* o = Object ? Object->Owner() : nullptr; o; o = o->Owner())
        if (auto* panel = qobject_cast<TTouchPanel*>(o)) return panel;
    return nullptr;
}

} // namespace

// ---- TTouchPanelMacroItem ----

TTouchPanelMacroItem::TTouchPanelMacroItem(TZDMObject* Owner) : TTouchPanelObject(Owner) {}

// Returns the nearest enclosing macro; for an item nested in an if-then-else block, the walk
// passes over the if-then-else item to reach the macro.
TTouchPanelMacro* TTouchPanelMacroItem::GetMacro() const {
    for (TZDMObject* o = Owner(); o; o = o->Owner())
        if (auto* macro = qobject_cast<TTouchPanelMacro*>(o)) return macro;
    return nullptr;
}

// A plain item has no links or nested items, so there is nothing to mark; subclasses that have
// them override this.
void TTouchPanelMacroItem::SetUsersModified(const TTouchPanelObject*) {}

// The kind byte comes first; ReadItemBlock reads it back to choose the class (0 command, 1
// instruction, 2 if-then-else), and the subclass fields follow it.
void TTouchPanelMacroItem::WriteBlock(TBinData& Data) const {
    Data.put_byte(BlockKind());
}

// ---- TTouchPanelMacroCommand ----

TTouchPanelMacroCommand::TTouchPanelMacroCommand(TZDMObject* Owner)
    : TTouchPanelMacroItem(Owner), mDelay(std::clamp(TTouchPanel::mDefaultMacroItemDelay, 0, MaxDelay)),
      mRepeats(std::clamp(TTouchPanel::mDefaultMacroItemRepeats, 0, MaxRepeats)) {}

// Inherited values are copied first. A destination of another class, or this object itself, stops
// here after the base copy. The links are passed through the destination's GetLocalCopyAs rather
// than copied as they are.
void TTouchPanelMacroCommand::AssignTo(QObject* Dest) const {
    TTouchPanelMacroItem::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelMacroCommand*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetCommand(d->GetLocalCopyAs(GetCommand()));
    d->SetDelay(mDelay);
    d->SetRepeats(mRepeats);
    d->SetOverlay(d->GetLocalCopyAs(GetOverlay()));
}

// The name follows the linked command, so it is empty while no command is linked.
QString TTouchPanelMacroCommand::GetName() const {
    return GetCommand() ? GetCommand()->GetName() : QString();
}

void TTouchPanelMacroCommand::Save(pugi::xml_node Element) const {
    TTouchPanelMacroItem::Save(Element);
    SaveReference(Element, TagCommand, mCommand);
    AddXMLTextElement(Element, TagDelay, mDelay);
    AddXMLTextElement(Element, TagRepeats, mRepeats);
    SaveReference(Element, TagOverlay, mOverlay);
}

// Called once per child element. The links are not resolved here: their GUID text is queued with
// RefCommand or RefOverlay, and SetReference receives the object later. Delay and repeats are read
// within 0..MaxDelay and 0..MaxRepeats and stored directly, without going through the setters.
void TTouchPanelMacroCommand::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelMacroItem::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagCommand))
        AddReference(References, GetElementTextUtf8(Child), RefCommand);
    else if (NameIs(tag, TagDelay))
        mDelay = panelxml::ReadInt(Child, 0, MaxDelay);
    else if (NameIs(tag, TagRepeats))
        mRepeats = panelxml::ReadInt(Child, 0, MaxRepeats);
    else if (NameIs(tag, TagOverlay))
        AddReference(References, GetElementTextUtf8(Child), RefOverlay);
}

// The index selects the link to fill. qobject_cast gives null when Object is not of the link's
// class, and that clears the link.
void TTouchPanelMacroCommand::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelMacroItem::SetReference(Object, Index);
    if (Index == RefCommand)
        SetCommand(qobject_cast<TTouchPanelStoredObject*>(Object));
    else if (Index == RefOverlay)
        SetOverlay(qobject_cast<TTouchPanelGraphic*>(Object));
}

// Both links are checked separately, so an object used as both command and overlay is replaced in
// both. A null Original changes nothing.
void TTouchPanelMacroCommand::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelMacroItem::ReplaceReferencedObject(Original, New);
    if (Original && GetCommand() == Original) SetCommand(qobject_cast<TTouchPanelStoredObject*>(New));
    if (Original && GetOverlay() == Original) SetOverlay(qobject_cast<TTouchPanelGraphic*>(New));
}

// Inherited counts come first, then one CountLink call for each link.
void TTouchPanelMacroCommand::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                   TTreeList* TreeList, int& Count) const {
    TTouchPanelMacroItem::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetCommand(), aObject, Visited, TreeList, Count);
    CountLink(GetOverlay(), aObject, Visited, TreeList, Count);
}

void TTouchPanelMacroCommand::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelMacroItem::LoadReferencedChildObjects(List);
    LoadLink(GetCommand(), List);
    LoadLink(GetOverlay(), List);
}

// The item is marked modified only when Object is its command or its overlay; a null Object is
// ignored.
void TTouchPanelMacroCommand::SetUsersModified(const TTouchPanelObject* Object) {
    if (Object && (GetCommand() == Object || GetOverlay() == Object)) SetModified(true);
}

// The value is clamped before recording: SetDelay(-5) stores 0, and any value above MaxDelay
// stores MaxDelay.
void TTouchPanelMacroCommand::SetDelay(int Value) {
    SetRecorded(mDelay, std::clamp(Value, 0, MaxDelay), "Delay");
}

void TTouchPanelMacroCommand::SetRepeats(int Value) {
    SetRecorded(mRepeats, std::clamp(Value, 0, MaxRepeats), "Repeats");
}

void TTouchPanelMacroCommand::SetOverlayRef(const TZDMRef<TTouchPanelGraphic>& Value) {
    SetRecorded(mOverlay, Value, "Overlay");
}

// After the kind byte: the command object, a delay byte, a repeats byte, then the overlay object.
// ReadBlock reads these back in the same order.
void TTouchPanelMacroCommand::WriteBlock(TBinData& Data) const {
    TTouchPanelMacroItem::WriteBlock(Data);
    Data.put_object(GetCommand());
    Data.put_byte(uint8_t(mDelay));
    Data.put_byte(uint8_t(mRepeats));
    Data.put_object(GetOverlay());
}

// The kind byte has already been read by ReadItemBlock. The two object fields are registered
// through Data.AddReference under the same indices SetReference uses, and the two bytes go through
// the clamping setters.
void TTouchPanelMacroCommand::ReadBlock(TBinData& Data) {
    Data.AddReference(this, RefCommand);
    SetDelay(Data.get_byte());
    SetRepeats(Data.get_byte());
    Data.AddReference(this, RefOverlay);
}

// ---- TTouchPanelMacroControlFlowItem ----

TTouchPanelMacroControlFlowItem::TTouchPanelMacroControlFlowItem(TZDMObject* Owner) : TTouchPanelMacroItem(Owner) {}

// Inherited values first, then instruction, flag and zone through the clamping setters.
void TTouchPanelMacroControlFlowItem::AssignTo(QObject* Dest) const {
    TTouchPanelMacroItem::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelMacroControlFlowItem*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetInstruction(mInstruction);
    d->SetFlag(mFlag);
    d->SetZone(mZone);
}

// Codes without a case fall to the default, for example 9 gives "Instruction 9".
QString TTouchPanelMacroControlFlowItem::InstructionName(int Code) {
    switch (Code) {
    case miSetFlag: return QStringLiteral("Set flag");
    case miClearFlag: return QStringLiteral("Clear flag");
    case miToggleFlag: return QStringLiteral("Toggle flag");
    case miExitMacro: return QStringLiteral("Exit macro");
    case miTestFlagClear: return QStringLiteral("Test if flag is clear");
    case miTestFlagSet: return QStringLiteral("Test if flag is set");
    case miTestNotZone: return QStringLiteral("Test if not zone");
    case miTestZone: return QStringLiteral("Test if zone");
    default: return QStringLiteral("Instruction %1").arg(Code);
    }
}

// Flag names come from the owning panel's macro flags. When there is no panel or the name is
// empty, the flag is shown 1-based, so flag 0 gives "Set flag 'Flag 1'". The zone is appended as
// its raw number, and other instructions keep the bare name.
QString TTouchPanelMacroControlFlowItem::GetName() const {
    QString name = InstructionName(mInstruction);
    if (InstructionTakesFlag(mInstruction)) {
        TTouchPanel* panel = PanelOf(this);
        const QString flag = panel && panel->GetMacroFlags() ? panel->GetMacroFlags()->GetFlagName(mFlag) : QString();
        name += QStringLiteral(" '%1'").arg(flag.isEmpty() ? QStringLiteral("Flag %1").arg(mFlag + 1) : flag);
    } else if (InstructionTakesZone(mInstruction)) {
        name += QStringLiteral(" %1").arg(mZone);
    }
    return name;
}

// Instruction, flag and zone are all saved, whichever of them the instruction actually uses.
void TTouchPanelMacroControlFlowItem::Save(pugi::xml_node Element) const {
    TTouchPanelMacroItem::Save(Element);
    AddXMLTextElement(Element, TagInstruction, mInstruction);
    AddXMLTextElement(Element, TagFlag, mFlag);
    AddXMLTextElement(Element, TagZone, mZone);
}

// Values are read within their ranges and written straight to the fields without recording; the
// setters are not called.
void TTouchPanelMacroControlFlowItem::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelMacroItem::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagInstruction))
        mInstruction = panelxml::ReadInt(Child, 0, MacroInstructionCount - 1);
    else if (NameIs(tag, TagFlag))
        mFlag = panelxml::ReadInt(Child, 0, MaxFlag);
    else if (NameIs(tag, TagZone))
        mZone = panelxml::ReadInt(Child, 0, MaxZone);
}

// For example, SetInstruction(-1) stores 0, and a code at or above MacroInstructionCount stores
// the last code.
void TTouchPanelMacroControlFlowItem::SetInstruction(int Value) {
    SetRecorded(mInstruction, std::clamp(Value, 0, MacroInstructionCount - 1), "Instruction");
}

void TTouchPanelMacroControlFlowItem::SetFlag(int Value) {
    SetRecorded(mFlag, std::clamp(Value, 0, MaxFlag), "Flag");
}

void TTouchPanelMacroControlFlowItem::SetZone(int Value) {
    SetRecorded(mZone, std::clamp(Value, 0, MaxZone), "Zone");
}

// Three bytes follow the kind byte, and ReadBlock reads them back in this order.
void TTouchPanelMacroControlFlowItem::WriteBlock(TBinData& Data) const {
    TTouchPanelMacroItem::WriteBlock(Data);
    Data.put_byte(uint8_t(mInstruction));
    Data.put_byte(uint8_t(mFlag));
    Data.put_byte(uint8_t(mZone));
}

// The bytes pass through the setters, so a byte above MaxFlag or MaxZone is clamped rather than
// stored as it is.
void TTouchPanelMacroControlFlowItem::ReadBlock(TBinData& Data) {
    SetInstruction(Data.get_byte());
    SetFlag(Data.get_byte());
    SetZone(Data.get_byte());
}

// ---- TTouchPanelMacroIfThenElseItem ----

TTouchPanelMacroIfThenElseItem::TTouchPanelMacroIfThenElseItem(TZDMObject* Owner)
    : TTouchPanelMacroControlFlowItem(Owner), mIfItems(true, this), mElseItems(true, this) {
    mIfItems.SetUpdateOwner(true);
    mElseItems.SetUpdateOwner(true);
    // New if-then-else items start as the flag-set test; that setter call is made inside a
    // TUndoSuspension scope.
    TUndoSuspension suspension;
    SetInstruction(miTestFlagSet);
}

// The base copies instruction, flag and zone. Both nested lists are then replaced with copies
// owned by d.
void TTouchPanelMacroIfThenElseItem::AssignTo(QObject* Dest) const {
    TTouchPanelMacroControlFlowItem::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelMacroIfThenElseItem*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    CopyItems(mIfItems, d->mIfItems, d);
    CopyItems(mElseItems, d->mElseItems, d);
}

// A child found in the else list maps to it; any other macro item, including one that is not yet
// in either list, maps to the if list. Non-items get null.
TZDMObjectList* TTouchPanelMacroIfThenElseItem::GetChildList(const TZDMObject* Child) const {
    if (!qobject_cast<const TTouchPanelMacroItem*>(Child)) return nullptr;
    if (mElseItems.IndexOf(Child) >= 0) return const_cast<TZDMObjectList*>(&mElseItems);
    return const_cast<TZDMObjectList*>(&mIfItems);
}

// Inherited lists are visited first, then the if list, then the else list.
void TTouchPanelMacroIfThenElseItem::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelMacroControlFlowItem::ForEachChildList(Visit);
    Visit(const_cast<TZDMObjectList*>(&mIfItems));
    Visit(const_cast<TZDMObjectList*>(&mElseItems));
}

// Each block is its own element holding macro_item children, and both are written even when empty.
void TTouchPanelMacroIfThenElseItem::Save(pugi::xml_node Element) const {
    TTouchPanelMacroControlFlowItem::Save(Element);
    TTouchPanelMacro::SaveItems(AddXMLDOMElement(Element, TagIfBlock), mIfItems);
    TTouchPanelMacro::SaveItems(AddXMLDOMElement(Element, TagElseBlock), mElseItems);
}

// The base reads instruction, flag and zone. Here only if_block and else_block children are
// handled, and inside them only element nodes named macro_item are loaded, appended in document
// order.
void TTouchPanelMacroIfThenElseItem::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelMacroControlFlowItem::LoadElement(Child, References);
    const char* tag = Child.name();
    const bool inIf = NameIs(tag, TagIfBlock);
    if (!inIf && !NameIs(tag, TagElseBlock)) return;
    for (pugi::xml_node item = Child.first_child(); item; item = item.next_sibling())
        if (item.type() == pugi::node_element && NameIs(item.name(), TagItem))
            TTouchPanelMacro::LoadItemElement(item, References, this, inIf ? mIfItems : mElseItems);
}

// The call recurses into both blocks, so a replacement reaches commands at any depth of nesting.
void TTouchPanelMacroIfThenElseItem::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelMacroControlFlowItem::ReplaceReferencedObject(Original, New);
    for (const TZDMObjectList* list : {&mIfItems, &mElseItems})
        for (TZDMObject* o : *list) static_cast<TTouchPanelMacroItem*>(o)->ReplaceReferencedObject(Original, New);
}

// Both blocks are included, so references from nested commands are counted as well.
void TTouchPanelMacroIfThenElseItem::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                          TTreeList* TreeList, int& Count) const {
    TTouchPanelMacroControlFlowItem::CountChildReferences(aObject, Visited, TreeList, Count);
    for (const TZDMObjectList* list : {&mIfItems, &mElseItems})
        for (TZDMObject* o : *list)
            static_cast<TTouchPanelMacroItem*>(o)->CountChildReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelMacroIfThenElseItem::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelMacroControlFlowItem::LoadReferencedChildObjects(List);
    for (const TZDMObjectList* list : {&mIfItems, &mElseItems})
        for (TZDMObject* o : *list) static_cast<TTouchPanelMacroItem*>(o)->LoadReferencedChildObjects(List);
}

// The call only forwards to the nested items, since this item holds no links of its own.
void TTouchPanelMacroIfThenElseItem::SetUsersModified(const TTouchPanelObject* Object) {
    for (const TZDMObjectList* list : {&mIfItems, &mElseItems})
        for (TZDMObject* o : *list) static_cast<TTouchPanelMacroItem*>(o)->SetUsersModified(Object);
}

// The new command is owned by this item. Its link is set while TInsertionContent is active, and
// the command is then inserted into the if block when InIf is true, else into the else block, at
// Index as InsertItem places it.
TTouchPanelMacroCommand* TTouchPanelMacroIfThenElseItem::AddNewMacroCommand(TTouchPanelStoredObject* Object, int,
                                                                             bool InIf, int Index) {
    auto* item = new TTouchPanelMacroCommand(this);
    {
        TInsertionContent content; // the new item's content is part of its insertion
        item->SetCommand(item->GetLocalCopyAs(Object));
    }
    InsertItem(InIf ? mIfItems : mElseItems, item, Index);
    return item;
}

// A null Item returns null and inserts nothing. If CopyItem throws, nothing has been inserted yet.
TTouchPanelMacroItem* TTouchPanelMacroIfThenElseItem::AddNewItem(const TTouchPanelMacroItem* Item, bool InIf,
                                                                 int Index) {
    if (!Item) return nullptr;
    TTouchPanelMacroItem* copy = nullptr;
    {
        TInsertionContent content;
        copy = CopyItem(Item, this);
    }
    InsertItem(InIf ? mIfItems : mElseItems, copy, Index);
    return copy;
}

// Layout: the kind byte, the three instruction bytes, then the if block and the else block, each a
// count byte followed by its items.
void TTouchPanelMacroIfThenElseItem::WriteBlock(TBinData& Data) const {
    TTouchPanelMacroControlFlowItem::WriteBlock(Data);
    WriteItems(Data, mIfItems);
    WriteItems(Data, mElseItems);
}

// For example, an item with both blocks empty takes the base size plus 2 count bytes.
int TTouchPanelMacroIfThenElseItem::GetBlockSize() const {
    return TTouchPanelMacroControlFlowItem::GetBlockSize() + ItemsSize(mIfItems) + ItemsSize(mElseItems);
}

// Nested items are read at Depth + 1, so ReadItemBlock's MaxNesting check limits how deep blocks
// in the data can go. Each block's count is a single byte.
void TTouchPanelMacroIfThenElseItem::ReadBlock(TBinData& Data, int Depth) {
    TTouchPanelMacroControlFlowItem::ReadBlock(Data);
    for (TZDMObjectList* list : {&mIfItems, &mElseItems}) {
        const int count = Data.get_byte();
        for (int i = 0; i < count; ++i) TTouchPanelMacro::ReadItemBlock(Data, this, *list, Depth + 1);
    }
}

// ---- TTouchPanelMacro ----

TTouchPanelMacro::TTouchPanelMacro(TZDMObject* Owner) : TTouchPanelStoredObject(Owner), mItems(true, this) {
    mItems.SetUpdateOwner(true);
}

// Only macro items belong to this object's list; any other child gets null.
TZDMObjectList* TTouchPanelMacro::GetChildList(const TZDMObject* Child) const {
    return qobject_cast<const TTouchPanelMacroItem*>(Child) ? const_cast<TZDMObjectList*>(&mItems) : nullptr;
}

void TTouchPanelMacro::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelStoredObject::ForEachChildList(Visit);
    Visit(const_cast<TZDMObjectList*>(&mItems));
}

// Alternating and comment go through the setters; the item list is then replaced with copies owned
// by d.
void TTouchPanelMacro::AssignTo(QObject* Dest) const {
    TTouchPanelStoredObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelMacro*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetAlternating(mAlternating);
    d->SetComment(mComment);
    CopyItems(mItems, d->mItems, d);
}

// The most derived kind is tested first. An if-then-else item is also a control-flow item, so
// testing control flow first would save it as control_flow, and it would reload without its
// blocks.
void TTouchPanelMacro::SaveItems(pugi::xml_node Element, const TZDMObjectList& List) {
    for (TZDMObject* o : List) {
        auto* item = static_cast<const TTouchPanelMacroItem*>(o);
        pugi::xml_node e = AddXMLDOMElement(Element, TagItem);
        const char* kind = qobject_cast<const TTouchPanelMacroIfThenElseItem*>(item)    ? KindIfThenElse
                           : qobject_cast<const TTouchPanelMacroControlFlowItem*>(item) ? KindControlFlow
                                                                                          : KindCommand;
        SetXMLAttribute(e, AttrKind, kind);
        item->Save(e);
    }
}

// An unknown or missing kind throws EXMLError before anything is added. Otherwise the item joins
// List before its content is loaded.
void TTouchPanelMacro::LoadItemElement(pugi::xml_node Child, TGUIDReferences& References, TZDMObject* Owner,
                                       TZDMObjectList& List) {
    const char* kind = Child.attribute(AttrKind).value();
    TTouchPanelMacroItem* item = nullptr;
    if (NameIs(kind, KindCommand))
        item = new TTouchPanelMacroCommand(Owner);
    else if (NameIs(kind, KindControlFlow))
        item = new TTouchPanelMacroControlFlowItem(Owner);
    else if (NameIs(kind, KindIfThenElse))
        item = new TTouchPanelMacroIfThenElseItem(Owner);
    else
        throw EXMLError(QStringLiteral("Unknown macro item kind '%1'").arg(QString::fromUtf8(kind)));
    List.Add(item);
    item->Load(Child, References);
}

// The items go straight under the macro element with no wrapper element, which is why LoadElement
// matches TagItem among its own children. An empty comment is not written.
void TTouchPanelMacro::Save(pugi::xml_node Element) const {
    TTouchPanelStoredObject::Save(Element);
    AddXMLTextElement(Element, TagAlternating, YesNoString[mAlternating]);
    if (!mComment.isEmpty()) AddXMLTextElement(Element, TagComment, mComment);
    SaveItems(Element, mItems);
}

// Each matching child is stored directly. Every macro_item child appends one top-level item in
// document order.
void TTouchPanelMacro::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelStoredObject::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagAlternating))
        mAlternating = panelxml::ReadBool(Child);
    else if (NameIs(tag, TagComment))
        mComment = GetElementText(Child);
    else if (NameIs(tag, TagItem))
        LoadItemElement(Child, References, this, mItems);
}

// Top-level items are walked here; if-then-else items carry the replacement on into their own
// blocks.
void TTouchPanelMacro::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelStoredObject::ReplaceReferencedObject(Original, New);
    for (TZDMObject* o : mItems) static_cast<TTouchPanelMacroItem*>(o)->ReplaceReferencedObject(Original, New);
}

void TTouchPanelMacro::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                            TTreeList* TreeList, int& Count) const {
    TTouchPanelStoredObject::CountChildReferences(aObject, Visited, TreeList, Count);
    for (TZDMObject* o : mItems)
        static_cast<TTouchPanelMacroItem*>(o)->CountChildReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelMacro::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelStoredObject::LoadReferencedChildObjects(List);
    for (TZDMObject* o : mItems) static_cast<TTouchPanelMacroItem*>(o)->LoadReferencedChildObjects(List);
}

// The command item is owned by the macro. Its link is set inside TInsertionContent, and it is then
// placed at Index as InsertItem decides.
TTouchPanelMacroCommand* TTouchPanelMacro::AddNewMacroCommand(TTouchPanelStoredObject* Object, int, int Index) {
    auto* item = new TTouchPanelMacroCommand(this);
    {
        TInsertionContent content; // the new item's content is part of its insertion
        item->SetCommand(item->GetLocalCopyAs(Object));
    }
    InsertItem(mItems, item, Index);
    return item;
}

TTouchPanelMacroItem* TTouchPanelMacro::AddNewMacroItem(const TTouchPanelMacroItem* Item, int Index) {
    if (!Item) return nullptr;
    TTouchPanelMacroItem* copy = nullptr;
    {
        TInsertionContent content;
        copy = CopyItem(Item, this);
    }
    InsertItem(mItems, copy, Index);
    return copy;
}

// The class is chosen by IsTestInstruction(Code): test codes produce an if-then-else item with
// empty blocks, and other codes a plain control-flow item. The code is then clamped by
// SetInstruction.
TTouchPanelMacroControlFlowItem* TTouchPanelMacro::AddNewControlFlowItem(int Code, int Index) {
    TTouchPanelMacroControlFlowItem* item = IsTestInstruction(Code) ? new TTouchPanelMacroIfThenElseItem(this)
                                                                     : new TTouchPanelMacroControlFlowItem(this);
    {
        TInsertionContent content;
        item->SetInstruction(Code);
    }
    InsertItem(mItems, item, Index);
    return item;
}

// Forwarded to every top-level item; nested items are reached through their if-then-else owners.
void TTouchPanelMacro::SetUsersModified(const TTouchPanelObject* Object) {
    for (TZDMObject* o : mItems) static_cast<TTouchPanelMacroItem*>(o)->SetUsersModified(Object);
}

// Block: the alternating flag, the item count, then each item: its kind (0 command, 1 instruction,
// 2 if-then-else) and its fields; if-then-else items follow theirs with the
// if block and the else block, each a count and items.

int TTouchPanelMacro::GetSize() const {
    // One alternating byte plus the item list with its count byte, so an empty macro takes 2
    // bytes.
    return 1 + ItemsSize(mItems);
}

// The bytes written must total GetSize: the alternating byte, then the count and the item blocks.
TBinData TTouchPanelMacro::GetData() const {
    TBinData data;
    data.put_byte(mAlternating ? 1 : 0);
    WriteItems(data, mItems);
    return data;
}

// Every case adds the new item to List before reading its block, so an item that fails partway
// stays in the list. Only if-then-else items pass Depth on, because only they hold nested items.
void TTouchPanelMacro::ReadItemBlock(TBinData& Data, TZDMObject* Owner, TZDMObjectList& List, int Depth) {
    if (Depth > MaxNesting) throw EReadError(QStringLiteral("Macro items are nested too deeply"));
    const uint8_t kind = Data.get_byte();
    switch (kind) {
    case 0: {
        auto* item = new TTouchPanelMacroCommand(Owner);
        List.Add(item);
        item->ReadBlock(Data);
        break;
    }
    case 1: {
        auto* item = new TTouchPanelMacroControlFlowItem(Owner);
        List.Add(item);
        item->ReadBlock(Data);
        break;
    }
    case 2: {
        auto* item = new TTouchPanelMacroIfThenElseItem(Owner);
        List.Add(item);
        item->ReadBlock(Data, Depth);
        break;
    }
    default: throw EReadError(QStringLiteral("Unknown macro item kind %1").arg(kind));
    }
}

// Order: the alternating byte, removal of the current items from the end, then the count byte and
// that many top-level items at depth 0. If a read throws, the items read before it remain.
void TTouchPanelMacro::SetData(TBinData& Data) {
    TUpdateScope scope(this);
    SetAlternating(Data.get_byte() != 0);
    while (mItems.Count() > 0) mItems.Delete(mItems.Count() - 1);
    const int count = Data.get_byte();
    for (int i = 0; i < count; ++i) ReadItemBlock(Data, this, mItems, 0);
}

// ---- TTouchPanelMacroFlags ----

TTouchPanelMacroFlags::TTouchPanelMacroFlags(TZDMObject* Owner) : TTouchPanelObject(Owner) {
    // The list always holds FlagCount entries, and an empty string marks an unnamed flag.
    for (int i = 0; i < FlagCount; ++i) mNames << QString();
}

void TTouchPanelMacroFlags::AssignTo(QObject* Dest) const {
    TTouchPanelObject::AssignTo(Dest);
    if (auto* d = qobject_cast<TTouchPanelMacroFlags*>(Dest); d && d != this) d->SetNames(mNames);
}

// Only named flags are written, each with its index attribute; for example, if only flag 3 is
// named, a single element with index 3 is saved.
void TTouchPanelMacroFlags::Save(pugi::xml_node Element) const {
    TTouchPanelObject::Save(Element);
    for (int i = 0; i < FlagCount; ++i) {
        if (mNames[i].isEmpty()) continue;
        pugi::xml_node e = AddXMLDOMElement(Element, TagFlag);
        SetXMLAttribute(e, AttrIndex, QString::number(i));
        SetElementText(e, mNames[i]);
    }
}

// The index attribute is read within 0..FlagCount-1 and the name is written directly into mNames
// without recording.
void TTouchPanelMacroFlags::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelObject::LoadElement(Child, References);
    if (!NameIs(Child.name(), TagFlag)) return;
    mNames[panelxml::ReadIntAttribute(Child, AttrIndex, 0, FlagCount - 1)] = GetElementText(Child);
}

// An index outside 0..FlagCount-1 throws EListError. The name is trimmed, so " Lights " becomes
// "Lights", and the whole list is then set through SetNames.
void TTouchPanelMacroFlags::SetFlagName(int Index, const QString& Name) {
    if (Index < 0 || Index >= FlagCount) throw EListError(QStringLiteral("Macro flag index out of bounds (%1)").arg(Index));
    QStringList names = mNames;
    names[Index] = Name.trimmed();
    SetNames(names);
}

// Returns the lowest index with an empty name, or -1 when every flag is named.
int TTouchPanelMacroFlags::FirstUnusedFlag() const {
    for (int i = 0; i < FlagCount; ++i)
        if (mNames[i].isEmpty()) return i;
    return -1;
}

// The value is cut or padded to exactly FlagCount entries: extra names are dropped and missing
// ones become empty strings.
void TTouchPanelMacroFlags::SetNames(const QStringList& Value) {
    QStringList names = Value.mid(0, FlagCount);
    while (names.size() < FlagCount) names << QString();
    SetRecorded(mNames, names, "Names");
}
