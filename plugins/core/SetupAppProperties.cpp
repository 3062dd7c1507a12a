/*
 * Builds the property frames of the alarm set-up and set-up applets on top of the shared frame
 * bases. Each constructor hides the base's device list, places its own controls in the properties
 * group's grid and connects them through platform::Guard. ShowProperties fills the controls from
 * the applet with their signals blocked, and the change and button handlers write to the applet.
 * The set-up frame's font list mirrors the applet's entries, and every button handler changes the
 * applet first and then refills the list through ShowProperties.
 */
#include "plugins/core/SetupAppProperties.h"

#include "panelkit/TouchPanel.h"
#include "platform/MessageBox.h"
#include "plugins/core/SetupApplets.h"
#include "model/widgets/ZDMWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace {

// None gives none; an applet of another class throws EConvertError naming both classes rather than
// being treated as absent.
template <class T> T* CheckedApplet(TTouchPanelApplet* Applet) {
    if (!Applet) return nullptr;
    if (auto* applet = qobject_cast<T*>(Applet)) return applet;
    throw EConvertError(QStringLiteral("Invalid class typecast: %1 is no %2")
                            .arg(QString::fromLatin1(Applet->metaObject()->className()),
                                 QString::fromLatin1(T::staticMetaObject.className())));
}

// Item 0 is "(none)" and item i is the number i, so the item index equals the preset value; a Last
// of 6 gives 7 items.
QComboBox* MakePresetList(QWidget* Parent, const char* Name, int Last) {
    auto* combo = new QComboBox(Parent);
    combo->setObjectName(QString::fromLatin1(Name));
    combo->addItem(QStringLiteral("(none)"));
    for (int i = 1; i <= Last; ++i) combo->addItem(QString::number(i));
    return combo;
}

// None when the group has no layout or a layout that is not a grid; callers then leave the new
// controls unplaced.
QGridLayout* GridOf(QGroupBox* Box) {
    return qobject_cast<QGridLayout*>(Box->layout());
}

} // namespace

// ---- colour-keypad alarm set-up ----

TTavexAlarmCnfgFrameAppProperties::TTavexAlarmCnfgFrameAppProperties(QWidget* Parent) : TFrameAppProperties(Parent) {
    setObjectName(QStringLiteral("TavexAlarmCnfgFrameAppProperties"));
    Label4->setText(QStringLiteral("Default preset"));
    cmbDevice->hide();
    cmbDefaultPreset = MakePresetList(GroupBoxProperties, "cmbDefaultPreset", 6);
    Label4->setBuddy(cmbDefaultPreset);
    // Row 4, spanning columns 1 and 2.
    if (QGridLayout* grid = GridOf(GroupBoxProperties)) grid->addWidget(cmbDefaultPreset, 4, 1, 1, 2);
    connect(cmbDefaultPreset, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TTavexAlarmCnfgFrameAppProperties::cmbDefaultPresetChange));
}

TTavexAlarmConfigApplet* TTavexAlarmCnfgFrameAppProperties::GetAlarmApplet() const {
    return CheckedApplet<TTavexAlarmConfigApplet>(GetApplet());
}

void TTavexAlarmCnfgFrameAppProperties::ShowProperties() {
    TFrameAppProperties::ShowProperties();
    TTavexAlarmConfigApplet* applet = GetAlarmApplet();
    if (!applet) return;
    // The blocker keeps setCurrentIndex from calling cmbDefaultPresetChange and writing the shown
    // value back to the applet.
    const QSignalBlocker blocker(cmbDefaultPreset);
    // A preset the list does not offer selects nothing.
    cmbDefaultPreset->setCurrentIndex(applet->GetPreset() < cmbDefaultPreset->count() ? applet->GetPreset() : -1);
}

void TTavexAlarmCnfgFrameAppProperties::cmbDefaultPresetChange(int Index) {
    TTavexAlarmConfigApplet* applet = GetAlarmApplet();
    // Index -1 means no selection and leaves the applet's preset unchanged.
    if (!applet || Index < 0) return;
    applet->SetPreset(uint8_t(Index));
}

// ---- display-keypad alarm set-up ----

TFrameTavexAlarmCnfgPNDAppProperties::TFrameTavexAlarmCnfgPNDAppProperties(QWidget* Parent)
    : TFrameAppPropertiesPND(Parent) {
    setObjectName(QStringLiteral("FrameTavexAlarmCnfgPNDAppProperties"));
    // Unlike the colour-keypad frame, which relabels Label4, this frame hides it and adds
    // lblPreset in row 5.
    Label4->hide();
    cmbDevice->hide();
    lblPreset = new QLabel(QStringLiteral("Preset"), GroupBoxProperties);
    lblPreset->setObjectName(QStringLiteral("lblPreset"));
    cmbPreset = MakePresetList(GroupBoxProperties, "cmbPreset", 14);
    cmbPreset->setToolTip(QStringLiteral("The preset that is configured by the applet."));
    lblPreset->setBuddy(cmbPreset);
    if (QGridLayout* grid = GridOf(GroupBoxProperties)) {
        grid->addWidget(lblPreset, 5, 0);
        grid->addWidget(cmbPreset, 5, 1, 1, 2);
    }
    connect(cmbPreset, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TFrameTavexAlarmCnfgPNDAppProperties::cmbPresetChange));
}

TTavexAlarmConfigPNDApplet* TFrameTavexAlarmCnfgPNDAppProperties::GetAlarmApplet() const {
    return CheckedApplet<TTavexAlarmConfigPNDApplet>(GetApplet());
}

void TFrameTavexAlarmCnfgPNDAppProperties::ShowProperties() {
    TFrameAppPropertiesPND::ShowProperties();
    TTavexAlarmConfigPNDApplet* applet = GetAlarmApplet();
    if (!applet) return;
    const QSignalBlocker blocker(cmbPreset);
    // With 15 items, a preset of 15 or more selects nothing.
    cmbPreset->setCurrentIndex(applet->GetPreset() < cmbPreset->count() ? applet->GetPreset() : -1);
}

void TFrameTavexAlarmCnfgPNDAppProperties::cmbPresetChange(int Index) {
    TTavexAlarmConfigPNDApplet* applet = GetAlarmApplet();
    if (!applet || Index < 0) return;
    // The index is the preset itself, since item 0 is "(none)".
    applet->SetPreset(uint8_t(Index));
}

// ---- set-up ----

TFrameTavexSetupPNDAppProperties::TFrameTavexSetupPNDAppProperties(QWidget* Parent)
    : TFrameAppPropertiesPND(Parent) {
    setObjectName(QStringLiteral("FrameTavexSetupPNDAppProperties"));
    Label4->hide();
    cmbDevice->hide();
    auto* lblFonts = new QLabel(QStringLiteral("Fonts"), GroupBoxProperties);
    lblFonts->setObjectName(QStringLiteral("lblFonts"));
    lstFonts = new QListWidget(GroupBoxProperties);
    lstFonts->setObjectName(QStringLiteral("lstFonts"));
    lblFonts->setBuddy(lstFonts);
    btnAdd = new QPushButton(QStringLiteral("Add"), GroupBoxProperties);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QStringLiteral("Remove"), GroupBoxProperties);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    // Remove and Edit stay disabled until UpdateButtons finds a selected entry that is not the
    // system font.
    btnRemove->setEnabled(false);
    btnEdit = new QPushButton(QStringLiteral("Edit"), GroupBoxProperties);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnEdit);
    buttons->addStretch(1);
    if (QGridLayout* grid = GridOf(GroupBoxProperties)) {
        grid->addWidget(lblFonts, 5, 0, Qt::AlignTop);
        grid->addWidget(lstFonts, 5, 1, 1, 2);
        grid->addLayout(buttons, 6, 1, 1, 2);
    }
    connect(lstFonts, &QListWidget::currentRowChanged, this,
            platform::Guard([this] { lstFontsClick(); }));
    connect(btnAdd, &QPushButton::clicked, this, platform::Guard(this, &TFrameTavexSetupPNDAppProperties::btnAddClick));
    connect(btnRemove, &QPushButton::clicked, this,
            platform::Guard(this, &TFrameTavexSetupPNDAppProperties::btnRemoveClick));
    connect(btnEdit, &QPushButton::clicked, this,
            platform::Guard(this, &TFrameTavexSetupPNDAppProperties::btnEditClick));
}

TTavexSetupPNDApplet* TFrameTavexSetupPNDAppProperties::GetSetupApplet() const {
    return CheckedApplet<TTavexSetupPNDApplet>(GetApplet());
}

TTouchPanelFont* TFrameTavexSetupPNDAppProperties::GetSystemFont() const {
    auto* pnd = qobject_cast<TPND*>(GetTouchPanel());
    TPNDSettings* settings = pnd ? pnd->GetPNDSettings() : nullptr;
    return settings ? settings->GetFont() : nullptr;
}

void TFrameTavexSetupPNDAppProperties::ShowProperties() {
    // A nested call while the list is being filled returns at once; the rollback clears the flag
    // on every exit, including an exception.
    if (mFilling) return;
    const QScopedValueRollback<bool> filling(mFilling, true);
    TFrameAppPropertiesPND::ShowProperties();
    // The row is taken before clear() so the selection survives the refill. It is clamped to the
    // new last row: row 5 on a three-entry list selects row 2, and an empty list gets -1, which
    // selects nothing.
    const int row = lstFonts->currentRow();
    // While blocked, clear() and setCurrentRow() do not call lstFontsClick; UpdateButtons runs
    // once at the end instead.
    const QSignalBlocker blocker(lstFonts);
    lstFonts->clear();
    if (TTavexSetupPNDApplet* applet = GetSetupApplet()) {
        TTouchPanelFont* system = GetSystemFont();
        // A full list (a file's) stays as it is: the block cannot count one more entry.
        if (system && applet->GetReferenceCount(system) == 0 &&
            applet->GetFontCount() < TTavexSetupPNDApplet::MaxFonts) {
            // The set-up always offers the system font; adding it is no change of the user's.
            TUpdateScope scope(applet, false);
            // Appending at GetFontCount() puts the system font after all existing entries.
            applet->SetFont(applet->GetFontCount(), system);
        }
        for (int i = 0; i < applet->GetFontCount(); ++i) {
            TTouchPanelFont* font = applet->GetFont(i);
            // An empty entry shows as a blank item. Each item carries its font so that
            // UpdateButtons can compare it with the system font.
            auto* item = new QListWidgetItem(font ? font->GetListName() : QString(), lstFonts);
            SetListItemZDMObject(item, font);
        }
        if (row >= 0) lstFonts->setCurrentRow(std::min(row, lstFonts->count() - 1));
    }
    UpdateButtons();
}

void TFrameTavexSetupPNDAppProperties::UpdateButtons() {
    QListWidgetItem* item = lstFonts->currentItem();
    // An item whose object is the system font disables Remove and Edit, as does having no current
    // item.
    const bool editable = item && GetZDMObjectFromListItem(item) != GetSystemFont();
    btnRemove->setEnabled(editable);
    btnEdit->setEnabled(editable);
    const TTavexSetupPNDApplet* applet = GetSetupApplet();
    // Without a set-up applet, Add stays enabled; btnAddClick then does nothing.
    const bool full = applet && applet->GetFontCount() >= TTavexSetupPNDApplet::MaxFonts;
    btnAdd->setEnabled(!full);
    btnAdd->setToolTip(full ? QStringLiteral("A set-up applet holds at most %1 fonts.").arg(TTavexSetupPNDApplet::MaxFonts)
                            : QString());
}

void TFrameTavexSetupPNDAppProperties::lstFontsClick() {
    UpdateButtons();
}

void TFrameTavexSetupPNDAppProperties::btnAddClick() {
    TTavexSetupPNDApplet* applet = GetSetupApplet();
    TTouchPanel* panel = GetTouchPanel();
    if (!applet || !panel || applet->GetFontCount() >= TTavexSetupPNDApplet::MaxFonts) return;
    // The new panel font goes in as the last entry. The count check above keeps SetFont's
    // EUserError for an index past MaxFontIndex from being raised here.
    TTouchPanelFont* font = panel->AddNewFont(nullptr, false);
    applet->SetFont(applet->GetFontCount(), font);
    ShowProperties();
}

void TFrameTavexSetupPNDAppProperties::btnEditClick() {
    TTavexSetupPNDApplet* applet = GetSetupApplet();
    const int row = lstFonts->currentRow();
    // No selection, or a row beyond the applet's entries, does nothing.
    if (!applet || row < 0 || row >= applet->GetFontCount()) return;
    if (TTouchPanelFont* font = applet->GetFont(row); font && font != GetSystemFont()) {
        // The dialog's colour, unless black, becomes the applet's text colour.
        TColor colour = applet->GetTextColour();
        // ShowProperties runs on the next line whether the dialog was accepted or not.
        if (ConfigureFont(font, &colour) && colour != 0) applet->SetTextColour(colour);
        ShowProperties();
    }
}

void TFrameTavexSetupPNDAppProperties::btnRemoveClick() {
    TTavexSetupPNDApplet* applet = GetSetupApplet();
    const int row = lstFonts->currentRow();
    if (!applet || row < 0 || row >= applet->GetFontCount()) return;
    // SetFont with none deletes the entry, so the later fonts move up one place. ShowProperties
    // keeps the same row, which then selects the font that followed.
    applet->SetFont(row, nullptr);
    ShowProperties();
}
