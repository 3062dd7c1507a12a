#pragma once
// The button keypad's configuration: 25 keys whose functions are IR macros
// (the digit and transport keys once per bank, six banks), the keypad's
// settings (controlled zone, LED and backlight brightness, IR receiver, the
// source each bank selects), the keys the designer fills with generated
// amplifier codes, the keypad's memory budget and the body of its
// configuration file.
#include "devlink/TavexGlobal.h"
#include "model/CommandObjects.h"
#include "model/IRStream.h"
#include "model/KeypadDevice.h"

#include <array>
#include <pugixml.hpp>

// Key indexes 0..31; only 0..5, 8, 12, 14 and 16..31 are keys.
using tKeyIndex_PNB = int;
// Bank indexes 0..5; bank b is selected by bank key b ("Bank 6" is bank 0).
using tBankIndex_PNB = int;
using tSourceLEDBrightness_PNB = uint8_t; // 0..2
using tVolumeLEDBrightness_PNB = uint8_t; // 0..2
using tBacklightBrightness_PNB = uint8_t; // 0..3
using tBankSourceAssignments_PNB = std::array<TSource, 6>;

constexpr int PNBKeyIndexCount = 32;
constexpr int PNBBankCount = 6;
// The keypad stores at most this many IR streams.
constexpr int PNBMemoryCapacity = 229;
constexpr uint8_t PNBMaxLongPressTime = 15;

// One key: a short-press and a long-press macro, the long-press time and the
// label the designer shows on bank keys.
class tKey : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{360A0AE3-0427-4380-83B2-910097B5325D}")
    TAVEX_MODEL_OBJECT(tKey)
    Q_PROPERTY(TIRMacro* IRMacro_ShortPress READ GetShortPressMacro WRITE SetShortPressMacro)
    Q_PROPERTY(TIRMacro* IRMacro_LongPress READ GetLongPressMacro WRITE SetLongPressMacro)
    Q_PROPERTY(uint8_t LongPressTime READ GetLongPressTime WRITE SetLongPressTime)
    Q_PROPERTY(QString KeyLabel READ GetKeyLabel WRITE SetKeyLabel)

public:
    explicit tKey(TZDMObject* Owner = nullptr);
    ~tKey() override;

    // Empties both macros and the label (long-press time and the reserved
    // flag stay), as one report.
    void Clear();

    TIRMacro* GetMacro(TPressDurationType PressDuration) const { return mIRMacros[PressDuration & 1]; }
    // Records the macro's complete state, then copies Source's content into it.
    void SetMacro(TPressDurationType PressDuration, const TIRMacro* Source);
    TIRMacro* GetShortPressMacro() const { return mIRMacros[Press_Short]; }
    void SetShortPressMacro(TIRMacro* Value) { SetMacro(Press_Short, Value); }
    TIRMacro* GetLongPressMacro() const { return mIRMacros[Press_Long]; }
    void SetLongPressMacro(TIRMacro* Value) { SetMacro(Press_Long, Value); }

    bool HasLongPress() const;
    // IR streams of both macros together.
    int IRStreamCount() const;
    // No IR stream (label and long-press time do not count).
    bool IsEmpty() const { return IRStreamCount() == 0; }

    // A press counts as long after (value + 2) / 10 seconds.
    uint8_t GetLongPressTime() const { return mLongPressTime; }
    void SetLongPressTime(uint8_t Value) { SetRecorded(mLongPressTime, Value, "LongPressTime"); }
    QString GetKeyLabel() const { return mKeyLabel; }
    void SetKeyLabel(const QString& Value) { SetRecorded(mKeyLabel, Value, "KeyLabel"); }

    // True while the keypad generates this key's function itself (both-zones
    // mode); not stored.
    bool GetReserved() const { return mReserved; }
    void SetReserved(bool Value) { mReserved = Value; }

    // Appends a generated code: to the short-press macro after clearing the
    // key, or to the long-press macro, the short press then repeating twice.
    void AddTavex(TOptionalZone Zone, TTavexCommand Command, TTavexCommandType CommandType, bool LongPress);
    // The key holds only the generated code, on the short press.
    void SetTavex(TOptionalZone Zone, TTavexCommand Command, TTavexCommandType CommandType);

    // The key body of the configuration file.
    void Save(pugi::xml_node Element) const;
    void Load(const pugi::xml_node& Element);

    // Transfers over the bus (ButtonKeypadTransfer.cpp): sends this object's
    // IR streams as Key in Bank (KeyName names it in errors); receives one
    // macro into this object and reports where it belongs.
    TUSBCommandResult Upload(tKeyIndex_PNB Key, tBankIndex_PNB Bank, const QString& KeyName);
    TUSBCommandResult Download(tKeyIndex_PNB& Key, tBankIndex_PNB& Bank, TPressDurationType& PressDuration);

protected:
    // To a key: the macros, the long-press time and the name (not the label).
    // To an IR stream: the first short-press stream, else the first long-press one.
    void AssignTo(QObject* Dest) const override;

private:
    std::array<TIRMacro*, 2> mIRMacros; // owned; [Press_Short], [Press_Long]
    uint8_t mLongPressTime = 4;
    QString mKeyLabel;
    bool mReserved = false;
};

// The button keypad's configuration document.
class tPNB : public TKeypadDevice {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{8A6C3DDA-F5BB-4DC6-9B71-5DCE00A87AF0}")
    TAVEX_MODEL_OBJECT(tPNB)
    Q_PROPERTY(int Zone READ GetZone WRITE SetZone)
    Q_PROPERTY(tKeypadZoneType ZoneType READ GetZoneType WRITE SetZoneType)
    Q_PROPERTY(uint8_t SourceLEDBrightness READ GetSourceLEDBrightness WRITE SetSourceLEDBrightness)
    Q_PROPERTY(uint8_t VolumeLEDBrightness READ GetVolumeLEDBrightness WRITE SetVolumeLEDBrightness)
    Q_PROPERTY(uint8_t BacklightBrightness READ GetBacklightBrightness WRITE SetBacklightBrightness)
    Q_PROPERTY(bool BacklightContinuous READ GetBacklightContinuous WRITE SetBacklightContinuous)
    Q_PROPERTY(bool IRReceiverEnable READ GetIRReceiverEnable WRITE SetIRReceiverEnable)
    Q_PROPERTY(int BankSourceAssignmentBin READ GetBankSourceAssignmentBin WRITE SetBankSourceAssignmentBin)

public:
    static constexpr int StandbyKey = 14;
    static constexpr int VolumeUpKey = 8;
    static constexpr int VolumeDownKey = 12;

    explicit tPNB(TZDMObject* Owner = nullptr);
    ~tPNB() override;

    static bool ValidKey(tKeyIndex_PNB Key);
    static bool BankedKey(tKeyIndex_PNB Key) { return Key >= 16 && Key <= 31; }
    // The key's initial name.
    static QString KeyName(tKeyIndex_PNB Key);

    // The key in the selected bank (banked keys) or bank 0; an invalid index
    // raises EListError "Invalid key <index>".
    tKey* GetKey(tKeyIndex_PNB Key) const;
    // The object of Key in Bank (bank 0 for keys that are not banked); null
    // for an invalid index or bank.
    tKey* GetKeyInBank(tKeyIndex_PNB Key, tBankIndex_PNB Bank) const;

    tBankIndex_PNB GetSelectedBank() const { return mSelectedBank; }
    // Switching banks never makes the document ask to be saved.
    void SetSelectedBank(tBankIndex_PNB Bank);

    TOptionalZone GetZone() const { return mZone; }
    void SetZone(TOptionalZone Value);
    tKeypadZoneType GetZoneType() const { return mZoneType; }
    // Also marks the keys the keypad runs itself in both-zones mode reserved.
    void SetZoneType(tKeypadZoneType Value);
    uint8_t GetSourceLEDBrightness() const { return mSourceLEDBrightness; }
    void SetSourceLEDBrightness(uint8_t Value);
    uint8_t GetVolumeLEDBrightness() const { return mVolumeLEDBrightness; }
    void SetVolumeLEDBrightness(uint8_t Value);
    uint8_t GetBacklightBrightness() const { return mBacklightBrightness; }
    void SetBacklightBrightness(uint8_t Value);
    bool GetBacklightContinuous() const { return mBacklightContinuous; }
    void SetBacklightContinuous(bool Value);
    bool GetIRReceiverEnable() const { return mIRReceiverEnable; }
    void SetIRReceiverEnable(bool Value);

    // SourceUnknown for bank 0 in both-zones mode (its key then switches
    // amplifier and preamplifier), else the stored source.
    TSource GetBankSourceAssignment(tBankIndex_PNB Bank) const;
    TSource GetStoredBankSourceAssignment(tBankIndex_PNB Bank) const {
        return mBankSourceAssignments.at(Bank);
    }
    void SetBankSourceAssignment(tBankIndex_PNB Bank, TSource Source);
    // The six stored sources, bank b in bits 5b..5b+4: one undo entry restores all.
    int GetBankSourceAssignmentBin() const;
    void SetBankSourceAssignmentBin(int Value);

    // Fills the standby, volume and bank keys with generated codes for Zone.
    void SetupVXFunctions(TOptionalZone Zone, TTavexCommandType CommandType);
    // Empties what SetupVXFunctions filled (both-zones mode).
    void ClearVXKeys();

    int CountIRStreams() const;
    int GetMemoryCapacity() const { return PNBMemoryCapacity; }
    // True when NumNewIRStreams more streams fit; else says so in a box.
    bool CheckMemory(int NumNewIRStreams) const;

    // A key is cleared, never removed.
    void DeleteChild(TZDMObject* Child) override;
    bool GetEmpty() const override;
    QString GetKindName() const override { return QStringLiteral("VX-PNB"); }
    void Save(pugi::xml_node Root) override;
    void Load(pugi::xml_node Root) override;
    void Init() override;
    void Connect() override {}
    void Disconnect() override {}
    void ExternalInstanceChange(TZDMObject* ZDMObject) override;
    int GetMemoryUsage() override;

    // Transfers over the bus (ButtonKeypadTransfer.cpp), through the
    // IButtonKeypadBus services of the KeypadClient.
    TUSBCommandResult Upload() override;
    TUSBCommandResult Download() override;
    TUSBCommandResult Verify() override;
    // One function definition (one IR stream of one key press) to and from
    // the keypad.
    static TUSBCommandResult UploadFunctionDefinition(const TIRStream* Stream, bool Alternating,
                                                      const QString& KeyName, uint8_t LongPressTime,
                                                      TPressDurationType PressDuration, tBankIndex_PNB Bank,
                                                      tKeyIndex_PNB Key, bool More, bool First);
    static TUSBCommandResult DownloadFunctionDefinition(TIRStream* Stream, tKeyIndex_PNB& Key,
                                                        tBankIndex_PNB& Bank, TPressDurationType& PressDuration,
                                                        uint8_t& LongPressTime, bool& Alternating, bool& More);

private:
    // Load's reading; Load names the file in what it refuses.
    void LoadBody(pugi::xml_node Root);
    void ForEachKeyObject(const std::function<void(tKey*)>& Visit) const;
    template <class T> void SetSetting(T& Field, T Value, const char* Property);

    std::array<std::array<tKey*, PNBBankCount>, PNBKeyIndexCount> mKeys{}; // owned
    tBankIndex_PNB mSelectedBank = 5;
    TOptionalZone mZone = -1;
    tKeypadZoneType mZoneType = AmpZone;
    tSourceLEDBrightness_PNB mSourceLEDBrightness = 2;
    tVolumeLEDBrightness_PNB mVolumeLEDBrightness = 2;
    tBacklightBrightness_PNB mBacklightBrightness = 3;
    bool mBacklightContinuous = false;
    bool mIRReceiverEnable = false;
    tBankSourceAssignments_PNB mBankSourceAssignments;
};

namespace zdm {
// Registers tKey and tPNB in the class registry; the designer calls it once
// at start-up, before it looks up configuration classes.
void RegisterButtonKeypadClasses();
} // namespace zdm
