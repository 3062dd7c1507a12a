#pragma once
// Shared fixture of the panel tests: registered panel classes and the test
// applet, undo on (as in the designer), recorded message boxes, a setter
// naming an unknown property fails the test; panels with fonts, devices,
// applets and a placeholder; XML and block round trips.
#include "tests/model/ModelTestSupport.h"
#include "tests/panelkit/TestApplet.h"

#include "panelkit/PanelPageItems.h"
#include "panelkit/TouchPanelPage.h"
#include "platform/MessageBox.h"

#include <QImage>
#include <QMap>
#include <QPointer>
#include <memory>

namespace paneltest {

// What a panel document shows and holds, by object ID: each touch-panel
// page drawn as the panel shows it (the display's size), each graphic
// rendered, and each stored object's class, name and block. Objects of
// classes that are not loaded have no block and are left out.
struct TDocumentView {
    QMap<uint16_t, QString> Objects;
    QMap<uint16_t, QImage> Pictures;
    QMap<uint16_t, QByteArray> Blocks;
};
TDocumentView ViewOf(TTouchPanel& Panel);
// Expects After to show and hold what Before does, object by object (a
// picture that differs is told with how many of its pixels do).
void ExpectSameView(const TDocumentView& Before, const TDocumentView& After);

} // namespace paneltest

// A page holding a group of two buttons, added to a document; the group
// deleted, then the page, each its own undo step: the undo entries keep all
// four alive, and the group's buttons name the page as their owner.
struct TDeletedGroupAndPage {
    QPointer<TTouchPanelPage> Page;
    QPointer<TTouchPanelPageItemGroup> Group;
    QPointer<TTouchPanelButton> First, Second;
    bool AllAlive() const { return Page && Group && First && Second; }
    bool AllFreed() const { return !Page && !Group && !First && !Second; }
};
TDeletedGroupAndPage DeleteGroupAndItsPage(TTouchPanel& Panel);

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

    // Pictures, sounds, macros, pages (where the document has pages) and
    // settings added to Panel: a picture, a text image, an image array, a
    // sound, a macro with every item kind and an alternating macro.
    static void AddResources(TTouchPanel& Panel);
    // A display keypad with the resources, two pages, bus commands, a zone
    // and its settings; a web app with the resources, a fixed home page and
    // a page of its own.
    std::unique_ptr<TPND> MakePND();
    std::unique_ptr<TAmpWebApp> MakeWebApp();
    // Fixed GUIDs (numbered from First) and revisions for every panel object
    // of the document, its items included, so its file is the same on every run.
    static void FixIdentities(TTouchPanel& Panel, int First = 1);

    // A picture filled with one colour.
    static QImage SolidImage(int Width, int Height, QRgb Colour);
    // Page on white as the designer paints it, on a display of that size.
    static QImage PageAsDrawn(const TTouchPanelPage* Page, QSize Display);
    // The names of the buttons and volume boxes of Page (inside groups too)
    // that Item, or for a group one of its members, covers.
    static QStringList CoveredBy(const TTouchPanelPage* Page, const TTouchPanelPageItem* Item);
    // A 16-bit mono WAV file of Frames frames at Rate, written by libsndfile.
    static QByteArray MakeWave(int Rate, int Frames);

    std::unique_ptr<platform::RecordingAnswerer> mBoxes;
};
