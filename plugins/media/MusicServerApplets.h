#pragma once
// The applets of the run-time package mediaplugins_4_2: browsers of other
// makers' music servers (iPort dock, DLO Homedock Pro, Autonomic Media
// Center, Vantage DMM, ReQuest F-Series) and of the amplifier's own media
// player, for the colour touch keypad (music-server applets) and, for
// iPort, Autonomic and the media player, the display keypad. They add
// identities, size rules, button functions, demo lines and preset sources to
// the bases; the media player keeps its amplifier zone and names sixteen
// button functions of its own. GUI thread.
#include "devlink/TavexGlobal.h"
#include "plugins/core/MusicServerAppletBases.h"

// ---- colour touch keypad ----

class TiPortApplet : public TMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", iPortAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TiPortApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("iPort"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassSettingsInfo();

    using TMusicServerApplet::TMusicServerApplet;
    QString GetExecutableFilename() const override { return QStringLiteral("iport.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 47678; }
    int GetMinHeight() const override { return TextLinesHeight(7); }
    void FillDemoList(QStringList& Lines) const override;
};

// No click sound.
class TDLOApplet : public TMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DLOAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDLOApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("DLO Homedock Pro"); }
    static TButtonClasses ClassButtonClasses();
    static bool ClassDoClickSound() { return false; }

    using TMusicServerApplet::TMusicServerApplet;
    QString GetExecutableFilename() const override { return QStringLiteral("dlo.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 1; }
    int GetMinHeight() const override { return TextLinesHeight(10); }
    void FillDemoList(QStringList& Lines) const override;
};

class TAutonomicApplet : public TMultiSourceMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", AutonomicAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TAutonomicApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Autonomic Media Center"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassSettingsInfo();

    using TMultiSourceMusicServerApplet::TMultiSourceMusicServerApplet;
    QString GetExecutableFilename() const override { return QStringLiteral("autonomic.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 5004; }
    int GetMinHeight() const override { return TextLinesHeight(8); }
    // The colour-keypad test, and firmware below 4.0.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    void FillDemoList(QStringList& Lines) const override;
};

// Ethernet only; four sources at most, preset "Source 1" to "Source 4".
class TVantageDMMApplet : public TMultiSourceMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", VantageDMMAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVantageDMMApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Vantage DMM"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassSettingsInfo();

    explicit TVantageDMMApplet(TZDMObject* Owner = nullptr);
    QString GetExecutableFilename() const override { return QStringLiteral("vantage_dmm.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 2; }
    uint16_t GetDefaultIPPort() const override { return 30535; }
    int GetMinHeight() const override { return TextLinesHeight(8); }
    int GetMaxSources() const override { return 4; }
    // The colour-keypad test, and firmware below 4.0.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    void FillDemoList(QStringList& Lines) const override;
};

// Preset sources "Zone 1" and "Zone 2".
class TReQuestApplet : public TMultiSourceMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", ReQuestAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TReQuestApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("ReQuest F-Series"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassSettingsInfo();

    explicit TReQuestApplet(TZDMObject* Owner = nullptr);
    QString GetExecutableFilename() const override { return QStringLiteral("request.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 3663; }
    int GetMinHeight() const override { return TextLinesHeight(4); }
    // With a font: nine lines and the margins; else the inherited limit.
    int GetMaxHeight() const override;
    void FillDemoList(QStringList& Lines) const override;
};

// The amplifier's media player for one zone (0..95, default 1); its button
// functions are its own (client class TVXPlayCtrlApplet, IDs 0..15).
class TVXPlayCtrlApplet : public TMusicServerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", VXPlayCtrlAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVXPlayCtrlApplet)
    Q_PROPERTY(int Zone READ GetZone WRITE SetZone)

public:
    enum TPlayerButtonClass : uint8_t {
        ButtonClass_None,
        ButtonClass_Enter,
        ButtonClass_Play,
        ButtonClass_Pause_Stop,
        ButtonClass_Stop,
        ButtonClass_Play_Pause_Stop,
        ButtonClass_Next_Track,
        ButtonClass_Prev_Track,
        ButtonClass_Page_Up,
        ButtonClass_Page_Down,
        ButtonClass_Up,
        ButtonClass_Down,
        ButtonClass_Repeat_Track,
        ButtonClass_Repeat_Disc,
        ButtonClass_Shuffle,
        ButtonClass_Back,
    };
    static constexpr int DefaultZone = 1;
    static constexpr int MaxZone = 95;

    static QString ClassDisplayName() { return QStringLiteral("Tavex Media Player"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassFunctionName(uint32_t FunctionID);
    static QString ClassSettingsInfo();
    static const QMetaObject* ClassPropertyFrame();

    explicit TVXPlayCtrlApplet(TZDMObject* Owner = nullptr);

    TZone GetZone() const { return mZone; }
    // A zone outside 0..95 is no zone and is ignored.
    void SetZone(TZone Value);

    QString GetExecutableFilename() const override { return QStringLiteral("vx_play_ctrl.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 17037; }
    // The colour-keypad test, and firmware below 4.0.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    void FillDemoList(QStringList& Lines) const override;

    // The music-server block, then the zone, 0 and a 0 dword (26 bytes).
    int GetSize() const override { return TMusicServerApplet::GetSize() + 6; }
    TBinData GetData() const override;
    // A zone byte outside 0..95 reads as zone 1.
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    // "zone": a text that is no number, or a number outside 0..95, loads zone 1.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    TZone mZone = DefaultZone;
};

// ---- display keypad ----

class TiPortPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", iPortPNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TiPortPNDApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("iPort"); }
    static QString ClassSettingsInfo() { return TiPortApplet::ClassSettingsInfo(); }

    using TPNDApplet::TPNDApplet;
    QString GetExecutableFilename() const override { return QStringLiteral("iPort_pnd.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 47678; }
};

class TAutonomicPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", AutonomicPNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TAutonomicPNDApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Autonomic Media Center"); }
    static QString ClassSettingsInfo() { return TAutonomicApplet::ClassSettingsInfo(); }

    using TPNDApplet::TPNDApplet;
    QString GetExecutableFilename() const override { return QStringLiteral("autonomic_pnd.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 5004; }
};

class TVXPlayCtrlAppletPND : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", VXPlayCtrlPNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVXPlayCtrlAppletPND)

public:
    static QString ClassDisplayName() { return QStringLiteral("Tavex Media Player"); }
    static QString ClassSettingsInfo();

    using TPNDApplet::TPNDApplet;
    QString GetExecutableFilename() const override { return QStringLiteral("vx_play_ctrl_pnd.tpx"); }
    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 17037; }
    // The inherited test, and firmware 1.0 and below.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
};

// The package's classes in registration order: the media player's two, then
// iPort, iPort (display keypad), DLO, Autonomic, Autonomic (display keypad),
// Vantage DMM, ReQuest.
QList<TZDMObjectClass> MediaPluginClasses();
