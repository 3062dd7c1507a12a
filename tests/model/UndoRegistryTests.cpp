// Every registered model class that can be created, every writable value
// property: a different value records one entry, undo restores the old value,
// redo applies the new one again. Classes registered later are covered
// without a line of their own.
#include "tests/model/ExampleModelClass.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/model/UndoTestSupport.h"

#include "model/IRDatabase.h"
#include "model/IRStream.h"
#include "model/KeypadDevice.h"
#include "model/RS232Commands.h"

#include <QMetaProperty>
#include <cstring>
#include <iostream>

namespace {

// The classes of the landed model libraries and of the test fixtures; the
// registry may hold more (whatever registered before).
void RegisterLandedClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterZDMObjectClasses({
        TCommandObjectList::StaticClass(), TIRMacro::StaticClass(),       TRS232Command::StaticClass(),
        TIPCommand::StaticClass(),         TIRStream::StaticClass(),      TTavexIRStream::StaticClass(),
        TModel::StaticClass(),             TMake::StaticClass(),          TTavexGroup::StaticClass(),
        TTavexCommandGroup::StaticClass(), TTavexDorodavMake::StaticClass(), TTavexMake::StaticClass(),
        TDorodavMake::StaticClass(),       TIRDB::StaticClass(),          TKeypadDevice::StaticClass(),
        TShade::StaticClass(),             TLamp::StaticClass(),          TExampleDocument::StaticClass(),
        TTestKey::StaticClass(),           TKeyDocument::StaticClass(),
    });
}

bool IsIntegral(const QMetaType& type) {
    if (type.flags() & QMetaType::IsEnumeration) return true;
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Char16:
    case QMetaType::Char32:
        return true;
    default:
        return false;
    }
}

// The value with `delta` added to its bytes read as a little-endian integer
// of the type's size (ordinals and enumerations of any width).
QVariant Shifted(const QVariant& value, int delta) {
    const QMetaType type = value.metaType();
    const qsizetype size = type.sizeOf();
    if (size < 1 || size > 8) return {};
    uint64_t n = 0;
    std::memcpy(&n, value.constData(), size_t(size));
    n += uint64_t(int64_t(delta));
    return QVariant(type, &n);
}

// Values to try, in order, that may differ from `current`.
QList<QVariant> Candidates(const QMetaProperty& p, const QVariant& current) {
    const QMetaType type = p.metaType();
    QList<QVariant> values;
    if (p.isEnumType()) {
        const QMetaEnum e = p.enumerator();
        for (int i = 0; i < e.keyCount(); ++i)
            values << QVariant(e.value(i)).value<int>();
        for (QVariant& v : values) {
            QVariant typed = current;
            const int n = v.toInt();
            std::memcpy(typed.data(), &n, size_t(std::min<qsizetype>(type.sizeOf(), sizeof n)));
            v = typed;
        }
        return values;
    }
    if (type.id() == QMetaType::Bool) return {QVariant(!current.toBool())};
    if (IsIntegral(type)) return {Shifted(current, 1), Shifted(current, -1), Shifted(current, 2)};
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return {QVariant(current.toDouble() + 0.5)};
    case QMetaType::QString: {
        const QString s = current.toString();
        return {QStringLiteral("12") + s,     s + QStringLiteral(",1"), s + QStringLiteral("x"),
                GUIDToString(QUuid::createUuid()), QStringLiteral("A1"), QStringLiteral("x")};
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = current.toByteArray();
        QList<QVariant> values{QVariant(bytes + QByteArray("\x01", 1))};
        if (!bytes.isEmpty()) { // same size, one bit other (fixed-size forms)
            QByteArray first = bytes, last = bytes;
            first[0] = char(first[0] ^ 1);
            last[last.size() - 1] = char(last[last.size() - 1] ^ 1);
            values << QVariant(first) << QVariant(last);
        }
        return values;
    }
    case QMetaType::QStringList:
        return {QVariant(current.toStringList() << QStringLiteral("x"))};
    default:
        return {};
    }
}

// Entries that affect Object, leaving out the save flags a document records
// along with any change of its own.
int EntriesOf(const TZDMObject* Object) {
    int n = 0;
    for (int i = 0; i < Undo->Count(); ++i) {
        auto* e = dynamic_cast<TChangedProperty*>(Undo->GetChange(i));
        if (!e || e->AffectedObject() != Object) continue;
        if (qobject_cast<const TKeypadDevice*>(Object) &&
            (e->PropertyName() == "NeedsSaving" || e->PropertyName() == "NeedsAutoSaving"))
            continue;
        ++n;
    }
    return n;
}

// The document's save flags (state of the undo position) and its file name
// (where it is stored): not edits, so nothing to undo.
bool IsSaveStateFlag(const QMetaObject* meta, const char* name) {
    return meta->inherits(&TKeypadDevice::staticMetaObject) &&
           (std::strcmp(name, "NeedsSaving") == 0 || std::strcmp(name, "NeedsAutoSaving") == 0 ||
            std::strcmp(name, "Name") == 0);
}

class RegistryUndo : public UndoOnTest {};

} // namespace

TEST_F(RegistryUndo, EveryWritableValuePropertyOfEveryCreatableClassIsUndoneAndRedone) {
    RegisterLandedClasses();
    const QList<TZDMObjectClass>* classes = GetRegisteredZDMClasses();
    ASSERT_TRUE(classes);
    TExampleDocument document; // the root the sub-components live under
    int tested = 0;
    QStringList skipped;
    for (TZDMObjectClass cls : *classes) {
        std::unique_ptr<TZDMObject> object;
        try {
            object.reset(cls->Create(cls->IsSubComponent() ? &document : nullptr));
        } catch (const EAbstractError&) {
            continue; // not creatable
        }
        if (object->IsReadOnly()) continue; // built-in library nodes take no edits
        const QMetaObject* meta = cls->MetaObject();
        // From the model's own properties on (QObject's objectName is none).
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (!p.isWritable() || !p.isReadable() || (p.metaType().flags() & QMetaType::PointerToQObject))
                continue;
            if (IsSaveStateFlag(meta, p.name())) continue;
            const QString where = cls->GetClassName() + QLatin1Char('.') + QLatin1String(p.name());
            SCOPED_TRACE(where.toStdString());
            const QVariant original = p.read(object.get());
            bool changed = false;
            for (const QVariant& candidate : Candidates(p, original)) {
                Undo->Empty();
                Redo->Empty();
                try {
                    if (!p.write(object.get(), candidate)) continue;
                } catch (const ETavexError&) {
                    EXPECT_EQ(Undo->Count(), 0) << "a refused value records nothing";
                    continue;
                }
                const QVariant written = p.read(object.get());
                if (written == original) continue;
                changed = true;
                EXPECT_EQ(EntriesOf(object.get()), 1);
                MaintainUndo();
                Undo->Revert();
                EXPECT_EQ(p.read(object.get()), original) << "undo restores the old value";
                MaintainUndo();
                Redo->Revert();
                EXPECT_EQ(p.read(object.get()), written) << "redo applies the new value again";
                MaintainUndo();
                Undo->Revert(); // back to the original for the next property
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
    // Properties no generic value changes (depending on other state, or of
    // a type without candidates) are listed for whoever adds a class.
    if (!skipped.isEmpty()) std::cout << "Not changed by any candidate: " << skipped.join(", ").toStdString() << '\n';
    EXPECT_GT(tested, 40);
}
