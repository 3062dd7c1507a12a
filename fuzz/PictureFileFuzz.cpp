// A picture file from a fuzzer, loaded into a panel image as "Load new
// image..." and the image properties load one: no crash; a file that does
// not load raises EInvalidGraphic and leaves the image as it was; one that
// loads gives a picture with a size, its download block and a rendering.
// The first byte picks the file's extension (BMP, PNG, JPEG, GIF, none).
#include "FuzzSupport.h"
#include "model/Exceptions.h"
#include "panelkit/PanelGraphics.h"
#include "panelkit/PanelKit.h"
#include "panelkit/TouchPanel.h"

using namespace fuzzsupport;

namespace {

const char* const Extensions[] = {".bmp", ".png", ".jpeg", ".gif", ""};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    RegisterPanelKitClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QString path = Path("input") + QString::fromLatin1(Extensions[data[0] % 5]);
    WriteFile(path, Bytes(data + 1, size - 1));
    TPNC_2_8 panel(nullptr);
    TTouchPanelImage* image = panel.AddNewImage(nullptr, false);
    QImage before(3, 2, QImage::Format_RGB32);
    before.fill(qRgb(10, 20, 30));
    image->SetGraphic(before);
    try {
        image->LoadFromFile(path);
    } catch (const EInvalidGraphic&) {
        if (image->GetGraphic() != before) Fail("a picture that failed to load changed the image");
        return 0;
    }
    if (!image->HasPicture() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        Fail("a loaded picture has no size");
    // Panel pictures are display-sized: large ones only cost time here.
    if (qint64(image->GetWidth()) * image->GetHeight() > 1024 * 1024) return 0;
    if (image->Render().size() != QSize(image->GetWidth(), image->GetHeight())) Fail("the rendering has another size");
    const TBinData block = image->GetData();
    if (int(block.GetSize()) != image->GetSize()) Fail("the download block differs from its announced size");
    return 0;
}
