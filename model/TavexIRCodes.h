#pragma once
// The maker's own IR code: the vocabulary of generated commands, which
// combinations are offered, and the timing of the generated codes.
#include "devlink/TavexGlobal.h"
#include "model/IRTiming.h"

#include <bitset>

enum TTavexCommandType : uint8_t {
    AmpCommand,
    PreampCommand,
    DorodavAmpCommand,
    DorodavPreampCommand,
    Swt7Command,
    VideoSwitcherCommand
};
constexpr int TavexCommandTypeCount = 6;

enum TTavexCommand : uint8_t {
    vxStandbyCmd,
    vxMuteCmd,
    vxVolUpCmd,
    vxVolDownCmd,
    vxSrc1Cmd,
    vxSrc2Cmd,
    vxSrc3Cmd,
    vxSrc4Cmd,
    vxSrc5Cmd,
    vxSrc6Cmd,
    vxSrc7Cmd,
    vxSrc8Cmd,
    vxSrc9Cmd,
    vxSrc10Cmd,
    vxSrc11Cmd,
    vxSrc12Cmd,
    vxSrc13Cmd,
    vxSrc14Cmd,
    vxSrc15Cmd,
    vxSrc16Cmd,
    vxSrcMediaCmd,
    vxSrc1AudioCmd,
    vxSrc2AudioCmd,
    vxSrc3AudioCmd,
    vxSrc4AudioCmd,
    vxSrc5AudioCmd,
    vxSrc6AudioCmd,
    vxSrc7AudioCmd,
    vxSrc8AudioCmd,
    vxSrc9AudioCmd,
    vxSrc10AudioCmd,
    vxSrc11AudioCmd,
    vxSrc12AudioCmd,
    vxSrc13AudioCmd,
    vxSrc14AudioCmd,
    vxSrc15AudioCmd,
    vxSrc16AudioCmd,
    vxSrcMediaAudioCmd,
    vxSrc1VideoCmd,
    vxSrc2VideoCmd,
    vxSrc3VideoCmd,
    vxSrc4VideoCmd,
    vxSrc5VideoCmd,
    vxSrc6VideoCmd,
    vxSrc7VideoCmd,
    vxSrc8VideoCmd,
    vxSrc9VideoCmd,
    vxSrc10VideoCmd,
    vxSrc11VideoCmd,
    vxSrc12VideoCmd,
    vxSrc13VideoCmd,
    vxSrc14VideoCmd,
    vxSrc15VideoCmd,
    vxSrc16VideoCmd,
    vxOnCmd,
    vxOffCmd,
    vxOnSrc1Cmd,
    vxOnSrc2Cmd,
    vxOnSrc3Cmd,
    vxOnSrc4Cmd,
    vxOnSrc5Cmd,
    vxOnSrc6Cmd,
    vxOnSrc7Cmd,
    vxOnSrc8Cmd,
    vxOnSrc9Cmd,
    vxOnSrc10Cmd,
    vxOnSrc11Cmd,
    vxOnSrc12Cmd,
    vxOnSrc13Cmd,
    vxOnSrc14Cmd,
    vxOnSrc15Cmd,
    vxOnSrc16Cmd,
    vxOnSrcMediaCmd,
    vxSelectPreset1Cmd,
    vxSelectPreset2Cmd,
    vxSelectPreset3Cmd,
    vxSelectPreset4Cmd,
    vxSelectPreset5Cmd,
    vxSelectPreset6Cmd,
    vxSelectPreset7Cmd,
    vxSelectPreset8Cmd,
    vxSelectPreset9Cmd,
    vxSelectPreset10Cmd,
    vxSelectPreset11Cmd,
    vxSelectPreset12Cmd,
    vxSelectPreset13Cmd,
    vxSelectPreset14Cmd,
    vxAlarmOff,
    vxAlarmOn,
    vxAlarmSleep
};
constexpr int TavexCommandCount = 90;
using TTavexCommands = std::bitset<TavexCommandCount>;

// Command code of the relay module (65..92).
using TSwt7Cmd = int;
constexpr TSwt7Cmd Swt7FirstCmd = 65;
constexpr TSwt7Cmd Swt7LastCmd = 92;

QString TavexFunctionName(TTavexCommand command);
// Whether a generated code of this combination is offered.
bool TavexFunctionUseful(TTavexCommand command, TOptionalZone zone, TTavexCommandType commandType);

namespace irtiming {

// Button-class ID (in the maker's class group) that a generated code gets;
// 0 for none.
int TavexCommandClassID(TTavexCommand command);
// The bytes of a generated code before its checksum: header, zone byte and
// the command bytes.
QByteArray TavexCodeBytes(TOptionalZone zone, TTavexCommand command, TTavexCommandType commandType);
// Timing of the generated code (carrier 272 ticks, one repeated word).
TIRTiming TavexCode(TOptionalZone zone, TTavexCommand command, TTavexCommandType commandType);
QString TavexCategory(TOptionalZone zone, TTavexCommandType commandType);

// The relay module's older code.
TIRTiming TavexCodeOld(TOptionalZone zone, int command);
QString Swt7CommandName(TSwt7Cmd command);
QString Swt7Category(TOptionalZone zone);

// The bytes of a generated code as hexadecimal text, without its checksum.
QString TavexStr(const TIRTiming& t);

} // namespace irtiming
