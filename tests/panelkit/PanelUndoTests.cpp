// Every writable property of every registered panel class, undo on: a
// different value records one entry (no "Unpublished property"), undo
// restores the old value (references: the same object), redo the new one.
// Classes registered later are covered without a line of their own.
#include "tests/panelkit/PanelFixture.h"

#include <QMetaProperty>
#include <QPolygon>
#include <cstring>
#include <iostream>

namespace {

// Checks undo and redo for every readable, writable, non-pointer property of each registered class
// deriving from the panel object or panel class. Each class gets an instance in a document, a
// display keypad or a web app, or in a stored object's child list, found through OwnerFor.
// Candidates supplies values per type, tried in order until one changes the property; that write
// must record exactly one entry (EntriesOf), undo must restore the old value, redo the new one,
// and a last undo resets it. Properties that no candidate changes are printed, not failed.
class PanelObjectUndo : public PanelFixture {};

// Enumerations count as integral, so they are shifted by raw value like plain integers.
bool IsIntegral(const QMetaType& type) {
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return (type.flags() & QMetaType::IsEnumeration) != 0;
    }
}

// The value's bytes fill the start of a zeroed 64-bit word, the delta is added modulo 2^64, and
// the new QVariant takes back the first sizeOf bytes, so narrow unsigned types wrap: on a
// little-endian machine a uchar 0 shifted by -1 becomes 255.
QVariant Shifted(const QVariant& value, int delta) {
    const qsizetype size = value.metaType().sizeOf();
    uint64_t n = 0;
    std::memcpy(&n, value.constData(), size_t(size));
    n += uint64_t(int64_t(delta));
    return QVariant(value.metaType(), &n);
}

// A reference to an object of the panel of the property's class, other
// than the current one.
template <class T> QList<QVariant> RefCandidates(TTouchPanel& panel, const QVariant& current) {
    QList<QVariant> values;
    const T* now = current.value<TZDMRef<T>>().Get();
    panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (auto* t = qobject_cast<T*>(o); t && t != now) values << QVariant::fromValue(TZDMRef<T>(t));
    });
    // An empty reference is offered only when one is set, and last, because writing empty over
    // empty changes nothing.
    if (now) values << QVariant::fromValue(TZDMRef<T>());
    return values;
}

// The order matters: the test stops at the first candidate that changes the value. An empty list
// leaves the property listed as not changed.
QList<QVariant> Candidates(const QMetaProperty& p, const QVariant& current, TTouchPanel& panel) {
    const QMetaType type = p.metaType();
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelFont>>()) return RefCandidates<TTouchPanelFont>(panel, current);
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelDevice>>())
        return RefCandidates<TTouchPanelDevice>(panel, current);
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelApplet>>())
        return RefCandidates<TTouchPanelApplet>(panel, current);
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelStoredObject>>())
        return RefCandidates<TTouchPanelStoredObject>(panel, current);
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelGraphic>>())
        return RefCandidates<TTouchPanelGraphic>(panel, current);
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelImage>>()) return RefCandidates<TTouchPanelImage>(panel, current);
    if (type == QMetaType::fromType<TZDMRef<TTouchPanelSound>>()) return RefCandidates<TTouchPanelSound>(panel, current);
    // Only the first element is replaced, by the first stored object of the panel; if it already
    // holds that object, the write changes nothing and the property is skipped.
    if (type == QMetaType::fromType<QList<TZDMRef<TTouchPanelStoredObject>>>()) {
        auto list = current.value<QList<TZDMRef<TTouchPanelStoredObject>>>();
        const QList<QVariant> refs = RefCandidates<TTouchPanelStoredObject>(panel, QVariant());
        if (list.isEmpty() || refs.isEmpty()) return {};
        list[0] = refs[0].value<TZDMRef<TTouchPanelStoredObject>>();
        return {QVariant::fromValue(list)};
    }
    if (type.id() == QMetaType::QStringList) {
        QStringList list = current.toStringList();
        // An empty list cannot be edited in place, so a one-element list is offered instead.
        if (list.isEmpty()) return {QVariant(QStringList{QStringLiteral("x")})};
        list[0] += QStringLiteral("x");
        return {QVariant(list)};
    }
    if (type.id() == QMetaType::QByteArray) return {QVariant(current.toByteArray() + "x")};
    if (type.id() == QMetaType::QPolygon) return {QVariant(QPolygon({{1, 2}, {3, 4}, {5, 6}}))};
    if (type.id() == QMetaType::Bool) return {QVariant(!current.toBool())};
    // Three steps are offered so that a setter refusing or clamping one of them can still be
    // changed by another.
    if (IsIntegral(type)) return {Shifted(current, 1), Shifted(current, -1), Shifted(current, 2)};
    switch (type.id()) {
    case QMetaType::QString:
        // The second value is a freshly generated GUID string, tried when the prefixed string is
        // refused or not kept.
        return {QStringLiteral("x") + current.toString(), GUIDToString(QUuid::createUuid())};
    case QMetaType::QFont: {
        QFont f = current.value<QFont>();
        f.setItalic(!f.italic());
        return {QVariant(f)};
    }
    default:
        return {};
    }
}

// Counts only property-change entries for this object; the NeedsSaving and NeedsAutoSaving entries
// are skipped because they are bookkeeping around the edit, not the edit under test.
int EntriesOf(const TZDMObject* Object) {
    int n = 0;
    for (int i = 0; i < Undo->Count(); ++i) {
        auto* e = dynamic_cast<TChangedProperty*>(Undo->GetChange(i));
        if (!e || e->AffectedObject() != Object) continue;
        if (e->PropertyName() == "NeedsSaving" || e->PropertyName() == "NeedsAutoSaving") continue;
        ++n;
    }
    return n;
}

bool SameValue(const QVariant& a, const QVariant& b) {
    return a == b;
}

// The document or the object of a document whose child list takes objects
// of the class (a stored object's document, a macro item's macro, a page
// item's page), or none.
TZDMObject* OwnerFor(TZDMObjectClass Class, const QList<TTouchPanel*>& Contexts) {
    // The probe has no owner and serves only to ask which child list would take it; it is
    // destroyed on return. Documents are asked first, then each stored object of each context.
    std::unique_ptr<TZDMObject> probe(Class->Create(nullptr));
    for (TTouchPanel* context : Contexts)
        if (context->GetChildList(probe.get())) return context;
    for (TTouchPanel* context : Contexts) {
        TZDMObject* owner = nullptr;
        context->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
            if (!owner && o->GetChildList(probe.get())) owner = o;
        });
        if (owner) return owner;
    }
    return nullptr;
}

// Climbs the owner chain to the first document; null when the object is in none.
TTouchPanel* DocumentOf(TZDMObject* Object) {
    for (TZDMObject* o = Object; o; o = o->Owner())
        if (auto* panel = qobject_cast<TTouchPanel*>(o)) return panel;
    return nullptr;
}

} // namespace

TEST_F(PanelObjectUndo, EveryWritablePropertyOfEveryPanelClassIsUndoneAndRedone) {
    auto panel = MakePanel();
    AddResources(*panel);
    {
        TUndoSuspension suspension; // page items live on a page
        panel->AddNewPage();
    }
    // Classes that only a display keypad or a web app holds live there.
    auto pnd = MakePND();
    auto webApp = MakeWebApp();
    const QList<TTouchPanel*> contexts{panel.get(), pnd.get(), webApp.get()};
    const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses();
    ASSERT_TRUE(classes);
    int tested = 0, classesTested = 0;
    QStringList skipped;
    for (TZDMObjectClass cls : *classes) {
        // Only panel objects and documents are tested; any other registered class is passed over.
        const bool isPanelObject = cls->InheritsFrom(&TTouchPanelObject::staticMetaObject);
        const bool isPanel = cls->InheritsFrom(&TTouchPanel::staticMetaObject);
        if (!isPanelObject && !isPanel) continue;
        SCOPED_TRACE(cls->GetClassName().toStdString());
        // Objects live in a panel (documents are their own).
        std::unique_ptr<TZDMObject> ownedDocument;
        TZDMObject* object = nullptr;
        TTouchPanel* context = panel.get();
        if (isPanel) {
            // A document class is its own context; a font and a device are added with undo
            // suspended so its reference properties have targets and setup records no entries.
            ownedDocument.reset(cls->Create(nullptr));
            object = ownedDocument.get();
            context = qobject_cast<TTouchPanel*>(object);
            TUndoSuspension suspension;
            context->AddNewFont();
            context->AddNewDevice();
        } else if (cls == TTouchPanelMacroFlags::StaticClass()) {
            object = panel->GetMacroFlags(); // one per document
        } else {
            // The new object is added to its owner's child list with undo suspended, so only the
            // property writes below reach the Undo list.
            TZDMObject* owner = OwnerFor(cls, contexts);
            ASSERT_TRUE(owner) << "every panel class has a list in a configuration or in one of its objects";
            object = cls->Create(owner);
            context = DocumentOf(owner);
            TUndoSuspension suspension;
            owner->GetChildList(object)->Add(object);
        }
        ++classesTested;
        const QMetaObject* meta = cls->MetaObject();
        // Starts after QObject's own properties, so objectName is not tested.
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            // Properties holding QObject pointers are skipped, as are read-only ones.
            if (!p.isWritable() || !p.isReadable() || (p.metaType().flags() & QMetaType::PointerToQObject)) continue;
            if (std::strcmp(p.name(), "NeedsSaving") == 0 || std::strcmp(p.name(), "NeedsAutoSaving") == 0) continue;
            if (isPanel && std::strcmp(p.name(), "Name") == 0) {
                // A document's name is where it is stored, no edit: undo has nothing to take back.
                MaintainUndo();
                Undo->Empty();
                EXPECT_TRUE(p.write(object, QStringLiteral("elsewhere.keycfg")));
                EXPECT_EQ(EntriesOf(object), 0) << "a document's name records no undo step";
                continue;
            }
            const QString where = cls->GetClassName() + QLatin1Char('.') + QLatin1String(p.name());
            SCOPED_TRACE(where.toStdString());
            const QVariant original = p.read(object);
            bool changed = false;
            for (const QVariant& candidate : Candidates(p, original, *context)) {
                // Every candidate starts from empty Undo and Redo lists, so the count below covers
                // this one write.
                MaintainUndo();
                Undo->Empty();
                Redo->Empty();
                try {
                    // A write the property system rejects is not a change; the next candidate is
                    // tried.
                    if (!p.write(object, candidate)) continue;
                } catch (const ETavexError&) {
                    EXPECT_EQ(Undo->Count(), 0) << "a refused value records nothing";
                    continue;
                }
                const QVariant written = p.read(object);
                // A setter that keeps or normalises the value back to the original gives nothing
                // to undo, so the next candidate is tried.
                if (SameValue(written, original)) continue;
                changed = true;
                EXPECT_EQ(EntriesOf(object), 1);
                MaintainUndo();
                Undo->Revert();
                EXPECT_TRUE(SameValue(p.read(object), original)) << "undo restores the old value";
                MaintainUndo();
                Redo->Revert();
                EXPECT_TRUE(SameValue(p.read(object), written)) << "redo applies the new value again";
                MaintainUndo();
                // The last undo puts the original value back, so later properties of the same
                // object start from the untouched state.
                Undo->Revert();
                break;
            }
            if (changed)
                ++tested;
            else
                skipped << where;
        }
    }
    Undo->Empty();
    Redo->Empty();
    if (!skipped.isEmpty()) std::cout << "Not changed by any candidate: " << skipped.join(", ").toStdString() << '\n';
    // The lower bounds make the test fail if the loops end up covering almost no classes or
    // properties.
    EXPECT_GE(classesTested, 8);
    EXPECT_GT(tested, 30);
}
