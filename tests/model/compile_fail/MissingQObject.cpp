// Must not compile: a model class with TAVEX_MODEL_OBJECT but without
// Q_OBJECT would register, clone and snapshot as its base class.
#include "model/ZDMObject.h"

class TWithoutQObject : public TZDMObject {
    TAVEX_MODEL_OBJECT(TWithoutQObject)

public:
    explicit TWithoutQObject(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
};

int main() {
    TWithoutQObject object;
    return object.GetClass() != nullptr ? 0 : 1;
}
