#pragma once
// Moving a model object with everything it owns to another thread. Objects
// built on a worker thread (a gallery loader) are handed to the GUI thread
// this way before the worker ends, so that no object lives in a finished
// thread. Call it on the thread the objects live in.
// Also: running the items of a large read on several threads in file order.
#include "model/ZDMObject.h"

#include <cstddef>
#include <exception>
#include <functional>

class QThread;

// Moves Object, its owned sub-objects (pointer properties of a sub-component
// or plain QObject class) and the objects of its owning child lists,
// recursively, to Target. Objects that live in another thread than the
// calling one are left where they are, with what they own.
void MoveModelObjectToThread(TZDMObject* Object, QThread* Target);

// The most threads a large read uses, the calling one included.
constexpr size_t MaxWorkThreads = 4;

// Runs Work(Index) for every Index in [0, Count): on the calling thread and,
// with Parallel, on helper threads too (up to MaxWorkThreads in all, no more
// than the machine has processors), each thread taking the next index no
// thread has taken yet. OnThread, when given, is called on each thread with
// that thread's share to run, so that it can open its thread-local scopes
// around it. An index after one whose work threw is not started; every index
// before the first one that threw has run to its end. Returns that first
// index in order (Count when none threw) and keeps its exception in Error.
// Helpers that cannot be started leave their share to the threads running.
// OnThread must let no exception out.
size_t ForEachIndexOnThreads(size_t Count, bool Parallel, const std::function<void(size_t)>& Work,
                             std::exception_ptr& Error,
                             const std::function<void(const std::function<void()>&)>& OnThread = nullptr);
