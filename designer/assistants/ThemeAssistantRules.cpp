/*
 * Holds the rules the theme assistants share: collecting themes (each a gallery picture fitting
 * the panel, with its gallery), matching a gallery's button groups to a device's commands, binding
 * a copied group's buttons to command wrappers, placing new items where they cover nothing, text
 * overlays and theme fonts, the add-device page's enable rules and the preview pictures. Galleries
 * come from a source that can be set, else from the main window's gallery pane. MatchGroups feeds
 * both the group list and NoMatchingGroupReason; BindGroupToCommands and AddAccessButton end in
 * PlaceWhereFree or FindFreeSpot, which share TakenPlaces and CandidatePlaces.
 */
#include "designer/assistants/ThemeAssistantRules.h"

#include "designer/galleries/ImageGalleryPane.h"
#include "designer/mainwindow/MainForm.h"
#include "model/CommandObjects.h"
#include "model/IRDatabase.h"
#include "platform/Resample.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScopeGuard>
#include <algorithm>
#include <limits>
#include <numeric>

namespace zdm {

// ---- themes

namespace {

// Empty by default; while empty, ImageGalleries falls back to the main window's pane.
TImageGallerySource& GallerySource() {
    static TImageGallerySource source;
    return source;
}

// The galleries of the main window's image-gallery pane.
QList<TGallery*> MainWindowGalleries() {
    QList<TGallery*> galleries;
    // Without a main window or a gallery pane the list is empty, and CollectThemes then finds no
    // themes.
    if (!TfrmMain::frmMain) return galleries;
    auto* pane = dynamic_cast<TImageGalleryPane*>(TfrmMain::frmMain->Galleries());
    if (!pane) return galleries;
    for (int i = 0; i < pane->GetImageGalleryCount(); ++i)
        if (TGallery* gallery = pane->GetImageGallery(i)) galleries << gallery;
    return galleries;
}

bool IsTavexClass(const TButtonClass& Class) { return Class.IsGroup(TavexClassGroup); }

} // namespace

void SetImageGallerySource(TImageGallerySource Source) { GallerySource() = std::move(Source); }

// A set source replaces the pane entirely.
QList<TGallery*> ImageGalleries() { return GallerySource() ? GallerySource()() : MainWindowGalleries(); }

std::vector<std::unique_ptr<TTheme>> CollectThemes(TTouchPanel* Panel) {
    std::vector<std::unique_ptr<TTheme>> themes;
    const QList<TGallery*> galleries = ImageGalleries();
    // Every gallery is asked to load, and pending events are processed once, before any theme is
    // read; this happens even for a null Panel, which then gets an empty list.
    for (TGallery* gallery : galleries) gallery->CheckLoaded(false, true);
    QCoreApplication::processEvents();
    if (!Panel) return themes;
    for (TGallery* gallery : galleries) {
        if (!gallery->HasThemes(Panel)) continue;
        const int count = gallery->ThemeCount(Panel);
        // One theme for each picture fitting the panel, e.g. a gallery with two such pictures
        // gives two themes sharing that gallery.
        for (int i = 0; i < count; ++i)
            if (TTouchPanelImage* background = gallery->Themes(i, Panel))
                themes.push_back(std::make_unique<TTheme>(gallery, background));
    }
    return themes;
}

// ---- matching

QList<TTouchPanelButton*> AllButtons(const TTouchPanelPageItemGroup* Group) {
    return Group ? Group->GetButtons() : QList<TTouchPanelButton*>();
}

bool GroupFits(const TTouchPanelPageItemGroup* Group, int DisplayWidth, int DisplayHeight) {
    // Fits when both sides are at most the display's: an 800 x 480 group fits an 800 x 480
    // display, an 801-wide one does not.
    return Group && Group->GetWidth() <= DisplayWidth && Group->GetHeight() <= DisplayHeight;
}

TGroupMatches MatchGroups(const QList<TTouchPanelPageItemGroup*>& Groups, const TCommandObjectList* Commands,
                          int DisplayWidth, int DisplayHeight) {
    // Per group: the number of matches and the buttons that no command fills.
    struct TCandidate {
        TTouchPanelPageItemGroup* Group;
        int Count;
        QList<TTouchPanelButton*> Empty;
    };
    QList<TCandidate> candidates;
    const int commandCount = Commands ? Commands->GetCommandCount() : 0;
    for (TTouchPanelPageItemGroup* group : Groups) {
        if (!GroupFits(group, DisplayWidth, DisplayHeight)) continue;
        TCandidate candidate{group, 0, {}};
        // Count grows once per command carrying the button's class, so a button whose class two
        // commands carry counts 2.
        for (TTouchPanelButton* button : AllButtons(group)) {
            const TButtonClass buttonClass = button->GetButtonClass();
            bool noMatch = true;
            for (int i = 0; i < commandCount; ++i) {
                const TCommandObject* command = Commands->GetCommand(i);
                if (command && command->HasButtonClass(buttonClass)) {
                    ++candidate.Count;
                    noMatch = false;
                } else if (IsTavexClass(buttonClass)) {
                    noMatch = false;
                }
            }
            if (noMatch) candidate.Empty << button;
        }
        // Groups without a single matched button are dropped.
        if (candidate.Count > 0) candidates << candidate;
    }
    // Stable, so equal counts keep gallery order: counts 3, 5, 3 become 5, 3, 3 with the two 3s in
    // their first order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Count > b.Count; });
    TGroupMatches matches;
    for (const TCandidate& candidate : candidates) {
        matches.Groups << candidate.Group;
        matches.Counts << candidate.Count;
        matches.EmptyButtons << candidate.Empty;
    }
    return matches;
}

QString NoMatchingGroupReason(const QList<TTouchPanelPageItemGroup*>& Groups, const TCommandObjectList* Commands,
                              const QString& ThemeName, int DisplayWidth, int DisplayHeight) {
    // An empty string means some group matches.
    if (!MatchGroups(Groups, Commands, DisplayWidth, DisplayHeight).Groups.isEmpty()) return {};
    const QString device = Commands ? Commands->GetName() : QString();
    const int commandCount = Commands ? Commands->GetCommandCount() : 0;
    if (commandCount == 0)
        return QStringLiteral("\"%1\" holds no commands, so no button group can be bound to it.").arg(device);
    // The classes the commands carry, in their order, each once.
    QStringList classes;
    for (int i = 0; i < commandCount; ++i)
        if (const TCommandObject* command = Commands->GetCommand(i))
            for (const TButtonClass& c : command->GetButtonClasses())
                if (!c.IsNone() && !classes.contains(c.GetName())) classes << c.GetName();
    if (classes.isEmpty())
        return QStringLiteral("No button group matches: the commands of \"%1\" have no button classes. Give them "
                              "classes in the Commands tab (Edit > Class), or drop the commands one at a time.")
            .arg(device);
    // At most three class names are shown: classes A to E give "A, B, C and 2 more".
    const int shown = 3;
    QString named = QStringList(classes.mid(0, shown)).join(QStringLiteral(", "));
    if (classes.size() > shown) named += QStringLiteral(" and %1 more").arg(classes.size() - shown);
    // Matching again with an unbounded display tells groups that are too large apart from groups
    // with no fitting class.
    const TGroupMatches anySize = MatchGroups(Groups, Commands, std::numeric_limits<int>::max(),
                                              std::numeric_limits<int>::max());
    if (!anySize.Groups.isEmpty())
        return QStringLiteral("The button groups of the theme \"%1\" that match \"%2\" (%3) are larger than the "
                              "display (%4 x %5). Choose another theme.")
            .arg(ThemeName, device, named)
            .arg(DisplayWidth)
            .arg(DisplayHeight);
    return QStringLiteral("No button group of the theme \"%1\" has a button of the classes of \"%2\" (%3). Choose "
                          "another theme, or drop the commands one at a time.")
        .arg(ThemeName, device, named);
}

QList<TTouchPanelPageItemGroup*> GalleryGroups(TGallery* Gallery) {
    QList<TTouchPanelPageItemGroup*> groups;
    if (!Gallery) return groups;
    const int count = Gallery->GroupCount();
    // Keeps the gallery's order, null entries included.
    for (int i = 0; i < count; ++i) groups << Gallery->Groups(i);
    return groups;
}

// ---- binding

TTouchPanelCommandWrapper* OwningWrapper(TTouchPanel* Panel, const TCommandObject* Command) {
    if (!Command) return nullptr;
    // A command owned by a wrapper gives that wrapper; otherwise the panel's wrapper list is
    // searched.
    if (auto* wrapper = qobject_cast<TTouchPanelCommandWrapper*>(Command->Owner())) return wrapper;
    // The panel's wrappers hold their commands without making them owners.
    if (Panel)
        for (int i = 0; i < Panel->GetCommandCount(); ++i)
            if (TTouchPanelCommandWrapper* wrapper = Panel->GetCommand(i); wrapper && wrapper->GetCommand() == Command)
                return wrapper;
    return nullptr;
}

int ZoneTypeOf(TTavexCommandType CommandType) {
    // Preamp and DorodavPreamp command types give PreampZone, every other type AmpZone.
    return CommandType == PreampCommand || CommandType == DorodavPreampCommand ? int(PreampZone) : int(AmpZone);
}

TTouchPanelPageItemGroup* BindGroupToCommands(TTouchPanelPageItemGroup* Source, TTouchPanelPage* Page,
                                              TTouchPanel* Panel, TCommandObjectList* Commands, bool RemoveUnused) {
    if (!Source || !Page || !Panel || !Commands) return nullptr;
    // The page gets a copy of Source; the gallery's own group is not changed.
    TTouchPanelPageItemGroup* group = Page->AddNewGroup(Source);
    // For a TTavexGroup command list, buttons of the IsTavexClass group stay unbound.
    const bool builtInGroup = qobject_cast<TTavexGroup*>(Commands) != nullptr;
    for (TTouchPanelButton* button : AllButtons(group)) {
        const TButtonClass buttonClass = button->GetButtonClass();
        if (buttonClass.IsNone()) continue;
        if (IsTavexClass(buttonClass) && builtInGroup) continue;
        TCommandObject* command = nullptr;
        // The first command in list order carrying the class wins, so each button gets at most one
        // command.
        for (int i = 0; i < Commands->GetCommandCount() && !command; ++i)
            if (TCommandObject* c = Commands->GetCommand(i); c && c->HasButtonClass(buttonClass)) command = c;
        if (!command) continue;
        TTouchPanelCommandWrapper* wrapper = OwningWrapper(Panel, command);
        // A command not yet on the panel gets a wrapper added, so every bound button refers to a
        // panel wrapper.
        if (!wrapper) wrapper = Panel->AddCommandObject(command, false);
        button->SetObjectReference(ort_ShortPress, wrapper);
    }

    // Buttons without a short-press reference are deleted (not those of the IsTavexClass group),
    // then the survivors are ungrouped and grouped into a new page group, which is the one
    // returned.
    if (RemoveUnused) {
        const QList<TTouchPanelButton*> buttons = AllButtons(group);
        for (auto it = buttons.crbegin(); it != buttons.crend(); ++it) {
            TTouchPanelButton* button = *it;
            if (!button->GetObjectReference(ort_ShortPress) && !IsTavexClass(button->GetButtonClass()))
                button->Delete();
        }
        QList<TTouchPanelPageItem*> items;
        group->Ungroup(items);
        group = Page->AddNewGroup(nullptr);
        for (TTouchPanelPageItem* item : items) group->Group(item, true);
    }

    // Zones are set only for a TTavexCommandGroup list; every zoned item in the group gets the
    // list's zone and the zone type from ZoneTypeOf.
    if (auto* zoneGroup = qobject_cast<TTavexCommandGroup*>(Commands)) {
        const int zoneType = ZoneTypeOf(zoneGroup->GetCommandType());
        for (int i = 0; i < group->GetItemCount(); ++i)
            if (auto* zoned = qobject_cast<TTouchPanelZonedPageItem*>(group->GetItem(i))) {
                zoned->SetZone(zoneGroup->GetZone());
                zoned->SetZoneType(zoneType);
            }
    }
    // The copy stands where the gallery's group stood; on a page that holds
    // buttons already (an earlier run's group) it goes where it covers nothing.
    PlaceWhereFree(Page, group, Panel);
    return group;
}

// ---- pages and buttons

bool BackgroundShows(const TTouchPanelPage* Page, const TTouchPanelImage* Picture) {
    if (!Page || !Picture) return false;
    const TTouchPanelStaticImage* background = Page->GetBackground();
    // Compared by the images' GUIDs, not by pointer.
    return background && background->GetImage() && background->GetImage()->GetGUID() == Picture->GetGUID();
}

TTouchPanelStaticImage* AddBackground(TTouchPanelPage* Page, TTouchPanelImage* Picture) {
    if (!Page || !Picture) return nullptr;
    // The page gets its local copy of Picture as a new static image; nothing already on the page
    // is removed.
    return Page->AddNewStaticImage(Page->GetLocalCopyAs(Picture));
}

QFont ThemeQFont(const TTouchPanel* Panel) {
    const TTouchPanelFont* font = Panel ? Panel->GetThemeFont() : nullptr;
    // Without a panel or a theme font this is a default QFont.
    return font ? font->GetFont() : QFont();
}

void SetPanelThemeFont(TTouchPanel* Panel, const QFont& Font) {
    if (!Panel) return;
    // An existing panel font equal to Font is reused, so choosing the same font twice adds no
    // second font.
    for (int i = 0; i < Panel->GetFontCount(); ++i)
        if (TTouchPanelFont* font = Panel->GetFont(i); font && font->GetFont() == Font) {
            Panel->SetThemeFont(font);
            return;
        }
    TUpdateScope scope(Panel);
    const TTouchPanelFont* previous = Panel->GetThemeFont();
    // The new font keeps the character subsets of the previous theme font, or 0 when there was
    // none.
    const uint16_t subsets = previous ? previous->GetCharSubsets() : uint16_t(0);
    TTouchPanelFont* font = Panel->AddNewFont();
    font->SetFont(Font);
    font->SetCharSubsets(subsets);
    font->SetName(Font.family());
    Panel->SetThemeFont(font);
}

TCaptionStyle CaptionStyle(const TTouchPanel* Panel, const TTouchPanelButton* Button) {
    // Colour starts at 0.
    TCaptionStyle style{ThemeQFont(Panel), 0};
    const auto* font = Button ? qobject_cast<const TTouchPanelFont*>(Button->GetObjectReference(ort_OverlayFont))
                              : nullptr;
    // A button without an overlay-font reference gets the theme font and colour 0.
    if (!font) return style;
    // A panel's theme font wins over the button's overlay font; the button's colour is used
    // whenever it has an overlay font.
    if (!Panel || !Panel->GetThemeFont()) style.Font = font->GetFont();
    style.Colour = Button->GetTextColour();
    return style;
}

TTouchPanelTextImage* SetTextOverlay(TTouchPanel* Panel, TTouchPanelButton* Button, const QString& Text) {
    if (!Panel || !Button) return nullptr;
    const TCaptionStyle style = CaptionStyle(Panel, Button);
    // Each call adds a new text image to the panel, named and filled with Text, then rendered with
    // the caption style.
    TTouchPanelTextImage* overlay = Panel->AddNewTextImage(nullptr, false);
    overlay->SetName(Text);
    overlay->SetText(Text);
    overlay->SetTransparencyMode(TTouchPanelImage::tmAlpha);
    overlay->SetFont(style.Font);
    overlay->SetFontColour(style.Colour);
    overlay->GenerateImage();
    Button->SetImageReference(ort_OverlayImage, overlay);
    // The overlay's offset is set to automatic.
    Button->SetOverlayOffsetAuto(true);
    return overlay;
}

namespace {

// The bounds of what the page marks as overlapping when covered (buttons and
// volume boxes, inside groups too), without Ignore and a group's members.
QList<QRect> TakenPlaces(const TTouchPanelPage* Page, const TTouchPanelPageItem* Ignore) {
    QList<TTouchPanelPageItem*> items, own;
    // Zoned page items are what the page marks as overlapping: buttons and volume boxes, nested
    // ones included.
    Page->GetAllItemsByClass(&TTouchPanelZonedPageItem::staticMetaObject, items);
    // When Ignore is a group its own zoned members are left out too, so a group never counts as
    // covering itself.
    if (auto* group = qobject_cast<const TTouchPanelPageItemGroup*>(Ignore))
        group->GetAllItemsByClass(&TTouchPanelZonedPageItem::staticMetaObject, own);
    QList<QRect> taken;
    for (const TTouchPanelPageItem* item : items)
        if (item != Ignore && !own.contains(item) && !item->GetBounds().isEmpty()) taken << item->GetBounds();
    return taken;
}

int CoveredCount(const QList<QRect>& Taken, const QRect& Place) {
    // Counts each taken rectangle that Place touches.
    return int(std::count_if(Taken.cbegin(), Taken.cend(), [&](const QRect& r) { return r.intersects(Place); }));
}

// The places of Size within DisplaySize, from the top, then from the left,
// that touch the display's edges or the right and bottom edges of Taken: a
// place slid up and left until it meets an edge stands on one of them.
QList<QRect> CandidatePlaces(const QList<QRect>& Taken, QSize Size, QSize DisplaySize) {
    // x positions are 0 and each taken right edge plus 1, y positions likewise: a taken (0, 0, 100
    // x 50) gives lefts {0, 100} and tops {0, 50}.
    QList<int> lefts{0}, tops{0};
    for (const QRect& r : Taken) {
        lefts << r.right() + 1;
        tops << r.bottom() + 1;
    }
    std::sort(lefts.begin(), lefts.end());
    std::sort(tops.begin(), tops.end());
    QList<QRect> places;
    for (int top : tops) {
        // Places leaving the display are dropped: a 100-high item on a 480-high display accepts
        // tops up to 380.
        if (top < 0 || top + Size.height() > DisplaySize.height()) continue;
        for (int left : lefts)
            if (left >= 0 && left + Size.width() <= DisplaySize.width()) places << QRect(QPoint(left, top), Size);
    }
    return places;
}

bool FitsDisplay(QSize Size, QSize DisplaySize) {
    // An empty size never fits, so zero-size items are never placed or moved.
    return !Size.isEmpty() && Size.width() <= DisplaySize.width() && Size.height() <= DisplaySize.height();
}

} // namespace

bool FindFreeSpot(const TTouchPanelPage* Page, QSize Size, QSize DisplaySize, QPoint& Spot,
                  const TTouchPanelPageItem* Ignore) {
    if (!Page || !FitsDisplay(Size, DisplaySize)) return false;
    const QList<QRect> taken = TakenPlaces(Page, Ignore);
    // The first uncovered candidate, top first, wins: with only (0, 0, 100 x 50) taken, a 50 x 50
    // size finds (0, 0) covered and returns (100, 0).
    for (const QRect& place : CandidatePlaces(taken, Size, DisplaySize))
        if (CoveredCount(taken, place) == 0) {
            Spot = place.topLeft();
            return true;
        }
    // On false Spot is left unchanged.
    return false;
}

void PlaceWhereFree(TTouchPanelPage* Page, TTouchPanelPageItem* Item, TTouchPanel* Panel) {
    if (!Page || !Item || !Panel) return;
    const QSize display(Panel->GetLogicalDisplayWidth(), Panel->GetLogicalDisplayHeight());
    const QRect current = Item->GetBounds();
    // An item larger than the display, or empty, stays where it is.
    if (!FitsDisplay(current.size(), display)) return;
    const QList<QRect> taken = TakenPlaces(Page, Item);
    // An item partly off the display starts at the largest int, so any inside candidate beats its
    // present place.
    int fewest = QRect(QPoint(0, 0), display).contains(current) ? CoveredCount(taken, current)
                                                                : std::numeric_limits<int>::max();
    if (fewest == 0) return;
    // The first place that covers nothing; on a page without one, the first
    // that covers fewest (where that is fewer than where the item stands).
    QPoint best = current.topLeft();
    for (const QRect& place : CandidatePlaces(taken, current.size(), display)) {
        const int covered = CoveredCount(taken, place);
        // Only strictly fewer covered items move the choice, so ties keep the earlier place.
        if (covered < fewest) {
            fewest = covered;
            best = place.topLeft();
            if (covered == 0) break;
        }
    }
    // The item moves only when a better place was found.
    if (best != current.topLeft()) Item->SetPosition(best);
}

TTouchPanelButton* AddAccessButton(TTouchPanelPage* AccessPage, TTouchPanelButton* Source, TTouchPanelPage* Target,
                                   TTouchPanel* Panel, bool Overlay, const QString& Text) {
    if (!AccessPage || !Source) return nullptr;
    TTouchPanelButton* button = AccessPage->AddNewButton(Source);
    // The copy stands where the gallery's button stood (mostly the top left),
    // on whatever an earlier assistant run put there: it goes where it covers nothing.
    QPoint spot;
    // The new button is ignored as taken; with no free spot it keeps the gallery button's
    // position.
    if (Panel && FindFreeSpot(AccessPage, button->GetBounds().size(),
                              QSize(Panel->GetLogicalDisplayWidth(), Panel->GetLogicalDisplayHeight()), spot, button))
        button->SetPosition(spot);
    // Pressing the button goes to Target.
    button->SetObjectReference(ort_ShortPress, Target);
    if (Overlay) SetTextOverlay(Panel, button, Text);
    return button;
}

TTouchPanelButton* AddThemedButton(TTouchPanelPage* Page, TTouchPanel* Panel, const TTheme* Theme,
                                   TTouchPanelButton* Source, TTouchPanelCommandWrapper* Wrapper) {
    if (!Page || !Panel || !Source || !Wrapper) return nullptr;
    TUpdateScope update(Page);
    // The background is added only when the page does not show the theme's picture yet, so
    // repeated buttons do not stack backgrounds.
    if (Theme && Theme->GetBackground() && !BackgroundShows(Page, Theme->GetBackground()))
        AddBackground(Page, Theme->GetBackground());
    TTouchPanelButton* button = Page->AddNewButton(Source);
    const TCommandObject* command = Wrapper->GetCommand();
    // The button takes the command's first class.
    if (command && !command->GetButtonClasses().isEmpty()) button->SetButtonClass(command->GetButtonClasses().first());
    // Buttons of the IsTavexClass group get no short-press reference.
    if (!IsTavexClass(button->GetButtonClass())) button->SetObjectReference(ort_ShortPress, Wrapper);
    // IR stream wrappers pass their zone on, the zone type through ZoneTypeOf.
    if (auto* ir = qobject_cast<TTouchPanelIRStream*>(Wrapper)) {
        button->SetZone(ir->GetZone());
        button->SetZoneType(ZoneTypeOf(ir->GetZoneType()));
    }
    // The overlay shows the command's name, or the wrapper's when it has no command.
    SetTextOverlay(Panel, button, command ? command->GetName() : Wrapper->GetName());
    return button;
}

// ---- enabling

TAddDeviceEnabling AddDeviceEnabling(const TAddDevicePageState& State) {
    TAddDeviceEnabling e;
    // New page with the add-button box checked and the overlay box clear: AddButton, ButtonSelect
    // and SetOverlay are on, OverlayText and SetFont off, and ReplaceBackground is off since it
    // needs the current page.
    e.ReplaceBackground = State.AddToCurrentPage && State.PageHasBackground && !State.BackgroundIsTheme;
    e.AddButton = !State.AddToCurrentPage;
    e.ButtonSelect = !State.AddToCurrentPage && State.AddButtonChecked;
    e.SetOverlay = e.ButtonSelect;
    e.OverlayText = e.SetOverlay && State.OverlayChecked;
    e.SetFont = e.OverlayText;
    return e;
}

// ---- pictures

QImage GroupPreview(const TTouchPanelImage* Background, TTouchPanelPageItemGroup* Group,
                    const QList<TTouchPanelButton*>& LeftOut, QRgb ListColour) {
    QImage icon(GroupIconSize, GroupIconSize, QImage::Format_RGB32);
    icon.fill(ListColour);
    if (!Group) return icon;
    const int bw = Background ? Background->GetWidth() : 0;
    const int bh = Background ? Background->GetHeight() : 0;
    const int gw = Group->GetWidth();
    const int gh = Group->GetHeight();
    // A square with the largest side holds both, centred: an 800 x 480 background and a 300 x 200
    // group give an 800 square, background at (0, 160), group at (250, 300).
    const int side = std::max({bw, bh, gw, gh});
    // Without any size the icon stays plain list colour.
    if (side <= 0) return icon;
    QImage square(side, side, QImage::Format_RGB32);
    square.fill(ListColour);
    {
        // Every group of the tree passes over the listed buttons, nested ones included.
        QList<TTouchPanelPageItem*> nested;
        Group->GetAllItemsByClass(&TTouchPanelPageItemGroup::staticMetaObject, nested);
        QList<TTouchPanelPageItemGroup*> groups{Group};
        for (TTouchPanelPageItem* item : nested)
            if (auto* inner = qobject_cast<TTouchPanelPageItemGroup*>(item); inner && inner != Group) groups << inner;
        QList<QList<QPointer<TTouchPanelPageItem>>> before;
        // Each group's left-out list is saved and replaced with LeftOut for the drawing, and put
        // back when the block ends.
        for (TTouchPanelPageItemGroup* group : groups) {
            before << group->LeftOutOfDrawing();
            group->LeftOutOfDrawing().clear();
            for (TTouchPanelButton* button : LeftOut) group->LeftOutOfDrawing() << button;
        }
        const auto restore = qScopeGuard([&] {
            for (int i = 0; i < groups.size(); ++i) groups[i]->LeftOutOfDrawing() = before[i];
        });
        QPainter painter(&square);
        if (Background) Background->Draw(painter, (side - bw) / 2, (side - bh) / 2, false);
        Group->Draw(painter, (side - gw) / 2, (side - gh) / 2, false);
    }
    // Lanczos resampling to the icon size; if it yields a null image the plain icon stays.
    const QImage resampled = platform::ResampleLanczos3(square, icon.size());
    if (!resampled.isNull()) icon = resampled.convertToFormat(QImage::Format_RGB32);
    return icon;
}

void DrawButtonEntry(QPainter& Painter, const QRect& Rect, const QColor& Fill, bool Enabled,
                     const TTouchPanelImage* Background, const TTouchPanelButton* Button, bool Overlay,
                     const QString& Text, const TCaptionStyle& Style) {
    Painter.fillRect(Rect, Fill);
    if (!Enabled) return;
    Painter.save();
    const auto restore = qScopeGuard([&] { Painter.restore(); });
    // Drawing is clipped to the entry inset by 5, 2, 4 and 1 pixels.
    Painter.setClipRect(Rect.adjusted(5, 2, -4, -1));
    if (Background) Background->Draw(Painter, Rect.left(), Rect.top(), false);
    if (!Button) return;
    // The button is centred in Rect; a button larger than Rect gets negative offsets and is
    // clipped.
    const QPoint at(Rect.left() + (Rect.width() - Button->GetWidth()) / 2,
                    Rect.top() + (Rect.height() - Button->GetHeight()) / 2);
    if (Overlay) {
        if (const TTouchPanelGraphic* picture = Button->GetFirstImage()) picture->Draw(Painter, at.x(), at.y(), false);
        Painter.setFont(Style.Font);
        const TColor c = Style.Colour; // BGR
        // The low byte is red: a value of 0x0000FF gives pure red.
        Painter.setPen(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawText(Rect, Qt::AlignCenter | Qt::TextSingleLine, Text);
    } else {
        Button->Draw(Painter, at.x(), at.y(), false);
    }
}

QSize PreviewSize(QSize Box, QSize Bitmap) {
    // A box not laid out yet, or a picture without pixels, shows nothing
    // (and the scale is never divided by a zero side).
    if (Box.width() <= 0 || Box.height() <= 0 || Bitmap.width() <= 0 || Bitmap.height() <= 0) return QSize(0, 0);
    const double scale =
        std::min(double(Box.width()) / double(Bitmap.width()), double(Box.height()) / double(Bitmap.height()));
    // Sizes are truncated, e.g. 800 x 480 in a 240 x 180 box gives 240 x 144.
    return QSize(int(double(Bitmap.width()) * scale), int(double(Bitmap.height()) * scale));
}

QImage ConfigurationPreview(const TTheme* Theme, QSize Box) {
    const TTouchPanelImage* background = Theme ? Theme->GetBackground() : nullptr;
    if (!background) return {};
    const QSize bitmapSize(background->GetWidth(), background->GetHeight());
    const QSize size = PreviewSize(Box, bitmapSize);
    if (size.isEmpty()) return {};
    // The preview is drawn at the background's full size, then scaled.
    QImage bitmap(bitmapSize, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    {
        QPainter painter(&bitmap);
        background->Draw(painter, 0, 0, false);
        // Only the gallery's first group is drawn, centred on the background.
        if (TGallery* gallery = Theme->GetGallery(); gallery && gallery->GroupCount() > 0)
            if (TTouchPanelPageItemGroup* group = gallery->Groups(0))
                group->Draw(painter, (bitmap.width() - group->GetWidth()) / 2,
                            (bitmap.height() - group->GetHeight()) / 2, false);
    }
    return platform::ResampleLanczos3(bitmap, size);
}

} // namespace zdm
