#include "designer/galleries/ImageGallery.h"

#include "model/ObjectThread.h"
#include "model/WaitCursor.h"
#include "model/XMLHelpers.h"
#include "model/ZDMHelpers.h"
#include "model/ZDMUndo.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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
        gallery->ForEachChildList([&](TZDMObjectList* List) {
            for (TZDMObject* o : *List) MoveModelObjectToThread(o, home);
        });
    } catch (...) {
    }
    const QString error = gallery->mLoadError;
    const QStringList missing = gallery->mMissingClasses;
    if ((error.isEmpty() && missing.isEmpty()) || !QCoreApplication::instance()) return;
    // Shown on the GUI thread from its event loop, never from here and never
    // inside an accessor that waits for this thread; the texts travel with
    // the call, so a gallery closed meanwhile still has them shown.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [name = gallery->GetName(), error, missing] { TGallery::ShowLoadMessages(name, error, missing); },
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
        image.reset(qobject_cast<TTouchPanelImage*>(Source->GetClass()->Create(this)));
        image->Assign(Source);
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
    if (Source) array->Assign(Source);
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
        button->Assign(Source);
        DropButtonLinks(result);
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
        group->Assign(Source);
        for (int i = 0; i < group->GetItemCount(); ++i) {
            TTouchPanelPageItem* item = group->GetItem(i);
            if (auto* button = qobject_cast<TTouchPanelButton*>(item)) DropButtonLinks(button);
            item->SetGlobal(false);
        }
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
        ctrl->Assign(Source);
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
    if (Source) sound->Assign(Source);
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
    {
        TUndoSuspension identity;
        copy->SetGUID(Source->GetGUID());
        copy->SetRevision(Source->Revision());
    }
    TTouchPanelStoredObject* result = copy.get();
    mLinkedObjects.Add(copy.release());
    try {
        result->Assign(Source);
        result->SetGUID(Source->GetGUID());
    } catch (...) {
        delete mLinkedObjects.Extract(mLinkedObjects.IndexOf(result));
        throw;
    }
    return result;
}

// ---- finding and importing ----

TTouchPanelObject* TGallery::FindByGUID(const QUuid& GUID) {
    CheckLoaded();
    for (TZDMObjectList* list : {&mImages, &mGraphicArrays, &mPageItemImages, &mButtons, &mGroups, &mVolumeCtrls,
                                 &mSounds, &mLinkedObjects})
        for (TZDMObject* o : *list)
            if (o->GetGUID() == GUID) return qobject_cast<TTouchPanelObject*>(o);
    return nullptr;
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
    return FindByGUID(Object->GetGUID());
}

TTouchPanelObject* TGallery::ImportObject(TTouchPanelObject* Object) {
    CheckLoaded();
    if (!Object) return nullptr;
    if (auto* extender = qobject_cast<TTouchPanelPageItemExtender*>(Object); extender && !extender->StoreInGallery())
        return nullptr;
    const bool importable = qobject_cast<TTouchPanelImage*>(Object) || qobject_cast<TTouchPanelGraphicArray*>(Object) ||
                            qobject_cast<TTouchPanelApplet*>(Object) ||
                            qobject_cast<TTouchPanelPageItemExtender*>(Object) ||
                            qobject_cast<TTouchPanelFont*>(Object) || qobject_cast<TTouchPanelSound*>(Object);
    if (!importable) return nullptr;
    if (auto* existing = qobject_cast<TTouchPanelStoredObject*>(FindObject(Object))) {
        // The newer revision wins; an equal one keeps the gallery's copy.
        if (existing->Revision() < Object->Revision()) existing->Assign(Object);
        return existing;
    }
    TUpdateScope update(this, false);
    TUndoSuspension noUndo;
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
    const QString suffix = QStringLiteral(" while saving ") + GetName();
    try {
        SaveXMLDocument(document, GetName());
    } catch (ETavexError& e) {
        e.SetMessage(e.Message() + suffix);
        throw;
    } catch (const std::exception& e) {
        throw ETavexError(QString::fromUtf8(e.what()) + suffix);
    }
    mNeedsSaving = false;
}

TTouchPanelImage* TGallery::LoadNewImage(pugi::xml_node Element, bool PageItemImage, TGUIDReferences& Refs) {
    TTouchPanelImage* image = NameIs(Element.attribute(panelformat::AttrType).value(), "text")
                                  ? AddNewTextImage(PageItemImage)
                                  : AddNewImage(nullptr, PageItemImage);
    try {
        image->Load(Element, Refs);
    } catch (...) {
        TZDMObjectList& list = PageItemImage ? mPageItemImages : mImages;
        delete list.Extract(list.IndexOf(image));
        throw;
    }
    return image;
}

void TGallery::Load(bool LoadDormant) {
    const QString name = GetName();
    // Change reports are held back and dropped; a loaded gallery needs no saving.
    TUpdateScope update(this, false);
    struct TLoadEnd {
        TGallery* Gallery;
        const TGallery* OuterLoad = tLoadingGallery;
        ~TLoadEnd() {
            Gallery->mNeedsSaving = false;
            tLoadingGallery = OuterLoad;
        }
    } loadEnd{this};
    tLoadingGallery = this;
    // What an object read from an element that then failed would leave.
    const auto loadInto = [](TZDMObjectList& List, TTouchPanelObject* Object, pugi::xml_node Element,
                             TGUIDReferences& Refs) {
        try {
            Object->Load(Element, Refs);
        } catch (...) {
            delete List.Extract(List.IndexOf(Object));
            throw;
        }
    };
    try {
        Clear();
        if (!QFileInfo::exists(name)) return;
        pugi::xml_document document;
        const TXMLParseResult parsed = LoadXMLDocument(document, name);
        if (!parsed.Ok) {
            mLoadError = parsed.Line > 0 ? QStringLiteral("Error loading %1\r\n\r\n%2\r\nLine: %3, position: %4")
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
        TGUIDReferences refs;
        // The objects take the GUIDs of their elements; those read without
        // one get a fresh one when the scope closes, before references are
        // resolved.
        std::optional<TDeferredGUIDs> deferredGUIDs(std::in_place);
        int index = 0;
        for (pugi::xml_node e = root.first_child(); e; e = e.next_sibling(), ++index) {
            if (gLoadElementHook) gLoadElementHook(this, index);
            if (e.type() != pugi::node_element)
                throw EXMLError(QStringLiteral("The gallery holds text outside its objects"));
            const char* tag = e.name();
            if (NameIs(tag, TagImage) || NameIs(tag, TagMenuItemImage)) {
                TTouchPanelImage* image = LoadNewImage(e, NameIs(tag, TagMenuItemImage), refs);
                if (LoadDormant) image->Dormant();
            } else if (NameIs(tag, TagGraphicArray)) {
                loadInto(mGraphicArrays, AddNewGraphicArray(nullptr), e, refs);
            } else if (NameIs(tag, TTouchPanelButton::XMLClassName())) {
                loadInto(mButtons, AddNewButton(nullptr), e, refs);
            } else if (NameIs(tag, TTouchPanelPageItemGroup::XMLClassName()) || NameIs(tag, TagButtonGroup)) {
                loadInto(mGroups, AddNewGroup(nullptr), e, refs);
            } else if (NameIs(tag, TTouchPanelVolumeCtrl::XMLClassName())) {
                loadInto(mVolumeCtrls, AddNewVolumeCtrl(nullptr), e, refs);
            } else if (NameIs(tag, TagSound)) {
                loadInto(mSounds, AddNewSound(nullptr), e, refs);
            } else if (NameIs(tag, panelformat::TagApplet) || NameIs(tag, panelformat::TagPageItemExtender)) {
                // A class that is not loaded is kept as a placeholder that
                // writes its element back unchanged.
                std::unique_ptr<TTouchPanelPluginObject> plugin(
                    CreatePluginObjectForElement(e, this, NameIs(tag, panelformat::TagPageItemExtender)));
                if (plugin->IsPlaceholder()) {
                    const QString missing = PluginElementClassText(e);
                    if (!mMissingClasses.contains(missing)) mMissingClasses.append(missing);
                }
                plugin->Load(e, refs);
                mLinkedObjects.Add(plugin.release());
            } else if (NameIs(tag, panelformat::TagFont)) {
                auto font = std::make_unique<TTouchPanelFont>(this);
                font->Load(e, refs);
                mLinkedObjects.Add(font.release());
            }
        }
        deferredGUIDs.reset();
        // Resolve the references: the first object of a GUID in FindByGUID's order.
        QHash<QUuid, TTouchPanelObject*> byGUID;
        for (TZDMObjectList* list : {&mImages, &mGraphicArrays, &mPageItemImages, &mButtons, &mGroups, &mVolumeCtrls,
                                     &mSounds, &mLinkedObjects})
            for (TZDMObject* o : *list)
                if (!byGUID.contains(o->GetGUID())) byGUID.insert(o->GetGUID(), qobject_cast<TTouchPanelObject*>(o));
        for (const TGUIDReference& r : refs.Items())
            if (TTouchPanelObject* target = byGUID.value(r.GUID)) r.Referrer->SetReference(target, r.Index);
    } catch (const std::exception& e) {
        // What was read stays; the gallery is read-only so that the part not
        // read is never overwritten.
        mLoadError = QStringLiteral("Error loading %1\r\n\r\n%2").arg(name, ExceptionMessage(e));
        mReadOnly = true;
    }
}

void TGallery::ShowLoadMessages(const QString& FileName, const QString& Error, const QStringList& MissingClasses) {
    platform::Guarded([&] {
        if (!Error.isEmpty()) CommError(Error);
        if (!MissingClasses.isEmpty())
            platform::ShowMessageBox(
                QStringLiteral("The gallery %1 holds objects of classes that are not loaded (their plug-ins are "
                               "missing); they are kept unchanged but cannot be edited or downloaded:\r\n\r\n")
                        .arg(FileName) +
                    MissingClasses.join(QStringLiteral("\r\n")),
                QStringLiteral("Missing plug-ins"), platform::MsgIcon::Warning, platform::MB_OK);
    });
}

// ---- TTheme ----

TTheme::TTheme(TGallery* Gallery, TTouchPanelImage* Background)
    : TZDMObject(nullptr), mGallery(Gallery), mBackground(Background) {}

QString TTheme::GetName() const {
    return mGallery->ShortName() + QStringLiteral(" - ") + mBackground->GetName();
}
