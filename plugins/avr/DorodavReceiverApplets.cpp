/*
 * Extends the tuner applets with the receiver's model, zone and display settings, kept in three
 * forms: a binary block appended after the base block (GetSize, GetData, SetData), XML elements
 * (Save, LoadElement) and property copies (AssignTo). Every setter goes through SetRecorded. The
 * receiver-type setters pull back to fallbacks any zone, port device or playlists setting that the
 * new type lacks, so every reader sets the type before those fields. The colour-keypad applet
 * draws a preview, and it takes its display settings from the container's extender when one is
 * attached. The extender keeps those display settings in its own fixed ten-byte block.
 */
#include "plugins/avr/DorodavReceiverApplets.h"

#include "model/XMLHelpers.h"
#include "panelkit/PanelPageItems.h"
#include "plugins/avr/DorodavReceiverAppProperties.h"
#include "plugins/avr/DorodavReceiverPNDAppProperties.h"

#include <QFontMetrics>
#include <QMetaEnum>
#include <QPainter>

namespace {

// Element names shared by the applets and the extender for saving and loading; a file that uses
// any other name for a field leaves that field unchanged on load.
const char* const TagReceiver = "receiver";
const char* const TagPortDevice = "port_device";
const char* const TagZone = "zone";
const char* const TagProgressColour = "progress_colour";
const char* const TagShowSource = "show_source";
const char* const TagShowProgressbar = "show_progressbar";
const char* const TagShowPlaylists = "show_playlists";
const char* const TagiPodMode = "ipod_mode";
const char* const TagShowVolume = "show_volume";
const char* const TagTavexControl = "enable_tavex_control";
const char* const TagUpDownKeys = "up_down_keys";
const char* const TagUpDownKeysLong = "up_down_keys_long";

// Counts the bytes of Text in the given encoding, not its characters, because the block sizes and
// the length word need bytes.
int TextBytes(const QString& Text, panelformat::TTextEncoding Encoding) {
    return int(TBinData::EncodeText(Text, Encoding).size());
}

// The length word of the stations' text (its bytes and the terminating byte), then the text.
void PutStationText(TBinData& Data, const QString& Text, panelformat::TTextEncoding Encoding) {
    // For example, a text that encodes to three bytes gets a length word of 4.
    Data.put_word(uint16_t(TextBytes(Text, Encoding) + 1));
    Data.put_string(Text, Encoding);
}

// A zone the model sets know; anything else is the main zone.
uint8_t SafeZone(uint8_t Value) {
    // With the header's four zones, 0 and 5 both become 1 and 3 stays 3.
    return Value >= 1 && Value <= DorodavReceiverZoneCount ? Value : 1;
}

// The display settings a preview draws with.
struct TDisplaySettings {
    uint8_t PortDevice;
    TColor ProgressColour;
    bool Source;
    bool Progressbar;
    bool Playlists;
};

// For example, 0x0000FF gives pure red and 0xFF0000 pure blue; bits above the third byte are
// dropped.
QColor ColourOf(TColor Colour) {
    // TColor keeps red in the low byte.
    return QColor(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF);
}

using TUpDownKeys = TDorodavReceiverPNDApplet::TUpDownKeys;

// Reads a key setting saved by UpDownKeysText: the element text must be an enumerator's exact
// identifier, such as "TuneUpDown", which maps to 2.
TUpDownKeys UpDownKeysFromText(pugi::xml_node Child) {
    const QString text = GetElementText(Child);
    const QMetaEnum keys = QMetaEnum::fromType<TUpDownKeys>();
    bool ok = false;
    const int value = keys.keyToValue(text.toLatin1().constData(), &ok);
    // Unknown text throws EConvertError quoting the text and the element's name, instead of
    // falling back to a default.
    if (!ok)
        throw EConvertError(QStringLiteral("Invalid property value '%1' in the element \"%2\"")
                                .arg(text, QString::fromUtf8(Child.name())));
    return TUpDownKeys(value);
}

// A value outside the enumeration has no identifier and gives an empty string.
QString UpDownKeysText(TUpDownKeys Value) {
    return QString::fromLatin1(QMetaEnum::fromType<TUpDownKeys>().valueToKey(Value));
}

} // namespace

// ---- TDorodavReceiverApplet ----

TDorodavReceiverApplet::TDorodavReceiverApplet(TZDMObject* Owner) : TTunerApplet(Owner) {
    SetZone(1);
    SetDisplaySource(true);
    SetDisplayProgressbar(true);
    SetDisplayPlaylists(false);
    // This changes nothing, because mReceiverType already starts as DTR_6_9 and the setter returns
    // early on an equal value.
    SetReceiverType(DTR_6_9);
    SetPortDevice(Port_device_none);
    SetProgressbarColour(8421504);
    SetiPodMode(iPod_Mode_Default);
}

QString TDorodavReceiverApplet::ClassSettingsInfo() {
    return QStringLiteral("For Ethernet control make sure \"Network control\" is enabled. Use a static IP address\r\n"
                          "on the amplifier and enter its IP address into the device assigned to the applet.\r\n"
                          "The amplifier uses TCP port 60128 by default.");
}

const QMetaObject* TDorodavReceiverApplet::ClassPropertyFrame() {
    return &TFrameDorodavReceiverAppProperties::staticMetaObject;
}

void TDorodavReceiverApplet::SetReceiverType(uint8_t Value) {
    // Fallbacks run only on a real change, so setting the same type again never resets the zone,
    // the port device or the playlists.
    if (Value == mReceiverType) return;
    Updating("ReceiverType");
    mReceiverType = Value;
    // Tests the zone already set; switching to a type without zone 3 while zone 3 is set moves the
    // applet to zone 1.
    if (!DorodavReceiverHasZone(Value, mZone)) SetZone(1);
    if (!DorodavReceiversWithPort.Contains(Value)) SetPortDevice(Port_device_none);
    if (!DorodavReceiversWithPlaylists.Contains(Value)) SetDisplayPlaylists(false);
    Updated();
}

void TDorodavReceiverApplet::SetZone(uint8_t Value) {
    SetRecorded(mZone, SafeZone(Value), "Zone");
}

TTriState TDorodavReceiverApplet::ButtonClassRelevant(const TButtonClass& ButtonClass) const {
    // Classes of other groups get tristate_none, so this applet gives no verdict on them; this
    // group's classes are judged by type, zone and the light flag.
    if (ButtonClass.Group != DorodavReceiverClassGroup) return tristate_none;
    return DorodavReceiverButtonRelevant(mReceiverType, mZone, ButtonClass.ClassID, IsLight()) ? tristate_set
                                                                                               : tristate_clear;
}

bool TDorodavReceiverApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                                    uint8_t FirmwareTypeCode) const {
    // The version packs as major*256+minor: 3.255 gives 1023 and is rejected, while 4.0 gives 1024
    // and passes unless the base rejects it.
    return TTunerApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor < 1024;
}

int TDorodavReceiverApplet::GetSize() const {
    // The 12 fixed bytes include the length word; the extra 1 is the text's terminating byte, and
    // each station adds two bytes for the object GetData puts.
    return TTunerApplet::GetSize() + 12 + TextBytes(GetStationsText(), GetEncoding()) + 1 + 2 * GetStationCount();
}

TBinData TDorodavReceiverApplet::GetData() const {
    TBinData data = TTunerApplet::GetData();
    // Seeking to the base size appends these fields right after the base block, in the order
    // SetData reads them.
    data.Seek(TTunerApplet::GetSize());
    data.put_byte(mReceiverType);
    data.put_byte(mPortDevice);
    data.put_byte(mZone);
    data.put_RGB(mProgressbarColour);
    // Bit 0 is the source, bit 1 the progress bar and bit 2 the playlists; source plus playlists
    // alone gives 5.
    data.put_byte(uint8_t((mDisplaySource ? 1 : 0) | (mDisplayProgressbar ? 2 : 0) | (mDisplayPlaylists ? 4 : 0)));
    data.put_byte(miPodMode);
    // This zero byte and zero word only hold the layout; SetData reads them and discards them.
    data.put_byte(0);
    data.put_word(0);
    PutStationText(data, GetStationsText(), GetEncoding());
    for (int i = 0; i < GetStationCount(); ++i) data.put_object(GetStationImage(i));
    return data;
}

void TDorodavReceiverApplet::SetData(TBinData& Data) {
    TTunerApplet::SetData(Data);
    // The type is read first, so its fallbacks act on the old values, and the stored zone, port
    // device and playlists read afterwards overwrite them.
    SetReceiverType(Data.get_byte());
    SetPortDevice(Data.get_byte());
    SetZone(Data.get_byte());
    SetProgressbarColour(Data.get_RGB());
    const uint8_t flags = Data.get_byte();
    SetDisplaySource(flags & 1);
    SetDisplayProgressbar(flags & 2);
    SetDisplayPlaylists(flags & 4);
    SetiPodMode(Data.get_byte());
    Data.get_byte();
    Data.get_word();
    Data.get_word(); // the length follows from the terminating byte
    SetStationsText(Data.get_string(GetEncoding()));
    // Registers one reference per station, numbered from RefStationImage, matching the objects
    // GetData wrote in station order; the count is taken after the stations' text is set.
    for (int i = 0; i < GetStationCount(); ++i) Data.AddReference(this, RefStationImage + i, false, false);
}

void TDorodavReceiverApplet::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    TTunerApplet::AssignTo(Dest);
    // Only receiver applets and their variants take these fields; any other destination gets only
    // the base AssignTo.
    if (auto* d = qobject_cast<TDorodavReceiverApplet*>(Dest)) {
        // One update scope wraps all the setter calls; the type is copied first so that its
        // fallbacks cannot undo the zone, port and playlists copied after it.
        TUpdateScope update(d);
        d->SetReceiverType(mReceiverType);
        d->SetPortDevice(mPortDevice);
        d->SetZone(mZone);
        d->SetProgressbarColour(mProgressbarColour);
        d->SetDisplaySource(mDisplaySource);
        d->SetDisplayProgressbar(mDisplayProgressbar);
        d->SetDisplayPlaylists(mDisplayPlaylists);
        d->SetiPodMode(miPodMode);
    }
}

void TDorodavReceiverApplet::Save(pugi::xml_node Element) const {
    TTunerApplet::Save(Element);
    applets::SaveInt(Element, TagReceiver, mReceiverType);
    applets::SaveInt(Element, TagPortDevice, mPortDevice);
    applets::SaveInt(Element, TagZone, mZone);
    applets::SaveInt(Element, TagProgressColour, mProgressbarColour);
    applets::SaveBool(Element, TagShowSource, mDisplaySource);
    applets::SaveBool(Element, TagShowProgressbar, mDisplayProgressbar);
    applets::SaveBool(Element, TagShowPlaylists, mDisplayPlaylists);
    applets::SaveInt(Element, TagiPodMode, miPodMode);
}

void TDorodavReceiverApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    // The base sees each child first; a name that matches no branch here changes nothing.
    TTunerApplet::LoadElement(Child, References);
    const char* name = Child.name();
    // Stored bytes: larger numbers keep their low 8 bits.
    if (NameIs(name, TagReceiver)) SetReceiverType(uint8_t(applets::LoadInt(Child, Receiver_type_unknown)));
    else if (NameIs(name, TagPortDevice)) SetPortDevice(uint8_t(applets::LoadInt(Child, Port_device_none)));
    else if (NameIs(name, TagZone)) SetZone(uint8_t(applets::LoadInt(Child, 1)));
    else if (NameIs(name, TagProgressColour)) SetProgressbarColour(applets::LoadStrictInt(Child));
    else if (NameIs(name, TagShowSource)) SetDisplaySource(applets::LoadBool(Child));
    else if (NameIs(name, TagShowProgressbar)) SetDisplayProgressbar(applets::LoadBool(Child));
    else if (NameIs(name, TagShowPlaylists)) SetDisplayPlaylists(applets::LoadBool(Child));
    else if (NameIs(name, TagiPodMode)) SetiPodMode(uint8_t(applets::LoadInt(Child, iPod_Mode_Default)));
}

void TDorodavReceiverApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                              bool DisplayDesignerElements) const {
    TTunerApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    // The applet's own settings are the default; an extender on the container replaces all five
    // together.
    TDisplaySettings s{mPortDevice, mProgressbarColour, mDisplaySource, mDisplayProgressbar, mDisplayPlaylists};
    if (auto* container = qobject_cast<TTouchPanelAppletContainer*>(AppletContainer))
        if (auto* e = qobject_cast<TDorodavReceiverAppletContainerExtender*>(container->GetExtender()))
            s = {e->GetPortDevice(), e->GetProgressbarColour(), e->GetDisplaySource(), e->GetDisplayProgressbar(),
                 e->GetDisplayPlaylists()};

    // Text starts 3 pixels inside each edge. top is the running line position, and each printed
    // line moves it down by the line's height.
    const QRect area = Rect.adjusted(3, 3, -3, -3);
    const QFontMetrics metrics(Canvas.font());
    const auto height = [&metrics](const QString& Text) { return metrics.size(Qt::TextSingleLine, Text).height(); };
    int top = area.top();
    // left and centred each draw one line at top and then advance it, so the order of the calls is
    // the order of the lines.
    const auto left = [&](const QString& Text) {
        Canvas.drawText(QPoint(area.left(), top + metrics.ascent()), Text);
        top += height(Text);
    };
    const auto centred = [&](const QString& Text) {
        const int x = area.left() + (area.width() - metrics.horizontalAdvance(Text)) / 2;
        Canvas.drawText(QPoint(x, top + metrics.ascent()), Text);
        top += height(Text);
    };
    const QColor progress = ColourOf(s.ProgressColour);

    // The source line is centred for the dock device, reads "DAB" for that tuner, and otherwise
    // shows a sample FM frequency.
    if (s.Source) {
        if (s.PortDevice == Port_iPod_Dock) centred(QStringLiteral("iPod"));
        else if (s.PortDevice == Port_DAB_Tuner) left(QStringLiteral("DAB"));
        else left(QStringLiteral("FM 103.20"));
    }
    if (s.PortDevice == Port_iPod_Dock && s.Playlists) {
        const int barHeight = height(QStringLiteral("W"));
        // A one-line bar in the progress colour is filled first, so the "Playlists" line drawn
        // next sits on it as a highlight.
        Canvas.fillRect(QRect(area.left(), top, area.width(), barHeight), progress);
        left(QStringLiteral("Playlists"));
        Canvas.setBrush(GetBackgroundTransparent() ? QBrush(Qt::NoBrush) : QBrush(ColourOf(GetBackgroundColour())));
        for (const char* line : {"Artists", "Albums", "Genres", "Songs", "Composers", "Shuffle Songs", "Now Playing",
                                 "<line 9>", "<line 10>"})
            left(QString::fromLatin1(line));
    } else if (s.PortDevice == Port_iPod_Dock) {
        // Without playlists, the dock device shows sample track, album and artist lines.
        centred(QStringLiteral("<Track>"));
        centred(QStringLiteral("<Album>"));
        centred(QStringLiteral("<Artist>"));
        if (s.Progressbar) {
            const int barHeight = height(QStringLiteral("X"));
            const QPen pen = Canvas.pen();
            Canvas.setPen(progress);
            Canvas.setBrush(Qt::NoBrush);
            // The outline is one pixel smaller in each direction so that its right and bottom
            // edges stay inside the bar. The fill covers half the width as a sample position, and
            // the saved pen is restored so that later text keeps its colour.
            Canvas.drawRect(QRect(area.left(), top, area.width() - 1, barHeight - 1));
            Canvas.fillRect(QRect(area.left(), top, area.width() / 2, barHeight), progress);
            Canvas.setPen(pen);
            // Drawing the bar does not move top, so the time is written on the bar's own row, over
            // it.
            centred(QStringLiteral("2:35"));
        }
        centred(QStringLiteral("3 of 11"));
    } else {
        // Any other port device shows a single sample line.
        left(QStringLiteral("News & Advertising"));
    }
}

// ---- the variants ----

TDorodavReceiverZone2Applet::TDorodavReceiverZone2Applet(TZDMObject* Owner) : TDorodavReceiverApplet(Owner) {
    // Only the zone differs from the base defaults.
    SetZone(2);
}

TDorodavReceiverZone3Applet::TDorodavReceiverZone3Applet(TZDMObject* Owner) : TDorodavReceiverApplet(Owner) {
    // The type is set first so that SetReceiverType's zone check runs against zone 1, and zone 3
    // is set afterwards.
    SetReceiverType(DTR_10_5);
    SetZone(3);
}

TDorodavReceiverLiteApplet::TDorodavReceiverLiteApplet(TZDMObject* Owner) : TDorodavReceiverApplet(Owner) {}

// ---- TDorodavReceiverPNDApplet ----

TDorodavReceiverPNDApplet::TDorodavReceiverPNDApplet(TZDMObject* Owner) : TTunerPNDApplet(Owner) {
    SetZone(1);
    SetDisplaySource(true);
    SetDisplayProgressbar(true);
    SetDisplayVolume(true);
    SetEnableTavexControl(false);
    SetReceiverType(DTR_6_9);
    SetPortDevice(Port_device_none);
    SetUpDownKeys(SourceUpDown);
    SetUpDownKeysLong(UpDownNone);
}

const QMetaObject* TDorodavReceiverPNDApplet::ClassPropertyFrame() {
    return &TFrameDorodavReceiverPNDAppProperties::staticMetaObject;
}

void TDorodavReceiverPNDApplet::SetReceiverType(uint8_t Value) {
    if (Value == mReceiverType) return;
    Updating("ReceiverType");
    mReceiverType = Value;
    // As in the colour keypad, but there are no playlists to reset.
    if (!DorodavReceiverHasZone(Value, mZone)) SetZone(1);
    if (!DorodavReceiversWithPort.Contains(Value)) SetPortDevice(Port_device_none);
    Updated();
}

void TDorodavReceiverPNDApplet::SetZone(uint8_t Value) {
    SetRecorded(mZone, SafeZone(Value), "Zone");
}

bool TDorodavReceiverPNDApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                                       uint8_t FirmwareTypeCode) const {
    // 1.0 packs to 256 and is rejected, while 1.1 gives 257 and passes unless the base rejects it.
    return TTunerPNDApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor <= 256;
}

int TDorodavReceiverPNDApplet::GetSize() const {
    // The 12 fixed bytes are the type, port device, zone, zero word, flags, key byte, zero byte,
    // zero word and length word; the 1 is the terminator. There are no station images.
    return TTunerPNDApplet::GetSize() + 12 + TextBytes(GetStationsText(), GetEncoding()) + 1;
}

TBinData TDorodavReceiverPNDApplet::GetData() const {
    TBinData data = TTunerPNDApplet::GetData();
    data.Seek(TTunerPNDApplet::GetSize());
    data.put_byte(mReceiverType);
    data.put_byte(mPortDevice);
    data.put_byte(mZone);
    data.put_word(0);
    // Bit 3 is the enable-control flag; all four flags set give 15.
    data.put_byte(uint8_t((mDisplaySource ? 1 : 0) | (mDisplayProgressbar ? 2 : 0) | (mDisplayVolume ? 4 : 0) |
                          (mEnableTavexControl ? 8 : 0)));
    // The low nibble is the short press and the high nibble the long press: TuneUpDown (2) short
    // with PresetUpDown (3) long gives 0x32.
    data.put_byte(uint8_t((mUpDownKeys & 0x0F) | ((mUpDownKeysLong & 0x0F) << 4)));
    data.put_byte(0);
    data.put_word(0);
    PutStationText(data, GetStationsText(), GetEncoding());
    return data;
}

void TDorodavReceiverPNDApplet::SetData(TBinData& Data) {
    TTunerPNDApplet::SetData(Data);
    SetReceiverType(Data.get_byte());
    SetPortDevice(Data.get_byte());
    SetZone(Data.get_byte());
    Data.get_word();
    const uint8_t flags = Data.get_byte();
    SetDisplaySource(flags & 1);
    SetDisplayProgressbar(flags & 2);
    SetDisplayVolume(flags & 4);
    SetEnableTavexControl(flags & 8);
    const uint8_t keys = Data.get_byte();
    const int shortKeys = keys & 0x0F;
    const int longKeys = keys >> 4;
    // A short-key value of none or above DABPresetUpDown becomes SourceUpDown. A key byte of 0x70
    // gives SourceUpDown for the short press and, because 7 exceeds 4, none for the long press.
    SetUpDownKeys(shortKeys == UpDownNone || shortKeys > DABPresetUpDown ? SourceUpDown : TUpDownKeys(shortKeys));
    SetUpDownKeysLong(longKeys > DABPresetUpDown ? UpDownNone : TUpDownKeys(longKeys));
    Data.get_byte();
    Data.get_word();
    // The length word is discarded, and get_string takes the text up to its terminating byte.
    Data.get_word();
    SetStationsText(Data.get_string(GetEncoding()));
}

void TDorodavReceiverPNDApplet::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    TTunerPNDApplet::AssignTo(Dest);
    if (auto* d = qobject_cast<TDorodavReceiverPNDApplet*>(Dest)) {
        // As in the colour keypad, the type is copied before the fields that its fallbacks touch.
        TUpdateScope update(d);
        d->SetReceiverType(mReceiverType);
        d->SetPortDevice(mPortDevice);
        d->SetZone(mZone);
        d->SetDisplaySource(mDisplaySource);
        d->SetDisplayProgressbar(mDisplayProgressbar);
        d->SetDisplayVolume(mDisplayVolume);
        d->SetEnableTavexControl(mEnableTavexControl);
        d->SetUpDownKeys(mUpDownKeys);
        d->SetUpDownKeysLong(mUpDownKeysLong);
    }
}

void TDorodavReceiverPNDApplet::Save(pugi::xml_node Element) const {
    TTunerPNDApplet::Save(Element);
    applets::SaveInt(Element, TagReceiver, mReceiverType);
    applets::SaveInt(Element, TagPortDevice, mPortDevice);
    applets::SaveInt(Element, TagZone, mZone);
    applets::SaveBool(Element, TagShowSource, mDisplaySource);
    applets::SaveBool(Element, TagShowProgressbar, mDisplayProgressbar);
    applets::SaveBool(Element, TagShowVolume, mDisplayVolume);
    applets::SaveBool(Element, TagTavexControl, mEnableTavexControl);
    // Keys are saved as identifiers rather than numbers, so the file follows the enumerators'
    // names, not their order.
    AddXMLTextElement(Element, TagUpDownKeys, UpDownKeysText(mUpDownKeys));
    AddXMLTextElement(Element, TagUpDownKeysLong, UpDownKeysText(mUpDownKeysLong));
}

void TDorodavReceiverPNDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTunerPNDApplet::LoadElement(Child, References);
    const char* name = Child.name();
    if (NameIs(name, TagReceiver)) SetReceiverType(uint8_t(applets::LoadInt(Child, Receiver_type_unknown)));
    else if (NameIs(name, TagPortDevice)) SetPortDevice(uint8_t(applets::LoadInt(Child, Port_device_none)));
    else if (NameIs(name, TagZone)) SetZone(uint8_t(applets::LoadInt(Child, 1)));
    else if (NameIs(name, TagShowSource)) SetDisplaySource(applets::LoadBool(Child));
    else if (NameIs(name, TagShowProgressbar)) SetDisplayProgressbar(applets::LoadBool(Child));
    else if (NameIs(name, TagShowVolume)) SetDisplayVolume(applets::LoadBool(Child));
    else if (NameIs(name, TagTavexControl)) SetEnableTavexControl(applets::LoadBool(Child));
    else if (NameIs(name, TagUpDownKeys)) SetUpDownKeys(UpDownKeysFromText(Child));
    else if (NameIs(name, TagUpDownKeysLong)) SetUpDownKeysLong(UpDownKeysFromText(Child));
}

// ---- TDorodavReceiverAppletContainerExtender ----

TDorodavReceiverAppletContainerExtender::TDorodavReceiverAppletContainerExtender(TZDMObject* Owner)
    : TTouchPanelPageItemExtender(Owner) {}

void TDorodavReceiverAppletContainerExtender::AssignFrom(const QObject* Source) {
    // One update scope wraps all six setters. Zone and receiver type are not taken, and a Source
    // of any other type changes nothing.
    TUpdateScope update(this);
    if (auto* a = qobject_cast<const TDorodavReceiverApplet*>(Source)) {
        SetPortDevice(a->GetPortDevice());
        SetProgressbarColour(a->GetProgressbarColour());
        SetDisplaySource(a->GetDisplaySource());
        SetDisplayProgressbar(a->GetDisplayProgressbar());
        SetDisplayPlaylists(a->GetDisplayPlaylists());
        SetiPodMode(a->GetiPodMode());
    } else if (auto* e = qobject_cast<const TDorodavReceiverAppletContainerExtender*>(Source)) {
        SetPortDevice(e->GetPortDevice());
        SetProgressbarColour(e->GetProgressbarColour());
        SetDisplaySource(e->GetDisplaySource());
        SetDisplayProgressbar(e->GetDisplayProgressbar());
        SetDisplayPlaylists(e->GetDisplayPlaylists());
        SetiPodMode(e->GetiPodMode());
    }
}

TBinData TDorodavReceiverAppletContainerExtender::GetData() const {
    TBinData data = TTouchPanelPageItemExtender::GetData();
    // The block is sized to GetSize and written from offset 0, so it holds these ten bytes
    // whatever the base put there.
    data.SetSize(GetSize());
    data.Seek(0);
    data.put_byte(mPortDevice);
    data.put_byte(0);
    data.put_RGB(mProgressbarColour);
    data.put_byte(uint8_t((mDisplaySource ? 1 : 0) | (mDisplayProgressbar ? 2 : 0) | (mDisplayPlaylists ? 4 : 0)));
    data.put_byte(miPodMode);
    // SetData stops after the iPod mode byte and never reads this trailing zero dword.
    data.put_dword(0);
    return data;
}

void TDorodavReceiverAppletContainerExtender::SetData(TBinData& Data) {
    TTouchPanelPageItemExtender::SetData(Data);
    SetPortDevice(Data.get_byte());
    Data.get_byte();
    SetProgressbarColour(Data.get_RGB());
    const uint8_t flags = Data.get_byte();
    SetDisplaySource(flags & 1);
    SetDisplayProgressbar(flags & 2);
    SetDisplayPlaylists(flags & 4);
    SetiPodMode(Data.get_byte());
}

void TDorodavReceiverAppletContainerExtender::AssignTo(QObject* Dest) const {
    if (Dest == this) return;
    TTouchPanelPageItemExtender::AssignTo(Dest);
    // Copies through the destination's AssignFrom, so copying and assigning use one field list.
    if (auto* d = qobject_cast<TDorodavReceiverAppletContainerExtender*>(Dest)) d->AssignFrom(this);
}

void TDorodavReceiverAppletContainerExtender::Save(pugi::xml_node Element) const {
    TTouchPanelPageItemExtender::Save(Element);
    applets::SaveInt(Element, TagPortDevice, mPortDevice);
    applets::SaveInt(Element, TagProgressColour, mProgressbarColour);
    applets::SaveBool(Element, TagShowSource, mDisplaySource);
    applets::SaveBool(Element, TagShowProgressbar, mDisplayProgressbar);
    applets::SaveBool(Element, TagShowPlaylists, mDisplayPlaylists);
    applets::SaveInt(Element, TagiPodMode, miPodMode);
}

void TDorodavReceiverAppletContainerExtender::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelPageItemExtender::LoadElement(Child, References);
    const char* name = Child.name();
    if (NameIs(name, TagPortDevice)) SetPortDevice(uint8_t(applets::LoadInt(Child, Port_device_none)));
    else if (NameIs(name, TagProgressColour)) SetProgressbarColour(applets::LoadStrictInt(Child));
    else if (NameIs(name, TagShowSource)) SetDisplaySource(applets::LoadBool(Child));
    else if (NameIs(name, TagShowProgressbar)) SetDisplayProgressbar(applets::LoadBool(Child));
    else if (NameIs(name, TagShowPlaylists)) SetDisplayPlaylists(applets::LoadBool(Child));
    else if (NameIs(name, TagiPodMode)) SetiPodMode(uint8_t(applets::LoadInt(Child, iPod_Mode_Default)));
}
