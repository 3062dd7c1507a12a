// The main window's command-library tree with a user library of 20,000
// commands (10 makes, 100 models of 200 RS-232 commands), every model expanded.
// Prints (1) the first fill of the tree against building as many plain tree
// items with the same texts (goal: at most 2) and (2) one refresh after
// renaming one command against that first fill (goal: at most 0.2).
#include "bench/RatioReporter.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"
#include "model/IRDatabase.h"
#include "model/RS232Commands.h"
#include "platform/Memory.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

constexpr int Makes = 10;
constexpr int ModelsPerMake = 10;
constexpr int CommandsPerModel = 200;

QString gLibraryFile;
zdm::TfrmMain* gMain = nullptr;

// Command names in no particular order, with numbers to compare.
const char* const Words[] = {"CH", "VOL", "INPUT", "Power", "Mute", "Preset", "Zone", "Menu"};

void BuildLibrary(const QString& fileName) {
    QRandomGenerator random(20000);
    TIRDB db(fileName, false);
    for (int m = 0; m < Makes; ++m) {
        TMake* make = db.AddNewMake();
        make->SetName(QStringLiteral("Make %1").arg(m));
        for (int d = 0; d < ModelsPerMake; ++d) {
            TModel* model = make->AddNewModel();
            model->SetName(QStringLiteral("Model %1-%2").arg(m).arg(d));
            for (int c = 0; c < CommandsPerModel; ++c) {
                auto* rs =
                    static_cast<TRS232Command*>(model->AddNewCommandObject(TRS232Command::StaticClass()));
                rs->SetName(
                    QStringLiteral("%1 %2").arg(QString::fromLatin1(Words[random.bounded(8)])).arg(c));
                rs->SetDataString(QStringLiteral("504F5745522030310D"));
            }
        }
    }
    db.Save();
}

// Creates every command of the library (loading leaves them to first use).
void UseEveryCommand(const TIRDB& db) {
    for (int m = 0; m < db.GetMakeCount(); ++m)
        for (int d = 0; d < db.GetMake(m)->GetModelCount(); ++d)
            benchmark::DoNotOptimize(db.GetMake(m)->GetModel(d)->GetCommandCount());
}

void ExpandAll(const TIRDB& db) {
    for (int m = 0; m < db.GetMakeCount(); ++m) {
        TMake* make = db.GetMake(m);
        gMain->FindTreeNode(make)->setExpanded(true);
        for (int d = 0; d < make->GetModelCount(); ++d)
            gMain->FindTreeNode(make->GetModel(d))->setExpanded(true);
    }
}

// The library's nodes made by opening it in the tree and expanding every
// make and model.
void BM_FirstFill(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto* db = new TIRDB(gLibraryFile, false);
        UseEveryCommand(*db);
        state.ResumeTiming();
        gMain->AddDatabase(db);
        ExpandAll(*db);
        state.PauseTiming();
        gMain->CloseDatabase(db);
        state.ResumeTiming();
    }
}

// The reference: as many plain items with the same texts, expanded.
void BM_PlainItems(benchmark::State& state) {
    TIRDB db(gLibraryFile, false);
    QStringList makes, models, commands;
    for (int m = 0; m < db.GetMakeCount(); ++m) {
        makes << db.GetMake(m)->GetName();
        for (int d = 0; d < db.GetMake(m)->GetModelCount(); ++d) {
            TModel* model = db.GetMake(m)->GetModel(d);
            models << model->GetName();
            for (int c = 0; c < model->GetCommandCount(); ++c)
                commands << model->GetCommand(c)->GetName();
        }
    }
    QTreeWidget tree;
    for (auto _ : state) {
        auto* root = new QTreeWidgetItem(QStringList{db.GetShortName()});
        tree.addTopLevelItem(root);
        root->setExpanded(true);
        int model = 0, command = 0;
        for (const QString& makeName : makes) {
            auto* make = new QTreeWidgetItem(root, QStringList{makeName});
            make->setExpanded(true);
            for (int d = 0; d < ModelsPerMake; ++d) {
                auto* modelItem = new QTreeWidgetItem(make, QStringList{models[model++]});
                modelItem->setExpanded(true);
                for (int c = 0; c < CommandsPerModel; ++c)
                    new QTreeWidgetItem(modelItem, QStringList{commands[command++]});
            }
        }
        state.PauseTiming();
        tree.clear();
        state.ResumeTiming();
    }
}

// One command renamed: the library reports the change and the tree refreshes.
void BM_RefreshAfterRename(benchmark::State& state) {
    auto* db = new TIRDB(gLibraryFile, false);
    gMain->AddDatabase(db);
    ExpandAll(*db);
    TCommandObject* command = db->GetMake(4)->GetModel(5)->GetCommand(100);
    int i = 0;
    for (auto _ : state)
        command->SetName(QStringLiteral("Renamed %1").arg(++i % 2));
    gMain->CloseDatabase(db);
}

BENCHMARK(BM_FirstFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainItems)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RefreshAfterRename)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // The main window's own libraries, settings and documents stay in the scratch folder.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/xdg-config")).toUtf8());
    qputenv("XDG_DATA_DIRS", (dir.path() + QStringLiteral("/share")).toUtf8());
    QApplication app(argc, argv);
    platform::SetSettingsRootForTests(dir.filePath(QStringLiteral("settings")));
    gLibraryFile = dir.filePath(QStringLiteral("Bench.zdmdb"));
    BuildLibrary(gLibraryFile);
    gMain = new zdm::TfrmMain;

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    delete gMain;

    PrintGoal("first fill / plain items", reporter.Ratio("BM_FirstFill", "BM_PlainItems"), Goal::AtMost, 2);
    PrintGoal("refresh after rename / first fill", reporter.Ratio("BM_RefreshAfterRename", "BM_FirstFill"),
              Goal::AtMost, 0.2, "%.3f");
    return 0;
}
