#pragma once
// The core applets of stdplugins_4_2: the comms test applets, which put a
// test of the link to the applet's device on a page (the panel's program
// counts bytes sent, bytes received and errors). They hold only the base
// settings, are hidden from the designers' menus and still load from files.
#include "plugins/core/AppletClasses.h"

// Colour touch keypad.
class TCommsTestApplet : public TPNCApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", CommsTestAppletGUIDText)
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TCommsTestApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Comms test"); }
    static bool ClassShowInDesigner() { return false; }
    static const QMetaObject* ClassPropertyFrame();

    explicit TCommsTestApplet(TZDMObject* Owner = nullptr);

    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 7; }
    QString GetExecutableFilename() const override { return QStringLiteral("commstest.tpx"); }
    // The base drawing, then three counters at the top left.
    void DrawGenericImage(TTouchPanelObject* AppletContainer, QPainter& Canvas, const QRect& Rect,
                          bool DisplayDesignerElements) const override;
    bool HasOwnPreview() const override { return true; }
};

// Display keypad.
class TCommsTestPNDApplet : public TPNDApplet {
    Q_OBJECT
    Q_CLASSINFO("ClassGUID", "{F09F4DB1-ED37-4362-9EF6-48D5DE1D57C9}")
    Q_CLASSINFO("SubComponent", "false")
    TAVEX_MODEL_OBJECT(TCommsTestPNDApplet)

public:
    static QString ClassDisplayName() { return QStringLiteral("Comms test"); }
    static bool ClassShowInDesigner() { return false; }

    explicit TCommsTestPNDApplet(TZDMObject* Owner = nullptr);

    uint8_t GetRouterPortTypes() const override { return 3; }
    uint16_t GetDefaultIPPort() const override { return 7; }
    QString GetExecutableFilename() const override { return QStringLiteral("commstest_pnd.tpx"); }
};
