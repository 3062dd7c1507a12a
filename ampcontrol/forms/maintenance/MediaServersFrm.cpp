/*
 * Edits the media-server list of one 620MV or 740M unit. Picking a unit fills the working copy
 * MediaServers from the unit's stored settings, or requests them and fills it when
 * UnitSettingChanged hears the reply. Add, Remove and the edit fields change only the working
 * copy. ShowSelection mirrors the selected entry into the fields, and the Updating counter makes
 * the handlers ignore the signals those programmatic changes raise. OK writes the copy into the
 * unit and sends it, while Cancel leaves the unit untouched.
 */
#include "ampcontrol/forms/maintenance/MediaServersFrm.h"

#include "ampcontrol/forms/maintenance/MaintenanceSupport.h"
#include "ampcontrol/settings/TavexAmpSettings.h"
#include "platform/MessageBox.h"
#include "platform/ModalDialog.h"
#include "platform/NetworkShares.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zcs {

using namespace zcsmaint;

namespace {
// Shown in place of a stored password, so the real one never reaches the field; txt_PasswordExit
// stores the field only after a user edit, so the placeholder is never saved as a password.
const QString PasswordPlaceholder(10, u'*');
// Path given to new entries; it passes IsValidUNCPath, and the browser treats it as having no
// starting path.
const QString NewSharePath = QStringLiteral("\\\\server\\share");
const QString BrowseCaption = QStringLiteral("Select a network share");

// Lets the user pick one of the mounted shares; the one at `start` is chosen
// at first. Tells the user how to make one known when none is mounted.
QString ChooseMountedShare(QWidget* parent, const QString& start,
                           const QList<platform::MountedShare>& shares) {
    if (shares.isEmpty()) {
        platform::ShowMessageBox(
            QStringLiteral("No network share is mounted on this computer.\n\nMount the share first (for "
                           "example: mount -t cifs //server/share /mnt/share), or type its path in the form "
                           "'\\\\server\\share'."),
            BrowseCaption, platform::MsgIcon::Information);
        return {};
    }
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgSelectShare"));
    dialog.setWindowTitle(BrowseCaption);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstShares"));
    // Each row shows the UNC path and where it is mounted, and keeps the UNC path under
    // Qt::UserRole as the value returned; the row whose path matches start, ignoring case, is
    // selected.
    for (const platform::MountedShare& share : shares) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1    (%2)").arg(share.uncPath, share.mountPoint), list);
        item->setData(Qt::UserRole, share.uncPath);
        if (share.uncPath.compare(start, Qt::CaseInsensitive) == 0) list->setCurrentItem(item);
    }
    // Without a match the first row is selected, so OK has a row to return.
    if (!list->currentItem()) list->setCurrentRow(0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Network shares mounted on this computer:"), &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog.resize(420, 260);
    // Cancel, closing the dialog or having no current row all give an empty string, which the
    // caller reads as nothing chosen.
    if (platform::RunModal(dialog) != QDialog::Accepted || !list->currentItem()) return {};
    return list->currentItem()->data(Qt::UserRole).toString();
}
} // namespace

QString TfrmMediaServers::MountTable = QStringLiteral("/proc/self/mounts");

// Reads MountTable on each call, so a table set after startup is used.
std::function<QString(QWidget*, const QString&)> TfrmMediaServers::BrowseForShare = [](QWidget* parent,
                                                                                       const QString& start) {
    return ChooseMountedShare(parent, start, platform::ReadMountedShares(MountTable));
};

TfrmMediaServers::TfrmMediaServers(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Media Servers"));

    cmbUnit = new QComboBox(this);
    lstMediaServers = new QListWidget(this);
    txt_UNCPath = new QLineEdit(this);
    txt_UNCPath->setToolTip(QStringLiteral("A UNC Path in the form '\\\\server\\share'"));
    txt_Username = new QLineEdit(this);
    txt_Username->setToolTip(
        QStringLiteral("The user name. If a domain is required enter as 'DOMAIN\\Username'."));
    txt_Password = new QLineEdit(this);
    txt_Password->setEchoMode(QLineEdit::Password);
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnBrowse = new QPushButton(QStringLiteral("Browse"), this);
    btnBrowse->setToolTip(QStringLiteral("Browse for a network share"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnRemove->setEnabled(false);
    btnBrowse->setEnabled(false);
    btnOK->setEnabled(false);

    auto* unitRow = new QFormLayout;
    unitRow->addRow(QStringLiteral("Unit ID"), cmbUnit);
    unitRow->addRow(QStringLiteral("Servers"), lstMediaServers);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    listButtons->addStretch();
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(txt_UNCPath, 1);
    pathRow->addWidget(btnBrowse);
    auto* edits = new QFormLayout;
    edits->addRow(QStringLiteral("UNC Path"), pathRow);
    edits->addRow(QStringLiteral("Username"), txt_Username);
    edits->addRow(QStringLiteral("Password"), txt_Password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(unitRow);
    layout->addLayout(listButtons);
    layout->addLayout(edits);
    layout->addLayout(buttons);
    resize(460, 380);

    // The initial fill runs under Updating and before the signals are connected, so cmbUnitChange
    // runs once, explicitly, and no handler reacts while the list is built.
    ++Updating;
    // A 310M, which IsDigitalAmp accepts, is not listed here.
    FillUnitList(cmbUnit, [](const TAmplifierInformation& a) {
        return a.AmpSubType == vx_620MV || a.AmpSubType == Vantage_740M_DA;
    });
    if (cmbUnit->count() > 0) {
        cmbUnit->setCurrentIndex(0);
        cmbUnitChange();
    }
    ShowSelection();
    --Updating;

    connect(cmbUnit, &QComboBox::currentIndexChanged, this,
            platform::Guard(this, &TfrmMediaServers::cmbUnitChange));
    connect(lstMediaServers, &QListWidget::currentRowChanged, this,
            platform::Guard(this, &TfrmMediaServers::lstMediaServersClick));
    connect(btnAdd, &QPushButton::clicked, this, platform::Guard(this, &TfrmMediaServers::btnAddClick));
    connect(btnRemove, &QPushButton::clicked, this, platform::Guard(this, &TfrmMediaServers::btnRemoveClick));
    connect(btnBrowse, &QPushButton::clicked, this, platform::Guard(this, &TfrmMediaServers::btnBrowseClick));
    connect(txt_UNCPath, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmMediaServers::txt_UNCPathExit));
    connect(txt_Username, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmMediaServers::txt_UsernameExit));
    connect(txt_Password, &QLineEdit::editingFinished, this,
            platform::Guard(this, &TfrmMediaServers::txt_PasswordExit));
    connect(btnOK, &QPushButton::clicked, this, platform::Guard(this, &TfrmMediaServers::btnOKClick));
    connect(btnCancel, &QPushButton::clicked, this, platform::Guard(this, &QDialog::reject));
    // Replies to RequestSetting arrive through this signal; without AmpSettings no setting is read
    // or sent.
    if (AmpSettings)
        connect(AmpSettings, &TTavexAmpSettings::UnitSettingChange, this,
                platform::Guard(this, &TfrmMediaServers::UnitSettingChanged));
}

TfrmMediaServers::~TfrmMediaServers() = default;

bool TfrmMediaServers::IsValidUNCPath(const QString& path) {
    if (!path.startsWith(QStringLiteral("\\\\"))) return false;
    // The server's name ends at a backslash found from the fourth character on.
    const int sep = path.indexOf(u'\\', 3);
    return sep > 0 && path.size() > sep + 1;
}

TUnitSettings::TMediaServer* TfrmMediaServers::SelectedServer() {
    // Maps the list row to the same index in MediaServers, which the handlers keep in step with
    // the list; returns null when no row is selected.
    const int row = lstMediaServers->currentRow();
    if (row < 0 || row >= int(MediaServers.size())) return nullptr;
    return &MediaServers[row];
}

void TfrmMediaServers::cmbUnitChange() {
    // The old unit's entries are dropped before the new ones arrive, and UnitSettingChanged
    // ignores units other than the selected one, so a late reply for the previous unit is never
    // shown.
    ++Updating;
    lstMediaServers->clear();
    MediaServers.clear();
    const int unit = SelectedUnitID(cmbUnit);
    if (unit >= 0 && AmpSettings) {
        TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
        // Settings already read are shown at once; otherwise the reply reaches UnitSettingChanged
        // through the UnitSettingChange signal.
        if (u->mAvailableSettings.test(MediaServersSetting))
            UnitSettingChanged(MediaServersSetting, quint16(unit));
        else
            u->RequestSetting(MediaServersSetting);
    }
    btnOK->setEnabled(unit >= 0);
    --Updating;
    ShowSelection();
}

void TfrmMediaServers::UnitSettingChanged(TSetting setting, quint16 unitId) {
    if (setting != MediaServersSetting || int(unitId) != SelectedUnitID(cmbUnit) || !AmpSettings) return;
    const TUnitSettings* u = AmpSettings->FindUnitSettings(unitId);
    if (!u) return;
    ++Updating;
    // Replaces the working copy, discarding unsaved edits made for this unit.
    MediaServers = u->mMediaServers;
    lstMediaServers->clear();
    for (const auto& m : MediaServers)
        lstMediaServers->addItem(m.UNC_Path);
    --Updating;
    ShowSelection();
}

void TfrmMediaServers::ShowSelection() {
    const auto* m = SelectedServer();
    ++Updating;
    txt_UNCPath->setText(m ? m->UNC_Path : QString());
    txt_Username->setText(m ? m->Username : QString());
    // QLineEdit::setText also clears the modified flag, which txt_PasswordExit relies on to tell a
    // user edit apart from this display.
    txt_Password->setText(m && !m->Password.isEmpty() ? PasswordPlaceholder : QString());
    for (QWidget* w :
         std::initializer_list<QWidget*>{btnRemove, txt_UNCPath, txt_Username, txt_Password, btnBrowse})
        w->setEnabled(m != nullptr);
    --Updating;
}

void TfrmMediaServers::lstMediaServersClick() {
    if (Updating > 0) return;
    ShowSelection();
}

void TfrmMediaServers::btnAddClick() {
    // The new entry goes into the working copy and the list at the same index, is selected, and
    // gets focus so the user can replace the placeholder path.
    if (Updating > 0 || SelectedUnitID(cmbUnit) < 0) return;
    TUnitSettings::TMediaServer m;
    m.UNC_Path = NewSharePath;
    m.Username = QStringLiteral("guest");
    MediaServers.push_back(m);
    ++Updating;
    lstMediaServers->addItem(m.UNC_Path);
    lstMediaServers->setCurrentRow(lstMediaServers->count() - 1);
    --Updating;
    ShowSelection();
    txt_UNCPath->setFocus();
}

void TfrmMediaServers::btnRemoveClick() {
    const int row = lstMediaServers->currentRow();
    if (Updating > 0 || !SelectedServer()) return;
    ++Updating;
    MediaServers.erase(MediaServers.begin() + row);
    delete lstMediaServers->takeItem(row);
    // Clearing the selection leaves the edit fields empty and disabled.
    lstMediaServers->setCurrentRow(-1);
    --Updating;
    ShowSelection();
}

void TfrmMediaServers::txt_UNCPathExit() {
    auto* m = SelectedServer();
    if (Updating > 0 || !m) return;
    // An invalid path is refused with a warning, and the field and list row go back to the stored
    // path; a valid path is stored and copied to the list row.
    if (IsValidUNCPath(txt_UNCPath->text())) {
        m->UNC_Path = txt_UNCPath->text();
    } else {
        platform::ShowMessageBox(QStringLiteral("The UNC Path must be in the form '\\\\server\\share'."),
                                 QStringLiteral("UNC Path"), platform::MsgIcon::Warning);
    }
    txt_UNCPath->setText(m->UNC_Path);
    lstMediaServers->currentItem()->setText(txt_UNCPath->text());
}

void TfrmMediaServers::txt_UsernameExit() {
    auto* m = SelectedServer();
    if (Updating > 0 || !m) return;
    m->Username = txt_Username->text();
}

void TfrmMediaServers::txt_PasswordExit() {
    auto* m = SelectedServer();
    // Only a user edit made since the last display is stored, so leaving the field with the
    // placeholder unchanged keeps the stored password.
    if (Updating > 0 || !m || !txt_Password->isModified()) return;
    m->Password = txt_Password->text();
    txt_Password->setModified(false);
}

void TfrmMediaServers::btnBrowseClick() {
    if (!SelectedServer() || !BrowseForShare) return;
    // The placeholder path of a new entry is not passed on, so the browser selects nothing by it
    // and falls back to the first share.
    const QString start = txt_UNCPath->text() == NewSharePath ? QString() : txt_UNCPath->text();
    const QString chosen = BrowseForShare(this, start);
    if (chosen.isEmpty()) return;
    txt_UNCPath->setText(chosen);
    // The chosen path goes through the same validation as typed text before it is stored.
    txt_UNCPathExit();
}

void TfrmMediaServers::btnOKClick() {
    const int unit = SelectedUnitID(cmbUnit);
    if (unit < 0 || !AmpSettings) return;
    // The whole working copy replaces the unit's list before it is sent; accept then closes the
    // window, which deletes itself on close.
    TUnitSettings* u = AmpSettings->GetUnitSettings(quint16(unit));
    u->SetMediaServers(MediaServers);
    u->SendSetting(MediaServersSetting);
    accept();
}

} // namespace zcs
