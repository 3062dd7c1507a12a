/*
 * Provides the shared colour dialog pointer, list-item accessors built on the item data roles, a
 * themed header painter, and window centring that keeps a window within the owner's screen.
 */
#include "model/widgets/ZDMWidgets.h"

#include "model/ZDMObject.h"

QColorDialog* ColorDialog = nullptr;

void SetListItemZDMObject(QListWidgetItem* Item, TZDMObject* Object) {
    // The object is stored as a QObject*, which is the exact type the reader below checks for.
    if (Item) Item->setData(ZDMObjectRole, QVariant::fromValue(static_cast<QObject*>(Object)));
}

TZDMObject* GetZDMObjectFromListItem(const QListWidgetItem* Item) {
    if (!Item) return nullptr;
    const QVariant v = Item->data(ZDMObjectRole);
    // Data of any other type, or none, yields null; qobject_cast also yields null for a QObject
    // that is not a TZDMObject.
    if (v.metaType() != QMetaType::fromType<QObject*>()) return nullptr;
    return qobject_cast<TZDMObject*>(v.value<QObject*>());
}

int GetGroupID(const QListWidgetItem* Item) {
    if (!Item) return -1;
    bool ok = false;
    // A missing role gives an invalid variant, so ok stays false and the result is -1.
    const int id = Item->data(ZDMGroupRole).toInt(&ok);
    return ok ? id : -1;
}

#include <QPainter>
#include <QScreen>
#include <QStyleOptionHeader>
#include <QWidget>
#include <algorithm>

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

void CentreOverOwner(QWidget* Window, const QWidget* Owner) {
    if (!Window || !Owner) return;
    const QRect r = Owner->frameGeometry();
    const QScreen* screen = Owner->screen();
    if (!screen) {
        Window->move(r.center() - QPoint(Window->width() / 2, Window->height() / 2));
        return;
    }
    const QRect avail = screen->availableGeometry();
    // The frame the window manager adds, as far as it is known yet.
    const QSize frame = Window->frameGeometry().size() - Window->size();
    // Each side is cut to the available area less the frame, but never below the minimum. Example:
    // 1920 available, frame 16, window 2000, minimum 800 gives 1904.
    const QSize fits(std::min(Window->width(), std::max(Window->minimumWidth(), avail.width() - frame.width())),
                     std::min(Window->height(), std::max(Window->minimumHeight(), avail.height() - frame.height())));
    if (fits != Window->size()) Window->resize(fits);
    const int width = Window->width() + frame.width();
    const int height = Window->height() + frame.height();
    QPoint topLeft = r.center() - QPoint(width / 2, height / 2);
    // QRect's right edge is inclusive, hence the +1. The std::max keeps the upper bound at or
    // above the left edge, so a window wider than the area is pinned to the left edge.
    topLeft.setX(std::clamp(topLeft.x(), avail.left(), std::max(avail.left(), avail.right() + 1 - width)));
    topLeft.setY(std::clamp(topLeft.y(), avail.top(), std::max(avail.top(), avail.bottom() + 1 - height)));
    Window->move(topLeft);
}
