#pragma once
// The package stdplugins_4_2: the applet bases and the core and digital-amp
// GUI applets. Loading the library registers its classes (once, in the
// order of StdPluginClasses); the designer links it, the run-time packages
// build on it.
#include "model/ZDMObject.h"

#include <QList>

// The concrete classes of the package in registration order.
QList<TZDMObjectClass> StdPluginClasses();
