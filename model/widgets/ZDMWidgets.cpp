#include "model/widgets/ZDMWidgets.h"

#include "model/ZDMObject.h"

QColorDialog* ColorDialog = nullptr;

void SetListItemZDMObject(QListWidgetItem* Item, TZDMObject* Object) {
    if (Item) Item->setData(ZDMObjectRole, QVariant::fromValue(static_cast<QObject*>(Object)));
}

TZDMObject* GetZDMObjectFromListItem(const QListWidgetItem* Item) {
    if (!Item) return nullptr;
    const QVariant v = Item->data(ZDMObjectRole);
    if (v.metaType() != QMetaType::fromType<QObject*>()) return nullptr;
    return qobject_cast<TZDMObject*>(v.value<QObject*>());
}

int GetGroupID(const QListWidgetItem* Item) {
    if (!Item) return -1;
    bool ok = false;
    const int id = Item->data(ZDMGroupRole).toInt(&ok);
    return ok ? id : -1;
}
