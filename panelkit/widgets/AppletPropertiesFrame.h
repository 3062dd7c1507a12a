#pragma once
// The applet property frames of the panel designers: IAppletPropertyEditor
// (what a designer asks of the frame an applet class names), TFrameAppProperties
// (font, background and text colours, transparency and device of an applet;
// applet plug-ins derive their frames from it and hide or relabel its
// controls by name) and TFrameAppPropertiesPND (the display keypad's: the
// device only). Every edit goes through the applet's setters, so it is one
// undo step. GUI thread.
#include "model/ZDMObject.h"
#include "panelkit/BinData.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QToolButton;
class TTouchPanel;
class TTouchPanelApplet;
class TTouchPanelAppletContainer;
class TTouchPanelFont;

class IAppletPropertyEditor {
public:
    virtual ~IAppletPropertyEditor() = default;
    virtual QWidget* GetFrame() = 0;
    virtual void SetDocument(TTouchPanel* Document) = 0;
    // The applet shown, and the container it was selected through (or none).
    virtual void SetApplet(TTouchPanelApplet* Applet, TTouchPanelAppletContainer* Container = nullptr) = 0;
    virtual void Refresh() = 0;
};
#define IAppletPropertyEditor_iid "{655F30CF-DE25-49F8-BD3A-A855B2E491C8}"
Q_DECLARE_INTERFACE(IAppletPropertyEditor, IAppletPropertyEditor_iid)

class TFrameAppProperties : public QFrame, public IAppletPropertyEditor {
    Q_OBJECT
    Q_INTERFACES(IAppletPropertyEditor)
public:
    Q_INVOKABLE explicit TFrameAppProperties(QWidget* Parent = nullptr);

    TTouchPanelApplet* GetApplet() const { return mApplet; }
    TTouchPanel* GetTouchPanel() const { return mTouchPanel; }
    TTouchPanelAppletContainer* GetAppletContainer() const { return mContainer; }

    // IAppletPropertyEditor
    QWidget* GetFrame() override { return this; }
    void SetDocument(TTouchPanel* Document) override;
    void SetApplet(TTouchPanelApplet* Applet, TTouchPanelAppletContainer* Container = nullptr) override;
    void Refresh() override { ShowProperties(); }

    // Fills the controls from the applet; descendants add theirs.
    virtual void ShowProperties();
    // Opens the font dialog with the extended characters for Font; true after
    // OK. With Colour, the dialog also offers the font's colour, starting
    // with *Colour, and leaves the chosen one there.
    bool ConfigureFont(TTouchPanelFont* Font, TColor* Colour = nullptr);

    void cmbFontChange(int Index);
    void btnFontClick();
    void cmbDeviceChange(int Index);
    void optTransparentClick(bool Checked);

protected:
    // A new applet was given (before ShowProperties).
    virtual void AppletAssigned() {}
    // A click on a colour swatch chooses the colour through the shared dialog.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void ShapeColourClick(QFrame* Swatch);

    QGroupBox* GroupBoxProperties;
    QLabel* lblFont;
    QComboBox* cmbFont;
    QToolButton* btnFont;
    QLabel* lblBackgroundColour;
    QFrame* ShapeBackgroundColour;
    QLabel* lblTextColour;
    QFrame* ShapeTextColour;
    QCheckBox* optTransparent;
    QLabel* Label4;
    QComboBox* cmbDevice;
    int mUpdating = 0;

private:
    QPointer<TTouchPanel> mTouchPanel;
    QPointer<TTouchPanelApplet> mApplet;
    QPointer<TTouchPanelAppletContainer> mContainer;
};

class TFrameAppPropertiesPND : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFrameAppPropertiesPND(QWidget* Parent = nullptr);
};
