#pragma once
// Widget-side helpers of the model: the shared colour dialog and list-item
// accessors.
#include <QColorDialog>
#include <QListWidgetItem>

class TZDMObject;

// The process-wide colour picker; null until the designer sets it. Property
// frames test it for null first.
extern QColorDialog* ColorDialog;

// Item data roles: the model object a list item stands for, its group number.
inline constexpr int ZDMObjectRole = Qt::UserRole;
inline constexpr int ZDMGroupRole = Qt::UserRole + 1;

// Stores Object on Item for GetZDMObjectFromListItem.
void SetListItemZDMObject(QListWidgetItem* Item, TZDMObject* Object);
// The model object attached to Item; null for no item or other data.
TZDMObject* GetZDMObjectFromListItem(const QListWidgetItem* Item);
// The group number of Item; -1 for no item or an item without a group.
int GetGroupID(const QListWidgetItem* Item);

class QWidget;
// Paints a section header with Caption into PaintBox (call from its paint
// event): the style's header section, the caption single-line, vertically
// centred, elided, 4 pixels in from the sides.
void ThemedHeaderPaint(QWidget* PaintBox, const QString& Caption);

// Moves Window (a top-level window, before or after it shows) centred over
// Owner, cut to and kept within the available part of Owner's screen: an
// owner near an edge would otherwise push the window off it.
void CentreOverOwner(QWidget* Window, const QWidget* Owner);
