// Writes the content a fresh install starts with into a folder (the common
// application data folder of the build tree or of the install):
//   Standard.gallery   themes for every panel display: backgrounds, button
//                      groups bound to button classes, plain buttons;
//   Standard.sounds    click (the standard sound of new configurations),
//                      chime and alert;
//   Examples/*.keycfg  one configuration per kind: the panels on the starter
//                      theme, and the button keypad.
// Everything is drawn here from shapes and text and written through the
// panel model, so the files are exactly what the designer reads. Object
// identities are derived from names, so every run writes the same files.
//
// Usage: make-content <folder>
#include "designer/buttonkeypad/ButtonKeypad.h"
#include "designer/galleries/ImageGallery.h"
#include "model/Exceptions.h"
#include "model/TavexIRCodes.h"
#include "model/ZDMUndo.h"
#include "packaging/content/StarterArt.h"
#include "panelkit/PanelKit.h"
#include "panelkit/PanelPageItems.h"
#include "panelkit/PndModel.h"
#include "panelkit/TouchPanel.h"
#include "panelkit/WebAppModel.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <QUuid>
#include <cstdio>
#include <functional>

using starter::TLook;
using starter::TSymbol;

namespace {

// Identities derived from a name space of ours.
const QUuid ContentNamespace(QStringLiteral("{6c0f7a52-3d1e-4b8a-9e57-2f41c8d0b613}"));
constexpr double ContentRevision = 46000.0;

// Fixed GUIDs (from Scope and a running number) and revisions for Root's
// objects and everything they own, except the GUIDs in Keep.
void FixIdentities(const std::function<void(const std::function<void(TZDMObject*)>&)>& ForEachRoot,
                   const QString& Scope, const QSet<QUuid>& Keep) {
    TUndoSuspension suspension;
    int n = 0;
    std::function<void(TZDMObject*)> fix = [&](TZDMObject* o) {
        if (!Keep.contains(o->GetGUID())) {
            o->SetGUIDString(QUuid::createUuidV5(ContentNamespace, Scope + QLatin1Char('/') + QString::number(++n))
                                 .toString(QUuid::WithBraces)
                                 .toUpper());
            if (qobject_cast<TTouchPanelStoredObject*>(o)) o->SetRevision(ContentRevision);
        }
        o->ForEachChildList([&](TZDMObjectList* list) {
            if (list->OwnsObjects())
                for (TZDMObject* child : *list) fix(child);
        });
    };
    ForEachRoot(fix);
}

// ---- the image gallery

// A button size of a set and its spacing.
struct TButtonSet {
    const char* Suffix; // after the group's name
    QSize Button;
    int Gap;
    TLook Look;
    QSize Plain, Wide; // the gallery's own buttons
    int CaptionPixels; // the text written over them
};

// The three sets: the colour displays (fit 240 × 240, so both orientations
// of the 320 × 240 displays), the web app (large), the display keypad
// (128 × 64, black and white).
const TButtonSet Sets[] = {
    {"", QSize(52, 36), 6, TLook::Colour, QSize(52, 36), QSize(112, 36), 16},
    {" (large)", QSize(112, 72), 12, TLook::Colour, QSize(112, 72), QSize(240, 72), 32},
    {" (small)", QSize(30, 14), 2, TLook::Mono, QSize(30, 14), QSize(62, 14), 9},
};

// Captions on the theme's buttons: bold, in the near white of the faces'
// labels (BGR), so that they read on the dark faces.
constexpr TColor CaptionColour = 0x00FAF0EB;

struct TKey {
    const char* Name; // nullptr: an empty cell
    TButtonClass Class;
    const char* Label = "";
    TSymbol Symbol = TSymbol::None;
};

struct TGroupSpec {
    const char* Name;
    int Columns;
    QList<TKey> Keys;
};

TButtonClass Transport(TTransportButtonClass c) { return TButtonClass(TransportClassGroup, c); }
TButtonClass Numeric(TNumericButtonClass c) { return TButtonClass(NumericClassGroup, c); }
TButtonClass Cursor(TCursorButtonClass c) { return TButtonClass(CursorClassGroup, c); }
// The maker's own functions (the amplifier's standby, volume, pages).
TButtonClass Maker(int Id) { return TButtonClass(TavexClassGroup, uint8_t(Id)); }

// The button groups the assistants bind, in the gallery's order; the first
// is the one the new-configuration assistant previews.
QList<TGroupSpec> GroupSpecs() {
    const TKey blank{nullptr, {}};
    return {
        {"Transport", 4,
         {{"Play", Transport(ButtonClass_Play), "", TSymbol::Play},
          {"Pause", Transport(ButtonClass_Pause), "", TSymbol::Pause},
          {"Stop", Transport(ButtonClass_Stop), "", TSymbol::Stop},
          {"Eject", Transport(ButtonClass_Eject), "", TSymbol::Eject},
          {"Rewind", Transport(ButtonClass_Rew), "", TSymbol::Rewind},
          {"Previous track", Transport(ButtonClass_PrevTrack), "", TSymbol::Previous},
          {"Next track", Transport(ButtonClass_NextTrack), "", TSymbol::Next},
          {"Fast forward", Transport(ButtonClass_FF), "", TSymbol::FastForward}}},
        {"Numeric keys", 3,
         {{"1", Numeric(ButtonClass_1), "1"}, {"2", Numeric(ButtonClass_2), "2"}, {"3", Numeric(ButtonClass_3), "3"},
          {"4", Numeric(ButtonClass_4), "4"}, {"5", Numeric(ButtonClass_5), "5"}, {"6", Numeric(ButtonClass_6), "6"},
          {"7", Numeric(ButtonClass_7), "7"}, {"8", Numeric(ButtonClass_8), "8"}, {"9", Numeric(ButtonClass_9), "9"},
          {"Channel down", Numeric(ButtonClass_PrevChannel), "CH-"},
          {"0", Numeric(ButtonClass_0), "0"},
          {"Channel up", Numeric(ButtonClass_NextChannel), "CH+"},
          blank,
          {"Enter", Numeric(ButtonClass_Enter1), "ENT"}}},
        {"Cursor", 3,
         {{"Menu", Cursor(ButtonClass_Menu), "MENU"}, {"Up", Cursor(ButtonClass_Up), "", TSymbol::Up}, blank,
          {"Left", Cursor(ButtonClass_Left), "", TSymbol::Left}, {"OK", Cursor(ButtonClass_Enter2), "OK"},
          {"Right", Cursor(ButtonClass_Right), "", TSymbol::Right},
          blank, {"Down", Cursor(ButtonClass_Down), "", TSymbol::Down}, blank}},
        {"Volume", 3,
         {{"Volume down", Maker(4), "", TSymbol::VolumeDown}, {"Mute", Maker(2), "", TSymbol::Mute},
          {"Volume up", Maker(3), "", TSymbol::VolumeUp}}},
        {"Power", 2, {{"Standby", Maker(1), "", TSymbol::Power}, {"All zones off", Maker(22), "ALL OFF"}}},
        // The amplifier's sources 1 to 6: its source commands (amplifier
        // zones, video switch) carry these classes.
        {"Sources", 3,
         {{"Source 1", Maker(5), "SRC 1"}, {"Source 2", Maker(6), "SRC 2"}, {"Source 3", Maker(7), "SRC 3"},
          {"Source 4", Maker(8), "SRC 4"}, {"Source 5", Maker(9), "SRC 5"}, {"Source 6", Maker(10), "SRC 6"}}},
        {"Page links", 2, {{"Home page", Maker(30), "", TSymbol::Home}, {"Back", Maker(31), "", TSymbol::Back}}},
    };
}

TTouchPanelImage* AddPicture(TGallery& Gallery, const QString& Name, const QImage& Image, bool PageItemImage) {
    TTouchPanelImage* picture = Gallery.AddNewImage(nullptr, PageItemImage);
    picture->SetGraphic(Image);
    if (Image.hasAlphaChannel()) picture->SetTransparencyMode(TTouchPanelImage::tmAlpha);
    picture->SetName(Name);
    return picture;
}

// A button of Into (a group, or the gallery itself when none) with both faces.
TTouchPanelButton* AddButton(TGallery& Gallery, TTouchPanelPageItemGroup* Into, const QString& Name,
                             const TButtonClass& Class, const QString& Label, TSymbol Symbol, QSize Size,
                             TLook Look) {
    TTouchPanelImage* up =
        AddPicture(Gallery, Name, starter::DrawButtonFace(Size, Label, Symbol, false, Look), true);
    TTouchPanelImage* down = AddPicture(Gallery, Name + QStringLiteral(" pressed"),
                                        starter::DrawButtonFace(Size, Label, Symbol, true, Look), true);
    auto* button = Into ? qobject_cast<TTouchPanelButton*>(Into->AddNewItem(TTouchPanelButton::StaticClass()))
                        : Gallery.AddNewButton(nullptr);
    button->SetName(Name);
    if (!Class.IsNone()) button->SetButtonClass(Class);
    button->SetImageReference(ort_UnpressedImage, up);
    button->SetImageReference(ort_PressedImage, down);
    return button;
}

// The backgrounds: one per display, both orientations of the 320 × 240 ones.
const struct {
    const char* Name;
    QSize Size;
    TLook Look;
} Backgrounds[] = {
    {"Dusk 320 x 240", QSize(320, 240), TLook::Colour},
    {"Dusk 240 x 320", QSize(240, 320), TLook::Colour},
    {"Dusk 1024 x 768", QSize(1024, 768), TLook::Colour},
    {"Dusk 128 x 64", QSize(128, 64), TLook::Mono},
};

void WriteImageGallery(TGallery& Gallery) {
    Gallery.CheckLoaded();
    TUndoSuspension suspension;
    for (const auto& b : Backgrounds)
        AddPicture(Gallery, QString::fromLatin1(b.Name), starter::DrawBackground(b.Size, b.Look), false);
    const QList<TGroupSpec> specs = GroupSpecs();
    for (const TButtonSet& set : Sets) {
        const QString suffix = QString::fromLatin1(set.Suffix);
        for (const TGroupSpec& spec : specs) {
            TTouchPanelPageItemGroup* group = Gallery.AddNewGroup(nullptr);
            group->SetName(QString::fromLatin1(spec.Name) + suffix);
            int columns = spec.Columns;
            // The small set keeps to three rows (the display keypad is 64 high).
            if (set.Look == TLook::Mono && (spec.Keys.size() + columns - 1) / columns > 3) {
                columns = int(spec.Keys.size() + 2) / 3;
            }
            QSize size = set.Button;
            if (set.Look == TLook::Mono) size.setWidth(std::min(size.width(), (126 - (columns - 1) * set.Gap) / columns));
            for (int i = 0; i < spec.Keys.size(); ++i) {
                const TKey& key = spec.Keys[i];
                if (!key.Name) continue;
                TTouchPanelButton* button =
                    AddButton(Gallery, group, QString::fromLatin1(key.Name) + suffix, key.Class,
                              QString::fromLatin1(key.Label), key.Symbol, size, set.Look);
                button->SetLeft((i % columns) * (size.width() + set.Gap));
                button->SetTop((i / columns) * (size.height() + set.Gap));
            }
        }
    }
    // Plain buttons for page access and single commands. The assistants
    // write the text over them in the style the buttons give their
    // generated overlay text: their overlay font and text colour.
    for (const TButtonSet& set : Sets) {
        const QString suffix = QString::fromLatin1(set.Suffix);
        TTouchPanelFont style;
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(set.CaptionPixels);
        font.setBold(true);
        style.SetFont(font);
        style.SetName(QStringLiteral("Caption") + suffix);
        auto* caption = qobject_cast<TTouchPanelFont*>(Gallery.AddObject(&style));
        for (TTouchPanelButton* button :
             {AddButton(Gallery, nullptr, QStringLiteral("Wide button") + suffix, {}, {}, TSymbol::None, set.Wide,
                        set.Look),
              AddButton(Gallery, nullptr, QStringLiteral("Square button") + suffix, {}, {}, TSymbol::None,
                        set.Plain, set.Look)}) {
            button->SetObjectReference(ort_OverlayFont, caption);
            button->SetTextColour(CaptionColour);
        }
    }
}

void WriteSoundGallery(TGallery& Gallery) {
    Gallery.CheckLoaded();
    TUndoSuspension suspension;
    const struct {
        const char* Name;
        QByteArray Wave;
    } sounds[] = {{"Click", starter::ClickWave()}, {"Chime", starter::ChimeWave()}, {"Alert", starter::AlertWave()}};
    for (const auto& s : sounds) {
        TTouchPanelSound* sound = Gallery.AddNewSound(nullptr);
        sound->SetName(QString::fromLatin1(s.Name));
        sound->SetWave(s.Wave);
    }
    // The click is what new configurations play on a touch.
    Gallery.Sounds(0)->SetStandard(true);
}

// ---- the example configurations

// The gallery's object of that name among Count objects (At gives them).
template <class T> T* Named(const QString& Name, int Count, const std::function<T*(int)>& At) {
    for (int i = 0; i < Count; ++i)
        if (At(i)->GetName() == Name) return At(i);
    throw std::runtime_error("the starter gallery has no " + Name.toStdString());
}
TTouchPanelImage* Picture(TGallery& G, const QString& Name) {
    return Named<TTouchPanelImage>(Name, G.ImageCount(), [&](int i) { return G.Images(i); });
}
TTouchPanelPageItemGroup* Group(TGallery& G, const QString& Name) {
    return Named<TTouchPanelPageItemGroup>(Name, G.GroupCount(), [&](int i) { return G.Groups(i); });
}
TTouchPanelButton* Button(TGallery& G, const QString& Name) {
    return Named<TTouchPanelButton>(Name, G.ButtonCount(), [&](int i) { return G.Buttons(i); });
}
TTouchPanelImage* PageItemPicture(TGallery& G, const QString& Name) {
    return Named<TTouchPanelImage>(Name, G.PageItemImageCount(), [&](int i) { return G.PageItemImages(i); });
}

// Places a copy of the gallery group centred on X (or at X when Centre is false) at Top.
// A group stands where its items are: SetPosition moves them all.
TTouchPanelPageItemGroup* Place(TTouchPanelPage* Page, TTouchPanelPageItemGroup* Source, int X, int Top, bool Centre) {
    TTouchPanelPageItemGroup* group = Page->AddNewGroup(Source);
    group->SetPosition(QPoint(Centre ? X - Source->GetWidth() / 2 : X, Top));
    return group;
}

// A colour touch keypad or amplifier display: a home page with power and
// volume and a button that opens the player page (transport and page links).
void BuildTouchPanel(TTouchPanel& Panel, TGallery& G, bool Portrait) {
    TUndoSuspension suspension;
    if (auto* settings = qobject_cast<TPNCSettings*>(Panel.GetSettings()))
        settings->SetRotation(Portrait ? TPNCSettings::Rotation90 : TPNCSettings::Rotation0);
    const int w = Panel.GetLogicalDisplayWidth(), h = Panel.GetLogicalDisplayHeight();
    TTouchPanelImage* theme = Picture(G, QStringLiteral("Dusk %1 x %2").arg(w).arg(h));
    Panel.SetThemeName(G.ShortName() + QStringLiteral(" - ") + theme->GetName());
    // The configuration's own copy of the picture (same GUID) serves both pages.
    TTouchPanelImage* background = Panel.AddNewImage(theme);
    auto* home = qobject_cast<TTouchPanelPage*>(Panel.GetHomePage());
    home->SetName(QStringLiteral("Home"));
    home->AddNewStaticImage(background);
    auto* player = qobject_cast<TTouchPanelPage*>(Panel.AddNewPage());
    player->SetName(QStringLiteral("Player"));
    player->AddNewStaticImage(background);

    Place(home, Group(G, QStringLiteral("Power")), 12, 16, false);
    TTouchPanelPageItemGroup* volume = Group(G, QStringLiteral("Volume"));
    Place(home, volume, w / 2, h - volume->GetHeight() - 16, true);
    TTouchPanelButton* open = home->AddNewButton(Button(G, QStringLiteral("Wide button")));
    open->SetLeft((w - open->GetWidth()) / 2);
    open->SetTop(h / 2 - open->GetHeight());
    open->SetObjectReference(ort_ShortPress, player);
    // The caption in the style the gallery's button gives its text.
    TTouchPanelTextImage* caption = Panel.AddNewTextImage();
    caption->SetName(QStringLiteral("Player"));
    caption->SetText(QStringLiteral("Player"));
    caption->SetFont(qobject_cast<TTouchPanelFont*>(open->GetObjectReference(ort_OverlayFont))->GetFont());
    caption->SetFontColour(open->GetTextColour());
    caption->SetTransparencyMode(TTouchPanelImage::tmAlpha);
    caption->GenerateImage();
    open->SetImageReference(ort_OverlayImage, caption);
    open->SetOverlayOffsetAuto(true);

    TTouchPanelPageItemGroup* transport = Group(G, QStringLiteral("Transport"));
    Place(player, transport, w / 2, h / 2 - transport->GetHeight() / 2 - 20, true);
    TTouchPanelPageItemGroup* links = Group(G, QStringLiteral("Page links"));
    Place(player, links, w / 2, h - links->GetHeight() - 16, true);
}

// A display keypad: the background, a home page that shows the volume with
// the first three sources, standby on the power key.
void BuildDisplayKeypad(TPND& Pnd, TGallery& G) {
    TUndoSuspension suspension;
    TTouchPanelImage* background = Picture(G, QStringLiteral("Dusk 128 x 64"));
    Pnd.SetThemeName(G.ShortName() + QStringLiteral(" - ") + background->GetName());
    TPNDSettings* settings = Pnd.GetPNDSettings();
    settings->SetBackgroundImage(Pnd.AddNewImage(background));
    settings->SetEnableBackgroundImage(true);
    auto* home = qobject_cast<TPNDPage*>(Pnd.AddNewPage());
    home->SetNameField(QStringLiteral("Main"));
    home->SetHomePage(true);
    home->SetShowVolume(true);
    for (TTavexCommand source : {vxSrc1Cmd, vxSrc2Cmd, vxSrc3Cmd}) {
        TPNDTavexCommand* command = Pnd.AddNewPNDTavexCommand();
        command->SetTavexCommand(source);
        home->AddCommand(command, -1);
    }
    TPNDTavexCommand* standby = Pnd.AddNewPNDTavexCommand();
    standby->SetTavexCommand(vxStandbyCmd);
    home->SetButtonAction(TPNDPage::Power, standby);
}

// The web app: a player page whose items show the large transport faces.
void BuildWebApp(TAmpWebApp& App, TGallery& G) {
    TUndoSuspension suspension;
    TTouchPanelImage* background = Picture(G, QStringLiteral("Dusk 1024 x 768"));
    App.SetThemeName(G.ShortName() + QStringLiteral(" - ") + background->GetName());
    auto* player = qobject_cast<TAmpWebAppPage*>(App.AddNewPage());
    player->SetNameField(QStringLiteral("Player"));
    for (const char* name : {"Play", "Pause", "Stop", "Previous track", "Next track"}) {
        TAmpWebAppPageItem* item = player->AppendItem();
        item->SetNameField(QString::fromLatin1(name));
        item->SetIcon(App.AddNewImage(PageItemPicture(G, QString::fromLatin1(name) + QStringLiteral(" (large)"))));
    }
}

// The button keypad of zone 1: standby, volume and the six bank keys send
// the amplifier's codes, banks 1 to 6 select sources 1 to 6.
void BuildButtonKeypad(tPNB& Pnb) {
    TUndoSuspension suspension;
    Pnb.SetZone(1);
    const TSource sources[] = {S1, S2, S3, S4, S5, S6};
    for (int bank = 0; bank < PNBBankCount; ++bank) Pnb.SetBankSourceAssignment(bank, sources[bank]);
    Pnb.SetupVXFunctions(1, AmpCommand);
}

QSet<QUuid> GuidsOf(TGallery& G) {
    QSet<QUuid> guids;
    G.ForEachChildList([&](TZDMObjectList* list) {
        std::function<void(TZDMObject*)> add = [&](TZDMObject* o) {
            guids << o->GetGUID();
            o->ForEachChildList([&](TZDMObjectList* l) {
                if (l->OwnsObjects())
                    for (TZDMObject* c : *l) add(c);
            });
        };
        for (TZDMObject* o : *list) add(o);
    });
    return guids;
}

void FixGallery(TGallery& G, const QString& Scope) {
    FixIdentities(
        [&](const std::function<void(TZDMObject*)>& fix) {
            G.ForEachChildList([&](TZDMObjectList* list) {
                if (list->OwnsObjects())
                    for (TZDMObject* o : *list) fix(o);
            });
        },
        Scope, {});
}

void SaveExample(TTouchPanel& Panel, const QString& Path, const QString& Scope, const QSet<QUuid>& Keep) {
    FixIdentities(
        [&](const std::function<void(TZDMObject*)>& fix) {
            Panel.ForEachStoredObject([&](TTouchPanelStoredObject* o) { fix(o); });
            fix(Panel.GetMacroFlags());
        },
        Scope, Keep);
    Panel.SetName(Path);
    if (!Panel.FileSave()) throw std::runtime_error("cannot save " + Path.toStdString());
}

void Run(const QString& Folder) {
    QDir().mkpath(Folder + QStringLiteral("/Examples"));
    const QString galleryPath = Folder + QStringLiteral("/Standard.gallery");
    const QString soundsPath = Folder + QStringLiteral("/Standard.sounds");
    QFile::remove(galleryPath);
    QFile::remove(soundsPath);

    TGallery sounds(soundsPath);
    WriteSoundGallery(sounds);
    FixGallery(sounds, QStringLiteral("Standard.sounds"));
    sounds.Save();
    sounds.Close();

    TGallery gallery(galleryPath);
    WriteImageGallery(gallery);
    FixGallery(gallery, QStringLiteral("Standard.gallery"));
    gallery.Save();
    const QSet<QUuid> keep = GuidsOf(gallery);

    const QString examples = Folder + QStringLiteral("/Examples/");
    {
        TPNC_2_8 panel;
        panel.Init();
        BuildTouchPanel(panel, gallery, false);
        SaveExample(panel, examples + QStringLiteral("Colour keypad.keycfg"), QStringLiteral("pnc"), keep);
    }
    {
        TVX_620MV_GUI panel;
        panel.Init();
        BuildTouchPanel(panel, gallery, true);
        SaveExample(panel, examples + QStringLiteral("Amplifier display.keycfg"), QStringLiteral("vx620mv"), keep);
    }
    {
        TPND pnd;
        pnd.Init();
        BuildDisplayKeypad(pnd, gallery);
        SaveExample(pnd, examples + QStringLiteral("Display keypad.keycfg"), QStringLiteral("pnd"), keep);
    }
    {
        TAmpWebApp app;
        app.Init();
        BuildWebApp(app, gallery);
        SaveExample(app, examples + QStringLiteral("Web app.keycfg"), QStringLiteral("webapp"), keep);
    }
    gallery.Close();
    {
        tPNB pnb;
        pnb.Init();
        BuildButtonKeypad(pnb);
        FixIdentities(
            [&](const std::function<void(TZDMObject*)>& fix) {
                pnb.ForEachChildList([&](TZDMObjectList* list) {
                    if (list->OwnsObjects())
                        for (TZDMObject* o : *list) fix(o);
                });
            },
            QStringLiteral("pnb"), {});
        pnb.SetName(examples + QStringLiteral("Button keypad.keycfg"));
        if (!pnb.FileSave()) throw std::runtime_error("cannot save the button keypad example");
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-content <folder>\n");
        return 2;
    }
    RegisterPanelKitClasses();
    zdm::RegisterButtonKeypadClasses();
    try {
        Run(QString::fromLocal8Bit(argv[1]));
    } catch (const ETavexError& e) {
        std::fprintf(stderr, "make-content: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-content: %s\n", e.what());
        return 1;
    }
    return 0;
}
