#pragma once
// The page of the colour touch keypad and of the digital amplifier's display:
// its zone, its load sound (the load action is the base's), and its items in
// stacking order (the first is drawn first). The page owns its items; groups
// on it own theirs. The background is the first item when it is a static
// image at (0, 0) of the display's size. GUI thread.
#include "panelkit/PageItemLimits.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PanelPages.h"
#include "panelkit/PanelSound.h"

class TTouchPanelPage : public TTouchPanelPageBase {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{F7B9D15C-AE40-4C6F-98B3-C9D0E1F2A3B4}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelPage)
    Q_PROPERTY(int Zone READ GetZone WRITE SetZone)
    Q_PROPERTY(int ZoneType READ GetZoneType WRITE SetZoneType)
    Q_PROPERTY(TZDMRef<TTouchPanelSound> OnLoadSound READ GetOnLoadSoundRef WRITE SetOnLoadSoundRef)

public:
    static constexpr int MaxZone = 95;

    explicit TTouchPanelPage(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void SetUsersModified(const TTouchPanelObject* Object) override;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;
    void DeleteChild(TZDMObject* Child) override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

    // −1 (no zone) or 0-95; typed values are clamped.
    int GetZone() const { return mZone; }
    void SetZone(int Value) { SetRecorded(mZone, std::clamp(Value, -1, MaxZone), "Zone"); }
    int GetZoneType() const { return mZoneType; }
    void SetZoneType(int Value) { SetRecorded(mZoneType, Value == PreampZone ? int(PreampZone) : int(AmpZone), "ZoneType"); }
    TTouchPanelSound* GetOnLoadSound() const { return mOnLoadSound.Get(); }
    void SetOnLoadSound(TTouchPanelSound* Value) { SetOnLoadSoundRef(Value); }
    TZDMRef<TTouchPanelSound> GetOnLoadSoundRef() const { return mOnLoadSound; }
    void SetOnLoadSoundRef(const TZDMRef<TTouchPanelSound>& Value) { SetRecorded(mOnLoadSound, Value, "OnLoadSound"); }
    TTouchPanelStoredObject* GetOnLoadAction() const { return GetLoadAction(); }
    void SetOnLoadAction(TTouchPanelStoredObject* Action) { SetLoadAction(Action); }

    // The items on the page itself, in stacking order.
    int GetItemCount() const { return mItems.Count(); }
    TTouchPanelPageItem* GetItem(int Index) const { return mItems.GetAs<TTouchPanelPageItem>(Index); }
    int IndexOfItem(const TTouchPanelPageItem* Item) const { return mItems.IndexOf(Item); }
    TZDMObjectList& Items() { return mItems; }
    // The list of the page or of a group on it that holds Child, or none.
    TZDMObjectList* FindListOf(const TZDMObject* Child) const;

    // The background: the first item when it is a static image at (0, 0)
    // of the display's size; none otherwise.
    TTouchPanelStaticImage* GetBackground() const;

    // New items owned by the page (copies of Source when given), appended.
    // A static image of the display's size at (0, 0) becomes the background:
    // it replaces the one there, or goes first.
    TTouchPanelStaticImage* AddNewStaticImage(TTouchPanelImage* Image);
    TTouchPanelStaticImage* AddNewStaticImage(TTouchPanelStaticImage* Source);
    TTouchPanelButton* AddNewButton(TTouchPanelButton* Source = nullptr);
    TTouchPanelVolumeCtrl* AddNewVolumeCtrl(TTouchPanelVolumeCtrl* Source = nullptr);
    TTouchPanelAppletContainer* AddNewAppletContainer(TTouchPanelApplet* Applet);
    TTouchPanelAppletContainer* AddNewAppletContainer(TTouchPanelAppletContainer* Source);
    TTouchPanelPageItemGroup* AddNewGroup(TTouchPanelPageItemGroup* Source = nullptr);
    // The page's own copy of a page item (its references made local to this
    // document), or a static image of an image; none for other objects.
    TTouchPanelPageItem* AddObject(TTouchPanelObject* Object);

    // Item maxima of the page's configuration class, and the counts that
    // compare with them (items inside groups included).
    virtual pageitemlimits::TPageItemLimits GetLimits() const;
    int GetMaxButtons() const { return GetLimits().Buttons; }
    int GetMaxVolumeCtrls() const { return GetLimits().VolumeCtrls; }
    int GetMaxStaticImages() const { return GetLimits().StaticImages; }
    int GetMaxAppletContainers() const { return GetLimits().AppletContainers; }
    int GetAllButtonsCount() const { return GetAllItemsCountByClass(&TTouchPanelButton::staticMetaObject); }
    int GetAllVolumeCtrlsCount() const { return GetAllItemsCountByClass(&TTouchPanelVolumeCtrl::staticMetaObject); }
    int GetAllStaticImagesCount() const { return GetAllItemsCountByClass(&TTouchPanelStaticImage::staticMetaObject); }
    int GetAllAppletContainersCount() const {
        return GetAllItemsCountByClass(&TTouchPanelAppletContainer::staticMetaObject);
    }
    void GetAllItemsByClass(const QMetaObject* Class, QList<TTouchPanelPageItem*>& List) const;
    int GetAllItemsCountByClass(const QMetaObject* Class) const;

    // The regions where two buttons or volume boxes of the page overlap
    // (items inside groups included), made by CreateOverlaps and kept until
    // ReleaseOverlaps. With a Within rectangle only the regions that reach
    // into it are made (what one item's paint can show), from the items that
    // reach into it, so painting every item of a page stays quick.
    void CreateOverlaps(const QRect& Within = QRect());
    void ReleaseOverlaps() { mOverlaps.clear(); }
    const QList<QRect>& GetOverlaps() const { return mOverlaps; }

    // Buttons without extender get one when an applet on the page names an
    // extender class (through its extender-properties window).
    void UpdateButtonExtenders();

    // Draws the page's items in stacking order at (X, Y).
    void Draw(QPainter& Painter, int X, int Y, bool Designer) const;

private:
    // A new item appended (or put first), its content set without undo entries.
    template <class T> T* AddItem(const std::function<void(T*)>& Fill, bool First = false);

    TZDMObjectList mItems;
    int mZone = -1;
    int mZoneType = AmpZone;
    TZDMRef<TTouchPanelSound> mOnLoadSound;
    QList<QRect> mOverlaps;
};

// The extender class an extender-properties window class names through
// Q_CLASSINFO("ExtenderClass", GUID); none when it names none or the class
// is not registered.
TZDMObjectClass ExtenderClassOfPropertiesClass(const QMetaObject* PropertiesClass);
