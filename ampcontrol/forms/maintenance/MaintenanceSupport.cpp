/*
 * Free helpers shared by the maintenance windows: two optional callbacks through which the first
 * main window answers busy and zone queries, model and firmware tests on amplifier records, and
 * combo-box helpers that list units from the global Amplifiers list with each item's data holding
 * the serial number.
 */
#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"

#include "ampcontrol/settings/SettingsXml.h"

#include <QComboBox>

namespace zcs {

namespace zcsmaint {

std::function<bool()> MainWindowBusy;
std::function<int()> MainWindowZone;

bool IsMainWindowBusy() {
    return MainWindowBusy && MainWindowBusy();
}

int CurrentZone() {
    return MainWindowZone ? MainWindowZone() : -1;
}

bool IsDigitalAmp(const TAmplifierInformation& info) {
    return info.AmpSubType == vx_620MV || info.AmpSubType == vx_310M || info.AmpSubType == Vantage_740M_DA;
}

bool HasFirmware19(const TAmplifierInformation& info) {
    // Example: firmware 1.8 gives 264 and fails, 1.9 gives 265 and 2.0 gives 512.
    return info.FirmwareMajor * 256 + info.FirmwareMinor >= 265;
}

// Returns a pointer into the Amplifiers list itself; when serial numbers repeat, the first match
// wins.
const TAmplifierInformation* FindAmplifier(int serialNumber) {
    for (const auto& a : Amplifiers)
        if (a.SerialNumber == serialNumber) return &a;
    return nullptr;
}

QString UnitItemText(const TAmplifierInformation& info) {
    return QString::number(info.SerialNumber) + QStringLiteral(" (zones ") + ZoneSetToText(info.Zones) +
           QStringLiteral(")");
}

void FillUnitList(QComboBox* combo, const std::function<bool(const TAmplifierInformation&)>& accept,
                  bool plain) {
    // Clearing first means a refill drops units that are no longer accepted.
    combo->clear();
    for (const auto& a : Amplifiers)
        if (accept(a))
            combo->addItem(plain ? QString::number(a.SerialNumber) : UnitItemText(a), int(a.SerialNumber));
}

int SelectedUnitID(const QComboBox* combo) {
    if (combo->currentIndex() < 0) return -1;
    bool ok = false;
    const int id = combo->currentData().toInt(&ok);
    return ok ? id : -1;
}

bool SelectUnitID(QComboBox* combo, int serialNumber) {
    const int i = combo->findData(serialNumber);
    if (i < 0) return false;
    combo->setCurrentIndex(i);
    return true;
}

QString DefaultSourceName(TSource source) {
    return SourceNames[source];
}

} // namespace zcsmaint

} // namespace zcs
