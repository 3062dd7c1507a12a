/*
 * Implements the applet property frame. ShowProperties refills the font and device lists from the
 * document, then selects the applet's entries and sets the swatches and the transparency box. The
 * change handlers write each edit back through the applet's setters. SetDocument and SetApplet
 * keep their pointers in QPointer members and refill the controls. A counter raised by TUpdating
 * while refilling makes the handlers ignore the signals that clear, addItem and setCurrentIndex
 * emit. Swatches are plain frames whose left-button releases reach ShapeColourClick through the
 * event filter. The PND variant hides every control except the device row.
 */
#include "panelkit/widgets/AppletPropertiesFrame.h"

#include "panelkit/TouchPanel.h"
#include "panelkit/widgets/ExtendedCharsFrm.h"
#include "model/widgets/ZDMWidgets.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Auto-fill is needed so that the Window colour ShowColour puts in the palette is actually
// painted.
QFrame* MakeSwatch(QWidget* Parent, const char* Name) {
    auto* swatch = new QFrame(Parent);
    swatch->setObjectName(QString::fromLatin1(Name));
    swatch->setFrameShape(QFrame::Box);
    swatch->setFixedSize(40, 20);
    swatch->setAutoFillBackground(true);
    return swatch;
}

void ShowColour(QFrame* Swatch, TColor Colour) {
    // Example: 0x000080FF shows as red 255, green 128, blue 0.
    QPalette palette = Swatch->palette();
    // Panel colours are stored as 0x00BBGGRR.
    palette.setColor(QPalette::Window, QColor(Colour & 0xFF, (Colour >> 8) & 0xFF, (Colour >> 16) & 0xFF));
    Swatch->setPalette(palette);
}

// Scope of filling the controls: their change signals are ignored meanwhile.
class TUpdating {
public:
    // It counts rather than setting a flag, so nested scopes unwind correctly: the handlers resume
    // only when the outermost scope ends.
    explicit TUpdating(int& Count) : mCount(Count) { ++mCount; }
    ~TUpdating() { --mCount; }
    TUpdating(const TUpdating&) = delete;
    TUpdating& operator=(const TUpdating&) = delete;

private:
    // This is a reference to the frame's own counter, so a scope must not outlive the frame it
    // guards.
    int& mCount;
};

} // namespace

TFrameAppProperties::TFrameAppProperties(QWidget* Parent) : QFrame(Parent) {
    setObjectName(QStringLiteral("FrameAppProperties"));
    auto* outer = new QVBoxLayout(this);
    GroupBoxProperties = new QGroupBox(QStringLiteral("Properties"), this);
    GroupBoxProperties->setObjectName(QStringLiteral("GroupBoxProperties"));
    outer->addWidget(GroupBoxProperties);
    outer->addStretch(1);
    auto* grid = new QGridLayout(GroupBoxProperties);
    lblFont = new QLabel(QStringLiteral("Font"), GroupBoxProperties);
    lblFont->setObjectName(QStringLiteral("lblFont"));
    cmbFont = new QComboBox(GroupBoxProperties);
    cmbFont->setObjectName(QStringLiteral("cmbFont"));
    btnFont = new QToolButton(GroupBoxProperties);
    btnFont->setObjectName(QStringLiteral("btnFont"));
    btnFont->setText(QStringLiteral("..."));
    grid->addWidget(lblFont, 0, 0);
    grid->addWidget(cmbFont, 0, 1);
    grid->addWidget(btnFont, 0, 2);
    lblBackgroundColour = new QLabel(QStringLiteral("Background colour"), GroupBoxProperties);
    lblBackgroundColour->setObjectName(QStringLiteral("lblBackgroundColour"));
    ShapeBackgroundColour = MakeSwatch(GroupBoxProperties, "ShapeBackgroundColour");
    grid->addWidget(lblBackgroundColour, 1, 0);
    grid->addWidget(ShapeBackgroundColour, 1, 1);
    lblTextColour = new QLabel(QStringLiteral("Text colour"), GroupBoxProperties);
    lblTextColour->setObjectName(QStringLiteral("lblTextColour"));
    ShapeTextColour = MakeSwatch(GroupBoxProperties, "ShapeTextColour");
    grid->addWidget(lblTextColour, 2, 0);
    grid->addWidget(ShapeTextColour, 2, 1);
    optTransparent = new QCheckBox(QStringLiteral("Transparent background"), GroupBoxProperties);
    optTransparent->setObjectName(QStringLiteral("optTransparent"));
    grid->addWidget(optTransparent, 3, 1, 1, 2);
    Label4 = new QLabel(QStringLiteral("Device"), GroupBoxProperties);
    Label4->setObjectName(QStringLiteral("Label4"));
    cmbDevice = new QComboBox(GroupBoxProperties);
    cmbDevice->setObjectName(QStringLiteral("cmbDevice"));
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(cmbDevice, 4, 1, 1, 2);

    // The swatches are QFrames with no click signal, so clicks on them are caught in eventFilter.
    ShapeBackgroundColour->installEventFilter(this);
    ShapeTextColour->installEventFilter(this);
    // currentIndexChanged also fires while ShowProperties clears and fills the combo. Each handler
    // therefore checks mUpdating first.
    connect(cmbFont, &QComboBox::currentIndexChanged, this, platform::Guard(this, &TFrameAppProperties::cmbFontChange));
    connect(btnFont, &QToolButton::clicked, this, platform::Guard(this, &TFrameAppProperties::btnFontClick));
    connect(cmbDevice, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameAppProperties::cmbDeviceChange));
    connect(optTransparent, &QCheckBox::clicked, this, platform::Guard(this, &TFrameAppProperties::optTransparentClick));
}

void TFrameAppProperties::SetDocument(TTouchPanel* Document) {
    mTouchPanel = Document;
    ShowProperties();
}

void TFrameAppProperties::SetApplet(TTouchPanelApplet* Applet, TTouchPanelAppletContainer* Container) {
    mApplet = Applet;
    mContainer = Container;
    AppletAssigned();
    ShowProperties();
}

void TFrameAppProperties::ShowProperties() {
    // The scope lasts to the end of the method, so the early return below also lowers the counter.
    TUpdating updating(mUpdating);
    cmbFont->clear();
    cmbDevice->clear();
    // Row 0 is "(none)", so device i sits at row i+1. cmbDeviceChange relies on this offset.
    cmbDevice->addItem(QStringLiteral("(none)"));
    if (mTouchPanel) {
        for (int i = 0; i < mTouchPanel->GetFontCount(); ++i) cmbFont->addItem(mTouchPanel->GetFont(i)->GetListName());
        for (int i = 0; i < mTouchPanel->GetDeviceCount(); ++i)
            cmbDevice->addItem(mTouchPanel->GetDevice(i)->GetName());
    }
    // With no applet the frame is disabled, but the lists still show the document's fonts and
    // devices.
    setEnabled(mApplet != nullptr);
    if (!mApplet) return;
    // A font of -1 leaves cmbFont with nothing selected when the applet's font is not one of the
    // document's. A device of 0 selects "(none)". The loops keep the last match, so if an entry
    // appears twice the later index wins.
    int font = -1;
    int device = 0;
    if (mTouchPanel) {
        for (int i = 0; i < mTouchPanel->GetFontCount(); ++i)
            if (mTouchPanel->GetFont(i) == mApplet->GetFont().Get()) font = i;
        for (int i = 0; i < mTouchPanel->GetDeviceCount(); ++i)
            if (mTouchPanel->GetDevice(i) == mApplet->GetDevice().Get()) device = i + 1;
    }
    cmbFont->setCurrentIndex(font);
    cmbDevice->setCurrentIndex(device);
    optTransparent->setChecked(mApplet->GetBackgroundTransparent());
    ShowColour(ShapeBackgroundColour, mApplet->GetBackgroundColour());
    ShowColour(ShapeTextColour, mApplet->GetTextColour());
}

bool TFrameAppProperties::eventFilter(QObject* Watched, QEvent* Event) {
    // Acts on the release, not the press. Returning true keeps the frame's own handling from
    // seeing it.
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
        (Watched == ShapeBackgroundColour || Watched == ShapeTextColour)) {
        platform::Guarded([&] { ShapeColourClick(static_cast<QFrame*>(Watched)); });
        return true;
    }
    return QFrame::eventFilter(Watched, Event);
}

void TFrameAppProperties::ShapeColourClick(QFrame* Swatch) {
    // Nothing happens without an applet or while ColorDialog is null.
    if (!mApplet || !ColorDialog) return;
    const bool background = Swatch == ShapeBackgroundColour;
    const TColor current = background ? mApplet->GetBackgroundColour() : mApplet->GetTextColour();
    ColorDialog->setCurrentColor(QColor(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF));
    if (platform::RunModal(*ColorDialog) != QDialog::Accepted) return;
    const QColor chosen = ColorDialog->currentColor();
    // This packs back to 0x00BBGGRR. Example: a choice of (255,128,0) is stored as 0x000080FF.
    const TColor colour = TColor(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
    if (background)
        mApplet->SetBackgroundColour(colour);
    else
        mApplet->SetTextColour(colour);
    // The refill rereads both colours from the applet, so the swatch shows what the applet
    // actually stored.
    ShowProperties();
}

bool TFrameAppProperties::ConfigureFont(TTouchPanelFont* Font, TColor* Colour) {
    return TfrmExtendedChars::EditFont(Font, this, Colour);
}

void TFrameAppProperties::cmbFontChange(int Index) {
    // Index -1 arrives when the combo is emptied. The upper bound keeps an index that no longer
    // fits the document's font list from being used.
    if (mUpdating || !mApplet || !mTouchPanel || Index < 0 || Index >= mTouchPanel->GetFontCount()) return;
    mApplet->SetFont(mTouchPanel->GetFont(Index));
}

void TFrameAppProperties::btnFontClick() {
    if (!mApplet) return;
    // Does nothing when the applet has no font. The dialog's result is ignored and no colour is
    // offered.
    if (TTouchPanelFont* font = mApplet->GetFont().Get()) ConfigureFont(font);
}

void TFrameAppProperties::cmbDeviceChange(int Index) {
    if (mUpdating || !mApplet || !mTouchPanel || Index < 0) return;
    // Row 0 or a row beyond the device count clears the device; otherwise the row is shifted back
    // by one. Example: row 3 selects device 2.
    mApplet->SetDevice(Index == 0 || Index > mTouchPanel->GetDeviceCount() ? nullptr
                                                                           : mTouchPanel->GetDevice(Index - 1));
}

void TFrameAppProperties::optTransparentClick(bool Checked) {
    if (mUpdating || !mApplet) return;
    mApplet->SetBackgroundTransparent(Checked);
}

TFrameAppPropertiesPND::TFrameAppPropertiesPND(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("FrameAppPropertiesPND"));
    // The hidden controls still exist and stay connected. Their handlers still check mUpdating and
    // mApplet as before.
    for (QWidget* w : std::initializer_list<QWidget*>{lblFont, cmbFont, btnFont, lblBackgroundColour,
                                                      ShapeBackgroundColour, lblTextColour, ShapeTextColour,
                                                      optTransparent})
        w->hide();
}
