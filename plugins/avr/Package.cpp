// The run-time package avrplugins_4_2: the Dorodav tuner, receiver and CD/DVD player applets.
// Its classes join the list below in the package's order; loading the
// package registers them once.
#include "model/ZDMObject.h"
#include "plugins/avr/DorodavApplets.h"
#include "plugins/avr/DorodavReceiverApplets.h"

#include <QList>

namespace {

QList<TZDMObjectClass> PackageClasses() {
    return {
        TDorodavTunerApplet::StaticClass(),
        TDorodavTunerPNDApplet::StaticClass(),
        TDorodavReceiverAppletContainerExtender::StaticClass(),
        TDorodavReceiverApplet::StaticClass(),
        TDorodavReceiverZone2Applet::StaticClass(),
        TDorodavReceiverZone3Applet::StaticClass(),
        TDorodavReceiverPNDApplet::StaticClass(),
        TDorodavReceiverLiteApplet::StaticClass(),
        TDorodavDVDApplet::StaticClass(),
        TDorodavDVDPNDApplet::StaticClass(),
    };
}

[[maybe_unused]] const bool Registered = [] {
    RegisterZDMObjectClasses(PackageClasses());
    return true;
}();

} // namespace
