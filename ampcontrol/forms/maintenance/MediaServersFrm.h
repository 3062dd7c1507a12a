#pragma once
// "Media Servers": the network shares (path, user name, password) from which
// the media player of a 620MV or 740M reads music. The window edits a working
// copy; OK stores it in the unit and sends it.
#include "ampcontrol/settings/UnitSettings.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zcs {

class TfrmMediaServers : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMediaServers(QWidget* parent = nullptr);
    ~TfrmMediaServers() override;

    void cmbUnitChange();
    void lstMediaServersClick();
    void btnAddClick();
    void btnRemoveClick();
    void btnBrowseClick();
    void txt_UNCPathExit();
    void txt_UsernameExit();
    void txt_PasswordExit();
    void btnOKClick();
    void UnitSettingChanged(TSetting setting, quint16 unitId);

    // Two backslashes, a server, a backslash and a share.
    static bool IsValidUNCPath(const QString& path);
    // The share browser (tests may replace it): start path in, chosen UNC path
    // out, empty when cancelled. It offers the SMB shares mounted on this
    // computer, read from MountTable, and says so when none is mounted.
    static std::function<QString(QWidget* parent, const QString& start)> BrowseForShare;
    // The mount table the share browser reads (tests give their own).
    static QString MountTable;

    QComboBox* cmbUnit = nullptr;
    QListWidget* lstMediaServers = nullptr;
    QLineEdit* txt_UNCPath = nullptr;
    QLineEdit* txt_Username = nullptr;
    QLineEdit* txt_Password = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    int Updating = 0;
    TUnitSettings::TMediaServers MediaServers; // the working copy

private:
    TUnitSettings::TMediaServer* SelectedServer();
    void ShowSelection();
};

} // namespace zcs
