#pragma once
// The designer's configuration types as tables: the stored type codes, the
// type of a connected device, and the main window's actions each type sets.
// Classes are named here and found through the class registry, so a type
// whose package has not registered its class yet is simply absent (nil).
// Headless; GUI thread.
#include "devlink/TavexGlobal.h"
#include "model/KeypadDevice.h"

#include <QString>

namespace zdm {

// Class names of the configuration documents.
inline constexpr const char* ButtonKeypadClassName = "tPNB";
inline constexpr const char* ColourKeypadClassName = "TPNC_2_8";
inline constexpr const char* DigitalAmpGUIClassName = "TVX_620MV_GUI";
inline constexpr const char* DisplayKeypadClassName = "TPND";
inline constexpr const char* AmpWebAppClassName = "TAmpWebApp";

// The class name stored as "KeypadDeviceType" `code`; any code outside the
// table, 0 included, selects the colour touch keypad.
QString KeypadClassNameOfCode(int code);
// The code stored for a class; 0 for nil and for a class outside the table
// (nothing is then written).
int KeypadTypeCodeOf(TKeypadDeviceClass keypadClass);

// The configuration class name of a connected device type; empty when no
// configuration fits. `currentIsDigitalAmpGUI`: the current document already
// is a digital-amp GUI (a 620MV amplifier then keeps that type).
QString ConnectedKeypadClassName(TCommsDeviceType device, bool currentIsDigitalAmpGUI);

// The registered class of that exact name; nil when none is registered.
TKeypadDeviceClass FindKeypadClass(const QString& className);

// What the user calls a configuration of the class ("VX-PND", as the New
// actions name the types); the class name for a class outside the table.
QString KeypadKindName(TKeypadDeviceClass keypadClass);

// The three actions a configuration type sets.
struct TKeypadTypeActions {
    bool tavexSettingsVisible = false;
    bool simulateEnabled = false;
    bool newDesignerEnabled = false;
    bool operator==(const TKeypadTypeActions&) const = default;
};
// For nil (no designer) every action is off.
TKeypadTypeActions KeypadTypeActionsOf(TKeypadDeviceClass keypadClass);

// The USB device types the main window's link looks for.
TCommsDeviceTypes DesignerDeviceTypes(bool enableDigitalAmpGUI);

} // namespace zdm
