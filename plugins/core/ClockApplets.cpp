/*
 * Builds, reads back, verifies, copies and stores the settings of the two clock applets, and draws
 * their designer preview. Helpers in the unnamed namespace are templated on the clock class, so
 * both classes share them: the four flag bytes, the copy, and the XML save and load of the common
 * settings. GetData writes the base block, the flags, for TClockApplet the date font, the
 * time-zone part from PutTimeZone and the date format. SetData reads the same order and skips the
 * zone bytes. CompareData tries the base comparison first and falls back to MatchesButTimeZone.
 */
#include "plugins/core/ClockApplets.h"

#include "platform/TimeZoneSource.h"
#include "plugins/core/ClockAppProperties.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

namespace {

// XML element names for both clocks; TagDateFont is written and read only by TClockApplet.
const char* const TagDisplaySeconds = "display_seconds";
const char* const TagDisplayDate = "display_date";
const char* const TagScreenSave = "screen_save";
const char* const TagHour24 = "hour_24";
const char* const TagDateFormat = "date_format";
const char* const TagDateFont = "date_font";

// Size of the own fields besides the date format: four flags, (the date
// font,) two offset words and eight rule bytes.
constexpr int PNCFields = 4 + 2 + 2 * 2 + 8;
// Worked out, PNCFields is 18 and PNDFields is 16. The date format is left out because its encoded
// length varies, so GetSize adds it separately.
constexpr int PNDFields = 4 + 2 * 2 + 8;

// The settings both clocks share, for the two classes alike.
template <class T> void PutFlags(const T& Clock, TBinData& Data) {
    // The byte order is screen save, seconds, date, 24-hour, not the property order. GetFlags must
    // read the bytes in exactly this order.
    Data.put_byte(Clock.GetScreenSave() ? 1 : 0);
    Data.put_byte(Clock.GetDisplaySeconds() ? 1 : 0);
    Data.put_byte(Clock.GetDisplayDate() ? 1 : 0);
    Data.put_byte(Clock.GetHour24() ? 1 : 0);
}

template <class T> void GetFlags(T& Clock, TBinData& Data) {
    // Only a byte equal to 1 reads as true; any other value sets the flag false.
    Clock.SetScreenSave(Data.get_byte() == 1);
    Clock.SetDisplaySeconds(Data.get_byte() == 1);
    Clock.SetDisplayDate(Data.get_byte() == 1);
    Clock.SetHour24(Data.get_byte() == 1);
}

// Reads past the 12 time-zone bytes (two words, eight bytes). Neither clock keeps a zone, since
// GetData asks the PC for it again.
void SkipTimeZone(TBinData& Data) {
    Data.get_word();
    Data.get_word();
    for (int i = 0; i < 8; ++i) Data.get_byte();
}

// The date font is not part of this copy; TClockApplet::AssignTo copies it separately.
template <class T> void AssignSettings(const T& Source, T& Dest) {
    Dest.SetDisplaySeconds(Source.GetDisplaySeconds());
    Dest.SetDisplayDate(Source.GetDisplayDate());
    Dest.SetHour24(Source.GetHour24());
    Dest.SetScreenSave(Source.GetScreenSave());
    Dest.SetDateFormat(Source.GetDateFormat());
}

template <class T> void SaveSettings(const T& Clock, pugi::xml_node Element) {
    applets::SaveBool(Element, TagDisplaySeconds, Clock.GetDisplaySeconds());
    applets::SaveBool(Element, TagDisplayDate, Clock.GetDisplayDate());
    applets::SaveBool(Element, TagScreenSave, Clock.GetScreenSave());
    applets::SaveBool(Element, TagHour24, Clock.GetHour24());
    AddXMLTextElement(Element, TagDateFormat, Clock.GetDateFormat());
}

// Called once for each child element. A name that matches none of the tags leaves the clock
// unchanged; the caller's base LoadElement handles the base's own elements.
template <class T> void LoadSetting(T& Clock, pugi::xml_node Child) {
    const char* name = Child.name();
    if (NameIs(name, TagDisplaySeconds))
        Clock.SetDisplaySeconds(applets::LoadBool(Child));
    else if (NameIs(name, TagDisplayDate))
        Clock.SetDisplayDate(applets::LoadBool(Child));
    else if (NameIs(name, TagScreenSave))
        Clock.SetScreenSave(applets::LoadBool(Child));
    else if (NameIs(name, TagHour24))
        Clock.SetHour24(applets::LoadBool(Child));
    else if (NameIs(name, TagDateFormat))
        Clock.SetDateFormat(GetElementText(Child));
}

// The verification of both clocks once the generic comparison failed: the
// block built anew must match the bytes read back everywhere but in the
// time-zone part (Leading bytes before it, the date format from FormatAt to
// the end, its terminating byte included: in a multi-byte encoding the
// format has more bytes than characters).
bool MatchesButTimeZone(const QByteArray& Own, const QByteArray& Data, int Leading, int FormatAt) {
    // Blocks of different lengths never match. Example for TClockApplet with base size B: Leading
    // is B+6 and FormatAt is B+18, so only bytes B+6 to B+17, the 12 time-zone bytes, are exempt.
    if (Own.size() != Data.size() || Own.size() < FormatAt) return false;
    return Own.left(Leading) == Data.left(Leading) && Own.mid(FormatAt) == Data.mid(FormatAt);
}

void NoteTimeZone(const QString& Name, QStringList* Information) {
    // With a null Information the note is dropped, but the caller still accepts the block.
    if (Information) Information->append(Name + QStringLiteral(": time zone differs."));
}

} // namespace

// ---- shared pieces ----

namespace clockapplets {

// The function-local static holds the replaceable source, and returning it by reference lets
// callers assign a different function. The default queries QLocale::system() on each call.
std::function<QString()>& SystemShortDateFormat() {
    static std::function<QString()> source = [] { return QLocale::system().dateFormat(QLocale::ShortFormat); };
    return source;
}

QString DefaultDateFormat() {
    // Example: "dd/MM/yyyy" gives "w dd/mm/yyyy". Lower-casing turns "MM" into the "mm" that
    // PreviewDate replaces.
    return QStringLiteral("w ") + SystemShortDateFormat()().toLower();
}

QString PreviewTime(bool Hour24, bool DisplaySeconds) {
    if (Hour24) return DisplaySeconds ? QStringLiteral("17:12:34") : QStringLiteral("17:12");
    return DisplaySeconds ? QStringLiteral("5:12:34 p.m.") : QStringLiteral("5:12 p.m.");
}

QString PreviewDate(const QString& Format) {
    // Longer tokens come before their shorter forms ("dd" before "d", "yyyy" before "yy"). Trace
    // of "w dd/mm/yyyy": "Sat dd/mm/yyyy", "Sat 28/mm/yyyy", "Sat 28/02/yyyy", "Sat 28/02/2009";
    // the steps for "d", "m" and "yy" find nothing left to replace.
    static const char* const replacements[][2] = {{"w", "Sat"},    {"dd", "28"},   {"d", "28"}, {"mm", "02"},
                                                  {"m", "2"},      {"yyyy", "2009"}, {"yy", "09"}};
    QString date = Format;
    for (const auto& r : replacements) {
        const QString from = QString::fromLatin1(r[0]);
        // The search is case-sensitive, so upper-case letters such as "MM" stay as literal text.
        const qsizetype at = date.indexOf(from, 0, Qt::CaseSensitive);
        if (at >= 0) date.replace(at, from.size(), QString::fromLatin1(r[1]));
    }
    return date;
}

void PutTimeZone(TBinData& Data) {
    platform::TTimeZoneInformation tzi = platform::GetTimeZoneInformation();
    // When the zone result is TIME_ZONE_ID_UNKNOWN, the month of the standard-time change is
    // written as 0.
    if (tzi.Result == platform::TIME_ZONE_ID_UNKNOWN) tzi.StandardDate.Month = 0;
    // Each word is the negated sum of Bias and one of the two biases. Example: Bias -600 with
    // StandardBias 0 gives 600, and with DaylightBias -60 gives 660. A negative sum wraps on the
    // cast: -300 becomes 65236.
    Data.put_word(uint16_t(-(tzi.Bias + tzi.StandardBias)));
    Data.put_word(uint16_t(-(tzi.Bias + tzi.DaylightBias)));
    platform::TTimeZoneDate& standard = tzi.StandardDate;
    // The hour is shifted only when daylight time is ahead of standard time (a negative
    // DaylightBias); the daylight date is written unchanged.
    if (tzi.DaylightBias < 0) {
        // The change to standard time, given in daylight time, expressed in
        // standard time; an hour that falls below 0 carries into the day before.
        if (standard.Hour == 0) {
            // Example: a change at 0:00 on day 0 with DaylightBias -60 first becomes hour 24 of
            // day 6, (0+6)%7. After the shift below it is 23:00 on day 6.
            standard.Hour = 24;
            standard.DayOfWeek = (standard.DayOfWeek + 6) % 7;
        }
        // Only whole hours are applied, because integer division truncates toward zero: -60 shifts
        // by one hour.
        standard.Hour += tzi.DaylightBias / 60;
        // Each pass steps back one day, with (DayOfWeek+6)%7 wrapping day 0 to day 6.
        while (standard.Hour < 0) {
            standard.Hour += 24;
            standard.DayOfWeek = (standard.DayOfWeek + 6) % 7;
        }
    }
    // Writes the standard rule, then the daylight rule, four bytes each (month, day, day of week,
    // hour), for the eight rule bytes. Each field is cut to its low byte.
    for (const platform::TTimeZoneDate* d : {&tzi.StandardDate, &tzi.DaylightDate}) {
        Data.put_byte(uint8_t(d->Month));
        Data.put_byte(uint8_t(d->Day));
        Data.put_byte(uint8_t(d->DayOfWeek));
        Data.put_byte(uint8_t(d->Hour));
    }
}

} // namespace clockapplets

// ---- TClockApplet ----

TClockApplet::TClockApplet(TZDMObject* Owner) : TPNCApplet(Owner), mDateFormat(clockapplets::DefaultDateFormat()) {}

// The button classes of ClockClassGroup from ButtonClass_Clock_mode_select to
// ButtonClass_Clock_decrement, as GetButtonClassSequence yields them.
TButtonClasses TClockApplet::ClassButtonClasses() {
    return GetButtonClassSequence(ClockClassGroup, ButtonClass_Clock_mode_select, ButtonClass_Clock_decrement);
}

QString TClockApplet::ClassSettingsInfo() {
    return QStringLiteral("1. A VX-Q9 or VX-310M/620MV is required by this applet.\r\n"
                          "2. On the PNC-2.8 OLED, the panel will be shut down after five minutes despite the use "
                          "of this applet as a screen saver.");
}

const QMetaObject* TClockApplet::ClassPropertyFrame() {
    return &TFrameClockAppProperties::staticMetaObject;
}

void TClockApplet::SetDateFont(const TZDMRef<TTouchPanelFont>& Value) {
    // SetRecorded stores the result of LocalReference under "DateFont", so the property and undo
    // see the stored font, not the fallback.
    SetRecorded(mDateFont, applets::LocalReference(this, Value.Get()), "DateFont");
}

bool TClockApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                          uint8_t FirmwareTypeCode) const {
    // The version is compared as major*256+minor. 1024 is version 4.0, so 3.255 (1023) is
    // incompatible.
    return TPNCApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor < 1024;
}

int TClockApplet::GetSize() const {
    // The encoded byte length of the format plus one terminating byte, not its character count.
    // This must match what GetData writes.
    return TPNCApplet::GetSize() + PNCFields + int(TBinData::EncodeText(mDateFormat, GetEncoding()).size()) + 1;
}

TBinData TClockApplet::GetData() const {
    TBinData data = TPNCApplet::GetData();
    PutFlags(*this, data);
    // Writes the effective date font, which is the applet font when none is stored.
    data.put_object(GetDateFont().Get());
    // The zone is taken from the PC at each call, so two blocks built on either side of a zone
    // change differ here.
    clockapplets::PutTimeZone(data);
    data.put_string(mDateFormat, GetEncoding());
    return data;
}

void TClockApplet::SetData(TBinData& Data) {
    TPNCApplet::SetData(Data);
    GetFlags(*this, Data);
    // The font is not resolved here. It is registered under RefDateFont, and SetReference with
    // that index sets it.
    Data.AddReference(this, RefDateFont, false, false);
    SkipTimeZone(Data);
    SetDateFormat(Data.get_string(GetEncoding()));
}

bool TClockApplet::CompareData(const QByteArray& Data, QStringList* Information) const {
    // An exact base comparison wins outright; only on failure is the time-zone exemption tried.
    if (TPNCApplet::CompareData(Data, Information)) return true;
    const int base = TPNCApplet::GetSize();
    // base+6 covers the four flags and the two date-font bytes; the zone part starts there and the
    // format starts at base+18.
    if (!MatchesButTimeZone(GetData().Bytes(), Data, base + 6, base + PNCFields)) return false;
    NoteTimeZone(GetName(), Information);
    return true;
}

void TClockApplet::AssignTo(QObject* Dest) const {
    TPNCApplet::AssignTo(Dest);
    auto* d = qobject_cast<TClockApplet*>(Dest);
    // A destination of another class, or the applet itself, gets only the base copy.
    if (!d || d == this) return;
    TUpdateScope scope(d);
    AssignSettings(*this, *d);
    // The effective font: a copy of a clock without date font gets the applet font.
    d->SetDateFont(GetDateFont());
}

void TClockApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    SaveSettings(*this, Element);
    // Saves GetDateFont, so a clock without its own date font is saved naming the applet font.
    applets::SaveReference(Element, TagDateFont, GetDateFont());
}

void TClockApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNCApplet::LoadElement(Child, References);
    LoadSetting(*this, Child);
    // The date font is resolved later through References, with index RefDateFont.
    if (NameIs(Child.name(), TagDateFont)) applets::LoadReference(Child, References, RefDateFont);
}

void TClockApplet::SetReference(TTouchPanelObject* Object, int Index) {
    TPNCApplet::SetReference(Object, Index);
    // Anything but a font leaves the date font as it was.
    if (Index == RefDateFont)
        if (auto* font = qobject_cast<TTouchPanelFont*>(Object)) SetDateFont(font);
}

void TClockApplet::ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) {
    // Taken before the base replaces the applet font, which the date font may fall back to.
    const TTouchPanelFont* dateFont = GetDateFont().Get();
    TPNCApplet::ReplaceReferencedObject(Original, New);
    // Acts only when the date font in effect (stored or fallback) was the object being replaced.
    if (!Original || dateFont != Original) return;
    auto* font = qobject_cast<TTouchPanelFont*>(New);
    // A null New clears the stored date font. A non-font New throws EConvertError, after the base
    // has already done its replacement.
    if (New && !font)
        throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no TTouchPanelFont")
                                .arg(QString::fromLatin1(New->metaObject()->className())));
    SetDateFont(font);
}

void TClockApplet::CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited,
                                        TTreeList* TreeList, int& Count) const {
    TPNCApplet::CountChildReferences(aObject, Visited, TreeList, Count);
    // The effective date font is counted as a child link alongside the base's links.
    CountLink(GetDateFont().Get(), aObject, Visited, TreeList, Count);
}

void TClockApplet::LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) {
    TPNCApplet::LoadReferencedChildObjects(List);
    LoadLink(GetDateFont().Get(), List);
}

void TClockApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                    bool DisplayDesignerElements) const {
    TPNCApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    // Uses the metrics of the painter's font as the base drawing leaves it, which sets both the
    // time's baseline and the date line's offset.
    const QFontMetrics metrics(Canvas.font());
    const int x = Rect.left() + 3;
    const int top = Rect.top() + 3;
    // The points name the top left of the text; Qt draws from the baseline, hence the ascent.
    Canvas.drawText(QPoint(x, top + metrics.ascent()), clockapplets::PreviewTime(mHour24, mDisplaySeconds));
    if (!mDisplayDate) return;
    // The date line starts one line height, that of the text "5:12", below the time.
    const int dateTop = top + metrics.size(Qt::TextSingleLine, QStringLiteral("5:12")).height();
    // Without an effective date font, the date uses the current font and pen.
    if (const TTouchPanelFont* font = GetDateFont().Get()) {
        Canvas.setFont(font->GetFont());
        const TColor colour = ColorToRGB(GetTextColour());
        // The low byte is red, the next byte green and the third blue; for example 0x0000FF is
        // drawn pure red.
        Canvas.setPen(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    }
    // These font metrics are now those of the date font, if one was set above.
    Canvas.drawText(QPoint(x, dateTop + Canvas.fontMetrics().ascent()), clockapplets::PreviewDate(mDateFormat));
}

// ---- TClockPNDApplet ----

TClockPNDApplet::TClockPNDApplet(TZDMObject* Owner)
    : TPNDApplet(Owner), mDateFormat(clockapplets::DefaultDateFormat()) {}

const QMetaObject* TClockPNDApplet::ClassPropertyFrame() {
    return &TFrameClockPNDAppProperties::staticMetaObject;
}

bool TClockPNDApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                             uint8_t FirmwareTypeCode) const {
    // 257 is version 1.1, so version 1.0 (256) is incompatible.
    return TPNDApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor < 257;
}

int TClockPNDApplet::GetSize() const {
    // PNDFields (16) has no date-font bytes; the terminator adds one byte, as in TClockApplet.
    return TPNDApplet::GetSize() + PNDFields + int(TBinData::EncodeText(mDateFormat, GetEncoding()).size()) + 1;
}

TBinData TClockPNDApplet::GetData() const {
    TBinData data = TPNDApplet::GetData();
    PutFlags(*this, data);
    // With no date font, the zone part follows the flags directly.
    clockapplets::PutTimeZone(data);
    data.put_string(mDateFormat, GetEncoding());
    return data;
}

void TClockPNDApplet::SetData(TBinData& Data) {
    TPNDApplet::SetData(Data);
    GetFlags(*this, Data);
    SkipTimeZone(Data);
    SetDateFormat(Data.get_string(GetEncoding()));
}

bool TClockPNDApplet::CompareData(const QByteArray& Data, QStringList* Information) const {
    if (TPNDApplet::CompareData(Data, Information)) return true;
    const int base = TPNDApplet::GetSize();
    // base+4 covers only the flags; the zone bytes run from base+4 to base+15 and the format
    // starts at base+16.
    if (!MatchesButTimeZone(GetData().Bytes(), Data, base + 4, base + PNDFields)) return false;
    NoteTimeZone(GetName(), Information);
    return true;
}

void TClockPNDApplet::AssignTo(QObject* Dest) const {
    TPNDApplet::AssignTo(Dest);
    auto* d = qobject_cast<TClockPNDApplet*>(Dest);
    if (!d || d == this) return;
    TUpdateScope scope(d);
    // Has no font of its own to copy, unlike TClockApplet.
    AssignSettings(*this, *d);
}

void TClockPNDApplet::Save(pugi::xml_node Element) const {
    TPNDApplet::Save(Element);
    SaveSettings(*this, Element);
}

void TClockPNDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDApplet::LoadElement(Child, References);
    LoadSetting(*this, Child);
}
