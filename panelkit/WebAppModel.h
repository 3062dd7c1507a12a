#pragma once
// The amplifier web app's page model: a page is shown by the amplifier's web
// application while its source is selected and holds buttons (items), each
// with an icon, a name and a command (an IR stream or a macro) sent on the
// page's IR outputs, repeated a set number of times. On a fixed-layout page
// every item has a link: the fixed function (source selection, preset,
// volume, ...) it stands for. The document is TAmpWebApp (TouchPanel.h).
// GUI thread.
#include "devlink/TavexGlobal.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelPages.h"

#include <array>
#include <bitset>

// Links of fixed-layout items: 0 none, 1-16 source selections S1-S16, 17
// the media source, 18-31 presets 1-14, 32-39 volume, mute, standby, party
// mode, all off, previous and home page.
inline constexpr int LinkageCount = 40;
extern const std::array<QString, LinkageCount> LinkageNames;
using TLinkageSet = std::bitset<LinkageCount>;
extern const TLinkageSet SourceSelectionLinkages;
extern const TLinkageSet PresetLinkages;
// Whether Link is in Set (false for links out of range).
inline bool InLinkages(const TLinkageSet& Set, int Link) {
    return Link >= 0 && Link < LinkageCount && Set.test(size_t(Link));
}

class TAmpWebAppPageItem : public TTouchPanelObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2D8F6B14-9E3A-4C75-A1D0-7B5E3C9F2A86}")
    TAVEX_MODEL_OBJECT(TAmpWebAppPageItem)
    Q_PROPERTY(TStoredObjectRef Command READ GetCommandRef WRITE SetCommandRef)
    Q_PROPERTY(TZDMRef<TTouchPanelImage> Icon READ GetIconRef WRITE SetIconRef)
    Q_PROPERTY(int Repeats READ GetRepeats WRITE SetRepeats)
    Q_PROPERTY(int Link READ GetLink WRITE SetLink)

public:
    static constexpr int MaxRepeats = 15;

    explicit TAmpWebAppPageItem(TZDMObject* Owner = nullptr);

    // Takes Source's name, repeats and link, and this document's copies of
    // its command and icon.
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    // The command: an IR stream or a macro of the document.
    TTouchPanelStoredObject* GetCommand() const { return mCommand.Get(); }
    void SetCommand(TTouchPanelStoredObject* Value) { SetCommandRef(Value); }
    TStoredObjectRef GetCommandRef() const { return mCommand; }
    void SetCommandRef(const TStoredObjectRef& Value) { SetRecorded(mCommand, Value, "Command"); }
    TTouchPanelImage* GetIcon() const { return mIcon.Get(); }
    void SetIcon(TTouchPanelImage* Value) { SetIconRef(Value); }
    TZDMRef<TTouchPanelImage> GetIconRef() const { return mIcon; }
    void SetIconRef(const TZDMRef<TTouchPanelImage>& Value) { SetRecorded(mIcon, Value, "Icon"); }
    // 0-15; 0 repeats until the button is released.
    int GetRepeats() const { return mRepeats; }
    void SetRepeats(int Value);
    // 0-39 (LinkageNames).
    int GetLink() const { return mLink; }
    void SetLink(int Value);

    void WriteBlock(TBinData& Data) const;
    void ReadBlock(TBinData& Data);

private:
    TStoredObjectRef mCommand;
    TZDMRef<TTouchPanelImage> mIcon;
    int mRepeats = 0;
    int mLink = 0;
};

class TAmpWebAppPage : public TTouchPanelPageBase {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{F4B1D953-2C6E-4A08-8E7F-1A9C5D3B6E24}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TAmpWebAppPage)
    Q_PROPERTY(int Source READ GetSourceValue WRITE SetSourceValue)
    Q_PROPERTY(int IROutputs READ GetIROutputs WRITE SetIROutputs)
    Q_PROPERTY(bool FixedLayout READ GetFixedLayout WRITE SetFixedLayout)

public:
    // Bits 0-7: IR ports 1-8, bit 8: sum output, bit 9: expansion bus.
    static constexpr int IROutputMask = 0x3FF;

    explicit TAmpWebAppPage(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    void SetUsersModified(const TTouchPanelObject* Object) override;
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;

    TSource GetSource() const { return mSource; }
    void SetSource(TSource Value) { SetSourceValue(Value); }
    int GetSourceValue() const { return mSource; }
    // A value that is no source code is ignored.
    void SetSourceValue(int Value);
    int GetIROutputs() const { return mIROutputs; }
    // Bits above the ten outputs are dropped.
    void SetIROutputs(int Value) { SetRecorded(mIROutputs, Value & IROutputMask, "IROutputs"); }
    bool GetFixedLayout() const { return mFixedLayout; }
    void SetFixedLayout(bool Value) { SetRecorded(mFixedLayout, Value, "FixedLayout"); }

    int GetItemCount() const { return mItems.Count(); }
    // Item Index; Index = GetItemCount() appends a new empty item.
    TAmpWebAppPageItem* GetItem(int Index);
    const TAmpWebAppPageItem* GetItem(int Index) const;
    // Appends a new empty item.
    TAmpWebAppPageItem* AppendItem();

    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

private:
    TZDMObjectList mItems;
    TSource mSource = S1;
    int mIROutputs = 0xFF;
    bool mFixedLayout = false;
};
