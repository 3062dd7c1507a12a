#pragma once
// The main window's services to a designer window, as the designer tests
// see them: a menu bar for the docked window's menus, a floating designer
// simply shown, and the image and memory updates counted.
#include "designer/seams/ShellInterfaces.h"

#include <QList>
#include <QMenuBar>
#include <QWidget>

class TDesignerTestHost : public QWidget, public IDesignerHost {
    Q_OBJECT
    Q_INTERFACES(IDesignerHost)
public:
    void ProjectImagesUpdate() override { ++ImagesUpdates; }
    void ShowMemoryUsage(int Percent) override { Memory << Percent; }
    IKeypadDesigner* CurrentDesigner() const override { return Current; }
    QMenuBar* DesignerMenuBar() override { return &Bar; }
    void ShowFloatingDesigner(QWidget* Form) override { Form->show(); }
    QAction* DesignerAction(QWidget*, const char*) override { return nullptr; }

    int ImagesUpdates = 0;
    QList<int> Memory;
    IKeypadDesigner* Current = nullptr;
    QMenuBar Bar;
};
