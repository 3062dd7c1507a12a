// The run-time package lightplugins_4_2: the C-Bus lighting applet and its button extender.
// Its classes join the list below in the package's order; loading the
// package registers them once.
#include "model/ZDMObject.h"
#include "plugins/light/CBusApplet.h"

#include <QList>

namespace {

QList<TZDMObjectClass> PackageClasses() {
    return {TCBusLightingApplet::StaticClass(), TCBusLightingPageItemExtender::StaticClass()};
}

[[maybe_unused]] const bool Registered = [] {
    RegisterZDMObjectClasses(PackageClasses());
    return true;
}();

} // namespace
