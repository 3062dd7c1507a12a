/*
 * Gives each model object a process-wide 32-bit handle on first request and maps the eight-digit
 * hex text of a handle back to the object while it lives. One table, guarded by a single mutex,
 * keeps two maps that are filled together: handle to a QPointer of the object, and address to
 * handle. The object's destroyed signal removes both entries. Handles count up from 1 and are
 * never given out again, so the text of a destroyed object resolves to none.
 */
#include "plugins/core/ObjectHandles.h"

#include "model/Exceptions.h"
#include "model/ZDMObject.h"

#include <QHash>
#include <QPointer>
#include <limits>
#include <mutex>

namespace {

// Objects resolves handles, and its QPointer reads null once the object is gone. Handles finds an
// address's handle. Last is the highest handle given out so far, 0 while there is none.
struct THandleTable {
    std::mutex Lock;
    uint32_t Last = 0;
    QHash<uint32_t, QPointer<TZDMObject>> Objects;
    QHash<const TZDMObject*, uint32_t> Handles;
};

THandleTable& Table() {
    // Lives as long as the process: objects may go after static destruction began.
    static THandleTable* table = new THandleTable;
    return *table;
}

} // namespace

QString ObjectHandleText(const TZDMObject* Object) {
    if (!Object) return QStringLiteral("00000000");
    THandleTable& table = Table();
    uint32_t handle = 0;
    {
        std::lock_guard lock(table.Lock);
        const auto known = table.Handles.constFind(Object);
        // An address seen before may now hold a new object: its old entry
        // then names nothing any more.
        if (known != table.Handles.cend() && table.Objects.value(*known).data() == Object) {
            handle = *known;
        } else {
            // After 4294967295 handles no new object can be named; the throw leaves the table as
            // it was.
            if (table.Last == std::numeric_limits<uint32_t>::max())
                throw ETavexError(QStringLiteral("No object handles are left"));
            handle = ++table.Last;
            auto* object = const_cast<TZDMObject*>(Object);
            table.Objects.insert(handle, object);
            table.Handles.insert(Object, handle);
            // The entries go with the object; the handle is never given out again.
            QObject::connect(object, &QObject::destroyed, [handle, Object] {
                THandleTable& t = Table();
                std::lock_guard inner(t.Lock);
                t.Objects.remove(handle);
                const auto it = t.Handles.constFind(Object);
                if (it != t.Handles.cend() && *it == handle) t.Handles.erase(it);
            });
        }
    }
    // Zero-padded upper-case hex: handle 26 gives "0000001A".
    return QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper();
}

TZDMObject* ObjectFromHandleText(QStringView Text) {
    // Only exactly eight hex digits, in either case, make a handle: "0000001a" also gives 26.
    if (Text.size() != 8) return nullptr;
    uint32_t handle = 0;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        if (digit < 0) return nullptr;
        handle = handle << 4 | uint32_t(digit);
    }
    // Handle 0 is never given out, so the lookup and the lock are skipped for it.
    if (handle == 0) return nullptr;
    THandleTable& table = Table();
    std::lock_guard lock(table.Lock);
    return table.Objects.value(handle).data();
}
