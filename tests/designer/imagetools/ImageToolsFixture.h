#pragma once
// Shared fixture of the image tool tests: a colour touch-keypad configuration
// from the panel fixture (undo on, classes registered), every seam restored
// afterwards, and a modal runner that shows each dialog offscreen and lets
// the test act in it by its class (the clip polygon and text image dialogs,
// the shared colour dialog, the font dialog).
#include "designer/imagetools/DefineClipPolygon.h"
#include "designer/imagetools/ImageProperties.h"
#include "designer/imagetools/TextImageFrm.h"
#include "model/ZDMUndo.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/ModalDialog.h"
#include "tests/panelkit/PanelFixture.h"
#include "tests/support/SeamGuard.h"
#include "tests/support/WidgetSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMouseEvent>
#include <functional>

class ImageToolsFixture : public PanelFixture {
protected:
    struct ModalScript {
        std::function<void(zdm::TfrmDefineClipPolygon&)> Clip;
        std::function<void(zdm::TfrmTextImage&)> Text;
        std::function<void(QColorDialog&)> Colour;
        std::function<void(QFontDialog&)> Font;
        int Runs = 0;
    };

    void SetUp() override {
        PanelFixture::SetUp();
        platform::SetModalRunner([this](QDialog& d) -> int {
            ++mScript.Runs;
            d.setResult(QDialog::Rejected);
            d.show();
            QCoreApplication::processEvents();
            if (auto* clip = qobject_cast<zdm::TfrmDefineClipPolygon*>(&d); clip && mScript.Clip)
                mScript.Clip(*clip);
            else if (auto* text = qobject_cast<zdm::TfrmTextImage*>(&d); text && mScript.Text)
                mScript.Text(*text);
            else if (auto* colour = qobject_cast<QColorDialog*>(&d); colour && mScript.Colour)
                mScript.Colour(*colour);
            else if (auto* font = qobject_cast<QFontDialog*>(&d); font && mScript.Font)
                mScript.Font(*font);
            const int result = d.result();
            d.hide();
            return result;
        });
    }
    void TearDown() override {
        platform::SetModalRunner({});
        PanelFixture::TearDown();
    }

    static void Click(QObject* root, const char* name) {
        if (auto* b = testsupport::FindControl<QAbstractButton>(root, name)) b->click();
    }
    // Mouse events straight to a widget, at a point of its own.
    static void Mouse(QWidget* w, QEvent::Type type, QPoint at,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, modifiers);
        QApplication::sendEvent(w, &e);
    }
    static void MouseClick(QWidget* w, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Mouse(w, QEvent::MouseButtonPress, at, modifiers);
        Mouse(w, QEvent::MouseButtonRelease, at, modifiers);
    }

    testsupport::SeamGuard mSeams;
    ModalScript mScript;
};
