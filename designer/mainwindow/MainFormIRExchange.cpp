// IR codes in and out of the command library: hex codes through the
// clipboard, the CSV export of a branch or of every library, the import of
// decoded listings, and the auto-paste dialog.
#include "designer/mainwindow/AutopasteFrm.h"
#include "designer/library/IRCodeExchange.h"
#include "designer/mainwindow/LibraryTree.h"
#include "designer/mainwindow/MainForm.h"

#include "model/IRDatabase.h"
#include "model/WaitCursor.h"
#include "platform/FileDialog.h"
#include "platform/FileIO.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <optional>

namespace zdm {

namespace {

TIRStream* SelectedStream(const TfrmMain* Main) {
    return qobject_cast<TIRStream*>(TfrmMain::GetNodeCommand(Main->ctrlDBTree->currentItem()));
}

// The clipboard's text; none when it holds no text.
std::optional<QString> ClipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return std::nullopt;
    return data->text();
}

void SelectAndRename(TfrmMain* Main, const TZDMObject* Object) {
    TTavexTreeNode* node = Main->FindTreeNode(Object);
    if (!node) return;
    Main->ctrlDBTree->clearSelection();
    Main->ctrlDBTree->setCurrentItem(node);
    Main->ctrlDBTree->scrollToItem(node);
    Main->ctrlDBTree->editItem(node, 0);
}

} // namespace

// Copies only when the current tree item holds a hex-code stream; otherwise the clipboard is left
// as it was.
void TfrmMain::ActionHexCodeCopyExecute() {
    if (TIRStream* stream = SelectedStream(this)) QGuiApplication::clipboard()->setText(stream->GetHexCode());
}

void TfrmMain::ActionHexCodePasteExecute() {
    // 1
    TIRDB* db = GetEditableDatabase();
    TIRStream* stream = db ? SelectedStream(this) : nullptr;
    if (!stream) return;
    // 2
    if (!stream->IsEmpty() &&
        platform::ShowMessageBox(QStringLiteral("Overwrite command?"), QStringLiteral("Paste Hex Code"),
                                 platform::MsgIcon::Question, platform::MB_YESNO) != platform::MB_YES)
        return;
    // 3
    const std::optional<QString> text = ClipboardText();
    if (!text) return;
    // The new code, a fresh GUID and the default name are set inside one TUpdateScope on db. That
    // scope closes before the shortened periods are reported and the rename starts.
    TShortenedPeriods shortened;
    {
        TUpdateScope update(db);
        shortened = stream->SetHexCode(*text);
        stream->UpdateGUID();
        stream->SetName(QStringLiteral("Hex code"));
    }
    irtiming::TellShortenedPeriods(shortened, QStringLiteral("Paste Hex Code"));
    // Opens the node's name for editing so the default "Hex code" can be replaced at once.
    SelectAndRename(this, stream);
}

void TfrmMain::ActionHexCodePasteNewExecute() {
    TIRDB* db = GetEditableDatabase();
    if (!db) return;
    // The code is read before the library is touched: a paste that reads
    // nothing (a refused or ignored text) leaves it as it was.
    const std::optional<QString> text = ClipboardText();
    // Holds the shortened periods of the trial decode; the result of the second SetHexCode on the
    // real stream is not kept.
    TShortenedPeriods shortened;
    // Without clipboard text, a new empty stream is still added. With text that decodes to an
    // empty code, nothing is added at all.
    if (text) {
        // A scratch stream tests the text, so an unusable code returns here before any make, model
        // or command is created.
        TIRStream code;
        shortened = code.SetHexCode(*text);
        if (code.IsEmpty()) return;
    }
    TMake* make = nullptr;
    TModel* model = nullptr;
    TCommandObject* stream = nullptr;
    {
        TUpdateScope update(db);
        // Fills make and model through the references; model is used right after without a null
        // check.
        EnsureMakeAndModel(db, make, model);
        stream = model->AddNewCommandObject(TIRStream::StaticClass());
        if (text) {
            static_cast<TIRStream*>(stream)->SetHexCode(*text);
            stream->SetName(QStringLiteral("Hex code"));
        }
    }
    irtiming::TellShortenedPeriods(shortened, QStringLiteral("Paste Hex Code"));
    // Expands the make and model nodes so the new command is visible before its name is opened for
    // editing.
    for (const TZDMObject* object : {static_cast<const TZDMObject*>(make), static_cast<const TZDMObject*>(model)})
        if (TTavexTreeNode* node = FindTreeNode(object)) node->setExpanded(true);
    SelectAndRename(this, stream);
}

void TfrmMain::ActionHexCodeAutopasteExecute() {
    // The dialog opens only with an editable library and a selected hex-code stream, the same
    // conditions as a single paste.
    if (!GetEditableDatabase() || !SelectedStream(this)) return;
    TfrmAutopaste dialog(this);
    dialog.DoAutoPaste(ctrlDBTree);
}

void TfrmMain::ActionHexCodeExportExecute(QAction* Sender) {
    const QString name = platform::GetSaveFileName(QString(), QStringLiteral("CSV|*.csv|All files|*.*"));
    // An empty name is a cancelled dialog: nothing is exported.
    if (!name.isEmpty()) ActionHexCodeExportAccept(Sender, name);
}

void TfrmMain::ActionHexCodeExportAccept(QAction* Sender, const QString& FileName) {
    // 1
    const QString path = CsvExportFileName(FileName);
    // 2
    TWaitCursor wait;
    // The lines are gathered first, then written whole: an older file of that
    // name is replaced only when all of it was written.
    QBuffer lines;
    lines.open(QIODevice::WriteOnly);
    // 3
    QStringList skipped;
    // The File-menu action exports every library. Any other sender, or none, exports the branch of
    // the current tree item. With no current node nothing is gathered, and an empty file is still
    // written.
    if (Sender && Sender->objectName() == QStringLiteral("ActionFileHexCodeExport"))
        ExportBranchToCSV(nullptr, lines, skipped);
    else if (TTavexTreeNode* node = TTavexTreeView::Node(ctrlDBTree->currentItem()))
        ExportBranchToCSV(node->GetObject(), lines, skipped);
    // 4
    platform::TAtomicFile file(path);
    // Open and write failures surface as EUserError carrying the path and the file's error text.
    // The skipped-codes warning is then never shown.
    if (!file.Open())
        throw EUserError(QStringLiteral("Cannot create file ") + path + QStringLiteral(": ") + file.Error());
    if (!file.Write(lines.data()) || !file.Commit())
        throw EUserError(QStringLiteral("Cannot write the file ") + path + QStringLiteral(": ") + file.Error());
    // Codes without a hex code were left out; the rest is written. Named once, at the end.
    if (!skipped.isEmpty())
        platform::ShowMessageBox(
            QStringLiteral("These IR codes cannot be written as hex codes and were left out of the export:\r\n\r\n") +
                skipped.join(QStringLiteral("\r\n")),
            QStringLiteral("Export"), platform::MsgIcon::Warning, platform::MB_OK);
}

void TfrmMain::ExportBranchToCSV(TZDMObject* Object, QIODevice& Stream, QStringList& Skipped) {
    // A given object exports only its own branch; null means every library, in index order, into
    // the same stream and skipped list.
    if (Object) {
        zdm::ExportBranchToCSV(Object, Stream, Skipped);
        return;
    }
    for (int i = 0; i < GetDatabaseCount(); ++i)
        zdm::ExportBranchToCSV(GetDatabase(i), Stream, Skipped);
}

void TfrmMain::ActionImportDBExecute() {
    const QString name = platform::GetOpenFileName(QStringLiteral("Import"), QStringLiteral("EFC Decode|*.txt"));
    if (!name.isEmpty()) ActionImportDBAccept(name);
}

void TfrmMain::ActionImportDBAccept(const QString& FileName) {
    // Decoded listings go into the user library only, the second in the list. Without it, the file
    // is not even opened.
    TIRDB* user = GetUserDatabase();
    if (!user) return;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EUserError(QStringLiteral("Cannot open file ") + FileName + QStringLiteral(": ") + file.errorString());
    // The whole file is read at once and split into lines before any code is imported.
    const QStringList lines = DecodeImportLines(file.readAll());
    const QString summary = EFCImportSummary(ImportEFCLines(lines, user));
    // An empty summary means nothing to report, so no message box appears.
    if (!summary.isEmpty())
        platform::ShowMessageBox(summary, QStringLiteral("Import"), platform::MsgIcon::Warning, platform::MB_OK);
}

} // namespace zdm
