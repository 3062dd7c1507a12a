#include "model/ObjectThread.h"

#include "model/ZDMObjectList.h"

#include <QMetaProperty>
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
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.isReadable() || !IsOwnedSubObjectProperty(p)) continue;
            const QVariant v = p.read(o);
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
