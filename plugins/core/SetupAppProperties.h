#pragma once
// The property frames of the alarm set-up and set-up applets: the preset
// lists of the two alarm set-up frames (colour keypad: "(none)", "1".."6" in
// the place of the device list; display keypad: "(none)", "1".."14"), and
// the set-up frame's font list with Add, Remove and Edit, which puts the
// display keypad's system font into the applet's list (without a change
// report) and keeps it from being removed or edited there; Add is disabled,
// with the reason as its tip, once the list holds as many fonts as the block
// can count. Fonts are edited in the panel package's one font dialog. GUI
// thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QListWidget;
class QPushButton;
class TTavexAlarmConfigApplet;
class TTavexAlarmConfigPNDApplet;
class TTavexSetupPNDApplet;

class TTavexAlarmCnfgFrameAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTavexAlarmCnfgFrameAppProperties(QWidget* Parent = nullptr);

    // The frame's applet (EConvertError for another class).
    TTavexAlarmConfigApplet* GetAlarmApplet() const;
    // The base's controls, then the item of the preset (none above 6).
    void ShowProperties() override;
    void cmbDefaultPresetChange(int Index);

private:
    QComboBox* cmbDefaultPreset;
};

class TFrameTavexAlarmCnfgPNDAppProperties : public TFrameAppPropertiesPND {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameTavexAlarmCnfgPNDAppProperties(QWidget* Parent = nullptr);

    TTavexAlarmConfigPNDApplet* GetAlarmApplet() const;
    void ShowProperties() override;
    void cmbPresetChange(int Index);

private:
    QLabel* lblPreset;
    QComboBox* cmbPreset;
};

class TFrameTavexSetupPNDAppProperties : public TFrameAppPropertiesPND {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameTavexSetupPNDAppProperties(QWidget* Parent = nullptr);

    TTavexSetupPNDApplet* GetSetupApplet() const;
    // The display keypad's system font (its settings' font), or none.
    TTouchPanelFont* GetSystemFont() const;
    // The base's controls; adds the system font when the applet does not
    // refer to it yet (no change report); lists the entries.
    void ShowProperties() override;

    void lstFontsClick();
    void btnAddClick();
    void btnEditClick();
    void btnRemoveClick();

private:
    void UpdateButtons();

    bool mFilling = false;
    QListWidget* lstFonts;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnEdit;
};
