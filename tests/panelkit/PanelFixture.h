#pragma once
// Shared fixture of the panel tests: registered panel classes and the test
// applet, undo on (as in the designer), recorded message boxes, a setter
// naming an unknown property fails the test; panels with fonts, devices,
// applets and a placeholder; XML and block round trips.
#include "tests/model/ModelTestSupport.h"
#include "tests/panelkit/TestApplet.h"

#include "platform/MessageBox.h"

#include <memory>

class PanelFixture : public UndoOnTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A colour touch-keypad configuration with two fonts, two devices, a
    // test applet using the second font and device, a second test applet
    // that is its partner, and an applet of a class that is not loaded.
    std::unique_ptr<TPNC_2_8> MakePanel();
    // The element of that missing class's applet, as a file holds it.
    static QByteArray MissingAppletElement();

    // The document as the configuration file's bytes.
    static QByteArray SaveBytes(TTouchPanel& Panel);
    // Loads file bytes as the designer does (scratch load first, one report).
    static void LoadBytes(TTouchPanel& Panel, const QByteArray& Bytes);
    // A stored object's block written and read back into a fresh object of
    // its class in Panel; the block's pending references are resolved by ID.
    static TTouchPanelStoredObject* BlockRoundTrip(TTouchPanel& Panel, TTouchPanelStoredObject* Object);

    std::unique_ptr<platform::RecordingAnswerer> mBoxes;
};
