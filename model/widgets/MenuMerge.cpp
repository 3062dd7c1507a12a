/*
 * Merges the submenus of one menu bar into the same-captioned menus of another, and takes them
 * back out. gMerged records, per target menu, each inserted action with the window that supplied
 * it. MergeMenus skips actions already recorded, and UnmergeMenus removes only the entries from
 * the given source's window. A target menu's record is dropped when that menu is destroyed.
 */
#include "model/widgets/MenuMerge.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPointer>

namespace {
struct TMergedEntry {
    QPointer<QAction> Action;
    QPointer<QWidget> SourceWindow;
};
QHash<QMenu*, QList<TMergedEntry>> gMerged;

int GroupIndex(const QAction* a) {
    return a->property("GroupIndex").toInt();
}

QMenu* FindTopMenu(QMenuBar* bar, const QString& caption) {
    for (QAction* a : bar->actions())
        if (a->menu() && StripAccessKeys(a->text()) == caption) return a->menu();
    return nullptr;
}

QWidget* OwnerWindow(QMenuBar* bar) {
    QWidget* w = bar->parentWidget();
    return w ? w->window() : bar;
}
} // namespace

// Single '&' marks are dropped and "&&" becomes one '&': "A&&B" gives "A&B", and "&File" gives
// "File".
QString StripAccessKeys(const QString& Caption) {
    QString out;
    for (qsizetype i = 0; i < Caption.size(); ++i) {
        if (Caption[i] != QLatin1Char('&')) {
            out += Caption[i];
        } else if (i + 1 < Caption.size() && Caption[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&'); // "&&" is a literal ampersand
            ++i;
        }
    }
    return out;
}

void MergeMenus(QMenuBar* Target, QMenuBar* Source) {
    if (!Target || !Source) return;
    QWidget* owner = OwnerWindow(Source);
    for (QAction* top : Source->actions()) {
        QMenu* sourceMenu = top->menu();
        if (!sourceMenu) continue;
        QMenu* targetMenu = FindTopMenu(Target, StripAccessKeys(top->text()));
        if (!targetMenu) continue; // no same-captioned menu: skipped
        // The destroyed hook is connected once per target menu, when that menu first gets a
        // record.
        if (!gMerged.contains(targetMenu))
            QObject::connect(targetMenu, &QObject::destroyed, [targetMenu] { gMerged.remove(targetMenu); });
        auto& merged = gMerged[targetMenu];
        for (QAction* item : sourceMenu->actions()) {
            bool already = false;
            for (const auto& e : merged)
                already = already || e.Action == item;
            if (already) continue;
            QAction* before = nullptr;
            // Items go before the first existing action with a larger GroupIndex, where a missing
            // property reads as 0. For existing indices 0, 0, 5, an item with 3 goes before the 5;
            // if none is larger, before stays null and the item is appended.
            for (QAction* existing : targetMenu->actions())
                if (GroupIndex(existing) > GroupIndex(item)) {
                    before = existing;
                    break;
                }
            targetMenu->insertAction(before, item);
            merged.append({item, owner});
        }
    }
}

void UnmergeMenus(QMenuBar* Target, QMenuBar* Source) {
    if (!Target || !Source) return;
    QWidget* owner = OwnerWindow(Source);
    for (QAction* top : Source->actions()) {
        if (!top->menu()) continue;
        QMenu* targetMenu = FindTopMenu(Target, StripAccessKeys(top->text()));
        if (!targetMenu || !gMerged.contains(targetMenu)) continue;
        auto& merged = gMerged[targetMenu];
        // The loop walks backwards so that removeAt keeps the remaining indices valid. Entries
        // whose source window has been destroyed are removed along with those from the source's
        // own window.
        for (qsizetype i = merged.size() - 1; i >= 0; --i) {
            if (merged[i].SourceWindow != owner && merged[i].SourceWindow) continue;
            if (merged[i].Action) targetMenu->removeAction(merged[i].Action);
            merged.removeAt(i);
        }
    }
}
