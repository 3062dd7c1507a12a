#pragma once
// The panel configuration documents: TTouchPanel (the base of the four
// configuration types, a TKeypadDevice and the container of its stored
// objects) and TPNC_2_8, TVX_620MV_GUI, TPND, TAmpWebApp. A document owns its
// stored objects in lists (fonts, devices, applets, page-item extenders,
// images, image arrays, sounds, macros, pages of its page class and its
// settings; a subclass adds its own by overriding ForEachChildList and
// GetChildList and calling the inherited ones, as TPND does), hands
// out their object IDs, saves and loads them inside the "keypad_configuration"
// envelope and resolves their references after the whole load. GUI thread.
#include "model/KeypadDevice.h"
#include "panelkit/CommandWrappers.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelMacros.h"
#include "panelkit/PanelPages.h"
#include "panelkit/PanelSettings.h"
#include "panelkit/PanelSound.h"
#include "panelkit/PanelXml.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanelApplet.h"
#include "panelkit/TouchPanelPage.h"
#include "panelkit/TransferSession.h"

#include <memory>
#include <vector>

// Class-level operations of configuration classes: the device name and the
// "keypad_type" text of their files.
class TTouchPanelClass : public TZDMClass {
public:
    ~TTouchPanelClass() override; // defined in the package: one type information
    virtual QString GetDeviceName() const = 0;
    virtual QString GetKeypadType() const = 0;

protected:
    using TZDMClass::TZDMClass;
};

template <class T> class TTouchPanelClassOf : public TZDMClassOf<T, TTouchPanelClass> {
public:
    QString GetDeviceName() const override { return T::ClassDeviceName(); }
    QString GetKeypadType() const override { return T::ClassKeypadType(); }
};

// Objects read from one file under one GUID (a damaged or hand-edited
// file), in configurations and galleries alike: references led to the first
// of them in Walk's order (the order in which the reader resolves them);
// that one keeps the GUID, the others get GUIDs of their own, which the
// next save writes. Walk visits every object read, in that order. The
// result names each shared GUID with its holders ("{GUID}: name, name"),
// empty where no GUID was shared.
QStringList RenewSharedGUIDs(const std::function<void(const std::function<void(TTouchPanelObject*)>& Visit)>& Walk);
// The warning's words on them, for the load's message to the user.
QString SharedGUIDsText(const QStringList& Shared);

// A list of stored objects of a container: joining objects get their ID
// from the container, leaving ones give it back.
class TStoredObjectList : public TZDMObjectList {
public:
    using TZDMObjectList::TZDMObjectList;

protected:
    void Notify(TZDMObject* Item, TListNotification Action, int Index) override;

private:
    // The owner as a container, looked up at the first notification (a
    // list keeps its owner).
    ITouchPanelObjectContainer* mContainer = nullptr;
    bool mContainerKnown = false;
};

class TTouchPanel : public TKeypadDevice,
                    public ITouchPanelObjectContainer,
                    public TTouchPanelObject::TCopyTarget {
    Q_OBJECT
    Q_INTERFACES(ITouchPanelObjectContainer)
    Q_CLASSINFO("ClassGUID", "{3A4B5C6D-7E8F-4901-A2B3-C4D5E6F7A8B9}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanel)
    Q_PROPERTY(QString ThemeName READ GetThemeName WRITE SetThemeName)
    Q_PROPERTY(TZDMRef<TTouchPanelFont> ThemeFont READ GetThemeFontRef WRITE SetThemeFontRef)

public:
    template <class T> using TDescriptor = TTouchPanelClassOf<T>;
    static QString ClassDeviceName() { return {}; }
    static QString ClassKeypadType() { return {}; }

    // Defaults of new macro items, for every panel: repeats 0-15, delay index 0-8.
    static inline int mDefaultMacroItemRepeats = 0;
    static inline int mDefaultMacroItemDelay = 0;

    explicit TTouchPanel(TZDMObject* Owner = nullptr);
    ~TTouchPanel() override;

    // The device name of a configuration class ("VX-PNC 2.8", ...).
    static QString GetDeviceName(TZDMObjectClass Class);
    QString GetDeviceName() const { return GetDeviceName(GetClass()); }
    QString GetKindName() const override { return GetDeviceName(); }

    // New objects owned by the document: a copy of Source when given. The
    // Boolean has no effect.
    virtual TTouchPanelFont* AddNewFont(TTouchPanelFont* Source = nullptr, bool Flag = false);
    virtual TTouchPanelDevice* AddNewDevice(TTouchPanelDevice* Source = nullptr, bool Flag = false);
    virtual TTouchPanelApplet* AddNewApplet(TZDMObjectClass AppletClass, bool Flag = false);
    virtual TTouchPanelApplet* AddNewApplet(TTouchPanelApplet* Source, bool Flag = false);
    virtual TTouchPanelPageItemExtender* AddNewPageItemExtender(TZDMObjectClass ExtenderClass, bool Flag = false);
    virtual TTouchPanelPageItemExtender* AddNewPageItemExtender(TTouchPanelPageItemExtender* Source,
                                                                bool Flag = false);
    // A new object in this document (in the list for its class) made from
    // any stored object, with Source's revision and the GUID and tie to
    // Source that the copy rule gives (TTouchPanelObject::CopyIdentity): a
    // duplicate of its own where the document holds Source or a copy of
    // it, else Source's copy. None for objects the document keeps no list
    // for.
    virtual TTouchPanelObject* CopyObject(TTouchPanelObject* Source);
    // TTouchPanelObject::TCopyTarget: what the document holds under GUID,
    // told against Object's class; its object that stands for what Object
    // stands for (found through its index of GUIDs).
    TTouchPanelObject::THeldUnder HeldUnder(const QUuid& GUID,
                                            const TTouchPanelObject* Object) const override;
    TTouchPanelObject* FindCopyOf(const TTouchPanelObject* Object) const override;
    // Copies of several objects; links among them lead to the copies.
    QList<TTouchPanelObject*> CopyObjects(const QList<TTouchPanelObject*>& Sources);

    int GetFontCount() const { return mFonts.Count(); }
    TTouchPanelFont* GetFont(int Index) const { return mFonts.GetAs<TTouchPanelFont>(Index); }
    int GetDeviceCount() const { return mDevices.Count(); }
    TTouchPanelDevice* GetDevice(int Index) const { return mDevices.GetAs<TTouchPanelDevice>(Index); }
    int GetAppletCount() const { return mApplets.Count(); }
    TTouchPanelApplet* GetApplet(int Index) const { return mApplets.GetAs<TTouchPanelApplet>(Index); }
    int GetPageItemExtenderCount() const { return mPageItemExtenders.Count(); }
    TTouchPanelPageItemExtender* GetPageItemExtender(int Index) const {
        return mPageItemExtenders.GetAs<TTouchPanelPageItemExtender>(Index);
    }
    int GetCommandCount() const { return mCommands.Count(); }
    TTouchPanelCommandWrapper* GetCommand(int Index) const {
        return mCommands.GetAs<TTouchPanelCommandWrapper>(Index);
    }
    // The document's wrapper of a library command: the one that holds the
    // same command (its GUID) and names no device, else a new one. None for
    // command kinds the document has no wrapper for.
    TTouchPanelCommandWrapper* AddCommandObject(TCommandObject* Command, bool Flag = false);
    // A new wrapper around a copy of Stream.
    TTouchPanelIRStream* AddNewIRStream(TIRStream* Stream);
    // A new wrapper of the command's kind around a copy of it; none for
    // kinds without a wrapper.
    TTouchPanelCommandWrapper* AddNewCommand(TCommandObject* Command);
    // Wrappers whose command has Object's GUID take its content and name
    // (NoGUID: nothing), recorded as changes of this document: they join the
    // undo group of the library's change, and its undo gives them back.
    void ExternalInstanceChange(TZDMObject* Object) override;

    // ---- device services (TouchPanelTransfer.cpp). The device is reached
    // only through KeypadClient, naming the document's class; the replies
    // come through ProcessRawData, which takes bytes only while one of the
    // document's own requests runs. Results: 0 success, 1 failure, 2 cancel.
    TUSBCommandResult Upload() override;
    TUSBCommandResult Download() override;
    TUSBCommandResult Verify() override;
    // Reads the panel's firmware version when the connected panel is this document's.
    void Connect() override;
    void Disconnect() override;
    bool IsFirmwareOld() override;
    bool IsFirmwardIncompatible() override;
    bool IsIncompatible() override;
    bool ProcessRawData(QByteArray& Bytes);
    TUSBCommandResult FirmwareUpload(const QString& FileName);
    bool CanLearnIR();
    TUSBCommandResult SelectIRLearnMode(bool On);
    // The panel's object ID read back as a document-owned IR code, or none
    // (time-out, another type, a block that does not read).
    TTouchPanelIRStream* DownloadStoredObject(uint16_t ID, uint8_t ObjectType, uint32_t TimeoutMs);
    TUSBCommandResult DeleteStoredObject(uint16_t ID);
    // Sends Object as a temporary object, has the panel execute it and
    // deletes it unless Keep.
    TUSBCommandResult ExecuteCommand(TTouchPanelStoredObject* Object, int Repeats, bool Keep);
    // The shell's Cancel.
    void CancelTransfer();
    // The connected panel's firmware, once Connect has read it.
    bool GetFirmwareInfo(panelkit::TPanelSystemInfo& Info) const;

    // Images, sounds, macros, pages, settings and macro flags (PanelResources.cpp).
    virtual TTouchPanelImage* AddNewImage(TTouchPanelImage* Source = nullptr, bool Flag = false);
    virtual TTouchPanelTextImage* AddNewTextImage(TTouchPanelTextImage* Source = nullptr, bool Flag = false);
    // From an array: a copy; from a picture: a new array holding it; none: an empty array.
    virtual TTouchPanelGraphicArray* AddNewGraphicArray(TTouchPanelGraphic* Source = nullptr, bool Flag = false);
    virtual TTouchPanelSound* AddNewSound(TTouchPanelSound* Source = nullptr, bool Flag = false);
    virtual TTouchPanelMacro* AddNewMacro(TTouchPanelMacro* Source = nullptr, bool Flag = false);
    // A page of the document's page class (none for a class without pages).
    // A new page (no Source) is named "Page N": the first N from the page
    // count on that no page of the document bears; a copy keeps its name.
    virtual TTouchPanelPageBase* AddNewPage(TTouchPanelPageBase* Source = nullptr, bool Flag = false);
    int GetImageCount() const { return mImages.Count(); }
    TTouchPanelImage* GetImage(int Index) const { return mImages.GetAs<TTouchPanelImage>(Index); }
    int GetGraphicArrayCount() const { return mGraphicArrays.Count(); }
    TTouchPanelGraphicArray* GetGraphicArray(int Index) const {
        return mGraphicArrays.GetAs<TTouchPanelGraphicArray>(Index);
    }
    int GetSoundCount() const { return mSounds.Count(); }
    TTouchPanelSound* GetSound(int Index) const { return mSounds.GetAs<TTouchPanelSound>(Index); }
    int GetMacroCount() const { return mMacros.Count(); }
    TTouchPanelMacro* GetMacro(int Index) const { return mMacros.GetAs<TTouchPanelMacro>(Index); }
    int GetPageCount() const { return mPages.Count(); }
    TTouchPanelPageBase* GetPage(int Index) const { return mPages.GetAs<TTouchPanelPageBase>(Index); }
    // The page flagged as home page, or none.
    virtual TTouchPanelPageBase* GetHomePage() const;
    // The settings object (made by Init, read from files), or none.
    TTouchPanelSettings* GetSettings() const {
        return mSettings.Count() > 0 ? mSettings.GetAs<TTouchPanelSettings>(0) : nullptr;
    }
    // The names of the document's 32 macro flags (always present).
    TTouchPanelMacroFlags* GetMacroFlags() const { return mMacroFlags; }
    QString GetThemeName() const { return mThemeName; }
    void SetThemeName(const QString& Value) { SetRecorded(mThemeName, Value, "ThemeName"); }
    TTouchPanelFont* GetThemeFont() const { return mThemeFont.Get(); }
    void SetThemeFont(TTouchPanelFont* Value) { SetThemeFontRef(Value); }
    TZDMRef<TTouchPanelFont> GetThemeFontRef() const { return mThemeFont; }
    void SetThemeFontRef(const TZDMRef<TTouchPanelFont>& Value) { SetRecorded(mThemeFont, Value, "ThemeFont"); }

    // Every stored object of the document, list by list.
    void ForEachStoredObject(const std::function<void(TTouchPanelStoredObject*)>& Visit) const;
    TTouchPanelObject* FindByGUID(const QUuid& GUID) const;
    // The objects changed, added or removed since their flags were cleared
    // (removed ones while undo keeps them). A list that does not own them.
    std::unique_ptr<TZDMObjectList> GetModifiedObjects() const;
    // Sorts the resource lists by name (one undo entry per list).
    virtual void Sort();
    // How many references to aObject the document's objects hold; TreeList
    // (not owning) gets the objects that refer.
    int GetReferenceCount(const TTouchPanelObject* aObject, TTreeList* TreeList = nullptr) const;
    // Every link to Original in the document leads to New (none unlinks).
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New);
    // The stored objects whose links (their own or their parts') lead to
    // aObject, in list order, as the document's index of links knows them.
    QList<TTouchPanelStoredObject*> GetReferrers(const TTouchPanelObject* aObject) const;

    // The class GUIDs of applets and extenders whose classes were missing
    // at the last load.
    QStringList GetMissingClasses() const { return mMissingClasses; }
    // What the last load found damaged but loaded: GUIDs that several
    // objects shared ("{GUID}: name, name"; references lead to the first,
    // the others were given new GUIDs), and the objects whose references to
    // objects missing from the file were dropped.
    QStringList GetDuplicateGUIDs() const { return mDuplicateGUIDs; }
    QStringList GetDroppedReferences() const { return mDroppedReferences; }
    // The pictures whose stored data does not decode (kept and saved as read).
    QStringList GetUnreadablePictures() const;
    // The elements of the file the last load did not know (the next save
    // drops them).
    const panelxml::TUnknownElements& GetUnknownElements() const { return mUnknownElements; }

    // TZDMObject
    // Reports of changes inside stored objects keep the document's index of
    // IDs, GUIDs and links current.
    using TKeypadDevice::Updated;
    void Updated(TZDMObject* Source) override;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList* List)>& Visit) const override;
    // A stored object is unlinked everywhere before it goes.
    void DeleteChild(TZDMObject* Child) override;

    // TKeypadDevice
    bool GetEmpty() const override;
    void Save(pugi::xml_node Root) override;
    void Load(pugi::xml_node Root) override;
    void Init() override;
    void Purge() override;
    // Percent of the device's object memory the blocks fill.
    int GetMemoryUsage() override;
    void AfterFileLoad() override;

    // ITouchPanelObjectContainer
    void RegisterStoredObject(TTouchPanelStoredObject* Object) override;
    TTouchPanelObject* ImportObject(TTouchPanelObject* Object) override;
    // Imports take only the object of the source's class under its GUID,
    // never another font of the same face: for a configuration that keeps
    // copies as they are (the clipboard's), so each keeps the fonts it names.
    void KeepCopiesApart() { mCopiesApart = true; }
    void ReleaseStoredObject(TTouchPanelStoredObject* Object) override;
    // The display as the panel is turned (settings rotation 90° or 270° swap the sides).
    int GetLogicalDisplayWidth() override { return IsDisplayTurned() ? mDisplayHeight : mDisplayWidth; }
    int GetLogicalDisplayHeight() override { return IsDisplayTurned() ? mDisplayWidth : mDisplayHeight; }
    // The screen the background adjuster fits pictures to: the display's
    // size; the flag (a fitted smaller picture is allowed) is off.
    int GetScreenWidth() { return GetLogicalDisplayWidth(); }
    int GetScreenHeight() { return GetLogicalDisplayHeight(); }
    bool GetScreenFlag() const { return false; }
    bool OwnsObjectIDs() override { return true; }
    TZDMObjectClass GetContainerClass() override { return GetClass(); }
    TTouchPanelStoredObject* GetObjectByID(uint16_t ID) override;
    TTextEncoding GetEncoding() override { return panelformat::teWindows1252; }

protected:
    // Reads one child of the configuration element; true when it was taken.
    // Subclasses read their own tags and pass the rest on.
    virtual bool LoadObjectElement(pugi::xml_node Element, TGUIDReferences& References);
    // Resolves the pending references in the order they were met.
    virtual void ResolveReferences(const TGUIDReferences& References);
    // The loaded document's stored objects, macro flags, theme and load
    // reports are swapped with this one's (a class that keeps loaded state
    // outside its child lists swaps that too).
    bool TakeLoadedContent(TKeypadDevice& Loaded) override;
    // Bytes of object memory of the device.
    virtual int GetDeviceMemorySize() const;
    void SetDisplaySize(int Width, int Height) {
        mDisplayWidth = Width;
        mDisplayHeight = Height;
    }
    // The XML tag under which an object of the document's lists is saved.
    virtual const char* XMLTagOf(const TTouchPanelStoredObject* Object) const;
    // Classes of the document's pages and settings (none: it has none).
    virtual TZDMObjectClass GetPageClass() const { return nullptr; }
    virtual TZDMObjectClass GetSettingsClass() const;
    // Adds a new object to the list for its class (it is freed when there is none).
    void AddToList(TTouchPanelStoredObject* Object);
    // The AddNew… rule: a copy of Source when given, else a new empty T.
    template <class T> T* AddNewOf(T* Source) {
        if (Source) return qobject_cast<T*>(CopyObject(Source));
        auto* object = new T(this);
        AddToList(object);
        return object;
    }
    // What Init made (settings, a default home page) is no content: the saved
    // form is kept so that GetEmpty answers true until something else changes.
    // Each Init calls it last.
    void MarkInitialContent();
    // Init's share for documents that start with a page: a page "Home"
    // flagged as home page, unless one exists (not recorded for undo).
    void AddInitialHomePage();

private:
    panelkit::TPanelTransfer& Transfer();
    // Every object the device gets for the document, and its applet programs.
    bool CollectDeviceObjects(QList<panelkit::TDeviceObject>& Objects,
                              QList<QPair<uint16_t, QByteArray>>& Programs, QString& Refusal) const;
    // Makes the document's objects from what a download read.
    void FillFromDevice(const QList<panelkit::TDeviceObject>& Objects, QStringList& Skipped);
    uint16_t NewObjectID() const;
    // The resource lists' share of the document's overrides (PanelResources.cpp).
    TZDMObjectList* ResourceListOf(const TZDMObject* Child) const;
    void ForEachResourceList(const std::function<void(TZDMObjectList* List)>& Visit) const;
    const char* ResourceTagOf(const TTouchPanelStoredObject* Object) const;
    bool LoadResourceElement(pugi::xml_node Element, TGUIDReferences& References);
    void SaveResources(pugi::xml_node Root);
    void FinishResourceLoad();
    // The document's copy of Object from elsewhere: FindCopyOf, or a font
    // that matches it (unless the document keeps copies apart); none when
    // the document holds none.
    TTouchPanelObject* FindOwnCopy(const TTouchPanelObject* Object) const;
    // Notes a reference of Referrer that led to no object of the document.
    void NoteDroppedReference(const TTouchPanelObject* Referrer, const QString& What = QString());
    void ClearResourceLists();
    void PurgeResources();
    void InitResources();
    bool IsDisplayTurned() const;

    // The stored objects by ID and GUID and who links to whom, so that adding
    // and deleting objects (and their undo) touch only what they concern.
    // Declared before the lists: it outlives their clearing.
    struct TObjectIndex;
    std::unique_ptr<TObjectIndex> mIndex;
    TObjectIndex& Index() const; // brought up to date
    // The IDs taken while a file is read (the index is not kept meanwhile).
    struct TLoadIDs {
        bool Active = false;
        std::vector<bool> Taken; // by ID
        uint32_t FreeFrom = 0;
        int Count = 0;           // objects of the last load
        void Begin();
        void End();
        // ID when it is valid and free, else a free one; marked taken.
        uint16_t Take(uint16_t ID);
    };
    TLoadIDs mLoadIDs;

    TStoredObjectList mFonts;
    TStoredObjectList mDevices;
    TStoredObjectList mApplets;
    TStoredObjectList mPageItemExtenders;
    TStoredObjectList mCommands;
    std::unique_ptr<panelkit::TPanelTransfer> mTransfer;
    bool mFirmwareKnown = false;
    panelkit::TPanelSystemInfo mFirmware;
    TStoredObjectList mSettings;
    TStoredObjectList mImages;
    TStoredObjectList mGraphicArrays;
    TStoredObjectList mSounds;
    TStoredObjectList mMacros;
    TStoredObjectList mPages;
    TTouchPanelMacroFlags* mMacroFlags;
    QString mThemeName;
    TZDMRef<TTouchPanelFont> mThemeFont;
    QString mPendingThemeFont; // GUID text read by a load, resolved after it
    int mDisplayWidth = 320;
    int mDisplayHeight = 240;
    QStringList mMissingClasses;
    QStringList mDuplicateGUIDs;
    QStringList mDroppedReferences;
    panelxml::TUnknownElements mUnknownElements;
    // Stored objects deleted while undo keeps them, for GetModifiedObjects:
    // in the order of deletion (an object may appear again after a later
    // deletion) and the set of those still out.
    QList<QPointer<TZDMObject>> mRemovedSinceCleared;
    QSet<const TZDMObject*> mRemovedOut;
    // The saved form of the content Init made (empty: none).
    QByteArray mInitialContent;
    bool mCopiesApart = false;
};

// The colour touch keypad.
class TPNC_2_8 : public TTouchPanel {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{B1C2D3E4-F5A6-4B7C-8D9E-0F1A2B3C4D5E}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNC_2_8)

public:
    static QString ClassDeviceName() { return QStringLiteral("VX-PNC 2.8"); }
    static QString ClassKeypadType() { return QStringLiteral("touch panel"); }
    explicit TPNC_2_8(TZDMObject* Owner = nullptr);
    // Touch-panel pages (TouchPanelPage.h); a new document has a home page.
    void Init() override;

protected:
    TZDMObjectClass GetPageClass() const override { return TTouchPanelPage::StaticClass(); }
};

// The digital amplifier's display.
class TVX_620MV_GUI : public TTouchPanel {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C2D3E4F5-A6B7-4C8D-9E0F-1A2B3C4D5E6F}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVX_620MV_GUI)

public:
    static QString ClassDeviceName() { return QStringLiteral("VX-620MV GUI"); }
    static QString ClassKeypadType() { return QStringLiteral("digi_amp_gui"); }
    explicit TVX_620MV_GUI(TZDMObject* Owner = nullptr);
    // Touch-panel pages (TouchPanelPage.h); a new document has a home page.
    void Init() override;

protected:
    TZDMObjectClass GetPageClass() const override { return TTouchPanelPage::StaticClass(); }
};

// The display keypad.
class TPND : public TTouchPanel {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{D3E4F5A6-B7C8-4D9E-8F1A-2B3C4D5E6F70}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPND)

public:
    static QString ClassDeviceName() { return QStringLiteral("VX-PND"); }
    static QString ClassKeypadType() { return QStringLiteral("pnd"); }
    explicit TPND(TZDMObject* Owner = nullptr);
    ~TPND() override;

    // Display-keypad model (PndModel.cpp).
    TPNDSettings* GetPNDSettings() const { return qobject_cast<TPNDSettings*>(GetSettings()); }
    // The document's name for a bus command: the user label of a source
    // command (4-20, 56-72) when it has one, else the fixed name.
    QString GetTavexCommandName(int Command) const;
    void SetTavexCommandName(int Command, const QString& Name);
    TPNDTavexCommand* AddNewPNDTavexCommand(TPNDTavexCommand* Source = nullptr, bool Flag = false);
    TPNDTavexZone* AddNewPNDZone(TPNDTavexZone* Source = nullptr, bool Flag = false);
    int GetPNDCommandCount() const { return mPNDCommands.Count(); }
    TPNDCommand* GetPNDCommand(int Index) const { return mPNDCommands.GetAs<TPNDCommand>(Index); }

    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList* List)>& Visit) const override;
    void Purge() override;
    // A new configuration starts with its home page.
    void InitNew() override;

protected:
    bool LoadObjectElement(pugi::xml_node Element, TGUIDReferences& References) override;
    const char* XMLTagOf(const TTouchPanelStoredObject* Object) const override;
    TZDMObjectClass GetPageClass() const override;
    TZDMObjectClass GetSettingsClass() const override;

private:
    TStoredObjectList mPNDCommands;
};

// The amplifier's web app: texts in UTF-8.
class TAmpWebApp : public TTouchPanel {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{E4F5A6B7-C8D9-4E0F-9A2B-3C4D5E6F7081}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TAmpWebApp)

public:
    static QString ClassDeviceName() { return QStringLiteral("Amplifier web app"); }
    static QString ClassKeypadType() { return QStringLiteral("digi_amp_webapp"); }
    explicit TAmpWebApp(TZDMObject* Owner = nullptr);
    TTextEncoding GetEncoding() override { return panelformat::teUTF8; }
    // One fixed-layout home page with an item for each link 1-39 (WebAppModel.cpp).
    void Init() override;

protected:
    TZDMObjectClass GetPageClass() const override;
    TZDMObjectClass GetSettingsClass() const override { return nullptr; }
};
