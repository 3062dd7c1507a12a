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

#include <QPainter>
#include <QStyleOptionHeader>

void ThemedHeaderPaint(QWidget* PaintBox, const QString& Caption) {
    if (!PaintBox) return;
    QPainter p(PaintBox);
    QRect r = PaintBox->rect();
    QStyleOptionHeader option;
    option.initFrom(PaintBox);
    option.rect = r;
    option.state |= QStyle::State_Raised;
    PaintBox->style()->drawControl(QStyle::CE_HeaderSection, &option, &p, PaintBox);
    r.adjust(4, 0, -4, 0);
    QFont font = p.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(PaintBox->palette().color(QPalette::ButtonText));
    p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(Caption, Qt::ElideRight, r.width()));
}
