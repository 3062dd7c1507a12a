// Command library load and save against bare pugixml parsing and saving of
// the same file: a generated library of 20,000 IR, RS-232 and IP commands in
// 200 makes. Prints load/parse and save/save ratios (goal: at most 2 each,
// from pairs of runs moments apart), and for information the same from
// separate runs, load against a parse with the loader's own options, load
// with every command used against the parse, and the save (which syncs its
// file before replacing the old one) against a bare save that syncs too.
#include "bench/BareSave.h"
#include "bench/RatioReporter.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "model/ZDMUndo.h"
#include "platform/Memory.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <pugixml.hpp>

namespace {

constexpr int Makes = 200;
constexpr int ModelsPerMake = 10;
constexpr int CommandsPerModel = 10;

QString gLibraryFile;
QString gScratchFile;

void BuildLibrary(const QString& fileName) {
    TIRDB db(fileName, false);
    for (int m = 0; m < Makes; ++m) {
        TMake* make = db.AddNewMake();
        make->SetName(QStringLiteral("Make %1").arg(m));
        for (int d = 0; d < ModelsPerMake; ++d) {
            TModel* model = make->AddNewModel();
            model->SetName(QStringLiteral("Model %1-%2").arg(m).arg(d));
            for (int c = 0; c < CommandsPerModel; ++c) {
                const int n = (m * ModelsPerMake + d) * CommandsPerModel + c;
                switch (n % 3) {
                case 0: {
                    auto* ir = static_cast<TIRStream*>(model->AddNewCommandObject(TIRStream::StaticClass()));
                    ir->SetName(QStringLiteral("IR %1").arg(n));
                    ir->SetHexCode(
                        QStringLiteral("0000 006D 0000 0022 0157 00AC 0015 0016 0015 0041 0015 0016 "
                                       "0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 "
                                       "0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 "
                                       "0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 "
                                       "0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0016 "
                                       "0015 0041 0015 0016 0015 0041 0015 0016 0015 0041 0015 0689"));
                    ir->AssignNewGUID();
                    break;
                }
                case 1: {
                    auto* rs =
                        static_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
                    rs->SetName(QStringLiteral("Serial %1").arg(n));
                    rs->SetDataString(QStringLiteral("504F5745522030310D"));
                    rs->AssignNewGUID();
                    break;
                }
                default: {
                    auto* ip =
                        static_cast<TIPCommand*>(model->AddNewCommandObject(TIPCommand::StaticClass()));
                    ip->SetName(QStringLiteral("Network %1").arg(n));
                    ip->SetPort(uint16_t(4000 + n % 1000));
                    ip->SetDataString(QStringLiteral("3F5057520D0A"));
                    ip->AssignNewGUID();
                    break;
                }
                }
            }
        }
    }
    db.Save();
}

// Uses every command of the library once.
int UseEveryCommand(const TIRDB& db) {
    int count = 0;
    for (int m = 0; m < db.GetMakeCount(); ++m)
        for (int d = 0; d < db.GetMake(m)->GetModelCount(); ++d)
            count += db.GetMake(m)->GetModel(d)->GetCommandCount();
    return count;
}

// Each iteration opens the library from its file and frees it again (the
// reference frees its document too). Opening checks every command; a model
// creates its commands when they are first used.
int64_t LibraryLoadNs() {
    return TimeNs([] {
        TIRDB db(gLibraryFile, false);
        benchmark::DoNotOptimize(db.GetMakeCount());
    });
}

void BM_LibraryLoad(benchmark::State& state) {
    TimeIterations(state, LibraryLoadNs);
}

// Opening and then using every command: the whole cost when all of them are
// needed (a search through the library, a save).
void BM_LibraryLoadAndUseAll(benchmark::State& state) {
    for (auto _ : state) {
        TIRDB db(gLibraryFile, false);
        benchmark::DoNotOptimize(UseEveryCommand(db));
    }
}

// The reference reads and parses the same file as any reader would, with
// pugixml's default options.
int64_t BareParseNs(unsigned options) {
    const QByteArray path = gLibraryFile.toLocal8Bit();
    return TimeNs([&] {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(path.constData(), options));
    });
}

void BareParse(benchmark::State& state, unsigned options) {
    TimeIterations(state, [&] { return BareParseNs(options); });
}

void BM_BareParse(benchmark::State& state) {
    BareParse(state, pugi::parse_default);
}
// For information: the parse with the options the library loader uses (each
// element's leading text kept in the element), cheaper than the default.
void BM_BareParseLoaderOptions(benchmark::State& state) {
    BareParse(state, pugi::parse_default | pugi::parse_embed_pcdata);
}

// Saving builds the document from the library and replaces the file safely
// (a temporary file, synced and renamed over the target).
struct TSavedLibrary {
    TSavedLibrary() {
        UseEveryCommand(db); // the commands exist before the first save is timed
        db.SetNameRaw(gScratchFile);
    }
    TIRDB db{gLibraryFile, false};
};

void BM_LibrarySave(benchmark::State& state) {
    TSavedLibrary library;
    for (auto _ : state)
        library.db.Save();
}

// The reference prints the already built document of the same file; with
// Sync, it also syncs the file to the disk as the safe save does.
struct TBareDocument {
    TBareDocument() {
        doc.load_file(gLibraryFile.toLocal8Bit().constData(), pugi::parse_default | pugi::parse_ws_pcdata);
    }
    pugi::xml_document doc;
    const QByteArray path = gScratchFile.toLocal8Bit();
};

void BareSave(benchmark::State& state, bool Sync) {
    const TBareDocument bare;
    BareSaveLoop(state, bare.doc, bare.path, Sync);
}

void BM_BareSave(benchmark::State& state) {
    BareSave(state, false);
}
void BM_BareSaveSynced(benchmark::State& state) {
    BareSave(state, true);
}

// The goal's ratio: the load measured moments after its reference.
void BM_LibraryLoadPaired(benchmark::State& state) {
    MeasurePairs(state, [] { return BareParseNs(pugi::parse_default); }, LibraryLoadNs);
}

// The save goal's ratio, likewise from pairs: the save against the bare save
// without sync.
void BM_LibrarySavePaired(benchmark::State& state) {
    TSavedLibrary library;
    const TBareDocument bare;
    MeasurePairs(state, [&] { return BareSaveNs(bare.doc, bare.path, false); },
                 [&] { return TimeNs([&] { library.db.Save(); }); });
}

// For information: the same bare parse timed right after a library load
// against one timed right after a parse, as the goal's reference is. It shows
// how much of the goal's ratio is the state a load leaves the process in
// (the load's own parse runs in it) rather than the load's work.
void BM_ParseAfterLoadPaired(benchmark::State& state) {
    MeasurePairs(state, [] { return BareParseNs(pugi::parse_default); },
                 [] {
                     LibraryLoadNs();
                     return BareParseNs(pugi::parse_default);
                 });
}

BENCHMARK(BM_LibraryLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_LibraryLoadAndUseAll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_BareParseLoaderOptions)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_LibrarySave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareSaveSynced)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibraryLoadPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ParseAfterLoadPaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibrarySavePaired)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    gLibraryFile = dir.filePath(QStringLiteral("Bench.zdmdb"));
    gScratchFile = dir.filePath(QStringLiteral("Scratch.zdmdb"));
    BuildLibrary(gLibraryFile);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    PrintGoal("library load / bare parse", reporter.PairedRatio("BM_LibraryLoadPaired"), Goal::AtMost, 2);
    PrintInfo("library load / bare parse, in separate runs", reporter.Ratio("BM_LibraryLoad", "BM_BareParse"));
    PrintInfo("library load / bare parse with the loader's options",
              reporter.Ratio("BM_LibraryLoad", "BM_BareParseLoaderOptions"));
    PrintInfo("bare parse right after a library load / right after a parse",
              reporter.PairedRatio("BM_ParseAfterLoadPaired"));
    PrintInfo("library load and use of every command / bare parse",
              reporter.Ratio("BM_LibraryLoadAndUseAll", "BM_BareParse"));
    PrintGoal("library save / bare save", reporter.PairedRatio("BM_LibrarySavePaired"), Goal::AtMost, 2);
    PrintInfo("library save / bare save, in separate runs", reporter.Ratio("BM_LibrarySave", "BM_BareSave"));
    PrintInfo("library save / bare save with sync", reporter.Ratio("BM_LibrarySave", "BM_BareSaveSynced"));
    return 0;
}
