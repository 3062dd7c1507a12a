#pragma once
// The serial and network command editors: twin dockable windows of the main
// window that edit a command-library command on a private copy. The data
// bytes show as ASCII text with C-style escapes or as hexadecimal (the
// command's own Binary flag). Changes reach the library only through Apply
// or a Yes to "Apply changes?". GUI thread.
#include "designer/seams/ShellInterfaces.h"
#include "model/RS232Commands.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

namespace zdm {

// What both windows share: view mode, data memo, control characters,
// auto-repeat delay, Apply, Close and the close query.
class TCommandDataEdit : public QWidget, public ICloseQuery {
    Q_OBJECT
    Q_INTERFACES(ICloseQuery)

public:
    // --- ICloseQuery
    void FormCloseQuery(QObject* Sender, bool& CanClose) override;

    // Refreshes every control from the working copy.
    void ShowCommandData();
    // Inserts at the memo's caret; the caret ends after the text.
    void InsertDataText(const QString& Text);
    bool Locked() const { return mLocked; }
    // The working copy and the loaded command.
    virtual TCommandObject* Working() const = 0;
    virtual TCommandObject* Loaded() const = 0;

    // --- handlers
    void btnApplyClick();
    void btnCloseClick();
    void btnCtrlCharClick();
    void mnuCtrlCharClick(const QString& Caption);
    void mnuHexClick();
    void optViewModeClick();
    void txtDataChange();
    void txtDataExit();
    void txtAutoRepeatDelayChange();
    void txtAutoRepeatDelayExit();

    // --- controls (object names are the control names)
    QRadioButton* optASCII = nullptr;
    QRadioButton* optHex = nullptr;
    QToolButton* btnCtrlChar = nullptr;
    QMenu* PopupMenuCtrlChars = nullptr;
    QLineEdit* txtAutoRepeatDelay = nullptr;
    QPlainTextEdit* txtData = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    TCommandDataEdit(QWidget* owner, const QString& caption);
    // Builds the shared controls below the window's own (in `ownControls`).
    void BuildLayout(QWidget* ownControls);
    // Loads `command` (the loaded and the working copy's class).
    void LoadCommand(TCommandObject* command);
    void SetLocked(bool Locked);
    bool Modified() const;
    void EnableApplyOnTyping(QWidget* field);

    // Kind-specific parts.
    virtual void AssignLoaded(TCommandObject* command) = 0;
    virtual void ShowOwnFields() = 0;
    virtual void TakeOverOwnFields() {}
    virtual QByteArray GetData() const = 0;
    virtual void SetData(const QByteArray& Data) = 0;
    virtual void SetDataString(const QString& Text) = 0;
    virtual bool GetBinary() const = 0;
    virtual void SetBinary(bool Value) = 0;
    virtual uint8_t GetAutoRepeatDelay() const = 0;
    virtual void SetAutoRepeatDelay(uint8_t Value) = 0;

    void closeEvent(QCloseEvent* e) override;

    QString mCaption; // of the error boxes
    bool mLocked = false;
    bool mFilling = false;
    // Set while the pending entries are taken over together (close).
    bool mDeferShow = false;
};

class TfrmRS232Edit : public TCommandDataEdit {
    Q_OBJECT

public:
    explicit TfrmRS232Edit(QWidget* owner = nullptr);
    ~TfrmRS232Edit() override;

    void SetRS232Command(TRS232Command* Command);
    TCommandObject* Working() const override { return mRS232Command.get(); }
    TCommandObject* Loaded() const override { return mRS232CommandOrig; }

    void GroupBaudrateClick(int Index);
    void GroupDataBitsClick(int Index);
    void GroupStopBitsClick(int Index);
    void GroupParityClick(int Index);

    QButtonGroup* GroupBaudrate = nullptr;
    QButtonGroup* GroupDataBits = nullptr;
    QButtonGroup* GroupStopBits = nullptr;
    QButtonGroup* GroupParity = nullptr;

protected:
    void AssignLoaded(TCommandObject* command) override;
    void ShowOwnFields() override;
    QByteArray GetData() const override { return mRS232Command->GetData(); }
    void SetData(const QByteArray& Data) override { mRS232Command->SetData(Data); }
    void SetDataString(const QString& Text) override { mRS232Command->SetDataString(Text); }
    bool GetBinary() const override { return mRS232Command->GetBinary(); }
    void SetBinary(bool Value) override { mRS232Command->SetBinary(Value); }
    uint8_t GetAutoRepeatDelay() const override { return mRS232Command->GetAutoRepeatDelay(); }
    void SetAutoRepeatDelay(uint8_t Value) override { mRS232Command->SetAutoRepeatDelay(Value); }

private:
    QPointer<TRS232Command> mRS232CommandOrig;
    std::unique_ptr<TRS232Command> mRS232Command;
};

class TfrmIPCommandEdit : public TCommandDataEdit {
    Q_OBJECT

public:
    explicit TfrmIPCommandEdit(QWidget* owner = nullptr);
    ~TfrmIPCommandEdit() override;

    void SetIPCommand(TIPCommand* Command);
    TCommandObject* Working() const override { return mIPCommand.get(); }
    TCommandObject* Loaded() const override { return mIPCommandOrig; }

    void GroupProtocolClick(int Index);
    void txtPortChange();
    void txtPortExit();
    void btnDorodav_izeClick();

    QButtonGroup* GroupProtocol = nullptr;
    QLineEdit* txtPort = nullptr;
    QPushButton* btnDorodav_ize = nullptr;

protected:
    void AssignLoaded(TCommandObject* command) override;
    void ShowOwnFields() override;
    void TakeOverOwnFields() override { txtPortExit(); }
    QByteArray GetData() const override { return mIPCommand->GetData(); }
    void SetData(const QByteArray& Data) override { mIPCommand->SetData(Data); }
    void SetDataString(const QString& Text) override { mIPCommand->SetDataString(Text); }
    bool GetBinary() const override { return mIPCommand->GetBinary(); }
    void SetBinary(bool Value) override { mIPCommand->SetBinary(Value); }
    uint8_t GetAutoRepeatDelay() const override { return mIPCommand->GetAutoRepeatDelay(); }
    void SetAutoRepeatDelay(uint8_t Value) override { mIPCommand->SetAutoRepeatDelay(Value); }

private:
    QPointer<TIPCommand> mIPCommandOrig;
    std::unique_ptr<TIPCommand> mIPCommand;
};

} // namespace zdm
