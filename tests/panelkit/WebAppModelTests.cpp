// The amplifier web app: the fixed home page, items and their ranges,
// copies between documents, and the web app's file.
#include "tests/panelkit/PanelFixture.h"

#include <QFile>

namespace {

// Gives an empty array when the file cannot be opened, so a missing golden file fails the
// comparison instead of stopping the test.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data directory macro is a string literal, joined to the file name at compile time.
const QString GoldenFile = QStringLiteral(TAVEX_PANEL_TEST_DATA "/webapp_configuration.keycfg");

class WebAppModel : public PanelFixture {};

} // namespace

// After Clear the web app holds just the fixed home page with 39 items; item i links to i + 1,
// skipping link 0 ("None"), and takes that link's name, with no settings and nothing to save.
TEST_F(WebAppModel, ANewWebAppHasAFixedHomePageWithAnItemForEveryLink) {
    TAmpWebApp app;
    app.Clear();
    ASSERT_EQ(app.GetPageCount(), 1);
    auto* home = qobject_cast<TAmpWebAppPage*>(app.GetHomePage());
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->GetFixedLayout());
    ASSERT_EQ(home->GetItemCount(), 39);
    for (int i = 0; i < 39; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(home->GetItem(i)->GetLink(), i + 1);
        EXPECT_EQ(home->GetItem(i)->GetName(), LinkageNames[size_t(i + 1)]);
    }
    EXPECT_EQ(app.GetSettings(), nullptr);
    EXPECT_FALSE(app.NeedsSaving());
}

// Links 1 to 17 select a source, 18 to 31 are presets and the rest are neither; link 40 lies past
// the last name, so only the set checks run for it.
TEST_F(WebAppModel, LinkNamesAndTheirSets) {
    struct Case {
        int link;
        const char* name;
        bool source, preset;
    };
    const Case cases[] = {
        {0, "None", false, false},          {1, "Select S1", true, false},     {16, "Select S16", true, false},
        {17, "Select Media", true, false},  {18, "Preset 1", false, true},     {31, "Preset 14", false, true},
        {32, "Volume up", false, false},    {37, "All off", false, false},     {39, "Home page", false, false},
        {40, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Guards the name lookup for links at or past LinkageCount, such as 40.
        if (c.link < LinkageCount) {
            EXPECT_EQ(LinkageNames[size_t(c.link)], QLatin1String(c.name));
        }
        EXPECT_EQ(InLinkages(SourceSelectionLinkages, c.link), c.source);
        EXPECT_EQ(InLinkages(PresetLinkages, c.link), c.preset);
    }
}

// GetItem at an index equal to the count appends a new item and returns it; below 0 or above the
// count it throws EListError.
TEST_F(WebAppModel, GettingTheItemAtTheCountAppendsOne) {
    TAmpWebApp app;
    auto* page = qobject_cast<TAmpWebAppPage*>(app.AddNewPage());
    EXPECT_EQ(page->GetItemCount(), 0);
    TAmpWebAppPageItem* first = page->GetItem(0);
    EXPECT_EQ(page->GetItemCount(), 1);
    EXPECT_EQ(page->GetItem(0), first);
    TAmpWebAppPageItem* second = page->GetItem(page->GetItemCount());
    EXPECT_NE(second, first);
    EXPECT_EQ(page->GetItemCount(), 2);
    // AppendItem's index is its position, so the third item has index 2.
    EXPECT_EQ(page->AppendItem()->GetIndex(), 2);
    EXPECT_THROW(page->GetItem(5), EListError);
    EXPECT_THROW(page->GetItem(-1), EListError);
}

// The cases run in order on one item and page, so each set sees what the case before it left.
TEST_F(WebAppModel, ValuesAreKeptInTheirRanges) {
    TAmpWebApp app;
    auto* page = qobject_cast<TAmpWebAppPage*>(app.AddNewPage());
    TAmpWebAppPageItem* item = page->AppendItem();
    struct Case {
        const char* what;
        std::function<void(int)> set;
        std::function<int()> get;
        int value, stored;
    };
    // Repeats are held to 0..15, the link to at most 39 and IR outputs to 0x3FF (0xFFFF gives
    // 0x3FF, 0x181 stays); an unknown source 77 leaves the S7 set by the case before.
    const Case cases[] = {
        {"repeats", [&](int v) { item->SetRepeats(v); }, [&] { return item->GetRepeats(); }, 99, 15},
        {"repeats", [&](int v) { item->SetRepeats(v); }, [&] { return item->GetRepeats(); }, -3, 0},
        {"link", [&](int v) { item->SetLink(v); }, [&] { return item->GetLink(); }, 40, 39},
        {"IR outputs", [&](int v) { page->SetIROutputs(v); }, [&] { return page->GetIROutputs(); }, 0xFFFF, 0x3FF},
        {"IR outputs", [&](int v) { page->SetIROutputs(v); }, [&] { return page->GetIROutputs(); }, 0x181, 0x181},
        {"source", [&](int v) { page->SetSourceValue(v); }, [&] { return page->GetSourceValue(); }, S7, S7},
        {"source", [&](int v) { page->SetSourceValue(v); }, [&] { return page->GetSourceValue(); }, 77, S7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.value));
        c.set(c.value);
        EXPECT_EQ(c.get(), c.stored);
    }
}

// Assign copies the name and repeats, but the command and icon become copies held by this app that
// keep the source command's GUID.
TEST_F(WebAppModel, AnItemAssignedFromAnotherDocumentUsesThisDocumentsCommandAndIcon) {
    auto source = MakeWebApp();
    TAmpWebApp app;
    app.Init();
    auto* from = qobject_cast<TAmpWebAppPage*>(source->GetPage(1))->GetItem(0);
    ASSERT_TRUE(from->GetCommand() && from->GetIcon());
    auto* page = qobject_cast<TAmpWebAppPage*>(app.AddNewPage());
    TAmpWebAppPageItem* item = page->AppendItem();
    item->Assign(from);
    EXPECT_EQ(item->GetName(), from->GetName());
    EXPECT_EQ(item->GetRepeats(), from->GetRepeats());
    ASSERT_TRUE(item->GetCommand() && item->GetIcon());
    EXPECT_NE(item->GetCommand(), from->GetCommand());
    EXPECT_EQ(item->GetCommand()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(&app));
    EXPECT_EQ(item->GetIcon()->GetContainer(), static_cast<ITouchPanelObjectContainer*>(&app));
    EXPECT_EQ(item->GetCommand()->GetGUID(), from->GetCommand()->GetGUID());
    // A second item from the same source uses the same copies.
    TAmpWebAppPageItem* again = page->AppendItem();
    // Assigning from the same source again reuses the copies made by the first Assign instead of
    // making new ones.
    again->Assign(from);
    EXPECT_EQ(again->GetCommand(), item->GetCommand());
    EXPECT_EQ(again->GetIcon(), item->GetIcon());
}

// Saves a web app built by the fixture and compares it with the golden file, then loads it and
// saves again to the same bytes; the loaded items point at the loaded document's own macros and
// images.
TEST_F(WebAppModel, AWebAppWithEveryClassSavesLoadsAndSavesTheGoldenBytes) {
    auto app = MakeWebApp();
    const QByteArray saved = SaveBytes(*app);
    // With TAVEX_WRITE_GOLDEN set, the golden file is rewritten from this run, so the comparison
    // below then holds by construction.
    if (qEnvironmentVariableIsSet("TAVEX_WRITE_GOLDEN")) {
        QFile f(GoldenFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    EXPECT_EQ(saved.toStdString(), ReadFile(GoldenFile).toStdString());
    TAmpWebApp loaded;
    LoadBytes(loaded, saved);
    // Loading and then saving must give the saved bytes back exactly.
    EXPECT_EQ(SaveBytes(loaded).toStdString(), saved.toStdString());
    ASSERT_EQ(loaded.GetPageCount(), 2);
    auto* tv = qobject_cast<TAmpWebAppPage*>(loaded.GetPage(1));
    EXPECT_EQ(tv->GetSource(), S3);
    EXPECT_EQ(tv->GetIROutputs(), 0x181);
    EXPECT_EQ(tv->GetItem(0)->GetCommand(), loaded.GetMacro(1));
    EXPECT_EQ(tv->GetItem(0)->GetIcon(), loaded.GetImage(2));
    EXPECT_EQ(tv->GetItem(0)->GetRepeats(), 4);
    EXPECT_EQ(qobject_cast<TAmpWebAppPage*>(loaded.GetPage(0))->GetItem(1)->GetCommand(), loaded.GetMacro(0));
}
