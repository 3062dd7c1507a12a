/*
 * Implements the page items of the panel model: a base item with bounds, a global flag and an
 * extender reference, a zoned base that adds a zone and zone type, and buttons, volume controls,
 * static images, applet containers and groups that hold other items. Each class saves and loads
 * its own XML elements after its base's, copies itself through AssignTo, and writes and reads a
 * download block in a fixed field order. References met while loading are registered by index
 * through AddReference and come back later through SetReference, where each class maps its indexes
 * onto its own fields. Position and size setters clamp to the display only while the item sits on
 * a page with a known display size. TransferPageItem and TTransferredPageItem move an item between
 * lists as one undo entry, which groups use when grouping and ungrouping.
 */
#include "panelkit/PanelPageItems.h"

#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/DebugOutput.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <QPainter>
#include <algorithm>
#include <optional>

namespace {

// Element and attribute names shared by Save and LoadElement of every item class below; a name
// changed here changes both what is written and what is recognised on reading.
const char* const TagBounds = "bounds";
const char* const AttrLeft = "left";
const char* const AttrTop = "top";
const char* const AttrWidth = "width";
const char* const AttrHeight = "height";
const char* const TagGlobal = "global";
const char* const TagExtender = "extender";
const char* const TagZone = "zone";
const char* const TagZoneType = "zone_type";
const char* const TagReference = "reference";
const char* const AttrRefType = "type";
const char* const TagButtonClass = "class";
const char* const TagOverlayOffset = "overlay_offset";
const char* const AttrX = "x";
const char* const AttrY = "y";
const char* const AttrAuto = "auto";
const char* const TagLongPress = "long_press";
const char* const TagTextColour = "text_colour";
const char* const TagTextColourActive = "text_colour_active";
const char* const TagMode = "mode";
const char* const TagLevelClass = "level_class";
const char* const TagDisplayArea = "display_area";
const char* const AttrRight = "right";
const char* const AttrBottom = "bottom";
const char* const TagFont = "font";
const char* const TagFrameImage = "frame_image";
const char* const TagSliderImage = "slider_image";
const char* const TagImage = "image";
const char* const TagApplet = "applet";

// Reference indexes after the base's extender.
enum { RefImage = 1, RefApplet = 1, RefFont = 1, RefFrame = 2, RefSlider = 3, RefButtonFirst = 1 };

// A number attribute within Min..Max; an absent one reads as 0.
int AttrInt(pugi::xml_node Element, pugi::xml_attribute Attribute, int Min = std::numeric_limits<int>::min(),
            int Max = std::numeric_limits<int>::max()) {
    // An absent attribute gives 0 directly, without passing through ReadIntAttribute or its
    // Min..Max range; a present one is read and ranged there.
    return Attribute ? panelxml::ReadIntAttribute(Element, Attribute, Min, Max) : 0;
}
// Looks the attribute up by name; an unknown name yields an empty attribute and so reads as 0.
int AttrInt(pugi::xml_node Element, const char* Name, int Min = std::numeric_limits<int>::min(),
            int Max = std::numeric_limits<int>::max()) {
    return AttrInt(Element, Element.attribute(Name), Min, Max);
}

void SetAttrInt(pugi::xml_node Element, const char* Name, int Value) {
    // Writes the number as decimal text, so -3 is stored as "-3" and reads back through AttrInt.
    SetXMLAttribute(Element, Name, QString::number(Value));
}

// Walks the owner chain starting with the object itself; true as soon as any level is a
// TVX_620MV_GUI. The button block uses this to pick which encoding of its class code to write and
// read, so an item must already sit under its owners when the block is read.
bool IsVXGUI(const TTouchPanelObject* Object) {
    for (const TZDMObject* o = Object; o; o = o->Owner())
        if (qobject_cast<const TVX_620MV_GUI*>(o)) return true;
    return false;
}

// Placeholder for an item with nothing to show: a dashed gray outline shrunk by one pixel on the
// right and bottom so a 1-pixel pen stays inside Rect. Save and restore keep the caller's pen and
// brush for the drawing that follows.
void DrawEmptyFrame(QPainter& Painter, const QRect& Rect, const QString& Text) {
    Painter.save();
    Painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    // Text is drawn centred only when given.
    if (!Text.isEmpty()) Painter.drawText(Rect, Qt::AlignCenter, Text);
    Painter.restore();
}

// Undo off for the two steps of a move that one entry records (below): like
// an insertion's content, they are no unrecorded change of the document.
// Where undo is off for another reason as well, they still count.
class TRecordedByEntry : public TInsertionContent {};

// The move of a page item from one list into another as one undo entry;
// reverting moves it back and records the opposite move for redo. The item
// is in exactly one list at any time, so no entry ever owns it.
class TTransferredPageItem : public TChangedListItem {
public:
    // The entry is a list change on the destination list and index; the source list is marked as
    // referenced by undo as well, because Revert inserts into it.
    TTransferredPageItem(TZDMObjectList* To, int ToIndex, TZDMObjectList* From, int FromIndex, TZDMObject* Item)
        : TChangedListItem(To, ToIndex), mFrom(From), mFromIndex(FromIndex), mItem(Item) {
        From->MarkUndoReferenced();
    }

    // Reverting takes the item out of the destination list and puts it back into the source list,
    // then records the opposite transfer so redo can repeat the move.
    void Revert() override {
        TZDMObject* item = mItem.data();
        // The item may have been deleted (the QPointer is then null) or moved elsewhere since; in
        // either case the entry only logs and leaves both lists alone.
        if (!item || mListIndex >= mList->Count() || mList->Get(mListIndex) != item) {
            platform::OutputDebugString(QStringLiteral("Moved page item no longer exists"));
            return;
        }
        // The old index is clipped to the source's current size: with FromIndex 5 and a source now
        // holding 3 items, the item goes back at 3, the end.
        const int back = std::min(mFromIndex, mFrom->Count());
        {
            // Both steps run with undo off; the entry created below stands for them, so they must
            // not be recorded a second time.
            TRecordedByEntry steps; // the reverse entry records them
            mList->Extract(mListIndex);
            mFrom->Insert(back, item);
        }
        // The reverse entry's source index is the place the item is leaving, so a redo puts it
        // back exactly at mListIndex.
        RecordChange(new TTransferredPageItem(mFrom, back, mList, mListIndex, item));
        // Both owners are told after the move so views of each list refresh.
        if (mList->Owner()) mList->Owner()->Updated();
        if (mFrom->Owner()) mFrom->Owner()->Updated();
    }

private:
    TZDMObjectList* mFrom;
    int mFromIndex;
    // Guarded pointer: it becomes null when the item is destroyed, which Revert checks before
    // touching either list.
    QPointer<TZDMObject> mItem;
};

} // namespace

// Moves Item from its place in From into To at Index, as a single undo entry when either list
// records undo. Throws EListError when Item is not in From and EUserError when To belongs to
// another page than the item.
void TransferPageItem(TZDMObjectList* From, TZDMObjectList* To, TTouchPanelPageItem* Item, int Index) {
    const int from = From->IndexOf(Item);
    if (from < 0) throw EListError(QStringLiteral("The item is not in the list it is moved from."));
    // Items belong to their page: one cannot move to the lists of another.
    TTouchPanelPage* toPage = qobject_cast<TTouchPanelPage*>(To->Owner());
    if (auto* holder = qobject_cast<TTouchPanelPageItem*>(To->Owner())) toPage = holder->GetPage();
    if (toPage && Item->GetPage() != toPage)
        throw EUserError(QStringLiteral("Items of different pages cannot be grouped."));
    // Read before the scope below, which turns undo off, so the decision uses the lists' real undo
    // state.
    const bool record = From->UndoEnabled() || To->UndoEnabled();
    int to = 0;
    {
        TRecordedByEntry steps;
        From->Extract(from);
        // Computed after the extraction, so Index counts positions in To without the item when
        // From and To are the same list. An Index of -1 or past the end appends: with 4 items, -1
        // and 9 both give 4, while 2 gives 2.
        to = Index < 0 || Index > To->Count() ? To->Count() : Index;
        To->Insert(to, Item);
    }
    // The entry remembers destination and source positions so Revert can check and undo this very
    // move.
    if (record) RecordChange(new TTransferredPageItem(To, to, From, from, Item));
    if (From->Owner()) From->Owner()->Updated();
    // An owner shared by both lists is told only once.
    if (To->Owner() && To->Owner() != From->Owner()) To->Owner()->Updated();
}

// Maps an XML element name to a new item of the matching class owned by Owner; any other name
// gives nullptr, which the group's loader takes as an element that is not an item.
TTouchPanelPageItem* CreatePageItemForTag(const char* Tag, TZDMObject* Owner) {
    if (NameIs(Tag, TTouchPanelButton::XMLClassName())) return new TTouchPanelButton(Owner);
    if (NameIs(Tag, TTouchPanelVolumeCtrl::XMLClassName())) return new TTouchPanelVolumeCtrl(Owner);
    if (NameIs(Tag, TTouchPanelStaticImage::XMLClassName())) return new TTouchPanelStaticImage(Owner);
    if (NameIs(Tag, TTouchPanelAppletContainer::XMLClassName())) return new TTouchPanelAppletContainer(Owner);
    if (NameIs(Tag, TTouchPanelPageItemGroup::XMLClassName())) return new TTouchPanelPageItemGroup(Owner);
    return nullptr;
}

// Maps a block's item type code 1-5 to a new item of the matching class; other codes give nullptr,
// and the group's ReadBlock then throws. These codes must agree with what GetItemTypeCode writes
// in the group's WriteBlock.
TTouchPanelPageItem* CreatePageItemForTypeCode(uint8_t Code, TZDMObject* Owner) {
    switch (Code) {
    case 1: return new TTouchPanelButton(Owner);
    case 2: return new TTouchPanelVolumeCtrl(Owner);
    case 3: return new TTouchPanelStaticImage(Owner);
    case 4: return new TTouchPanelAppletContainer(Owner);
    case 5: return new TTouchPanelPageItemGroup(Owner);
    default: return nullptr;
    }
}

// ---- TTouchPanelPageItem ----

TTouchPanelPageItem::TTouchPanelPageItem(TZDMObject* Owner) : TTouchPanelObject(Owner) {}

TTouchPanelPageItem::~TTouchPanelPageItem() {
    // The item takes itself out of every group that refers to it, so no carrier keeps a pointer to
    // it after it is freed.
    LeaveReferringGroups();
}

void TTouchPanelPageItem::AddReferringGroup(TTouchPanelPageItemGroup* Group) {
    // Duplicates are ignored, so a group is listed once however often it registers.
    if (!mReferringGroups.contains(Group)) mReferringGroups.append(Group);
}

void TTouchPanelPageItem::RemoveReferringGroup(TTouchPanelPageItemGroup* Group) {
    // Removes every entry for Group.
    mReferringGroups.removeAll(Group);
}

void TTouchPanelPageItem::LeaveReferringGroups() {
    // The list is copied and cleared before the groups are told, so a group's handling cannot
    // change the list being iterated and the item ends with no referring groups; null entries are
    // skipped.
    const auto groups = mReferringGroups;
    mReferringGroups.clear();
    for (const auto& group : groups)
        if (group) group->DropReferredItem(this);
}

// Copies the bounds, global flag and extender onto another page item, after the base's properties.
void TTouchPanelPageItem::AssignTo(QObject* Dest) const {
    TTouchPanelObject::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelPageItem*>(Dest);
    if (!d || d == this) return;
    // One update scope, so observers see the five changes as a single change of the destination.
    TUpdateScope scope(d);
    // Size is set before position, so the position's clamping uses the new size rather than the
    // old one.
    d->SetStoredWidth(mWidth);
    d->SetStoredHeight(mHeight);
    d->SetPosition(GetPosition());
    d->SetGlobal(mGlobal);
    d->SetExtender(GetExtender());
}

// Writes the bounds element with its four attributes, the global element only when the flag is
// set, and the extender reference.
void TTouchPanelPageItem::Save(pugi::xml_node Element) const {
    TTouchPanelObject::Save(Element);
    pugi::xml_node bounds = AddXMLDOMElement(Element, TagBounds);
    SetAttrInt(bounds, AttrLeft, mLeft);
    SetAttrInt(bounds, AttrTop, mTop);
    SetAttrInt(bounds, AttrWidth, mWidth);
    SetAttrInt(bounds, AttrHeight, mHeight);
    if (mGlobal) AddXMLTextElement(Element, TagGlobal, YesNoString[1]);
    SaveReference(Element, TagExtender, mExtender);
}

// Each element reaches both the base reader and the tests below; only one branch here matches any
// element.
void TTouchPanelPageItem::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelObject::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagBounds)) {
        const auto [left, top, width, height] =
            panelxml::FindAttributes(Child, {AttrLeft, AttrTop, AttrWidth, AttrHeight});
        mLeft = AttrInt(Child, left);
        mTop = AttrInt(Child, top);
        // Width and height are read with a lower limit of 0; left and top accept any integer,
        // including negatives.
        mWidth = AttrInt(Child, width, 0);
        mHeight = AttrInt(Child, height, 0);
    } else if (NameIs(tag, TagGlobal)) {
        mGlobal = panelxml::ReadBool(Child);
    } else if (NameIs(tag, TagExtender)) {
        // The extender's GUID text is registered under RefExtender; the object arrives later
        // through SetReference with that index.
        AddReference(References, GetElementTextUtf8(Child), RefExtender);
    }
}

void TTouchPanelPageItem::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelObject::SetReference(Object, Index);
    // Only RefExtender belongs to this level; other indexes are left to the subclasses.
    if (Index == RefExtender) SetExtender(qobject_cast<TTouchPanelPageItemExtender*>(Object));
}

void TTouchPanelPageItem::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelObject::ReplaceReferencedObject(Original, New);
    // Replacement by null clears the extender; a New that is not an extender also clears it, since
    // the cast then gives null.
    if (Original && GetExtender() == Original) SetExtender(qobject_cast<TTouchPanelPageItemExtender*>(New));
}

void TTouchPanelPageItem::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                               TTreeList* TreeList, int& Count) const {
    TTouchPanelObject::CountChildReferences(aObject, Visited, TreeList, Count);
    // The extender counts as one link of this item when references to aObject are counted.
    CountLink(GetExtender(), aObject, Visited, TreeList, Count);
}

void TTouchPanelPageItem::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelObject::LoadReferencedChildObjects(List);
    LoadLink(GetExtender(), List);
}

// The logical display size of the container holding the item; an empty size when there is no
// container, which turns the clamping below off.
QSize TTouchPanelPageItem::GetDisplaySize() const {
    ITouchPanelObjectContainer* container = GetContainer();
    if (!container) return {};
    return QSize(container->GetLogicalDisplayWidth(), container->GetLogicalDisplayHeight());
}

// Clamps each coordinate into 0..display - size, so the whole item stays on the display. With a
// display 800 wide and an item 100 wide, x 750 becomes 700 and x -5 becomes 0; an item wider than
// the display is pinned at 0 by the max with 0. Off a page, or with no display size, Value passes
// unchanged.
QPoint TTouchPanelPageItem::CorrectedPosition(const QPoint& Value, const QSize& Size) const {
    const QSize display = GetDisplaySize();
    if (display.isEmpty() || !GetPage()) return Value;
    return QPoint(std::clamp(Value.x(), 0, std::max(0, display.width() - Size.width())),
                  std::clamp(Value.y(), 0, std::max(0, display.height() - Size.height())));
}

int TTouchPanelPageItem::CorrectedExtent(int Value, int Display) const {
    // Zero and negative sizes become 0.
    if (Value <= 0) return 0;
    // On a page with a known display the extent is cut to the display: 1000 on an 800 display
    // gives 800.
    return Display > 0 && GetPage() ? std::min(Value, Display) : Value;
}

void TTouchPanelPageItem::SetLeft(int Value) {
    // Only x changes; the current top and size take part so the clamped x leaves the item fully on
    // the display.
    const int left = CorrectedPosition(QPoint(Value, mTop), QSize(GetWidth(), GetHeight())).x();
    SetRecorded(mLeft, left, "Left");
}

void TTouchPanelPageItem::SetTop(int Value) {
    const int top = CorrectedPosition(QPoint(mLeft, Value), QSize(GetWidth(), GetHeight())).y();
    SetRecorded(mTop, top, "Top");
}

void TTouchPanelPageItem::SetPosition(const QPoint& Value) {
    const QPoint p = CorrectedPosition(Value, QSize(GetWidth(), GetHeight()));
    // Left and top are recorded under one update scope, so a move reports one change.
    TUpdateScope scope(this);
    SetRecorded(mLeft, p.x(), "Left");
    SetRecorded(mTop, p.y(), "Top");
}

void TTouchPanelPageItem::SetStoredWidth(int Value) {
    // Stored under StoredWidth, not Width; the value is the clamped stored size.
    SetRecorded(mWidth, CorrectedExtent(Value, GetDisplaySize().width()), "StoredWidth");
}

void TTouchPanelPageItem::SetStoredHeight(int Value) {
    SetRecorded(mHeight, CorrectedExtent(Value, GetDisplaySize().height()), "StoredHeight");
}

// Size first, then position, so the new top-left is clamped against the new size: on an 800
// display, QRect(750, 0, 100, 10) ends at x 700 with width 100.
void TTouchPanelPageItem::SetBounds(const QRect& Value) {
    TUpdateScope scope(this);
    SetStoredWidth(Value.width());
    SetStoredHeight(Value.height());
    SetPosition(Value.topLeft());
}

void TTouchPanelPageItem::SetExtender(TTouchPanelPageItemExtender* Value) {
    // The item keeps what GetLocalCopyAs gives for Value, not Value itself; null clears the
    // extender.
    SetExtenderRef(Value ? GetLocalCopyAs(Value) : nullptr);
}

void TTouchPanelPageItem::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    // A plain page item shows only the designer's placeholder, and nothing outside the designer.
    if (Designer) DrawEmptyFrame(Painter, QRect(X, Y, GetWidth(), GetHeight()), QString());
}

TTouchPanelPage* TTouchPanelPageItem::GetPage() const {
    // Starts at the owner, not the item, and returns the nearest page among the ancestors; null
    // when none is found, which also disables the display clamping above.
    for (TZDMObject* o = Owner(); o; o = o->Owner())
        if (auto* page = qobject_cast<TTouchPanelPage*>(o)) return page;
    return nullptr;
}

// Finds the applet on the item's page whose page item extender class matches the class of this
// item's extender, searching every applet container that GetAllItemsByClass reports; the first
// match wins. Null without an extender, without a page, or with no match.
TTouchPanelApplet* TTouchPanelPageItem::GetExtendingApplet() const {
    const TTouchPanelPageItemExtender* extender = GetExtender();
    TTouchPanelPage* page = GetPage();
    if (!extender || !page) return nullptr;
    QList<TTouchPanelPageItem*> containers;
    page->GetAllItemsByClass(&TTouchPanelAppletContainer::staticMetaObject, containers);
    for (TTouchPanelPageItem* item : containers) {
        TTouchPanelApplet* applet = static_cast<TTouchPanelAppletContainer*>(item)->GetApplet();
        if (applet && ExtenderClassOfPropertiesClass(applet->GetPageItemExtenderPropertiesClass()) == extender->GetClass())
            return applet;
    }
    return nullptr;
}

// Block: left, top, width, height (words), global, extender.
void TTouchPanelPageItem::WriteBlock(TBinData& Data) const {
    // Coordinates go out as 16-bit words; a negative left such as -3 is written as 0xFFFD and
    // comes back as -3 through the int16_t cast in ReadBlock.
    Data.put_word(uint16_t(mLeft));
    Data.put_word(uint16_t(mTop));
    // The drawn size from GetWidth and GetHeight is written, and ReadBlock stores it as the stored
    // size.
    Data.put_word(uint16_t(GetWidth()));
    Data.put_word(uint16_t(GetHeight()));
    Data.put_byte(mGlobal ? 1 : 0);
    // The extender goes out as an object reference; ReadBlock handles the same position with
    // AddReference.
    Data.put_object(GetExtender());
}

// Reads the fields in the order WriteBlock writes them, straight into the members, so nothing is
// clamped to the display and no undo entry is made.
void TTouchPanelPageItem::ReadBlock(TBinData& Data) {
    // The block holds the drawn size; the natural size is not told apart.
    mLeft = int16_t(Data.get_word());
    mTop = int16_t(Data.get_word());
    // Width and height are read unsigned, 0..65535.
    mWidth = Data.get_word();
    mHeight = Data.get_word();
    mGlobal = Data.get_byte() != 0;
    // The extender's place in the block is handed to Data.AddReference under RefExtender;
    // SetReference later receives the object with that index.
    Data.AddReference(this, RefExtender);
}

// ---- TTouchPanelZonedPageItem ----

TTouchPanelZonedPageItem::TTouchPanelZonedPageItem(TZDMObject* Owner) : TTouchPanelPageItem(Owner) {}

void TTouchPanelZonedPageItem::SetZone(int Value) {
    // Zone is kept within -1..MaxZone: 200 becomes MaxZone and -7 becomes -1.
    SetRecorded(mZone, std::clamp(Value, -1, MaxZone), "Zone");
}

void TTouchPanelZonedPageItem::AssignTo(QObject* Dest) const {
    TTouchPanelPageItem::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelZonedPageItem*>(Dest);
    // Zone and zone type are copied only onto another zoned item, after the page item's
    // properties.
    if (!d || d == this) return;
    d->SetZone(mZone);
    d->SetZoneType(mZoneType);
}

void TTouchPanelZonedPageItem::Save(pugi::xml_node Element) const {
    TTouchPanelPageItem::Save(Element);
    // Both elements are always written, including a zone of -1.
    AddXMLTextElement(Element, TagZone, (long long)mZone);
    AddXMLTextElement(Element, TagZoneType, (long long)mZoneType);
}

void TTouchPanelZonedPageItem::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    // Each element name belongs to one level: the item's own are tried
    // first, the rest go to the page item's reader.
    const char* tag = Child.name();
    if (NameIs(tag, TagZone))
        mZone = panelxml::ReadInt(Child, -1, MaxZone);
    else if (NameIs(tag, TagZoneType))
        mZoneType = panelxml::ReadInt(Child, AmpZone, PreampZone) == PreampZone ? PreampZone : AmpZone;
    else
        TTouchPanelPageItem::LoadElement(Child, References);
}

void TTouchPanelZonedPageItem::WriteBlock(TBinData& Data) const {
    TTouchPanelPageItem::WriteBlock(Data);
    // The zone goes out as a signed byte: -1 is written as 0xFF and read back as -1 through the
    // int8_t cast in ReadBlock.
    Data.put_byte(uint8_t(int8_t(mZone)));
    Data.put_byte(uint8_t(mZoneType));
}

void TTouchPanelZonedPageItem::ReadBlock(TBinData& Data) {
    TTouchPanelPageItem::ReadBlock(Data);
    // Sign-extended, then clamped to -1..MaxZone, so a byte above MaxZone cannot make an
    // out-of-range zone.
    mZone = std::clamp(int(int8_t(Data.get_byte())), -1, MaxZone);
    // Any byte other than PreampZone gives AmpZone.
    mZoneType = Data.get_byte() == PreampZone ? PreampZone : AmpZone;
}

// ---- TTouchPanelButton ----

TTouchPanelButton::TTouchPanelButton(TZDMObject* Owner)
    : TTouchPanelZonedPageItem(Owner) {}

// A valid slot lies in 0..ObjectReferenceTypeCount - 1 and is not ort_Unused9; any other index
// throws EListError.
static void CheckReferenceIndex(int Index) {
    if (Index < 0 || Index >= ObjectReferenceTypeCount || Index == ort_Unused9)
        throw EListError(QStringLiteral("Button reference index out of bounds (%1)").arg(Index));
}

TTouchPanelStoredObject* TTouchPanelButton::GetObjectReference(int Index) const {
    CheckReferenceIndex(Index);
    // The referenced object of the slot, or null for an empty slot.
    return mReferences[Index].Get();
}

void TTouchPanelButton::SetObjectReference(int Index, TTouchPanelStoredObject* Object) {
    CheckReferenceIndex(Index);
    // The list property changes in one slot: the same entry and report as
    // setting the whole list, without copying it.
    TStoredObjectRef ref(Object ? GetLocalCopyAs(Object) : nullptr);
    // Setting the same reference again changes nothing and reports nothing.
    if (mReferences[Index] == ref) return;
    if (LinkingOwnObjects()) {
        // A link of a button just read: part of its load.
        mReferences[Index] = std::move(ref);
        return;
    }
    // Reported under ObjectReferences, the name of the whole list property.
    Updating("ObjectReferences");
    mReferences[Index] = std::move(ref);
    Updated();
}

// Copies the first ObjectReferenceTypeCount entries of Value into a fixed array; missing entries
// stay empty, extra ones are dropped and ort_Unused9 always stays empty. A list of 3 fills slots
// 0-2 and clears the rest. Value is taken as given, without local copies.
void TTouchPanelButton::SetObjectReferences(const QList<TStoredObjectRef>& Value) {
    std::array<TStoredObjectRef, ObjectReferenceTypeCount> refs;
    for (int i = 0; i < ObjectReferenceTypeCount && i < Value.size(); ++i)
        if (i != ort_Unused9) refs[i] = Value[i];
    SetRecorded(mReferences, refs, "ObjectReferences");
}

TTouchPanelGraphic* TTouchPanelButton::GetImageReference(int Index) const {
    // Image slots are the range ort_UnpressedImage..ort_OverlayActiveImage; anything else throws
    // EListError.
    if (Index < ort_UnpressedImage || Index > ort_OverlayActiveImage)
        throw EListError(QStringLiteral("Button image index out of bounds (%1)").arg(Index));
    // A slot holding an object that is not a graphic reads as null here.
    return qobject_cast<TTouchPanelGraphic*>(mReferences[Index].Get());
}

void TTouchPanelButton::SetImageReference(int Index, TTouchPanelGraphic* Image) {
    if (Index < ort_UnpressedImage || Index > ort_OverlayActiveImage)
        throw EListError(QStringLiteral("Button image index out of bounds (%1)").arg(Index));
    SetObjectReference(Index, Image);
}

// The first non-empty image among the slots ort_UnpressedImage through ort_PressedImage; it gives
// the natural size and the picture drawn.
TTouchPanelGraphic* TTouchPanelButton::GetFirstImage() const {
    for (int i = ort_UnpressedImage; i <= ort_PressedImage; ++i)
        if (TTouchPanelGraphic* image = GetImageReference(i)) return image;
    return nullptr;
}

void TTouchPanelButton::SetButtonClass(const TButtonClass& Value) {
    // A change only when == reports a difference or ClientClass differs; only then is it reported,
    // under ButtonClassData.
    if (mButtonClass == Value && mButtonClass.ClientClass == Value.ClientClass) return;
    Updating("ButtonClassData");
    mButtonClass = Value;
    Updated();
}

int TTouchPanelButton::GetTavexButtonClass() const {
    // The class ID only for a class of the Tavex group; any other class reads as 0.
    return mButtonClass.Group == TavexClassGroup ? mButtonClass.ClassID : 0;
}

QString TTouchPanelButton::GetButtonClassData() const {
    return ButtonClassesToData({mButtonClass});
}

void TTouchPanelButton::SetButtonClassData(const QString& Value) {
    // Only the first class of the parsed text is used; text that parses to no class sets the
    // default, empty class.
    const TButtonClasses classes = ButtonClassesFromData(Value);
    SetButtonClass(classes.isEmpty() ? TButtonClass() : classes.first());
}

void TTouchPanelButton::SetOverlayLeft(int Value) {
    TUpdateScope scope(this);
    // Clamped to -MaxOverlayOffset..MaxOverlayOffset; setting an offset by hand also turns the
    // automatic offset off, both under one update scope.
    SetOverlayLeftField(std::clamp(Value, -MaxOverlayOffset, MaxOverlayOffset));
    SetOverlayOffsetAutoField(false);
}

void TTouchPanelButton::SetOverlayTop(int Value) {
    TUpdateScope scope(this);
    SetOverlayTopField(std::clamp(Value, -MaxOverlayOffset, MaxOverlayOffset));
    SetOverlayOffsetAutoField(false);
}

void TTouchPanelButton::SetLongPressTime(int Value) {
    // Kept within 0..MaxLongPressTime.
    SetRecorded(mLongPressTime, std::clamp(Value, 0, MaxLongPressTime), "LongPressTime");
}

int TTouchPanelButton::GetNaturalWidth() const {
    const TTouchPanelGraphic* image = GetFirstImage();
    // The first image's size; 0 when the button has no image.
    return image ? image->GetWidth() : 0;
}

int TTouchPanelButton::GetNaturalHeight() const {
    const TTouchPanelGraphic* image = GetFirstImage();
    return image ? image->GetHeight() : 0;
}

void TTouchPanelButton::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    const TTouchPanelGraphic* image = GetFirstImage();
    // The first image, or the placeholder in the designer when there is none.
    if (image)
        image->Draw(Painter, X, Y, Designer);
    else if (Designer)
        DrawEmptyFrame(Painter, QRect(X, Y, GetWidth(), GetHeight()), QString());
    // The overlay image is drawn over the button at its stored offset, or centred when the offset
    // is automatic.
    if (const TTouchPanelGraphic* overlay = GetImageReference(ort_OverlayImage)) {
        int dx = mOverlayLeft;
        int dy = mOverlayTop;
        if (mOverlayOffsetAuto) {
            // Centring uses integer halves of the size difference: a 100x40 button and a 60x20
            // overlay give an offset of (20, 10); an overlay larger than the button gets a
            // negative offset.
            dx = (GetWidth() - overlay->GetWidth()) / 2;
            dy = (GetHeight() - overlay->GetHeight()) / 2;
        }
        overlay->Draw(Painter, X + dx, Y + dy, Designer);
    }
}

// Copies references, class, overlay, long press and colours onto another button after the zoned
// item's properties.
void TTouchPanelButton::AssignTo(QObject* Dest) const {
    TTouchPanelZonedPageItem::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelButton*>(Dest);
    if (!d || d == this) return;
    QList<TStoredObjectRef> refs;
    for (const TStoredObjectRef& ref : mReferences)
        refs << TStoredObjectRef(ref ? d->GetLocalCopyAs(ref.Get()) : nullptr);
    d->SetObjectReferences(refs);
    d->SetButtonClass(mButtonClass);
    // The field setters are used, not SetOverlayLeft and SetOverlayTop, which would turn the
    // automatic flag off before it is copied.
    d->SetOverlayLeftField(mOverlayLeft);
    d->SetOverlayTopField(mOverlayTop);
    d->SetOverlayOffsetAutoField(mOverlayOffsetAuto);
    d->SetLongPressTime(mLongPressTime);
    d->SetTextColour(mTextColour);
    d->SetTextColourActive(mTextColourActive);
}

void TTouchPanelButton::Save(pugi::xml_node Element) const {
    TTouchPanelZonedPageItem::Save(Element);
    // One reference element per non-empty slot, named by its slot's type string; empty slots leave
    // no element.
    for (int i = 0; i < ObjectReferenceTypeCount; ++i) {
        if (!mReferences[i]) continue;
        pugi::xml_node e = AddXMLDOMElement(Element, TagReference);
        SetXMLAttribute(e, AttrRefType, ObjectReferenceTypeStrings[i]);
        SetElementText(e, mReferences[i]->GetGUIDString());
    }
    // The class element appears only when the button has a class.
    if (!mButtonClass.IsNone()) mButtonClass.Save(Element);
    // The overlay offset element is always written, with both offsets and the automatic flag.
    pugi::xml_node overlay = AddXMLDOMElement(Element, TagOverlayOffset);
    SetAttrInt(overlay, AttrX, mOverlayLeft);
    SetAttrInt(overlay, AttrY, mOverlayTop);
    SetXMLAttribute(overlay, AttrAuto, YesNoString[mOverlayOffsetAuto]);
    AddXMLTextElement(Element, TagLongPress, (long long)mLongPressTime);
    AddXMLTextElement(Element, TagTextColour, (long long)mTextColour);
    AddXMLTextElement(Element, TagTextColourActive, (long long)mTextColourActive);
}

void TTouchPanelButton::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    // The button's own elements (most of its children) are tried first; the
    // rest go to the zoned item's reader.
    const char* tag = Child.name();
    if (NameIs(tag, TagReference)) {
        // The type attribute picks the slot; a type matching no slot, or only ort_Unused9, is
        // ignored, and the first matching slot wins.
        const char* type = Child.attribute(AttrRefType).value();
        for (int i = 0; i < ObjectReferenceTypeCount; ++i)
            if (i != ort_Unused9 && NameIs(type, ObjectReferenceTypeStrings[i])) {
                // Registered under RefButtonFirst + slot, the index SetReference maps back to the
                // slot.
                AddReference(References, GetElementTextUtf8(Child), RefButtonFirst + i);
                break;
            }
    } else if (NameIs(tag, TagButtonClass)) {
        mButtonClass = TButtonClass::Create(Child);
    } else if (NameIs(tag, TagOverlayOffset)) {
        const auto [x, y, automatic] = panelxml::FindAttributes(Child, {AttrX, AttrY, AttrAuto});
        // Overlay offsets are read within -MaxOverlayOffset..MaxOverlayOffset, as the setters
        // clamp them.
        mOverlayLeft = AttrInt(Child, x, -MaxOverlayOffset, MaxOverlayOffset);
        mOverlayTop = AttrInt(Child, y, -MaxOverlayOffset, MaxOverlayOffset);
        mOverlayOffsetAuto = IsYes(automatic.value());
    } else if (NameIs(tag, TagLongPress)) {
        // Long press time is read within 0..MaxLongPressTime.
        mLongPressTime = panelxml::ReadInt(Child, 0, MaxLongPressTime);
    } else if (NameIs(tag, TagTextColour)) {
        mTextColour = panelxml::ReadColour(Child);
    } else if (NameIs(tag, TagTextColourActive)) {
        mTextColourActive = panelxml::ReadColour(Child);
    } else {
        TTouchPanelZonedPageItem::LoadElement(Child, References);
    }
}

void TTouchPanelButton::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelZonedPageItem::SetReference(Object, Index);
    // Undoes the mapping of loading and of ReadBlock: with RefButtonFirst 1, index 1 is slot 0 and
    // index 5 is slot 4. Indexes outside the slots, and ort_Unused9, are left alone here.
    const int i = Index - RefButtonFirst;
    if (i >= 0 && i < ObjectReferenceTypeCount && i != ort_Unused9)
        SetObjectReference(i, qobject_cast<TTouchPanelStoredObject*>(Object));
}

void TTouchPanelButton::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelZonedPageItem::ReplaceReferencedObject(Original, New);
    if (!Original) return;
    // Works on a copy, replaces every slot that holds Original, possibly several, and records the
    // whole list once when anything changed.
    auto refs = mReferences;
    bool changed = false;
    for (TStoredObjectRef& ref : refs)
        if (ref.Get() == Original) {
            ref = TStoredObjectRef(qobject_cast<TTouchPanelStoredObject*>(New));
            changed = true;
        }
    if (changed) SetRecorded(mReferences, refs, "ObjectReferences");
}

void TTouchPanelButton::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                             TTreeList* TreeList, int& Count) const {
    TTouchPanelZonedPageItem::CountChildReferences(aObject, Visited, TreeList, Count);
    // Every slot counts as a link; empty ones are passed as null.
    for (const TStoredObjectRef& ref : mReferences) CountLink(ref.Get(), aObject, Visited, TreeList, Count);
}

void TTouchPanelButton::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelZonedPageItem::LoadReferencedChildObjects(List);
    for (const TStoredObjectRef& ref : mReferences) LoadLink(ref.Get(), List);
}

// Block after the zoned item's: the eleven references, the class (the
// panel's 16-bit code), overlay offsets and automatic flag, long press,
// both text colours.
void TTouchPanelButton::WriteBlock(TBinData& Data) const {
    TTouchPanelZonedPageItem::WriteBlock(Data);
    // Every slot is written in order, empty ones as null objects, so the positions of the
    // references in the block never shift.
    for (const TStoredObjectRef& ref : mReferences) Data.put_object(ref.Get());
    // The class code's encoding depends on whether the button sits under a TVX_620MV_GUI;
    // ReadBlock decodes with the same test.
    Data.put_word(IsVXGUI(this) ? mButtonClass.GetOrdValueVX620MV() : mButtonClass.GetOrdValuePNC());
    // Offsets go out as signed bytes, so -4 is written as 0xFC.
    Data.put_byte(uint8_t(int8_t(mOverlayLeft)));
    Data.put_byte(uint8_t(int8_t(mOverlayTop)));
    Data.put_byte(mOverlayOffsetAuto ? 1 : 0);
    // Long press time goes out as a single byte.
    Data.put_byte(uint8_t(mLongPressTime));
    Data.put_RGB(mTextColour);
    Data.put_RGB(mTextColourActive);
}

// Reads in write order after the zoned item's fields.
void TTouchPanelButton::ReadBlock(TBinData& Data) {
    TTouchPanelZonedPageItem::ReadBlock(Data);
    // One reference position per slot, in slot order, under RefButtonFirst + slot; the ort_Unused9
    // position is registered too and then dropped by SetReference.
    for (int i = 0; i < ObjectReferenceTypeCount; ++i) Data.AddReference(this, RefButtonFirst + i);
    const uint16_t code = Data.get_word();
    // The owner chain is in place because the group creates each item with its owner before
    // reading its block.
    if (IsVXGUI(this))
        mButtonClass.SetOrdValueVX620MV(code);
    else
        mButtonClass.SetOrdValuePNC(code);
    // Offsets are sign-extended, then clamped like the setters: a byte 0xFC gives -4.
    mOverlayLeft = std::clamp(int(int8_t(Data.get_byte())), -MaxOverlayOffset, MaxOverlayOffset);
    mOverlayTop = std::clamp(int(int8_t(Data.get_byte())), -MaxOverlayOffset, MaxOverlayOffset);
    mOverlayOffsetAuto = Data.get_byte() != 0;
    // Long press time is clamped to 0..MaxLongPressTime.
    mLongPressTime = std::clamp(int(Data.get_byte()), 0, MaxLongPressTime);
    mTextColour = Data.get_RGB();
    mTextColourActive = Data.get_RGB();
}

// ---- TTouchPanelVolumeCtrl ----

TTouchPanelVolumeCtrl::TTouchPanelVolumeCtrl(TZDMObject* Owner) : TTouchPanelZonedPageItem(Owner) {}

void TTouchPanelVolumeCtrl::SetArea(int Edge, int Value, const char* Property) {
    // Edge indexes the four display area edges in Save's order: left, top, right, bottom. The
    // value is kept within 0..MaxDisplayArea and recorded under the caller's property name.
    SetRecorded(mArea[Edge], std::clamp(Value, 0, MaxDisplayArea), Property);
}

int TTouchPanelVolumeCtrl::GetNaturalWidth() const {
    // The natural size is the frame image's; 0 without one.
    return GetFrameImage() ? GetFrameImage()->GetWidth() : 0;
}

int TTouchPanelVolumeCtrl::GetNaturalHeight() const {
    return GetFrameImage() ? GetFrameImage()->GetHeight() : 0;
}

// Frame image or placeholder, then in the designer a dotted outline of the display area.
void TTouchPanelVolumeCtrl::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    if (GetFrameImage())
        GetFrameImage()->Draw(Painter, X, Y, Designer);
    else if (Designer)
        DrawEmptyFrame(Painter, QRect(X, Y, GetWidth(), GetHeight()), QString());
    if (Designer) {
        Painter.save();
        Painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        // The area's edges are offsets from the item's origin; QRect of two points takes both
        // corners in, so left 10 and right 20 span 11 pixels.
        Painter.drawRect(QRect(QPoint(X + mArea[0], Y + mArea[1]), QPoint(X + mArea[2], Y + mArea[3])));
        Painter.restore();
    }
}

// Copies mode, level class, area, colour, font and images onto another volume control after the
// zoned item's properties.
void TTouchPanelVolumeCtrl::AssignTo(QObject* Dest) const {
    TTouchPanelZonedPageItem::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelVolumeCtrl*>(Dest);
    if (!d || d == this) return;
    d->SetMode(mMode);
    d->SetLevelClass(mLevelClass);
    d->SetDisplayAreaLeft(mArea[0]);
    d->SetDisplayAreaTop(mArea[1]);
    d->SetDisplayAreaRight(mArea[2]);
    d->SetDisplayAreaBottom(mArea[3]);
    // Font and images are mapped through the destination's GetLocalCopyAs.
    d->SetFont(d->GetLocalCopyAs(GetFont()));
    d->SetTextColour(mTextColour);
    d->SetFrameImage(d->GetLocalCopyAs(GetFrameImage()));
    d->SetSliderImage(d->GetLocalCopyAs(GetSliderImage()));
}

// Writes the mode, level class, display area, font, text colour, and frame and slider images after
// the zoned item's elements.
void TTouchPanelVolumeCtrl::Save(pugi::xml_node Element) const {
    TTouchPanelZonedPageItem::Save(Element);
    AddXMLTextElement(Element, TagMode, (long long)mMode);
    AddXMLTextElement(Element, TagLevelClass, (long long)mLevelClass);
    pugi::xml_node area = AddXMLDOMElement(Element, TagDisplayArea);
    SetAttrInt(area, AttrLeft, mArea[0]);
    SetAttrInt(area, AttrTop, mArea[1]);
    SetAttrInt(area, AttrRight, mArea[2]);
    SetAttrInt(area, AttrBottom, mArea[3]);
    SaveReference(Element, TagFont, mFont);
    AddXMLTextElement(Element, TagTextColour, (long long)mTextColour);
    SaveReference(Element, TagFrameImage, mFrameImage);
    SaveReference(Element, TagSliderImage, mSliderImage);
}

// Every element goes to the zoned item's reader first and is then tested here as well.
void TTouchPanelVolumeCtrl::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelZonedPageItem::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagMode)) {
        // Mode is kept within 0..vcmReadOut and level class within 0..lcZoneGain.
        mMode = panelxml::ReadInt(Child, 0, int(vcmReadOut));
    } else if (NameIs(tag, TagLevelClass)) {
        mLevelClass = panelxml::ReadInt(Child, 0, int(lcZoneGain));
    } else if (NameIs(tag, TagDisplayArea)) {
        const char* names[4] = {AttrLeft, AttrTop, AttrRight, AttrBottom};
        // An absent edge attribute reads as 0.
        for (int i = 0; i < 4; ++i) mArea[i] = AttrInt(Child, names[i], 0, MaxDisplayArea);
    } else if (NameIs(tag, TagFont)) {
        // Font, frame and slider use reference indexes 1, 2 and 3, which SetReference maps back to
        // the fields.
        AddReference(References, GetElementTextUtf8(Child), RefFont);
    } else if (NameIs(tag, TagTextColour)) {
        mTextColour = panelxml::ReadColour(Child);
    } else if (NameIs(tag, TagFrameImage)) {
        AddReference(References, GetElementTextUtf8(Child), RefFrame);
    } else if (NameIs(tag, TagSliderImage)) {
        AddReference(References, GetElementTextUtf8(Child), RefSlider);
    }
}

void TTouchPanelVolumeCtrl::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelZonedPageItem::SetReference(Object, Index);
    // A reference of the wrong type reaches the setter as null, since the cast gives null.
    if (Index == RefFont)
        SetFont(qobject_cast<TTouchPanelFont*>(Object));
    else if (Index == RefFrame)
        SetFrameImage(qobject_cast<TTouchPanelGraphic*>(Object));
    else if (Index == RefSlider)
        SetSliderImage(qobject_cast<TTouchPanelGraphic*>(Object));
}

void TTouchPanelVolumeCtrl::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelZonedPageItem::ReplaceReferencedObject(Original, New);
    // A null Original matches nothing, so empty references are never replaced.
    if (!Original) return;
    // Each of the three references is tested on its own, so one object used as both frame and
    // slider is replaced in both.
    if (GetFont() == Original) SetFont(qobject_cast<TTouchPanelFont*>(New));
    if (GetFrameImage() == Original) SetFrameImage(qobject_cast<TTouchPanelGraphic*>(New));
    if (GetSliderImage() == Original) SetSliderImage(qobject_cast<TTouchPanelGraphic*>(New));
}

void TTouchPanelVolumeCtrl::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                 TTreeList* TreeList, int& Count) const {
    TTouchPanelZonedPageItem::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetFont(), aObject, Visited, TreeList, Count);
    CountLink(GetFrameImage(), aObject, Visited, TreeList, Count);
    CountLink(GetSliderImage(), aObject, Visited, TreeList, Count);
}

void TTouchPanelVolumeCtrl::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelZonedPageItem::LoadReferencedChildObjects(List);
    LoadLink(GetFont(), List);
    LoadLink(GetFrameImage(), List);
    LoadLink(GetSliderImage(), List);
}

// Block after the zoned item's: mode, level class, the display area's four
// edges, font, text colour, frame and slider images.
void TTouchPanelVolumeCtrl::WriteBlock(TBinData& Data) const {
    TTouchPanelZonedPageItem::WriteBlock(Data);
    // Mode, level class and each area edge go out as single bytes.
    Data.put_byte(uint8_t(mMode));
    Data.put_byte(uint8_t(mLevelClass));
    for (int edge : mArea) Data.put_byte(uint8_t(edge));
    // The font's place lies between the area and the text colour, and ReadBlock registers it at
    // that same point.
    Data.put_object(GetFont());
    Data.put_RGB(mTextColour);
    Data.put_object(GetFrameImage());
    Data.put_object(GetSliderImage());
}

// Reads in write order; mode and level class are clamped to their ranges as in LoadElement.
void TTouchPanelVolumeCtrl::ReadBlock(TBinData& Data) {
    TTouchPanelZonedPageItem::ReadBlock(Data);
    mMode = std::clamp(int(Data.get_byte()), 0, int(vcmReadOut));
    mLevelClass = std::clamp(int(Data.get_byte()), 0, int(lcZoneGain));
    for (int& edge : mArea) edge = Data.get_byte();
    // Font, frame and slider positions are registered under their indexes, interleaved with the
    // colour exactly as WriteBlock wrote them.
    Data.AddReference(this, RefFont);
    mTextColour = Data.get_RGB();
    Data.AddReference(this, RefFrame);
    Data.AddReference(this, RefSlider);
}

// ---- TTouchPanelStaticImage ----

TTouchPanelStaticImage::TTouchPanelStaticImage(TZDMObject* Owner) : TTouchPanelPageItem(Owner) {}

int TTouchPanelStaticImage::GetNaturalWidth() const {
    // The natural size is the image's; 0 without one.
    return GetImage() ? GetImage()->GetWidth() : 0;
}

int TTouchPanelStaticImage::GetNaturalHeight() const {
    return GetImage() ? GetImage()->GetHeight() : 0;
}

void TTouchPanelStaticImage::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    // The image, or the page item's placeholder, shown only in the designer, when there is none.
    if (GetImage())
        GetImage()->Draw(Painter, X, Y, Designer);
    else
        TTouchPanelPageItem::Draw(Painter, X, Y, Designer);
}

// Copies the image onto another static image, then the page item's properties.
void TTouchPanelStaticImage::AssignTo(QObject* Dest) const {
    // The image first: the position's correction needs the natural size.
    if (auto* d = qobject_cast<TTouchPanelStaticImage*>(Dest); d && d != this)
        d->SetImage(d->GetLocalCopyAs(GetImage()));
    TTouchPanelPageItem::AssignTo(Dest);
}

void TTouchPanelStaticImage::Save(pugi::xml_node Element) const {
    TTouchPanelPageItem::Save(Element);
    SaveReference(Element, TagImage, mImage);
}

void TTouchPanelStaticImage::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPageItem::LoadElement(Child, References);
    // The image is registered under RefImage; the page item's own elements are read by the call
    // above.
    if (NameIs(Child.name(), TagImage)) AddReference(References, GetElementTextUtf8(Child), RefImage);
}

void TTouchPanelStaticImage::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelPageItem::SetReference(Object, Index);
    // Takes the object as a TTouchPanelImage; another type clears the image.
    if (Index == RefImage) SetImage(qobject_cast<TTouchPanelImage*>(Object));
}

void TTouchPanelStaticImage::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPageItem::ReplaceReferencedObject(Original, New);
    // Replacement by null or by a non-image clears the image.
    if (Original && GetImage() == Original) SetImage(qobject_cast<TTouchPanelImage*>(New));
}

void TTouchPanelStaticImage::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                  TTreeList* TreeList, int& Count) const {
    TTouchPanelPageItem::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetImage(), aObject, Visited, TreeList, Count);
}

void TTouchPanelStaticImage::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPageItem::LoadReferencedChildObjects(List);
    LoadLink(GetImage(), List);
}

void TTouchPanelStaticImage::WriteBlock(TBinData& Data) const {
    TTouchPanelPageItem::WriteBlock(Data);
    // The image goes out after the page item's fields, and ReadBlock registers it at that same
    // point.
    Data.put_object(GetImage());
}

void TTouchPanelStaticImage::ReadBlock(TBinData& Data) {
    TTouchPanelPageItem::ReadBlock(Data);
    Data.AddReference(this, RefImage);
}

// ---- TTouchPanelAppletContainer ----

TTouchPanelAppletContainer::TTouchPanelAppletContainer(TZDMObject* Owner) : TTouchPanelPageItem(Owner) {}

int TTouchPanelAppletContainer::GetNaturalWidth() const {
    // The applet's minimum size; 16x16 when there is no applet.
    return GetApplet() ? GetApplet()->GetMinWidth() : 16;
}

int TTouchPanelAppletContainer::GetNaturalHeight() const {
    return GetApplet() ? GetApplet()->GetMinHeight() : 16;
}

// With an applet, the size is held within the applet's minimum and maximum before the page item
// clamps it to the display; max with the minimum makes a maximum below it yield the minimum. With
// min 50 and max 200, width 300 gives 200 and width 10 gives 50. Without an applet the rectangle
// passes unchanged.
void TTouchPanelAppletContainer::SetBounds(const QRect& Value) {
    QRect r = Value;
    if (const TTouchPanelApplet* applet = GetApplet()) {
        r.setWidth(std::clamp(r.width(), applet->GetMinWidth(), std::max(applet->GetMinWidth(), applet->GetMaxWidth())));
        r.setHeight(
            std::clamp(r.height(), applet->GetMinHeight(), std::max(applet->GetMinHeight(), applet->GetMaxHeight())));
    }
    TTouchPanelPageItem::SetBounds(r);
}

// The applet draws its preview into the item's rectangle; without an applet the placeholder
// appears even outside the designer.
void TTouchPanelAppletContainer::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    if (GetApplet()) {
        // The applet's preview sets font and pen; the page's drawing goes on with its own.
        Painter.save();
        // The applet receives the container itself, non-const, as the item it draws for.
        GetApplet()->DrawGenericImage(const_cast<TTouchPanelAppletContainer*>(this), Painter,
                                      QRect(X, Y, GetWidth(), GetHeight()), Designer);
        Painter.restore();
    } else
        DrawEmptyFrame(Painter, QRect(X, Y, GetWidth(), GetHeight()), QString());
}

bool TTouchPanelAppletContainer::AcceptDrop(TZDMObject* DraggedObject) const {
    // Drops are refused without an applet; with one, the applet decides.
    return GetApplet() && GetApplet()->AcceptDrop(DraggedObject);
}

TZDMObject* TTouchPanelAppletContainer::PerformDrop(TZDMObject* DraggedObject) {
    // Null when the drop is refused; otherwise whatever the applet's PerformDrop returns.
    return AcceptDrop(DraggedObject) ? GetApplet()->PerformDrop(DraggedObject) : nullptr;
}

// As for the static image, the applet is copied before the page item's properties, so its size
// limits apply when size and position are copied.
void TTouchPanelAppletContainer::AssignTo(QObject* Dest) const {
    if (auto* d = qobject_cast<TTouchPanelAppletContainer*>(Dest); d && d != this)
        d->SetApplet(d->GetLocalCopyAs(GetApplet()));
    TTouchPanelPageItem::AssignTo(Dest);
}

void TTouchPanelAppletContainer::Save(pugi::xml_node Element) const {
    TTouchPanelPageItem::Save(Element);
    // Writes the applet reference after the page item's elements.
    SaveReference(Element, TagApplet, mApplet);
}

void TTouchPanelAppletContainer::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPageItem::LoadElement(Child, References);
    // The applet is registered under RefApplet.
    if (NameIs(Child.name(), TagApplet)) AddReference(References, GetElementTextUtf8(Child), RefApplet);
}

void TTouchPanelAppletContainer::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelPageItem::SetReference(Object, Index);
    // A reference that is not an applet clears it.
    if (Index == RefApplet) SetApplet(qobject_cast<TTouchPanelApplet*>(Object));
}

void TTouchPanelAppletContainer::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPageItem::ReplaceReferencedObject(Original, New);
    // Replacement by null or by a non-applet clears the applet.
    if (Original && GetApplet() == Original) SetApplet(qobject_cast<TTouchPanelApplet*>(New));
}

void TTouchPanelAppletContainer::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                      TTreeList* TreeList, int& Count) const {
    TTouchPanelPageItem::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetApplet(), aObject, Visited, TreeList, Count);
}

void TTouchPanelAppletContainer::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPageItem::LoadReferencedChildObjects(List);
    LoadLink(GetApplet(), List);
}

void TTouchPanelAppletContainer::WriteBlock(TBinData& Data) const {
    TTouchPanelPageItem::WriteBlock(Data);
    // The applet goes out after the page item's fields, and ReadBlock registers it at that same
    // point.
    Data.put_object(GetApplet());
}

void TTouchPanelAppletContainer::ReadBlock(TBinData& Data) {
    TTouchPanelPageItem::ReadBlock(Data);
    Data.AddReference(this, RefApplet);
}

// ---- TTouchPanelPageItemGroup ----

TTouchPanelPageItemGroup::TTouchPanelPageItemGroup(TZDMObject* Owner)
    : TTouchPanelPageItem(Owner), mItems(std::make_unique<TZDMObjectList>(Owner != nullptr, this)) {
    mItems->SetUpdateOwner(true);
}

TTouchPanelPageItemGroup::~TTouchPanelPageItemGroup() {
    // A group that does not own its items frees only what it carries itself; the rest stay with
    // their owners.
    if (!OwnsItems()) ReleaseCarriedItems();
}

// Empties a group that does not own its items and frees the items it carries itself.
void TTouchPanelPageItemGroup::ReleaseCarriedItems() {
    // The group leaves each item's referring list first, so items deleted below do not call back
    // into this group from their destructors.
    for (int i = 0; i < mItems->Count(); ++i) {
        auto* item = GetItem(i);
        if (item) item->RemoveReferringGroup(this);
    }
    // Copies made by the carrier itself, and items no undo entry keeps.
    QList<TTouchPanelPageItem*> own = mAdopted;
    for (int i = 0; i < mItems->Count(); ++i)
        if (GetItem(i) && GetItem(i)->Owner() == this && !own.contains(GetItem(i))) own << GetItem(i);
    {
        TUndoSuspension suspension;
        // The list is cleared without an undo entry, since the items are freed right after.
        mItems->Clear();
    }
    mAdopted.clear();
    qDeleteAll(own);
}

// Called by an item leaving its groups: the item is taken out of the list without being freed and
// is no longer adopted, so the group never frees it later.
void TTouchPanelPageItemGroup::DropReferredItem(TTouchPanelPageItem* Item) {
    const int i = mItems->IndexOf(Item);
    if (i >= 0) mItems->Extract(i);
    mAdopted.removeAll(Item);
}

// The list that holds Child directly: this group's own list, else the first found by a depth-first
// search through nested groups; null when no list holds it.
TZDMObjectList* TTouchPanelPageItemGroup::FindListOf(const TZDMObject* Child) const {
    if (mItems->IndexOf(Child) >= 0) return mItems.get();
    for (int i = 0; i < mItems->Count(); ++i)
        if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(mItems->Get(i)))
            if (TZDMObjectList* list = group->FindListOf(Child)) return list;
    return nullptr;
}

TZDMObjectList* TTouchPanelPageItemGroup::GetChildList(const TZDMObject* Child) const {
    if (TZDMObjectList* list = FindListOf(Child)) return list;
    // For a page item held nowhere inside, the group's own list, where such a child goes; null for
    // anything else.
    return qobject_cast<const TTouchPanelPageItem*>(Child) ? mItems.get() : nullptr;
}

void TTouchPanelPageItemGroup::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelPageItem::ForEachChildList(Visit);
    // A group's own list is visited only when the group owns its items, so carried items are not
    // walked as its children.
    if (OwnsItems()) Visit(mItems.get());
}

void TTouchPanelPageItemGroup::DeleteChild(TZDMObject* Child) {
    // The item first leaves every group that refers to it, even when no list here holds it.
    if (auto* item = qobject_cast<TTouchPanelPageItem*>(Child)) item->LeaveReferringGroups();
    TZDMObjectList* list = FindListOf(Child);
    // A child held by no list of this group or its nested groups is left as it is.
    if (!list) return;
    TUpdateScope scope(this);
    // Deleted from the list that actually holds it, which may belong to a nested group.
    list->Delete(list->IndexOf(Child));
}

TZDMObject* TTouchPanelPageItemGroup::ItemOwner() const {
    // Items on a page belong to the page, whatever group holds them, so that
    // moving them between groups never leaves them with a freed owner.
    if (TTouchPanelPage* page = GetPage()) return page;
    // Off a page, the group's own owner; with no owner at all, the group itself.
    if (Owner()) return Owner();
    return const_cast<TTouchPanelPageItemGroup*>(this);
}

void TTouchPanelPageItemGroup::AddLoadedItem(TTouchPanelPageItem* Item) {
    // Added with undo suspended: loading, reading a block and carrying make no undo entry.
    TUndoSuspension suspension;
    mItems->Add(Item);
}

// Creates an item of Class owned by ItemOwner, copies Source into it when given, and adds it to
// the group. Throws EConvertError when Class does not make page items.
TTouchPanelPageItem* TTouchPanelPageItemGroup::AddNewItem(TZDMObjectClass Class, const TTouchPanelPageItem* Source) {
    auto* item = qobject_cast<TTouchPanelPageItem*>(Class->Create(ItemOwner()));
    if (!item) throw EConvertError(QStringLiteral("Not a page item class: ") + Class->GetClassName());
    {
        TInsertionContent content; // the content is part of the insertion
        if (Source) item->Assign(Source);
    }
    if (!OwnsItems()) {
        AddLoadedItem(item); // a carrier's own copy: freed with it
        return item;
    }
    // In a group that owns its items, the addition goes through the list as usual.
    mItems->Add(item);
    return item;
}

// Puts Item into this group. An owning group copies it (Move false) or moves it from its list
// (Move true); a group that does not own its items refers to it, taking it out of its list when
// Move is set.
void TTouchPanelPageItemGroup::Group(TTouchPanelPageItem* Item, bool Move) {
    if (!Item) return;
    // A group may hold neither itself nor a group that already holds it, directly or deeper;
    // either throws EUserError.
    if (Item == this) throw EUserError(QStringLiteral("A group cannot hold itself."));
    if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(Item); group && group->FindListOf(this))
        throw EUserError(QStringLiteral("A group cannot hold a group that holds it."));
    // An item already held directly is left as it is.
    if (mItems->IndexOf(Item) >= 0) return;
    TZDMObjectList* from = nullptr;
    // The item's list is searched on its page, or asked of its owner off a page.
    if (TTouchPanelPage* page = Item->GetPage())
        from = page->FindListOf(Item);
    else if (Item->Owner())
        from = Item->Owner()->GetChildList(Item);
    // A list that does not actually hold the item counts as none.
    if (from && from->IndexOf(Item) < 0) from = nullptr;
    TUpdateScope scope(this);
    if (OwnsItems()) {
        if (!Move) {
            AddNewItem(Item->GetClass(), Item);
            return;
        }
        // Moving needs the item's current list; without one, EUserError.
        if (!from) throw EUserError(QStringLiteral("The item is on no page."));
        TransferPageItem(from, mItems.get(), Item);
        return;
    }
    // A carrier refers to the item; moved, the item leaves its page under
    // undo, whose entry keeps it, so that undo brings back the very item.
    if (Move && from) {
        const int i = from->IndexOf(Item);
        // From a list that owns its objects and records no undo, the item is extracted and
        // adopted, so this group frees it later; otherwise it is deleted from its list.
        if (from->OwnsObjects() && !from->UndoEnabled()) {
            from->Extract(i);
            mAdopted << Item;
        } else {
            from->Delete(i);
        }
    }
    // Then added without undo, and the item registers the group so it can leave it when destroyed.
    AddLoadedItem(Item);
    Item->AddReferringGroup(this);
}

// Empties the group into List. A group that does not own its items just lets them go; an owning
// group moves each item into its own parent list right after itself and then deletes itself from
// that list.
void TTouchPanelPageItemGroup::Ungroup(QList<TTouchPanelPageItem*>& List) {
    if (!OwnsItems()) {
        // A carrier: the items only leave it (its own copies pass to the caller).
        while (mItems->Count() > 0) {
            // Items leave in order, and List receives them in the same order.
            auto* item = qobject_cast<TTouchPanelPageItem*>(mItems->Extract(0));
            item->RemoveReferringGroup(this);
            List << item;
        }
        // Adopted items now pass to the caller, so the group no longer frees them.
        mAdopted.clear();
        return;
    }
    TZDMObjectList* parent = nullptr;
    if (TTouchPanelPage* page = GetPage())
        parent = page->FindListOf(this);
    else if (Owner())
        parent = Owner()->GetChildList(this);
    // The parent list must actually hold the group; otherwise, as with no parent, EUserError.
    if (parent && parent->IndexOf(this) < 0) parent = nullptr;
    if (!parent) throw EUserError(QStringLiteral("The group is on no page."));
    TZDMObject* holder = parent->Owner();
    std::optional<TUpdateScope> scope;
    // One update scope on the parent's holder for all the moves, when there is a holder.
    if (holder) scope.emplace(holder);
    int at = parent->IndexOf(this);
    while (mItems->Count() > 0) {
        auto* item = GetItem(0);
        // The items follow the group in order: a group at 2 holding A and B puts A at 3 and B at
        // 4, while the group itself stays at 2.
        TransferPageItem(mItems.get(), parent, item, ++at);
        List << item;
    }
    // The group itself is deleted last, once it is empty.
    parent->Delete(parent->IndexOf(this));
}

// Copies a group: the destination's items are cleared, then each item is copied into it with
// AddNewItem, so the destination holds copies, not the items themselves.
void TTouchPanelPageItemGroup::AssignTo(QObject* Dest) const {
    // The page item's AssignTo is skipped: bounds are not copied, only the global flag and
    // extender below.
    TTouchPanelObject::AssignTo(Dest); // the items carry the position
    auto* d = qobject_cast<TTouchPanelPageItemGroup*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->mTemporary = mTemporary;
    d->SetGlobal(GetGlobal());
    d->SetExtender(GetExtender());
    if (d->OwnsItems()) {
        while (d->mItems->Count() > 0) d->mItems->Delete(d->mItems->Count() - 1);
    } else {
        d->ReleaseCarriedItems(); // a carrier's copies would belong to no one
    }
    for (int i = 0; i < GetItemCount(); ++i)
        if (const TTouchPanelPageItem* item = GetItem(i)) d->AddNewItem(item->GetClass(), item);
}

// No bounds element is written; after the global and temporary flags each item is saved as a child
// element named by its class's XML name.
void TTouchPanelPageItemGroup::Save(pugi::xml_node Element) const {
    TTouchPanelObject::Save(Element);
    if (GetGlobal()) AddXMLTextElement(Element, TagGlobal, YesNoString[1]);
    if (mTemporary) AddXMLTextElement(Element, "temporary", YesNoString[1]);
    for (int i = 0; i < GetItemCount(); ++i)
        if (const TTouchPanelPageItem* item = GetItem(i))
            item->Save(AddXMLDOMElement(Element, item->GetXMLClassName()));
}

void TTouchPanelPageItemGroup::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    // The page item's reader sees every element first, so bounds, global and extender elements are
    // still accepted.
    TTouchPanelPageItem::LoadElement(Child, References);
    if (NameIs(Child.name(), "temporary")) {
        mTemporary = panelxml::ReadBool(Child);
        return;
    }
    // A child element naming an item class becomes an item owned by ItemOwner, added without undo
    // before it loads its own elements; a group that does not own its items adopts it, so the
    // group frees it later.
    if (TTouchPanelPageItem* item = CreatePageItemForTag(Child.name(), ItemOwner())) {
        AddLoadedItem(item);
        if (!OwnsItems()) mAdopted << item;
        item->Load(Child, References);
    }
}

void TTouchPanelPageItemGroup::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPageItem::ReplaceReferencedObject(Original, New);
    // Passed down to every item, nested groups included.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)) GetItem(i)->ReplaceReferencedObject(Original, New);
}

void TTouchPanelPageItemGroup::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                                    TTreeList* TreeList, int& Count) const {
    TTouchPanelPageItem::CountChildReferences(aObject, Visited, TreeList, Count);
    // Each item adds its own links to the count.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)) GetItem(i)->CountChildReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelPageItemGroup::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPageItem::LoadReferencedChildObjects(List);
    // Each item adds its own referenced objects to List.
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItem(i)) GetItem(i)->LoadReferencedChildObjects(List);
}

// The union of the items' bounds: items at (10, 10, 20x20) and (50, 5, 10x10) give QRect(10, 5,
// 50, 25). An empty group gives a zero-size rectangle at its own left and top.
QRect TTouchPanelPageItemGroup::GetBounds() const {
    QRect r;
    for (int i = 0; i < GetItemCount(); ++i)
        if (const TTouchPanelPageItem* item = GetItem(i)) r = r.isNull() ? item->GetBounds() : r.united(item->GetBounds());
    return r.isNull() ? QRect(GetLeft(), GetTop(), 0, 0) : r;
}

// Moves the group by shifting every item by the offset from the current top-left of its bounds to
// Value.
void TTouchPanelPageItemGroup::SetPosition(const QPoint& Value) {
    const QRect bounds = GetBounds();
    QPoint offset = Value - bounds.topLeft();
    const QSize display = GetDisplaySize();
    if (!display.isEmpty() && GetPage()) {
        // The offset the group accepts: it stays inside the display.
        const int x = std::clamp(bounds.left() + offset.x(), 0, std::max(0, display.width() - bounds.width()));
        const int y = std::clamp(bounds.top() + offset.y(), 0, std::max(0, display.height() - bounds.height()));
        offset = QPoint(x, y) - bounds.topLeft();
    }
    // Nothing moves when the offset is zero.
    if (offset.isNull()) return;
    TUpdateScope scope(this);
    for (int i = 0; i < GetItemCount(); ++i)
        if (TTouchPanelPageItem* item = GetItem(i)) item->SetPosition(item->GetPosition() + offset);
}

void TTouchPanelPageItemGroup::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    // Items are drawn relative to the top-left of the group's bounds: an item at (30, 40) in a
    // group whose origin is (10, 20) is drawn at X + 20, Y + 20.
    const QPoint origin = GetBounds().topLeft();
    for (int i = 0; i < GetItemCount(); ++i) {
        const TTouchPanelPageItem* item = GetItem(i);
        // Null entries and items listed in mLeftOutOfDrawing are skipped.
        if (!item || mLeftOutOfDrawing.contains(const_cast<TTouchPanelPageItem*>(item))) continue;
        // GetPosition, not GetLeft/GetTop: a nested group stands where its items are.
        const QPoint at = item->GetPosition();
        item->Draw(Painter, X + at.x() - origin.x(), Y + at.y() - origin.y(), Designer);
    }
}

QList<TTouchPanelButton*> TTouchPanelPageItemGroup::GetButtons() const {
    QList<TTouchPanelPageItem*> items;
    // All buttons in the group and its nested groups; the class test in GetAllItemsByClass makes
    // each entry a button, which the static_cast relies on.
    GetAllItemsByClass(&TTouchPanelButton::staticMetaObject, items);
    QList<TTouchPanelButton*> buttons;
    for (TTouchPanelPageItem* item : items) buttons << static_cast<TTouchPanelButton*>(item);
    return buttons;
}

// Depth-first: a matching nested group is listed before its own matching items, and null entries
// are skipped.
void TTouchPanelPageItemGroup::GetAllItemsByClass(const QMetaObject* Class, QList<TTouchPanelPageItem*>& List) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        TTouchPanelPageItem* item = GetItem(i);
        if (!item) continue;
        if (item->metaObject()->inherits(Class)) List << item;
        if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(item)) group->GetAllItemsByClass(Class, List);
    }
}

// The size of the list GetAllItemsByClass fills, so nested matches count too.
int TTouchPanelPageItemGroup::GetAllItemsCountByClass(const QMetaObject* Class) const {
    QList<TTouchPanelPageItem*> items;
    GetAllItemsByClass(Class, items);
    return int(items.size());
}

// Block: the item count, then each item's type code and block.
void TTouchPanelPageItemGroup::WriteBlock(TBinData& Data) const {
    // The count goes out as a 16-bit word, then each item's type code byte followed by its block;
    // nested groups repeat the pattern.
    Data.put_word(uint16_t(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i) {
        Data.put_byte(GetItem(i)->GetItemTypeCode());
        GetItem(i)->WriteBlock(Data);
    }
}

// Reads the count, then for each item its type code and block, in write order.
void TTouchPanelPageItemGroup::ReadBlock(TBinData& Data) {
    const int count = Data.get_word();
    for (int i = 0; i < count; ++i) {
        // Each item is created owned by ItemOwner and added before its block is read, so it
        // already sits under its owners, which a button's class code needs.
        TTouchPanelPageItem* item = CreatePageItemForTypeCode(Data.get_byte(), ItemOwner());
        // An unknown type code ends reading with EReadError; the items read so far remain in the
        // list.
        if (!item) throw EReadError(QStringLiteral("Unknown page item in block"));
        AddLoadedItem(item);
        if (!OwnsItems()) mAdopted << item;
        item->ReadBlock(Data);
    }
}
