#pragma once
// The panel object model's base classes: TTouchPanelObject (saves, loads and
// references other panel objects), TTouchPanelStoredObject (adds the object
// ID and the download block) and its hardware loader, the pending GUID
// references of a load, and the container interface that documents and
// galleries implement. Objects live on the GUI thread; a gallery loader
// thread builds its own objects and records nothing. The guide to declaring
// a new stored-object class is in panelkit/PanelKit.h.
#include "model/ZDMGlobal.h"
#include "panelkit/PanelFormats.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <pugixml.hpp>

class TTouchPanelObject;
class TTouchPanelStoredObject;
class TBinData;

using panelformat::TTextEncoding;

// "no", "yes": Booleans in panel XML; only "yes" reads as true.
extern const char* const YesNoString[2];
inline bool IsYes(const char* Text) { return NameIs(Text, "yes"); }

// The references of a page button (images, actions, sound, font).
enum TObjectReferenceType : uint8_t {
    ort_UnpressedImage = 0,
    ort_UnpressedActiveImage = 1,
    ort_PressedImage = 2,
    ort_OverlayImage = 3,
    ort_OverlayActiveImage = 4,
    ort_ShortPress = 5,
    ort_LongPress = 6,
    ort_Release = 7,
    ort_Sound = 8,
    ort_Unused9 = 9,
    ort_OverlayFont = 10,
};
inline constexpr int ObjectReferenceTypeCount = 11;
extern const char* const ObjectReferenceTypeStrings[ObjectReferenceTypeCount];

// One pending reference of a load: the GUID of the target, the object that
// refers to it and the reference index it gives.
struct TGUIDReference {
    QUuid GUID;
    TTouchPanelObject* Referrer = nullptr;
    int Index = 0;
};

// The pending references of one load, in the order they were met. Load sets
// the current referrer while an object reads its element, so that the static
// TTouchPanelObject::AddReference knows who refers.
class TGUIDReferences {
public:
    void Add(const QUuid& GUID, TTouchPanelObject* Referrer, int Index) { mItems.append({GUID, Referrer, Index}); }
    int Count() const { return int(mItems.size()); }
    const TGUIDReference& Get(int Index) const { return mItems.at(Index); }
    const QList<TGUIDReference>& Items() const { return mItems; }
    void Clear() { mItems.clear(); }
    TTouchPanelObject* CurrentReferrer() const { return mCurrent; }

    // Makes Object the current referrer for a scope.
    class TReferrerScope {
    public:
        TReferrerScope(TGUIDReferences& Refs, TTouchPanelObject* Object) : mRefs(Refs), mPrevious(Refs.mCurrent) {
            Refs.mCurrent = Object;
        }
        ~TReferrerScope() { mRefs.mCurrent = mPrevious; }
        TReferrerScope(const TReferrerScope&) = delete;
        TReferrerScope& operator=(const TReferrerScope&) = delete;

    private:
        TGUIDReferences& mRefs;
        TTouchPanelObject* mPrevious;
    };

private:
    QList<TGUIDReference> mItems;
    TTouchPanelObject* mCurrent = nullptr;
};

// What a container (configuration or gallery) offers the objects it holds.
class ITouchPanelObjectContainer {
public:
    virtual ~ITouchPanelObjectContainer() = default;
    // A stored object joined the container: it gets a valid, unique ID.
    virtual void RegisterStoredObject(TTouchPanelStoredObject* Object) = 0;
    // The container's own copy of an object from elsewhere (none: not taken).
    virtual TTouchPanelObject* ImportObject(TTouchPanelObject* Object) = 0;
    // A stored object left the container: its ID is free again.
    virtual void ReleaseStoredObject(TTouchPanelStoredObject* Object) = 0;
    virtual int GetLogicalDisplayWidth() = 0;
    virtual int GetLogicalDisplayHeight() = 0;
    virtual bool OwnsObjectIDs() = 0;
    virtual TZDMObjectClass GetContainerClass() = 0;
    virtual TTouchPanelStoredObject* GetObjectByID(uint16_t ID) = 0;
    virtual TTextEncoding GetEncoding() = 0;
};
#define ITouchPanelObjectContainer_iid "{AEE23543-3260-47B8-81E4-D602593F58F5}"
Q_DECLARE_INTERFACE(ITouchPanelObjectContainer, ITouchPanelObjectContainer_iid)

// How an object joins another container when something there refers to it:
// imported as the container's own copy, or referred to as it stands.
enum TLocalCopyBehaviour : uint8_t { lcbImport, lcbReference };

// A set of objects a reference walk has passed (cycles of macros and links
// end there).
using TVisitedObjects = QSet<const TTouchPanelObject*>;

class TTouchPanelObject : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6B1E5F7A-3C2D-4E8F-9A10-2B3C4D5E6F70}")
    TAVEX_MODEL_OBJECT(TTouchPanelObject)

public:
    explicit TTouchPanelObject(TZDMObject* Owner = nullptr);

    // Copies keep the GUID and the revision.
    void AssignTo(QObject* Dest) const override;
    // Takes Source's content; a copy in a container then links only to what
    // that container holds: every link into another one leads to the
    // container's own copy (GetLocalCopy), or nowhere when it can hold none.
    void Assign(const QObject* Source) override;
    // Every link of the object (its parts' included) into another container
    // than Container leads to Container's own copy (ImportObject), or
    // nowhere when it can hold none; links that refer as they stand stay.
    void LeadLinksInto(ITouchPanelObjectContainer* Container);
    // The clipboard keeps the object whole (PanelClipboard.cpp): a private
    // configuration of the source's type holds copies of everything the
    // object links to. A page item is cloned with its links leading there;
    // a stored object is referred to while it stays in its document, and
    // its copy there stands in once the document closes or another file
    // is opened over it.
    TClipboardContent MakeClipboardContent() override;

    // Writes the object into Element (made by the caller): its attributes,
    // then its child elements. Overrides call the inherited Save first.
    virtual void Save(pugi::xml_node Element) const;
    // Reads the attributes, then calls LoadElement for every child element.
    virtual void Load(pugi::xml_node Element, TGUIDReferences& References);
    // One child element; overrides pass it to the inherited one first, then
    // compare the tag with their own; unknown tags are ignored.
    virtual void LoadElement(pugi::xml_node Child, TGUIDReferences& References);
    // Records a pending reference of the object now loading; an empty or
    // all-zero GUID text adds nothing, other text that is no GUID raises
    // EConvertError.
    static void AddReference(TGUIDReferences& References, const QString& GUIDText, int Index);
    static void AddReference(TGUIDReferences& References, const char* GUIDText, int Index);
    // A pending reference resolved (Object none: the target was not found).
    virtual void SetReference(TTouchPanelObject* Object, int Index);
    // Every own link to Original now leads to New (none unlinks).
    virtual void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New);

    // Reference walks. CountReferences: this object is aObject (counted), or
    // its links are walked; every object is walked once per walk.
    void CountReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                         int& Count) const;
    // For each own non-null link: Link->CountReferences(...).
    virtual void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                      TTreeList* TreeList, int& Count) const;
    // Adds this object and everything it refers to (transitively) to List, once each.
    void LoadReferencedObjects(QList<TTouchPanelObject*>& List);
    // For each own non-null link: Link->LoadReferencedObjects(List).
    virtual void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List);
    // How many references to aObject this object's links hold (walked
    // transitively, each object once); TreeList, when given, gets the
    // objects that refer (only a tree list that does not own its objects is
    // filled). Documents and galleries count over all they hold.
    virtual int GetReferenceCount(const TTouchPanelObject* aObject, TTreeList* TreeList = nullptr) const;
    int GetReferenceCount(const TTouchPanelObject* aObject, TTreeList& TreeList) const {
        return GetReferenceCount(aObject, &TreeList);
    }

    // Same object for the user (fonts: same face and subsets).
    virtual bool Match(const TTouchPanelObject* Other) const;
    // A container's copy takes the content of a newer Source (Assign). A
    // copy found by Match under a GUID of its own keeps it where HolderOfGUID
    // (the container's object under Source's GUID, if any) is another object;
    // one that stands for Source under a GUID of its own (IsCopyOf) keeps it.
    void TakeNewerContent(const TTouchPanelObject* Source, const TTouchPanelObject* HolderOfGUID);
    // Other is of this object's own class (a placeholder: of the same
    // missing class). A container's object under the GUID of an object of
    // another class is no copy of it (a hand-edited or foreign file).
    virtual bool SameClassAs(const TTouchPanelObject* Other) const;

    // ---- a copy's identity: one rule (CopyIdentity) ----
    // Every copy a configuration or a gallery makes of an object, from
    // another container or from itself, takes the GUID and the tie to its
    // source that CopyIdentity gives, by one rule:
    // - the target holds the object, or a copy of it (IsCopyOf, under
    //   whatever GUID): the new object is a deliberate duplicate (a drop or
    //   paste onto a list), an object of its own: a new GUID, and it stands
    //   for nothing;
    // - else it is the copy: the source's GUID where the target holds
    //   nothing under it; where the target holds another class there (a
    //   hand-edited or foreign file), the first GUID derived from the
    //   source's (DerivedGUIDs) that it does not hold, so that the copy is
    //   known as the source's after a save and reload, with no change to
    //   the file (a new GUID where it holds something under each: then the
    //   tie lasts while the documents are open, and a paste after a reload
    //   makes one more copy). The copy stands for the source, and for what
    //   the source stands for.
    // - the copy the target holds is one it made for its own bookkeeping
    //   (IsBookkeepingCopy: a gallery's copy for its buttons, in a list the
    //   user does not see): no duplicate of the user's; that copy is the
    //   new object (TCopyIdentity::Existing), taken up by the target.
    // A paste that brings an object (an import: a drop or paste onto an
    // item, a link a copy brings along) first looks for the copy the target
    // made before (FindCopyOf) and makes one by the rule only when there is
    // none. So no object is ever tied to one the user made apart, no
    // container holds two objects under one GUID, and a GUID derived from
    // another is only ever given to a copy of the object whose GUID it
    // derives from.
    //
    // What a container holds under a GUID, told against an object's class.
    enum class THeldUnder { Nothing, SameClass, OtherClass };
    // What the rule asks of the container a copy is made in (configurations
    // and galleries), before the copy joins it.
    class TCopyTarget {
    public:
        virtual THeldUnder HeldUnder(const QUuid& GUID, const TTouchPanelObject* Object) const = 0;
        // The container's object that stands for what Object stands for
        // (IsCopyOf; the one under Object's GUID first, else the first in
        // its lists), none where it holds none. Only what its lists hold: a
        // copy undone is none.
        virtual TTouchPanelObject* FindCopyOf(const TTouchPanelObject* Object) const = 0;
        // Copy (one of the container's objects) was made by the container
        // for its own bookkeeping, not by the user.
        virtual bool IsBookkeepingCopy(const TTouchPanelObject* Copy) const {
            (void)Copy;
            return false;
        }

    protected:
        ~TCopyTarget() = default;
    };
    struct TCopyIdentity {
        QUuid GUID;
        bool StandsForSource = false;
        // The target's bookkeeping copy of the source: it is the new object
        // (GUID is its own), so the target makes none.
        TTouchPanelObject* Existing = nullptr;
    };
    // The rule: the identity of Target's new object made from Source.
    static TCopyIdentity CopyIdentity(const TTouchPanelObject* Source, const TCopyTarget& Target);
    // Called on the new object once it carries Identity's GUID: it stands
    // for Source and what Source stands for, or (a duplicate) for nothing.
    // Kept in memory only: the file has no place for it (a copy under a
    // derived GUID is known by that GUID once read again).
    void StandFor(const TTouchPanelObject* Source, const TCopyIdentity& Identity);
    // This object and Object stand for the same object: of one class, and
    // one GUID that both stand for (its own or one it was copied from), or
    // one stands for a GUID derived from one the other stands for.
    bool IsCopyOf(const TTouchPanelObject* Object) const;
    // The GUIDs of the objects this copy stands for besides its own.
    const QSet<QUuid>& CopiedFrom() const { return mCopiedFrom; }
    // The GUIDs derived from its own and from those it stands for (kept
    // while they stay the same: lookups ask for them).
    const QList<QUuid>& DerivedKeys() const;
    // It stands for a GUID that may be derived from another: derived GUIDs
    // are name-based (version 5), the others random (version 4), so only
    // then can it be a copy under a GUID derived from another's.
    bool StandsForNameBasedGUID() const;
    // The name-based GUIDs it stands for that derive from none it stands
    // for (a copy read from a file knows only its own GUID): only through
    // them can it be a copy of an object that stands for none of its GUIDs
    // nor for one derived from them (the object under the GUID they derive
    // from). A copy made in this run stands for its sources too.
    QList<QUuid> NameBasedGUIDsOfUnknownOrigin() const;
    // The GUIDs derived from GUID, each from the one before (a few).
    static QList<QUuid> DerivedGUIDs(const QUuid& GUID);
    virtual TLocalCopyBehaviour LocalCopyBehaviour() const { return lcbImport; }
    // The copy of Object that this object's container holds (imported when
    // needed); Object itself when it is already there, when it should be
    // referred to as it stands, or when there is no container; none when
    // the container (a configuration or a gallery) cannot hold a copy of it.
    TTouchPanelObject* GetLocalCopy(TTouchPanelObject* Object) const;
    template <class T> T* GetLocalCopyAs(T* Object) const {
        // Object itself needs no cast (a load links thousands of them).
        TTouchPanelObject* copy = GetLocalCopy(Object);
        return copy == Object ? Object : qobject_cast<T*>(copy);
    }
    // While a container links the objects it has just read to each other
    // (links and targets all its own), GetLocalCopy gives every object as it
    // stands without looking for the containers of both.
    // The links so set are part of reading those objects: no change to
    // record or report for each (LinkingOwnObjects tells setters).
    class TLinkingOwnObjects {
    public:
        TLinkingOwnObjects();
        ~TLinkingOwnObjects();
        TLinkingOwnObjects(const TLinkingOwnObjects&) = delete;
        TLinkingOwnObjects& operator=(const TLinkingOwnObjects&) = delete;

    private:
        bool mOuter;
    };
    static bool LinkingOwnObjects();

    // The stored objects this object's own links lead to (its parts' links
    // included, walked no further), once each.
    QList<TTouchPanelObject*> GetDirectLinks() const;
    // The walk behind GetDirectLinks, one call per link as the object's
    // reference walk meets it: Linker is the object that holds the link (this
    // one or one of its parts; what a link to an object that is not stored
    // leads on to counts as the linker's own), Link the stored object it
    // leads to, or none for an empty link, so that every part that can link
    // is named whether it links or not.
    using TLinkVisitor = std::function<void(const TTouchPanelObject* Linker, TTouchPanelObject* Link)>;
    void VisitDirectLinks(const TLinkVisitor& Visit) const;

    // The container this object lives in (the first owner that is one), or none.
    ITouchPanelObjectContainer* GetContainer() const;
    // Text encoding of the container (Windows-1252 without one).
    virtual TTextEncoding GetEncoding() const;

    // A cached preview for the galleries; not part of the model state.
    QImage GetThumbnail() const { return mThumbnail; }
    void SetThumbnail(const QImage& Image) { mThumbnail = Image; }

protected:
    // Own links take part in the reference walks and in Save through these
    // (CountLink names this object as the link's holder to VisitDirectLinks).
    void CountLink(const TTouchPanelObject* Link, const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                   TTreeList* TreeList, int& Count) const;
    static void LoadLink(TTouchPanelObject* Link, QList<TTouchPanelObject*>& List) {
        if (Link) Link->LoadReferencedObjects(List);
    }
    // A reference as text for Save (empty: no element is written).
    template <class T> static void SaveReference(pugi::xml_node Element, const char* Tag, const TZDMRef<T>& Ref) {
        if (Ref) AddXMLTextElement(Element, Tag, Ref->GetGUIDString());
    }

private:
    QImage mThumbnail;
    // The GUIDs of the objects this copy stands for besides its own (StandFor).
    QSet<QUuid> mCopiedFrom;
    // DerivedKeys, as made for the GUID mDerivedKeysOf; made again when the
    // GUID or mCopiedFrom changed.
    mutable QList<QUuid> mDerivedKeys;
    mutable QUuid mDerivedKeysOf;
    mutable bool mDerivedKeysKnown = false;
};

class TTouchPanelObjectHardwareLoader;

// A panel object with an object ID and a download block. Stored objects are
// documents' resources: pointers to them are references, never snapshots.
class TTouchPanelStoredObject : public TTouchPanelObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{0D9A3C47-8E21-4B6F-A5C3-7E8F90A1B2C3}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelStoredObject)
    Q_PROPERTY(uint16_t ObjectID READ GetObjectID WRITE SetObjectID)

public:
    explicit TTouchPanelStoredObject(TZDMObject* Owner = nullptr);
    ~TTouchPanelStoredObject() override;

    void Save(pugi::xml_node Element) const override;
    void Load(pugi::xml_node Element, TGUIDReferences& References) override;

    uint16_t GetObjectID() const { return mObjectID; }
    void SetObjectID(uint16_t Value) { SetRecorded(mObjectID, Value, "ObjectID"); }
    // Stores the ID without an undo entry (containers handing out IDs).
    void SetObjectIDField(uint16_t Value) { mObjectID = Value; }

    virtual uint8_t GetObjectTypeID() const { return panelformat::otNone; }
    // The download block: its size, its bytes, reading it back.
    virtual int GetSize() const { return 0; }
    virtual TBinData GetData() const;
    virtual void SetData(TBinData& Data);
    // The class-level loader the transfers use for this object.
    virtual const TTouchPanelObjectHardwareLoader* GetObjectHardwareLoader() const;

private:
    uint16_t mObjectID = panelformat::NoObjectID;
};

// Class-level download operations of stored objects; one instance per
// loader class, never owned by an object.
class TTouchPanelObjectHardwareLoader {
public:
    virtual ~TTouchPanelObjectHardwareLoader() = default;
    virtual int GetSize(const TTouchPanelStoredObject* aObject) const;
    virtual TBinData GetData(const TTouchPanelStoredObject* aObject) const;
    virtual void SetData(TTouchPanelStoredObject* aObject, TBinData& Data) const;
    // True when Data (read back from the device) is the object's own block.
    virtual bool CompareData(const TTouchPanelStoredObject* aObject, const QByteArray& Data,
                             QStringList* Information) const;
    static const TTouchPanelObjectHardwareLoader* Generic();
};
