#pragma once
// The clock applets of stdplugins_4_2: the time (and optionally the date) on
// a panel page, also as a screen saver. TClockApplet serves the colour touch
// keypad (with a font of its own for the date line), TClockPNDApplet the
// display keypad. Their download blocks carry the time-zone rules of the PC
// that builds them (platform/TimeZoneSource.h, asked anew for every block),
// so the verification after a transfer accepts a difference in that part and
// notes it. GUI thread.
#include "plugins/core/AppletClasses.h"

#include <functional>

namespace clockapplets {

// The PC's short date format as QLocale::system() gives it ("dd/MM/yyyy");
// tests replace it. A new clock's DateFormat is "w " and this in lower case.
std::function<QString()>& SystemShortDateFormat();
QString DefaultDateFormat();

// The preview's sample time ("17:12:34", "5:12 p.m.", ...) and its sample
// date: Format with "w", "dd", "d", "mm", "m", "yyyy", "yy" replaced in this
// order, the first occurrence of each, case-sensitive (Sat 28/02/2009).
QString PreviewTime(bool Hour24, bool DisplaySeconds);
QString PreviewDate(const QString& Format);

// The time-zone part of both blocks (2 + 2 + 8 bytes) from the PC's zone now.
void PutTimeZone(TBinData& Data);

} // namespace clockapplets

class TClockApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", ClockAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TClockApplet)
    Q_PROPERTY(bool DisplaySeconds READ GetDisplaySeconds WRITE SetDisplaySeconds)
    Q_PROPERTY(bool DisplayDate READ GetDisplayDate WRITE SetDisplayDate)
    Q_PROPERTY(bool Hour24 READ GetHour24 WRITE SetHour24)
    Q_PROPERTY(bool ScreenSave READ GetScreenSave WRITE SetScreenSave)
    Q_PROPERTY(QString DateFormat READ GetDateFormat WRITE SetDateFormat)
    // Undo keeps the stored font, not the fallback GetDateFont gives.
    Q_PROPERTY(TZDMRef<TTouchPanelFont> DateFont READ GetStoredDateFont WRITE SetDateFont)

public:
    enum : int { RefDateFont = FirstOwnReference };

    static QString ClassDisplayName() { return QStringLiteral("Clock"); }
    static TButtonClasses ClassButtonClasses();
    static QString ClassSettingsInfo();
    static const QMetaObject* ClassPropertyFrame();

    explicit TClockApplet(TZDMObject* Owner = nullptr);

    bool GetDisplaySeconds() const { return mDisplaySeconds; }
    void SetDisplaySeconds(bool Value) { SetRecorded(mDisplaySeconds, Value, "DisplaySeconds"); }
    bool GetDisplayDate() const { return mDisplayDate; }
    void SetDisplayDate(bool Value) { SetRecorded(mDisplayDate, Value, "DisplayDate"); }
    bool GetHour24() const { return mHour24; }
    void SetHour24(bool Value) { SetRecorded(mHour24, Value, "Hour24"); }
    bool GetScreenSave() const { return mScreenSave; }
    void SetScreenSave(bool Value) { SetRecorded(mScreenSave, Value, "ScreenSave"); }
    QString GetDateFormat() const { return mDateFormat; }
    void SetDateFormat(const QString& Value) { SetRecorded(mDateFormat, Value, "DateFormat"); }
    // The date line's font: its own, else the applet's (time) font.
    TZDMRef<TTouchPanelFont> GetDateFont() const { return mDateFont ? mDateFont : GetFont(); }
    TZDMRef<TTouchPanelFont> GetStoredDateFont() const { return mDateFont; }
    // Stores the panel's local copy of the font (none clears).
    void SetDateFont(const TZDMRef<TTouchPanelFont>& Value);

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("clock.tpx"); }
    // Firmware below 4.0, besides the base's test.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;

    // The base block, four flags, the date font, the time-zone part, the date format.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    // Accepts a block that differs only in the time-zone part, adding
    // "<name>: time zone differs." to Information.
    bool CompareData(const QByteArray& Data, QStringList* Information) const override;

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;
    void SetReference(TTouchPanelObject* Object, int Index) override;
    void ReplaceReferencedObject(TTouchPanelObject* Original, TTouchPanelObject* New) override;
    void CountChildReferences(const TTouchPanelObject* aObject, TVisitedObjects& Visited, TTreeList* TreeList,
                              int& Count) const override;
    void LoadReferencedChildObjects(QList<TTouchPanelObject*>& List) override;

    // The base drawing, then the sample time and (with the date) the sample date.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }

private:
    bool mDisplaySeconds = true;
    bool mDisplayDate = true;
    bool mHour24 = false;
    bool mScreenSave = true;
    QString mDateFormat;
    TZDMRef<TTouchPanelFont> mDateFont;
};

class TClockPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{91840B9B-4614-4BCD-BC49-DCF7D1A0D2D7}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TClockPNDApplet)
    Q_PROPERTY(bool DisplaySeconds READ GetDisplaySeconds WRITE SetDisplaySeconds)
    Q_PROPERTY(bool DisplayDate READ GetDisplayDate WRITE SetDisplayDate)
    Q_PROPERTY(bool Hour24 READ GetHour24 WRITE SetHour24)
    Q_PROPERTY(bool ScreenSave READ GetScreenSave WRITE SetScreenSave)
    Q_PROPERTY(QString DateFormat READ GetDateFormat WRITE SetDateFormat)

public:
    static QString ClassDisplayName() { return QStringLiteral("Clock"); }
    static const QMetaObject* ClassPropertyFrame();

    explicit TClockPNDApplet(TZDMObject* Owner = nullptr);

    bool GetDisplaySeconds() const { return mDisplaySeconds; }
    void SetDisplaySeconds(bool Value) { SetRecorded(mDisplaySeconds, Value, "DisplaySeconds"); }
    bool GetDisplayDate() const { return mDisplayDate; }
    void SetDisplayDate(bool Value) { SetRecorded(mDisplayDate, Value, "DisplayDate"); }
    bool GetHour24() const { return mHour24; }
    void SetHour24(bool Value) { SetRecorded(mHour24, Value, "Hour24"); }
    bool GetScreenSave() const { return mScreenSave; }
    void SetScreenSave(bool Value) { SetRecorded(mScreenSave, Value, "ScreenSave"); }
    QString GetDateFormat() const { return mDateFormat; }
    void SetDateFormat(const QString& Value) { SetRecorded(mDateFormat, Value, "DateFormat"); }

    uint8_t GetRouterPortTypes() const override { return 0; }
    QString GetExecutableFilename() const override { return QStringLiteral("clock_pnd.tpx"); }
    // Firmware below 1.1, besides the general applet test.
    bool IsFirmwardIncompatible(uint8_t FirmwareVerMajor, uint8_t FirmwareVerMinor,
                                uint8_t FirmwareTypeCode) const override;

    // The base block, four flags, the time-zone part, the date format.
    int GetSize() const override;
    TBinData GetData() const override;
    void SetData(TBinData& Data) override;
    bool CompareData(const QByteArray& Data, QStringList* Information) const override;

    void AssignTo(QObject* Dest) const override;
    void Save(pugi::xml_node Element) const override;
    void LoadElement(pugi::xml_node Child, TGUIDReferences& References) override;

private:
    bool mDisplaySeconds = true;
    bool mDisplayDate = true;
    bool mHour24 = false;
    bool mScreenSave = true;
    QString mDateFormat;
};
