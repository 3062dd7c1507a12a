#pragma once
// The rules of the button-keypad designer and of its settings dialog, apart
// from the widgets that show them: what a click on a key selects, what a key
// accepts, which pop-up commands are offered, the repeat warnings, the layout
// of a bank key's label, and the additions to keys with their memory check.
// The windows call these; tests reach them without pixels. GUI thread.
#include "designer/buttonkeypad/ButtonKeypad.h"

#include <QColor>
#include <QPixmap>
#include <QString>
#include <functional>

class QFontMetrics;
class QPainter;

namespace zdm {

// --- keypad picture

// The bank a click on key `KeyIndex` selects; -1 when the click selects no
// bank (not a bank key, or bank key 0 while the keypad runs both zones).
int BankOfClick(tKeyIndex_PNB KeyIndex, tKeypadZoneType ZoneType);

// A key takes a dragged IR stream or key unless it is reserved.
bool KeyAcceptsDrop(const tKey* Target, const TZDMObject* Dragged);

// The streams an addition of Source to Target adds to the keypad: 1 for an IR
// stream; for a key, whose content replaces the target's, its streams less
// those of the target (never below 0).
int NewStreamsOf(const TZDMObject* Source, const tKey* Target);

// The enabled commands of the key pop-up menu.
struct TKeyMenuState {
    bool Label = false;
    bool Cut = false;
    bool Copy = false;
    bool Paste = false;
    bool Clear = false;
    bool PasteNew = false;
    bool operator==(const TKeyMenuState&) const = default;
};
TKeyMenuState KeyMenuState(tKeyIndex_PNB KeyIndex, const tKey* Key, const TZDMObject* ClipboardObject,
                           bool HexCodeInClipboard);

// Adds Source (an IR stream or a key) to Target after the memory check:
// a copy of a stream appended to the short-press macro (when CanAddCommand
// allows it), or a key's content with Target keeping its name and label.
// False when nothing was added (the user has been told why).
bool AddToKey(tPNB& Keypad, tKey* Target, const TZDMObject* Source,
              const std::function<bool(TCommandObject*)>& CanAddCommand);

// Appends to Macro a stream read from the hex code Text, named "unknown",
// after the memory check. The text is read into a scratch stream first, so an
// invalid text raises the hex-code error and adds nothing; a text too short
// to be a code raises "Invalid hex code string." and adds nothing either.
// Returns the new stream; null when the memory check refused (and said so).
// A code whose times had to be shortened is added and the user told so once.
TIRStream* PasteNewHexCode(tPNB& Keypad, TIRMacro* Macro, const QString& Text);

// --- bank-key face

// Indicator colours of a bank key: the bar of an unselected bank, the bar of
// the selected one and its three glow steps, inner last.
inline const QColor BankBarColour(224, 224, 240);
inline const QColor SelectedBankBarColour(96, 112, 224);
inline const QColor BankGlowColours[3] = {QColor(112, 128, 240), QColor(128, 144, 248),
                                          QColor(136, 152, 255)};

// Left edge of a bank key's label of that pixel width: 26 - width / 3, at least 13.
int BankLabelLeft(int TextWidth);
// The label as drawn: cut with an ellipsis to end before x = 51.
QString BankLabelText(const QFontMetrics& Metrics, const QString& Label);
// Paints a bank key's face: the blank face, the indicator (with its glow when
// Selected) and Label, elided to fit.
void PaintBankKey(QPainter& Painter, const QPixmap& BlankFace, bool Selected, const QString& Label);

// --- key editor

enum class TRepeatRule { Ok, SequentialNeedsRepeat, ShortPressNeedsRepeat };
// The rule check of a repeat count `Repeat` of a stream in the macro of
// `Press` of Key.
TRepeatRule CheckRepeat(const tKey* Key, TPressDurationType Press, int Repeat);
QString RepeatHint(TRepeatRule Rule);

// The alternating switch shows for a macro of exactly two streams.
bool ShowsAlternatingSwitch(const TIRMacro* Macro);
// The long-press time as shown: (Position + 2) / 10 with one decimal and a
// point whatever the locale, then "s" ("0.2s" .. "1.7s").
QString LongPressText(int Position);

// Key editor caption: the label or the name, " (reserved)" for a reserved key.
QString KeyCaption(const tKey* Key);

// The enabled commands of the key editor's row pop-up menu.
struct TRowMenuState {
    bool MoveUp = false;
    bool MoveDown = false;
    bool Cut = false;
    bool Copy = false;
    bool Delete = false;
    bool HexCodeCopy = false;
    bool AutoSetName = false;
    bool Paste = false;
    bool PasteNew = false;
    bool ClearAll = false;
    bool operator==(const TRowMenuState&) const = default;
};
// `Stream` is null and `Index` -1 for the placeholder row of an empty macro.
TRowMenuState RowMenuState(const tKey* Key, const TIRMacro* Macro, const TIRStream* Stream, int Index,
                           const TZDMObject* ClipboardObject, bool HexCodeInClipboard);
// A row takes an IR stream or a key that holds exactly one.
bool RowAcceptsDrop(const TZDMObject* Dragged);

// --- settings dialog

// What the zone list and the zone type enable. ZoneItem is the zone list's
// item index (0: "(not used)", zone + 1 otherwise).
struct TZoneControls {
    bool RadiosEnabled = false;
    bool ForceAmplifier = false; // a zone 32..95 has only the amplifier type
    bool SourcesEnabled = false;
    bool Bank0SourceEnabled = false;
    bool operator==(const TZoneControls&) const = default;
};
TZoneControls ZoneControls(int ZoneItem, bool AmpPreampChecked);
// The zone type stored on OK.
tKeypadZoneType ZoneTypeOnOK(int ZoneItem, bool AmpPreampChecked, bool PreampChecked);

} // namespace zdm
