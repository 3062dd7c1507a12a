// A gallery file from a fuzzer, read on the gallery's loader thread as the
// designer reads one: no crash; a file read only in part (it does not parse,
// or the read stopped) is never written, even after a change; a file read
// completely saves a file that reads back to the same objects.
#include "FuzzSupport.h"
#include "designer/galleries/ImageGallery.h"
#include "model/Exceptions.h"

using namespace fuzzsupport;

namespace {

QList<int> Counts(TGallery& Gallery) {
    return {Gallery.ImageCount(),    Gallery.GraphicArrayCount(), Gallery.PageItemImageCount(),
            Gallery.ButtonCount(),   Gallery.GroupCount(),        Gallery.VolumeCtrlCount(),
            Gallery.SoundCount(),    Gallery.LinkedObjectCount()};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Path("input.gallery");
    const QByteArray bytes = Bytes(data, size);
    WriteFile(path, bytes);
    QList<int> counts;
    bool readOnly = false;
    bool saved = false;
    {
        TGallery gallery(path);
        counts = Counts(gallery);
        readOnly = gallery.IsReadOnly();
        if (gallery.NeedsSaving()) Fail("a gallery needs saving right after its load");
        try {
            gallery.Save(); // unchanged: the same objects again
            gallery.Close();
            saved = !readOnly;
        } catch (const ETavexError&) {
            if (ReadFile(path) != bytes) Fail("a failed save changed the file");
        }
    }
    if (readOnly && ReadFile(path) != bytes) Fail("a gallery read only in part replaced its file");
    if (saved) {
        TGallery again(path);
        if (again.IsReadOnly()) Fail("a saved gallery does not read back completely");
        if (Counts(again) != counts) Fail("a saved gallery reads back to other objects");
        again.Close();
    }
    // The boxes of the loads (read errors, missing plug-ins) are shown here.
    QCoreApplication::processEvents();
    return 0;
}
