#pragma once
// A name-value list editor: a two-column table whose rows are the lines
// "key=value" of a text, each row carrying one object (kept weakly) that
// travels with it when rows are added or deleted. The cell editor is always
// open on the current cell, and every keystroke is written into the row, so
// that the owner hears of each change (StringsChange) and can take the whole
// text at once. Down on the last row adds a row when that row holds
// something; Ctrl+Delete deletes the current row. GUI thread.
#include <QList>
#include <QPointer>
#include <QTableWidget>

class TValueListEditor : public QTableWidget {
    Q_OBJECT
public:
    explicit TValueListEditor(QWidget* Parent = nullptr);

    void SetTitleCaptions(const QString& KeyTitle, const QString& ValueTitle);

    // Data rows, counted from 0.
    int RowCount() const { return rowCount(); }
    QString Key(int Row) const;
    QString Value(int Row) const;
    QObject* Object(int Row) const;
    void SetObject(int Row, QObject* Object);
    // The first row whose key is Key, ignoring case; −1 when none.
    int IndexOfKey(const QString& Key) const;
    // The current data row; −1 when there is none.
    int CurrentRow() const { return currentRow(); }
    // Makes (Row, Column) the current cell, its editor open.
    void MoveTo(int Row, int Column);

    // Every row as "key=value" followed by CR LF.
    QString Text() const;
    // Rows from the lines of Text (broken at CR LF, CR or LF; a line
    // without '=' is all key), without objects. The current row stays where
    // it can. No StringsChange.
    void SetText(const QString& Text);

    // An empty row at the end (StringsChange); its index.
    int AppendRow();
    // Deletes a row with its object (StringsChange).
    void DeleteRow(int Row);

signals:
    // The rows' text changed through the editor (not through SetText).
    void StringsChange();
    // A cell's edit ended with a changed text (Row counted from 0).
    void Validate(int Column, int Row, const QString& KeyName, const QString& KeyValue);
    // A key went to the table or its cell editor (after the editor took what it uses).
    void KeyDown(int Key, Qt::KeyboardModifiers Modifiers);
    // The current cell changed.
    void SelectCell(int Column, int Row);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) override;

private:
    friend class TValueListDelegate;
    void EditorOpened(int Row, int Column, const QString& Text);
    void ItemChanged(QTableWidgetItem* Item);
    void CurrentCellChanged(int Row, int Column);
    // The key the cell editor did not take.
    void EditorKey(QKeyEvent* Event);
    void SetRow(int Row, const QString& Key, const QString& Value);

    QList<QPointer<QObject>> mObjects;
    int mLoading = 0;
    // The cell being edited and its text when the edit began.
    int mEditRow = -1;
    int mEditColumn = -1;
    QString mEditText;
};
