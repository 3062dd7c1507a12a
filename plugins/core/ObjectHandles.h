#pragma once
// Process-wide handles of model objects, for texts that must name an object
// without holding it: the list snapshots of applets (StationData,
// SourceData) that undo keeps as one text. A handle is 8 upper-case hex
// digits; "00000000" names no object. An object keeps its handle while it
// lives; handles are never given out again, so a text naming an object that
// is gone reads as none. Any thread.
#include <QString>
#include <QStringView>

class TZDMObject;

// The object's handle (a new one on first use); "00000000" for none.
QString ObjectHandleText(const TZDMObject* Object);
// The living object a handle text names; none for "00000000", for a text
// that is no handle, and for an object that is gone.
TZDMObject* ObjectFromHandleText(QStringView Text);
