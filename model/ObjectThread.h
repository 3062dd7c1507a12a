#pragma once
// Moving a model object with everything it owns to another thread. Objects
// built on a worker thread (a gallery loader) are handed to the GUI thread
// this way before the worker ends, so that no object lives in a finished
// thread. Call it on the thread the objects live in.
#include "model/ZDMObject.h"

class QThread;

// Moves Object, its owned sub-objects (pointer properties of a sub-component
// or plain QObject class) and the objects of its owning child lists,
// recursively, to Target. Objects that live in another thread than the
// calling one are left where they are, with what they own.
void MoveModelObjectToThread(TZDMObject* Object, QThread* Target);
