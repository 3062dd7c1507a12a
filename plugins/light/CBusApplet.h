#pragma once
// The C-Bus lighting applet of the colour touch keypad and the extender its
// page's buttons carry. The applet keeps up to ten lighting scenes (each a
// list of group addresses with level, ramp and fade time) and the kind of
// C-Bus PC interface; the extender addresses one C-Bus group (and, for older
// equipment, one unit and output). GUI thread.
#include "plugins/core/AppletClasses.h"

#include <QList>
#include <cstdint>

// One group of a scene: 4 bytes in the block, in this order.
struct TCBusLightingSceneItem {
    uint8_t GroupAddress = 0;
    uint8_t Level = 0;
    uint8_t RampTime = 0;
    uint8_t FadeTime = 0;
    friend bool operator==(const TCBusLightingSceneItem&, const TCBusLightingSceneItem&) = default;
};

using TCBusLightingScene = QList<TCBusLightingSceneItem>;
using TCBusLightingScenes = QList<TCBusLightingScene>;

class TCBusLightingApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", CBusLightingAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TCBusLightingApplet)
    Q_PROPERTY(QString SceneXML READ GetSceneXML WRITE SetSceneXML)
    Q_PROPERTY(bool OldPCInterface READ GetOldPCInterface WRITE SetOldPCInterface)

public:
    // What the block and the scene reader can hold: a count is one byte. The
    // scene operations refuse (EUserError) to grow a list beyond them.
    static constexpr int MaxScenes = 255;
    static constexpr int MaxSceneItems = 255;

    static QString ClassDisplayName() { return QStringLiteral("C-Bus Lighting"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassSettingsInfo();
    static const QMetaObject* ClassPropertyFrame();
    static const QMetaObject* ClassExtenderPropertiesClass();

    explicit TCBusLightingApplet(TZDMObject* Owner = nullptr);

    // Scene operations (indexes from 0). They record no undo entry and
    // report no change: the editor brackets them.
    int GetSceneCount() const { return int(mScenes.size()); }
    // New scenes are empty.
    void SetSceneCount(int Count);
    // Reading a scene beyond the count first extends the list to it.
    TCBusLightingScene GetScene(int Index);
    int GetSceneItemCount(int Scene);
    // Count > 0: extends the list to the scene when needed, then resizes it
    // (new items zero); 0: empties the scene when it exists.
    void SetSceneItemCount(int Scene, int Count);
    // An all-zero item for an item the scene does not have.
    TCBusLightingSceneItem GetSceneItem(int Scene, int Item) const;
    // Resizes the scene to Item + 1 first when needed.
    void SetSceneItem(int Scene, int Item, const TCBusLightingSceneItem& Value);
    // Nothing when the scene or the item does not exist.
    void DeleteSceneItem(int Scene, int Item);
    const TCBusLightingScenes& GetScenes() const { return mScenes; }

    bool GetOldPCInterface() const { return mOldPCInterface; }
    void SetOldPCInterface(bool Value) { SetRecorded(mOldPCInterface, Value, "OldPCInterface"); }
    // Records the scenes for undo (one entry restoring SceneXML), without a change report.
    void SetSceneUndoSavePoint();
    // The whole scene list as XML text; the same scenes always give the same text.
    QString GetSceneXML() const;
    // Equal text: nothing; else one undo entry, the scenes replaced, one report.
    // A text that is no scene list raises (EXMLError, EConvertError) and
    // leaves the scenes as they were.
    void SetSceneXML(const QString& Value);

    uint8_t GetRouterPortTypes() const override { return 1; }
    QString GetExecutableFilename() const override { return QStringLiteral("cbus_lighting.tpx"); }
    // The colour keypad's answer, or firmware older than 3.4.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;

    // The base block, scene count, PC-interface byte, four reserved bytes,
    // then per scene its item count, 0 and 4 bytes per item.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The base's elements, then "scenes" and "old_pc_interface".
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    // Writes the scenes as "scene" elements into Element.
    static void WriteScenes(pugi::xml_node Element, const TCBusLightingScenes& Scenes);
    // Reads the "scene" children of Element into Scenes: each scene named is
    // emptied, then gets its items. A scene index outside 0..254, a scene of
    // more than 255 items, or a missing or non-numeric "index",
    // "group_address" or "level" raises EConvertError; a missing "ramp_time"
    // or "fade_time" reads as 0.
    static void ReadScenes(pugi::xml_node Element, TCBusLightingScenes& Scenes);

private:
    TCBusLightingScenes mScenes;
    bool mOldPCInterface = false;
};

class TCBusLightingPageItemExtender : public TTouchPanelPageItemExtender {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", CBusLightingPageItemExtenderGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TCBusLightingPageItemExtender)
    Q_PROPERTY(uint8_t GroupAddress READ GetGroupAddress WRITE SetGroupAddress)
    Q_PROPERTY(uint8_t UnitAddress READ GetUnitAddress WRITE SetUnitAddress)
    Q_PROPERTY(uint8_t Output READ GetOutput WRITE SetOutput)
    Q_PROPERTY(bool OldDevice READ GetOldDevice WRITE SetOldDevice)

public:
    explicit TCBusLightingPageItemExtender(TZDMObject* Owner = nullptr);

    uint8_t GetGroupAddress() const { return mGroupAddress; }
    void SetGroupAddress(uint8_t Value) { SetRecorded(mGroupAddress, Value, "GroupAddress"); }
    uint8_t GetUnitAddress() const { return mUnitAddress; }
    void SetUnitAddress(uint8_t Value) { SetRecorded(mUnitAddress, Value, "UnitAddress"); }
    // 1..6.
    uint8_t GetOutput() const { return mOutput; }
    void SetOutput(uint8_t Value) { SetRecorded(mOutput, Value, "Output"); }
    bool GetOldDevice() const { return mOldDevice; }
    void SetOldDevice(bool Value) { SetRecorded(mOldDevice, Value, "OldDevice"); }

    // Group address, old-device flag, unit address, output; a 2-byte block
    // of older files keeps unit address and output.
    int GetSize() const override { return 4; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // "group_address", "old_device", and with OldDevice "unit_address" and "output".
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    uint8_t mGroupAddress = 0;
    uint8_t mUnitAddress = 0;
    uint8_t mOutput = 1;
    bool mOldDevice = false;
};
