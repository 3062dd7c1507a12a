#pragma once
// The ready-made command sets of the library editing actions: the commands a
// remote control's common button groups need (transport, cursor, numeric,
// system), and the numbered general set. Headless; GUI thread.
#include "model/ButtonClasses.h"

#include <QList>
#include <QString>

namespace zdm {

// One command of a set: its name and its button class (none: no class).
struct TCommandSetEntry {
    QString Name;
    TButtonClass Class;
};
using TCommandSetEntries = QList<TCommandSetEntry>;

// The set of a button group, named with the classes' short names: Transport
// and Cursor classes 1..10, Numeric 1..12 and 17..18, System 1..11. Empty
// for any other group.
TCommandSetEntries GroupCommandSet(TButtonClassGroup Group);
// Commands "1" .. "N" without class; empty below 1.
TCommandSetEntries GeneralCommandSet(int N);

} // namespace zdm
