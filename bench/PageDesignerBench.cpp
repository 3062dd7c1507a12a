// The colour touch-keypad designer showing a page of 500 items (350 buttons
// with their pictures, 100 static pictures, 50 volume boxes), offscreen:
// selecting the page builds one designer control per item in the page box,
// stacked as the page's items are. Against creating as many plain widgets
// at the same places in a box of the same size (goal: at most 3). The window
// is not on screen, so neither paints.
#include "bench/RatioReporter.h"
#include "designer/seams/ShellInterfaces.h"
#include "designer/touchpanel/PNCFrm.h"
#include "designer/touchpanel/TouchPanelAssistants.h"
#include "model/XMLHelpers.h"
#include "model/ZDMUndo.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/Memory.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <pugixml.hpp>

// The main window's services as far as a designer window asks for them.
class TBenchDesignerHost : public QWidget, public IDesignerHost {
    Q_OBJECT
    Q_INTERFACES(IDesignerHost)
public:
    void ProjectImagesUpdate() override {}
    void ShowMemoryUsage(int) override {}
    IKeypadDesigner* CurrentDesigner() const override { return nullptr; }
    QMenuBar* DesignerMenuBar() override { return &mBar; }
    void ShowFloatingDesigner(QWidget* Form) override { Form->show(); }
    QAction* DesignerAction(QWidget*, const char*) override { return nullptr; }

private:
    QMenuBar mBar;
};

namespace {

constexpr int Buttons = 350;
constexpr int StaticPictures = 100;
constexpr int VolumeBoxes = 50;
constexpr int Items = Buttons + StaticPictures + VolumeBoxes;

TBenchDesignerHost* gHost = nullptr;
zdm::TfrmPNC* gWindow = nullptr;
TTouchPanelPage* gFullPage = nullptr;
TTouchPanelPage* gEmptyPage = nullptr;
QList<QRect> gBounds; // the items' places, for the reference

QRect ItemBounds(int Index, int Width, int Height) {
    return QRect((Index * 13) % (320 - Width), (Index * 7) % (240 - Height), Width, Height);
}

// The configuration: the first page full, the second empty.
void BuildConfiguration(const QString& FileName) {
    TUndoSuspension building;
    TPNC_2_8 panel;
    panel.Init();
    QList<TTouchPanelImage*> pictures;
    for (int i = 0; i < 50; ++i) {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 7, 200, 220));
        TTouchPanelImage* picture = panel.AddNewImage();
        picture->SetName(QStringLiteral("Picture %1").arg(i));
        picture->SetGraphic(image, gcPNG);
        pictures << picture;
    }
    auto* page = qobject_cast<TTouchPanelPage*>(panel.GetPage(0));
    for (int i = 0; i < StaticPictures; ++i) {
        TTouchPanelStaticImage* still = page->AddNewStaticImage(pictures[i % 50]);
        still->SetBounds(ItemBounds(i, 32, 32));
    }
    for (int i = 0; i < Buttons; ++i) {
        TTouchPanelButton* button = page->AddNewButton();
        button->SetName(QStringLiteral("Button %1").arg(i));
        button->SetBounds(ItemBounds(i + StaticPictures, 32, 32));
        button->SetImageReference(0, pictures[i % 50]);
    }
    for (int i = 0; i < VolumeBoxes; ++i) {
        TTouchPanelVolumeCtrl* volume = page->AddNewVolumeCtrl();
        volume->SetBounds(ItemBounds(i + StaticPictures + Buttons, 80, 20));
    }
    panel.AddNewPage()->SetName(QStringLiteral("Empty"));
    panel.SetNameField(FileName);
    if (!panel.FileSave()) std::fprintf(stderr, "the configuration was not saved\n");
}

void ProcessEvents() {
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// The empty page is shown between two runs (its items' controls go then).
void BM_ShowPage(benchmark::State& state) {
    for (auto _ : state) {
        gWindow->SelectObject(gFullPage);
        state.PauseTiming();
        const bool complete = gWindow->GetDesignerControl(gFullPage->GetItem(Items - 1)) != nullptr;
        ProcessEvents();
        gWindow->SelectObject(gEmptyPage);
        ProcessEvents();
        if (!complete) state.SkipWithError("controls missing");
        state.ResumeTiming();
    }
}

// The reference: as many plain widgets at the same places, shown.
void BM_PlainWidgets(benchmark::State& state) {
    QWidget box(gHost);
    box.setGeometry(gWindow->PageBox->geometry());
    box.show();
    for (auto _ : state) {
        for (const QRect& r : std::as_const(gBounds)) {
            auto* widget = new QWidget(&box);
            widget->setGeometry(r);
            widget->show();
        }
        state.PauseTiming();
        ProcessEvents();
        qDeleteAll(box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        ProcessEvents();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_ShowPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PlainWidgets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemoryForReuse(); // as the programs do at start-up
    // Before QApplication: the platform plug-in is chosen when it starts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/xdg-config")).toUtf8());
    QApplication app(argc, argv);
    platform::SetSettingsRootForTests(dir.filePath(QStringLiteral("settings")));
    // A new configuration is not set up by an assistant here.
    zdm::SetSetupConfigurationHook([](TTouchPanel*) {});
    const QString file = dir.filePath(QStringLiteral("Page.keycfg"));
    BuildConfiguration(file);

    gHost = new TBenchDesignerHost;
    gHost->resize(1000, 760);
    gWindow = new zdm::TfrmPNC(gHost);
    gWindow->setGeometry(0, 0, 1000, 760);
    // The window stays hidden: painting a page repeats a search of the whole
    // page's overlaps for every item, which would dwarf what is measured here.
    pugi::xml_document document;
    if (!LoadXMLDocument(document, file).Ok) return 1;
    gWindow->TouchPanel()->FileLoad(document, file);
    ProcessEvents();
    gFullPage = qobject_cast<TTouchPanelPage*>(gWindow->TouchPanel()->GetPage(0));
    gEmptyPage = qobject_cast<TTouchPanelPage*>(gWindow->TouchPanel()->GetPage(1));
    if (!gFullPage || !gEmptyPage || gFullPage->GetItemCount() != Items) {
        std::fprintf(stderr, "the configuration did not load\n");
        return 1;
    }
    for (int i = 0; i < gFullPage->GetItemCount(); ++i)
        gBounds << gFullPage->GetItem(i)->GetBounds();
    gWindow->SelectObject(gEmptyPage);
    ProcessEvents();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    gWindow->TouchPanel()->SetNeedsSaving(false);
    delete gHost;

    PrintGoal("page of 500 items shown / plain widgets", reporter.Ratio("BM_ShowPage", "BM_PlainWidgets"),
              Goal::AtMost, 3);
    return 0;
}

#include "PageDesignerBench.moc"
