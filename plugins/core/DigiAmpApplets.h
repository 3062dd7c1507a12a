#pragma once
// The digital-amp GUI applets of stdplugins_4_2: screen functions the
// amplifier's firmware provides itself (zone linking, names, clock, alarm,
// ...), placed on the amplifier display's pages and identified by their
// object type instead of a program file. TVX620MVApplet is their base (one
// setting, the ID, "ID of output, source, preset, etc"; a 13-byte block);
// the fourteen classes take type, display name, GUID and button classes from
// one table (VX620MVAppletTable) and differ only in their previews.
#include "panelkit/PanelKit.h"

#include <array>

class TVX620MVApplet : public TTouchPanelApplet {
    Q_OBJECT
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVX620MVApplet)
    Q_PROPERTY(uint8_t ID READ GetID WRITE SetID)

public:
    static const QMetaObject* ClassPropertyFrame();

    explicit TVX620MVApplet(TZDMObject* Owner = nullptr);

    uint8_t GetID() const { return mID; }
    void SetID(uint8_t Value) { SetRecorded(mID, Value, "ID"); }

    // No router port: the amplifier runs the function itself.
    uint8_t GetRouterPortTypes() const override { return 0; }
    // 13 bytes: the colour-keypad base layout without device and further
    // object, then the ID.
    int GetSize() const override { return 13; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The base's elements, then "id".
    void Save(pugi::xml_node Element) const override;
    // "id": a text that is no number reads as 0; larger values keep their low 8 bits.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    // The base drawing, then the class's demonstration text.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    // Classes without a demonstration text show their name.
    bool HasOwnPreview() const override { return !GetPreviewText().isEmpty(); }

    // The demonstration text of the preview (lines joined by CR LF) and how it
    // is placed: at the top left as one line, or into the rectangle.
    enum TPreviewPlacement { ppTopLeft, ppRect, ppRectRight };
    // The table's text of the class (by its object type) unless it composes its own.
    virtual QString GetPreviewText() const;
    virtual TPreviewPlacement GetPreviewPlacement() const { return ppTopLeft; }

private:
    uint8_t mID = 0;
};

// One row per digital-amp applet, in the order of the object types.
struct TVX620MVAppletRow {
    uint8_t ObjectType;
    const char* DisplayName;
    const QUuid* ClassGUID;
    // Button classes: the functions First..Last of Group; none (the base's
    // answer) when Last is 0.
    TButtonClassGroup Group;
    uint8_t First;
    uint8_t Last;
    // Demonstration text (lines joined by CR LF); the clock and the media
    // server compose theirs from the ID; none: only the base drawing.
    const char* Preview;
};
extern const std::array<TVX620MVAppletRow, 14> VX620MVAppletTable;

// The class-level answers of a digital-amp applet from its row of the table.
#define TAVEX_VX620MV_ROW(Index)                                                                              \
public:                                                                                                      \
    static QString ClassDisplayName() { return QString::fromUtf8(VX620MVAppletTable[Index].DisplayName); }  \
    static TButtonClasses ClassButtonClasses() {                                                             \
        const TVX620MVAppletRow& row = VX620MVAppletTable[Index];                                            \
        return row.Last ? GetButtonClassSequence(row.Group, row.First, row.Last) : TButtonClasses();         \
    }                                                                                                        \
    uint8_t GetObjectTypeID() const override { return VX620MVAppletTable[Index].ObjectType; }                \
                                                                                                             \
private:

class TZoneLinkApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", ZoneLinkAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TZoneLinkApplet)
    TAVEX_VX620MV_ROW(0)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TZoneNameApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", ZoneNameAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TZoneNameApplet)
    TAVEX_VX620MV_ROW(1)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

// Composes its text from the ID bits (ClockPreviewText).
class TVX620MVClockApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", VX620MVClockAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVX620MVClockApplet)
    TAVEX_VX620MV_ROW(2)
public:
    using TVX620MVApplet::TVX620MVApplet;
    // The preview for an ID read as option bits: 0 seconds, 1 date, 2 right
    // alignment, 3 time-zone line, 4 no time, 5 and 6 an extra empty line
    // each before the date and the time-zone line.
    static QString ClockPreviewText(uint8_t ID);
    QString GetPreviewText() const override { return ClockPreviewText(GetID()); }
    TPreviewPlacement GetPreviewPlacement() const override { return (GetID() & 4) ? ppRectRight : ppRect; }
};

class TSourceNameApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", SourceNameAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TSourceNameApplet)
    TAVEX_VX620MV_ROW(3)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TVX620MVAlarmApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", VX620MVAlarmAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TVX620MVAlarmApplet)
    TAVEX_VX620MV_ROW(4)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TDNDApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", DNDAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TDNDApplet)
    TAVEX_VX620MV_ROW(5)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TPresetNameApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", PresetNameAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPresetNameApplet)
    TAVEX_VX620MV_ROW(6)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TPresetZonesApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", PresetZonesAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPresetZonesApplet)
    TAVEX_VX620MV_ROW(7)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

// Five lines into the rectangle.
class TNetworkSettingsApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", NetworkSetupAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TNetworkSettingsApplet)
    TAVEX_VX620MV_ROW(8)
public:
    using TVX620MVApplet::TVX620MVApplet;
    TPreviewPlacement GetPreviewPlacement() const override { return ppRect; }
};

class TUSBNavigationApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", USBNavigationAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TUSBNavigationApplet)
    TAVEX_VX620MV_ROW(9)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TTemperatureDisplayApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", TempDisplayAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTemperatureDisplayApplet)
    TAVEX_VX620MV_ROW(10)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

class TPresetStringsApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", PresetStringsAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPresetStringsApplet)
    TAVEX_VX620MV_ROW(11)
public:
    using TVX620MVApplet::TVX620MVApplet;
};

// The text by ID (share, user name, password) into the rectangle.
class TMediaServerApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", MediaServerAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TMediaServerApplet)
    TAVEX_VX620MV_ROW(12)
public:
    using TVX620MVApplet::TVX620MVApplet;
    QString GetPreviewText() const override;
    TPreviewPlacement GetPreviewPlacement() const override { return ppRect; }
};

class TAudioFormatDisplayApplet : public TVX620MVApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", AudioFormatAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TAudioFormatDisplayApplet)
    TAVEX_VX620MV_ROW(13)
public:
    using TVX620MVApplet::TVX620MVApplet;
};
