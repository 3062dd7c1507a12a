// A command library file from a fuzzer: opening it never crashes, every
// command it accepted can be created, a library that failed to load is never
// written back over its file, and another open library is not touched.
#include "FuzzSupport.h"
#include "model/CommandObjects.h"
#include "model/Exceptions.h"
#include "model/IRDatabase.h"

#include <memory>

using namespace fuzzsupport;

namespace {
TIRDB* gOther = nullptr;
QByteArray gOtherFile;
int gOtherMakes = 0;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    gOtherFile = "<?xml version='1.0'?>\r\n<ir_database><make name=\"Other\"><model name=\"M\">"
                 "<rs232_command name=\"On\"><data>41</data></rs232_command></model></make></ir_database>\r\n";
    WriteFile(Path("Other.zdmdb"), gOtherFile);
    gOther = new TIRDB(Path("Other.zdmdb"), false);
    gOtherMakes = gOther->GetMakeCount();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file = Bytes(data, size);
    const QString path = Path("Input.zdmdb");
    WriteFile(path, file);
    bool failed = false;
    try {
        TIRDB db(path, false);
        failed = db.LoadFailed();
        for (int m = 0; m < db.GetMakeCount(); ++m)
            for (int i = 0; i < db.GetMake(m)->GetModelCount(); ++i) {
                TModel* model = db.GetMake(m)->GetModel(i);
                for (int c = 0; c < model->GetCommandCount(); ++c)
                    if (!model->GetCommand(c)) Fail("an accepted command was not created");
            }
    } catch (const ETavexError&) {
        failed = true;
    }
    if (failed && ReadFile(path) != file) Fail("a library that failed to load was written back");
    if (gOther->GetMakeCount() != gOtherMakes || gOther->NeedsSaving() || ReadFile(Path("Other.zdmdb")) != gOtherFile)
        Fail("another open library changed");
    return 0;
}
