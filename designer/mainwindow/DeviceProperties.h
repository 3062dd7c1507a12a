#pragma once
// The properties of one panel device (a receiver, a player the panel's router
// drives): its port type, its router port or address and TCP/UDP port, and
// the list of commands sent only to it. TFrameDeviceProperties is embedded by
// the panel designers as a property panel; TfrmDevicesToolWindow shows it in
// a dockable tool window of its own. The frame answers the main window's
// Cut, Copy, Paste and Delete (IEditActionForm) while its command list has
// the focus. Every change goes through the device's setters (one undo step
// each). GUI thread.
#include "model/DesignerInterfaces.h"

#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QWidget>

class IKeypadDesigner;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPushButton;
class QSpinBox;
class TCommandObject;
class TTouchPanelCommandWrapper;
class TTouchPanelDevice;
class TZDMObject;

namespace zdm {

class TFrameDeviceProperties;

// The command list: turns Qt's drag, drop and tooltip events into the frame's handlers.
class TDeviceCommandList : public QListWidget {
    Q_OBJECT
public:
    TDeviceCommandList(TFrameDeviceProperties* Frame, QWidget* Parent);
    // True while a drag started from this list runs.
    bool Dragging() const { return mDragging; }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void startDrag(Qt::DropActions Actions) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    TFrameDeviceProperties* mFrame;
    bool mDragging = false;
};

class TFrameDeviceProperties : public QFrame, public IEditActionForm {
    Q_OBJECT
    Q_INTERFACES(IEditActionForm)

public:
    // Images of the command list by the wrapped command's kind.
    enum : int { ImageIR = 0, ImageRS232 = 1, ImageIP = 2 };
    // The image index of an item (item data).
    static constexpr int ImageIndexRole = Qt::UserRole + 2;

    explicit TFrameDeviceProperties(QWidget* Parent = nullptr);

    // Called by the embedding designer after it was created; keeps nothing.
    void Init(IKeypadDesigner* KeypadDesigner);
    // Called when the designer closes: nothing is shown any more.
    void Done();
    void SetDevice(TTouchPanelDevice* Device);
    TTouchPanelDevice* GetDevice() const;
    // Refreshes the controls and the command list from the device (skipped
    // while the frame itself changes the device).
    void UpdateProperties();

    // IEditActionForm
    bool CanProcessEditAction() override;
    bool CanProcessPasteAction() override;
    bool ProcessDeleteAction() override;
    bool ProcessCutAction() override;
    bool ProcessCopyAction() override;
    bool ProcessPasteAction() override;
    bool ProcessSelectAllAction() override { return false; }

    // The typed router port: a decimal number clamped to 1..255; other text is 1.
    static uint8_t RouterPortFromText(const QString& Text);
    // The typed TCP/UDP port: a decimal number clamped to 0..65535; other text is 0.
    static uint16_t IPPortFromText(const QString& Text);
    // The image of a command of the list: IR, RS-232 or IP; -1 for other objects.
    static int CommandImageIndex(const TCommandObject* Command);
    // Whether Object may be dropped on (or pasted into) a device of PortType.
    static bool AcceptsObject(const TZDMObject* Object, int PortType);

    // Handlers (the controls call them under the slot guard).
    void cmbPortTypeClick(int Index);
    void txtRouterPortChange();
    void txtRouterPortExit();
    void txtURLChange();
    void txtIPPortChange();
    void txtIPPortExit();
    bool lstCommandsDragOver(const QMimeData* Source);
    void lstCommandsDragDrop(const QMimeData* Source);
    QMimeData* lstCommandsStartDrag();
    void lstCommandsEdited(QListWidgetItem* Item);
    QString lstCommandsTooltip(const QListWidgetItem* Item) const;

    void UpdatePortControls();
    // After a command was added: reports or settles the ports of device and command.
    void CheckCommandPort(TCommandObject* Command);
    // The selected item's wrapper, or nil.
    TTouchPanelCommandWrapper* GetSelectedCommand() const;
    // The list item of a wrapper, or nil.
    QListWidgetItem* FindItem(const TTouchPanelCommandWrapper* Wrapper) const;

    // Controls (object names are the control names).
    QWidget* PaintBoxHeader;
    QLabel* lblPortType;
    QComboBox* cmbPortType;
    QLabel* lblPort;
    QSpinBox* txtRouterPort; // the field with its up-down control
    QLineEdit* txtURL;
    QLineEdit* txtIPPort;
    QLabel* lblCommands;
    TDeviceCommandList* lstCommands;
    QPushButton* btnShowSeparateWindow;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void AddWrapperResult(TTouchPanelCommandWrapper* Wrapper, bool EditCaption);
    QIcon CommandIcon(int ImageIndex) const;

    QPointer<TTouchPanelDevice> mDevice;
    bool mUpdating = false;
    bool mLocalUpdate = false;
};

// The device properties in a tool window of their own. Created per device by
// a designer window (its owner), which closes it when the device goes.
class TfrmDevicesToolWindow : public QWidget {
    Q_OBJECT

public:
    explicit TfrmDevicesToolWindow(QObject* Owner);
    ~TfrmDevicesToolWindow() override;

    void SetDevice(TTouchPanelDevice* Device);
    TTouchPanelDevice* GetDevice() const;
    void UpdateProperties();
    // The owner it was created for (the dock site becomes its parent).
    QObject* GetOwner() const { return mOwner.data(); }
    TFrameDeviceProperties* Frame() const { return mDeviceProperties; }

    // Opens (or raises) Owner's window of Device through the main window's
    // docking; a plain window without a main window.
    static TfrmDevicesToolWindow* ShowDevice(QObject* Owner, TTouchPanelDevice* Device);
    // Owner's open windows.
    static QList<TfrmDevicesToolWindow*> WindowsOf(const QObject* Owner);
    // Closes Owner's windows whose device is gone (freed, or no longer in its panel).
    static void CloseRemovedDevices(const QObject* Owner);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    void UpdateCaption();

    TFrameDeviceProperties* mDeviceProperties;
    QPointer<QObject> mOwner;
};

} // namespace zdm
