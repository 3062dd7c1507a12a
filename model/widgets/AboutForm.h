#pragma once
// The About box, also shown as the designer's start-up splash: a borderless
// picture with the program name and version. It closes on OK (Enter or
// Escape), on a click on the picture or a label, or when it loses the focus,
// then fades out and frees itself.
#include <QDialog>

class QLabel;
class QPushButton;

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    // File flags of the build, after the version resource's flags.
    enum : unsigned { VersionPreRelease = 2, VersionPrivateBuild = 8 };

    explicit TfrmAbout(QWidget* owner);

    // Splash steps of the designer's start-up.
    void ShowStartup();
    void UpdateStartup();

    // The name with the version: "<caption> <major>.<minor>[.<release>]".
    static QString VersionText(const QString& caption, int major, int minor, int release);
    // Parses "major.minor.release[.build]"; false when it is no version.
    static bool ParseVersion(const QString& text, int& major, int& minor, int& release);

    // Applies a version and file flags to the labels (the build's own at creation).
    void ApplyVersion(const QString& version, unsigned flags);

    QLabel* Image = nullptr;
    QLabel* lblAppName = nullptr;
    QLabel* lblBeta = nullptr;
    QPushButton* btnOK = nullptr;

public slots:
    void accept() override;
    void reject() override;

protected:
    // The About box takes the focus when shown, so that Enter and Escape
    // reach it (a frameless window is not activated by the window manager).
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormDeactivate();
    void btnOKClick();
    void ImageMouseDown();

    bool mCloseOnDeactivate = true;
    bool mClosing = false;
};
