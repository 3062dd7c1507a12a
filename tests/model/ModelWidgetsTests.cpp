// Widget helpers of the model: drag objects and list-item accessors.
#include "model/widgets/ZDMDrag.h"
#include "model/widgets/ZDMWidgets.h"
#include "tests/model/ExampleModelClass.h"

#include <QListWidget>
#include <gtest/gtest.h>

TEST(ModelWidgets, DragObjectsCarryAndFreeModelObjects) {
    QWidget source;
    auto* lamp = new TLamp;
    QPointer<TLamp> watch(lamp);
    {
        TZDMDragObject drag(&source);
        EXPECT_EQ(drag.Control(), &source);
        EXPECT_TRUE(drag.hasFormat(ZDMDragMimeType));
        drag.SetZDMObject(lamp);
        drag.SetOwnsObject(true);
    }
    EXPECT_TRUE(watch.isNull());

    TZDMDragList list(&source, true);
    EXPECT_EQ(list.GetDragCursor(true, 0, 0), crDrag);
    list.ZDMObjects()->Add(new TLamp);
    list.ZDMObjects()->Add(new TLamp);
    EXPECT_EQ(list.GetDragCursor(true, 0, 0), crMultiDrag);
    EXPECT_EQ(list.GetDragCursor(false, 0, 0), crNoDrop);
    const QMimeData* asMime = &list;
    EXPECT_TRUE(qobject_cast<const TZDMDragList*>(asMime));
}

TEST(ModelWidgets, ListItemAccessors) {
    QListWidget view;
    auto* item = new QListWidgetItem(QStringLiteral("x"), &view);
    EXPECT_EQ(GetZDMObjectFromListItem(item), nullptr);
    EXPECT_EQ(GetGroupID(item), -1);
    EXPECT_EQ(GetGroupID(nullptr), -1);
    TLamp lamp;
    SetListItemZDMObject(item, &lamp);
    EXPECT_EQ(GetZDMObjectFromListItem(item), &lamp);
    item->setData(ZDMObjectRole, 5);
    EXPECT_EQ(GetZDMObjectFromListItem(item), nullptr);
    item->setData(ZDMGroupRole, 3);
    EXPECT_EQ(GetGroupID(item), 3);
    EXPECT_EQ(ColorDialog, nullptr);
}
