#pragma once
// The display keypad's page model: a page is a list of items (a caption, a
// command and an icon each) plus the actions of the four fixed keys and the
// action run when it loads; the keypad's own commands are the maker's bus
// commands and zone selections, each of which may link to a further object
// (a page, an applet, another command). The document is TPND (TouchPanel.h).
// GUI thread.
#include "model/KeypadDevice.h"
#include "model/TavexIRCodes.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelPages.h"

class TPND;

// A line of a display-keypad page.
class TPNDPageItem : public TTouchPanelObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3B9E6D21-7A4C-4F58-B1E3-9C0D2F5A8E76}")
    TAVEX_MODEL_OBJECT(TPNDPageItem)
    Q_PROPERTY(QString Caption READ GetCaption WRITE SetCaption)
    Q_PROPERTY(TStoredObjectRef Command READ GetCommandRef WRITE SetCommandRef)
    Q_PROPERTY(TZDMRef<TTouchPanelImage> Icon READ GetIconRef WRITE SetIconRef)

public:
    explicit TPNDPageItem(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    QString GetName() const override { return mCaption; }
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    QString GetCaption() const { return mCaption; }
    void SetCaption(const QString& Value) { SetRecorded(mCaption, Value.trimmed(), "Caption"); }
    TTouchPanelStoredObject* GetCommand() const { return mCommand.Get(); }
    void SetCommand(TTouchPanelStoredObject* Value) { SetCommandRef(Value); }
    TStoredObjectRef GetCommandRef() const { return mCommand; }
    void SetCommandRef(const TStoredObjectRef& Value) { SetRecorded(mCommand, Value, "Command"); }
    TTouchPanelImage* GetIcon() const { return mIcon.Get(); }
    void SetIcon(TTouchPanelImage* Value) { SetIconRef(Value); }
    TZDMRef<TTouchPanelImage> GetIconRef() const { return mIcon; }
    void SetIconRef(const TZDMRef<TTouchPanelImage>& Value) { SetRecorded(mIcon, Value, "Icon"); }

    void WriteBlock(TBinData& Data) const;
    void ReadBlock(TBinData& Data);

private:
    QString mCaption;
    TStoredObjectRef mCommand;
    TZDMRef<TTouchPanelImage> mIcon;
};

class TPNDPage : public TTouchPanelPageBase {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{8F2A5C74-1E3D-4B96-A0C8-6D7E4B1F9A25}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNDPage)
    Q_PROPERTY(bool ShowVolume READ GetShowVolume WRITE SetShowVolume)
    Q_PROPERTY(QList<TStoredObjectRef> ButtonActions READ GetButtonActions WRITE SetButtonActions)

public:
    // The keypad's fixed keys.
    enum TButton : uint8_t { Power, VolUp, VolDown, Mute };
    static constexpr int ButtonCount = 4;

    explicit TPNDPage(TZDMObject* Owner = nullptr);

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

    TTouchPanelStoredObject* GetButtonAction(TButton Button) const;
    void SetButtonAction(TButton Button, TTouchPanelStoredObject* Action);
    QList<TStoredObjectRef> GetButtonActions() const { return mButtonActions; }
    void SetButtonActions(const QList<TStoredObjectRef>& Value);
    TTouchPanelStoredObject* GetOnLoadAction() const { return GetLoadAction(); }
    void SetOnLoadAction(TTouchPanelStoredObject* Action) { SetLoadAction(Action); }
    bool GetShowVolume() const { return mShowVolume; }
    void SetShowVolume(bool Value) { SetRecorded(mShowVolume, Value, "ShowVolume"); }

    int GetItemCount() const { return mItems.Count(); }
    TPNDPageItem* GetItem(int Index) const { return mItems.GetAs<TPNDPageItem>(Index); }
    // A new item for Command (captioned with its name) at Index, -1 appends.
    TPNDPageItem* AddCommand(TTouchPanelStoredObject* Command, int Index);
    // Item Index takes Command; none deletes the item.
    void SetCommand(int Index, TTouchPanelStoredObject* Command);
    void MoveItem(int From, int To);

    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

private:
    TZDMObjectList mItems;
    QList<TStoredObjectRef> mButtonActions;
    bool mShowVolume = false;
};

// A command of the display keypad that may link to a further object.
class TPNDCommand : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{D1E47B36-9F2C-4A85-8E60-3B5A9C2D7F14}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNDCommand)
    Q_PROPERTY(TStoredObjectRef LinkObject READ GetLinkObjectRef WRITE SetLinkObjectRef)

public:
    explicit TPNDCommand(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    TTouchPanelStoredObject* GetLinkObject() const { return mLinkObject.Get(); }
    // Refuses (EUserError) a link that would lead back to this command
    // through the links of the commands it reaches.
    void SetLinkObject(TTouchPanelStoredObject* Value);
    TStoredObjectRef GetLinkObjectRef() const { return mLinkObject; }
    void SetLinkObjectRef(const TStoredObjectRef& Value);
    // Whether linking to Object would close a cycle of links.
    bool WouldCloseCycle(const TTouchPanelStoredObject* Object) const;

    // The document this command belongs to, when it is a display keypad.
    TPND* GetPND() const;

    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    int GetSize() const override { return GetData().GetSize(); }

private:
    TStoredObjectRef mLinkObject;
};

// A bus command of the maker's amplifiers (0-89).
class TPNDTavexCommand : public TPNDCommand {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{6C0B8E52-3A7D-4F19-9D24-E1F5A8C3B067}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNDTavexCommand)
    Q_PROPERTY(int TavexCommand READ GetTavexCommand WRITE SetTavexCommand)

public:
    explicit TPNDTavexCommand(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    // Its own name when it has one, else the document's name for the command.
    QString GetName() const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    int GetTavexCommand() const { return mTavexCommand; }
    void SetTavexCommand(int Value);

    uint8_t GetObjectTypeID() const override { return panelformat::otPNDTavexCommand; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

private:
    int mTavexCommand = vxStandbyCmd;
};

// A zone selection (0-95, amplifier or preamplifier zone).
class TPNDTavexZone : public TPNDCommand {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{A9E3C716-5B2F-4D08-B6A1-4F8D0E2C9B53}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNDTavexZone)
    Q_PROPERTY(int Zone READ GetZone WRITE SetZone)
    Q_PROPERTY(int ZoneType READ GetZoneType WRITE SetZoneType)

public:
    static constexpr int MaxZone = 95;

    explicit TPNDTavexZone(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    // Its own name when it has one, else "Zone " and the zone.
    QString GetName() const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    int GetZone() const { return mZone; }
    void SetZone(int Value);
    tKeypadZoneType GetZoneType() const { return mZoneType; }
    // AmpZone or PreampZone (anything else is AmpZone).
    void SetZoneType(int Value);

    uint8_t GetObjectTypeID() const override { return panelformat::otPNDTavexZone; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

private:
    int mZone = 0;
    tKeypadZoneType mZoneType = AmpZone;
};
