/*
 * Builds touch-panel documents for tests and offers helpers that check them. One panel gets fonts,
 * devices, two partnered applets and a placeholder for an applet whose plug-in is not loaded.
 * AddResources adds images, a text image, a graphic array, a sound, macros and settings to any
 * panel, and the PND and web-app builders start from it. Each builder works under TUndoSuspension,
 * then gives objects fixed GUIDs and revisions and clears the needs-saving flag. Other helpers
 * round-trip documents as XML or one object as a binary block, draw pages, find overlapping items,
 * and snapshot and compare whole panels.
 */
#include "tests/panelkit/PanelFixture.h"

#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <sndfile.h>
#include <algorithm>
#include <vector>

void PanelFixture::SetUp() {
    UndoOnTest::SetUp();
    RegisterPanelKitClasses();
    // The static local makes TTestApplet register once per process, although SetUp runs before
    // every test.
    static const bool registered = [] {
        RegisterZDMObjectClass<TTestApplet>();
        return true;
    }();
    (void)registered;
    // Each test gets a fresh recording answerer. TearDown releases it before the base teardown,
    // the reverse of the setup order.
    mBoxes = std::make_unique<platform::RecordingAnswerer>();
}

void PanelFixture::TearDown() {
    mBoxes.reset();
    UndoOnTest::TearDown();
}

// The element mixes CRLF and tab whitespace, an attributed setting and an escaped ampersand inside
// a list, so the placeholder has to keep unusual content through a save.
QByteArray PanelFixture::MissingAppletElement() {
    return "<applet class=\"{11111111-2222-4333-8444-555555555555}\" guid=\"{A0A0A0A0-B1B1-4C2C-8D3D-E4E4E4E4E4E4}\" "
           "id=\"77\" vendor=\"x\">\r\n\t\t<setting mode=\"3\">42</setting>\r\n\t\t<list>\r\n\t\t\t<entry>a &amp; b</entry>"
           "</list></applet>";
}

std::unique_ptr<TPNC_2_8> PanelFixture::MakePanel() {
    auto panel = std::make_unique<TPNC_2_8>();
    TUndoSuspension suspension; // building the fixture is no change
    TTouchPanelFont* font1 = panel->AddNewFont();
    font1->SetNameField(QStringLiteral("Body"));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(14);
    font1->SetFont(f);
    TTouchPanelFont* font2 = panel->AddNewFont();
    font2->SetNameField(QStringLiteral("Title"));
    // f is reused, so Title is still DejaVu Sans, now bold at 20 pixels.
    f.setBold(true);
    f.setPixelSize(20);
    font2->SetFont(f);
    font2->SetCharSubsets(0x0005);
    TTouchPanelDevice* tuner = panel->AddNewDevice();
    tuner->SetNameField(QStringLiteral("Tuner"));
    tuner->SetRouterPort(3);
    TTouchPanelDevice* player = panel->AddNewDevice();
    player->SetNameField(QStringLiteral("Player"));
    player->SetRouterPortType(TTouchPanelDevice::RouterPortType_Ethernet);
    player->SetURL(QStringLiteral("player.local"));
    player->SetIPPort(5000);
    auto* first = qobject_cast<TTestApplet*>(panel->AddNewApplet(TTestApplet::StaticClass()));
    first->SetNameField(QStringLiteral("Tuner applet"));
    first->SetFont(font2);
    first->SetDevice(player);
    first->SetLevel(7);
    first->SetBackgroundTransparent(true);
    first->SetBackgroundColour(0x00336699);
    auto* second = qobject_cast<TTestApplet*>(panel->AddNewApplet(TTestApplet::StaticClass()));
    second->SetNameField(QStringLiteral("Partner applet"));
    // The partners point at each other, so saving and loading must handle a reference cycle.
    second->SetPartner(first);
    first->SetPartner(second);
    // An applet whose plug-in is not loaded.
    pugi::xml_document doc;
    const QByteArray element = MissingAppletElement();
    doc.load_buffer(element.constData(), size_t(element.size()));
    TGUIDReferences refs;
    // The placeholder loads its contents from the same element and is then added to whatever child
    // list the panel keeps for that object.
    TTouchPanelPluginObject* missing = CreatePluginObjectForElement(doc.document_element(), panel.get(), false);
    missing->Load(doc.document_element(), refs);
    panel->GetChildList(missing)->Add(missing);
    // Fixed identities, so that the file is the same on every run.
    int n = 0;
    // Objects get numbers in visiting order. For n = 3 the GUID ends in 000000000003 (n padded to
    // 12 decimal digits) and the revision is 46003.5. A placeholder that already has a GUID keeps
    // the one from its element and uses no number.
    panel->ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (!o->GetGUID().isNull() && qobject_cast<TTouchPanelPluginObject*>(o) &&
            qobject_cast<TTouchPanelPluginObject*>(o)->IsPlaceholder())
            return;
        o->SetGUIDString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(++n, 12, 10, QLatin1Char('0')));
        o->SetRevision(46000.5 + n);
    });
    // The setters above mark the panel as changed, so clearing the flag lets a test start from an
    // unmodified document.
    panel->SetNeedsSaving(false);
    return panel;
}

QByteArray PanelFixture::SaveBytes(TTouchPanel& Panel) {
    pugi::xml_document document;
    // The document's root element is named keypad_configuration.
    Panel.Save(NewXMLDocument(document, QStringLiteral("keypad_configuration")));
    return XMLDocumentBytes(document);
}

void PanelFixture::LoadBytes(TTouchPanel& Panel, const QByteArray& Bytes) {
    pugi::xml_document document;
    const TXMLParseResult parsed = ParseXMLDocument(document, Bytes);
    // If the parse fails, EXMLError carries the parser's reason and FileLoad is never reached.
    if (!parsed.Ok) throw EXMLError(parsed.Reason);
    Panel.FileLoad(document, QStringLiteral("test.keycfg"));
}

// Writes the object's hardware block and creates a new object of the same class owned by Panel.
// The block is read into the copy and the copy is added to the panel. Only then are the references
// recorded during reading turned into objects through their IDs. The original stays in the panel
// beside the copy.
TTouchPanelStoredObject* PanelFixture::BlockRoundTrip(TTouchPanel& Panel, TTouchPanelStoredObject* Object) {
    const TBinData written = Object->GetObjectHardwareLoader()->GetData(Object);
    auto* copy = qobject_cast<TTouchPanelStoredObject*>(Object->GetClass()->Create(&Panel));
    // read is built from the raw bytes alone, so every reference it holds comes from parsing them.
    TBinData read(written.Bytes());
    copy->GetObjectHardwareLoader()->SetData(copy, read);
    Panel.GetChildList(copy)->Add(copy);
    for (const TBinDataReference& r : read.GetReferences())
        r.Referrer->SetReference(Panel.GetObjectByID(r.ObjectID), r.Index);
    return copy;
}

QImage PanelFixture::SolidImage(int Width, int Height, QRgb Colour) {
    QImage image(Width, Height, QImage::Format_ARGB32);
    // fromRgba keeps the alpha channel of Colour.
    image.fill(QColor::fromRgba(Colour));
    return image;
}

QImage PanelFixture::PageAsDrawn(const TTouchPanelPage* Page, QSize Display) {
    // An RGB32 image on white has no alpha, unlike the black ARGB pictures that ViewOf takes,
    // which are drawn with the last flag false.
    QImage image(Display, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    Page->Draw(painter, 0, 0, true);
    return image;
}

// Returns the names of zoned items whose bounds intersect Item or, for a group, any zoned member
// of it. The item itself and the group's members are left out. With a group of A and B, an item C
// that overlaps both is listed once, because any_of stops at the first overlap.
QStringList PanelFixture::CoveredBy(const TTouchPanelPage* Page, const TTouchPanelPageItem* Item) {
    QList<TTouchPanelPageItem*> items, own;
    Page->GetAllItemsByClass(&TTouchPanelZonedPageItem::staticMetaObject, items);
    if (auto* group = qobject_cast<const TTouchPanelPageItemGroup*>(Item))
        group->GetAllItemsByClass(&TTouchPanelZonedPageItem::staticMetaObject, own);
    else
        own << const_cast<TTouchPanelPageItem*>(Item);
    QStringList covered;
    for (const TTouchPanelPageItem* other : items)
        if (!own.contains(other) && std::any_of(own.cbegin(), own.cend(), [&](const TTouchPanelPageItem* mine) {
                return mine->GetBounds().intersects(other->GetBounds());
            }))
            covered << other->GetName();
    return covered;
}

// Writes a mono 16-bit PCM WAV with libsndfile into a temporary directory and returns the file's
// bytes. It returns an empty array if the file cannot be opened. The directory is removed when dir
// goes out of scope, after the read.
QByteArray PanelFixture::MakeWave(int Rate, int Frames) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!file) return {};
    std::vector<short> samples(static_cast<size_t>(Frames));
    // A sawtooth with a period of 40 frames. Frame 0 gives -16000 and frame 39 gives 39*800-16000
    // = 15200.
    for (int i = 0; i < Frames; ++i) samples[size_t(i)] = short((i % 40) * 800 - 16000);
    sf_writef_short(file, samples.data(), Frames);
    sf_close(file);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void PanelFixture::AddResources(TTouchPanel& Panel) {
    TUndoSuspension suspension; // building the fixture is no change
    if (!Panel.GetSettings() && !qobject_cast<TAmpWebApp*>(&Panel)) { // Init would empty the panel
        auto* settings = new TPNCSettings(&Panel);
        Panel.GetChildList(settings)->Add(settings);
    }
    TTouchPanelImage* picture = Panel.AddNewImage();
    picture->SetNameField(QStringLiteral("Logo"));
    QImage logo = SolidImage(6, 4, qRgba(200, 40, 10, 255));
    // One half-transparent blue pixel at (1,1) gives the alpha mode something other than full
    // opacity to keep.
    logo.setPixel(1, 1, qRgba(0, 0, 255, 128));
    picture->SetGraphic(logo);
    picture->SetTransparencyMode(TTouchPanelImage::tmAlpha);
    // A triangle whose corners lie on the edges of the 6 by 4 logo.
    picture->SetClippingPolygon({{0, 0}, {5, 0}, {5, 3}});
    TTouchPanelImage* plain = Panel.AddNewImage();
    plain->SetNameField(QStringLiteral("Plain"));
    plain->SetGraphic(SolidImage(3, 2, qRgb(255, 255, 255)));
    plain->SetTransparencyMode(TTouchPanelImage::tmTransparentColour);
    plain->SetTransparentColour(0x00FF00FF);
    TTouchPanelTextImage* text = Panel.AddNewTextImage();
    text->SetNameField(QStringLiteral("Caption"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    text->SetFont(font);
    text->SetText(QStringLiteral("On\nAir"));
    text->SetFontColour(0x00FFFFFF);
    text->SetWidthEnlargement(4);
    text->SetHeightEnlargement(2);
    text->SetAlignment(textalign::Left | textalign::Top);
    // The image is generated after the font, text, colour, enlargement and alignment are all set.
    text->GenerateImage();
    // The array starts with picture and then gets the text image. A separation of -2 makes
    // neighbouring images overlap.
    TTouchPanelGraphicArray* array = Panel.AddNewGraphicArray(picture);
    array->SetNameField(QStringLiteral("States"));
    array->AddImage(text);
    array->SetOrientation(TTouchPanelGraphicArray::Vertical);
    array->SetSeparation(-2);
    array->SetCenterImages(true);
    TTouchPanelSound* sound = Panel.AddNewSound();
    sound->SetNameField(QStringLiteral("Click"));
    // 400 frames at 8000 Hz last 0.05 seconds.
    sound->SetWave(MakeWave(8000, 400));
    sound->SetStandard(true);

    TTouchPanelMacro* macro = Panel.AddNewMacro();
    macro->SetNameField(QStringLiteral("Evening"));
    macro->SetComment(QStringLiteral("Lights & music"));
    // Flag 0 is the one that the toggle item and the test item below use.
    Panel.GetMacroFlags()->SetFlagName(0, QStringLiteral("Music on"));
    TTouchPanelMacroCommand* play = macro->AddNewMacroCommand(sound, -1, -1);
    play->SetDelay(3);
    play->SetRepeats(2);
    macro->AddNewControlFlowItem(miToggleFlag, -1)->SetFlag(0);
    auto* test = qobject_cast<TTouchPanelMacroIfThenElseItem*>(macro->AddNewControlFlowItem(miTestFlagSet, -1));
    // The then branch plays the sound once. The else branch plays it with 5 repeats.
    test->AddNewMacroCommand(sound, 0, true, -1);
    test->AddNewMacroCommand(sound, 0, false, -1)->SetRepeats(5);
    macro->AddNewControlFlowItem(miExitMacro, -1);
    TTouchPanelMacro* alternating = Panel.AddNewMacro();
    alternating->SetNameField(QStringLiteral("Toggle"));
    alternating->SetAlternating(true);
    // The alternating macro calls the first macro and then the sound, with the picture and the
    // array as overlays.
    alternating->AddNewMacroCommand(macro, -1, -1)->SetOverlay(picture);
    alternating->AddNewMacroCommand(sound, -1, -1)->SetOverlay(array);

    // Each block runs only if the settings object casts to its class. A panel whose settings match
    // neither cast gets no actions set.
    if (auto* settings = qobject_cast<TKeypadSettings*>(Panel.GetSettings())) {
        settings->SetBrightness(80);
        settings->SetDimBrightness(10);
        settings->SetDimTime(60);
        settings->SetBusID(3);
        settings->SetOnDimAction(alternating);
        settings->SetProgrammedAction(0, macro);
        settings->SetProgrammedAction(31, sound);
    }
    if (auto* settings = qobject_cast<TPNCSettings*>(Panel.GetSettings())) {
        settings->SetStandardButtonSound(sound);
        settings->SetOnUndimAction(macro);
    }
    Panel.SetThemeName(QStringLiteral("Studio"));
    // The theme font is set only if the panel has a font, because a panel fresh from Init may have
    // none.
    if (Panel.GetFontCount() > 0) Panel.SetThemeFont(Panel.GetFont(0));
}

// Init runs before AddResources. The pages then look up images and macros by position, GetImage(0
// or 1) and GetMacro(0 or 1), among those in the document at that point.
std::unique_ptr<TPND> PanelFixture::MakePND() {
    auto pnd = std::make_unique<TPND>();
    pnd->Init();
    AddResources(*pnd);
    // AddResources has already ended its own suspension, so the PND-specific setup needs a new
    // one.
    TUndoSuspension suspension;
    TTouchPanelFont* font = pnd->AddNewFont();
    font->SetNameField(QStringLiteral("Display"));
    TPNDSettings* settings = pnd->GetPNDSettings();
    settings->SetFont(font);
    settings->SetBackgroundImage(pnd->GetImage(1));
    settings->SetEnableBackgroundImage(true);
    settings->SetDefaultZone(4);
    settings->SetDefaultZoneType(PreampZone);
    settings->SetTextColour(0x0000FF00);
    pnd->SetTavexCommandName(vxSrc3Cmd, QStringLiteral("DVD"));
    auto* home = qobject_cast<TPNDPage*>(pnd->AddNewPage());
    home->SetNameField(QStringLiteral("Main"));
    home->SetHomePage(true);
    home->SetShowVolume(true);
    auto* rooms = qobject_cast<TPNDPage*>(pnd->AddNewPage());
    rooms->SetNameField(QStringLiteral("Rooms"));
    TPNDTavexCommand* dvd = pnd->AddNewPNDTavexCommand();
    dvd->SetTavexCommand(vxSrc3Cmd);
    TPNDTavexCommand* standby = pnd->AddNewPNDTavexCommand();
    standby->SetTavexCommand(vxStandbyCmd);
    TPNDTavexZone* kitchen = pnd->AddNewPNDZone();
    kitchen->SetZone(12);
    kitchen->SetLinkObject(rooms);
    home->AddCommand(dvd, -1)->SetIcon(pnd->GetImage(0));
    home->AddCommand(kitchen, -1);
    home->AddCommand(pnd->GetMacro(0), -1);
    home->SetButtonAction(TPNDPage::Power, standby);
    home->SetOnLoadAction(pnd->GetMacro(1));
    // Kitchen links to rooms and rooms links back to home, so the pages reference each other in a
    // loop.
    rooms->AddCommand(home, -1)->SetCaption(QStringLiteral("Back"));
    FixIdentities(*pnd);
    pnd->SetNeedsSaving(false);
    return pnd;
}

std::unique_ptr<TAmpWebApp> PanelFixture::MakeWebApp() {
    auto app = std::make_unique<TAmpWebApp>();
    app->Init();
    AddResources(*app);
    TUndoSuspension suspension;
    auto* home = qobject_cast<TAmpWebAppPage*>(app->GetPage(0));
    // This relies on Init having created page 0 with at least two items.
    home->GetItem(1)->SetCommand(app->GetMacro(0));
    auto* tv = qobject_cast<TAmpWebAppPage*>(app->AddNewPage());
    tv->SetNameField(QStringLiteral("TV"));
    tv->SetSource(S3);
    tv->SetIROutputs(0x181);
    TAmpWebAppPageItem* power = tv->AppendItem();
    power->SetNameField(QStringLiteral("Power"));
    power->SetCommand(app->GetMacro(1));
    power->SetIcon(app->GetImage(2));
    power->SetRepeats(4);
    FixIdentities(*app);
    app->SetNeedsSaving(false);
    return app;
}

// Numbers objects depth-first: each object comes before the children in lists it owns. With First
// = 1, the first stored object ends in 000000000001 and its first owned child in 000000000002.
// Placeholders are skipped together with their children. Only stored objects get a revision. The
// macro flags are numbered last.
void PanelFixture::FixIdentities(TTouchPanel& Panel, int First) {
    TUndoSuspension suspension;
    int n = First - 1;
    // The lambda is a std::function so that it can call itself for children.
    std::function<void(TZDMObject*)> fix = [&](TZDMObject* o) {
        if (auto* p = qobject_cast<TTouchPanelPluginObject*>(o); p && p->IsPlaceholder()) return;
        ++n;
        o->SetGUIDString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
        if (qobject_cast<TTouchPanelStoredObject*>(o)) o->SetRevision(46000.5 + n);
        o->ForEachChildList([&](TZDMObjectList* list) {
            // Only owning lists are followed, so an object that is merely referenced from another
            // list does not get a second number.
            if (list->OwnsObjects())
                for (TZDMObject* child : *list) fix(child);
        });
    };
    Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) { fix(o); });
    fix(Panel.GetMacroFlags());
}

namespace paneltest {

// Takes a snapshot keyed by object ID: class name plus object name, data block bytes, and a
// picture for pages and graphics. Pages are drawn on black at the logical display size.
// Placeholders are left out.
TDocumentView ViewOf(TTouchPanel& Panel) {
    TDocumentView view;
    Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) {
        if (auto* p = qobject_cast<TTouchPanelPluginObject*>(o); p && p->IsPlaceholder()) return;
        const uint16_t id = o->GetObjectID();
        view.Objects.insert(id, QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->GetName());
        view.Blocks.insert(id, o->GetData().Bytes());
        if (auto* page = qobject_cast<TTouchPanelPage*>(o)) {
            QImage drawn(Panel.GetLogicalDisplayWidth(), Panel.GetLogicalDisplayHeight(), QImage::Format_ARGB32);
            drawn.fill(Qt::black);
            QPainter painter(&drawn);
            page->Draw(painter, 0, 0, false);
            // Painting ends before the image is copied into the map, so the copy holds the
            // finished drawing.
            painter.end();
            view.Pictures.insert(id, drawn);
        } else if (auto* graphic = qobject_cast<TTouchPanelGraphic*>(o)) {
            view.Pictures.insert(id, graphic->Render().convertToFormat(QImage::Format_ARGB32));
        }
    });
    return view;
}

// Object lists must match exactly. Blocks and pictures are checked only for IDs present in Before.
// An ID missing from After reads as an empty value and so fails the check.
void ExpectSameView(const TDocumentView& Before, const TDocumentView& After) {
    EXPECT_EQ(After.Objects, Before.Objects);
    for (auto it = Before.Blocks.cbegin(); it != Before.Blocks.cend(); ++it) {
        SCOPED_TRACE(Before.Objects.value(it.key()).toStdString());
        EXPECT_TRUE(After.Blocks.value(it.key()) == it.value())
            << "block of " << it.value().size() << " bytes, now " << After.Blocks.value(it.key()).size();
    }
    for (auto it = Before.Pictures.cbegin(); it != Before.Pictures.cend(); ++it) {
        SCOPED_TRACE(Before.Objects.value(it.key()).toStdString());
        const QImage& before = it.value();
        const QImage after = After.Pictures.value(it.key());
        // On a size mismatch the pixel loop is skipped, because its coordinates would fall outside
        // the smaller image.
        if (after.size() != before.size()) {
            ADD_FAILURE() << "a picture of " << before.width() << " x " << before.height() << " is now "
                          << after.width() << " x " << after.height();
            continue;
        }
        // Counts the differing pixels, so one failure reports how many changed, not where.
        int differing = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                if (before.pixel(x, y) != after.pixel(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << "pixels of " << before.width() << " x " << before.height() << " differ";
    }
}

} // namespace paneltest

// Each step is followed by MaintainUndo, so it becomes its own undo step. The two buttons are
// grouped, then the group is deleted, then the page. The last check shows the deleted group still
// records the page as its owner.
TDeletedGroupAndPage DeleteGroupAndItsPage(TTouchPanel& Panel) {
    const auto act = [](const std::function<void()>& Action) {
        Action();
        MaintainUndo();
    };
    TDeletedGroupAndPage made;
    act([&] { made.Page = qobject_cast<TTouchPanelPage*>(Panel.AddNewPage()); });
    // If the new page is not a TTouchPanelPage, the result is returned with the other fields
    // unset.
    if (!made.Page) return made;
    act([&] { made.First = made.Page->AddNewButton(); });
    act([&] { made.Second = made.Page->AddNewButton(); });
    act([&] { made.Group = made.Page->AddNewGroup(); });
    act([&] { made.Group->Group(made.First, true); });
    act([&] { made.Group->Group(made.Second, true); });
    EXPECT_EQ(made.Group->GetItemCount(), 2);
    EXPECT_EQ(made.First->Owner(), made.Page.data()) << "the group's items belong to the page";
    act([&] { made.Group->Delete(); });
    act([&] { made.Page->Delete(); });
    EXPECT_EQ(made.Group->Owner(), made.Page.data());
    return made;
}
