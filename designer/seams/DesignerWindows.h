#pragma once
// Designer windows by configuration class. The editor units register the
// window of their class; a class without a window yet gets a bare designer
// window that owns a document of the class and offers IKeypadDesigner, so
// the shell works with every registered configuration class. GUI thread.
#include "model/KeypadDevice.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace zdm {

// Makes the designer window of a class; `owner` is the main window. The
// window supports IKeypadDesigner and creates its own document.
using TDesignerWindowFactory = std::function<QWidget*(QWidget* owner)>;

void RegisterDesignerWindowClass(TKeypadDeviceClass keypadClass, TDesignerWindowFactory factory);
// Tests only: forgets a registration.
void UnregisterDesignerWindowClass(TKeypadDeviceClass keypadClass);
// The registered window, else a bare one; nil for a nil class.
QWidget* CreateDesignerWindow(TKeypadDeviceClass keypadClass, QWidget* owner);

// Stand-in designer: a plain window over a document of its class.
class TfrmBareDesigner : public QWidget, public IKeypadDesigner {
    Q_OBJECT
    Q_INTERFACES(IKeypadDesigner)
public:
    TfrmBareDesigner(TKeypadDeviceClass keypadClass, QWidget* owner);
    ~TfrmBareDesigner() override;

    TKeypadDevice* GetKeypad() override { return mKeypad.get(); }
    TZDMObject* GetSelectedObject() override { return nullptr; }
    void SelectObject(TZDMObject*) override {}
    void NewDesignerWindow() override {}
    QWidget* GetForm() override { return this; }
    void AddObjectToDesigner(TZDMObject*) override {}
    bool CanAddCommand(TCommandObject*) override { return false; }

private:
    TKeypadDeviceClass mClass;
    std::unique_ptr<TKeypadDevice> mKeypad;
};

} // namespace zdm
