#pragma once
// The property frame of the digital-amp GUI applets: the general applet
// frame (font, colours, transparency) without its device list, whose label
// reads "ID" beside the edit txtID (0..255). GUI thread.
#include "panelkit/widgets/AppletPropertiesFrame.h"

class QLineEdit;
class TVX620MVApplet;

class TVX620MVFrameAppProperties : public TFrameAppProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVX620MVFrameAppProperties(QWidget* Parent = nullptr);

    // The frame's applet as a digital-amp applet (EConvertError for another class).
    TVX620MVApplet* GetVX620MVApplet() const;
    // The base's controls, then the ID.
    void ShowProperties() override;
    // A text that is no number sets 0; the edit takes nothing outside 0..255.
    void txtIDChange(const QString& Text);

private:
    QLineEdit* txtID;
};
