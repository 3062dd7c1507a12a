#pragma once
// Device vocabulary shared by every program and the devices: the one-byte zone
// encoding, sources, presets, device and transport kinds, bus command codes,
// device error codes, USB object-transfer codes, and the two records that carry
// traffic (TCommandPacket, TTXItem).
//
// Every wire enumeration is unscoped with a one-byte underlying type; the order
// of the values is the wire order and must not change.
//
// Sets: TSet<E, Bits> is a small bit set over an enumeration (or a small integer
// range), backed by std::bitset. Values are included by their numeric code:
//     TSourceSet s{S1, S2};  s.Include(S3);  if (s.Contains(S1)) ...
// The raw bits are reachable through ToBits()/FromBits() (lowest 64 codes) for
// code that stores a set as an integer mask.
#include <QByteArray>
#include <QString>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// ---------------------------------------------------------------------------
// Bit sets over enumerations

template <typename E, std::size_t Bits = 256> class TSet {
public:
    constexpr TSet() = default;
    TSet(std::initializer_list<E> values) {
        for (E v : values)
            Include(v);
    }

    static constexpr std::size_t Capacity() { return Bits; }

    // Values outside the set's range are ignored (never included, never contained).
    TSet& Include(E v) {
        const auto i = Index(v);
        if (i < Bits) mBits.set(i);
        return *this;
    }
    TSet& Exclude(E v) {
        const auto i = Index(v);
        if (i < Bits) mBits.reset(i);
        return *this;
    }
    bool Contains(E v) const {
        const auto i = Index(v);
        return i < Bits && mBits.test(i);
    }
    bool IsEmpty() const { return mBits.none(); }
    std::size_t Count() const { return mBits.count(); }
    void Clear() { mBits.reset(); }

    // Members in ascending code order.
    std::vector<E> Members() const {
        std::vector<E> out;
        for (std::size_t i = 0; i < Bits; ++i)
            if (mBits.test(i)) out.push_back(static_cast<E>(i));
        return out;
    }

    // Lowest 64 codes as an integer mask (bit n = code n).
    uint64_t ToBits() const {
        uint64_t m = 0;
        for (std::size_t i = 0; i < Bits && i < 64; ++i)
            if (mBits.test(i)) m |= uint64_t(1) << i;
        return m;
    }
    static TSet FromBits(uint64_t m) {
        TSet s;
        for (std::size_t i = 0; i < Bits && i < 64; ++i)
            if (m & (uint64_t(1) << i)) s.mBits.set(i);
        return s;
    }

    TSet operator+(const TSet& o) const { return TSet(mBits | o.mBits); }
    TSet operator-(const TSet& o) const { return TSet(mBits & ~o.mBits); }
    TSet operator*(const TSet& o) const { return TSet(mBits & o.mBits); }
    TSet& operator+=(const TSet& o) {
        mBits |= o.mBits;
        return *this;
    }
    TSet& operator-=(const TSet& o) {
        mBits &= ~o.mBits;
        return *this;
    }
    bool operator==(const TSet& o) const { return mBits == o.mBits; }
    bool operator!=(const TSet& o) const { return mBits != o.mBits; }

private:
    explicit TSet(const std::bitset<Bits>& b) : mBits(b) {}
    static std::size_t Index(E v) {
        const auto n = static_cast<long long>(v);
        return n < 0 ? Bits : static_cast<std::size_t>(n);
    }
    std::bitset<Bits> mBits;
};

// ---------------------------------------------------------------------------
// Zones

using TZone = int;         // 0..95
using TOptionalZone = int; // -1..95; -1 = no zone, or all zones
using TZoneSet = TSet<TZone, 96>;

constexpr uint8_t AllZonesByte = 0xFF;

// Zone number of a zone byte; 0xFF gives -1. The preamplifier (0x40) and
// page-preset (0x20) marks never change the number.
TOptionalZone GetDecodedZone(uint8_t zoneByte);
// The byte is not 0xFF and its top two bits are 01.
bool IsPreampZone(uint8_t zoneByte);
// The byte is not 0xFF and bit 5 (0x20) is set.
bool IsPagePresetZone(uint8_t zoneByte);
// Zone byte of a zone: -1 gives 0xFF (flags ignored); zones above 31 ignore the
// preamplifier flag; the page-preset flag ORs in 0x20 (zone 95 then gives 0xFF).
uint8_t EncodeZone(TOptionalZone zone, bool preamp, bool pagePreset);

// ---------------------------------------------------------------------------
// Sources

enum TSource : uint8_t {
    S5,
    S6,
    S7,
    S4,
    S8,
    S1,
    S2,
    S3,
    S9,
    S10,
    S11,
    S12,
    S13,
    S14,
    S15,
    S16,
    SourceReserved1,
    SourceReserved2,
    SourceMediaPlayer,
    SourceUnknown,
};
constexpr int SourceCount = 20;

using TSourceSet = TSet<TSource, 32>;
using TPhysicalSource = TSource; // S5..S12 (codes 0..11)
using TSourceLabels = std::array<QString, SourceCount>;

// Display names by wire code ("S5", "S6", ..., "USB", "iRadio", "Media", "").
extern const TSourceLabels SourceNames;
// Source codes in display order: S1..S16, then SourceMediaPlayer (17 entries).
extern const std::array<TSource, 17> SortedSources;
// The twelve physical inputs (codes 0..11).
extern const TSourceSet PhysicalSources;

// ---------------------------------------------------------------------------
// Other enumerations of the vocabulary (code = position)

enum TPreset : uint8_t {
    PresetDefault,
    PresetPagePreset,
    Preset1,
    Preset2,
    Preset3,
    Preset4,
    Preset5,
    Preset6,
    Preset7,
    Preset8,
    Preset9,
    Preset10,
    Preset11,
    Preset12,
    Preset13,
    Preset14,
};
using TPresetSet = TSet<TPreset, 16>;

enum TSoundPurpose : uint8_t { sound_purpose_none, sound_1, sound_2, sound_3, sound_4 };

enum TTavexProcessMessage : uint8_t {
    ProcessAnnounce,
    ProcessAnnounceQuery,
    ProcessUnannounce,
    ProcessFocused,
    ProcessUSBConnect,
};

enum TDeviceType : uint8_t { AmplifierDevice, KeypadDevice, RemoteControlDevice, VideoSwitchDevice };

enum TKeypadType : uint8_t { PSL, PSLm, VXPNB, VXPNC, VXPND };

enum TUSBCommandResult : uint8_t { USBCommand_Success, USBCommand_Failure, USBCommand_Cancel };

// First byte of each record on the USB notification pipe.
enum TUSBNotification : uint8_t {
    usb_no_notification,
    usb_tavex_command_old,
    usb_log_event_old,
    usb_ir_learn_event,
    usb_tavex_command,
    usb_log_event,
};

struct TKeyPressInfo {
    uint8_t KeyIndex = 0;
    uint8_t Repeats = 0;
    uint16_t Duration = 0;
};

// Device error code: first data byte of the bus error command.
enum TError : uint8_t {
    errNoError,
    errNoAck,
    errSCLstucklow,
    errSDAstucklow,
    errBusNotFree,
    errInternalOverflow,
    errBufferOverflow,
    errReceiveAborted,
    errBusReceiveError,
    err_unused_2,
    err_unused_3,
    err_unused_4,
    err_unused_5,
    err_unused_6,
    err_unused_7,
    err_unused_8,
    errFrequencyError,
    errTooManyPeriodLengths,
    errStreamTooLong,
    errCompressedStreamTooLong,
    err_unused_9,
    err_unused_10,
    err_unused_11,
    err_unused_12,
    errEEPROMFault,
    errEEPROMEraseFault,
    errEEPROMFull,
};

// Vendor request code of the USB object-transfer set.
enum TUSBCommand : uint8_t {
    usb_no_command, // plain data, no request
    usb_send_object,
    usb_receive_object,
    usb_delete_object,
    usb_bulk_erase,
    usb_enumerate_objects,
    usb_enumerate_fragments,
    usb_fetch_system_info,
    usb_reserved,
    usb_progress_info,
    usb_delete_all,
    usb_memory_test,
    usb_set_usb_mode,
    usb_read_log,
    usb_log_data,
    usb_hash_object,
    usb_tavex_cmd_num_bytes, // announces the byte count of a command line
    usb_execute_object,
    usb_execute_object_repeat,
    usb_select_partition,
    usb_select_learn_ir_mode,
    usb_write_setting,
    usb_read_setting,
    usb_closing, // sent when a USB transmit thread ends
};

// State of a running USB object transfer.
enum TUSBCommandStatus : uint8_t {
    NoUSBCommand,
    EnumeratingObjects,
    EndEnumeratingObjects,
    EnumeratingFragments,
    EndEnumeratingFragments,
    DownloadObject_status,
    DownloadObject_header,
    DownloadObject_data,
    DownloadObjectName_status,
    DownloadObjectName_header,
    DownloadObjectName_data,
    UploadingObject,
    DeletingObject,
    FetchingDeviceInfo,
    SelectingPartition,
    SelectingIRLearnMode,
    ErasingAll,
    MemoryTest,
    ImageDownloadObject_status,
    ImageDownloadObject_header,
    ImageDownloadObject_data,
    ImageDownloadNext,
};

// Bus command byte. A reply or acknowledgement uses the code + 0x80
// (ReplyCode). Every code the programs send or decode has its one name here;
// codes the programs do not use have none.
enum TCommand : uint8_t {
    cmdNone = 0x00,
    cmdStandby = 0x01,
    cmdMute = 0x02,
    cmdSourceSelect = 0x03,
    cmdVolume = 0x04,
    cmdBass = 0x05,
    cmdTreble = 0x06,
    cmdBalance = 0x07,
    cmdRequestVersion = 0x08,
    cmdSendParams = 0x09,
    cmdError = 0x0A,
    cmdDoKeypressOnKeypad = 0x0B,
    cmdAmpFeatures = 0x0C,
    cmdMaxVolume = 0x0D,
    cmdPresetDeprecated = 0x0E,
    cmdLinkZonePair = 0x0F,
    cmdUnsupported_IR = 0x10,
    cmdVolume_up = 0x11,
    cmdVolume_down = 0x12,
    cmdSourceBankAssign = 0x13,
    cmdDeviceInformation = 0x14,
    cmdEraseMemory = 0x15,
    cmdRequestAllFuncDefs = 0x16,
    cmdFuncDef = 0x17,
    cmdKeypadSetup = 0x18,
    cmdRequestKeypadSetup = 0x19,
    cmdTime = 0x1A,
    cmdPresetParams = 0x1B,
    cmdZoneName = 0x1C,
    cmdPreampVolMode = 0x1D,
    cmdPresetSelectStatus = 0x1E,
    cmdReportMacroKey = 0x1F,
    cmdDate = 0x20,
    cmdReqAmpSrcKeyBank = 0x21,
    cmdDeviceLogEntry = 0x22,
    cmdPresetAlarmCtrl = 0x23,
    cmdPCMCapabilities = 0x24,
    cmdPCMStream = 0x25,
    cmdVolumeBCD = 0x26,
    cmdTimeZone = 0x27,
    cmdVideoSourceSelect = 0x28,
    cmdSourceName = 0x29,
    cmdPresetName = 0x2A,
    cmdPresetNameReq = 0x2B,
    cmdSourceUp = 0x2C,
    cmdSourceDown = 0x2D,
    cmdZoneAssignment = 0x2E,
    cmdZoneAssignmentReq = 0x2F,
    cmdLinkZones = 0x30,
    cmdAudioDelay = 0x31,
    cmdSourceGain = 0x32,
    cmdPagePreset2 = 0x33,
    cmdClipNotification = 0x34,
    cmdIRRouting = 0x35,            // IR routing table of a unit's IR input
    cmdPartyModeSelect = 0x36,      // party mode selected in the current preset
    cmdPartyModeConfig = 0x37,      // party-mode master unit and its source
    cmdZoneLabelsReq = 0x38,        // asks for a zone's labels
    cmdExtDeviceInformation = 0x39, // extended device information of a unit
    cmdNetworkSettings = 0x3A,      // network settings of a unit, one part per message
    cmdMediaServers = 0x3B,         // media servers of a unit
    cmdUnitOperation = 0x42,        // lock, unlock, restore factory defaults
    cmdDeleteSound = 0x43,          // deletes a stored sound clip
    cmdZoneGain = 0x44,             // zone input gain
    cmdUserAccounts = 0x45,         // user accounts of a unit
};

// The code of the reply or acknowledgement to `command`.
constexpr uint8_t ReplyCode(TCommand command) {
    return static_cast<uint8_t>(command + 0x80);
}

// ---------------------------------------------------------------------------
// Device kinds and transports

enum TCommsInterface : uint8_t { NoCommsInterface, RS232Interface, USBInterface, EthernetInterface };

// The kind of device a link opens.
enum TCommsDeviceType : uint8_t {
    NoCommsDevice,
    RS232Device,
    TavexAmp,
    TavexPNB,
    DorodavAmp,
    DorodavKey,
    TavexPNC_legacy,
    TavexPNC,
    VideoSwitch_V8,
    TavexAmp_620MV,
    Router_Q9,
    TavexPND,
    TavexAmp_310M,
    VantageAmp_740M_DA,
    // The router manager's name for the router type.
    RouterDevice = Router_Q9,
};
constexpr int CommsDeviceTypeCount = 14;
using TCommsDeviceTypes = TSet<TCommsDeviceType, 16>;

// USB links to these types return every sent command line as an echo.
bool DeviceTypeEchoesOnUSB(TCommsDeviceType t);
// Serial data of these types is parsed as command lines (others go to raw processing).
bool DeviceTypeParsesCommandLines(TCommsDeviceType t);
// Types opened as serial ports (real RS-232 or USB-serial).
bool DeviceTypeIsSerial(TCommsDeviceType t);
// USB-serial types (a virtual COM port of a USB device).
bool DeviceTypeIsUSBSerial(TCommsDeviceType t);

// ---------------------------------------------------------------------------
// Packets and transmit items

// One element per data byte (0..255). Negative elements are accepted and taken
// modulo 256 when a packet is built or sent.
using TCommandData = std::vector<int32_t>;

struct TCommandPacket {
    uint8_t Cmd = 0;  // TCommand, or any command byte
    uint8_t Zone = 0; // encoded zone byte
    TCommandData Data;
    uint32_t Timestamp = 0; // tick count when built or received

    // Data as bytes (each element truncated to its low byte).
    QByteArray GetDataBytes() const;
    // Replaces Data with one element per byte.
    void SetDataBytes(const QByteArray& bytes);
};

// One queued transmission. USBCommand 0 is plain data for the output pipe or
// serial port (wValue and wIndex unused); any other code is a vendor request.
struct TTXItem {
    TUSBCommand USBCommand = usb_no_command;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    QByteArray RawData;
};

// Packet with the current tick count as time stamp; Cmd and Zone unchanged;
// a negative argument is stored as argument + 256.
TCommandPacket BuildCommandPacket(uint8_t cmd, uint8_t zone, std::initializer_list<int32_t> data = {});
TCommandPacket BuildCommandPacket(uint8_t cmd, uint8_t zone, const TCommandData& data);
