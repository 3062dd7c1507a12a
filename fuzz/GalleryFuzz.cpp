// A gallery file from a fuzzer, read on the gallery's loader thread as the
// designer reads one: no crash; a file read only in part (it does not parse,
// or the read stopped) is never written, even after a change; a file read
// completely saves a file that reads back to the same objects under the same
// GUIDs. Only a damaged file (one that holds a GUID twice) may need saving
// right after a complete load, as the loader gave the objects GUIDs of their
// own; what it saves reads back as the loader left it, with nothing left to
// mend.
#include "FuzzSupport.h"
#include "designer/galleries/ImageGallery.h"
#include "model/Exceptions.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <functional>
#include <pugixml.hpp>

using namespace fuzzsupport;

namespace {

QList<int> Counts(TGallery& Gallery) {
    return {Gallery.ImageCount(),    Gallery.GraphicArrayCount(), Gallery.PageItemImageCount(),
            Gallery.ButtonCount(),   Gallery.GroupCount(),        Gallery.VolumeCtrlCount(),
            Gallery.SoundCount(),    Gallery.LinkedObjectCount()};
}

// The GUID of every object, list by list.
QList<QUuid> GUIDs(TGallery& Gallery) {
    QList<QUuid> guids;
    const auto add = [&](int Count, const auto& Object) {
        for (int i = 0; i < Count; ++i)
            guids << Object(i)->GetGUID();
    };
    add(Gallery.ImageCount(), [&](int i) { return Gallery.Images(i); });
    add(Gallery.GraphicArrayCount(), [&](int i) { return Gallery.GraphicArrays(i); });
    add(Gallery.PageItemImageCount(), [&](int i) { return Gallery.PageItemImages(i); });
    add(Gallery.ButtonCount(), [&](int i) { return Gallery.Buttons(i); });
    add(Gallery.GroupCount(), [&](int i) { return Gallery.Groups(i); });
    add(Gallery.VolumeCtrlCount(), [&](int i) { return Gallery.VolumeCtrls(i); });
    add(Gallery.SoundCount(), [&](int i) { return Gallery.Sounds(i); });
    add(Gallery.LinkedObjectCount(), [&](int i) { return Gallery.LinkedObjects(i); });
    return guids;
}

bool HasSharedGUID(const QList<QUuid>& GUIDs) {
    return QSet<QUuid>(GUIDs.begin(), GUIDs.end()).size() != GUIDs.size();
}

// Whether the file's text (attribute values and texts, as the XML reader
// gives them) holds one GUID twice: the objects it names, and anything else
// written as a GUID (references, class GUIDs), so a file that may share one
// object's GUID is never taken for an undamaged one.
bool FileHoldsAGUIDTwice(const QByteArray& Bytes) {
    pugi::xml_document document;
    if (!document.load_buffer(Bytes.constData(), size_t(Bytes.size()))) return false;
    static const QRegularExpression guid(
        QStringLiteral("\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}"));
    QSet<QString> seen;
    bool twice = false;
    const auto scan = [&](const char* text) {
        auto it = guid.globalMatch(QString::fromUtf8(text));
        while (it.hasNext()) {
            const QString g = it.next().captured().toUpper();
            if (seen.contains(g)) twice = true;
            seen.insert(g);
        }
    };
    struct TWalker : pugi::xml_tree_walker {
        std::function<void(const char*)> Scan;
        bool for_each(pugi::xml_node& node) override {
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                Scan(a.value());
            if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) Scan(node.value());
            return true;
        }
    } walker;
    walker.Scan = scan;
    document.traverse(walker);
    return twice;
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
    QList<QUuid> guids;
    bool readOnly = false;
    bool saved = false;
    {
        TGallery gallery(path);
        counts = Counts(gallery);
        guids = GUIDs(gallery);
        readOnly = gallery.IsReadOnly();
        if (gallery.NeedsSaving() && readOnly) Fail("a gallery read only in part needs saving");
        if (gallery.NeedsSaving() && !FileHoldsAGUIDTwice(bytes))
            Fail("an undamaged gallery needs saving right after its load");
        if (!readOnly && HasSharedGUID(guids)) Fail("a gallery holds two objects under one GUID after its load");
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
        if (GUIDs(again) != guids) Fail("a saved gallery reads back under other GUIDs");
        if (again.NeedsSaving()) Fail("a saved gallery needs saving again right after its load");
        again.Close();
    }
    // The boxes of the loads (read errors, missing plug-ins) are shown here.
    QCoreApplication::processEvents();
    return 0;
}
