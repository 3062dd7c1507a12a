#pragma once
// What the maintenance windows share: the unit lists (amplifiers chosen by
// serial number), the main window's busy check and current zone, and the
// per-model figures they need.
#include "ampcontrol/settings/AmpModels.h"

#include <QString>
#include <functional>

class QComboBox;

namespace zcs {

namespace zcsmaint {

// Set by the first main window: true while it is busy (update nesting or a
// received command being handled); control handlers that would send then do
// nothing. Unset: never busy.
extern std::function<bool()> MainWindowBusy;
// The main window's current zone (-1 without one). Unset: -1.
extern std::function<int()> MainWindowZone;

bool IsMainWindowBusy();
int CurrentZone();

// The networked digital models (620MV, 310M, 740M).
bool IsDigitalAmp(const TAmplifierInformation& info);
// Firmware version 1.9 or later (major * 256 + minor >= 265).
bool HasFirmware19(const TAmplifierInformation& info);
// The amplifier with that serial number in the amplifier list, or null.
const TAmplifierInformation* FindAmplifier(int serialNumber);

// Serial number + " (zones " + zone list + ")".
QString UnitItemText(const TAmplifierInformation& info);
// Fills `combo` with the listed amplifiers that pass `accept`, in list order;
// each item carries the serial number. With `plain` the text is the serial
// number alone.
void FillUnitList(QComboBox* combo, const std::function<bool(const TAmplifierInformation&)>& accept,
                  bool plain = false);
// Serial number of the selected unit, -1 without a selection.
int SelectedUnitID(const QComboBox* combo);
// Selects the item of a serial number; false when there is none.
bool SelectUnitID(QComboBox* combo, int serialNumber);

// Default name of a source in display order S1..S16, "Media" for the media player.
QString DefaultSourceName(TSource source);

} // namespace zcsmaint

} // namespace zcs
