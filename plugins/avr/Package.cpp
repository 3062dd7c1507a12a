// The run-time package avrplugins_4_2: the Dorodav tuner, receiver and CD/DVD player applets.
// Its classes join the list below in the package's order; loading the
// package registers them once.
#include "model/ZDMObject.h"

#include <QList>

namespace {

QList<TZDMObjectClass> PackageClasses() {
    return {};
}

[[maybe_unused]] const bool Registered = [] {
    RegisterZDMObjectClasses(PackageClasses());
    return true;
}();

} // namespace
