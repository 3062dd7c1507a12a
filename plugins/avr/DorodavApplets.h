#pragma once
// The Dorodav applets of avrplugins_4_2: the tuner applets (the station list
// of the tuner bases as their whole state, downloaded as the stations' text
// with, on the colour keypad, the icons' object IDs) and the CD/DVD player
// applets (the player model only), with the player vocabulary. Package.cpp
// registers the classes in the package's order. GUI thread.
//
// Every value read as a stored enumeration (a player type from a file or a
// block) is kept as read, and every lookup by it (a name, a list item) checks
// its range: a type the tables do not know names nothing and selects nothing.
#include "plugins/core/TunerApplets.h"

#include <array>

// ---- tuners ----

class TDorodavTunerApplet : public TTunerApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavTunerAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavTunerApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav Tuner"); }
    // Power, the sources, preset up and down, presets 1 to 10, digits, Enter.
    static TButtonClasses ClassButtonClasses() { return GetButtonClassSequence(DorodavTunerClassGroup, 1, 29); }
    static const QMetaObject* ClassPropertyFrame();

    explicit TDorodavTunerApplet(TZDMObject* Owner = nullptr);

    uint8_t GetRouterPortTypes() const override { return 1; }
    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_tuner.tpx"); }
    // The base block, the text's length word (its bytes in the object's
    // encoding + 1), the text with its terminating byte, then each station's
    // image ID in list order.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    // The base drawing, then "FM 103.20" and "News & Advertising" at the top left.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }
};

class TDorodavTunerPNDApplet : public TTunerPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavTunerPNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavTunerPNDApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav Tuner"); }

    explicit TDorodavTunerPNDApplet(TZDMObject* Owner = nullptr);

    uint8_t GetRouterPortTypes() const override { return 1; }
    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_tuner_pnd.tpx"); }
    // The base block, the length word and the text; no images.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
};

// ---- CD/DVD players ----

enum TDorodavPlayerType : uint8_t {
    Player_type_unknown,
    CDC_3_4,
    DX_C34,
    DPS_5_4,
    DPC_7_4,
    DPC_7_5,
    RDV_1_1,
    DPS_10_5,
    DV_SP1000,
    DPC_8_5,
    DPS_6_5,
    DV_CP704,
    DPC_7_7,
    DV_SP504,
    DPS_6_7,
    DR_S501_dvd,
    DSR_4_8_dvd,
};
inline constexpr int DorodavPlayerTypeCount = DSR_4_8_dvd + 1;

// Display names by player type ('' for the unknown type).
extern const std::array<const char*, DorodavPlayerTypeCount> DorodavPlayerNames;
// The display name of Type; '' for a value outside the table.
QString DorodavPlayerName(uint8_t Type);

// A set of player types.
class TDorodavPlayerTypes {
public:
    constexpr TDorodavPlayerTypes(std::initializer_list<TDorodavPlayerType> Types) {
        for (TDorodavPlayerType t : Types) mBits |= uint32_t(1) << t;
    }
    // False for a value outside the enumeration.
    constexpr bool Contains(uint8_t Type) const { return Type < DorodavPlayerTypeCount && (mBits >> Type) & 1; }

private:
    uint32_t mBits = 0;
};
// The CD-only players.
inline constexpr TDorodavPlayerTypes DorodavCDPlayers = {CDC_3_4, DX_C34};

class TDorodavDVDApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavDVDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavDVDApplet)
    Q_PROPERTY(uint8_t PlayerType READ GetPlayerType WRITE SetPlayerType)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav CD/DVD Player"); }
    // Power, playing, discs, menu and cursor, numbers, Enter, Return, Audio, Subtitle.
    static TButtonClasses ClassButtonClasses() {
        return GetButtonClassSequence(DorodavDVDPlayerClassGroup, 1, 28);
    }
    static const QMetaObject* ClassPropertyFrame();

    explicit TDorodavDVDApplet(TZDMObject* Owner = nullptr);

    TDorodavPlayerType GetPlayerType() const { return mPlayerType; }
    // Any byte is kept (files and blocks may hold types this version does not know).
    void SetPlayerType(uint8_t Value) { SetRecorded(mPlayerType, TDorodavPlayerType(Value), "PlayerType"); }

    uint8_t GetRouterPortTypes() const override { return 1; }
    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_dvd.tpx"); }
    // The colour keypad's test, or firmware below 4.0.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    // The base block, the player type, 0, and a dword 0.
    int GetSize() const override { return TPNCApplet::GetSize() + 6; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The base's elements, then "player" (the type's ordinal).
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    // The base drawing, then three lines of a playing disc.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }

private:
    TDorodavPlayerType mPlayerType = DPC_7_7;
};

class TDorodavDVDPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DorodavDVDPNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDorodavDVDPNDApplet)
    Q_PROPERTY(uint8_t PlayerType READ GetPlayerType WRITE SetPlayerType)

public:
    static QString ClassDisplayName() { return QStringLiteral("Dorodav CD/DVD Player"); }
    static const QMetaObject* ClassPropertyFrame();

    explicit TDorodavDVDPNDApplet(TZDMObject* Owner = nullptr);

    TDorodavPlayerType GetPlayerType() const { return mPlayerType; }
    void SetPlayerType(uint8_t Value) { SetRecorded(mPlayerType, TDorodavPlayerType(Value), "PlayerType"); }

    uint8_t GetRouterPortTypes() const override { return 1; }
    QString GetExecutableFilename() const override { return QStringLiteral("dorodav_dvd_pnd.tpx"); }
    // The base's answer, or firmware 1.0 or lower.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    int GetSize() const override { return TPNDApplet::GetSize() + 6; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    TDorodavPlayerType mPlayerType = DPC_7_7;
};
