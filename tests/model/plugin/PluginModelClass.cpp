// A small plug-in for the load test: a model class of its own, registered in
// the run-time's class registry when the library is loaded (as a package
// registers its classes at initialisation), and entry points that report what
// the plug-in sees of the run-time's process-wide slots.
#include "model/ZDMGlobal.h"
#include "platform/MessageBox.h"

class TPluginLamp : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{7D3E9A41-2B6C-4F1E-8A0D-5C4B3A291807}")
    TAVEX_MODEL_OBJECT(TPluginLamp)
    Q_PROPERTY(int Level READ GetLevel WRITE SetLevel)

public:
    explicit TPluginLamp(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
    int GetLevel() const { return mLevel; }
    void SetLevel(int Value) {
        if (Value == mLevel) return;
        Updating("Level");
        mLevel = Value;
        Updated();
    }

private:
    int mLevel = 0;
};

namespace {
[[maybe_unused]] const bool gRegistered = (RegisterZDMObjectClass<TPluginLamp>(), true);
}

// Registers the class again after a test reset the registry: the library stays
// mapped once loaded, so loading it again does not run its registration.
extern "C" Q_DECL_EXPORT void TavexTestPluginRegisterAgain() { RegisterZDMObjectClass<TPluginLamp>(); }

// The registry as the plug-in sees it.
extern "C" Q_DECL_EXPORT const void* TavexTestPluginRegistry() { return GetRegisteredZDMClasses(); }

// A question asked from the plug-in: answered by whatever answerer the host installed.
extern "C" Q_DECL_EXPORT unsigned TavexTestPluginAsk() {
    return platform::ShowMessageBox(QStringLiteral("Replace the lamp?"), QStringLiteral("Plug-in"),
                                    platform::MsgIcon::Question, platform::MB_YESNO);
}

// The clipboard slot as the plug-in sees it.
extern "C" Q_DECL_EXPORT const void* TavexTestPluginClipboard() { return GetClipboardObject(); }

#include "PluginModelClass.moc"
