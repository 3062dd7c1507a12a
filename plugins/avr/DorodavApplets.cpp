/*
 * Gives the Dorodav tuner and CD/DVD player applets their download block, their XML and their
 * designer preview. Each GetData takes the base class's block, seeks to the end of the base part
 * and appends its own fields. Each SetData reads the base part, then its own fields in the same
 * order, so GetSize, GetData and SetData must change together. The tuners append the stations'
 * text behind a length word, and the colour-keypad tuner also appends one image ID per station.
 * The players append the player type, which is also saved in XML under "player" and copied by
 * AssignTo.
 */
#include "plugins/avr/DorodavApplets.h"

#include "model/XMLHelpers.h"
#include "plugins/avr/DorodavDVDAppProperties.h"
#include "plugins/avr/DorodavDVDPNDAppProperties.h"
#include "plugins/avr/DorodavTunerAppProperties.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const char* const TagPlayer = "player";

// The stations' text as the panel reads it: its bytes in Encoding.
int TextBytes(const QString& Text, panelformat::TTextEncoding Encoding) {
    // Counts encoded bytes, not characters, so a character that takes two bytes in Encoding counts
    // as two.
    return int(TBinData::EncodeText(Text, Encoding).size());
}

// The length word of the stations' text: its bytes and the terminating byte.
void PutStationText(TBinData& Data, const QString& Text, panelformat::TTextEncoding Encoding) {
    // Example: five text bytes give a word of 6, which covers the text and the terminating byte
    // that GetSize also counts.
    Data.put_word(uint16_t(TextBytes(Text, Encoding) + 1));
    Data.put_string(Text, Encoding);
}

// Preview lines at the rectangle's left + 3 from its top + 3, one text
// height of Measure apart; the point is the top left of each text.
void DrawPreviewLines(QPainter& Canvas, const QRect& Rect, const QString& Measure,
                      std::initializer_list<QString> Lines) {
    // All lines are spaced by the height of Measure rather than of each line, so they stay evenly
    // apart. drawText takes the baseline, so the ascent is added to each top.
    const QFontMetrics metrics(Canvas.font());
    const int lineHeight = metrics.size(Qt::TextSingleLine, Measure).height();
    int top = Rect.top() + 3;
    for (const QString& line : Lines) {
        Canvas.drawText(QPoint(Rect.left() + 3, top + metrics.ascent()), line);
        top += lineHeight;
    }
}

} // namespace

// ---- TDorodavTunerApplet ----

TDorodavTunerApplet::TDorodavTunerApplet(TZDMObject* Owner) : TTunerApplet(Owner) {}

const QMetaObject* TDorodavTunerApplet::ClassPropertyFrame() {
    return &TFrameDorodavTunerAppProperties::staticMetaObject;
}

int TDorodavTunerApplet::GetSize() const {
    // Base size, 2 for the length word, the text bytes, 1 for the terminator, and 2 per station
    // image ID; five text bytes and three stations give base + 14.
    return TTunerApplet::GetSize() + 2 + TextBytes(GetStationsText(), GetEncoding()) + 1 + 2 * GetStationCount();
}

TBinData TDorodavTunerApplet::GetData() const {
    TBinData data = TTunerApplet::GetData();
    // Writing starts where the base part ends, so the tuner's fields follow it directly.
    data.Seek(TTunerApplet::GetSize());
    PutStationText(data, GetStationsText(), GetEncoding());
    for (int i = 0; i < GetStationCount(); ++i) data.put_object(GetStationImage(i));
    return data;
}

void TDorodavTunerApplet::SetData(TBinData& Data) {
    TTunerApplet::SetData(Data);
    Data.get_word(); // the length follows from the terminating byte
    SetStationsText(Data.get_string(GetEncoding()));
    // The image IDs are handed to AddReference under RefStationImage + i, in the order GetData
    // wrote them; the station count comes from the base's SetData just above.
    for (int i = 0; i < GetStationCount(); ++i) Data.AddReference(this, RefStationImage + i, false, false);
}

void TDorodavTunerApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                           bool DisplayDesignerElements) const {
    TTunerApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    DrawPreviewLines(Canvas, Rect, QStringLiteral("FM"),
                     {QStringLiteral("FM 103.20"), QStringLiteral("News & Advertising")});
}

// ---- TDorodavTunerPNDApplet ----

TDorodavTunerPNDApplet::TDorodavTunerPNDApplet(TZDMObject* Owner) : TTunerPNDApplet(Owner) {}

int TDorodavTunerPNDApplet::GetSize() const {
    // Base size plus 2 for the length word and 1 for the terminating byte, hence + 3; there are no
    // image IDs here.
    return TTunerPNDApplet::GetSize() + TextBytes(GetStationsText(), GetEncoding()) + 3;
}

TBinData TDorodavTunerPNDApplet::GetData() const {
    TBinData data = TTunerPNDApplet::GetData();
    data.Seek(TTunerPNDApplet::GetSize());
    PutStationText(data, GetStationsText(), GetEncoding());
    return data;
}

void TDorodavTunerPNDApplet::SetData(TBinData& Data) {
    TTunerPNDApplet::SetData(Data);
    Data.get_word();
    SetStationsText(Data.get_string(GetEncoding()));
}

// ---- player vocabulary ----

const std::array<const char*, DorodavPlayerTypeCount> DorodavPlayerNames = {
    "",        "CDC-3.4", "DX-C34",   "DPS-5.4", "DPC-7.4",  "DPC-7.5", "RDV-1.1", "DPS-10.5", "DV-SP1000",
    "DPC-8.5", "DPS-6.5", "DV-CP704", "DPC-7.7", "DV-SP504", "DPS-6.7", "DR-S501", "DSR-4.8",
};

QString DorodavPlayerName(uint8_t Type) {
    // The range check makes a type outside the table, such as 20, give an empty name instead of
    // reading past the array.
    return Type < DorodavPlayerNames.size() ? QString::fromLatin1(DorodavPlayerNames[Type]) : QString();
}

// ---- TDorodavDVDApplet ----

TDorodavDVDApplet::TDorodavDVDApplet(TZDMObject* Owner) : TPNCApplet(Owner) {}

const QMetaObject* TDorodavDVDApplet::ClassPropertyFrame() {
    return &TFrameDorodavDVDAppProperties::staticMetaObject;
}

bool TDorodavDVDApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                               uint8_t FirmwareTypeCode) const {
    // Compares major * 256 + minor against 4.0, which is 1024: firmware 3.255 gives 1023 and is
    // refused, while 4.0 passes.
    return TPNCApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor < 1024;
}

TBinData TDorodavDVDApplet::GetData() const {
    TBinData data = TPNCApplet::GetData();
    data.Seek(TPNCApplet::GetSize());
    // Six bytes (the type, a zero byte and a zero dword) match the + 6 in GetSize.
    data.put_byte(mPlayerType);
    data.put_byte(0);
    data.put_dword(0);
    return data;
}

void TDorodavDVDApplet::SetData(TBinData& Data) {
    TPNCApplet::SetData(Data);
    // Only the type byte is read here; the five zero bytes after it are not consumed.
    SetPlayerType(Data.get_byte());
}

void TDorodavDVDApplet::AssignTo(QObject* Dest) const {
    // Assigning to itself would copy nothing, so it returns at once.
    if (Dest == this) return;
    TPNCApplet::AssignTo(Dest);
    if (auto* d = qobject_cast<TDorodavDVDApplet*>(Dest)) {
        TUpdateScope update(d);
        d->SetPlayerType(mPlayerType);
    }
}

void TDorodavDVDApplet::Save(pugi::xml_node Element) const {
    TPNCApplet::Save(Element);
    applets::SaveInt(Element, TagPlayer, mPlayerType);
}

void TDorodavDVDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNCApplet::LoadElement(Child, References);
    // The type is one byte: larger numbers keep their low 8 bits.
    if (NameIs(Child.name(), TagPlayer)) SetPlayerType(uint8_t(applets::LoadInt(Child, Player_type_unknown)));
}

void TDorodavDVDApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                         bool DisplayDesignerElements) const {
    TPNCApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    DrawPreviewLines(Canvas, Rect, QStringLiteral("CD"),
                     {QStringLiteral("Disc 1 CD"), QStringLiteral("Play"), QStringLiteral("10 / 12:34")});
}

// ---- TDorodavDVDPNDApplet ----

TDorodavDVDPNDApplet::TDorodavDVDPNDApplet(TZDMObject* Owner) : TPNDApplet(Owner) {}

const QMetaObject* TDorodavDVDPNDApplet::ClassPropertyFrame() {
    return &TFrameDorodavDVDPNDAppProperties::staticMetaObject;
}

bool TDorodavDVDPNDApplet::IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                                  uint8_t FirmwareTypeCode) const {
    return TPNDApplet::IsFirmwardIncompatible(FirmwareVerMajor, FirmwareVerMinor, FirmwareTypeCode) ||
           FirmwareVerMajor * 256 + FirmwareVerMinor <= 256;
}

TBinData TDorodavDVDPNDApplet::GetData() const {
    TBinData data = TPNDApplet::GetData();
    data.Seek(TPNDApplet::GetSize());
    // The same six bytes as the colour-keypad player: the type, a zero byte and a zero dword.
    data.put_byte(mPlayerType);
    data.put_byte(0);
    data.put_dword(0);
    return data;
}

void TDorodavDVDPNDApplet::SetData(TBinData& Data) {
    TPNDApplet::SetData(Data);
    // As in TDorodavDVDApplet, only the type byte is read back.
    SetPlayerType(Data.get_byte());
}

void TDorodavDVDPNDApplet::AssignTo(QObject* Dest) const {
    // Assigning to itself would copy nothing, so it returns at once.
    if (Dest == this) return;
    TPNDApplet::AssignTo(Dest);
    if (auto* d = qobject_cast<TDorodavDVDPNDApplet*>(Dest)) {
        TUpdateScope update(d);
        d->SetPlayerType(mPlayerType);
    }
}

void TDorodavDVDPNDApplet::Save(pugi::xml_node Element) const {
    TPNDApplet::Save(Element);
    applets::SaveInt(Element, TagPlayer, mPlayerType);
}

void TDorodavDVDPNDApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TPNDApplet::LoadElement(Child, References);
    // As in TDorodavDVDApplet, the loaded number keeps only its low 8 bits.
    if (NameIs(Child.name(), TagPlayer)) SetPlayerType(uint8_t(applets::LoadInt(Child, Player_type_unknown)));
}
