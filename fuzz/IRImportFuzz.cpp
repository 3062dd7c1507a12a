// A decoded remote-control listing from a fuzzer, imported into a new command
// library as the designer imports a text file: no crash; every code block of
// the file is either imported or left out, and the library gains exactly the
// commands the import and its summary count; the imported codes export to
// CSV; the library saves, opens again and exports the same lines.
#include "FuzzSupport.h"
#include "designer/library/IRCodeExchange.h"
#include "model/Exceptions.h"
#include "model/IRDatabase.h"

#include <QBuffer>
#include <QRegularExpression>

using namespace fuzzsupport;

namespace {

QByteArray Csv(const TIRDB& db) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Codes that have no hex code are left out of the export, in both runs alike.
    QStringList skipped;
    try {
        zdm::ExportBranchToCSV(&db, buffer, skipped);
    } catch (const ETavexError&) {
        Fail("an imported library does not export");
    }
    return buffer.data();
}

// The code blocks of the lines: a line with a TAB after a blank line, a
// header or the start, up to the next blank line.
int Blocks(const QStringList& Lines) {
    int blocks = 0;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (!Lines[i].contains(QLatin1Char('\t'))) continue;
        ++blocks;
        while (i + 1 < Lines.size() && !Lines[i + 1].isEmpty())
            ++i;
    }
    return blocks;
}

int Commands(const TIRDB& db) {
    int commands = 0;
    for (int i = 0; i < db.GetMakeCount(); ++i)
        for (int m = 0; m < db.GetMake(i)->GetModelCount(); ++m)
            commands += db.GetMake(i)->GetModel(m)->GetCommandCount();
    return commands;
}

// The summary's counts agree with the result: imported, shortened among
// them, left out.
void CheckSummary(const zdm::TEFCImportResult& Result) {
    const QString summary = zdm::EFCImportSummary(Result);
    if (summary.isEmpty()) {
        if (!Result.LeftOut.isEmpty() || !Result.Shortened.isEmpty())
            Fail("an import that left codes out or shortened says nothing");
        return;
    }
    static const QRegularExpression counts(QStringLiteral(
        "^(\\d+) IR codes? imported(?:, (\\d+) of them shortened)?(?:, (\\d+) IR codes? left out)?\\."));
    const QRegularExpressionMatch m = counts.match(summary);
    if (!m.hasMatch()) Fail("the import's summary does not start with its counts");
    if (m.captured(1).toInt() != Result.Imported)
        Fail("the summary counts other codes imported than the import");
    if (m.captured(2).toInt() != Result.Shortened.size()) Fail("the summary counts other codes shortened");
    if (m.captured(3).toInt() != Result.LeftOut.size()) Fail("the summary counts other codes left out");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = Path("Imported.zdmdb");
    QFile::remove(path);
    QByteArray exported;
    {
        TIRDB db(path, false);
        const QStringList lines = zdm::DecodeImportLines(Bytes(data, size));
        const zdm::TEFCImportResult result = zdm::ImportEFCLines(lines, &db);
        if (result.Imported + result.LeftOut.size() != Blocks(lines))
            Fail("imported and left out do not add up to the blocks of the file");
        if (Commands(db) != result.Imported) Fail("the library gained other commands than the import counts");
        if (result.Shortened.size() > result.Imported) Fail("more codes shortened than imported");
        CheckSummary(result);
        exported = Csv(db);
        db.Save();
    }
    TIRDB reopened(path, false);
    if (reopened.LoadFailed()) Fail("the saved library does not open");
    if (Csv(reopened) != exported) Fail("the saved library exports other lines");
    return 0;
}
