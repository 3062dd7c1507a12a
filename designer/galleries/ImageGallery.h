#pragma once
// A gallery: a file of reusable panel objects beside the configurations.
// Image galleries (".gallery") hold pictures, text pictures, picture arrays,
// buttons, groups and volume controls with the objects they refer to; sound
// galleries (".sounds") hold sounds. Both are TGallery; the main window's
// list that holds a gallery says which kind it is. TTheme pairs a gallery
// with one of its pictures that suits a panel as background.
//
// Threads: a gallery lives on the GUI thread and is read once, on a loader
// thread of its own (TGalleryLoader), started by the first access or earlier
// in the background. Every access to its content waits for that thread
// (CheckLoaded); on the loader thread itself the wait returns at once.
// Before it ends, the loader moves every object it made to the gallery's
// thread and queues the messages of the load (read errors, missing plug-in
// classes) to be shown there from the event loop.
//
// A file that could not be read completely (it does not parse, or the read
// stopped part-way) makes the gallery read-only for the run, like a file
// without write permission: it never needs saving and Save never writes, so
// the file is not replaced by what little was read.
//
// Ownership: the main window owns its galleries and calls Close() before it
// frees one (Close saves and may raise); the destructor only waits.
#include "panelkit/PanelKit.h"
#include "panelkit/PanelXml.h"

#include <QList>
#include <QString>
#include <QThread>
#include <functional>
#include <utility>
#include <vector>

class TGallery;

// The thread that reads one gallery. Owned by the gallery, which frees it
// after waiting for it.
class TGalleryLoader : public QThread {
    Q_OBJECT

public:
    // The gallery starts it.
    TGalleryLoader(TGallery* Gallery, bool LoadDormant);

protected:
    void run() override;

private:
    TGallery* mGallery;
    bool mLoadDormant;
};

class TGallery : public TZDMObject, public ITouchPanelObjectContainer, public TTouchPanelObject::TCopyTarget {
    Q_OBJECT
    Q_INTERFACES(ITouchPanelObjectContainer)
    Q_CLASSINFO("ClassGUID", "{0F0E28DC-83C4-4F99-B1AD-7D3CB4328931}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TGallery)

public:
    // An empty gallery bound to FileName (its Name); nothing is read yet.
    explicit TGallery(const QString& FileName);
    // Waits for the loader; never saves (see Close).
    ~TGallery() override;
    TGallery(const TGallery&) = delete;
    TGallery& operator=(const TGallery&) = delete;

    // Waits for the loader, then saves when the gallery needs saving; a save
    // error is raised to the caller. Call it before freeing a gallery.
    void Close();

    // Counts and indexed access; each starts the load when needed and waits.
    int ImageCount();
    int GraphicArrayCount();
    int PageItemImageCount();
    int ButtonCount();
    int GroupCount();
    int VolumeCtrlCount();
    int SoundCount();
    int LinkedObjectCount();
    TTouchPanelImage* Images(int Index);
    TTouchPanelImage* PageItemImages(int Index);
    TTouchPanelGraphicArray* GraphicArrays(int Index);
    TTouchPanelButton* Buttons(int Index);
    TTouchPanelPageItemGroup* Groups(int Index);
    TTouchPanelVolumeCtrl* VolumeCtrls(int Index);
    TTouchPanelSound* Sounds(int Index);
    TTouchPanelStoredObject* LinkedObjects(int Index);

    // Unsaved changes (waits for a running load, never starts one).
    bool NeedsSaving();
    // The user gives the unsaved changes up: Close writes nothing for them.
    void DropChanges();
    // The file name without folder, cut before its first ".".
    QString ShortName() const;

    // Starts the load when it was not started (pictures made dormant with
    // LoadDormant); with Wait, waits for it.
    void CheckLoaded(bool Wait, bool LoadDormant);
    void CheckLoaded() { CheckLoaded(true, false); }
    // Waits for a running loader and frees it; returns at once on the
    // loader's own thread.
    void WaitForLoader();

    // Writes a changed gallery (nothing for a read-only one). Raises
    // ETavexError naming the file once: when the file has become read-only
    // since it was read (mode bits, also for root), or the write failed.
    void Save();
    // Empties every list, then reports the change.
    void Clear();
    // Pictures and page-item pictures release their decoded bitmaps.
    void Dormant();

    // New objects owned by the gallery (Source none: an empty object). One
    // made from a Source takes Source's content and revision and the GUID
    // and tie to Source that the copy rule gives (TTouchPanelObject::
    // CopyIdentity): a duplicate of its own where the gallery holds Source
    // or a copy of it, else Source's copy. Where the copy it holds is one
    // it keeps only for its buttons (a page-item picture, a picture array,
    // a linked object), that copy is the result, a page-item picture
    // brought to the shown pictures by AddNewImage(Source, false).
    TTouchPanelImage* AddNewImage(const TTouchPanelImage* Source, bool PageItemImage);
    TTouchPanelTextImage* AddNewTextImage(bool PageItemImage);
    TTouchPanelGraphicArray* AddNewGraphicArray(const TTouchPanelGraphicArray* Source);
    TTouchPanelButton* AddNewButton(const TTouchPanelButton* Source);
    TTouchPanelPageItemGroup* AddNewGroup(const TTouchPanelPageItemGroup* Source);
    TTouchPanelVolumeCtrl* AddNewVolumeCtrl(const TTouchPanelVolumeCtrl* Source);
    TTouchPanelSound* AddNewSound(const TTouchPanelSound* Source);
    // A new object made from Source in the list for its class; none for
    // classes a gallery does not keep.
    TTouchPanelObject* AddObject(const TTouchPanelObject* Source);

    // The first object with GUID (pictures, picture arrays, page-item
    // pictures, buttons, groups, volume controls, sounds, linked objects);
    // with OfClassOf, the first of that object's class.
    TTouchPanelObject* FindByGUID(const QUuid& GUID, const TTouchPanelObject* OfClassOf = nullptr);
    // The gallery's counterpart of Object (fonts by Match, else FindCopyOf).
    TTouchPanelObject* FindObject(const TTouchPanelObject* Object);
    // TTouchPanelObject::TCopyTarget (of a loaded gallery): what the gallery
    // holds under GUID, told against Object's class; its object of Object's
    // class under Object's GUID, else the first that stands for what Object
    // stands for under a GUID of its own (IsCopyOf: another class there is
    // none).
    TTouchPanelObject::THeldUnder HeldUnder(const QUuid& GUID,
                                            const TTouchPanelObject* Object) const override;
    TTouchPanelObject* FindCopyOf(const TTouchPanelObject* Object) const override;
    // What the gallery holds only for its buttons, groups and volume
    // controls: its page-item pictures, picture arrays and linked objects
    // (none of them shown as the user's).
    bool IsBookkeepingCopy(const TTouchPanelObject* Copy) const override;

    // Themes of Panel: the pictures that suit it as background.
    bool HasThemes(TTouchPanel* Panel);
    int ThemeCount(TTouchPanel* Panel);
    TTouchPanelImage* Themes(int Index, TTouchPanel* Panel);

    // Every object the buttons, groups and volume controls refer to (each
    // of them included), once each.
    QList<TTouchPanelObject*> CollectReferencedObjects();
    // How many references the gallery's other objects hold to Object (each
    // referrer added to Users), as a configuration counts them.
    int GetReferenceCount(const TTouchPanelObject* Object, TTreeList* Users = nullptr) const;

    // TZDMObject
    using TZDMObject::Updated;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList* List)>& Visit) const override;
    // Deletes Child, then the picture arrays, page-item pictures and linked
    // objects nothing refers to any more.
    void DeleteChild(TZDMObject* Child) override;
    // Waits for a running load (the loader decides it).
    bool IsReadOnly() const override;
    // A picture that changed clears the thumbnails of the items using it;
    // every change marks the gallery as needing saving unless read-only.
    void Updated(TZDMObject* Source) override;

    // ITouchPanelObjectContainer
    void RegisterStoredObject(TTouchPanelStoredObject*) override {}
    TTouchPanelObject* ImportObject(TTouchPanelObject* Object) override;
    void ReleaseStoredObject(TTouchPanelStoredObject*) override {}
    int GetLogicalDisplayWidth() override { return 500; }
    int GetLogicalDisplayHeight() override { return 500; }
    bool OwnsObjectIDs() override { return false; }
    TZDMObjectClass GetContainerClass() override { return StaticClass(); }
    TTouchPanelStoredObject* GetObjectByID(uint16_t) override { return nullptr; }
    TTextEncoding GetEncoding() override { return panelformat::teUTF8; }

    // Tests: called on the loader thread before each element of the file is
    // read (Index from 0); may raise, as a faulty element would. Empty to remove.
    using TLoadElementHook = std::function<void(TGallery* Gallery, int Index)>;
    static void SetLoadElementHookForTests(TLoadElementHook Hook);

private:
    friend class TGalleryLoader;
    // Reads the file (loader thread); objects the file gives one GUID get
    // GUIDs of their own (RenewSharedGUIDs). Messages for the user are kept
    // in mLoadError / mMissingClasses / mUnknownElements / mSharedGUIDs for the loader to
    // queue, with the sounds found damaged or too long.
    void Load(bool LoadDormant);
    // An object read from the file, the list it joins and the GUID it was
    // read with (none: it gets a fresh one).
    struct TReadObject {
        TTouchPanelObject* Object = nullptr;
        TZDMObjectList* List = nullptr;
        QUuid GUID;
    };
    // Reads one top-level element of the file into a new object, not yet in
    // its list; no object for an element the gallery passes over. A failing
    // element leaves nothing behind.
    TReadObject ReadElementObject(pugi::xml_node Element, bool LoadDormant, TGUIDReferences& Refs);
    // Reads the elements of a large file on several threads. Their objects
    // join their lists, and Read, in file order up to the first element that
    // fails, whose error is then raised; all of them are on the gallery's
    // thread already.
    void ReadElementsInParallel(const std::vector<pugi::xml_node>& Elements, bool LoadDormant,
                                TGUIDReferences& Refs, std::vector<TReadObject>& Read);
    // What a load has to tell the user, gathered on the loader thread.
    struct TLoadMessages {
        QString Error;
        QStringList MissingClasses;
        QStringList DamagedSounds;
        QStringList LongSounds;
        panelxml::TUnknownElements UnknownElements;
        QStringList SharedGUIDs;
        bool IsEmpty() const {
            return Error.isEmpty() && MissingClasses.isEmpty() && DamagedSounds.isEmpty() &&
                   LongSounds.isEmpty() && UnknownElements.IsEmpty() && SharedGUIDs.isEmpty();
        }
    };
    // Copy (made from Source, in no list yet) takes Identity (the copy
    // rule's answer, asked before Copy took Source's content), with
    // Source's revision.
    // A copy the gallery held for its own bookkeeping (IsBookkeepingCopy)
    // becomes the user's copy of Source: it takes Source's newer content,
    // and with Show a page-item picture joins the shown pictures.
    TTouchPanelObject* TakeUpCopy(TTouchPanelObject* Copy, const TTouchPanelObject* Source, bool Show);
    static void TakeCopyIdentity(TTouchPanelObject* Copy, const TTouchPanelObject* Source,
                                 const TTouchPanelObject::TCopyIdentity& Identity);
    // Runs on the GUI thread from the event loop.
    static void ShowLoadMessages(const QString& FileName, const TLoadMessages& Messages);
    static bool FileIsReadOnly(const QString& FileName);

    TZDMObjectList mImages;
    TZDMObjectList mGraphicArrays;
    TZDMObjectList mPageItemImages;
    TZDMObjectList mButtons;
    TZDMObjectList mGroups;
    TZDMObjectList mVolumeCtrls;
    TZDMObjectList mSounds;
    TZDMObjectList mLinkedObjects;
    bool mNeedsSaving = false;
    bool mReadOnly = false;
    bool mLoaded = false;
    // Set by a load whose objects were handed to the gallery's thread as
    // they were read.
    bool mHandedOver = false;
    TGalleryLoader* mLoader = nullptr;
    // Written by the loader, read after it ended.
    QString mLoadError;
    QStringList mMissingClasses;
    panelxml::TUnknownElements mUnknownElements;
    // The GUIDs the file gave more than one object, with their holders.
    QStringList mSharedGUIDs;
};

// One theme: a gallery and one of its pictures as background. Owns neither.
class TTheme : public TZDMObject {
    Q_OBJECT
    TAVEX_MODEL_OBJECT(TTheme)

public:
    TTheme(TGallery* Gallery, TTouchPanelImage* Background);
    TGallery* GetGallery() const { return mGallery; }
    TTouchPanelImage* GetBackground() const { return mBackground; }
    // Gallery short name + " - " + the background's name.
    QString GetName() const override;

private:
    TGallery* mGallery;
    TTouchPanelImage* mBackground;
};
