#pragma once
// The property frames of the clock applets. TFrameClockAppProperties (colour
// touch keypad): the general applet frame with its font as the time's font
// and without its device list, a date font (the panel's fonts and "<New
// font>"), the four options and the date format. TFrameClockPNDAppProperties
// (display keypad): the options and the date format. The date controls are
// enabled only while the date is shown. Edits are written back from user
// events only; filling the controls records nothing. GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class TClockApplet;
class TClockPNDApplet;

// The check boxes and the date format both frames show, in the base frame's
// grid from Row on.
struct TClockOptionControls {
    void Create(QWidget* Parent, class QGridLayout* Grid, int Row);

    QCheckBox* optDisplaySeconds = nullptr;
    QCheckBox* opt24HourTime = nullptr;
    QCheckBox* optDisplayDate = nullptr;
    QCheckBox* optScreenSaver = nullptr;
    QLabel* lblDateFormat = nullptr;
    QComboBox* cmbDateFormat = nullptr;
};

class TFrameClockAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameClockAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a clock (EConvertError for another class).
    TClockApplet* GetClockApplet() const;
    void ShowProperties() override;

    void cmbDateFontChange(int Index);
    void btnDateFontClick();
    void optDisplaySecondsClick(bool Checked);
    void opt24HourTimeClick(bool Checked);
    void optDisplayDateClick(bool Checked);
    void optScreenSaverClick(bool Checked);
    void cmbDateFormatChange(const QString& Text);

private:
    void EnableDateControls(bool Enabled);

    QLabel* lblDateFont;
    QComboBox* cmbDateFont;
    QToolButton* btnDateFont;
    TClockOptionControls mOptions;
};

class TFrameClockPNDAppProperties : public TFrameAppPropertiesPND {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameClockPNDAppProperties(QWidget* Parent = nullptr);

    TClockPNDApplet* GetClockApplet() const;
    void ShowProperties() override;

    void optDisplaySecondsClick(bool Checked);
    void opt24HourTimeClick(bool Checked);
    void optDisplayDateClick(bool Checked);
    void optScreenSaverClick(bool Checked);
    void cmbDateFormatChange(const QString& Text);

private:
    TClockOptionControls mOptions;
};
