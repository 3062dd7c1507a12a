#pragma once
// TPageItemExtenderProperties: the base of the dockable tool windows that
// edit the extender a button gets from an applet on its page. A window class
// names its extender class with Q_CLASSINFO("ExtenderClass", "{GUID}"), so
// that the panel package can give buttons their extender without creating
// a window (ExtenderClassOfPropertiesClass). GUI thread.
#include "model/ZDMObject.h"

#include <QDockWidget>
#include <QPointer>

class TTouchPanelPageItem;
class TTouchPanelPageItemExtender;

class TPageItemExtenderProperties : public QDockWidget {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPageItemExtenderProperties(QWidget* Parent = nullptr);

    void SetPageItem(TTouchPanelPageItem* Item);
    TTouchPanelPageItem* GetPageItem() const { return mPageItem; }
    // The extender of the page item shown, or none.
    TTouchPanelPageItemExtender* GetExtender() const;
    // Fills the window from the extender; descendants show their values.
    virtual void UpdateProperties() {}
    // The extender class the window edits: by default the one its class
    // information names.
    virtual TZDMObjectClass GetExtenderClass() const;

private:
    QPointer<TTouchPanelPageItem> mPageItem;
};
