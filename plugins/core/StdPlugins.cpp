#include "plugins/core/StdPlugins.h"

#include "plugins/core/ClockApplets.h"
#include "plugins/core/CoreApplets.h"
#include "plugins/core/DigiAmpApplets.h"
#include "plugins/core/SetupApplets.h"
#include "plugins/core/SlideshowApplet.h"

QList<TZDMObjectClass> StdPluginClasses() {
    // New applets of the package join this list in their place.
    return {
        // Comms test.
        TCommsTestApplet::StaticClass(),
        TCommsTestPNDApplet::StaticClass(),
        // Clock.
        TClockApplet::StaticClass(),
        TClockPNDApplet::StaticClass(),
        // Digital-amp GUI.
        TZoneLinkApplet::StaticClass(),
        TZoneNameApplet::StaticClass(),
        TSourceNameApplet::StaticClass(),
        TPresetNameApplet::StaticClass(),
        TVX620MVClockApplet::StaticClass(),
        TVX620MVAlarmApplet::StaticClass(),
        TDNDApplet::StaticClass(),
        TPresetZonesApplet::StaticClass(),
        TNetworkSettingsApplet::StaticClass(),
        TUSBNavigationApplet::StaticClass(),
        TMediaServerApplet::StaticClass(),
        TTemperatureDisplayApplet::StaticClass(),
        TAudioFormatDisplayApplet::StaticClass(),
        TPresetStringsApplet::StaticClass(),
        // Slideshow, alarm set-up and set-up.
        TSlideshowApplet::StaticClass(),
        TTavexAlarmConfigApplet::StaticClass(),
        TTavexAlarmConfigPNDApplet::StaticClass(),
        TTavexSetupPNDApplet::StaticClass(),
        TTavexSimpleSetupPNDApplet::StaticClass(),
    };
}

namespace {

// The package's initialization: runs once, when the library is loaded.
[[maybe_unused]] const bool Registered = [] {
    RegisterZDMObjectClasses(StdPluginClasses());
    return true;
}();

} // namespace
