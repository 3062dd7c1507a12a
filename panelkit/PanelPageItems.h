#pragma once
// The items of a touch-panel page: buttons, volume boxes, static images,
// applet containers and groups of items. Items are panel objects without
// object IDs: they live in their page (or in a group on it), travel inside
// the page's XML element and download block, and refer to the document's
// stored objects (images, actions, sounds, fonts, applets, extenders).
// A group on a page owns its items; a carrier group (temporary flag, made
// without owner to carry items through the clipboard) only refers to the
// items it was given and owns just the copies it made itself. GUI thread.
#include "model/ButtonClasses.h"
#include "model/KeypadDevice.h"
#include "panelkit/BinData.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/TouchPanelApplet.h"

#include <QPointer>
#include <QRect>
#include <array>
#include <memory>

class TTouchPanelPage;
class TTouchPanelPageItemGroup;

using TStoredObjectRef = TZDMRef<TTouchPanelStoredObject>;

class TTouchPanelPageItem : public TTouchPanelObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7D2E4B19-6A3C-4E58-9F01-B2C3D4E5F6A7}")
    TAVEX_MODEL_OBJECT(TTouchPanelPageItem)
    Q_PROPERTY(int Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(int Top READ GetTop WRITE SetTop)
    Q_PROPERTY(int StoredWidth READ GetStoredWidth WRITE SetStoredWidth)
    Q_PROPERTY(int StoredHeight READ GetStoredHeight WRITE SetStoredHeight)
    Q_PROPERTY(bool Global READ GetGlobal WRITE SetGlobal)
    Q_PROPERTY(TZDMRef<TTouchPanelPageItemExtender> Extender READ GetExtenderRef WRITE SetExtenderRef)

public:
    // The tag of the item's element in its page ("" for abstract classes).
    static const char* XMLClassName() { return ""; }
    virtual const char* GetXMLClassName() const { return XMLClassName(); }

    explicit TTouchPanelPageItem(TZDMObject* Owner = nullptr);
    ~TTouchPanelPageItem() override;

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    // Position and size. A stored width or height of 0 stands for the
    // item's natural size (its picture's). The page corrects what would
    // leave the display.
    int GetLeft() const { return mLeft; }
    int GetTop() const { return mTop; }
    void SetLeft(int Value);
    void SetTop(int Value);
    virtual QPoint GetPosition() const { return QPoint(GetLeft(), GetTop()); }
    virtual void SetPosition(const QPoint& Value);
    int GetStoredWidth() const { return mWidth; }
    int GetStoredHeight() const { return mHeight; }
    void SetStoredWidth(int Value);
    void SetStoredHeight(int Value);
    virtual int GetWidth() const { return mWidth > 0 ? mWidth : GetNaturalWidth(); }
    virtual int GetHeight() const { return mHeight > 0 ? mHeight : GetNaturalHeight(); }
    virtual int GetNaturalWidth() const { return 0; }
    virtual int GetNaturalHeight() const { return 0; }
    virtual QRect GetBounds() const { return QRect(GetLeft(), GetTop(), GetWidth(), GetHeight()); }
    virtual void SetBounds(const QRect& Value);

    bool GetGlobal() const { return mGlobal; }
    void SetGlobal(bool Value) { SetRecorded(mGlobal, Value, "Global"); }

    TTouchPanelPageItemExtender* GetExtender() const { return mExtender.Get(); }
    void SetExtender(TTouchPanelPageItemExtender* Value);
    TZDMRef<TTouchPanelPageItemExtender> GetExtenderRef() const { return mExtender; }
    void SetExtenderRef(const TZDMRef<TTouchPanelPageItemExtender>& Value) {
        SetRecorded(mExtender, Value, "Extender");
    }

    // Draws the item with its top left corner at (X, Y); Designer: as the
    // designer's surface shows it (frames of empty items).
    virtual void Draw(QPainter& Painter, int X, int Y, bool Designer) const;

    // The page the item is on (through the groups that hold it), or none.
    TTouchPanelPage* GetPage() const;
    // The applet on the item's page whose extender the item has (its
    // properties window names the extender's class), or none.
    virtual TTouchPanelApplet* GetExtendingApplet() const;
    // The display size of the item's document (0 without one).
    QSize GetDisplaySize() const;

    // The item's share of its page's download block.
    virtual uint8_t GetItemTypeCode() const { return 0; }
    virtual void WriteBlock(TBinData& Data) const;
    virtual void ReadBlock(TBinData& Data);

    // Groups that refer to the item without owning it drop it when it goes.
    void AddReferringGroup(TTouchPanelPageItemGroup* Group);
    void RemoveReferringGroup(TTouchPanelPageItemGroup* Group);
    void LeaveReferringGroups();

protected:
    enum : int { RefExtender = 0, FirstOwnReference = 1 };
    // A position moved back inside the display (only when there is one).
    QPoint CorrectedPosition(const QPoint& Value, const QSize& Size) const;
    // The size's share of a correction: 0 (natural) or 1..display.
    int CorrectedExtent(int Value, int Display) const;

private:
    int mLeft = 0;
    int mTop = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mGlobal = false;
    TZDMRef<TTouchPanelPageItemExtender> mExtender;
    QList<QPointer<TTouchPanelPageItemGroup>> mReferringGroups;
};

// An item that acts on a zone: −1 (the page's zone) or 0-95, amplifier or
// preamplifier zone.
class TTouchPanelZonedPageItem : public TTouchPanelPageItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2A9C5E17-4B3D-4F62-8E10-C1D2E3F4A5B6}")
    TAVEX_MODEL_OBJECT(TTouchPanelZonedPageItem)
    Q_PROPERTY(int Zone READ GetZone WRITE SetZone)
    Q_PROPERTY(int ZoneType READ GetZoneType WRITE SetZoneType)

public:
    static constexpr int MaxZone = 95;
    explicit TTouchPanelZonedPageItem(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void WriteBlock(TBinData& Data) const override;
    void ReadBlock(TBinData& Data) override;

    int GetZone() const { return mZone; }
    // Clamped to −1..95.
    void SetZone(int Value);
    int GetZoneType() const { return mZoneType; }
    // AmpZone or PreampZone (anything else is AmpZone).
    void SetZoneType(int Value) { SetRecorded(mZoneType, Value == PreampZone ? int(PreampZone) : int(AmpZone), "ZoneType"); }

private:
    int mZone = -1;
    int mZoneType = AmpZone;
};

class TTouchPanelButton : public TTouchPanelZonedPageItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5E8A1C37-2D4B-4A69-B7F0-D3E4F5A6B7C8}")
    TAVEX_MODEL_OBJECT(TTouchPanelButton)
    Q_PROPERTY(QList<TStoredObjectRef> ObjectReferences READ GetObjectReferences WRITE SetObjectReferences)
    Q_PROPERTY(QString ButtonClassData READ GetButtonClassData WRITE SetButtonClassData)
    Q_PROPERTY(int OverlayLeft READ GetOverlayLeft WRITE SetOverlayLeftField)
    Q_PROPERTY(int OverlayTop READ GetOverlayTop WRITE SetOverlayTopField)
    Q_PROPERTY(bool OverlayOffsetAuto READ GetOverlayOffsetAuto WRITE SetOverlayOffsetAutoField)
    Q_PROPERTY(int LongPressTime READ GetLongPressTime WRITE SetLongPressTime)
    Q_PROPERTY(int TextColour READ GetTextColour WRITE SetTextColour)
    Q_PROPERTY(int TextColourActive READ GetTextColourActive WRITE SetTextColourActive)

public:
    static const char* XMLClassName() { return "button"; }
    const char* GetXMLClassName() const override { return XMLClassName(); }
    static constexpr int MaxOverlayOffset = 99;
    static constexpr int MaxLongPressTime = 15;
    // Tavex button classes that jump: to the home page, to the previous page.
    static constexpr uint8_t HomePageClass = 30;
    static constexpr uint8_t PreviousPageClass = 31;

    explicit TTouchPanelButton(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const override;
    int GetNaturalWidth() const override;
    int GetNaturalHeight() const override;
    uint8_t GetItemTypeCode() const override { return 1; }
    void WriteBlock(TBinData& Data) const override;
    void ReadBlock(TBinData& Data) override;

    // References 0-8 and 10 (TObjectReferenceType); 9 and others raise EListError.
    TTouchPanelStoredObject* GetObjectReference(int Index) const;
    void SetObjectReference(int Index, TTouchPanelStoredObject* Object);
    // Images 0-4 (unpressed, unpressed/active, pressed, overlay, overlay/active).
    TTouchPanelGraphic* GetImageReference(int Index) const;
    void SetImageReference(int Index, TTouchPanelGraphic* Image);
    // The first image the button has, in reference order, or none.
    TTouchPanelGraphic* GetFirstImage() const;
    QList<TStoredObjectRef> GetObjectReferences() const { return {mReferences.begin(), mReferences.end()}; }
    void SetObjectReferences(const QList<TStoredObjectRef>& Value);

    TButtonClass GetButtonClass() const { return mButtonClass; }
    void SetButtonClass(const TButtonClass& Value);
    // The class ID within the maker's own class group (0 for other groups).
    int GetTavexButtonClass() const;
    void SetTavexButtonClass(int ClassID) { SetButtonClass(TButtonClass(TavexClassGroup, uint8_t(ClassID))); }
    QString GetButtonClassData() const;
    void SetButtonClassData(const QString& Value);

    // Offsets of the overlay image, −99..99; an explicit offset switches
    // the automatic centring off.
    int GetOverlayLeft() const { return mOverlayLeft; }
    int GetOverlayTop() const { return mOverlayTop; }
    void SetOverlayLeft(int Value);
    void SetOverlayTop(int Value);
    bool GetOverlayOffsetAuto() const { return mOverlayOffsetAuto; }
    void SetOverlayOffsetAuto(bool Value) { SetOverlayOffsetAutoField(Value); }
    // Long-press time step, 0-15.
    int GetLongPressTime() const { return mLongPressTime; }
    void SetLongPressTime(int Value);
    TColor GetTextColour() const { return mTextColour; }
    void SetTextColour(TColor Value) { SetRecorded(mTextColour, Value, "TextColour"); }
    TColor GetTextColourActive() const { return mTextColourActive; }
    void SetTextColourActive(TColor Value) { SetRecorded(mTextColourActive, Value, "TextColourActive"); }

    // Property writers (undo restores through these, unclamped values never reach them).
    void SetOverlayLeftField(int Value) { SetRecorded(mOverlayLeft, Value, "OverlayLeft"); }
    void SetOverlayTopField(int Value) { SetRecorded(mOverlayTop, Value, "OverlayTop"); }
    void SetOverlayOffsetAutoField(bool Value) { SetRecorded(mOverlayOffsetAuto, Value, "OverlayOffsetAuto"); }

private:
    // Held in the button itself: a page of buttons is read without a block
    // of references allocated for each.
    std::array<TStoredObjectRef, ObjectReferenceTypeCount> mReferences;
    TButtonClass mButtonClass;
    int mOverlayLeft = 0;
    int mOverlayTop = 0;
    bool mOverlayOffsetAuto = true;
    int mLongPressTime = 0;
    TColor mTextColour = 0xFFFFFF;
    TColor mTextColourActive = 0xFFFFFF;
};

class TTouchPanelVolumeCtrl : public TTouchPanelZonedPageItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{9B3D7F21-5C6E-4A80-91B2-E4F5A6B7C8D9}")
    TAVEX_MODEL_OBJECT(TTouchPanelVolumeCtrl)
    Q_PROPERTY(int Mode READ GetMode WRITE SetMode)
    Q_PROPERTY(int LevelClass READ GetLevelClass WRITE SetLevelClass)
    Q_PROPERTY(int DisplayAreaLeft READ GetDisplayAreaLeft WRITE SetDisplayAreaLeft)
    Q_PROPERTY(int DisplayAreaTop READ GetDisplayAreaTop WRITE SetDisplayAreaTop)
    Q_PROPERTY(int DisplayAreaRight READ GetDisplayAreaRight WRITE SetDisplayAreaRight)
    Q_PROPERTY(int DisplayAreaBottom READ GetDisplayAreaBottom WRITE SetDisplayAreaBottom)
    Q_PROPERTY(TZDMRef<TTouchPanelFont> Font READ GetFontRef WRITE SetFontRef)
    Q_PROPERTY(int TextColour READ GetTextColour WRITE SetTextColour)
    Q_PROPERTY(TZDMRef<TTouchPanelGraphic> FrameImage READ GetFrameImageRef WRITE SetFrameImageRef)
    Q_PROPERTY(TZDMRef<TTouchPanelGraphic> SliderImage READ GetSliderImageRef WRITE SetSliderImageRef)

public:
    static const char* XMLClassName() { return "volume_control"; }
    const char* GetXMLClassName() const override { return XMLClassName(); }
    // TVolumeCtrlMode and TLevelClass, in the designer's item order.
    enum TVolumeCtrlMode : uint8_t { vcmHorizontalBar, vcmVerticalBar, vcmReadOut };
    enum TLevelClass : uint8_t { lcVolume, lcBass, lcTreble, lcBalance, lcMaxVolume, lcZoneNumber, lcDelay,
                                 lcSourceGain, lcZoneGain };
    static constexpr int MaxDisplayArea = 255;

    explicit TTouchPanelVolumeCtrl(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const override;
    int GetNaturalWidth() const override;
    int GetNaturalHeight() const override;
    uint8_t GetItemTypeCode() const override { return 2; }
    void WriteBlock(TBinData& Data) const override;
    void ReadBlock(TBinData& Data) override;

    int GetMode() const { return mMode; }
    void SetMode(int Value) { SetRecorded(mMode, std::clamp(Value, 0, int(vcmReadOut)), "Mode"); }
    int GetLevelClass() const { return mLevelClass; }
    void SetLevelClass(int Value) { SetRecorded(mLevelClass, std::clamp(Value, 0, int(lcZoneGain)), "LevelClass"); }
    // The display area, each edge 0-255.
    int GetDisplayAreaLeft() const { return mArea[0]; }
    int GetDisplayAreaTop() const { return mArea[1]; }
    int GetDisplayAreaRight() const { return mArea[2]; }
    int GetDisplayAreaBottom() const { return mArea[3]; }
    void SetDisplayAreaLeft(int Value) { SetArea(0, Value, "DisplayAreaLeft"); }
    void SetDisplayAreaTop(int Value) { SetArea(1, Value, "DisplayAreaTop"); }
    void SetDisplayAreaRight(int Value) { SetArea(2, Value, "DisplayAreaRight"); }
    void SetDisplayAreaBottom(int Value) { SetArea(3, Value, "DisplayAreaBottom"); }
    TTouchPanelFont* GetFont() const { return mFont.Get(); }
    void SetFont(TTouchPanelFont* Value) { SetFontRef(Value); }
    TZDMRef<TTouchPanelFont> GetFontRef() const { return mFont; }
    void SetFontRef(const TZDMRef<TTouchPanelFont>& Value) { SetRecorded(mFont, Value, "Font"); }
    TColor GetTextColour() const { return mTextColour; }
    void SetTextColour(TColor Value) { SetRecorded(mTextColour, Value, "TextColour"); }
    TTouchPanelGraphic* GetFrameImage() const { return mFrameImage.Get(); }
    void SetFrameImage(TTouchPanelGraphic* Value) { SetFrameImageRef(Value); }
    TZDMRef<TTouchPanelGraphic> GetFrameImageRef() const { return mFrameImage; }
    void SetFrameImageRef(const TZDMRef<TTouchPanelGraphic>& Value) { SetRecorded(mFrameImage, Value, "FrameImage"); }
    TTouchPanelGraphic* GetSliderImage() const { return mSliderImage.Get(); }
    void SetSliderImage(TTouchPanelGraphic* Value) { SetSliderImageRef(Value); }
    TZDMRef<TTouchPanelGraphic> GetSliderImageRef() const { return mSliderImage; }
    void SetSliderImageRef(const TZDMRef<TTouchPanelGraphic>& Value) {
        SetRecorded(mSliderImage, Value, "SliderImage");
    }

private:
    void SetArea(int Edge, int Value, const char* Property);

    int mMode = vcmHorizontalBar;
    int mLevelClass = lcVolume;
    int mArea[4] = {0, 0, 0, 0};
    TZDMRef<TTouchPanelFont> mFont;
    TColor mTextColour = 0xFFFFFF;
    TZDMRef<TTouchPanelGraphic> mFrameImage;
    TZDMRef<TTouchPanelGraphic> mSliderImage;
};

class TTouchPanelStaticImage : public TTouchPanelPageItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C4E6A829-7B1D-4F3C-A5E0-F6A7B8C9D0E1}")
    TAVEX_MODEL_OBJECT(TTouchPanelStaticImage)
    Q_PROPERTY(TZDMRef<TTouchPanelImage> Image READ GetImageRef WRITE SetImageRef)

public:
    static const char* XMLClassName() { return "static_image"; }
    const char* GetXMLClassName() const override { return XMLClassName(); }

    explicit TTouchPanelStaticImage(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const override;
    int GetNaturalWidth() const override;
    int GetNaturalHeight() const override;
    uint8_t GetItemTypeCode() const override { return 3; }
    void WriteBlock(TBinData& Data) const override;
    void ReadBlock(TBinData& Data) override;

    TTouchPanelImage* GetImage() const { return mImage.Get(); }
    void SetImage(TTouchPanelImage* Value) { SetImageRef(Value); }
    TZDMRef<TTouchPanelImage> GetImageRef() const { return mImage; }
    void SetImageRef(const TZDMRef<TTouchPanelImage>& Value) { SetRecorded(mImage, Value, "Image"); }

private:
    TZDMRef<TTouchPanelImage> mImage;
};

class TTouchPanelAppletContainer : public TTouchPanelPageItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{D5F7B93A-8C2E-4A4D-B6F1-A7B8C9D0E1F2}")
    TAVEX_MODEL_OBJECT(TTouchPanelAppletContainer)
    Q_PROPERTY(TZDMRef<TTouchPanelApplet> Applet READ GetAppletRef WRITE SetAppletRef)

public:
    static const char* XMLClassName() { return "applet_container"; }
    const char* GetXMLClassName() const override { return XMLClassName(); }

    explicit TTouchPanelAppletContainer(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const override;
    // The applet's minimum size (a size without applet: 16).
    int GetNaturalWidth() const override;
    int GetNaturalHeight() const override;
    void SetBounds(const QRect& Value) override;
    uint8_t GetItemTypeCode() const override { return 4; }
    void WriteBlock(TBinData& Data) const override;
    void ReadBlock(TBinData& Data) override;

    TTouchPanelApplet* GetApplet() const { return mApplet.Get(); }
    // Another applet (a new instance of the same class replaces the shared one).
    void SetApplet(TTouchPanelApplet* Value) { SetAppletRef(Value); }
    TZDMRef<TTouchPanelApplet> GetAppletRef() const { return mApplet; }
    void SetAppletRef(const TZDMRef<TTouchPanelApplet>& Value) { SetRecorded(mApplet, Value, "Applet"); }

    // Drops on the container go to its applet.
    bool AcceptDrop(TZDMObject* DraggedObject) const;
    TZDMObject* PerformDrop(TZDMObject* DraggedObject);

private:
    TZDMRef<TTouchPanelApplet> mApplet;
};

class TTouchPanelPageItemGroup : public TTouchPanelPageItem {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{E6A8C04B-9D3F-4B5E-87A2-B8C9D0E1F2A3}")
    TAVEX_MODEL_OBJECT(TTouchPanelPageItemGroup)

public:
    static const char* XMLClassName() { return "page_item_group"; }
    const char* GetXMLClassName() const override { return XMLClassName(); }

    // A group with an owner (a page or a group) owns its items; one made
    // without owner (a carrier) refers to the items it is given.
    explicit TTouchPanelPageItemGroup(TZDMObject* Owner = nullptr);
    ~TTouchPanelPageItemGroup() override;

    // The carrier flag: the group carries items through the clipboard and
    // is ungrouped when placed. Not a property: set right after construction.
    bool GetTemporary() const { return mTemporary; }
    void SetTemporary(bool Value) { mTemporary = Value; }
    bool OwnsItems() const { return mItems->OwnsObjects(); }

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;
    void DeleteChild(TZDMObject* Child) override;
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const override;
    uint8_t GetItemTypeCode() const override { return 5; }
    void WriteBlock(TBinData& Data) const override;
    void ReadBlock(TBinData& Data) override;

    // The union of the items' bounds (an empty group: its own position).
    QRect GetBounds() const override;
    int GetWidth() const override { return GetBounds().width(); }
    int GetHeight() const override { return GetBounds().height(); }
    QPoint GetPosition() const override { return GetBounds().topLeft(); }
    // Moves every item by the offset that keeps the group inside the display.
    void SetPosition(const QPoint& Value) override;
    void SetBounds(const QRect& Value) override { SetPosition(Value.topLeft()); }

    int GetItemCount() const { return mItems->Count(); }
    TTouchPanelPageItem* GetItem(int Index) const { return mItems->GetAs<TTouchPanelPageItem>(Index); }
    int IndexOfItem(const TTouchPanelPageItem* Item) const { return mItems->IndexOf(Item); }
    // Puts Item into the group. Move: it leaves where it was (its page or
    // group; one undo step); a carrier then only refers to it. Without Move
    // a carrier refers to it where it stays, another group takes a copy.
    void Group(TTouchPanelPageItem* Item, bool Move);
    // Dissolves the group: its items go where the group was (a carrier:
    // they only leave it) and are appended to List; the group itself is
    // deleted from its page or group.
    void Ungroup(QList<TTouchPanelPageItem*>& List);
    // A new item of Class in the group (a copy of Source when given).
    TTouchPanelPageItem* AddNewItem(TZDMObjectClass Class, const TTouchPanelPageItem* Source = nullptr);

    // The group's buttons, nested groups included.
    QList<TTouchPanelButton*> GetButtons() const;
    // Every item of Class (or a subclass), nested groups included (groups
    // themselves count as items of their class).
    void GetAllItemsByClass(const QMetaObject* Class, QList<TTouchPanelPageItem*>& List) const;
    int GetAllItemsCountByClass(const QMetaObject* Class) const;

    // Items the drawing passes over (previews of what a change would leave).
    QList<QPointer<TTouchPanelPageItem>>& LeftOutOfDrawing() { return mLeftOutOfDrawing; }

    // The list of the group or of a group in it that holds Child, or none.
    TZDMObjectList* FindListOf(const TZDMObject* Child) const;
    // An item that was referred to left the group's list (deleted elsewhere).
    void DropReferredItem(TTouchPanelPageItem* Item);

private:
    void AddLoadedItem(TTouchPanelPageItem* Item);
    // A carrier lets go of its items: the ones it refers to are told, its
    // own copies and the items it adopted are freed.
    void ReleaseCarriedItems();
    // The owner of the items the group makes: the page, else the group's
    // owner, else (a carrier) the group itself.
    TZDMObject* ItemOwner() const;
    std::unique_ptr<TZDMObjectList> mItems;
    bool mTemporary = false;
    // Items a carrier took off a page that no undo entry keeps: freed with it.
    QList<TTouchPanelPageItem*> mAdopted;
    QList<QPointer<TTouchPanelPageItem>> mLeftOutOfDrawing;
};

// Makes the page item an element of a page names ("button", ...), owned by
// Owner and not yet loaded; none for an unknown tag.
TTouchPanelPageItem* CreatePageItemForTag(const char* Tag, TZDMObject* Owner);
// Makes the page item a block's type code names; none for an unknown code.
TTouchPanelPageItem* CreatePageItemForTypeCode(uint8_t Code, TZDMObject* Owner);
// Every list an item can be in: the page's and its groups', nested.
// Moves Item out of the list it is in (From) into To at Index (−1 appends),
// recorded as one entry that undo reverses as a whole.
void TransferPageItem(TZDMObjectList* From, TZDMObjectList* To, TTouchPanelPageItem* Item, int Index = -1);
