// The designer's own files against bare pugixml parsing and saving of the
// same file, measured in one run:
// - a gallery of 20,000 objects (8,000 pictures, 4,000 text pictures, 4,000
//   button pictures and the 4,000 buttons that show them): opening it (read
//   on the gallery's loader thread, references resolved) and saving it;
// - a colour touch-keypad configuration of 5,000 objects on 100 pages
//   (4,000 buttons, 500 pictures, 300 macros, 100 IR codes): opening it as
//   the main window does (parse, then the document's checked load), saving
//   it, and building the download block of every object as an upload does.
// Goal of each: at most 3 × the bare parse (open, blocks) or save (save).
// Beside them, a paste into a colour-keypad configuration of 5,000 pictures
// (read from its file) of a picture that stands for others (a copy of a
// copy, each made where another class held its source's GUID) against the
// paste of a plain picture, both onto a page as the designer pastes them:
// goal at most 2 (the lookup of the object a paste brings costs what a
// plain paste's does); the same for the gallery's import, for information,
// and for the import of that picture read from its file into a gallery of
// 20,000 objects: goal at most 2 on every import after the first.
// BENCH_SCALE_DOWN=n divides the object counts by n (for profiling under
// callgrind); the goals are for the default sizes.
// Both saves replace their file safely (a temporary file, synced and renamed
// over the target); the bare save only prints, so a save ratio also carries
// the sync, printed for information against a bare save that syncs too.
#include "bench/BareSave.h"
#include "bench/RatioReporter.h"
#include "designer/galleries/ImageGallery.h"
#include "model/IRStream.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/Memory.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <pugixml.hpp>

namespace {

QString gGalleryFile, gGalleryScratch;
QString gPanelFile, gPanelScratch;

// A small picture of its own colours for each index.
QImage Picture(int Index, int Size) {
    QImage image(Size, Size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(Index * 37 % 360, 160 + Index % 90, 120 + Index % 130));
    QPainter p(&image);
    p.setPen(QColor::fromHsv(Index * 11 % 360, 255, 255));
    p.drawLine(0, Index % Size, Size - 1, Size - 1 - Index % Size);
    p.drawEllipse(QRect(Size / 4, Size / 4, Size / 2, Size / 2));
    return image;
}

// ---- the gallery ----

// Each count may be divided by BENCH_SCALE_DOWN (an integer, for profiling
// with a smaller file); the default sizes are the measured ones.
int ScaledDown(int Count) {
    const int divisor = qEnvironmentVariableIntValue("BENCH_SCALE_DOWN");
    return divisor > 1 ? std::max(1, Count / divisor) : Count;
}

const int GalleryPictures = ScaledDown(8000);
const int GalleryTextPictures = ScaledDown(4000);
const int GalleryButtons = ScaledDown(4000); // each with a button picture of its own

void BuildGallery(const QString& FileName) {
    TUndoSuspension building;
    TGallery gallery(FileName);
    gallery.CheckLoaded(); // no file yet: an empty gallery
    for (int i = 0; i < GalleryPictures; ++i) {
        TTouchPanelImage* image = gallery.AddNewImage(nullptr, false);
        image->SetName(QStringLiteral("Picture %1").arg(i));
        image->SetGraphic(Picture(i, 24), gcPNG);
    }
    for (int i = 0; i < GalleryTextPictures; ++i) {
        TTouchPanelTextImage* text = gallery.AddNewTextImage(false);
        text->SetName(QStringLiteral("Caption %1").arg(i));
        text->SetText(QStringLiteral("Zone %1").arg(i % 96));
        text->SetFontColour(TColor(0x00FFFFFF - i));
    }
    for (int i = 0; i < GalleryButtons; ++i) {
        TTouchPanelImage* face = gallery.AddNewImage(nullptr, true);
        face->SetName(QStringLiteral("Face %1").arg(i));
        face->SetGraphic(Picture(i + GalleryPictures, 32), gcPNG);
        TTouchPanelButton* button = gallery.AddNewButton(nullptr);
        button->SetName(QStringLiteral("Button %1").arg(i));
        button->SetBounds(QRect(0, 0, 32, 32));
        button->SetImageReference(0, face);
        button->SetTextColour(TColor(i));
    }
    gallery.Save();
}

// Opening: the gallery reads its file on its loader thread and the caller
// waits for it, as the first use of a gallery does. Closing is not opening:
// the gallery's destruction is not timed. Nanoseconds.
int64_t GalleryOpenNs(benchmark::State& state) {
    auto gallery = std::make_unique<TGallery>(gGalleryFile);
    const int64_t ns = TimeNs([&] { gallery->CheckLoaded(); });
    if (gallery->ButtonCount() != GalleryButtons || gallery->IsReadOnly()) state.SkipWithError("gallery not read");
    return ns;
}

void BM_GalleryOpen(benchmark::State& state) {
    TimeIterations(state, [&] { return GalleryOpenNs(state); });
}

void BM_GallerySave(benchmark::State& state) {
    TGallery gallery(gGalleryScratch);
    gallery.CheckLoaded();
    if (gallery.ImageCount() != GalleryPictures + GalleryTextPictures) state.SkipWithError("gallery not read");
    for (auto _ : state)
        gallery.Save();
}

// ---- the colour keypad configuration ----

const int PanelPages = ScaledDown(100);
constexpr int ButtonsPerPage = 40;
const int PanelPictures = ScaledDown(500);
const int PanelMacros = ScaledDown(300);
const int PanelIRCodes = ScaledDown(100);

const char* const IRCode =
    "0000 006D 0000 0022 0157 00AC 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 "
    "0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 "
    "0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 "
    "0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0689";

void BuildPanel(const QString& FileName) {
    TUndoSuspension building;
    TPNC_2_8 panel;
    panel.Init(); // settings and a home page
    QList<TTouchPanelImage*> pictures;
    for (int i = 0; i < PanelPictures; ++i) {
        TTouchPanelImage* image = panel.AddNewImage();
        image->SetName(QStringLiteral("Picture %1").arg(i));
        image->SetGraphic(Picture(i, 32), gcPNG);
        pictures << image;
    }
    QList<TTouchPanelCommandWrapper*> codes;
    for (int i = 0; i < PanelIRCodes; ++i) {
        TIRStream stream;
        stream.SetName(QStringLiteral("IR %1").arg(i));
        stream.SetHexCode(QString::fromLatin1(IRCode));
        stream.AssignNewGUID();
        codes << panel.AddNewIRStream(&stream);
    }
    QList<TTouchPanelMacro*> macros;
    for (int i = 0; i < PanelMacros; ++i) {
        TTouchPanelMacro* macro = panel.AddNewMacro();
        macro->SetName(QStringLiteral("Macro %1").arg(i));
        macro->AddNewMacroCommand(codes[i % PanelIRCodes], -1, -1);
        macro->AddNewMacroCommand(codes[(i * 7 + 3) % PanelIRCodes], -1, -1);
        macros << macro;
    }
    for (int p = 0; p < PanelPages; ++p) {
        auto* page =
            qobject_cast<TTouchPanelPage*>(p < panel.GetPageCount() ? panel.GetPage(p) : panel.AddNewPage());
        page->SetName(QStringLiteral("Page %1").arg(p));
        for (int b = 0; b < ButtonsPerPage; ++b) {
            const int n = p * ButtonsPerPage + b;
            TTouchPanelButton* button = page->AddNewButton();
            button->SetName(QStringLiteral("Button %1").arg(n));
            button->SetBounds(QRect((b % 8) * 40, (b / 8) * 48, 38, 46));
            button->SetImageReference(0, pictures[n % PanelPictures]);
            button->SetImageReference(2, pictures[(n + 1) % PanelPictures]);
            button->SetObjectReference(ort_ShortPress, macros[n % PanelMacros]);
        }
    }
    panel.SetNameField(FileName);
    if (!panel.FileSave()) std::fprintf(stderr, "the configuration was not saved\n");
}

int StoredObjectCount(const TTouchPanel& Panel) {
    int count = 0;
    Panel.ForEachStoredObject([&](TTouchPanelStoredObject*) { ++count; });
    return count;
}

// Opening as the main window does: the file parsed (its nesting checked),
// then loaded into the designer's new document (which reads it into a fresh
// document and takes that one's content over only when the whole file has
// loaded, so that a file that does not load leaves the open one as it was).
// The document is made beforehand; its making and destruction are not timed.
// Nanoseconds.
int64_t PanelOpenNs(benchmark::State& state) {
    auto panel = std::make_unique<TPNC_2_8>();
    panel->Init();
    const int64_t ns = TimeNs([&] {
        pugi::xml_document document;
        if (!LoadXMLDocument(document, gPanelFile).Ok) state.SkipWithError("file not parsed");
        panel->FileLoad(document, gPanelFile, true);
    });
    if (panel->GetPageCount() != PanelPages) state.SkipWithError("pages missing");
    return ns;
}

void BM_PanelOpen(benchmark::State& state) {
    TimeIterations(state, [&] { return PanelOpenNs(state); });
}

// Reads FileName into Panel as the main window does.
void LoadPanel(TPNC_2_8& Panel, const QString& FileName) {
    pugi::xml_document document;
    LoadXMLDocument(document, FileName);
    Panel.FileLoad(document, FileName);
}

void BM_PanelSave(benchmark::State& state) {
    TPNC_2_8 panel;
    LoadPanel(panel, gPanelScratch);
    for (auto _ : state)
        if (!panel.FileSave()) state.SkipWithError("not saved");
}

// The blocks an upload sends: the memory check, then every stored object's
// block through its class's loader, with its ID, type, name and GUIDs.
void BuildBlocks(benchmark::State& state, TTouchPanel& panel, int expected) {
    if (panel.GetMemoryUsage() > 100) state.SkipWithError("does not fit the panel");
    struct TBlock {
        uint16_t ID;
        uint8_t Type;
        QByteArray Bytes;
        QString Name;
        QUuid ClassGUID, ObjectGUID;
    };
    QList<TBlock> blocks;
    panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        blocks.append({o->GetObjectID(), o->GetObjectTypeID(), o->GetObjectHardwareLoader()->GetData(o).Bytes(),
                       o->GetName(), o->GetClassGUID(), o->GetGUID()});
    });
    if (blocks.size() != expected) state.SkipWithError("blocks missing");
    benchmark::DoNotOptimize(blocks.data());
}

void BM_PanelBlocks(benchmark::State& state) {
    TPNC_2_8 panel;
    LoadPanel(panel, gPanelFile);
    const int expected = StoredObjectCount(panel);
    for (auto _ : state)
        BuildBlocks(state, panel, expected);
}

// ---- pastes ----

QString gPasteFile;
const int PastePictures = ScaledDown(5000);

void BuildPasteTarget(const QString& FileName) {
    TUndoSuspension building;
    TPNC_2_8 panel;
    panel.Init(); // settings and a home page
    for (int i = 0; i < PastePictures; ++i) {
        TTouchPanelImage* image = panel.AddNewImage();
        image->SetName(QStringLiteral("Picture %1").arg(i));
        image->SetGraphic(Picture(i, 16), gcPNG);
    }
    panel.SetNameField(FileName);
    if (!panel.FileSave()) std::fprintf(stderr, "the paste target was not saved\n");
}

// The pictures pasted: a plain one of a configuration of its own, and a
// copy of a copy of another one, made through two configurations that each
// hold a sound under the GUID of the picture pasted into it (so each copy
// took a GUID derived from its source's and stands for it, and for what its
// source stands for); and that copy of a copy as its configuration's file
// gives it back, knowing only its own GUID (from which a lookup cannot tell
// the GUIDs it derives from).
struct TPasteSources {
    std::unique_ptr<TPNC_2_8> Source;
    std::unique_ptr<TPNC_2_8> Between[2];
    std::unique_ptr<TPNC_2_8> Read;
    TTouchPanelImage* Plain = nullptr;
    TTouchPanelImage* CopyOfCopy = nullptr;
    TTouchPanelImage* ReadFromFile = nullptr;

    TPasteSources() {
        TUndoSuspension building;
        Source = std::make_unique<TPNC_2_8>();
        Source->Init();
        Plain = Source->AddNewImage();
        Plain->SetName(QStringLiteral("Plain"));
        Plain->SetGraphic(Picture(1, 16), gcPNG);
        TTouchPanelImage* picture = Source->AddNewImage();
        picture->SetName(QStringLiteral("Travelling"));
        picture->SetGraphic(Picture(2, 16), gcPNG);
        for (auto& between : Between) {
            between = std::make_unique<TPNC_2_8>();
            between->Init();
            between->AddNewSound()->SetIdentity(picture->GetGUID(), 1);
            picture = qobject_cast<TTouchPanelImage*>(between->ImportObject(picture));
        }
        CopyOfCopy = picture;
        pugi::xml_document written, read;
        Between[1]->Save(NewXMLDocument(written, QStringLiteral("keypad_configuration")));
        ParseXMLDocument(read, XMLDocumentBytes(written));
        Read = std::make_unique<TPNC_2_8>();
        Read->FileLoad(read, QStringLiteral("Read.keycfg"));
        for (int i = 0; i < Read->GetImageCount(); ++i)
            if (Read->GetImage(i)->GetGUID() == CopyOfCopy->GetGUID()) ReadFromFile = Read->GetImage(i);
    }
    bool Ready() const {
        return CopyOfCopy && CopyOfCopy->CopiedFrom().size() == 2 && ReadFromFile &&
               ReadFromFile->CopiedFrom().isEmpty();
    }
};

// Reads the paste target as the main window does.
std::unique_ptr<TPNC_2_8> LoadPasteTarget() {
    auto panel = std::make_unique<TPNC_2_8>();
    pugi::xml_document document;
    LoadXMLDocument(document, gPasteFile);
    panel->FileLoad(document, gPasteFile);
    return panel;
}

// Picture copied and pasted onto the target's home page (a static image
// showing the target's copy of it); the paste is undone untimed (the copy
// and the item deleted). Nanoseconds of the paste.
int64_t PasteNs(benchmark::State& state, TTouchPanel& Target, TTouchPanelImage* Picture) {
    Picture->CopyToClipboard();
    auto* clip = qobject_cast<TTouchPanelObject*>(GetClipboardObject());
    auto* page = qobject_cast<TTouchPanelPage*>(Target.GetHomePage());
    if (!clip || !page) {
        state.SkipWithError("nothing to paste");
        return 0;
    }
    TTouchPanelPageItem* item = nullptr;
    const int64_t ns = TimeNs([&] { item = page->AddObject(clip); });
    auto* still = qobject_cast<TTouchPanelStaticImage*>(item);
    TTouchPanelImage* copy = still ? still->GetImage() : nullptr;
    if (!copy || copy->GetName() != Picture->GetName() || Target.GetImageCount() != PastePictures + 1)
        state.SkipWithError("not pasted");
    if (item) item->Delete();
    if (copy) copy->Delete();
    return ns;
}

void BM_PastePlain(benchmark::State& state) {
    TPasteSources sources;
    auto target = LoadPasteTarget();
    TimeIterations(state, [&] { return PasteNs(state, *target, sources.Plain); });
}

void BM_PasteStandingForOthers(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    auto target = LoadPasteTarget();
    TimeIterations(state, [&] { return PasteNs(state, *target, sources.CopyOfCopy); });
}

void BM_PastePaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    auto target = LoadPasteTarget();
    MeasurePairs(
        state, [&] { return PasteNs(state, *target, sources.Plain); },
        [&] { return PasteNs(state, *target, sources.CopyOfCopy); });
}

void BM_PasteReadFromFilePaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    auto target = LoadPasteTarget();
    MeasurePairs(
        state, [&] { return PasteNs(state, *target, sources.Plain); },
        [&] { return PasteNs(state, *target, sources.ReadFromFile); });
}

// The first paste after the configuration was opened, which also fills
// what the index of its objects does not hold yet (for a paste of a copy
// under a derived GUID: the GUIDs derived from every picture's).
int64_t FirstPasteNs(benchmark::State& state, TTouchPanelImage* Picture) {
    auto target = LoadPasteTarget();
    return PasteNs(state, *target, Picture);
}

void BM_FirstPastePlain(benchmark::State& state) {
    TPasteSources sources;
    TimeIterations(state, [&] { return FirstPasteNs(state, sources.Plain); });
}

void BM_FirstPasteStandingForOthers(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    TimeIterations(state, [&] { return FirstPasteNs(state, sources.CopyOfCopy); });
}

void BM_FirstPastePaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    const auto first = [&](TTouchPanelImage* Picture) { return FirstPasteNs(state, Picture); };
    MeasurePairs(
        state, [&] { return first(sources.Plain); }, [&] { return first(sources.CopyOfCopy); });
}

// For the copy read from a file, the first paste also derives the GUIDs of
// every picture of the target (kept for the pastes after it).
void BM_FirstPasteReadFromFilePaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    const auto first = [&](TTouchPanelImage* Picture) { return FirstPasteNs(state, Picture); };
    MeasurePairs(
        state, [&] { return first(sources.Plain); }, [&] { return first(sources.ReadFromFile); });
}

// The gallery's import of a picture (as a button dropped on it brings its
// pictures), undone untimed. Nanoseconds of the import.
int64_t GalleryImportNs(benchmark::State& state, TGallery& Gallery, TTouchPanelImage* Picture) {
    TTouchPanelObject* copy = nullptr;
    const int64_t ns = TimeNs([&] { copy = Gallery.ImportObject(Picture); });
    if (!copy || copy->GetName() != Picture->GetName()) state.SkipWithError("not imported");
    if (copy) copy->Delete();
    return ns;
}

void BM_GalleryImportPaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    TGallery gallery(gGalleryFile);
    gallery.CheckLoaded();
    MeasurePairs(
        state, [&] { return GalleryImportNs(state, gallery, sources.Plain); },
        [&] { return GalleryImportNs(state, gallery, sources.CopyOfCopy); });
}

// The same for that picture read from its file (it stands for a GUID
// derived from another's, whose origin it does not know): every import
// after the first into the open gallery, and the first into a gallery just
// opened (which also derives the GUIDs of the gallery's pictures).
void BM_GalleryImportReadFromFilePaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    TGallery gallery(gGalleryFile);
    gallery.CheckLoaded();
    MeasurePairs(
        state, [&] { return GalleryImportNs(state, gallery, sources.Plain); },
        [&] { return GalleryImportNs(state, gallery, sources.ReadFromFile); });
}

int64_t FirstGalleryImportNs(benchmark::State& state, TTouchPanelImage* Picture) {
    TGallery gallery(gGalleryFile);
    gallery.CheckLoaded();
    return GalleryImportNs(state, gallery, Picture);
}

void BM_FirstGalleryImportReadFromFilePaired(benchmark::State& state) {
    TPasteSources sources;
    if (!sources.Ready()) state.SkipWithError("the copy of a copy stands for nothing");
    MeasurePairs(
        state, [&] { return FirstGalleryImportNs(state, sources.Plain); },
        [&] { return FirstGalleryImportNs(state, sources.ReadFromFile); });
}

// ---- the references ----

// Reads and parses the file as the designer's loader does. Nanoseconds.
int64_t ParseNs(const QString& FileName) {
    return TimeNs([&] {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(LoadXMLDocument(doc, FileName).Ok);
    });
}

void BareParse(benchmark::State& state, const QString& FileName) {
    TimeIterations(state, [&] { return ParseNs(FileName); });
}

// Prints the already parsed document of the same file; with Sync, also
// syncs it to the disk as the safe save does.
void BareSave(benchmark::State& state, const QString& FileName, const QString& Scratch, bool Sync) {
    pugi::xml_document doc;
    LoadXMLDocument(doc, FileName);
    BareSaveLoop(state, doc, QFile::encodeName(Scratch), Sync);
}

// The gallery is read on a thread started for the load, so its reference
// parses on such a thread too: a new thread runs on whichever processor the
// system gives it, while the calling thread stays on one, and the processors
// of a shared machine can differ by half in speed. Nanoseconds.
int64_t GalleryParseNs() {
    return TimeNs([] {
        std::unique_ptr<QThread> thread(QThread::create([] {
            pugi::xml_document doc;
            benchmark::DoNotOptimize(LoadXMLDocument(doc, gGalleryFile).Ok);
        }));
        thread->start();
        thread->wait();
    });
}

void BM_GalleryBareParse(benchmark::State& state) {
    TimeIterations(state, GalleryParseNs);
}
void BM_GalleryBareSave(benchmark::State& state) {
    BareSave(state, gGalleryFile, gGalleryScratch, false);
}
void BM_GalleryBareSaveSynced(benchmark::State& state) {
    BareSave(state, gGalleryFile, gGalleryScratch, true);
}
void BM_PanelBareParse(benchmark::State& state) {
    BareParse(state, gPanelFile);
}
void BM_PanelBareSave(benchmark::State& state) {
    BareSave(state, gPanelFile, gPanelScratch, false);
}
void BM_PanelBareSaveSynced(benchmark::State& state) {
    BareSave(state, gPanelFile, gPanelScratch, true);
}

// ---- the goals' ratios, each side measured moments before the other ----

void BM_GalleryOpenPaired(benchmark::State& state) {
    MeasurePairs(state, GalleryParseNs, [&] { return GalleryOpenNs(state); });
}

void BM_PanelOpenPaired(benchmark::State& state) {
    MeasurePairs(state, [] { return ParseNs(gPanelFile); }, [&] { return PanelOpenNs(state); });
}

void BM_PanelBlocksPaired(benchmark::State& state) {
    TPNC_2_8 panel;
    LoadPanel(panel, gPanelFile);
    const int expected = StoredObjectCount(panel);
    MeasurePairs(state, [] { return ParseNs(gPanelFile); },
                 [&] { return TimeNs([&] { BuildBlocks(state, panel, expected); }); });
}

// The opens and parses time their own parts.
BENCHMARK(BM_GalleryOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_GalleryBareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_GallerySave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GalleryBareSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GalleryBareSaveSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelOpen)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_PanelBareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_PanelSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelBareSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelBareSaveSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelBlocks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GalleryOpenPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_PanelOpenPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelBlocksPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PastePlain)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_PasteStandingForOthers)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_PastePaired)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FirstPastePlain)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_FirstPasteStandingForOthers)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_FirstPastePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PasteReadFromFilePaired)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_FirstPasteReadFromFilePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GalleryImportPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GalleryImportReadFromFilePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FirstGalleryImportReadFromFilePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/xdg-config")).toUtf8());
    QApplication app(argc, argv);
    platform::SetSettingsRootForTests(dir.filePath(QStringLiteral("settings")));
    gGalleryFile = dir.filePath(QStringLiteral("Bench.gallery"));
    gGalleryScratch = dir.filePath(QStringLiteral("Scratch.gallery"));
    gPanelFile = dir.filePath(QStringLiteral("Bench.keycfg"));
    gPanelScratch = dir.filePath(QStringLiteral("Scratch.keycfg"));
    gPasteFile = dir.filePath(QStringLiteral("Pictures.keycfg"));
    BuildGallery(gGalleryFile);
    QFile::copy(gGalleryFile, gGalleryScratch);
    BuildPanel(gPanelFile);
    QFile::copy(gPanelFile, gPanelScratch);
    BuildPasteTarget(gPasteFile);
    std::printf("gallery file: %lld bytes; configuration file: %lld bytes\n",
                (long long)QFile(gGalleryFile).size(), (long long)QFile(gPanelFile).size());

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintGoal("gallery open / bare parse", reporter.PairedRatio("BM_GalleryOpenPaired"), Goal::AtMost, 3);
    PrintInfo("gallery open / bare parse, in separate runs",
              reporter.Ratio("BM_GalleryOpen", "BM_GalleryBareParse"));
    PrintGoal("gallery save / bare save", reporter.Ratio("BM_GallerySave", "BM_GalleryBareSave"), Goal::AtMost, 3);
    PrintInfo("gallery save / bare save with sync", reporter.Ratio("BM_GallerySave", "BM_GalleryBareSaveSynced"));
    PrintGoal("keypad configuration open / bare parse", reporter.PairedRatio("BM_PanelOpenPaired"), Goal::AtMost, 3);
    PrintInfo("keypad configuration open / bare parse, in separate runs",
              reporter.Ratio("BM_PanelOpen", "BM_PanelBareParse"));
    PrintGoal("keypad configuration save / bare save", reporter.Ratio("BM_PanelSave", "BM_PanelBareSave"),
              Goal::AtMost, 3);
    PrintInfo("keypad configuration save / bare save with sync",
              reporter.Ratio("BM_PanelSave", "BM_PanelBareSaveSynced"));
    PrintGoal("keypad configuration download blocks / bare parse", reporter.PairedRatio("BM_PanelBlocksPaired"),
              Goal::AtMost, 3);
    PrintInfo("keypad configuration download blocks / bare parse, in separate runs",
              reporter.Ratio("BM_PanelBlocks", "BM_PanelBareParse"));
    PrintGoal("paste of a picture that stands for others into 5,000 pictures / plain paste",
              reporter.PairedRatio("BM_PastePaired"), Goal::AtMost, 2);
    PrintInfo("paste of a picture that stands for others / plain paste, in separate runs",
              reporter.Ratio("BM_PasteStandingForOthers", "BM_PastePlain"));
    PrintInfo("first paste after the open: of a picture that stands for others / plain",
              reporter.PairedRatio("BM_FirstPastePaired"));
    PrintInfo("paste of that picture read from its file / plain paste",
              reporter.PairedRatio("BM_PasteReadFromFilePaired"));
    PrintInfo("first paste after the open: of that picture read from its file / plain",
              reporter.PairedRatio("BM_FirstPasteReadFromFilePaired"));
    PrintInfo("gallery of 20,000 objects: import of a picture that stands for others / plain import",
              reporter.PairedRatio("BM_GalleryImportPaired"));
    PrintGoal("gallery of 20,000 objects: import of that picture read from its file / plain import",
              reporter.PairedRatio("BM_GalleryImportReadFromFilePaired"), Goal::AtMost, 2);
    PrintInfo("gallery just opened: first import of that picture read from its file / plain",
              reporter.PairedRatio("BM_FirstGalleryImportReadFromFilePaired"));
    return 0;
}
