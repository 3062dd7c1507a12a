#pragma once
// The model object core in one include: model objects, lists, undo and redo,
// the class registry, the clipboard slot, XML helpers and shared helpers.
#include "model/DesignerInterfaces.h"
#include "model/Exceptions.h"
#include "model/XMLHelpers.h"
#include "model/ZDMHelpers.h"
#include "model/ZDMObject.h"
#include "model/ZDMObjectList.h"
#include "model/ZDMUndo.h"
