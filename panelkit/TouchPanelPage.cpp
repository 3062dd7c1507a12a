/*
 * Implements the touch-panel page model: an item list in stacking order with groups nested inside
 * it, the adders that create items, background detection, overlap regions for painting, copying,
 * and XML and binary storage. Every adder goes through AddItem, which fills a new item before it
 * enters mItems; adders that can bring in buttons or applet containers then call
 * UpdateButtonExtenders. The reference overrides call the base first, then handle the load sound
 * and each top-level item. Binary reading builds all items before touching the page. The two panel
 * documents' Init creates a Home page when none exists.
 */
#include "panelkit/TouchPanelPage.h"

#include "model/XMLHelpers.h"
#include "panelkit/PanelXml.h"
#include "panelkit/TouchPanel.h"

#include <QMetaClassInfo>
#include <QPainter>
#include <memory>
#include <vector>

namespace {

// Element names of the page's own XML children; any other child tag is offered to
// CreatePageItemForTag.
const char* const TagZone = "zone";
const char* const TagZoneType = "zone_type";
const char* const TagLoadSound = "load_sound";
// Page references after the base's.
enum { RefLoadSound = 10 };

} // namespace

TZDMObjectClass ExtenderClassOfPropertiesClass(const QMetaObject* PropertiesClass) {
    if (!PropertiesClass) return nullptr;
    const int i = PropertiesClass->indexOfClassInfo("ExtenderClass");
    if (i < 0) return nullptr;
    const QString text = QString::fromLatin1(PropertiesClass->classInfo(i).value());
    if (!IsGUIDText(text)) return nullptr;
    TZDMObjectClass cls = GetZDMObjectClass(StringToGUID(text));
    // The inheritance check rejects registered classes that are not page-item extenders, so
    // callers get only extender classes or nullptr.
    return cls && cls->InheritsFrom(&TTouchPanelPageItemExtender::staticMetaObject) ? cls : nullptr;
}

TTouchPanelPage::TTouchPanelPage(TZDMObject* Owner) : TTouchPanelPageBase(Owner), mItems(true, this) {
    mItems.SetUpdateOwner(true);
}

// The page's own list is checked first, then each group in order, depth-first; the first group
// whose list holds Child wins. Only groups are searched below the page.
TZDMObjectList* TTouchPanelPage::FindListOf(const TZDMObject* Child) const {
    if (mItems.IndexOf(Child) >= 0) return const_cast<TZDMObjectList*>(&mItems);
    for (int i = 0; i < mItems.Count(); ++i)
        if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(mItems.Get(i)))
            if (TZDMObjectList* list = group->FindListOf(Child)) return list;
    return nullptr;
}

TZDMObjectList* TTouchPanelPage::GetChildList(const TZDMObject* Child) const {
    if (TZDMObjectList* list = FindListOf(Child)) return list;
    // A page item found in no list is taken to belong to the page's own list; any other unlisted
    // object gets nullptr.
    return qobject_cast<const TTouchPanelPageItem*>(Child) ? const_cast<TZDMObjectList*>(&mItems) : nullptr;
}

void TTouchPanelPage::ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const {
    TTouchPanelPageBase::ForEachChildList(Visit);
    Visit(const_cast<TZDMObjectList*>(&mItems));
}

void TTouchPanelPage::DeleteChild(TZDMObject* Child) {
    // Groups referring to the item are left before removal, even when no list holds it and the
    // method returns at the next check.
    if (auto* item = qobject_cast<TTouchPanelPageItem*>(Child)) item->LeaveReferringGroups();
    TZDMObjectList* list = FindListOf(Child);
    if (!list) return;
    TUpdateScope scope(this);
    // Removes Child from whichever list holds it, so an item inside a group is deleted from that
    // group's list.
    list->Delete(list->IndexOf(Child));
}

pageitemlimits::TPageItemLimits TTouchPanelPage::GetLimits() const {
    // Limits depend only on the owner's class: VX620MVGUI for that document, PNC for any other
    // owner.
    return qobject_cast<const TVX_620MV_GUI*>(Owner()) ? pageitemlimits::VX620MVGUI : pageitemlimits::PNC;
}

void TTouchPanelPage::GetAllItemsByClass(const QMetaObject* Class, QList<TTouchPanelPageItem*>& List) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        TTouchPanelPageItem* item = GetItem(i);
        // Pre-order walk: a matching group is listed before its contents, and a group's contents
        // are searched whether or not the group matches.
        if (item->metaObject()->inherits(Class)) List << item;
        if (auto* group = qobject_cast<TTouchPanelPageItemGroup*>(item)) group->GetAllItemsByClass(Class, List);
    }
}

int TTouchPanelPage::GetAllItemsCountByClass(const QMetaObject* Class) const {
    QList<TTouchPanelPageItem*> items;
    GetAllItemsByClass(Class, items);
    return int(items.size());
}

// Example: on an 800×480 display, a first item with bounds (0,0,800,480) is the background; one at
// (10,0) or sized 800×479 is not.
TTouchPanelStaticImage* TTouchPanelPage::GetBackground() const {
    if (GetItemCount() == 0) return nullptr;
    auto* image = qobject_cast<TTouchPanelStaticImage*>(GetItem(0));
    if (!image) return nullptr;
    const QSize display = image->GetDisplaySize();
    return image->GetBounds() == QRect(QPoint(0, 0), display) ? image : nullptr;
}

// The item has the page as owner but stays out of mItems until Fill succeeds; if Fill throws, the
// item is deleted and mItems is unchanged.
template <class T> T* TTouchPanelPage::AddItem(const std::function<void(T*)>& Fill, bool First) {
    auto* item = new T(this);
    {
        TInsertionContent content; // the content is part of the insertion
        try {
            if (Fill) Fill(item);
        } catch (...) {
            delete item;
            throw;
        }
    }
    // First puts the item at index 0, the only slot GetBackground inspects.
    if (First)
        mItems.Insert(0, item);
    else
        mItems.Add(item);
    return item;
}

TTouchPanelStaticImage* TTouchPanelPage::AddNewStaticImage(TTouchPanelImage* Image) {
    TUpdateScope scope(this);
    ITouchPanelObjectContainer* container = GetContainer();
    // With no container, the display size is empty, so no image can become the background.
    const QSize display = container ? QSize(container->GetLogicalDisplayWidth(), container->GetLogicalDisplayHeight())
                                    : QSize();
    // Example: an 800×480 image on an 800×480 logical display is a background; 800×479 is not.
    const bool background = Image && !display.isEmpty() && QSize(Image->GetWidth(), Image->GetHeight()) == display;
    if (background)
        if (TTouchPanelStaticImage* old = GetBackground()) mItems.Delete(mItems.IndexOf(old));
    return AddItem<TTouchPanelStaticImage>([&](TTouchPanelStaticImage* item) { item->SetImage(Image); }, background);
}

TTouchPanelStaticImage* TTouchPanelPage::AddNewStaticImage(TTouchPanelStaticImage* Source) {
    // A null Source still yields an imageless static image.
    if (!Source) return AddNewStaticImage(static_cast<TTouchPanelImage*>(nullptr));
    TUpdateScope scope(this);
    // The image is made local first so the background test in the call below uses the local copy's
    // size; Assign then copies the source's other properties.
    TTouchPanelImage* image = GetLocalCopyAs(Source->GetImage());
    TTouchPanelStaticImage* item = AddNewStaticImage(image);
    TInsertionContent content;
    item->Assign(Source);
    return item;
}

TTouchPanelButton* TTouchPanelPage::AddNewButton(TTouchPanelButton* Source) {
    TUpdateScope scope(this);
    auto* button = AddItem<TTouchPanelButton>([&](TTouchPanelButton* item) {
        if (Source) item->Assign(Source);
    });
    // Called after the add so that a new button, or buttons in a copied group, receive an extender
    // when an applet on the page names one.
    UpdateButtonExtenders();
    return button;
}

TTouchPanelVolumeCtrl* TTouchPanelPage::AddNewVolumeCtrl(TTouchPanelVolumeCtrl* Source) {
    // Volume controls are neither buttons nor applet containers, so they cannot change extender
    // needs and no update follows.
    return AddItem<TTouchPanelVolumeCtrl>([&](TTouchPanelVolumeCtrl* item) {
        if (Source) item->Assign(Source);
    });
}

TTouchPanelAppletContainer* TTouchPanelPage::AddNewAppletContainer(TTouchPanelApplet* Applet) {
    TUpdateScope scope(this);
    auto* container = AddItem<TTouchPanelAppletContainer>([&](TTouchPanelAppletContainer* item) {
        item->SetApplet(Applet);
        // A new container starts at its applet's minimum width and height.
        if (Applet) item->SetStoredWidth(Applet->GetMinWidth());
        if (Applet) item->SetStoredHeight(Applet->GetMinHeight());
    });
    UpdateButtonExtenders();
    return container;
}

TTouchPanelAppletContainer* TTouchPanelPage::AddNewAppletContainer(TTouchPanelAppletContainer* Source) {
    TUpdateScope scope(this);
    auto* container = AddItem<TTouchPanelAppletContainer>([&](TTouchPanelAppletContainer* item) {
        if (Source) item->Assign(Source);
    });
    UpdateButtonExtenders();
    return container;
}

TTouchPanelPageItemGroup* TTouchPanelPage::AddNewGroup(TTouchPanelPageItemGroup* Source) {
    TUpdateScope scope(this);
    auto* group = AddItem<TTouchPanelPageItemGroup>([&](TTouchPanelPageItemGroup* item) {
        if (Source) item->Assign(Source);
    });
    UpdateButtonExtenders();
    return group;
}

TTouchPanelPageItem* TTouchPanelPage::AddObject(TTouchPanelObject* Object) {
    // Order matters: a bare image becomes a static image holding a local copy, and a bare applet
    // becomes a container holding a local copy; page items are copied through their class's adder.
    if (auto* image = qobject_cast<TTouchPanelImage*>(Object)) return AddNewStaticImage(GetLocalCopyAs(image));
    if (auto* item = qobject_cast<TTouchPanelStaticImage*>(Object)) return AddNewStaticImage(item);
    if (auto* item = qobject_cast<TTouchPanelButton*>(Object)) return AddNewButton(item);
    if (auto* item = qobject_cast<TTouchPanelVolumeCtrl*>(Object)) return AddNewVolumeCtrl(item);
    if (auto* item = qobject_cast<TTouchPanelAppletContainer*>(Object)) return AddNewAppletContainer(item);
    if (auto* item = qobject_cast<TTouchPanelPageItemGroup*>(Object)) return AddNewGroup(item);
    if (auto* applet = qobject_cast<TTouchPanelApplet*>(Object)) return AddNewAppletContainer(GetLocalCopyAs(applet));
    return nullptr;
}

void TTouchPanelPage::UpdateButtonExtenders() {
    // Extenders are created by the owning panel, so nothing happens on a page whose owner is not a
    // TTouchPanel.
    auto* panel = qobject_cast<TTouchPanel*>(Owner());
    if (!panel) return;
    TZDMObjectClass extenderClass = nullptr;
    QList<TTouchPanelPageItem*> containers;
    GetAllItemsByClass(&TTouchPanelAppletContainer::staticMetaObject, containers);
    for (TTouchPanelPageItem* item : containers) {
        const TTouchPanelApplet* applet = static_cast<TTouchPanelAppletContainer*>(item)->GetApplet();
        // Containers are visited in pre-order; the first applet whose properties class names a
        // valid extender class decides the class for all buttons.
        if (applet) extenderClass = ExtenderClassOfPropertiesClass(applet->GetPageItemExtenderPropertiesClass());
        if (extenderClass) break;
    }
    if (!extenderClass) return;
    QList<TTouchPanelPageItem*> buttons;
    GetAllItemsByClass(&TTouchPanelButton::staticMetaObject, buttons);
    for (TTouchPanelPageItem* button : buttons)
        if (!button->GetExtender()) button->SetExtender(panel->AddNewPageItemExtender(extenderClass));
}

void TTouchPanelPage::CreateOverlaps(const QRect& Within) {
    // Old regions are dropped first, so each call replaces the list rather than adding to it.
    mOverlaps.clear();
    QList<TTouchPanelPageItem*> items;
    GetAllItemsByClass(&TTouchPanelZonedPageItem::staticMetaObject, items);
    QList<QRect> bounds;
    bounds.reserve(items.size());
    for (const TTouchPanelPageItem* item : items) {
        const QRect r = item->GetBounds();
        // An overlap inside the window lies inside both items' bounds.
        if (!Within.isValid() || r.intersects(Within)) bounds << r;
    }
    // Pairwise over the kept items, each pair once. Example: bounds (0,0,100,100) and
    // (50,50,100,100) give the overlap (50,50,50,50).
    for (int i = 0; i < bounds.size(); ++i)
        for (int j = i + 1; j < bounds.size(); ++j) {
            const QRect overlap = bounds[i].intersected(bounds[j]);
            if (overlap.isEmpty()) continue;
            // Two items that both reach into Within can still overlap outside it, so the overlap
            // itself is tested again.
            if (Within.isValid() && !overlap.intersects(Within)) continue;
            mOverlaps << overlap;
        }
}

void TTouchPanelPage::Draw(QPainter& Painter, int X, int Y, bool Designer) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        const TTouchPanelPageItem* item = GetItem(i);
        // Item bounds are relative to the page, so each item is drawn at the page origin plus its
        // top-left corner.
        item->Draw(Painter, X + item->GetBounds().left(), Y + item->GetBounds().top(), Designer);
    }
}

void TTouchPanelPage::AssignTo(QObject* Dest) const {
    TTouchPanelPageBase::AssignTo(Dest);
    auto* d = qobject_cast<TTouchPanelPage*>(Dest);
    // Self-assignment returns after the base step; otherwise the next steps would delete the items
    // being copied.
    if (!d || d == this) return;
    TUpdateScope scope(d);
    d->SetZone(mZone);
    d->SetZoneType(mZoneType);
    // The sound is made local to the destination's document rather than shared by pointer.
    d->SetOnLoadSound(d->GetLocalCopyAs(GetOnLoadSound()));
    while (d->mItems.Count() > 0) d->mItems.Delete(d->mItems.Count() - 1);
    for (int i = 0; i < GetItemCount(); ++i) {
        // Each copy is created by its source's own class with the destination as owner, filled,
        // and only then added.
        auto* item = qobject_cast<TTouchPanelPageItem*>(GetItem(i)->GetClass()->Create(d));
        {
            TInsertionContent content;
            item->Assign(GetItem(i));
        }
        d->mItems.Add(item);
    }
}

void TTouchPanelPage::Save(pugi::xml_node Element) const {
    TTouchPanelPageBase::Save(Element);
    AddXMLTextElement(Element, TagZone, (long long)mZone);
    AddXMLTextElement(Element, TagZoneType, (long long)mZoneType);
    SaveReference(Element, TagLoadSound, mOnLoadSound);
    // Each item is written as a child element named by its XML class name, which LoadElement maps
    // back through CreatePageItemForTag.
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->Save(AddXMLDOMElement(Element, GetItem(i)->GetXMLClassName()));
}

void TTouchPanelPage::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    // The base sees every child element too; the page's own tags are checked afterwards.
    TTouchPanelPageBase::LoadElement(Child, References);
    const char* tag = Child.name();
    if (NameIs(tag, TagZone)) {
        mZone = panelxml::ReadInt(Child, -1, MaxZone);
    } else if (NameIs(tag, TagZoneType)) {
        // Any stored value other than PreampZone loads as AmpZone.
        mZoneType = panelxml::ReadInt(Child, AmpZone, PreampZone) == PreampZone ? PreampZone : AmpZone;
    } else if (NameIs(tag, TagLoadSound)) {
        // Only the reference text is kept here; the sound is set later through SetReference with
        // RefLoadSound.
        AddReference(References, GetElementTextUtf8(Child), RefLoadSound);
    } else if (TTouchPanelPageItem* item = CreatePageItemForTag(tag, this)) {
        {
            // The item enters the list without an undo entry and is loaded only once it is there.
            TUndoSuspension suspension;
            mItems.Add(item);
        }
        item->Load(Child, References);
    }
}

void TTouchPanelPage::SetReference(TTouchPanelObject* Object, int Index) {
    TTouchPanelPageBase::SetReference(Object, Index);
    // Indexes other than RefLoadSound are left to the base.
    if (Index == RefLoadSound) SetOnLoadSound(qobject_cast<TTouchPanelSound*>(Object));
}

void TTouchPanelPage::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    TTouchPanelPageBase::ReplaceReferencedObject(Original, New);
    // With a null Original, only the base step runs.
    if (!Original) return;
    if (GetOnLoadSound() == Original) SetOnLoadSound(qobject_cast<TTouchPanelSound*>(New));
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->ReplaceReferencedObject(Original, New);
}

void TTouchPanelPage::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                           TTreeList* TreeList, int& Count) const {
    TTouchPanelPageBase::CountChildReferences(aObject, Visited, TreeList, Count);
    CountLink(GetOnLoadSound(), aObject, Visited, TreeList, Count);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->CountChildReferences(aObject, Visited, TreeList, Count);
}

void TTouchPanelPage::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TTouchPanelPageBase::LoadReferencedChildObjects(List);
    LoadLink(GetOnLoadSound(), List);
    for (int i = 0; i < GetItemCount(); ++i) GetItem(i)->LoadReferencedChildObjects(List);
}

void TTouchPanelPage::SetUsersModified(const TTouchPanelObject* Object) {
    TTouchPanelPageBase::SetUsersModified(Object);
    if (!Object) return;
    // The page itself is marked when its load sound is Object.
    if (GetOnLoadSound() == Object) SetModified(true);
    QList<TTouchPanelPageItem*> items;
    GetAllItemsByClass(&TTouchPanelPageItem::staticMetaObject, items);
    for (TTouchPanelPageItem* item : items) {
        // Each item, nested ones included, is counted with a fresh visited set, so each item is
        // marked only on its own references.
        int count = 0;
        TVisitedObjects visited;
        item->CountChildReferences(Object, visited, nullptr, count);
        if (count > 0) item->SetModified(true);
    }
}

// Block after the base's: zone, zone type, load sound, then the items as a
// group writes them (count, then type code and block of each).
TBinData TTouchPanelPage::GetData() const {
    TBinData data = TTouchPanelPageBase::GetData();
    // The zone is stored as a signed byte: −1 becomes 0xFF, and 0–95 fit unchanged.
    data.put_byte(uint8_t(int8_t(mZone)));
    data.put_byte(uint8_t(mZoneType));
    data.put_object(GetOnLoadSound());
    // The item count is written as a 16-bit word.
    data.put_word(uint16_t(GetItemCount()));
    for (int i = 0; i < GetItemCount(); ++i) {
        // The type code comes before each block; SetData maps it back with
        // CreatePageItemForTypeCode.
        data.put_byte(GetItem(i)->GetItemTypeCode());
        GetItem(i)->WriteBlock(data);
    }
    return data;
}

void TTouchPanelPage::SetData(TBinData& Data) {
    TTouchPanelPageBase::SetData(Data);
    // Read into new items first: a block that ends early changes no item.
    const int zone = std::clamp(int(int8_t(Data.get_byte())), -1, MaxZone);
    // Any byte other than PreampZone reads as AmpZone.
    const int zoneType = Data.get_byte() == PreampZone ? PreampZone : AmpZone;
    // The load sound is not set here; it arrives through SetReference with RefLoadSound.
    Data.AddReference(this, RefLoadSound);
    std::vector<std::unique_ptr<TTouchPanelPageItem>> items;
    const int count = Data.get_word();
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<TTouchPanelPageItem> item(CreatePageItemForTypeCode(Data.get_byte(), this));
        // Items already read are freed by their unique_ptrs, and the page's own zone and items
        // stay unchanged.
        if (!item) throw EReadError(QStringLiteral("Unknown page item in block"));
        item->ReadBlock(Data);
        items.push_back(std::move(item));
    }
    TUpdateScope scope(this);
    SetZone(zone);
    SetZoneType(zoneType);
    while (mItems.Count() > 0) mItems.Delete(mItems.Count() - 1);
    // release hands ownership of each item to mItems.
    for (auto& item : items) mItems.Add(item.release());
}

// ---- documents with touch-panel pages ----

void TTouchPanel::AddInitialHomePage() {
    // The suspension covers the whole call, so creating the Home page leaves no undo entry.
    TUndoSuspension suspension; // a new document's content is no change
    // A document that already has a home page is left as it is.
    if (GetHomePage()) return;
    TTouchPanelPageBase* page = AddNewPage();
    if (!page) return;
    page->SetName(QStringLiteral("Home"));
    page->SetHomePage(true);
}

void TPNC_2_8::Init() {
    TTouchPanel::Init();
    AddInitialHomePage();
    // Marked after the Home page is added, so that page counts as initial content.
    MarkInitialContent();
}

void TVX_620MV_GUI::Init() {
    TTouchPanel::Init();
    AddInitialHomePage();
    // Same order as the other document: base Init, Home page, then initial-content mark.
    MarkInitialContent();
}
