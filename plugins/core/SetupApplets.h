#pragma once
// The alarm set-up and set-up applets of stdplugins_4_2.
//
// Alarm set-up: the panel user sets the alarm of a preset on the keypad
// itself (preset, days, enable, hour and minute, enter buttons); the
// configuration fixes only the preset the applet starts with (one byte behind
// the base block). TTavexAlarmConfigApplet serves the colour touch keypad
// (preset 0 = none by default), TTavexAlarmConfigPNDApplet the display keypad
// (preset 1).
//
// Set-up: display-keypad applets whose one setting is a positional list of
// panel fonts (entries may be empty) that comes to include the keypad's
// system font; hidden from the designers' menus. The fonts belong to the
// panel; the list only refers to them.
//
// GUI thread.
#include "plugins/core/AppletClasses.h"

class TTavexAlarmConfigApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", TavexAlarmConfigAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTavexAlarmConfigApplet)
    Q_PROPERTY(uint8_t Preset READ GetPreset WRITE SetPreset)

public:
    static QString ClassDisplayName() { return QStringLiteral("Tavex Alarm Set up"); }
    // The 29 button functions: enter, enable, hour and minute down and up,
    // none, Sunday to Saturday, none, presets 1 to 14.
    static TButtonClasses ClassButtonClasses();
    static const QMetaObject* ClassPropertyFrame();

    explicit TTavexAlarmConfigApplet(TZDMObject* Owner = nullptr);

    uint8_t GetPreset() const { return mPreset; }
    void SetPreset(uint8_t Value) { SetRecorded(mPreset, Value, "Preset"); }

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("vx_alarm_cnfg.tpx"); }
    int GetSize() const override { return TPNCApplet::GetSize() + 1; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The base's elements, then "preset".
    void Save(pugi::xml_node Element) const override;
    // "preset": a text that is no number reads as 0.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    uint8_t mPreset = 0;
};

class TTavexAlarmConfigPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{2094680B-B7C0-4F03-8E3C-4E46CD381951}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTavexAlarmConfigPNDApplet)
    Q_PROPERTY(uint8_t Preset READ GetPreset WRITE SetPreset)

public:
    static QString ClassDisplayName() { return QStringLiteral("Tavex Alarm Set up"); }
    static const QMetaObject* ClassPropertyFrame();

    explicit TTavexAlarmConfigPNDApplet(TZDMObject* Owner = nullptr);

    uint8_t GetPreset() const { return mPreset; }
    void SetPreset(uint8_t Value) { SetRecorded(mPreset, Value, "Preset"); }

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("vx_alarm_cnfg_pnd.tpx"); }
    int GetSize() const override { return TPNDApplet::GetSize() + 1; }
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    // "preset": a text that is no number reads as 0, as in the colour-keypad class.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    uint8_t mPreset = 1;
};

class TTavexSetupPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{04968A6D-3E56-409D-93FD-E866B3532715}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTavexSetupPNDApplet)

public:
    // Font entry i uses the reference index RefFirstFont + i.
    enum : int { RefFirstFont = 200 };
    // The block counts the entries in one byte: a file's font index above
    // MaxFontIndex is refused, and the list never grows beyond MaxFonts.
    static constexpr int MaxFontIndex = 254;
    static constexpr int MaxFonts = MaxFontIndex + 1;

    static QString ClassDisplayName() { return QStringLiteral("Tavex Setup"); }
    static bool ClassShowInDesigner() { return false; }
    static const QMetaObject* ClassPropertyFrame();

    explicit TTavexSetupPNDApplet(TZDMObject* Owner = nullptr);

    int GetFontCount() const { return mFonts.Count(); }
    // The entry at Index; none for an empty entry.
    TTouchPanelFont* GetFont(int Index) const;
    // Extends the list to Index + 1 entries when needed; then a font (the
    // panel's own copy of it) replaces the entry, none deletes it (the
    // following entries move up). Reports the change without a property
    // name. An Index above MaxFontIndex raises EUserError and changes nothing.
    void SetFont(int Index, TTouchPanelFont* Font);

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("tavex_setup_pnd.tpx"); }
    // The base's test, and firmware below 1.1.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;
    // Base block, N (byte), per entry the font's object ID and its name's
    // byte count L with the L name bytes, or no object and $FFFF.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    void AssignTo(QObject* Dest) const override;
    // The base's elements, then one "font_object" per font (attribute
    // "index": its position).
    void Save(pugi::xml_node Element) const override;
    // A "font_object" whose "index" is missing, no number or outside
    // 0..MaxFontIndex raises EConvertError, which ends the load.
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    // Fonts: the font list, so that DeleteChild and MoveChild act on it.
    TZDMObjectList* GetChildList(const TZDMObject* Child) const override;
    void ForEachChildList(const std::function<void(TZDMObjectList*)>& Visit) const override;

private:
    // The name bytes of a font entry in the applet's encoding.
    QByteArray NameBytes(const TTouchPanelFont* Font) const;

    TZDMObjectList mFonts; // referred, not owned; entries may be none
};

class TTavexSimpleSetupPNDApplet : public TTavexSetupPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C3ADBEA6-7572-41C5-BBE8-A0A94142400A}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTavexSimpleSetupPNDApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Tavex Simple Setup"); }

    explicit TTavexSimpleSetupPNDApplet(TZDMObject* Owner = nullptr);

    QString GetExecutableFilename() const override { return QStringLiteral("tavex_simple_setup_pnd.tpx"); }
};
