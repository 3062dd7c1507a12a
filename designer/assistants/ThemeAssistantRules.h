#pragma once
// The headless part of the theme assistants (add a device, add a command,
// set up a new touch-panel configuration): where the themes come from, which
// gallery groups fit a panel and match a device's commands, how a chosen
// group is bound to the commands and placed on a page, the access button
// and the command button with their text overlays, the enabling rules of the
// add-device dialog's second page, and the pictures the dialogs preview.
// The dialogs (AddDeviceFrm.h, AddIRStreamFrm.h, NewTPConfigFrm.h) call
// these; tests reach them without a dialog. GUI thread.
#include "designer/galleries/ImageGallery.h"
#include "panelkit/TouchPanel.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TCommandObject;
class TCommandObjectList;

namespace zdm {

// ---- themes

// The image galleries of the main window, in its list's order (none without
// a main window or gallery pane). Tests put their own source in place and
// restore the default with an empty function.
using TImageGallerySource = std::function<QList<TGallery*>()>;
void SetImageGallerySource(TImageGallerySource Source);
QList<TGallery*> ImageGalleries();

// The themes of every gallery for Panel: each gallery's load is started in
// the background (pictures dormant), pending events are processed once, then
// each gallery that has themes for Panel gives its themes in order (each
// query waits for that gallery's load).
std::vector<std::unique_ptr<TTheme>> CollectThemes(TTouchPanel* Panel);

// ---- matching (add device)

struct TGroupMatches {
    // Groups that fit and match, by descending count; equal counts keep the
    // gallery's order.
    QList<TTouchPanelPageItemGroup*> Groups;
    QList<int> Counts;
    // Buttons of those groups (nested groups included) that no command
    // matches and whose class is not one of the maker's own.
    QList<TTouchPanelButton*> EmptyButtons;
};

// The buttons of Group, nested groups included, in order.
QList<TTouchPanelButton*> AllButtons(const TTouchPanelPageItemGroup* Group);
// The group fits a display of that size.
bool GroupFits(const TTouchPanelPageItemGroup* Group, int DisplayWidth, int DisplayHeight);
// Counts, per group that fits, one for each command carrying the class of
// each of its buttons; a group with a count above 0 matches.
TGroupMatches MatchGroups(const QList<TTouchPanelPageItemGroup*>& Groups, const TCommandObjectList* Commands,
                          int DisplayWidth, int DisplayHeight);
// The groups of a gallery in its order.
QList<TTouchPanelPageItemGroup*> GalleryGroups(TGallery* Gallery);
// Why no group of Groups (the theme ThemeName's) matches Commands on a
// display of that size, as the add-device dialog says it: the list holds no
// commands, its commands carry no button class, no group has a button of
// their classes, or the groups that have one are larger than the display.
// Empty when some group matches.
QString NoMatchingGroupReason(const QList<TTouchPanelPageItemGroup*>& Groups, const TCommandObjectList* Commands,
                              const QString& ThemeName, int DisplayWidth, int DisplayHeight);

// ---- binding (add device)

// The panel's wrapper that holds Command itself, or none.
TTouchPanelCommandWrapper* OwningWrapper(TTouchPanel* Panel, const TCommandObject* Command);
// The zone type of items driven by commands of that type.
int ZoneTypeOf(TTavexCommandType CommandType);

// Places a copy of Source on Page and binds each of its buttons (nested
// groups included) to the first command of Commands carrying its class: its
// short press becomes the command's wrapper of Panel (the wrapper it sits
// in, or Panel's wrapper for a library command). The maker's own classes
// stay unbound when Commands is a built-in group of the maker. With
// RemoveUnused, buttons left without a short press whose class is not one of
// the maker's are deleted (walked from the last) and the remaining items are
// gathered into a new group. A built-in command group of one zone gives the
// group's zoned items its zone and zone type. The group keeps the gallery
// group's place unless it covers buttons or volume boxes of Page there; then
// it goes where it covers nothing, or least (PlaceWhereFree). Returns the
// placed group.
TTouchPanelPageItemGroup* BindGroupToCommands(TTouchPanelPageItemGroup* Source, TTouchPanelPage* Page,
                                              TTouchPanel* Panel, TCommandObjectList* Commands, bool RemoveUnused);

// ---- pages and buttons

// Page's background shows Picture (compared by GUID).
bool BackgroundShows(const TTouchPanelPage* Page, const TTouchPanelImage* Picture);
// Picture (of a gallery) as Page's background, through Page's document.
TTouchPanelStaticImage* AddBackground(TTouchPanelPage* Page, TTouchPanelImage* Picture);
// The panel's theme font as a font to draw with (the default font without one).
QFont ThemeQFont(const TTouchPanel* Panel);
// Makes Font the panel's theme font: a font of the panel with that face when
// there is one, else a new one (with the subsets of the previous theme font).
void SetPanelThemeFont(TTouchPanel* Panel, const QFont& Font);
// How the assistants write a caption over a button.
struct TCaptionStyle {
    QFont Font;
    TColor Colour = 0; // BGR
};
// The caption style of Button on Panel. A button whose gallery gives its
// generated overlay text a font (its overlay font reference, with its text
// colour) has captions in that style, the panel's theme font taking the
// font's place once the user has chosen one; any other button has the
// theme font (the default font without one) in black.
TCaptionStyle CaptionStyle(const TTouchPanel* Panel, const TTouchPanelButton* Button);
// A new text picture of Panel named and reading Text (alpha blending, the
// button's caption style, rendered) as Button's overlay, placed automatically.
TTouchPanelTextImage* SetTextOverlay(TTouchPanel* Panel, TTouchPanelButton* Button, const QString& Text);
// Where an item of Size on Page covers no button or volume box of the page
// (items inside groups included; Ignore, and a group's members, left out)
// and stays within DisplaySize: the first such spot from the top, then from
// the left. Spots touch the page's edges or the right and bottom edges of
// those items, so a free place is found whenever there is one. False when
// there is none.
bool FindFreeSpot(const TTouchPanelPage* Page, QSize Size, QSize DisplaySize, QPoint& Spot,
                  const TTouchPanelPageItem* Ignore = nullptr);
// Leaves Item (on Page) where it is when it covers nothing there within
// Panel's display, else moves it to FindFreeSpot's place; on a page without
// room, to the first such place that covers fewest buttons and volume boxes
// when that is fewer than where it stands.
void PlaceWhereFree(TTouchPanelPage* Page, TTouchPanelPageItem* Item, TTouchPanel* Panel);
// A copy of Source on AccessPage whose short press opens Target, placed where
// it covers no button or volume box of the page (where the copy stands when
// no such place is free); with Overlay, Text becomes its overlay.
TTouchPanelButton* AddAccessButton(TTouchPanelPage* AccessPage, TTouchPanelButton* Source, TTouchPanelPage* Target,
                                   TTouchPanel* Panel, bool Overlay, const QString& Text);
// The command button: Theme's background on Page unless it shows it, a copy
// of Source with the command's first class, the wrapper as short press
// (unless the class is one of the maker's), an IR code's zone and zone type,
// and the command's name as overlay. One update of Page.
TTouchPanelButton* AddThemedButton(TTouchPanelPage* Page, TTouchPanel* Panel, const TTheme* Theme,
                                   TTouchPanelButton* Source, TTouchPanelCommandWrapper* Wrapper);

// ---- enabling rules of the add-device dialog's second page

struct TAddDevicePageState {
    bool AddToCurrentPage = true;
    bool PageHasBackground = false;
    bool BackgroundIsTheme = false;
    bool AddButtonChecked = true;
    bool OverlayChecked = true;
};
struct TAddDeviceEnabling {
    bool ReplaceBackground = false;
    bool AddButton = false;
    bool ButtonSelect = false;
    bool SetOverlay = false;
    bool OverlayText = false;
    bool SetFont = false;
};
TAddDeviceEnabling AddDeviceEnabling(const TAddDevicePageState& State);

// ---- pictures

// The icon side of the add-device dialog's group list.
inline constexpr int GroupIconSize = 128;
// The group preview: the background and the group (without LeftOut) centred
// on a square of ListColour, resampled to the icon size.
QImage GroupPreview(const TTouchPanelImage* Background, TTouchPanelPageItemGroup* Group,
                    const QList<TTouchPanelButton*>& LeftOut, QRgb ListColour);
// An entry of a button list: the rectangle filled with Fill; a disabled
// entry stays blank; inside the clipped rectangle the background at the top
// left, then either the button's first picture where the button would stand
// centred with Text centred over it in Style, or the button drawn centred.
void DrawButtonEntry(QPainter& Painter, const QRect& Rect, const QColor& Fill, bool Enabled,
                     const TTouchPanelImage* Background, const TTouchPanelButton* Button, bool Overlay,
                     const QString& Text, const TCaptionStyle& Style);
// The size a picture of Bitmap's size is shown at in Box (proportional,
// truncated); empty when either is empty.
QSize PreviewSize(QSize Box, QSize Bitmap);
// The new-configuration preview: Theme's background on white with the
// gallery's first group centred, resampled to PreviewSize(Box, …); null
// when that size is empty.
QImage ConfigurationPreview(const TTheme* Theme, QSize Box);

} // namespace zdm
