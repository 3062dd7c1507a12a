#pragma once
// The Dorodav receiver applets of avrplugins_4_2: the colour-keypad receiver
// (with its zone-2 and zone-3 variants kept for old files, and the light
// variant), the display-keypad receiver, and the page-item extender that
// overrides a colour-keypad receiver's display settings for one applet
// container. They are the tuner applets extended by the receiver's model,
// zone and display settings (DorodavReceiverModels.h). GUI thread.
//
// A zone outside 1 to 4 (from a file or a block) is taken as zone 1, so that
// the zone always names one of the model sets. Types, port devices and iPod
// modes are kept as read.
#include "plugins/avr/DorodavReceiverModels.h"
#include "plugins/core/TunerApplets.h"

class TDorodavReceiverApplet : public TTunerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavReceiverAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavReceiverApplet)
    Q_PROPERTY(uint8_t ReceiverType READ GetReceiverType WRITE SetReceiverType)
    Q_PROPERTY(uint8_t PortDevice READ GetPortDevice WRITE SetPortDevice)
    Q_PROPERTY(uint8_t Zone READ GetZone WRITE SetZone)
    Q_PROPERTY(bool DisplaySource READ GetDisplaySource WRITE SetDisplaySource)
    Q_PROPERTY(bool DisplayProgressbar READ GetDisplayProgressbar WRITE SetDisplayProgressbar)
    Q_PROPERTY(bool DisplayPlaylists READ GetDisplayPlaylists WRITE SetDisplayPlaylists)
    Q_PROPERTY(int ProgressbarColour READ GetProgressbarColour WRITE SetProgressbarColour)
    Q_PROPERTY(uint8_t iPodMode READ GetiPodMode WRITE SetiPodMode)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav Receiver"); }
    static TButtonClasses ClassButtonClasses() { return DorodavReceiverButtonClasses(); }
    static QString ClassSettingsInfo();
    static const QMetaObject* ClassPropertyFrame();

    explicit TDorodavReceiverApplet(TZDMObject* Owner = nullptr);

    uint8_t GetReceiverType() const { return mReceiverType; }
    // A type without the current zone falls back to zone 1, one without a
    // universal port to no port device, one without playlists to none shown;
    // each change its own undo entry.
    void SetReceiverType(uint8_t Value);
    uint8_t GetPortDevice() const { return mPortDevice; }
    void SetPortDevice(uint8_t Value) { SetRecorded(mPortDevice, Value, "PortDevice"); }
    uint8_t GetZone() const { return mZone; }
    // A zone outside 1 to 4 is taken as zone 1.
    void SetZone(uint8_t Value);
    bool GetDisplaySource() const { return mDisplaySource; }
    void SetDisplaySource(bool Value) { SetRecorded(mDisplaySource, Value, "DisplaySource"); }
    bool GetDisplayProgressbar() const { return mDisplayProgressbar; }
    void SetDisplayProgressbar(bool Value) { SetRecorded(mDisplayProgressbar, Value, "DisplayProgressbar"); }
    bool GetDisplayPlaylists() const { return mDisplayPlaylists; }
    void SetDisplayPlaylists(bool Value) { SetRecorded(mDisplayPlaylists, Value, "DisplayPlaylists"); }
    TColor GetProgressbarColour() const { return mProgressbarColour; }
    void SetProgressbarColour(TColor Value) { SetRecorded(mProgressbarColour, Value, "ProgressbarColour"); }
    uint8_t GetiPodMode() const { return miPodMode; }
    void SetiPodMode(uint8_t Value) { SetRecorded(miPodMode, Value, "iPodMode"); }

    TDorodavReceiverZones GetAvailableZones() const { return DorodavReceiverAvailableZones(mReceiverType); }

    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 60128; }
    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_receiver.tpx"); }
    TTriState ButtonClassRelevant(const TButtonClass& ButtonClass) const override;
    // The colour keypad's test, or firmware below 4.0.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    // The base block; type, port device, zone, progress colour, flags, iPod
    // mode, 0, a word 0; the stations' text with its length word; each
    // station's image ID.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    // The base drawing, then the source, track or playlists with the display
    // settings of the container's extender when it has one.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }

protected:
    // The light variant's button rules.
    virtual bool IsLight() const { return false; }

private:
    uint8_t mReceiverType = DTR_6_9;
    uint8_t mPortDevice = Port_device_none;
    uint8_t mZone = 1;
    bool mDisplaySource = true;
    bool mDisplayProgressbar = true;
    bool mDisplayPlaylists = false;
    TColor mProgressbarColour = 8421504;
    uint8_t miPodMode = iPod_Mode_Default;
};

// Made for zone 2; kept so that files holding it load.
class TDorodavReceiverZone2Applet : public TDorodavReceiverApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavReceiverZone2AppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavReceiverZone2Applet)

public:
    static bool ClassShowInDesigner() { return false; }
    explicit TDorodavReceiverZone2Applet(TZDMObject* Owner = nullptr);
};

// Made for a DTR-10.5 in zone 3; kept so that files holding it load.
class TDorodavReceiverZone3Applet : public TDorodavReceiverApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavReceiverZone3AppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavReceiverZone3Applet)

public:
    static bool ClassShowInDesigner() { return false; }
    explicit TDorodavReceiverZone3Applet(TZDMObject* Owner = nullptr);
};

// The reduced applet: no button classes of its own, no stations, no preview.
class TDorodavReceiverLiteApplet : public TDorodavReceiverApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavReceiverLiteAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavReceiverLiteApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav Receiver Lite"); }
    static TButtonClasses ClassButtonClasses() { return {}; }

    explicit TDorodavReceiverLiteApplet(TZDMObject* Owner = nullptr);

    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_receiver_lite.tpx"); }
    int GetOverlaySize() const override { return 1200; }
    void DrawGenericImage(TTouchPanelObject*, QPainter&, const QRect&, bool) const override {}

protected:
    bool IsLight() const override { return true; }
};

class TDorodavReceiverPNDApplet : public TTunerPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavReceiverPNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavReceiverPNDApplet)

public:
    // What the keypad's up and down keys do.
    enum TUpDownKeys { UpDownNone, SourceUpDown, TuneUpDown, PresetUpDown, DABPresetUpDown };
    Q_ENUM(TUpDownKeys)

private:
    Q_PROPERTY(uint8_t ReceiverType READ GetReceiverType WRITE SetReceiverType)
    Q_PROPERTY(uint8_t PortDevice READ GetPortDevice WRITE SetPortDevice)
    Q_PROPERTY(uint8_t Zone READ GetZone WRITE SetZone)
    Q_PROPERTY(bool DisplaySource READ GetDisplaySource WRITE SetDisplaySource)
    Q_PROPERTY(bool DisplayProgressbar READ GetDisplayProgressbar WRITE SetDisplayProgressbar)
    Q_PROPERTY(bool DisplayVolume READ GetDisplayVolume WRITE SetDisplayVolume)
    Q_PROPERTY(bool EnableTavexControl READ GetEnableTavexControl WRITE SetEnableTavexControl)
    Q_PROPERTY(TUpDownKeys UpDownKeys READ GetUpDownKeys WRITE SetUpDownKeys)
    Q_PROPERTY(TUpDownKeys UpDownKeysLong READ GetUpDownKeysLong WRITE SetUpDownKeysLong)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav Receiver"); }
    static QString ClassSettingsInfo() { return TDorodavReceiverApplet::ClassSettingsInfo(); }
    static const QMetaObject* ClassPropertyFrame();

    explicit TDorodavReceiverPNDApplet(TZDMObject* Owner = nullptr);

    uint8_t GetReceiverType() const { return mReceiverType; }
    // As the colour keypad's: zone and port device fall back.
    void SetReceiverType(uint8_t Value);
    uint8_t GetPortDevice() const { return mPortDevice; }
    void SetPortDevice(uint8_t Value) { SetRecorded(mPortDevice, Value, "PortDevice"); }
    uint8_t GetZone() const { return mZone; }
    void SetZone(uint8_t Value);
    bool GetDisplaySource() const { return mDisplaySource; }
    void SetDisplaySource(bool Value) { SetRecorded(mDisplaySource, Value, "DisplaySource"); }
    bool GetDisplayProgressbar() const { return mDisplayProgressbar; }
    void SetDisplayProgressbar(bool Value) { SetRecorded(mDisplayProgressbar, Value, "DisplayProgressbar"); }
    bool GetDisplayVolume() const { return mDisplayVolume; }
    void SetDisplayVolume(bool Value) { SetRecorded(mDisplayVolume, Value, "DisplayVolume"); }
    bool GetEnableTavexControl() const { return mEnableTavexControl; }
    void SetEnableTavexControl(bool Value) { SetRecorded(mEnableTavexControl, Value, "EnableTavexControl"); }
    TUpDownKeys GetUpDownKeys() const { return mUpDownKeys; }
    void SetUpDownKeys(TUpDownKeys Value) { SetRecorded(mUpDownKeys, Value, "UpDownKeys"); }
    TUpDownKeys GetUpDownKeysLong() const { return mUpDownKeysLong; }
    void SetUpDownKeysLong(TUpDownKeys Value) { SetRecorded(mUpDownKeysLong, Value, "UpDownKeysLong"); }

    TDorodavReceiverZones GetAvailableZones() const { return DorodavReceiverAvailableZones(mReceiverType); }

    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 60128; }
    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_receiver_pnd.tpx"); }
    // The base's answer, or firmware 1.0 or lower.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    // The base block; type, port device, zone, a word 0, flags, the key
    // byte, 0, a word 0; the stations' text with its length word.
    int GetSize() const override;
    TBinData GetData() const override;
    // A key nibble outside the enumeration reads as the nearest sound value:
    // short keys as source up/down, long keys as none.
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The keys are saved as the value's identifier; an unknown identifier ends the load.
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    uint8_t mReceiverType = DTR_6_9;
    uint8_t mPortDevice = Port_device_none;
    uint8_t mZone = 1;
    bool mDisplaySource = true;
    bool mDisplayProgressbar = true;
    bool mDisplayVolume = true;
    bool mEnableTavexControl = false;
    TUpDownKeys mUpDownKeys = SourceUpDown;
    TUpDownKeys mUpDownKeysLong = UpDownNone;
};

// A colour-keypad receiver's display settings for one applet container.
class TDorodavReceiverAppletContainerExtender : public TTouchPanelPageItemExtender {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavReceiverContainerExtenderGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavReceiverAppletContainerExtender)
    Q_PROPERTY(uint8_t PortDevice READ GetPortDevice WRITE SetPortDevice)
    Q_PROPERTY(bool DisplaySource READ GetDisplaySource WRITE SetDisplaySource)
    Q_PROPERTY(bool DisplayProgressbar READ GetDisplayProgressbar WRITE SetDisplayProgressbar)
    Q_PROPERTY(bool DisplayPlaylists READ GetDisplayPlaylists WRITE SetDisplayPlaylists)
    Q_PROPERTY(int ProgressbarColour READ GetProgressbarColour WRITE SetProgressbarColour)
    Q_PROPERTY(uint8_t iPodMode READ GetiPodMode WRITE SetiPodMode)

public:
    explicit TDorodavReceiverAppletContainerExtender(TZDMObject* Owner = nullptr);

    uint8_t GetPortDevice() const { return mPortDevice; }
    void SetPortDevice(uint8_t Value) { SetRecorded(mPortDevice, Value, "PortDevice"); }
    bool GetDisplaySource() const { return mDisplaySource; }
    void SetDisplaySource(bool Value) { SetRecorded(mDisplaySource, Value, "DisplaySource"); }
    bool GetDisplayProgressbar() const { return mDisplayProgressbar; }
    void SetDisplayProgressbar(bool Value) { SetRecorded(mDisplayProgressbar, Value, "DisplayProgressbar"); }
    bool GetDisplayPlaylists() const { return mDisplayPlaylists; }
    void SetDisplayPlaylists(bool Value) { SetRecorded(mDisplayPlaylists, Value, "DisplayPlaylists"); }
    TColor GetProgressbarColour() const { return mProgressbarColour; }
    void SetProgressbarColour(TColor Value) { SetRecorded(mProgressbarColour, Value, "ProgressbarColour"); }
    uint8_t GetiPodMode() const { return miPodMode; }
    void SetiPodMode(uint8_t Value) { SetRecorded(miPodMode, Value, "iPodMode"); }

    // The display settings of Source (a receiver applet or another extender).
    void AssignFrom(const QObject* Source);
    bool StoreInGallery() const override { return true; }
    // Port device, 0, progress colour, flags, iPod mode, a dword 0.
    int GetSize() const override { return 10; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    uint8_t mPortDevice = Port_device_none;
    bool mDisplaySource = true;
    bool mDisplayProgressbar = true;
    bool mDisplayPlaylists = false;
    TColor mProgressbarColour = 8421504;
    uint8_t miPodMode = iPod_Mode_Default;
};
