#include "model/ObjectThread.h"

#include "model/ZDMObjectList.h"

#include <QHash>
#include <QMetaProperty>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QVariant>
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

// The indexes of a class's owned sub-object properties, worked out once per
// class: a gallery moves tens of thousands of objects of a few classes, and
// looking at every property of each of them was most of the move.
QList<int> OwnedSubObjectProperties(const QMetaObject* Meta) {
    static QMutex mutex;
    static QHash<const QMetaObject*, QList<int>> known;
    QMutexLocker lock(&mutex);
    auto it = known.constFind(Meta);
    if (it != known.constEnd()) return *it;
    QList<int> indexes;
    for (int i = 0; i < Meta->propertyCount(); ++i) {
        const QMetaProperty p = Meta->property(i);
        if (p.isReadable() && IsOwnedSubObjectProperty(p)) indexes << i;
    }
    known.insert(Meta, indexes);
    return indexes; // a shared copy: the table may grow meanwhile
}

} // namespace

void MoveModelObjectToThread(TZDMObject* Object, QThread* Target) {
    if (!Object || !Target) return;
    QThread* const here = QThread::currentThread();
    // Owned structures are trees; the set only guards against a faulty cycle.
    QSet<const QObject*> visited;
    std::vector<TZDMObject*> pending{Object};
    while (!pending.empty()) {
        TZDMObject* o = pending.back();
        pending.pop_back();
        if (!o || visited.contains(o) || o->thread() != here) continue;
        visited.insert(o);
        const QMetaObject* meta = o->metaObject();
        for (const int i : OwnedSubObjectProperties(meta)) {
            const QVariant v = meta->property(i).read(o);
            QObject* sub = v.isValid() ? *static_cast<QObject* const*>(v.constData()) : nullptr;
            if (!sub || visited.contains(sub)) continue;
            if (auto* model = qobject_cast<TZDMObject*>(sub)) {
                pending.push_back(model);
            } else if (sub->thread() == here) {
                visited.insert(sub);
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
