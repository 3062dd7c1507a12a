#pragma once
// Panel-wide settings of a configuration: the base with the configuration
// password, the colour touch keypad's settings (brightness, dimming, display
// orientation, serial device, bus ID, the standard button sound, the dim and
// undim actions and 32 programmed actions) and the display keypad's (font,
// colours, background, default zone, IR receiver, source labels, the dim
// action and 32 programmed actions). One settings object per document, made
// by its Init. GUI thread.
//
// The password is kept only as a salted hash: PBKDF2-HMAC-SHA256 with a
// random 16-byte salt, stored as "pbkdf2-sha256$<iterations>$<salt>$<key>"
// (Base64). Such hashes cannot be compared with each other: an entry is
// checked with MatchesPasswordHash. The hash of the empty text is the empty
// text: no password.
#include "model/KeypadDevice.h"
#include "panelkit/BinData.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelSound.h"
#include "panelkit/TouchPanelResources.h"

using TStoredRef = TZDMRef<TTouchPanelStoredObject>;
using TStoredRefList = QList<TStoredRef>;

class TTouchPanelSettings : public TTouchPanelStoredObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7C3E1A95-4B2D-4F68-9A0E-3D5B8F1C6E27}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TTouchPanelSettings)
    Q_PROPERTY(QString PasswordHash READ GetPasswordHash WRITE SetPasswordHash)

public:
    static constexpr int PasswordIterations = 100000;

    explicit TTouchPanelSettings(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

    // A new salted hash of Password; "" for "".
    static QString CreatePasswordHash(const QString& Password);
    // Whether Password is the one Stored was made from ("" matches "").
    static bool MatchesPasswordHash(const QString& Password, const QString& Stored);

    QString GetPasswordHash() const { return mPasswordHash; }
    void SetPasswordHash(const QString& Value) { SetRecorded(mPasswordHash, Value, "PasswordHash"); }

    uint8_t GetObjectTypeID() const override { return panelformat::otSettings; }
    int GetSize() const override { return GetData().GetSize(); }
    // The password stays on the desktop: the base has no fields on the panel.
    TBinData GetData() const override { return {}; }
    void SetData(TBinData&) override {}

private:
    QString mPasswordHash;
};

// Brightness, dimming and the programmed actions, shared by both keypads.
class TKeypadSettings : public TTouchPanelSettings {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{A4D81F36-9C5E-4B27-8E13-6F0B2D7A9C54}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TKeypadSettings)
    Q_PROPERTY(int Brightness READ GetBrightness WRITE SetBrightness)
    Q_PROPERTY(int DimBrightness READ GetDimBrightness WRITE SetDimBrightness)
    Q_PROPERTY(int DimTime READ GetDimTime WRITE SetDimTime)
    Q_PROPERTY(int SerialDevice READ GetSerialDevice WRITE SetSerialDevice)
    Q_PROPERTY(int BusID READ GetBusID WRITE SetBusID)
    Q_PROPERTY(TStoredRef OnDimAction READ GetOnDimActionRef WRITE SetOnDimActionRef)
    Q_PROPERTY(TStoredRefList ProgrammedActions READ GetProgrammedActions WRITE SetProgrammedActions)

public:
    static constexpr int ProgrammedActionCount = 32;
    enum TSerialDevice : uint8_t { sdTavexLegacy, sdQ9Router, sdAutoDetect, sdDisable };

    explicit TKeypadSettings(TZDMObject* Owner = nullptr);

    // Limits of the brightness (0-2: minimum, maximum, default), the dimmed
    // brightness (3-5) and the dim time in seconds (6-8); 0 past index 8.
    static uint16_t GetDimLimits(int Index);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;

    // Setters clamp to the limits (and the bus ID to 1-7, the serial device to 0-3).
    int GetBrightness() const { return mBrightness; }
    void SetBrightness(int Value);
    int GetDimBrightness() const { return mDimBrightness; }
    void SetDimBrightness(int Value);
    int GetDimTime() const { return mDimTime; }
    void SetDimTime(int Value);
    int GetSerialDevice() const { return mSerialDevice; }
    void SetSerialDevice(int Value);
    int GetBusID() const { return mBusID; }
    void SetBusID(int Value);

    TTouchPanelStoredObject* GetOnDimAction() const { return mOnDimAction.Get(); }
    void SetOnDimAction(TTouchPanelStoredObject* Value) { SetOnDimActionRef(Value); }
    TStoredRef GetOnDimActionRef() const { return mOnDimAction; }
    void SetOnDimActionRef(const TStoredRef& Value) { SetRecorded(mOnDimAction, Value, "OnDimAction"); }
    // Programmed actions 0-31 (none outside).
    TTouchPanelStoredObject* GetProgrammedAction(int Index) const;
    void SetProgrammedAction(int Index, TTouchPanelStoredObject* Value);
    TStoredRefList GetProgrammedActions() const { return mProgrammedActions; }
    void SetProgrammedActions(const TStoredRefList& Value);

protected:
    // Block parts: the shared fields, then each class's own.
    virtual void WriteOwnBlock(TBinData& Data) const;
    virtual void ReadOwnBlock(TBinData& Data);
    // References of subclasses start at this index.
    static constexpr int FirstOwnReference = 40;

private:
    int mBrightness;
    int mDimBrightness;
    int mDimTime;
    int mSerialDevice = sdAutoDetect;
    int mBusID = 1;
    TStoredRef mOnDimAction;
    TStoredRefList mProgrammedActions;
};

class TPNCSettings : public TKeypadSettings {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{5E2B9D47-0A1C-4F83-B6D2-8C4E1A7F3B90}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNCSettings)
    Q_PROPERTY(TRotation Rotation READ GetRotation WRITE SetRotation)
    Q_PROPERTY(TZDMRef<TTouchPanelSound> StandardButtonSound READ GetStandardButtonSoundRef WRITE
                   SetStandardButtonSoundRef)
    Q_PROPERTY(TStoredRef OnUndimAction READ GetOnUndimActionRef WRITE SetOnUndimActionRef)

public:
    // Clockwise turns of the panel: 90° and 270° swap the display's width and height.
    enum TRotation : uint8_t { Rotation0, Rotation90, Rotation180, Rotation270 };
    Q_ENUM(TRotation)

    explicit TPNCSettings(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    TRotation GetRotation() const { return mRotation; }
    // The document's logical display follows (GetLogicalDisplayWidth / Height).
    void SetRotation(TRotation Value) { SetRecorded(mRotation, Value, "Rotation"); }
    void SetRotation(int Value) { SetRotation(TRotation(std::clamp(Value, 0, 3))); }
    TTouchPanelSound* GetStandardButtonSound() const { return mStandardButtonSound.Get(); }
    void SetStandardButtonSound(TTouchPanelSound* Value) { SetStandardButtonSoundRef(Value); }
    TZDMRef<TTouchPanelSound> GetStandardButtonSoundRef() const { return mStandardButtonSound; }
    void SetStandardButtonSoundRef(const TZDMRef<TTouchPanelSound>& Value) {
        SetRecorded(mStandardButtonSound, Value, "StandardButtonSound");
    }
    TTouchPanelStoredObject* GetOnUndimAction() const { return mOnUndimAction.Get(); }
    void SetOnUndimAction(TTouchPanelStoredObject* Value) { SetOnUndimActionRef(Value); }
    TStoredRef GetOnUndimActionRef() const { return mOnUndimAction; }
    void SetOnUndimActionRef(const TStoredRef& Value) { SetRecorded(mOnUndimAction, Value, "OnUndimAction"); }

protected:
    void WriteOwnBlock(TBinData& Data) const override;
    void ReadOwnBlock(TBinData& Data) override;

private:
    TRotation mRotation = Rotation0;
    TZDMRef<TTouchPanelSound> mStandardButtonSound;
    TStoredRef mOnUndimAction;
};

class TPNDSettings : public TKeypadSettings {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{C8A5F213-6D4B-4E9C-A7F1-2B0D9E5C3A68}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TPNDSettings)
    Q_PROPERTY(TZDMRef<TTouchPanelFont> Font READ GetFontRef WRITE SetFontRef)
    Q_PROPERTY(int TextColour READ GetTextColour WRITE SetTextColour)
    Q_PROPERTY(int HeaderTextColour READ GetHeaderTextColour WRITE SetHeaderTextColour)
    Q_PROPERTY(int SelectedTextColour READ GetSelectedTextColour WRITE SetSelectedTextColour)
    Q_PROPERTY(int SelectedTextBackgroundColour READ GetSelectedTextBackgroundColour WRITE
                   SetSelectedTextBackgroundColour)
    Q_PROPERTY(int BackgroundColour READ GetBackgroundColour WRITE SetBackgroundColour)
    Q_PROPERTY(bool EnableBackgroundImage READ GetEnableBackgroundImage WRITE SetEnableBackgroundImage)
    Q_PROPERTY(TZDMRef<TTouchPanelImage> BackgroundImage READ GetBackgroundImageRef WRITE SetBackgroundImageRef)
    Q_PROPERTY(int DefaultZone READ GetDefaultZone WRITE SetDefaultZone)
    Q_PROPERTY(int DefaultZoneType READ GetDefaultZoneType WRITE SetDefaultZoneType)
    Q_PROPERTY(bool EnableIRReceiver READ GetEnableIRReceiver WRITE SetEnableIRReceiver)
    Q_PROPERTY(QStringList TavexCommandNames READ GetTavexCommandNames WRITE SetTavexCommandNames)

public:
    // No default zone (the byte 255).
    static constexpr int NoZone = -1;

    explicit TPNDSettings(TZDMObject* Owner = nullptr);

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    TTouchPanelFont* GetFont() const { return mFont.Get(); }
    void SetFont(TTouchPanelFont* Value) { SetFontRef(Value); }
    TZDMRef<TTouchPanelFont> GetFontRef() const { return mFont; }
    void SetFontRef(const TZDMRef<TTouchPanelFont>& Value) { SetRecorded(mFont, Value, "Font"); }
    TColor GetTextColour() const { return mTextColour; }
    void SetTextColour(TColor Value) { SetRecorded(mTextColour, Value, "TextColour"); }
    TColor GetHeaderTextColour() const { return mHeaderTextColour; }
    void SetHeaderTextColour(TColor Value) { SetRecorded(mHeaderTextColour, Value, "HeaderTextColour"); }
    TColor GetSelectedTextColour() const { return mSelectedTextColour; }
    void SetSelectedTextColour(TColor Value) { SetRecorded(mSelectedTextColour, Value, "SelectedTextColour"); }
    TColor GetSelectedTextBackgroundColour() const { return mSelectedTextBackgroundColour; }
    void SetSelectedTextBackgroundColour(TColor Value) {
        SetRecorded(mSelectedTextBackgroundColour, Value, "SelectedTextBackgroundColour");
    }
    TColor GetBackgroundColour() const { return mBackgroundColour; }
    void SetBackgroundColour(TColor Value) { SetRecorded(mBackgroundColour, Value, "BackgroundColour"); }
    bool GetEnableBackgroundImage() const { return mEnableBackgroundImage; }
    void SetEnableBackgroundImage(bool Value) { SetRecorded(mEnableBackgroundImage, Value, "EnableBackgroundImage"); }
    TTouchPanelImage* GetBackgroundImage() const { return mBackgroundImage.Get(); }
    void SetBackgroundImage(TTouchPanelImage* Value) { SetBackgroundImageRef(Value); }
    TZDMRef<TTouchPanelImage> GetBackgroundImageRef() const { return mBackgroundImage; }
    void SetBackgroundImageRef(const TZDMRef<TTouchPanelImage>& Value) {
        SetRecorded(mBackgroundImage, Value, "BackgroundImage");
    }
    // -1 (none) or 0-95; anything else is none.
    int GetDefaultZone() const { return mDefaultZone; }
    void SetDefaultZone(int Value);
    tKeypadZoneType GetDefaultZoneType() const { return mDefaultZoneType; }
    // AmpZone or PreampZone (anything else is AmpZone).
    void SetDefaultZoneType(int Value) {
        SetRecorded(mDefaultZoneType, Value == PreampZone ? PreampZone : AmpZone, "DefaultZoneType");
    }
    bool GetEnableIRReceiver() const { return mEnableIRReceiver; }
    void SetEnableIRReceiver(bool Value) { SetRecorded(mEnableIRReceiver, Value, "EnableIRReceiver"); }

    // User labels of the source commands 4-20 and 56-72 (empty: the fixed name).
    static bool IsLabelledCommand(int Command);
    QString GetTavexCommandLabel(int Command) const;
    void SetTavexCommandLabel(int Command, const QString& Label);
    // The labels of 4-20, then 56-72.
    QStringList GetTavexCommandNames() const { return mTavexCommandNames; }
    void SetTavexCommandNames(const QStringList& Value);

protected:
    void WriteOwnBlock(TBinData& Data) const override;
    void ReadOwnBlock(TBinData& Data) override;

private:
    TZDMRef<TTouchPanelFont> mFont;
    TColor mTextColour = 0xFFFFFF;
    TColor mHeaderTextColour = 0x00FFFF;
    TColor mSelectedTextColour = 0x000000;
    TColor mSelectedTextBackgroundColour = 0xFFFFFF;
    TColor mBackgroundColour = 0x000000;
    bool mEnableBackgroundImage = false;
    TZDMRef<TTouchPanelImage> mBackgroundImage;
    int mDefaultZone = NoZone;
    tKeypadZoneType mDefaultZoneType = AmpZone;
    bool mEnableIRReceiver = true;
    QStringList mTavexCommandNames;
};
