#include "designer/shell/DesignerWindows.h"

#include "designer/shell/ShellInterfaces.h"
#include "model/Exceptions.h"
#include "panelkit/TouchPanel.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace zdm {

namespace {

QHash<TKeypadDeviceClass, TDesignerWindowFactory>& Factories() {
    static QHash<TKeypadDeviceClass, TDesignerWindowFactory> factories;
    return factories;
}

TShellGalleriesFactory& GalleriesFactory() {
    static TShellGalleriesFactory factory;
    return factory;
}

} // namespace

void RegisterShellGalleries(TShellGalleriesFactory factory) { GalleriesFactory() = std::move(factory); }
const TShellGalleriesFactory& ShellGalleriesFactory() { return GalleriesFactory(); }

void RegisterDesignerWindowClass(TKeypadDeviceClass keypadClass, TDesignerWindowFactory factory) {
    if (keypadClass) Factories().insert(keypadClass, std::move(factory));
}

void UnregisterDesignerWindowClass(TKeypadDeviceClass keypadClass) { Factories().remove(keypadClass); }

QWidget* CreateDesignerWindow(TKeypadDeviceClass keypadClass, QWidget* owner) {
    if (!keypadClass) return nullptr;
    const auto it = Factories().constFind(keypadClass);
    if (it != Factories().constEnd() && *it) return (*it)(owner);
    return new TfrmBareDesigner(keypadClass, owner);
}

TfrmBareDesigner::TfrmBareDesigner(TKeypadDeviceClass keypadClass, QWidget* owner)
    : QWidget(owner), mClass(keypadClass) {
    setObjectName(QStringLiteral("frmBareDesigner"));
    std::unique_ptr<TZDMObject> object(keypadClass->Create(nullptr));
    auto* keypad = qobject_cast<TKeypadDevice*>(object.get());
    if (!keypad) throw EConvertError(keypadClass->GetClassName() + QStringLiteral(" is no configuration class"));
    object.release();
    mKeypad.reset(keypad);
    auto* layout = new QVBoxLayout(this);
    // Panel documents by their device name.
    const QString deviceName = keypadClass->InheritsFrom(TTouchPanel::StaticClass())
                                   ? TTouchPanel::GetDeviceName(keypadClass)
                                   : QString();
    auto* label = new QLabel(deviceName.isEmpty() ? keypadClass->GetClassName() : deviceName, this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

TfrmBareDesigner::~TfrmBareDesigner() = default;

} // namespace zdm
