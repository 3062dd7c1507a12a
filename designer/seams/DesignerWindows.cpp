/*
 * Holds the process-wide registries of the designer shell: designer window factories keyed by
 * configuration class, the galleries factory, the shared-form factories and the forms they made,
 * the graphic array editor and the clip polygon editor source. Each registry is a function-local
 * static, so it exists on first use whatever order the units register in. CreateDesignerWindow
 * uses the registered factory when there is one. Otherwise it falls back to TfrmBareDesigner,
 * which creates a document of the class and shows its device name or class name.
 */
#include "designer/seams/DesignerWindows.h"

#include "designer/seams/ShellInterfaces.h"
#include "model/Exceptions.h"
#include "panelkit/TouchPanel.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QLabel>
#include <QVBoxLayout>
#include <vector>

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

namespace {
std::vector<TSharedFormFactory>& SharedFormFactories() {
    static std::vector<TSharedFormFactory> factories;
    return factories;
}
// QPointer entries become null when their form is destroyed, so FindSharedForm skips them and
// never reaches a deleted widget.
QList<QPointer<QWidget>>& SharedForms() {
    static QList<QPointer<QWidget>> forms;
    return forms;
}
} // namespace

void RegisterSharedForm(TSharedFormFactory factory) { SharedFormFactories().push_back(std::move(factory)); }

QWidget* FindSharedForm(const QString& objectName) {
    for (const QPointer<QWidget>& form : SharedForms())
        if (form && form->objectName() == objectName) return form;
    return nullptr;
}

// A factory that returns null adds nothing, and FindSharedForm then returns null for that form's
// name.
void CreateSharedForms(QWidget* owner) {
    // The shared dialogs of the designer windows, in their order.
    for (const TSharedFormFactory& factory : SharedFormFactories())
        if (QWidget* form = factory(owner)) SharedForms() << form;
}

namespace {
TGraphicArrayEditor& ArrayEditor() {
    static TGraphicArrayEditor editor;
    return editor;
}
} // namespace

void RegisterGraphicArrayEditor(TGraphicArrayEditor editor) { ArrayEditor() = std::move(editor); }
const TGraphicArrayEditor& GraphicArrayEditor() { return ArrayEditor(); }

namespace {
std::function<TClipPolygonEditor()>& ClipPolygonEditorSource() {
    static std::function<TClipPolygonEditor()> source;
    return source;
}
} // namespace

void RegisterClipPolygonEditor(std::function<TClipPolygonEditor()> source) {
    ClipPolygonEditorSource() = std::move(source);
}
TClipPolygonEditor ClipPolygonEditor() {
    // With no source registered the result is an empty function, which callers read as no dialog
    // being available.
    return ClipPolygonEditorSource() ? ClipPolygonEditorSource()() : TClipPolygonEditor();
}

void RegisterDesignerWindowClass(TKeypadDeviceClass keypadClass, TDesignerWindowFactory factory) {
    // A null class is ignored; registering a class again replaces its factory, because
    // QHash::insert overwrites.
    if (keypadClass) Factories().insert(keypadClass, std::move(factory));
}

void UnregisterDesignerWindowClass(TKeypadDeviceClass keypadClass) { Factories().remove(keypadClass); }

QWidget* CreateDesignerWindow(TKeypadDeviceClass keypadClass, QWidget* owner) {
    if (!keypadClass) return nullptr;
    const auto it = Factories().constFind(keypadClass);
    // A registered but empty factory also falls through to the bare designer.
    if (it != Factories().constEnd() && *it) return (*it)(owner);
    return new TfrmBareDesigner(keypadClass, owner);
}

TfrmBareDesigner::TfrmBareDesigner(TKeypadDeviceClass keypadClass, QWidget* owner)
    : QWidget(owner), mClass(keypadClass) {
    setObjectName(QStringLiteral("frmBareDesigner"));
    // The created object stays in the unique_ptr until the cast succeeds, so an object of a
    // non-keypad class is deleted when the exception is thrown.
    std::unique_ptr<TZDMObject> object(keypadClass->Create(nullptr));
    auto* keypad = qobject_cast<TKeypadDevice*>(object.get());
    if (!keypad) throw EConvertError(keypadClass->GetClassName() + QStringLiteral(" is no configuration class"));
    // Ownership moves from object to mKeypad; releasing first keeps the object from being deleted
    // twice.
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
