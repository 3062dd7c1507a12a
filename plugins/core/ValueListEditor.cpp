/*
 * Implements TValueListEditor, a two-column QTableWidget whose rows are the key=value lines of a
 * text, with one weak object per row kept in mObjects in step with the rows. TValueListDelegate
 * writes every keystroke of its line edit into the cell, so itemChanged and thus StringsChange
 * fire per keystroke. Each edit's starting text is recorded through EditorOpened, and closeEditor
 * compares against it to emit Validate. Keys the cell editor does not keep reach keyPressEvent,
 * which emits KeyDown before acting. mLoading counts code-driven changes, during which
 * StringsChange and SelectCell are held back.
 */
#include "plugins/core/ValueListEditor.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>

// The cell editor: a line edit whose every keystroke is written into the
// cell; Enter ends the edit and goes to the table's key handling, as do the
// table's own keys that a line edit would take (Ctrl+Delete).
class TValueListDelegate : public QStyledItemDelegate {
public:
    explicit TValueListDelegate(TValueListEditor* Owner) : QStyledItemDelegate(Owner), mOwner(Owner) {}

    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
        auto* edit = new QLineEdit(Parent);
        edit->setFrame(false);
        auto* self = const_cast<TValueListDelegate*>(this);
        // commitData on each textEdited writes the text into the item at once; textEdited is not
        // raised by setText, so the editor's own filling writes nothing.
        connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
        // Records the cell and its text as the edit begins, so that closeEditor can tell whether
        // the edit changed anything.
        mOwner->EditorOpened(Index.row(), Index.column(), Index.data().toString());
        return edit;
    }

    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            auto* editor = qobject_cast<QWidget*>(Object);
            // Enter commits, closes the editor, then reaches the table, so the owner's KeyDown
            // handler sees it with the final text in the cell and no editor open.
            if (editor && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                mOwner->EditorKey(key);
                return true;
            }
            // Ctrl+Delete goes to the table with the editor left open, since the line edit would
            // otherwise take Delete for itself.
            if (editor && key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
                mOwner->EditorKey(key);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(Object, Event);
    }

private:
    TValueListEditor* mOwner;
};

TValueListEditor::TValueListEditor(QWidget* Parent) : QTableWidget(0, 2, Parent) {
    setItemDelegate(new TValueListDelegate(this));
    // AllEditTriggers includes CurrentChanged, so an editor opens on whichever cell becomes
    // current.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    horizontalHeader()->resizeSection(0, 90);
    connect(this, &QTableWidget::itemChanged, this, &TValueListEditor::ItemChanged);
    // currentCellChanged delivers row first; SelectCell is emitted with the column first.
    connect(this, &QTableWidget::currentCellChanged, this,
            [this](int Row, int Column, int, int) { CurrentCellChanged(Row, Column); });
}

void TValueListEditor::SetTitleCaptions(const QString& KeyTitle, const QString& ValueTitle) {
    setHorizontalHeaderLabels({KeyTitle, ValueTitle});
}

QString TValueListEditor::Key(int Row) const {
    const QTableWidgetItem* cell = item(Row, 0);
    return cell ? cell->text() : QString();
}

QString TValueListEditor::Value(int Row) const {
    const QTableWidgetItem* cell = item(Row, 1);
    return cell ? cell->text() : QString();
}

QObject* TValueListEditor::Object(int Row) const {
    // Rows outside mObjects give null, and a QPointer also reads null once its object is
    // destroyed.
    return Row >= 0 && Row < mObjects.size() ? mObjects[Row].data() : nullptr;
}

void TValueListEditor::SetObject(int Row, QObject* Object) {
    if (Row >= 0 && Row < mObjects.size()) mObjects[Row] = Object;
}

int TValueListEditor::IndexOfKey(const QString& Key) const {
    for (int row = 0; row < rowCount(); ++row)
        if (this->Key(row).compare(Key, Qt::CaseInsensitive) == 0) return row;
    return -1;
}

void TValueListEditor::MoveTo(int Row, int Column) {
    if (Row < 0 || Row >= rowCount()) return;
    setCurrentCell(Row, Column);
    // An open editor is left alone; otherwise one is opened on the new current cell.
    if (state() != QAbstractItemView::EditingState) edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr);
}

QString TValueListEditor::Text() const {
    QString text;
    // Rows ("88.5","A") and ("","") give "88.5=A\r\n=\r\n"; an empty table gives an empty string.
    for (int row = 0; row < rowCount(); ++row) text += Key(row) + QLatin1Char('=') + Value(row) + QStringLiteral("\r\n");
    return text;
}

void TValueListEditor::SetRow(int Row, const QString& Key, const QString& Value) {
    setItem(Row, 0, new QTableWidgetItem(Key));
    setItem(Row, 1, new QTableWidgetItem(Value));
}

void TValueListEditor::SetText(const QString& Text) {
    QScopedValueRollback loading(mLoading, mLoading + 1);
    const int row = currentRow();
    const int column = qMax(0, currentColumn());
    // Clearing the recorded edit keeps closeEditor from emitting Validate for a row that this load
    // replaces.
    mEditRow = -1;
    QStringList lines;
    int start = 0;
    const int size = int(Text.size());
    // CR LF, a lone CR and a lone LF each end one line, and a final break adds no empty line:
    // "a\r\n\r\nb\n" gives "a", "", "b".
    while (start < size) {
        int end = start;
        while (end < size && Text[end] != QLatin1Char('\r') && Text[end] != QLatin1Char('\n')) ++end;
        lines << Text.mid(start, end - start);
        if (end < size && Text[end] == QLatin1Char('\r')) ++end;
        if (end < size && Text[end] == QLatin1Char('\n')) ++end;
        start = end;
    }
    setRowCount(0);
    setRowCount(int(lines.size()));
    mObjects.clear();
    for (int row = 0; row < lines.size(); ++row) {
        const int separator = int(lines[row].indexOf(QLatin1Char('=')));
        // Only the first '=' separates, so "a=b=c" gives key "a" and value "b=c".
        if (separator < 0)
            SetRow(row, lines[row], QString());
        else
            SetRow(row, lines[row].left(separator), lines[row].mid(separator + 1));
        mObjects.append(nullptr);
    }
    // The old current row is clamped into the new range: row 5 with 3 new rows becomes row 2, and
    // no current row (-1) becomes row 0.
    if (rowCount() > 0) MoveTo(qBound(0, row, rowCount() - 1), column);
}

int TValueListEditor::AppendRow() {
    const int row = rowCount();
    {
        // Only the insertion is held silent; the single StringsChange after the scope stands for
        // the whole new row.
        QScopedValueRollback loading(mLoading, mLoading + 1);
        insertRow(row);
        SetRow(row, QString(), QString());
        mObjects.append(nullptr);
    }
    emit StringsChange();
    return row;
}

void TValueListEditor::DeleteRow(int Row) {
    if (Row < 0 || Row >= rowCount()) return;
    {
        QScopedValueRollback loading(mLoading, mLoading + 1);
        // With the record cleared, closing the editor of the removed row emits no Validate.
        mEditRow = -1;
        removeRow(Row);
        // Removing the object at the same index keeps each remaining object on its own row.
        mObjects.removeAt(Row);
    }
    emit StringsChange();
    // The row that took the deleted row's place becomes current, or the new last row when the last
    // one was deleted.
    if (rowCount() > 0) MoveTo(qMin(Row, rowCount() - 1), qMax(0, currentColumn()));
}

void TValueListEditor::EditorOpened(int Row, int Column, const QString& Text) {
    mEditRow = Row;
    mEditColumn = Column;
    mEditText = Text;
}

void TValueListEditor::ItemChanged(QTableWidgetItem*) {
    if (!mLoading) emit StringsChange();
}

void TValueListEditor::CurrentCellChanged(int Row, int Column) {
    if (!mLoading) emit SelectCell(Column, Row);
}

void TValueListEditor::closeEditor(QWidget* Editor, QAbstractItemDelegate::EndEditHint Hint) {
    // The record is taken and cleared before the base closes the editor, so no later close
    // compares against it.
    const int row = mEditRow;
    const int column = mEditColumn;
    const QString before = mEditText;
    mEditRow = -1;
    QTableWidget::closeEditor(Editor, Hint);
    // A cleared record (-1) or a row removed during the edit ends here without Validate.
    if (row < 0 || row >= rowCount()) return;
    const QTableWidgetItem* cell = item(row, column);
    // Keystrokes were already committed, so the item holds the final text; Validate carries the
    // row's key and value whichever column changed.
    if (cell && cell->text() != before) emit Validate(column, row, Key(row), Value(row));
}

void TValueListEditor::EditorKey(QKeyEvent* Event) {
    keyPressEvent(Event);
}

void TValueListEditor::keyPressEvent(QKeyEvent* Event) {
    // KeyDown goes out for every key before the table acts, Enter from the cell editor included.
    emit KeyDown(Event->key(), Event->modifiers());
    const int row = currentRow();
    if (Event->key() == Qt::Key_Delete && (Event->modifiers() & Qt::ControlModifier)) {
        DeleteRow(row);
        Event->accept();
        return;
    }
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        // The owner's key handling decides where Enter goes.
        Event->accept();
        return;
    }
    // Down on the last row appends only when that row holds a key or value: on row 2 of 3 with key
    // "101.1", AppendRow makes row 3 and the cursor moves there; an empty last row falls through
    // to the table.
    if (Event->key() == Qt::Key_Down && row >= 0 && row == rowCount() - 1 &&
        !(Key(row).isEmpty() && Value(row).isEmpty())) {
        AppendRow();
        MoveTo(row + 1, qMax(0, currentColumn()));
        Event->accept();
        return;
    }
    QTableWidget::keyPressEvent(Event);
}
