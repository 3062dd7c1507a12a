/*
 * Maps each keypad configuration type between its stored code, its class name, the device type it
 * fits and the main-window actions it turns on, all from one five-row table. Rows are matched to
 * classes by class name, so every lookup by class is a string comparison. FindKeypadClass turns a
 * name back into a registered class that derives from TKeypadDevice. Unknown codes fall back to
 * the colour keypad, while nil or unlisted classes give code 0 and every action off.
 */
#include "designer/mainwindow/KeypadTypes.h"

#include "panelkit/TouchPanel.h"

#include <array>

namespace zdm {

namespace {

struct TTypeRow {
    int code;
    const char* className;
    // The flags in declaration order: Tavex settings visible, simulate enabled, new designer
    // enabled.
    TKeypadTypeActions actions;
};

constexpr std::array<TTypeRow, 5> TypeRows{{
    {1, ButtonKeypadClassName, {true, false, false}},
    {2, ColourKeypadClassName, {false, true, true}},
    {3, DigitalAmpGUIClassName, {false, true, true}},
    {4, DisplayKeypadClassName, {false, false, true}},
    {5, AmpWebAppClassName, {false, false, true}},
}};

// Matching goes by class name, so any class named like a row maps to that row; nil or an unlisted
// name gives null.
const TTypeRow* RowOf(TKeypadDeviceClass keypadClass) {
    if (!keypadClass) return nullptr;
    const QString name = keypadClass->GetClassName();
    for (const TTypeRow& row : TypeRows)
        if (name == QLatin1String(row.className)) return &row;
    return nullptr;
}

} // namespace

QString KeypadClassNameOfCode(int code) {
    for (const TTypeRow& row : TypeRows)
        if (row.code == code) return QString::fromLatin1(row.className);
    // For example code 0 or 6 finds no row and gives "TPNC_2_8".
    return QString::fromLatin1(ColourKeypadClassName);
}

int KeypadTypeCodeOf(TKeypadDeviceClass keypadClass) {
    const TTypeRow* row = RowOf(keypadClass);
    return row ? row->code : 0;
}

QString ConnectedKeypadClassName(TCommsDeviceType device, bool currentIsDigitalAmpGUI) {
    const char* name = nullptr;
    switch (device) {
    case TavexPNB:
    case DorodavKey:
        name = ButtonKeypadClassName;
        break;
    case TavexPNC_legacy:
    case TavexPNC:
        name = ColourKeypadClassName;
        break;
    case TavexAmp_620MV:
        name = currentIsDigitalAmpGUI ? DigitalAmpGUIClassName : AmpWebAppClassName;
        break;
    case TavexPND:
        name = DisplayKeypadClassName;
        break;
    case TavexAmp_310M:
        name = AmpWebAppClassName;
        break;
    case VantageAmp_740M_DA:
        name = DigitalAmpGUIClassName;
        break;
    default:
        break;
    }
    // Any device type without a case leaves name null and gives an empty string.
    return name ? QString::fromLatin1(name) : QString();
}

TKeypadDeviceClass FindKeypadClass(const QString& className) {
    if (className.isEmpty()) return nullptr;
    const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses();
    if (!classes) return nullptr;
    for (TZDMObjectClass c : *classes)
        if (c->GetClassName() == className && c->InheritsFrom(&TKeypadDevice::staticMetaObject)) return c;
    return nullptr;
}

QString KeypadKindName(TKeypadDeviceClass keypadClass) {
    if (!keypadClass) return {};
    // The panel classes name their device themselves; the button keypad's
    // document is no panel.
    const QString device = TTouchPanel::GetDeviceName(keypadClass);
    if (!device.isEmpty()) return device;
    if (keypadClass->GetClassName() == QLatin1String(ButtonKeypadClassName)) return QStringLiteral("VX-PNB");
    return keypadClass->GetClassName();
}

TKeypadTypeActions KeypadTypeActionsOf(TKeypadDeviceClass keypadClass) {
    if (const TTypeRow* row = RowOf(keypadClass)) return row->actions;
    // A registered configuration class outside the table (none today) gets
    // a designer but none of the type-bound actions.
    return {};
}

TCommsDeviceTypes DesignerDeviceTypes(bool enableDigitalAmpGUI) {
    TCommsDeviceTypes types{TavexPNB, DorodavKey, TavexPNC_legacy, TavexPNC, TavexAmp_620MV, TavexPND, TavexAmp_310M};
    // The 740M-DA amplifier is looked for only when the digital-amp GUI is enabled.
    if (enableDigitalAmpGUI) types.Include(VantageAmp_740M_DA);
    return types;
}

} // namespace zdm
