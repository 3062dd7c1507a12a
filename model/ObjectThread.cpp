#include "model/ObjectThread.h"

#include "model/ZDMObjectList.h"

#include <QMetaProperty>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QVarLengthArray>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// A pointer property that holds an owned sub-object: its declared class is
// not a model class, or a model class that is part of its holder.
bool IsOwnedSubObjectProperty(const QMetaProperty& p) {
    const QMetaType mt = p.metaType();
    if (!(mt.flags() & QMetaType::PointerToQObject)) return false;
    const QMetaObject* declared = mt.metaObject();
    if (!declared || !declared->inherits(&TZDMObject::staticMetaObject)) return true;
    return IsSubComponentClass(declared);
}

// A class's owned sub-object properties (their indices), worked out once
// per class: a gallery moves tens of thousands of objects of a few classes,
// and looking at every property of each of them was most of the move. The
// lists never change once made, and the table's nodes never move, so a list
// is read without the lock; the last class asked on a thread answers without
// it too (a gallery moves its objects class by class).
const std::vector<int>& OwnedSubObjectProperties(const QMetaObject* Meta) {
    thread_local const QMetaObject* lastMeta = nullptr;
    thread_local const std::vector<int>* lastList = nullptr;
    if (Meta == lastMeta) return *lastList;
    static QMutex mutex;
    static std::unordered_map<const QMetaObject*, std::vector<int>> known;
    QMutexLocker lock(&mutex);
    auto [it, made] = known.try_emplace(Meta);
    if (made) {
        for (int i = 0; i < Meta->propertyCount(); ++i) {
            const QMetaProperty p = Meta->property(i);
            if (p.isReadable() && IsOwnedSubObjectProperty(p)) it->second.push_back(i);
        }
    }
    lastMeta = Meta;
    lastList = &it->second;
    return it->second;
}

// The value of a pointer property read straight into a QObject pointer,
// without the QVariant QMetaProperty::read builds (which was most of a
// gallery's hand-over). A QObject class has QObject as its first base, so a
// pointer to it is a pointer to its QObject.
QObject* ReadObjectProperty(QObject* Object, int PropertyIndex) {
    QObject* value = nullptr;
    QVariant unused;
    int status = -1;
    void* argv[] = {&value, &unused, &status};
    QMetaObject::metacall(Object, QMetaObject::ReadProperty, PropertyIndex, argv);
    return value;
}

// The objects met so far; nearly every walk meets a handful, which a short
// list on the stack finds faster than a hash set would be built.
class TVisited {
public:
    bool Contains(const QObject* Object) const {
        return mSet.isEmpty() ? std::find(mList.begin(), mList.end(), Object) != mList.end() : mSet.contains(Object);
    }
    void Insert(const QObject* Object) {
        if (mSet.isEmpty() && mList.size() < 32) {
            mList.push_back(Object);
            return;
        }
        if (mSet.isEmpty()) mSet = QSet<const QObject*>(mList.begin(), mList.end());
        mSet.insert(Object);
    }

private:
    QVarLengthArray<const QObject*, 32> mList;
    QSet<const QObject*> mSet;
};

} // namespace

void MoveModelObjectToThread(TZDMObject* Object, QThread* Target) {
    if (!Object || !Target) return;
    QThread* const here = QThread::currentThread();
    // Owned structures are trees; the set only guards against a faulty cycle.
    TVisited visited;
    QVarLengthArray<TZDMObject*, 16> pending{Object};
    while (!pending.empty()) {
        TZDMObject* o = pending.back();
        pending.pop_back();
        if (!o || visited.Contains(o) || o->thread() != here) continue;
        visited.Insert(o);
        for (const int p : OwnedSubObjectProperties(o->metaObject())) {
            QObject* sub = ReadObjectProperty(o, p);
            if (!sub || visited.Contains(sub)) continue;
            if (auto* model = qobject_cast<TZDMObject*>(sub)) {
                pending.push_back(model);
            } else if (sub->thread() == here) {
                visited.Insert(sub);
                sub->moveToThread(Target); // its Qt children go with it
            }
        }
        o->ForEachChildList([&](TZDMObjectList* List) {
            if (!List->OwnsObjects()) return;
            for (TZDMObject* child : *List)
                if (child) pending.push_back(child);
        });
        o->moveToThread(Target);
    }
}

size_t ForEachIndexOnThreads(size_t Count, bool Parallel, const std::function<void(size_t)>& Work,
                             std::exception_ptr& Error,
                             const std::function<void(const std::function<void()>&)>& OnThread) {
    std::atomic<size_t> next{0};
    std::atomic<size_t> firstFailed{Count};
    std::vector<std::exception_ptr> errors(Count);
    const std::function<void()> share = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < Count;) {
            // Indices are taken in order: once one fails, those after it
            // need no work.
            if (i > firstFailed.load(std::memory_order_relaxed)) return;
            try {
                Work(i);
            } catch (...) {
                errors[i] = std::current_exception();
                size_t seen = firstFailed.load();
                while (i < seen && !firstFailed.compare_exchange_weak(seen, i)) {
                }
            }
        }
    };
    const auto run = [&] {
        if (OnThread)
            OnThread(share);
        else
            share();
    };
    {
        // The helpers are joined when this block ends.
        struct THelpers {
            std::vector<std::thread> Threads;
            ~THelpers() {
                for (std::thread& t : Threads)
                    t.join();
            }
        } helpers;
        if (Parallel) {
            const size_t threads =
                std::min({size_t(std::max(1u, std::thread::hardware_concurrency())), MaxWorkThreads, Count});
            for (size_t t = 1; t < threads; ++t) {
                try {
                    helpers.Threads.emplace_back(run);
                } catch (const std::system_error&) {
                    break; // no more threads to be had: those started and this one do the rest
                }
            }
        }
        run();
    }
    const size_t failed = firstFailed.load();
    Error = failed < Count ? errors[failed] : nullptr;
    return failed;
}
