/*
 * Defines the table of digital-amp GUI applets, whose row order follows the object type IDs 77 to
 * 90, and the shared TVX620MVApplet behaviour. The download block holds the font, an empty object,
 * a zero byte, the transparency flag, the two colours, another empty object and the ID byte;
 * SetData reads it back in the same order. The preview is taken from the table row of the applet's
 * type ID and drawn per GetPreviewPlacement. The clock and media-server classes build their
 * preview text from the ID instead.
 */
#include "plugins/core/DigiAmpApplets.h"

#include "plugins/core/AppletClasses.h"
#include "plugins/core/DigiAmpAppProperties.h"

#include <QPainter>

namespace {

const char* const TagID = "id";

} // namespace

// Row i belongs to type ID 77+i, and GetPreviewText depends on this order. A null preview means no
// fixed preview text.
const std::array<TVX620MVAppletRow, 14> VX620MVAppletTable = {{
    {77, "Zone linking", &ZoneLinkAppletGUID, ZoneLinkClassGroup, 1, 14, "Linked zones: none"},
    {78, "Zone name", &ZoneNameAppletGUID, ZoneNameClassGroup, 1, 22, "Aquarium"},
    {79, "Clock", &VX620MVClockAppletGUID, VX620MVClockClassGroup, 1, 6, nullptr},
    {80, "Source name", &SourceNameAppletGUID, ZoneNameClassGroup, 1, 22, "Phonautograph"},
    {81, "Alarm", &VX620MVAlarmAppletGUID, VX620MVAlarmClassGroup, 1, 12, nullptr},
    {82, "DND", &DNDAppletGUID, DNDClassGroup, 1, 10, nullptr},
    {83, "Preset name", &PresetNameAppletGUID, TavexClassGroup, 0, 0, "Uncle Bob's Music"},
    {84, "Preset zones", &PresetZonesAppletGUID, PresetZonesClassGroup, 1, 13, nullptr},
    {85, "Network settings", &NetworkSetupAppletGUID, NetworkSettingsClassGroup, 1, 6,
     "   192.168.001.010\r\n   255.255.255.000\r\n   192.168.001.254\r\n   192.168.001.254\r\n12-34-56-78-9A-BC"},
    {86, "USB Navigation", &USBNavigationAppletGUID, USBNavigationClassGroup, 1, 10, nullptr},
    {87, "Temperature display", &TempDisplayAppletGUID, TavexClassGroup, 0, 0,
     "Temperature: 36\u00B0C (peak 48\u00B0C)"},
    {88, "Preset strings", &PresetStringsAppletGUID, TavexClassGroup, 0, 0, "Proceed to setup of preset 15?"},
    {89, "Media Server", &MediaServerAppletGUID, ZoneNameClassGroup, 1, 22, nullptr},
    {90, "Audio Format", &AudioFormatAppletGUID, TavexClassGroup, 0, 0, "PCM 44.1 kHz"},
}};

// ---- TVX620MVApplet ----

TVX620MVApplet::TVX620MVApplet(TZDMObject* Owner) : TTouchPanelApplet(Owner) {}

const QMetaObject* TVX620MVApplet::ClassPropertyFrame() {
    return &TVX620MVFrameAppProperties::staticMetaObject;
}

TBinData TVX620MVApplet::GetData() const {
    TBinData data;
    // The block is first sized to GetSize before the fields are put.
    data.SetSize(GetSize());
    data.put_object(GetFont().Get());
    // The null objects and the zero byte take up their slots; SetData reads and discards them at
    // the same positions.
    data.put_object(nullptr);
    data.put_byte(0);
    data.put_byte(GetBackgroundTransparent() ? 1 : 0);
    data.put_RGB(GetBackgroundColour());
    data.put_RGB(GetTextColour());
    data.put_object(nullptr);
    data.put_byte(mID);
    return data;
}

void TVX620MVApplet::SetData(TBinData& Data) {
    // The font is registered under RefFont and resolved later, not read here.
    Data.AddReference(this, RefFont, false, false);
    Data.get_object();
    Data.get_byte();
    // Only a byte of 1 sets the background transparent.
    SetBackgroundTransparent(Data.get_byte() == 1);
    SetBackgroundColour(Data.get_RGB());
    SetTextColour(Data.get_RGB());
    Data.get_object();
    SetID(Data.get_byte());
}

void TVX620MVApplet::AssignTo(QObject* Dest) const {
    TTouchPanelApplet::AssignTo(Dest);
    // The ID is copied only to another TVX620MVApplet that is not this one.
    if (auto* d = qobject_cast<TVX620MVApplet*>(Dest); d && d != this) d->SetID(mID);
}

void TVX620MVApplet::Save(pugi::xml_node Element) const {
    TTouchPanelApplet::Save(Element);
    applets::SaveInt(Element, TagID, mID);
}

void TVX620MVApplet::LoadElement(pugi::xml_node Child, TGUIDReferences& References) {
    TTouchPanelApplet::LoadElement(Child, References);
    // Files may rely on the low 8 bits of larger values.
    if (NameIs(Child.name(), TagID)) SetID(uint8_t(applets::LoadInt(Child, 0)));
}

QString TVX620MVApplet::GetPreviewText() const {
    // Example: type 79 gives row 2, the clock, whose preview is null, so the text is empty. IDs
    // outside 77 to 90 also give empty text.
    const int row = int(GetObjectTypeID()) - 77;
    if (row < 0 || row >= int(VX620MVAppletTable.size()) || !VX620MVAppletTable[size_t(row)].Preview) return {};
    // The texts are decoded as UTF-8, which covers the degree sign in the temperature row.
    return QString::fromUtf8(VX620MVAppletTable[size_t(row)].Preview);
}

void TVX620MVApplet::DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                                      bool DisplayDesignerElements) const {
    TTouchPanelApplet::DrawGenericImage(AppletContainer, Canvas, Rect, DisplayDesignerElements);
    const QString text = GetPreviewText();
    // An empty preview leaves only the base drawing.
    if (text.isEmpty()) return;
    switch (GetPreviewPlacement()) {
    case ppTopLeft:
        // The top-left placement draws one unclipped text at the rect's corner and does not
        // convert CR LF.
        Canvas.drawText(QPoint(Rect.left(), Rect.top() + Canvas.fontMetrics().ascent()), text);
        break;
    case ppRect:
    case ppRectRight: {
        // Line breaks are CR LF in the text; the painter breaks at LF.
        QString lines = text;
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const int align = (GetPreviewPlacement() == ppRectRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop;
        Canvas.save();
        // Clipping keeps long text inside the rect, and restore removes the clip again.
        Canvas.setClipRect(Rect);
        Canvas.drawText(Rect, align, lines);
        Canvas.restore();
        break;
    }
    }
}

// ---- previews that depend on the ID ----

QString TVX620MVClockApplet::ClockPreviewText(uint8_t ID) {
    // ID bits 0x20 and 0x40 each add one more line break between the parts.
    const QString lineBreak = QStringLiteral("\r\n");
    auto breaks = [&] {
        QString b = lineBreak;
        if (ID & 0x20) b += lineBreak;
        if (ID & 0x40) b += lineBreak;
        return b;
    };
    QString text;
    // Bit 0x10 suppresses the time and 0x01 adds seconds. Example: ID 0x00 gives "Fri 9:33 am",
    // and ID 0x03 gives "9:33:06 am", a line break, then "Fri 01/04/2011".
    if (!(ID & 0x10)) {
        text = QStringLiteral("9:33");
        if (ID & 0x01) text += QStringLiteral(":06");
        text += QStringLiteral(" am");
    }
    if (ID & 0x02) {
        if (!text.isEmpty()) text += breaks();
        text += QStringLiteral("Fri 01/04/2011");
    } else if (!(ID & 0x10)) {
        text.prepend(QStringLiteral("Fri "));
    }
    // Bit 0x08 adds the time-zone line, after whichever parts come before it.
    if (ID & 0x08) {
        if (!text.isEmpty()) text += breaks();
        text += QStringLiteral("UTC+13:00 (daylight saving time)");
    }
    return text;
}

QString TMediaServerApplet::GetPreviewText() const {
    // Only IDs 0, 1 and 2 have a sample text; any other ID gives no preview.
    switch (GetID()) {
    case 0:
        return QStringLiteral("\\\\server\\volume\\dir");
    case 1:
        return QStringLiteral("user name");
    case 2:
        return QStringLiteral("password");
    default:
        return {};
    }
}
