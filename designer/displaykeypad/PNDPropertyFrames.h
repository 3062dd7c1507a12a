#pragma once
// The property frames of one display-keypad command: the base frame with the
// icon box of the page item that carries the command, the bus-command frame,
// the zone frame and the frame of any other command placed on a page. The
// display-keypad designer embeds one of each of the last three in its page
// panel; the macro editor creates the bus-command and zone frames for macro
// items (IMacroItemPropertyEditor). The frames change the command and the
// page item only through their setters, and only from user signals; every
// fill runs with mUpdateCount raised. GUI thread.
#include "designer/macroeditor/MacroEditor.h"
#include "model/DesignerInterfaces.h"
#include "model/TavexIRCodes.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <vector>

class QComboBox;
class QPainter;
class QMimeData;
class QRadioButton;
class TPNDPageItem;
class TTouchPanel;
class TTouchPanelImage;
class TTouchPanelStoredObject;

namespace zdm {

// The bus commands a display keypad can carry, ascending: 0-11, 20, 54-63, 72-89.
const std::vector<TTavexCommand>& PNDBusCommands();

// A one-line label that cuts its text with an ellipsis when it is too wide.
class TEllipsisLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* Event) override;
};

class TFramePNDBaseProperties : public QFrame, public IMacroItemPropertyEditor, public IEditActionForm {
    Q_OBJECT
    Q_INTERFACES(IMacroItemPropertyEditor IEditActionForm)

public:
    explicit TFramePNDBaseProperties(QWidget* Parent = nullptr);

    // IMacroItemPropertyEditor
    TTouchPanelStoredObject* GetCommand() override { return mCommand.data(); }
    void SetCommand(TTouchPanelStoredObject* Command) override { mCommand = Command; }
    QFrame* GetFrame() override { return this; }
    void Init(TTouchPanel* Keypad) override;
    void Done() override {}
    void ShowProperties() override;

    // The page item whose icon the box shows (none in the macro editor).
    void SetPageItem(TPNDPageItem* PageItem);
    TPNDPageItem* GetPageItem() const { return mPageItem.data(); }
    bool IsUpdating() const { return mUpdateCount != 0; }
    void SetUpdating(bool Begin) { Begin ? ++mUpdateCount : --mUpdateCount; }

    // IEditActionForm: the actions work on the page item's icon.
    bool CanProcessEditAction() override;
    bool CanProcessPasteAction() override;
    bool ProcessDeleteAction() override;
    bool ProcessCutAction() override;
    bool ProcessCopyAction() override;
    bool ProcessPasteAction() override;
    bool ProcessSelectAllAction() override { return false; }

    // The icon box: its drawing, the top-left corner of an icon in it, and
    // drag and drop of images (what the box's Qt events call).
    void PaintIcon(QPainter& Painter, const QRect& Box) const;
    static QPoint IconOrigin(QSize Box, QSize Icon);
    bool PaintBoxPageItemIconDragOver(const QMimeData* Source) const;
    void PaintBoxPageItemIconDragDrop(const QMimeData* Source);

    QFrame* PanelPageItemIcon = nullptr;
    QWidget* PaintBoxPageItemIcon = nullptr;
    QMenu* PopupMenuIcon = nullptr;

protected:
    // Raises mUpdateCount for a scope.
    class TUpdating {
    public:
        explicit TUpdating(TFramePNDBaseProperties* Frame) : mFrame(Frame) { mFrame->SetUpdating(true); }
        ~TUpdating() { mFrame->SetUpdating(false); }
        TUpdating(const TUpdating&) = delete;
        TUpdating& operator=(const TUpdating&) = delete;

    private:
        TFramePNDBaseProperties* mFrame;
    };

    // The image as this document's own (a gallery's or another document's
    // image is copied in), or none.
    TTouchPanelImage* LocalImage(TTouchPanelImage* Image) const;

    int mUpdateCount = 0;
    QPointer<TTouchPanelStoredObject> mCommand;
    QPointer<TPNDPageItem> mPageItem;
    QPointer<TTouchPanel> mKeypad;
};

class TFramePNDTavexZoneProperties : public TFramePNDBaseProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFramePNDTavexZoneProperties(QWidget* Parent = nullptr);

    void Init(TTouchPanel* Keypad) override;
    void ShowProperties() override;

    void cmbZoneChange();
    void optZoneTypeClick();

    QLabel* lblZone = nullptr;
    QComboBox* cmbZone = nullptr;
    QRadioButton* optAmpZone = nullptr;
    QRadioButton* optPreampZone = nullptr;
};

class TFramePNDTavexCommandProperties : public TFramePNDBaseProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFramePNDTavexCommandProperties(QWidget* Parent = nullptr);

    void Init(TTouchPanel* Keypad) override;
    void ShowProperties() override;

    void cmbTavexCommandChange();

    QLabel* lblCommand = nullptr;
    QComboBox* cmbTavexCommand = nullptr;
};

class TFramePNDPageItemProperties : public TFramePNDBaseProperties {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFramePNDPageItemProperties(QWidget* Parent = nullptr);

    void ShowProperties() override;

    QLabel* lblPageItemInfo = nullptr;
    TEllipsisLabel* lblCommandCategory = nullptr;
    TEllipsisLabel* lblCommandName = nullptr;
};

// The frame class the macro editor asks for: bus command or zone frame.
template <class T> TMacroItemFrameClass MacroItemFrameClassOf() {
    return {&T::staticMetaObject, [](QWidget* Owner) -> QFrame* { return new T(Owner); }};
}

} // namespace zdm
