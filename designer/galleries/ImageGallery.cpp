#include "designer/galleries/ImageGallery.h"

#include "model/ObjectThread.h"
#include "model/WaitCursor.h"
#include "model/XMLHelpers.h"
#include "model/ZDMHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/DebugOutput.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Tags of the gallery file that the panel objects do not define themselves.
const char* const TagGallery = "gallery";
const char* const TagImage = "image";
const char* const TagGraphicArray = "graphic_array";
const char* const TagMenuItemImage = "menu_item_image";
const char* const TagSound = "sound";
// Older files name groups so; they are written back under the group class's name.
const char* const TagButtonGroup = "button_group";

TGallery::TLoadElementHook gLoadElementHook;

// The gallery whose Load runs on this thread.
thread_local const TGallery* tLoadingGallery = nullptr;

// A button taken into a gallery keeps its pictures but not its actions,
// sound and font (they belong to the configuration it came from).
void DropButtonLinks(TTouchPanelButton* Button) {
    for (int t = ort_ShortPress; t <= ort_OverlayFont; ++t)
        if (t != ort_Unused9) Button->SetObjectReference(t, nullptr); // 9 is never set
}

// Scratch copies, in no container (their links lead where Source's do), of
// a button or group without the links its gallery copy drops: the copy
// takes its content from one, since a copy imports what its links lead to,
// and what it would only drop again would stay in the gallery, used by
// nothing. A group's own buttons drop them (nested groups keep theirs).
std::unique_ptr<TTouchPanelButton> WithoutDroppedLinks(const TTouchPanelButton* Source) {
    std::unique_ptr<TTouchPanelButton> scratch(qobject_cast<TTouchPanelButton*>(Source->GetClone(nullptr)));
    DropButtonLinks(scratch.get());
    return scratch;
}

std::unique_ptr<TTouchPanelPageItemGroup> WithoutDroppedLinks(const TTouchPanelPageItemGroup* Source) {
    std::unique_ptr<TTouchPanelPageItemGroup> scratch(
        qobject_cast<TTouchPanelPageItemGroup*>(Source->GetClone(nullptr)));
    for (int i = 0; i < scratch->GetItemCount(); ++i)
        if (auto* button = qobject_cast<TTouchPanelButton*>(scratch->GetItem(i))) DropButtonLinks(button);
    return scratch;
}

// One of the gallery's objects moved from one of its lists to another (a
// copy it held for its buttons shown to the user): undone by the move back,
// which records the move again for redo.
class TMovedBetweenLists : public TChangedListItem {
public:
    TMovedBetweenLists(TZDMObjectList* To, int Index, TZDMObjectList* From, int FromIndex, TZDMObject* Item)
        : TChangedListItem(To, Index), mFrom(From), mFromIndex(FromIndex), mItem(Item) {}
    void Revert() override {
        TZDMObject* item = mItem.data();
        if (!item || mListIndex >= mList->Count() || mList->Get(mListIndex) != item ||
            mFromIndex > mFrom->Count()) {
            platform::OutputDebugString(QStringLiteral("Moved list item no longer exists"));
            return;
        }
        MoveBetweenLists(*mList, mListIndex, *mFrom, mFromIndex);
    }
    // Item From[FromIndex] into To at Index, recorded as one change.
    static void MoveBetweenLists(TZDMObjectList& From, int FromIndex, TZDMObjectList& To, int Index) {
        const bool record = From.UndoEnabled();
        TZDMObject* item = nullptr;
        {
            TUndoSuspension suspension; // the entry below holds both halves
            item = From.Extract(FromIndex);
            To.Insert(Index, item);
        }
        if (record) RecordChange(new TMovedBetweenLists(&To, Index, &From, FromIndex, item));
        if (TZDMObject* owner = To.Owner()) owner->Updated(item);
    }

private:
    TZDMObjectList* mFrom;
    int mFromIndex;
    QPointer<TZDMObject> mItem;
};

} // namespace

// ---- TGalleryLoader ----

TGalleryLoader::TGalleryLoader(TGallery* Gallery, bool LoadDormant) : mGallery(Gallery), mLoadDormant(LoadDormant) {}

void TGalleryLoader::run() {
    TGallery* const gallery = mGallery;
    QThread* const home = gallery->thread();
    // Load records its own errors; this only keeps anything else from
    // ending the thread with objects left behind.
    try {
        gallery->Load(mLoadDormant);
    } catch (...) {
        gallery->mReadOnly = true;
        if (gallery->mLoadError.isEmpty())
            gallery->mLoadError = QStringLiteral("Unknown error loading ") + gallery->GetName();
    }
    try {
        if (!gallery->mHandedOver)
            gallery->ForEachChildList([&](TZDMObjectList* List) {
                for (TZDMObject* o : *List)
                    MoveModelObjectToThread(o, home);
            });
    } catch (...) {
    }
    TGallery::TLoadMessages messages;
    messages.Error = gallery->mLoadError;
    messages.MissingClasses = gallery->mMissingClasses;
    messages.UnknownElements = gallery->mUnknownElements;
    messages.SharedGUIDs = gallery->mSharedGUIDs;
    const TSoundReports sounds =
        ReportSounds(gallery->mSounds, [](const TTouchPanelSound* s) { return s->GetName(); });
    messages.DamagedSounds = sounds.Damaged;
    messages.LongSounds = sounds.Long;
    if (messages.IsEmpty() || !QCoreApplication::instance()) return;
    // Shown on the GUI thread from its event loop, never from here and never
    // inside an accessor that waits for this thread; the texts travel with
    // the call, so a gallery closed meanwhile still has them shown.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [name = gallery->GetName(), messages] { TGallery::ShowLoadMessages(name, messages); },
        Qt::QueuedConnection);
}

// ---- TGallery ----

TGallery::TGallery(const QString& FileName)
    : TZDMObject(nullptr), mImages(true, this), mGraphicArrays(true, this), mPageItemImages(true, this),
      mButtons(true, this), mGroups(true, this), mVolumeCtrls(true, this), mSounds(true, this),
      mLinkedObjects(true, this) {
    SetNameField(FileName);
}

TGallery::~TGallery() {
    WaitForLoader();
}

void TGallery::Close() {
    WaitForLoader();
    if (NeedsSaving()) Save();
}

void TGallery::SetLoadElementHookForTests(TLoadElementHook Hook) {
    gLoadElementHook = std::move(Hook);
}

// ---- load control ----

void TGallery::CheckLoaded(bool Wait, bool LoadDormant) {
    if (!mLoaded) {
        mLoaded = true;
        // Started once known as the gallery's loader: its own accesses ask
        // whether they run on it.
        mLoader = new TGalleryLoader(this, LoadDormant);
        mLoader->start();
    }
    if (Wait) WaitForLoader();
}

void TGallery::WaitForLoader() {
    if (!mLoader || QThread::currentThread() == mLoader) return;
    mLoader->wait();
    delete mLoader;
    mLoader = nullptr;
}

// ---- counts and access ----

int TGallery::ImageCount() {
    CheckLoaded();
    return mImages.Count();
}
int TGallery::GraphicArrayCount() {
    CheckLoaded();
    return mGraphicArrays.Count();
}
int TGallery::PageItemImageCount() {
    CheckLoaded();
    return mPageItemImages.Count();
}
int TGallery::ButtonCount() {
    CheckLoaded();
    return mButtons.Count();
}
int TGallery::GroupCount() {
    CheckLoaded();
    return mGroups.Count();
}
int TGallery::VolumeCtrlCount() {
    CheckLoaded();
    return mVolumeCtrls.Count();
}
int TGallery::SoundCount() {
    CheckLoaded();
    return mSounds.Count();
}
int TGallery::LinkedObjectCount() {
    CheckLoaded();
    return mLinkedObjects.Count();
}
TTouchPanelImage* TGallery::Images(int Index) {
    CheckLoaded();
    return mImages.GetAs<TTouchPanelImage>(Index);
}
TTouchPanelImage* TGallery::PageItemImages(int Index) {
    CheckLoaded();
    return mPageItemImages.GetAs<TTouchPanelImage>(Index);
}
TTouchPanelGraphicArray* TGallery::GraphicArrays(int Index) {
    CheckLoaded();
    return mGraphicArrays.GetAs<TTouchPanelGraphicArray>(Index);
}
TTouchPanelButton* TGallery::Buttons(int Index) {
    CheckLoaded();
    return mButtons.GetAs<TTouchPanelButton>(Index);
}
TTouchPanelPageItemGroup* TGallery::Groups(int Index) {
    CheckLoaded();
    return mGroups.GetAs<TTouchPanelPageItemGroup>(Index);
}
TTouchPanelVolumeCtrl* TGallery::VolumeCtrls(int Index) {
    CheckLoaded();
    return mVolumeCtrls.GetAs<TTouchPanelVolumeCtrl>(Index);
}
TTouchPanelSound* TGallery::Sounds(int Index) {
    CheckLoaded();
    return mSounds.GetAs<TTouchPanelSound>(Index);
}
TTouchPanelStoredObject* TGallery::LinkedObjects(int Index) {
    CheckLoaded();
    return mLinkedObjects.GetAs<TTouchPanelStoredObject>(Index);
}

bool TGallery::NeedsSaving() {
    WaitForLoader();
    return mNeedsSaving;
}

void TGallery::DropChanges() {
    WaitForLoader();
    mNeedsSaving = false;
}

bool TGallery::IsReadOnly() const {
    // The answer is the loader's: wait for a running one (at once on its own thread).
    const_cast<TGallery*>(this)->WaitForLoader();
    return mReadOnly;
}

QString TGallery::ShortName() const {
    const QString file = QFileInfo(GetName()).fileName();
    const qsizetype dot = file.indexOf(QLatin1Char('.'));
    return dot < 0 ? file : file.left(dot);
}

// ---- lists ----

TZDMObjectList* TGallery::GetChildList(const TZDMObject* Child) const {
    auto* self = const_cast<TGallery*>(this);
    if (qobject_cast<const TTouchPanelImage*>(Child)) return &self->mImages;
    if (qobject_cast<const TTouchPanelGraphicArray*>(Child)) return &self->mGraphicArrays;
    if (qobject_cast<const TTouchPanelSound*>(Child)) return &self->mSounds;
    if (qobject_cast<const TTouchPanelButton*>(Child)) return &self->mButtons;
    if (qobject_cast<const TTouchPanelPageItemGroup*>(Child)) return &self->mGroups;
    if (qobject_cast<const TTouchPanelVolumeCtrl*>(Child)) return &self->mVolumeCtrls;
    return &self->mLinkedObjects;
}

void TGallery::ForEachChildList(const std::function<void(TZDMObjectList* List)>& Visit) const {
    auto* self = const_cast<TGallery*>(this);
    for (TZDMObjectList* list : {&self->mImages, &self->mGraphicArrays, &self->mPageItemImages, &self->mButtons,
                                 &self->mGroups, &self->mVolumeCtrls, &self->mSounds, &self->mLinkedObjects})
        Visit(list);
}

void TGallery::Clear() {
    WaitForLoader();
    for (TZDMObjectList* list : {&mImages, &mGraphicArrays, &mButtons, &mGroups, &mVolumeCtrls, &mPageItemImages,
                                 &mSounds, &mLinkedObjects})
        list->Clear();
    Updated();
}

void TGallery::Dormant() {
    CheckLoaded();
    for (TZDMObjectList* list : {&mImages, &mPageItemImages})
        for (TZDMObject* o : *list)
            if (auto* image = qobject_cast<TTouchPanelImage*>(o)) image->Dormant();
}

// ---- new objects ----

TTouchPanelImage* TGallery::AddNewImage(const TTouchPanelImage* Source, bool PageItemImage) {
    CheckLoaded();
    std::unique_ptr<TTouchPanelImage> image;
    if (Source) {
        const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
        if (identity.Existing)
            return qobject_cast<TTouchPanelImage*>(TakeUpCopy(identity.Existing, Source, !PageItemImage));
        image.reset(qobject_cast<TTouchPanelImage*>(Source->GetClass()->Create(this)));
        image->Assign(Source);
        TakeCopyIdentity(image.get(), Source, identity);
    } else {
        image = std::make_unique<TTouchPanelImage>(this);
    }
    TTouchPanelImage* result = image.get();
    (PageItemImage ? mPageItemImages : mImages).Add(image.release());
    if (!PageItemImage) Updated();
    return result;
}

TTouchPanelTextImage* TGallery::AddNewTextImage(bool PageItemImage) {
    CheckLoaded();
    auto* image = new TTouchPanelTextImage(this);
    (PageItemImage ? mPageItemImages : mImages).Add(image);
    if (!PageItemImage) Updated();
    return image;
}

TTouchPanelGraphicArray* TGallery::AddNewGraphicArray(const TTouchPanelGraphicArray* Source) {
    CheckLoaded();
    auto array = std::make_unique<TTouchPanelGraphicArray>(this);
    if (Source) {
        const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
        if (identity.Existing)
            return qobject_cast<TTouchPanelGraphicArray*>(TakeUpCopy(identity.Existing, Source, false));
        array->Assign(Source);
        TakeCopyIdentity(array.get(), Source, identity);
    }
    TTouchPanelGraphicArray* result = array.get();
    mGraphicArrays.Add(array.release());
    Updated();
    return result;
}

TTouchPanelButton* TGallery::AddNewButton(const TTouchPanelButton* Source) {
    CheckLoaded();
    auto button = std::make_unique<TTouchPanelButton>(this);
    TTouchPanelButton* result = button.get();
    TUpdateScope update(this);
    if (Source) {
        const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
        button->Assign(WithoutDroppedLinks(Source).get());
        TakeCopyIdentity(result, Source, identity);
        button->SetGlobal(false);
    }
    mButtons.Add(button.release());
    return result;
}

TTouchPanelPageItemGroup* TGallery::AddNewGroup(const TTouchPanelPageItemGroup* Source) {
    CheckLoaded();
    auto group = std::make_unique<TTouchPanelPageItemGroup>(this);
    TTouchPanelPageItemGroup* result = group.get();
    TUpdateScope update(this);
    if (Source) {
        const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
        group->Assign(WithoutDroppedLinks(Source).get());
        TakeCopyIdentity(result, Source, identity);
        for (int i = 0; i < group->GetItemCount(); ++i) group->GetItem(i)->SetGlobal(false);
    }
    mGroups.Add(group.release());
    return result;
}

TTouchPanelVolumeCtrl* TGallery::AddNewVolumeCtrl(const TTouchPanelVolumeCtrl* Source) {
    CheckLoaded();
    auto ctrl = std::make_unique<TTouchPanelVolumeCtrl>(this);
    TTouchPanelVolumeCtrl* result = ctrl.get();
    TUpdateScope update(this);
    if (Source) {
        const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
        ctrl->Assign(Source);
        TakeCopyIdentity(result, Source, identity);
        ctrl->SetGlobal(false);
    }
    mVolumeCtrls.Add(ctrl.release());
    return result;
}

TTouchPanelSound* TGallery::AddNewSound(const TTouchPanelSound* Source) {
    CheckLoaded();
    auto sound = std::make_unique<TTouchPanelSound>(this);
    TTouchPanelSound* result = sound.get();
    TUpdateScope update(this);
    if (Source) {
        const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
        sound->Assign(Source);
        TakeCopyIdentity(result, Source, identity);
    }
    mSounds.Add(sound.release());
    return result;
}

TTouchPanelObject* TGallery::AddObject(const TTouchPanelObject* Source) {
    CheckLoaded();
    if (!Source) return nullptr;
    if (auto* image = qobject_cast<const TTouchPanelImage*>(Source)) return AddNewImage(image, false);
    if (auto* array = qobject_cast<const TTouchPanelGraphicArray*>(Source)) return AddNewGraphicArray(array);
    if (auto* still = qobject_cast<const TTouchPanelStaticImage*>(Source)) return AddNewImage(still->GetImage(), false);
    if (auto* button = qobject_cast<const TTouchPanelButton*>(Source)) return AddNewButton(button);
    if (auto* group = qobject_cast<const TTouchPanelPageItemGroup*>(Source)) return AddNewGroup(group);
    if (auto* ctrl = qobject_cast<const TTouchPanelVolumeCtrl*>(Source)) return AddNewVolumeCtrl(ctrl);
    if (auto* sound = qobject_cast<const TTouchPanelSound*>(Source)) return AddNewSound(sound);
    std::unique_ptr<TTouchPanelStoredObject> copy;
    if (qobject_cast<const TTouchPanelApplet*>(Source)) {
        copy.reset(qobject_cast<TTouchPanelStoredObject*>(Source->GetClass()->Create(this)));
    } else if (auto* extender = qobject_cast<const TTouchPanelPageItemExtender*>(Source)) {
        if (!extender->StoreInGallery()) return nullptr;
        copy.reset(qobject_cast<TTouchPanelStoredObject*>(Source->GetClass()->Create(this)));
    } else if (qobject_cast<const TTouchPanelFont*>(Source)) {
        copy = std::make_unique<TTouchPanelFont>(this);
    } else {
        return nullptr;
    }
    if (!copy) return nullptr;
    // The copy joins with Source's identity before it takes Source's
    // content, so that links of a cycle (applets naming each other) that
    // lead back to Source find it instead of copying Source without end.
    // Then it takes the identity the copy rule gives, decided on what the
    // gallery holds without it.
    const auto identity = TTouchPanelObject::CopyIdentity(Source, *this);
    if (identity.Existing) return TakeUpCopy(identity.Existing, Source, false);
    {
        TUndoSuspension identity;
        copy->SetIdentity(Source->GetGUID(), Source->Revision());
    }
    TTouchPanelStoredObject* result = copy.get();
    mLinkedObjects.Add(copy.release());
    try {
        result->Assign(Source);
        TakeCopyIdentity(result, Source, identity);
    } catch (...) {
        delete mLinkedObjects.Extract(mLinkedObjects.IndexOf(result));
        throw;
    }
    return result;
}

// ---- finding and importing ----

TTouchPanelObject* TGallery::FindByGUID(const QUuid& GUID, const TTouchPanelObject* OfClassOf) {
    CheckLoaded();
    for (TZDMObjectList* list : {&mImages, &mGraphicArrays, &mPageItemImages, &mButtons, &mGroups, &mVolumeCtrls,
                                 &mSounds, &mLinkedObjects})
        for (TZDMObject* o : *list)
            if (o->GetGUID() == GUID) {
                auto* found = qobject_cast<TTouchPanelObject*>(o);
                if (!OfClassOf || (found && found->SameClassAs(OfClassOf))) return found;
            }
    return nullptr;
}

TTouchPanelObject::THeldUnder TGallery::HeldUnder(const QUuid& GUID, const TTouchPanelObject* Object) const {
    auto found = TTouchPanelObject::THeldUnder::Nothing;
    ForEachChildList([&](TZDMObjectList* List) {
        for (TZDMObject* o : *List)
            if (found != TTouchPanelObject::THeldUnder::SameClass && o->GetGUID() == GUID) {
                auto* held = qobject_cast<TTouchPanelObject*>(o);
                found = held && held->SameClassAs(Object) ? TTouchPanelObject::THeldUnder::SameClass
                                                          : TTouchPanelObject::THeldUnder::OtherClass;
            }
    });
    return found;
}

TTouchPanelObject* TGallery::FindCopyOf(const TTouchPanelObject* Object) const {
    if (!Object) return nullptr;
    // The object of Object's class under its GUID, else the first that
    // stands for it under a GUID of its own, in one walk of the lists. What
    // Object stands for and the GUIDs derived from that are made once: the
    // walk looks each object's GUIDs up among them (IsCopyOf tells the few
    // found for sure), and derives from an object's only where Object
    // stands for a GUID whose origin it does not know (as the index of a
    // configuration does).
    const QList<QUuid>& derived = Object->DerivedKeys();
    QSet<QUuid> keys(derived.cbegin(), derived.cend());
    keys.insert(Object->GetGUID());
    for (const QUuid& guid : Object->CopiedFrom())
        keys.insert(guid);
    const QList<QUuid> unknown = Object->NameBasedGUIDsOfUnknownOrigin();
    const auto mayBeCopy = [&](const TTouchPanelObject* Held) {
        if (keys.contains(Held->GetGUID())) return true;
        for (const QUuid& guid : Held->CopiedFrom())
            if (keys.contains(guid)) return true;
        for (const QUuid& guid : unknown)
            if (Held->DerivedKeys().contains(guid)) return true;
        return false;
    };
    TTouchPanelObject* underGUID = nullptr;
    TTouchPanelObject* copy = nullptr;
    ForEachChildList([&](TZDMObjectList* List) {
        if (underGUID) return;
        for (TZDMObject* o : *List) {
            auto* held = qobject_cast<TTouchPanelObject*>(o);
            if (!held || !held->SameClassAs(Object)) continue;
            if (held->GetGUID() == Object->GetGUID()) {
                underGUID = held;
                return;
            }
            if (!copy && mayBeCopy(held) && held->IsCopyOf(Object)) copy = held;
        }
    });
    return underGUID ? underGUID : copy;
}

bool TGallery::IsBookkeepingCopy(const TTouchPanelObject* Copy) const {
    if (!Copy || Copy->Owner() != this) return false;
    // Picture arrays and linked objects are never shown; pictures only
    // from the list of the shown ones.
    if (qobject_cast<const TTouchPanelImage*>(Copy)) return mPageItemImages.IndexOf(Copy) >= 0;
    const TZDMObjectList* list = GetChildList(Copy);
    return list == &mGraphicArrays || list == &mLinkedObjects;
}

TTouchPanelObject* TGallery::TakeUpCopy(TTouchPanelObject* Copy, const TTouchPanelObject* Source, bool Show) {
    // The newer revision wins, as for an import.
    if (Copy->Revision() < Source->Revision()) Copy->TakeNewerContent(Source, FindByGUID(Source->GetGUID()));
    if (Show)
        if (const int from = mPageItemImages.IndexOf(Copy); from >= 0)
            TMovedBetweenLists::MoveBetweenLists(mPageItemImages, from, mImages, mImages.Count());
    return Copy;
}

void TGallery::TakeCopyIdentity(TTouchPanelObject* Copy, const TTouchPanelObject* Source,
                                const TTouchPanelObject::TCopyIdentity& Identity) {
    if (Identity.GUID != Copy->GetGUID() || Source->Revision() != Copy->Revision()) {
        TUndoSuspension identity; // part of the new copy's content
        Copy->SetIdentity(Identity.GUID, Source->Revision());
    }
    Copy->StandFor(Source, Identity);
}

TTouchPanelObject* TGallery::FindObject(const TTouchPanelObject* Object) {
    if (!Object) return nullptr;
    CheckLoaded();
    if (qobject_cast<const TTouchPanelFont*>(Object)) {
        for (TZDMObject* o : mLinkedObjects) {
            auto* linked = qobject_cast<TTouchPanelObject*>(o);
            if (linked && linked->Match(Object)) return linked;
        }
        return nullptr;
    }
    return FindCopyOf(Object);
}

TTouchPanelObject* TGallery::ImportObject(TTouchPanelObject* Object) {
    CheckLoaded();
    if (!Object) return nullptr;
    // Recorded with the insertion that links the object (a dropped button,
    // group or volume control), as a configuration records its imports:
    // undoing the insertion takes the import too.
    TInsertionImport import;
    if (auto* extender = qobject_cast<TTouchPanelPageItemExtender*>(Object); extender && !extender->StoreInGallery())
        return nullptr;
    const bool importable = qobject_cast<TTouchPanelImage*>(Object) || qobject_cast<TTouchPanelGraphicArray*>(Object) ||
                            qobject_cast<TTouchPanelApplet*>(Object) ||
                            qobject_cast<TTouchPanelPageItemExtender*>(Object) ||
                            qobject_cast<TTouchPanelFont*>(Object) || qobject_cast<TTouchPanelSound*>(Object);
    if (!importable) return nullptr;
    if (auto* existing = qobject_cast<TTouchPanelStoredObject*>(FindObject(Object))) {
        // The newer revision wins; an equal one keeps the gallery's copy.
        if (existing->Revision() < Object->Revision())
            existing->TakeNewerContent(Object, FindByGUID(Object->GetGUID()));
        return existing;
    }
    TUpdateScope update(this, false);
    if (auto* image = qobject_cast<TTouchPanelImage*>(Object)) return AddNewImage(image, true);
    return AddObject(Object);
}

// ---- references, purge, change report ----

QList<TTouchPanelObject*> TGallery::CollectReferencedObjects() {
    CheckLoaded();
    QList<TTouchPanelObject*> result;
    for (TZDMObjectList* list : {&mButtons, &mGroups, &mVolumeCtrls})
        for (TZDMObject* o : *list)
            if (auto* item = qobject_cast<TTouchPanelObject*>(o)) item->LoadReferencedObjects(result);
    return result;
}

int TGallery::GetReferenceCount(const TTouchPanelObject* Object, TTreeList* Users) const {
    const_cast<TGallery*>(this)->CheckLoaded();
    int count = 0;
    ForEachChildList([&](TZDMObjectList* List) {
        for (TZDMObject* o : *List)
            if (auto* object = qobject_cast<TTouchPanelObject*>(o); object && object != Object)
                count += object->GetReferenceCount(Object, Users);
    });
    return count;
}

void TGallery::DeleteChild(TZDMObject* Child) {
    TZDMObject::DeleteChild(Child);
    const QList<TTouchPanelObject*> refs = CollectReferencedObjects();
    const QSet<const TZDMObject*> used(refs.begin(), refs.end());
    for (TZDMObjectList* list : {&mGraphicArrays, &mPageItemImages, &mLinkedObjects}) {
        int i = 0;
        while (i < list->Count()) {
            if (used.contains(list->Get(i)))
                ++i;
            else
                list->Delete(i);
        }
    }
}

void TGallery::Updated(TZDMObject* Source) {
    // The load holds its reports back and ends needing no saving, and no
    // thumbnail of its items is drawn yet: nothing to do for each object read.
    if (tLoadingGallery == this) return;
    if (auto* picture = qobject_cast<TTouchPanelImage*>(Source)) {
        for (TZDMObjectList* list : {&mButtons, &mGroups, &mVolumeCtrls})
            for (TZDMObject* o : *list)
                if (auto* item = qobject_cast<TTouchPanelObject*>(o); item && item->GetReferenceCount(picture) > 0)
                    item->SetThumbnail(QImage());
    }
    TZDMObject::Updated(Source);
    mNeedsSaving = !IsReadOnly();
}

// ---- themes ----

int TGallery::ThemeCount(TTouchPanel* Panel) {
    CheckLoaded();
    ITouchPanelObjectContainer* container = Panel;
    int count = 0;
    for (TZDMObject* o : mImages)
        if (auto* image = qobject_cast<TTouchPanelImage*>(o); image && image->IsSuitableBackground(container)) ++count;
    return count;
}

TTouchPanelImage* TGallery::Themes(int Index, TTouchPanel* Panel) {
    CheckLoaded();
    ITouchPanelObjectContainer* container = Panel;
    for (TZDMObject* o : mImages) {
        auto* image = qobject_cast<TTouchPanelImage*>(o);
        if (image && image->IsSuitableBackground(container) && Index-- == 0) return image;
    }
    return nullptr;
}

bool TGallery::HasThemes(TTouchPanel* Panel) {
    return GroupCount() > 0 && ThemeCount(Panel) != 0;
}

// ---- the file ----

bool TGallery::FileIsReadOnly(const QString& FileName) {
    const QByteArray path = QFile::encodeName(FileName);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return false;
    // The mode bits count for every user: root may write anything, but a
    // file without a write bit is meant to stay as it is.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(path.constData(), W_OK) != 0;
}

void TGallery::Save() {
    // An unread gallery would replace its file with an empty one.
    CheckLoaded();
    if (IsReadOnly()) return;
    TWaitCursor wait;
    pugi::xml_document document;
    pugi::xml_node root = NewXMLDocument(document, QString::fromLatin1(TagGallery));
    for (TZDMObject* o : mImages) qobject_cast<TTouchPanelObject*>(o)->Save(AddXMLDOMElement(root, TagImage));
    for (TZDMObject* o : mGraphicArrays)
        qobject_cast<TTouchPanelObject*>(o)->Save(AddXMLDOMElement(root, TagGraphicArray));
    for (TZDMObject* o : mPageItemImages)
        qobject_cast<TTouchPanelObject*>(o)->Save(AddXMLDOMElement(root, TagMenuItemImage));
    for (TZDMObjectList* list : {&mButtons, &mGroups, &mVolumeCtrls})
        for (TZDMObject* o : *list) {
            auto* item = qobject_cast<TTouchPanelPageItem*>(o);
            item->Save(AddXMLDOMElement(root, item->GetXMLClassName()));
        }
    for (TZDMObject* o : mSounds) qobject_cast<TTouchPanelObject*>(o)->Save(AddXMLDOMElement(root, TagSound));
    for (TZDMObject* o : mLinkedObjects) {
        const char* tag = nullptr;
        if (qobject_cast<TTouchPanelImage*>(o))
            tag = TagImage;
        else if (qobject_cast<TTouchPanelApplet*>(o))
            tag = panelformat::TagApplet;
        else if (qobject_cast<TTouchPanelPageItemExtender*>(o))
            tag = panelformat::TagPageItemExtender;
        else if (qobject_cast<TTouchPanelFont*>(o))
            tag = panelformat::TagFont;
        else if (qobject_cast<TTouchPanelSound*>(o))
            tag = TagSound;
        if (tag) qobject_cast<TTouchPanelObject*>(o)->Save(AddXMLDOMElement(root, tag));
    }
    // A file made read-only since it was read stays as it is, also for root.
    if (FileIsReadOnly(GetName())) throw ETavexError(QStringLiteral("%1 is read-only.").arg(GetName()));
    try {
        SaveXMLDocument(document, GetName());
    } catch (ETavexError& e) {
        e.SetMessage(SavingErrorText(e.Message(), GetName()));
        throw;
    } catch (const std::exception& e) {
        throw ETavexError(SavingErrorText(QString::fromUtf8(e.what()), GetName()));
    }
    mNeedsSaving = false;
}

namespace {
// A gallery of at least this many objects is read on several threads, in
// blocks of BlockElements elements; a smaller one on its loader thread alone.
constexpr size_t ParallelLoadElements = 1024;
constexpr size_t BlockElements = 128;

bool IsPluginElement(const char* Tag) {
    return NameIs(Tag, panelformat::TagApplet) || NameIs(Tag, panelformat::TagPageItemExtender);
}

// An element the parallel read leaves to the loader thread: a plug-in object.
bool IsLeftToLoader(pugi::xml_node Element) {
    return Element.type() == pugi::node_element && IsPluginElement(Element.name());
}
} // namespace

TGallery::TReadObject TGallery::ReadElementObject(pugi::xml_node Element, bool LoadDormant,
                                                  TGUIDReferences& Refs) {
    if (Element.type() != pugi::node_element)
        throw EXMLError(QStringLiteral("The gallery holds text outside its objects"));
    const char* tag = Element.name();
    std::unique_ptr<TTouchPanelObject> object;
    TZDMObjectList* list = nullptr;
    TTouchPanelImage* image = nullptr;
    if (NameIs(tag, TagImage) || NameIs(tag, TagMenuItemImage)) {
        image = NameIs(Element.attribute(panelformat::AttrType).value(), "text")
                    ? new TTouchPanelTextImage(this)
                    : new TTouchPanelImage(this);
        object.reset(image);
        list = NameIs(tag, TagMenuItemImage) ? &mPageItemImages : &mImages;
    } else if (NameIs(tag, TagGraphicArray)) {
        object = std::make_unique<TTouchPanelGraphicArray>(this);
        list = &mGraphicArrays;
    } else if (NameIs(tag, TTouchPanelButton::XMLClassName())) {
        object = std::make_unique<TTouchPanelButton>(this);
        list = &mButtons;
    } else if (NameIs(tag, TTouchPanelPageItemGroup::XMLClassName()) || NameIs(tag, TagButtonGroup)) {
        object = std::make_unique<TTouchPanelPageItemGroup>(this);
        list = &mGroups;
    } else if (NameIs(tag, TTouchPanelVolumeCtrl::XMLClassName())) {
        object = std::make_unique<TTouchPanelVolumeCtrl>(this);
        list = &mVolumeCtrls;
    } else if (NameIs(tag, TagSound)) {
        object = std::make_unique<TTouchPanelSound>(this);
        list = &mSounds;
    } else if (IsPluginElement(tag)) {
        // A class that is not loaded is kept as a placeholder that writes its
        // element back unchanged.
        std::unique_ptr<TTouchPanelPluginObject> plugin(
            CreatePluginObjectForElement(Element, this, NameIs(tag, panelformat::TagPageItemExtender)));
        if (plugin->IsPlaceholder()) {
            const QString missing = PluginElementClassText(Element);
            if (!mMissingClasses.contains(missing)) mMissingClasses.append(missing);
        }
        object = std::move(plugin);
        list = &mLinkedObjects;
    } else if (NameIs(tag, panelformat::TagFont)) {
        object = std::make_unique<TTouchPanelFont>(this);
        list = &mLinkedObjects;
    } else {
        return {};
    }
    object->Load(Element, Refs);
    if (image && LoadDormant) image->Dormant();
    const QUuid guid = object->GetGUID();
    return {object.release(), list, guid};
}

void TGallery::ReadElementsInParallel(const std::vector<pugi::xml_node>& Elements, bool LoadDormant,
                                      TGUIDReferences& Refs, std::vector<TReadObject>& Read) {
    // Each block of elements is read on whichever thread takes it: its
    // objects and the references read. The objects are handed to the
    // gallery's thread by the thread that made them, while it still runs.
    // Plug-in objects are left to this thread: their classes come from
    // plug-ins.
    struct TBlock {
        std::vector<TReadObject> Reads; // one for each element, in order
        TGUIDReferences Refs;
    };
    const size_t blockCount = (Elements.size() + BlockElements - 1) / BlockElements;
    std::vector<TBlock> blocks(blockCount);
    QThread* const home = thread();
    // Whatever is not taken into the gallery's lists is freed on the way out.
    struct TUntaken {
        std::vector<TBlock>& Blocks;
        ~TUntaken() {
            for (TBlock& block : Blocks)
                for (TReadObject& read : block.Reads)
                    delete read.Object;
        }
    } untaken{blocks};
    // A move takes a lock of the gallery's thread: one block's objects move
    // while the other threads wait once, instead of meeting at every object.
    std::mutex moving;
    const auto handOver = [&](TBlock& Block) {
        const std::lock_guard lock(moving);
        for (TReadObject& read : Block.Reads)
            if (read.Object) MoveModelObjectToThread(read.Object, home);
    };
    std::exception_ptr error;
    const size_t failedBlock = ForEachIndexOnThreads(
        blockCount, true,
        [&](size_t b) {
            TBlock& block = blocks[b];
            const size_t first = b * BlockElements, end = std::min(Elements.size(), first + BlockElements);
            block.Reads.reserve(end - first);
            try {
                for (size_t i = first; i < end; ++i) {
                    if (gLoadElementHook) gLoadElementHook(this, int(i));
                    const pugi::xml_node e = Elements[i];
                    block.Reads.push_back(IsLeftToLoader(e) ? TReadObject{}
                                                            : ReadElementObject(e, LoadDormant, block.Refs));
                }
            } catch (...) {
                // What the block read before its failing element is kept.
                handOver(block);
                throw;
            }
            handOver(block);
        },
        error,
        [&](const std::function<void()>& Share) {
            // Like the loader thread: reports held back, GUIDs drawn once the
            // share is read.
            const TGallery* const outer = tLoadingGallery;
            tLoadingGallery = this;
            {
                const TDeferredGUIDs deferredGUIDs;
                Share();
            }
            tLoadingGallery = outer;
        });
    // The objects join their lists in file order, up to the first element
    // that failed; the plug-in objects are read here, in their place.
    for (size_t b = 0; b < blockCount && b <= failedBlock; ++b) {
        TBlock& block = blocks[b];
        for (size_t j = 0; j < block.Reads.size(); ++j) {
            // Joining a list marks each object: fetched a few ahead, as the
            // objects were made on other processors.
            if (j + 8 < block.Reads.size() && block.Reads[j + 8].Object) {
                const char* const ahead =
                    reinterpret_cast<const char*>(static_cast<QObject*>(block.Reads[j + 8].Object));
                __builtin_prefetch(ahead, 1);
                __builtin_prefetch(ahead + 64, 1);
                __builtin_prefetch(ahead + 128, 1);
            }
            TReadObject& read = block.Reads[j];
            // Only an element that gave no object can be a plug-in's: the
            // others' names, long out of the cache, are not read again.
            const pugi::xml_node e = Elements[b * BlockElements + j];
            if (!read.Object && IsLeftToLoader(e)) {
                read = ReadElementObject(e, LoadDormant, Refs);
                if (read.Object) MoveModelObjectToThread(read.Object, home);
            }
            if (!read.Object) {
                mUnknownElements.Note(e.name());
                continue;
            }
            read.List->Add(read.Object);
            Read.push_back(read);
            read.Object = nullptr;
        }
        for (const TGUIDReference& r : block.Refs.Items())
            Refs.Add(r.GUID, r.Referrer, r.Index);
    }
    if (error) std::rethrow_exception(error);
}

void TGallery::Load(bool LoadDormant) {
    const QString name = GetName();
    // Change reports are held back and dropped; a loaded gallery needs no saving.
    TUpdateScope update(this, false);
    struct TLoadEnd {
        TGallery* Gallery;
        const TGallery* OuterLoad = tLoadingGallery;
        // Objects took GUIDs of their own: the next save writes them.
        bool Renewed = false;
        ~TLoadEnd() {
            Gallery->mNeedsSaving = Renewed && !Gallery->mReadOnly;
            tLoadingGallery = OuterLoad;
        }
    } loadEnd{this};
    tLoadingGallery = this;
    try {
        Clear();
        mUnknownElements.Clear();
        mSharedGUIDs.clear();
        if (!QFileInfo::exists(name)) return;
        pugi::xml_document document;
        const TXMLParseResult parsed = LoadXMLDocument(document, name);
        if (!parsed.Ok) {
            // Not XML at all (a picture renamed, say): that first, the parser's words after.
            mLoadError = parsed.Line > 0 ? QStringLiteral("%1 is not a gallery file.\r\n\r\n%2\r\nLine: %3, position: %4")
                                               .arg(name, parsed.Reason)
                                               .arg(parsed.Line)
                                               .arg(parsed.Position)
                                         : QStringLiteral("Unknown error loading ") + name +
                                               (parsed.Reason.isEmpty() ? QString()
                                                                        : QStringLiteral("\r\n\r\n") + parsed.Reason);
            mReadOnly = true;
            return;
        }
        const pugi::xml_node root = document.document_element();
        if (!root) return;
        mReadOnly = FileIsReadOnly(name);
        std::vector<pugi::xml_node> elements;
        for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling())
            elements.push_back(e);
        TGUIDReferences refs;
        std::vector<TReadObject> read;
        read.reserve(elements.size());
        // The objects take the GUIDs of their elements; those read without
        // one get a fresh one when the scope closes, before references are
        // resolved.
        std::optional<TDeferredGUIDs> deferredGUIDs(std::in_place);
        if (elements.size() >= ParallelLoadElements) {
            // Read as reading them in order would: the objects before the
            // first element that fails are kept, and its error is raised.
            mHandedOver = true;
            ReadElementsInParallel(elements, LoadDormant, refs, read);
        } else {
            for (size_t i = 0; i < elements.size(); ++i) {
                if (gLoadElementHook) gLoadElementHook(this, int(i));
                const TReadObject r = ReadElementObject(elements[i], LoadDormant, refs);
                if (!r.Object) {
                    mUnknownElements.Note(elements[i].name());
                    continue;
                }
                r.List->Add(r.Object);
                read.push_back(r);
            }
        }
        deferredGUIDs.reset();
        // Resolve the references: the first object of a GUID in FindByGUID's
        // order, list by list as ForEachChildList visits them. One pass over
        // the objects in file order, where an object of an earlier list takes
        // a GUID over from one of a later list. An object read without a GUID
        // has a fresh one that no reference can name.
        std::vector<const TZDMObjectList*> order;
        ForEachChildList([&](TZDMObjectList* List) { order.push_back(List); });
        const auto rank = [&](const TZDMObjectList* List) {
            return qsizetype(std::find(order.begin(), order.end(), List) - order.begin());
        };
        // Only the GUIDs that references name are looked for: a small table
        // that stays in the cache, instead of one entry for every object.
        QHash<QUuid, std::pair<qsizetype, TTouchPanelObject*>> byGUID;
        byGUID.reserve(refs.Count());
        for (const TGUIDReference& r : refs.Items())
            byGUID.insert(r.GUID, {0, nullptr});
        for (const TReadObject& r : read) {
            if (r.GUID.isNull()) continue;
            const auto it = byGUID.find(r.GUID);
            if (it == byGUID.end()) continue;
            const qsizetype listRank = rank(r.List);
            if (!it->second || listRank < it->first) *it = {listRank, r.Object};
        }
        // Every referrer and every target is the gallery's own.
        const TTouchPanelObject::TLinkingOwnObjects linking;
        for (const TGUIDReference& r : refs.Items())
            if (TTouchPanelObject* target = byGUID.value(r.GUID).second)
                r.Referrer->SetReference(target, r.Index);
        // No two objects under one GUID: the first in the lists' order (the
        // one references led to) keeps it, as in configurations.
        mSharedGUIDs = RenewSharedGUIDs([&](const std::function<void(TTouchPanelObject*)>& Visit) {
            ForEachChildList([&](TZDMObjectList* List) {
                for (TZDMObject* o : *List)
                    if (auto* object = qobject_cast<TTouchPanelObject*>(o)) Visit(object);
            });
        });
        loadEnd.Renewed = !mSharedGUIDs.isEmpty();
    } catch (const std::exception& e) {
        // What was read stays; the gallery is read-only so that the part not
        // read is never overwritten.
        mLoadError = QStringLiteral("Error loading %1\r\n\r\n%2").arg(name, ExceptionMessage(e));
        mReadOnly = true;
    }
}

void TGallery::ShowLoadMessages(const QString& FileName, const TLoadMessages& Messages) {
    platform::Guarded([&] {
        // A failed load is reported by its error alone (the gallery is
        // read-only for the run); a second box on its classes adds nothing.
        if (!Messages.Error.isEmpty()) {
            CommError(Messages.Error);
            return;
        }
        if (!Messages.MissingClasses.isEmpty())
            platform::ShowMessageBox(
                QStringLiteral(
                    "The gallery %1 holds objects of classes that are not loaded (their plug-ins are "
                    "missing); they are kept unchanged but cannot be edited or downloaded:\r\n\r\n")
                        .arg(FileName) +
                    Messages.MissingClasses.join(QStringLiteral("\r\n")),
                QStringLiteral("Missing plug-ins"), platform::MsgIcon::Warning, platform::MB_OK);
        if (!Messages.SharedGUIDs.isEmpty())
            platform::ShowMessageBox(QStringLiteral("%1 is damaged; it was loaded, and the next save stores it as it "
                                                    "is now:\r\n\r\n%2")
                                         .arg(FileName, SharedGUIDsText(Messages.SharedGUIDs)),
                                     QStringLiteral("Damaged gallery"), platform::MsgIcon::Warning, platform::MB_OK);
        ShowDamagedSoundsWarning(FileName, Messages.DamagedSounds);
        ShowLongSoundsWarning(FileName, Messages.LongSounds);
        panelxml::ShowUnknownElementsWarning(FileName, Messages.UnknownElements);
    });
}

// ---- TTheme ----

TTheme::TTheme(TGallery* Gallery, TTouchPanelImage* Background)
    : TZDMObject(nullptr), mGallery(Gallery), mBackground(Background) {}

QString TTheme::GetName() const {
    return mGallery->ShortName() + QStringLiteral(" - ") + mBackground->GetName();
}
