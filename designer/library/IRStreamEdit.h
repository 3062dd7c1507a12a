#pragma once
// The IR stream editor: one dockable window of the main window that edits a
// command-library IR stream on a private copy, on three pages: Standard
// (carrier, format, period lengths and ID pairs), Hex Code and Waveform.
// Changes reach the library only through Apply or a Yes to "Apply changes?".
// GUI thread.
#include "designer/seams/ShellInterfaces.h"
#include "model/IRStream.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QTabWidget;

namespace zdm {

class TfrmIRStreamEdit : public QWidget, public ICloseQuery {
    Q_OBJECT
    Q_INTERFACES(ICloseQuery)

public:
    explicit TfrmIRStreamEdit(QWidget* owner = nullptr);
    ~TfrmIRStreamEdit() override;

    // Loads a stream (asks about pending changes of the one loaded before).
    void SetIRStream(TIRStream* aIRStream);
    TIRStream* LoadedStream() const { return mIRStreamOrig; }
    // The working copy.
    const TIRStream* WorkingStream() const { return mIRStream.get(); }
    bool Locked() const { return mLocked; }
    void InformHexCodeAvailable(bool Available);

    // Page selection of the main window's actions.
    void ShowStandardPage();
    void ShowHexCodePage();
    void ShowWaveformPage();

    // --- ICloseQuery
    void FormCloseQuery(QObject* Sender, bool& CanClose) override;

    // --- handlers (the controls call them; tests drive them directly)
    void btnApplyClick();
    void btnCloseClick();
    void btnHexCodeCopyClick();
    void btnHexCodePasteClick();
    void txtModulationPeriodExit();
    void IRFormatClick(int Index);
    // The period-length grid: the cell editor opens, its text changes, a
    // cell is selected, the grid is left.
    QString GridPeriodLengthsGetEditText(int Row);
    void GridPeriodLengthsSetEditText(int Row, const QString& Value);
    void GridPeriodLengthsSelectCell(int Row);
    void GridPeriodLengthsExit();
    // The ID grid: row = pair (0..159), column 1 on ID, 3 off ID.
    void GridIDsSetEditText(int Row, int Col, const QString& Value);
    void GridIDsSelectCell(int Row, int Col);
    void GridIDsExit();
    void txtHexCodeChange();
    void txtHexCodeExit();
    void PageControlChange(int Index);
    void PaintBoxWaveformPaint(QPainter& Canvas, const QRect& Exposed);
    void PaintBoxWaveformMouseMove(const QPoint& Pos);
    void PaintBoxWaveformMouseLeave();

    // The shown waveform hint's key (-1: none) and text.
    int WaveformHintKey() const { return mWaveformHintPos; }
    QString WaveformHintText() const;

    // --- controls (object names are the control names)
    QTabWidget* PageControl = nullptr;
    QWidget* TabStandard = nullptr;
    QWidget* TabHexCode = nullptr;
    QWidget* TabWaveform = nullptr;
    QLineEdit* txtModulationPeriod = nullptr;
    QLabel* lblFreq = nullptr;
    QButtonGroup* IRFormat = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblInfo = nullptr;
    QTableWidget* GridPeriodLengths = nullptr;
    QTableWidget* GridIDs = nullptr;
    QPlainTextEdit* txtHexCode = nullptr;
    QPushButton* btnHexCodeCopy = nullptr;
    QPushButton* btnHexCodePaste = nullptr;
    QScrollArea* ScrollBoxWaveform = nullptr;
    QWidget* PaintBoxWaveform = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    void BuildLayout();
    QString FormatPeriodLength(int ID, bool WithUnit) const;
    void UpdateStandardPage();
    void UpdateHexCodePage();
    void UpdateStatus();
    void SetLocked(bool Locked);
    void CommitPeriodLengthEdit(int Row);
    void CommitIDEdit();
    void FillPeriodLengthRow(int Row);
    void FillIDRow(int Row, int EndPos);
    void PaintIDHighlights();
    void SizeWaveform();
    void TakeOverHexCode(const QString& Text);
    void FocusChanged(QWidget* Old, QWidget* Now);
    bool Modified() const;

    QPointer<TIRStream> mIRStreamOrig;
    std::unique_ptr<TIRStream> mIRStream;
    bool mLocked = false;
    int mPeriodLengthEditRow = -1;
    QString mPeriodLengthEditStr;
    int mIDEditRow = -1, mIDEditCol = -1;
    QString mIDEditStr;
    QString mOrigHexCodeStr;
    QLabel* mWaveformHint = nullptr;
    int mWaveformHintPos = -1;
    bool mFilling = false;
    bool mHexCodeTyped = false;
};

} // namespace zdm
