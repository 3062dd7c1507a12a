/*
 * Holds the shown page item in a QPointer, so a deleted item reads as null and GetExtender then
 * returns null. SetPageItem stores the item and calls the virtual UpdateProperties. The extender
 * class is looked up from the window's own meta-object.
 */
#include "panelkit/widgets/PageItemExtenderProperties.h"

#include "panelkit/TouchPanelPage.h"

TPageItemExtenderProperties::TPageItemExtenderProperties(QWidget* Parent) : QDockWidget(Parent) {
    setObjectName(QStringLiteral("PageItemExtenderProperties"));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
}

void TPageItemExtenderProperties::SetPageItem(TTouchPanelPageItem* Item) {
    mPageItem = Item;
    UpdateProperties();
}

TTouchPanelPageItemExtender* TPageItemExtenderProperties::GetExtender() const {
    return mPageItem ? mPageItem->GetExtender() : nullptr;
}

TZDMObjectClass TPageItemExtenderProperties::GetExtenderClass() const {
    return ExtenderClassOfPropertiesClass(metaObject());
}
