// Undo and redo costs against the edits themselves, measured in one run:
// - undo of one group of 100,000 setter entries against making the same
//   100,000 changes (goal: at most 3);
// - freeing a document of 20,000 edited objects, whose entries go with them,
//   against freeing the same document unedited (goal: at most 2);
// - in a panel configuration, deleting 10,000 images and undoing that
//   delete, each against adding them (goal: at most 3 each);
// - the same images deleted first to last (a selection in list order)
//   against adding them (goal: at most 3), and its undo for information;
// - deleting the 4,000 pictures that as many buttons on one page show, each
//   unlinking its button, against adding the pictures and the buttons (goal:
//   at most 3);
// - for information, wildcard matching and button-class lookup of a
//   16,000-character name against a case-insensitive comparison of it.
// The goals' ratios come from pairs of runs moments apart; the separate
// benchmarks' ratios are printed for information.
#include "bench/RatioReporter.h"
#include "model/ButtonClasses.h"
#include "model/Utils.h"
#include "model/ZDMGlobal.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/Memory.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

class TBenchItem : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{3F0D7B52-6E1C-4A8F-9B25-0C4E7D1A2B63}")
    TAVEX_MODEL_OBJECT(TBenchItem)
    Q_PROPERTY(int Value READ GetValue WRITE SetValue)

public:
    explicit TBenchItem(TZDMObject* Owner = nullptr) : TZDMObject(Owner) {}
    int GetValue() const { return mValue; }
    void SetValue(int Value) {
        if (Value == mValue) return;
        Updating("Value");
        mValue = Value;
        Updated();
    }

private:
    int mValue = 0;
};

class TBenchDocument : public TZDMObject {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{8A61C2E4-0B7F-4D39-A5E2-71F4C09D3B18}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TBenchDocument)

public:
    explicit TBenchDocument(TZDMObject* Owner = nullptr) : TZDMObject(Owner), mItems(true, this) {}
    // Filled as a loader does: no undo entries.
    void Fill(int Count) {
        DisableUndo();
        for (int i = 0; i < Count; ++i)
            mItems.Add(new TBenchItem(this));
        EnableUndo(false);
    }
    TBenchItem* Item(int Index) const { return mItems.GetAs<TBenchItem>(Index); }
    int Count() const { return mItems.Count(); }

private:
    TZDMObjectList mItems;
};

constexpr int Edits = 100000;
constexpr int EditedObjects = 10000; // ten edits each
constexpr int FreedObjects = 20000;

void Edit(TBenchDocument& doc, int round) {
    for (int e = 0; e < Edits; ++e)
        doc.Item(e % EditedObjects)->SetValue(round * Edits + e + 1);
}

void Forget() {
    Undo->Empty();
    Redo->Empty();
}

// Each part below makes its own document, times only what it names, and
// frees the document and the history untimed. Nanoseconds.

// Making the changes, each recording its entry.
int64_t ForwardEditsNs(benchmark::State& state) {
    static int round = 0;
    auto doc = std::make_unique<TBenchDocument>();
    doc->Fill(EditedObjects);
    const int64_t ns = TimeNs([&] { Edit(*doc, ++round); });
    if (!Undo->CanRevert()) state.SkipWithError("no entries recorded");
    doc.reset();
    Forget();
    return ns;
}

// Undoing them as one group (their reverse changes land in Redo).
int64_t UndoOneGroupNs(benchmark::State& state) {
    static int round = 0;
    auto doc = std::make_unique<TBenchDocument>();
    doc->Fill(EditedObjects);
    Edit(*doc, ++round);
    const int64_t ns = TimeNs([] { Undo->Revert(); });
    if (Undo->CanRevert() || Redo->Count() != Edits) state.SkipWithError("not one group undone");
    doc.reset();
    Forget();
    return ns;
}

// Freeing the document, with one entry per object when it was edited.
int64_t FreeNs(benchmark::State& state, bool edited) {
    static int round = 0;
    auto doc = std::make_unique<TBenchDocument>();
    doc->Fill(FreedObjects);
    if (edited)
        for (int i = 0; i < FreedObjects; ++i)
            doc->Item(i)->SetValue(++round);
    const int64_t ns = TimeNs([&] { doc.reset(); });
    if (Undo->CanRevert()) state.SkipWithError("entries outlived their objects");
    Forget();
    return ns;
}

// ---- a panel configuration ----

constexpr int PanelImages = 10000;

void AddImages(TTouchPanel& panel) {
    for (int i = 0; i < PanelImages; ++i)
        panel.AddNewImage();
}

// Deleted as a selection is: one after the other, the last first.
void DeleteImages(TTouchPanel& panel) {
    while (panel.GetImageCount() > 0)
        panel.GetImage(panel.GetImageCount() - 1)->Delete();
}

// What a panel benchmark times: adding the images to an empty configuration,
// deleting them all, or undoing that delete.
enum class TPanelPart { AddImages, DeleteImages, UndoDelete };

int64_t PanelNs(benchmark::State& state, TPanelPart part) {
    auto panel = std::make_unique<TPNC_2_8>();
    if (part != TPanelPart::AddImages) AddImages(*panel);
    MaintainUndo();
    if (part == TPanelPart::UndoDelete) {
        DeleteImages(*panel);
        MaintainUndo();
    }
    const int64_t ns = TimeNs([&] {
        switch (part) {
        case TPanelPart::AddImages: AddImages(*panel); break;
        case TPanelPart::DeleteImages: DeleteImages(*panel); break;
        case TPanelPart::UndoDelete: Undo->Revert(); break;
        }
    });
    const int expected = part == TPanelPart::DeleteImages ? 0 : PanelImages;
    if (panel->GetImageCount() != expected)
        state.SkipWithError(part == TPanelPart::AddImages      ? "images missing"
                            : part == TPanelPart::DeleteImages ? "images left"
                                                               : "the delete was not undone as one group");
    panel.reset();
    Forget();
    return ns;
}

// Deleted first to last, as a selection in list order would be: each object
// is then the first of its list.
void DeleteImagesFrontFirst(TTouchPanel& panel) {
    while (panel.GetImageCount() > 0)
        panel.GetImage(0)->Delete();
}

// Deleting the images first to last, or undoing that delete.
int64_t FrontFirstNs(benchmark::State& state, bool undo) {
    auto panel = std::make_unique<TPNC_2_8>();
    AddImages(*panel);
    MaintainUndo();
    if (undo) {
        DeleteImagesFrontFirst(*panel);
        MaintainUndo();
    }
    const int64_t ns = TimeNs([&] {
        if (undo)
            Undo->Revert();
        else
            DeleteImagesFrontFirst(*panel);
    });
    if (panel->GetImageCount() != (undo ? PanelImages : 0))
        state.SkipWithError(undo ? "the delete was not undone as one group" : "images left");
    panel.reset();
    Forget();
    return ns;
}

// ---- a page of many buttons ----

constexpr int PageButtons = 4000;

// The pictures, then the buttons of one page, each showing its own picture.
void AddButtons(TTouchPanel& panel) {
    for (int i = 0; i < PageButtons; ++i)
        panel.AddNewImage();
    auto* page = qobject_cast<TTouchPanelPage*>(panel.GetPage(0));
    for (int i = 0; i < PageButtons; ++i)
        page->AddNewButton()->SetObjectReference(ort_UnpressedImage, panel.GetImage(i));
}

// What a page benchmark times: adding the pictures and buttons to a
// configuration with an empty page, or deleting the pictures (each delete
// unlinks one button of the page).
int64_t PageNs(benchmark::State& state, bool deletePictures) {
    auto panel = std::make_unique<TPNC_2_8>();
    {
        TUndoSuspension suspension;
        panel->Init(); // its home page
    }
    if (deletePictures) AddButtons(*panel);
    MaintainUndo();
    const int64_t ns = TimeNs([&] {
        if (deletePictures)
            DeleteImages(*panel);
        else
            AddButtons(*panel);
    });
    auto* page = qobject_cast<TTouchPanelPage*>(panel->GetPage(0));
    const TTouchPanelButton* last = qobject_cast<TTouchPanelButton*>(page->GetItem(page->GetItemCount() - 1));
    if (page->GetItemCount() != PageButtons || !last ||
        (last->GetObjectReference(ort_UnpressedImage) == nullptr) != deletePictures ||
        panel->GetImageCount() != (deletePictures ? 0 : PageButtons))
        state.SkipWithError(deletePictures ? "a button still shows a deleted picture" : "buttons or pictures missing");
    panel.reset();
    Forget();
    return ns;
}

void BM_ForwardEdits(benchmark::State& state) {
    TimeIterations(state, [&] { return ForwardEditsNs(state); });
}
void BM_UndoOneGroup(benchmark::State& state) {
    TimeIterations(state, [&] { return UndoOneGroupNs(state); });
}
void BM_FreeEditedObjects(benchmark::State& state) {
    TimeIterations(state, [&] { return FreeNs(state, true); });
}
void BM_FreeUneditedObjects(benchmark::State& state) {
    TimeIterations(state, [&] { return FreeNs(state, false); });
}
void BM_PanelAddImages(benchmark::State& state) {
    TimeIterations(state, [&] { return PanelNs(state, TPanelPart::AddImages); });
}
void BM_PanelDeleteImages(benchmark::State& state) {
    TimeIterations(state, [&] { return PanelNs(state, TPanelPart::DeleteImages); });
}
void BM_PanelUndoDelete(benchmark::State& state) {
    TimeIterations(state, [&] { return PanelNs(state, TPanelPart::UndoDelete); });
}

void BM_PageAddButtons(benchmark::State& state) {
    TimeIterations(state, [&] { return PageNs(state, false); });
}
void BM_PageDeletePictures(benchmark::State& state) {
    TimeIterations(state, [&] { return PageNs(state, true); });
}

// The goals' ratios, each side measured moments before the other on the
// same processor (MeasurePairs): the processors of a shared machine differ
// in speed, and separate benchmarks may run on different ones.
void BM_UndoPaired(benchmark::State& state) {
    MeasurePairs(state, [&] { return ForwardEditsNs(state); }, [&] { return UndoOneGroupNs(state); });
}
void BM_FreePaired(benchmark::State& state) {
    MeasurePairs(state, [&] { return FreeNs(state, false); }, [&] { return FreeNs(state, true); });
}
void BM_PanelDeletePaired(benchmark::State& state) {
    MeasurePairs(
        state, [&] { return PanelNs(state, TPanelPart::AddImages); },
        [&] { return PanelNs(state, TPanelPart::DeleteImages); });
}
void BM_PageDeletePaired(benchmark::State& state) {
    MeasurePairs(state, [&] { return PageNs(state, false); }, [&] { return PageNs(state, true); });
}
void BM_PanelUndoDeletePaired(benchmark::State& state) {
    MeasurePairs(
        state, [&] { return PanelNs(state, TPanelPart::AddImages); },
        [&] { return PanelNs(state, TPanelPart::UndoDelete); });
}

void BM_PanelFrontFirstDelete(benchmark::State& state) {
    TimeIterations(state, [&] { return FrontFirstNs(state, false); });
}
void BM_PanelFrontFirstDeletePaired(benchmark::State& state) {
    MeasurePairs(
        state, [&] { return PanelNs(state, TPanelPart::AddImages); }, [&] { return FrontFirstNs(state, false); });
}
void BM_PanelFrontFirstUndoPaired(benchmark::State& state) {
    MeasurePairs(
        state, [&] { return PanelNs(state, TPanelPart::AddImages); }, [&] { return FrontFirstNs(state, true); });
}

QString LongName() {
    QString name = QStringLiteral("Track");
    while (name.size() < 16000)
        name += QStringLiteral(" / open - skip +");
    return name + QStringLiteral("x");
}

void BM_PatternMatchLongName(benchmark::State& state) {
    const QString name = LongName();
    const QString pattern = QStringLiteral("track*/*skip \\+");
    for (auto _ : state)
        benchmark::DoNotOptimize(PatternMatch(name, pattern, true));
}

void BM_FindButtonClassLongName(benchmark::State& state) {
    const QString name = LongName();
    TButtonClass found;
    for (auto _ : state)
        benchmark::DoNotOptimize(FindButtonClass(name, found));
}

// The reference reads the whole name once, folding case.
void BM_CompareLongName(benchmark::State& state) {
    const QString name = LongName();
    const QString other = name.toUpper();
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::compare(name, other, Qt::CaseInsensitive));
}

BENCHMARK(BM_ForwardEdits)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_UndoOneGroup)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_FreeEditedObjects)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_FreeUneditedObjects)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_PanelAddImages)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_PanelDeleteImages)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_PanelUndoDelete)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_PageAddButtons)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_PageDeletePictures)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
// A pair's sides each run twice (see MeasurePairs), with their untimed set-up.
BENCHMARK(BM_UndoPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_FreePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelDeletePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelUndoDeletePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelFrontFirstDelete)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
BENCHMARK(BM_PanelFrontFirstDeletePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PanelFrontFirstUndoPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PageDeletePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PatternMatchLongName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindButtonClassLongName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareLongName)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    // Panel objects (fonts, pictures) need the GUI application; run it headless.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    EnableUndo(true); // on, as after the designer's first activation

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    char what[96];
    std::snprintf(what, sizeof what, "undo of one group of %d entries / the edits", Edits);
    PrintGoal(what, reporter.PairedRatio("BM_UndoPaired"), Goal::AtMost, 3);
    std::snprintf(what, sizeof what, "undo of one group of %d entries / the edits, in separate runs", Edits);
    PrintInfo(what, reporter.Ratio("BM_UndoOneGroup", "BM_ForwardEdits"));
    std::snprintf(what, sizeof what, "freeing %d edited objects / unedited", FreedObjects);
    PrintGoal(what, reporter.PairedRatio("BM_FreePaired"), Goal::AtMost, 2);
    std::snprintf(what, sizeof what, "freeing %d edited objects / unedited, in separate runs", FreedObjects);
    PrintInfo(what, reporter.Ratio("BM_FreeEditedObjects", "BM_FreeUneditedObjects"));
    PrintGoal("panel delete of 10,000 images / the adds", reporter.PairedRatio("BM_PanelDeletePaired"), Goal::AtMost,
              3);
    PrintInfo("panel delete of 10,000 images / the adds, in separate runs",
              reporter.Ratio("BM_PanelDeleteImages", "BM_PanelAddImages"));
    PrintGoal("panel undo of that delete / the adds", reporter.PairedRatio("BM_PanelUndoDeletePaired"), Goal::AtMost,
              3);
    PrintInfo("panel undo of that delete / the adds, in separate runs",
              reporter.Ratio("BM_PanelUndoDelete", "BM_PanelAddImages"));
    PrintGoal("panel front-first delete of 10,000 images / the adds",
              reporter.PairedRatio("BM_PanelFrontFirstDeletePaired"), Goal::AtMost, 3);
    PrintInfo("panel front-first delete of 10,000 images / the adds, in separate runs",
              reporter.Ratio("BM_PanelFrontFirstDelete", "BM_PanelAddImages"));
    PrintInfo("panel undo of the front-first delete / the adds",
              reporter.PairedRatio("BM_PanelFrontFirstUndoPaired"));
    PrintGoal("delete on a page of 4,000 buttons / the adds", reporter.PairedRatio("BM_PageDeletePaired"),
              Goal::AtMost, 3);
    PrintInfo("delete on a page of 4,000 buttons / the adds, in separate runs",
              reporter.Ratio("BM_PageDeletePictures", "BM_PageAddButtons"));
    PrintInfo("pattern match of a 16,000-character name / case-insensitive compare",
              reporter.Ratio("BM_PatternMatchLongName", "BM_CompareLongName"));
    PrintInfo("button-class lookup of it / case-insensitive compare",
              reporter.Ratio("BM_FindButtonClassLongName", "BM_CompareLongName"));
    return 0;
}

#include "UndoBench.moc"
