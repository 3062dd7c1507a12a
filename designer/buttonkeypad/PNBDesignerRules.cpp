/*
 * Implements the designer's rules as free functions over the keypad model, so the windows and the
 * tests share one version of them. Two local helpers, whether a key holds a stream and whether an
 * object is an IR stream, underlie the menu states, the drop checks and AddToKey. AddToKey and
 * PasteNewHexCode change the document only after the keypad's memory check passes. Painting a bank
 * key and eliding its label go through one label rectangle, so the drawn text fits the width it
 * was cut to.
 */
#include "designer/buttonkeypad/PNBDesignerRules.h"

#include "model/IRTiming.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace zdm {

namespace {

// A null key counts as holding nothing, which turns off the stream commands for no key.
bool HoldsStream(const tKey* Key) {
    return Key && Key->IRStreamCount() > 0;
}

bool IsStream(const TZDMObject* Object) {
    return qobject_cast<const TIRStream*>(Object) != nullptr;
}

} // namespace

int BankOfClick(tKeyIndex_PNB KeyIndex, tKeypadZoneType ZoneType) {
    if (KeyIndex < 0 || KeyIndex >= PNBBankCount) return -1;
    // Bank key 0 switches amplifier and preamplifier in both-zones mode.
    if (KeyIndex == 0 && ZoneType == BothZones) return -1;
    return KeyIndex;
}

bool KeyAcceptsDrop(const tKey* Target, const TZDMObject* Dragged) {
    if (!Target || Target->GetReserved()) return false;
    return IsStream(Dragged) || qobject_cast<const tKey*>(Dragged);
}

int NewStreamsOf(const TZDMObject* Source, const tKey* Target) {
    if (IsStream(Source)) return 1;
    if (auto* key = qobject_cast<const tKey*>(Source))
        return std::max(0, key->IRStreamCount() - (Target && Target != key ? Target->IRStreamCount() : 0));
    return 0;
}

TKeyMenuState KeyMenuState(tKeyIndex_PNB KeyIndex, const tKey* Key, const TZDMObject* ClipboardObject,
                           bool HexCodeInClipboard) {
    TKeyMenuState s;
    const bool usable = Key && !Key->GetReserved();
    // These three act on the key's existing streams, so they share one condition.
    s.Cut = s.Copy = s.Clear = usable && HoldsStream(Key);
    s.Paste = usable && (IsStream(ClipboardObject) || qobject_cast<const tKey*>(ClipboardObject));
    s.PasteNew = usable && HexCodeInClipboard;
    // Label depends only on the index being a bank key, not on the key being present or reserved.
    s.Label = KeyIndex >= 0 && KeyIndex < PNBBankCount;
    return s;
}

bool AddToKey(tPNB& Keypad, tKey* Target, const TZDMObject* Source,
              const std::function<bool(TCommandObject*)>& CanAddCommand) {
    if (!Target || Target->GetReserved()) return false;
    if (auto* stream = qobject_cast<const TIRStream*>(Source)) {
        // A stream costs one slot; memory is checked before CanAddCommand, so a full keypad
        // refuses without asking the caller.
        if (!Keypad.CheckMemory(1)) return false;
        if (CanAddCommand && !CanAddCommand(const_cast<TIRStream*>(stream))) return false;
        Target->GetMacro(Press_Short)->AddNewCommandObject(stream);
        return true;
    }
    if (auto* key = qobject_cast<const tKey*>(Source)) {
        // A key dropped on itself adds nothing.
        if (key == Target) return false;
        if (!Keypad.CheckMemory(NewStreamsOf(key, Target))) return false;
        // Assign copies the name over; it is saved here and written back after.
        const QString name = Target->GetName();
        TUpdateScope scope(Target);
        Target->Assign(key);
        Target->SetName(name);
        return true;
    }
    return false;
}

TIRStream* PasteNewHexCode(tPNB& Keypad, TIRMacro* Macro, const QString& Text) {
    if (!Macro || !Keypad.CheckMemory(1)) return nullptr;
    // Parsing into a scratch stream first means a throwing text leaves Macro unchanged.
    TIRStream scratch;
    const TShortenedPeriods shortened =
        scratch.SetHexCode(Text); // raises the hex-code error for an invalid text
    // A text too short to hold the counts is left alone by the stream; the
    // user asked for a code all the same and is told why none came.
    if (scratch.IsEmpty()) throw EIRTimingError(QStringLiteral("Invalid hex code string."));
    scratch.SetName(QStringLiteral("unknown"));
    auto* added = static_cast<TIRStream*>(Macro->AddNewCommandObject(&scratch));
    // The shortened-times notice only follows a stream that was actually added.
    if (added) irtiming::TellShortenedPeriods(shortened, QStringLiteral("Hex Code"));
    return added;
}

int BankLabelLeft(int TextWidth) {
    // Example: width 30 gives 16; width 60 gives 6, raised to 13, so wider labels start further
    // left but never before x 13.
    return std::max(13, 26 - TextWidth / 3);
}

namespace {
QRect BankLabelRect(int TextWidth) {
    // The right and bottom corners are exclusive (x 51, y 22); for width 30 the rectangle spans x
    // 16..50, 35 pixels.
    return QRect(QPoint(BankLabelLeft(TextWidth), 5), QPoint(51 - 1, 22 - 1));
}
} // namespace

QString BankLabelText(const QFontMetrics& Metrics, const QString& Label) {
    return Metrics.elidedText(Label, Qt::ElideRight, BankLabelRect(Metrics.horizontalAdvance(Label)).width());
}

void PaintBankKey(QPainter& Painter, const QPixmap& BlankFace, bool Selected, const QString& Label) {
    Painter.drawPixmap(0, 0, BlankFace);
    Painter.setPen(Qt::NoPen);
    // Corner 4 as the keypad's bar has it; rectangles given by their corners.
    const auto bar = [&](int l, int t, int r, int b, const QColor& c) {
        Painter.setBrush(c);
        // The corners given are exclusive, hence the minus one.
        Painter.drawRoundedRect(QRect(QPoint(l, t), QPoint(r - 1, b - 1)), 2, 2);
    };
    bar(4, 4, 13, 24, Selected ? SelectedBankBarColour : BankBarColour);
    // Each glow bar sits one pixel inside the previous one on every side.
    if (Selected) {
        bar(5, 5, 12, 23, BankGlowColours[0]);
        bar(6, 6, 11, 22, BankGlowColours[1]);
        bar(7, 7, 10, 21, BankGlowColours[2]);
    }
    const QFontMetrics fm(Painter.font());
    Painter.setPen(Qt::black);
    Painter.drawText(BankLabelRect(fm.horizontalAdvance(Label)),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, BankLabelText(fm, Label));
}

TRepeatRule CheckRepeat(const tKey* Key, TPressDurationType Press, int Repeat) {
    // Only a repeat of 0 can break a rule; a null key always passes.
    if (!Key || Repeat != 0) return TRepeatRule::Ok;
    const TIRMacro* macro = Key->GetMacro(Press);
    // Checked first, so a non-alternating multi-stream short macro of a key with a long press
    // reports SequentialNeedsRepeat.
    if (!macro->GetAlternating() && macro->GetCommandCount() > 1) return TRepeatRule::SequentialNeedsRepeat;
    if (Press == Press_Short && Key->HasLongPress()) return TRepeatRule::ShortPressNeedsRepeat;
    return TRepeatRule::Ok;
}

QString RepeatHint(TRepeatRule Rule) {
    switch (Rule) {
    case TRepeatRule::SequentialNeedsRepeat:
        return QStringLiteral("Sequential macros require repeat > 0");
    case TRepeatRule::ShortPressNeedsRepeat:
        return QStringLiteral("Short press commands require repeat > 0");
    default:
        return QStringLiteral("Repeat");
    }
}

bool ShowsAlternatingSwitch(const TIRMacro* Macro) {
    return Macro && Macro->GetCommandCount() == 2;
}

QString LongPressText(int Position) {
    // Written with a point whatever the locale, as the keypad's own texts are ("0.2s").
    return QString::number((Position + 2) / 10.0, 'f', 1) + QStringLiteral("s");
}

QString KeyCaption(const tKey* Key) {
    if (!Key) return QString();
    QString caption = Key->GetKeyLabel().isEmpty() ? Key->GetName() : Key->GetKeyLabel();
    if (Key->GetReserved()) caption += QStringLiteral(" (reserved)");
    return caption;
}

TRowMenuState RowMenuState(const tKey* Key, const TIRMacro* Macro, const TIRStream* Stream, int Index,
                           const TZDMObject* ClipboardObject, bool HexCodeInClipboard) {
    TRowMenuState s;
    // The placeholder row leaves the stream commands off but still offers paste, paste new and
    // clear all.
    if (Stream && Macro && Index >= 0) {
        s.MoveUp = Index >= 1;
        s.MoveDown = Index < Macro->GetCommandCount() - 1;
        s.Cut = s.Copy = s.Delete = s.HexCodeCopy = true;
        // Offered only for the exact name that PasteNewHexCode gives a pasted stream.
        s.AutoSetName = Stream->GetName() == QLatin1String("unknown");
    }
    s.Paste = RowAcceptsDrop(ClipboardObject);
    s.PasteNew = HexCodeInClipboard;
    s.ClearAll = HoldsStream(Key);
    return s;
}

bool RowAcceptsDrop(const TZDMObject* Dragged) {
    if (IsStream(Dragged)) return true;
    auto* key = qobject_cast<const tKey*>(Dragged);
    return key && key->IRStreamCount() == 1;
}

TZoneControls ZoneControls(int ZoneItem, bool AmpPreampChecked) {
    TZoneControls c;
    // Item 0 becomes zone -1, which disables everything. Example: item 33 is zone 32: radios off,
    // amplifier forced, sources on, and bank 0's source on even with the both-zones box checked.
    const int zone = ZoneItem - 1;
    c.RadiosEnabled = zone >= 0 && zone <= 31;
    c.ForceAmplifier = zone >= 32;
    c.SourcesEnabled = zone >= 0;
    // Bank 0's source is off when both zones apply, as its key then switches zones rather than
    // banks.
    c.Bank0SourceEnabled = zone >= 0 && !(AmpPreampChecked && !c.ForceAmplifier);
    return c;
}

tKeypadZoneType ZoneTypeOnOK(int ZoneItem, bool AmpPreampChecked, bool PreampChecked) {
    // With the list on "(not used)" a checked both-zones box is ignored and the type falls to
    // preamplifier or amplifier.
    if (AmpPreampChecked && ZoneItem > 0) return BothZones;
    if (PreampChecked) return PreampZone;
    return AmpZone;
}

} // namespace zdm
