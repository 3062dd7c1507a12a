#pragma once
// Applets and page-item extenders: the objects that plug-in packages add to
// panel configurations and galleries. TTouchPanelPluginObject is their common
// base (class descriptor with the class-level operations, the "class"
// attribute); TTouchPanelApplet the applet base (font, colours, device);
// TTouchPanelPageItemExtender the extender base. Objects whose class is not
// loaded are kept by placeholders that write their element back unchanged
// and refuse download. GUI thread.
#include "model/ButtonClasses.h"
#include "panelkit/PanelGUIDs.h"
#include "panelkit/TouchPanelResources.h"

class QPainter;
class QRect;

// Class-level operations of applet and extender classes, beside their
// QMetaObject in the class registry. A class declares them as static
// functions (ClassDisplayName, ClassShowInDesigner, ClassButtonClasses,
// ClassSettingsInfo, ClassPropertyFrame, ClassExtenderPropertiesClass); the
// defaults are TTouchPanelPluginObject's.
class TTouchPanelPluginClass : public TZDMClass {
public:
    // Defined in the package, so that its type information exists once
    // (plug-ins ask "is this a plug-in class" across libraries).
    ~TTouchPanelPluginClass() override;
    // The display name (menus, sorting); the C++ class name when it has none.
    QString GetClassName() const override = 0;
    virtual bool ShowInDesigner() const = 0;
    virtual TButtonClasses GetButtonClasses() const = 0;
    // A note on what the device side needs; empty: none.
    virtual QString GetSettingsInfo() const = 0;
    // The property frame (a QWidget class of the designer), or none.
    virtual const QMetaObject* GetPropertyFrameClass() const = 0;
    // The properties window of the page-item extender the applet gives to buttons, or none.
    virtual const QMetaObject* GetPageItemExtenderPropertiesClass() const = 0;

protected:
    using TZDMClass::TZDMClass;
};

// Base: TTouchPanelPluginClass or a descriptor base of a family of applets
// that adds class-level operations of its own.
template <class T, class Base = TTouchPanelPluginClass>
class TTouchPanelPluginClassOf : public TZDMClassOf<T, Base> {
public:
    QString GetClassName() const override {
        const QString name = T::ClassDisplayName();
        return name.isEmpty() ? QString::fromLatin1(T::staticMetaObject.className()) : name;
    }
    bool ShowInDesigner() const override { return T::ClassShowInDesigner(); }
    TButtonClasses GetButtonClasses() const override { return T::ClassButtonClasses(); }
    QString GetSettingsInfo() const override { return T::ClassSettingsInfo(); }
    const QMetaObject* GetPropertyFrameClass() const override { return T::ClassPropertyFrame(); }
    const QMetaObject* GetPageItemExtenderPropertiesClass() const override {
        return T::ClassExtenderPropertiesClass();
    }
};

// The plug-in descriptor of a class, or none for other classes.
inline const TTouchPanelPluginClass* PluginClass(TZDMObjectClass Class) {
    return dynamic_cast<const TTouchPanelPluginClass*>(Class);
}

class TTouchPanelPluginObject : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{4C3D2E1F-0A9B-4C8D-8E7F-6A5B4C3D2E1F}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelPluginObject)

public:
    template <class T> using TDescriptor = TTouchPanelPluginClassOf<T>;
    static QString ClassDisplayName() { return {}; }
    static bool ClassShowInDesigner() { return true; }
    static TButtonClasses ClassButtonClasses() { return {}; }
    static QString ClassSettingsInfo() { return {}; }
    static const QMetaObject* ClassPropertyFrame() { return nullptr; }
    static const QMetaObject* ClassExtenderPropertiesClass() { return nullptr; }

    explicit TTouchPanelPluginObject(TZDMObject* Owner = nullptr);

    const TTouchPanelPluginClass* GetPluginClass() const { return PluginClass(GetClass()); }
    // Writes the attribute "class" (the class GUID) before the base's.
    void Save(pugi::xml_node Element) const override;
    // A placeholder for an object whose class is not loaded.
    virtual bool IsPlaceholder() const { return false; }
    // The class GUID as written (a placeholder: the missing class's).
    virtual QUuid GetStoredClassGUID() const { return GetClassGUID(); }
    // Placeholders stand for their missing classes.
    bool SameClassAs(const TTouchPanelObject* Other) const override;
};

class TTouchPanelApplet : public TTouchPanelPluginObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{8E7D6C5B-4A39-4281-9F0E-1D2C3B4A5968}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelApplet)
    Q_PROPERTY(TZDMRef<TTouchPanelFont> Font READ GetFont WRITE SetFont)
    Q_PROPERTY(bool BackgroundTransparent READ GetBackgroundTransparent WRITE SetBackgroundTransparent)
    Q_PROPERTY(int BackgroundColour READ GetBackgroundColour WRITE SetBackgroundColour)
    Q_PROPERTY(int TextColour READ GetTextColour WRITE SetTextColour)
    Q_PROPERTY(TZDMRef<TTouchPanelDevice> Device READ GetDevice WRITE SetDevice)
    Q_PROPERTY(TZDMRef<TTouchPanelStoredObject> LinkedObject READ GetLinkedObject WRITE SetLinkedObject)

public:
    // Reference indexes of the base; applets use 100 and up.
    enum : int { RefFont = 0, RefDevice = 1, RefLinkedObject = 2, FirstOwnReference = 100 };

    explicit TTouchPanelApplet(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    // The applet's operations, in the order plug-ins override them.
    // Router port kinds: bit 0 RS-232 / IR, bit 1 Ethernet.
    virtual uint8_t GetRouterPortTypes() const { return 0; }
    virtual uint16_t GetDefaultIPPort() const { return 0; }
    virtual QString GetSettingsInfo() const;
    virtual QString GetExecutableFilename() const { return {}; }
    virtual int GetOverlaySize() const { return 0; }
    virtual int GetMinWidth() const { return 16; }
    virtual int GetMinHeight() const { return 16; }
    virtual int GetMaxWidth() const;
    virtual int GetMaxHeight() const;
    virtual bool GetFillsBackground() const { return false; }
    virtual bool ShowInDesigner() const;
    virtual TButtonClasses GetButtonClasses() const;
    virtual const QMetaObject* GetPropertyFrameClass() const;
    virtual const QMetaObject* GetPageItemExtenderPropertiesClass() const;
    virtual TTriState ButtonClassRelevant(const TButtonClass& ButtonClass) const;
    virtual bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                        uint8_t FirmwareTypeCode) const;
    // Design-time preview into Rect. The base fills the applet's background
    // (unless transparent), frames it in the designer, sets the canvas's font
    // and pen to the applet's font and text colour for what an override draws
    // next, and writes the display name across it when the class has no
    // preview of its own. Callers keep their painter state around the call.
    virtual void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                  bool DisplayDesignerElements) const;
    // Whether DrawGenericImage draws a preview of the class's own (the base
    // then leaves the display name out).
    virtual bool HasOwnPreview() const { return false; }
    virtual bool AcceptDrop(TZDMObject* DraggedObject) const;
    virtual TZDMObject* PerformDrop(TZDMObject* DraggedObject);

    // Set through the properties, the panel's local copies are stored.
    TZDMRef<TTouchPanelFont> GetFont() const { return mFont; }
    void SetFont(const TZDMRef<TTouchPanelFont>& Value);
    bool GetBackgroundTransparent() const { return mBackgroundTransparent; }
    void SetBackgroundTransparent(bool Value) { SetRecorded(mBackgroundTransparent, Value, "BackgroundTransparent"); }
    TColor GetBackgroundColour() const { return mBackgroundColour; }
    void SetBackgroundColour(TColor Value) { SetRecorded(mBackgroundColour, Value, "BackgroundColour"); }
    TColor GetTextColour() const { return mTextColour; }
    void SetTextColour(TColor Value) { SetRecorded(mTextColour, Value, "TextColour"); }
    TZDMRef<TTouchPanelDevice> GetDevice() const { return mDevice; }
    void SetDevice(const TZDMRef<TTouchPanelDevice>& Value);
    TZDMRef<TTouchPanelStoredObject> GetLinkedObject() const { return mLinkedObject; }
    void SetLinkedObject(const TZDMRef<TTouchPanelStoredObject>& Value);

private:
    TZDMRef<TTouchPanelFont> mFont;
    bool mBackgroundTransparent = false;
    TColor mBackgroundColour = 0x000000;
    TColor mTextColour = 0xFFFFFF;
    TZDMRef<TTouchPanelDevice> mDevice;
    TZDMRef<TTouchPanelStoredObject> mLinkedObject;
};

class TTouchPanelPageItemExtender : public TTouchPanelPluginObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5F4E3D2C-1B0A-4F9E-8D7C-6B5A49382716}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelPageItemExtender)

public:
    explicit TTouchPanelPageItemExtender(TZDMObject* Owner = nullptr);
    // Whether a gallery keeps a copy of the extender with a button.
    virtual bool StoreInGallery() const { return true; }
};

// The element of an object whose class is not loaded, kept as read and
// written back unchanged.
class TPlaceholderElement {
public:
    void Keep(pugi::xml_node Element);
    void WriteBack(pugi::xml_node Element) const;
    QString ClassText() const { return mClassText; }
    void CopyFrom(const TPlaceholderElement& Other);

private:
    pugi::xml_document mElement;
    QString mClassText;
};

// An applet of a class that is not loaded (its plug-in is missing).
class TPlaceholderApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9A8B7C6D-5E4F-4031-A2B3-C4D5E6F70819}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPlaceholderApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Applet of a missing plug-in"); }
    static bool ClassShowInDesigner() { return false; }

    explicit TPlaceholderApplet(TZDMObject* Owner = nullptr);
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void Load(pugi::xml_node Element, TGUIDReferences& References) override;
    bool IsPlaceholder() const override { return true; }
    QUuid GetStoredClassGUID() const override { return mStoredClass; }
    QString GetMissingClassText() const { return mElement.ClassText(); }
    // Download refuses: there is no block without the applet's class.
    TBinData GetData() const override;

private:
    TPlaceholderElement mElement;
    QUuid mStoredClass;
};

// A page-item extender of a class that is not loaded.
class TPlaceholderPageItemExtender : public TTouchPanelPageItemExtender {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{1B2C3D4E-5F60-4718-89A0-B1C2D3E4F506}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPlaceholderPageItemExtender)

public:
    static QString ClassDisplayName() { return QStringLiteral("Extender of a missing plug-in"); }
    static bool ClassShowInDesigner() { return false; }

    explicit TPlaceholderPageItemExtender(TZDMObject* Owner = nullptr);
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void Load(pugi::xml_node Element, TGUIDReferences& References) override;
    bool IsPlaceholder() const override { return true; }
    QUuid GetStoredClassGUID() const override { return mStoredClass; }
    QString GetMissingClassText() const { return mElement.ClassText(); }
    TBinData GetData() const override;

private:
    TPlaceholderElement mElement;
    QUuid mStoredClass;
};

// Makes the object an applet or extender element names: the registered
// class of its "class" attribute (or of its "type", through
// MapObjectTypeID); a placeholder when that class is not loaded. Raises
// EXMLError for an element with neither attribute and EConvertError for a
// "class" that is no GUID. The object is owned by Owner and not yet loaded.
TTouchPanelPluginObject* CreatePluginObjectForElement(pugi::xml_node Element, TZDMObject* Owner, bool Extender);
// The class text an element names (for the warning on missing classes):
// its class GUID (or object type), with the class's name and package beside
// it when the GUID is one of a run-time package's classes.
QString PluginElementClassText(pugi::xml_node Element);
