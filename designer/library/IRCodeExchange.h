#pragma once
// IR commands as text outside the command library: the CSV export (one line
// per modulated IR stream: category, name, hex code) and the import of
// decoded remote-control listings ("EFC Decode" text files) into a library.
// Headless; GUI thread (the library's change reports refresh the tree).
#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;
struct TShortenedPeriods;
class TIRDB;
class TIRStream;
class TModel;
class TZDMObject;

namespace zdm {

// ---- CSV export

// One CSV line: the three fields in double quotes (inner quotes doubled),
// comma-separated, CR LF; characters outside 7-bit ASCII become '?'.
QByteArray CsvLine(const QString& Category, const QString& Name, const QString& HexCode);
// The export's file name: ".csv" is appended when the file name itself (not
// its folders) has no '.'.
QString CsvExportFileName(const QString& FileName);
// Writes the lines of every IR stream in Object's branch (depth first, in
// stored order) that is not empty and modulated. A stream that has no hex
// code (a value beyond four hex digits, such as a long word-end gap) is left
// out and named in Skipped ("category: name"), so one code never stops the
// export of the rest. Raises on a write error.
void ExportBranchToCSV(const TZDMObject* Object, QIODevice& Stream, QStringList& Skipped);

// ---- import of decoded listings

// Protocol classes: the stream formats RepeatWord1, RepeatWord2,
// RepeatBothWords, and unknown.
enum TIRProtocolClass : int { ProtocolClassWord1 = 0, ProtocolClassWord2 = 1, ProtocolClassBoth = 2, ProtocolClassUnknown = 3 };
// The class of a protocol name (case-sensitive).
TIRProtocolClass ProtocolClassOf(const QString& Protocol);

// The state of one code block while its lines are read.
struct TEFCBlock {
    QString CommandName;
    QString CodeText;
    TIRProtocolClass Class = ProtocolClassUnknown;
    bool Mixed = false;
    // The file's line (from 1) that starts the block, named by its errors; 0
    // when the block comes from no file.
    int Line = 0;
};
// Examines one line of a block: a line with a TAB directly followed by '('
// names a protocol (the code text starts afresh) and returns true.
bool ClassifyIRProtocol(const QString& Line, TEFCBlock& Block);

// Reads a block's code text ("[" Hz "]", pairs "on-off" in µs separated by
// a space, "; " after a pair that ends a word) into Stream: carrier, the
// block's class as format, the pairs in units of 1/3 µs (the first word only
// for class 0, up to the second word end otherwise; for class 2 the longest
// inner gap becomes the first word end where the text did not mark it), and
// the block's name. False when the text has no "[...]". An on time or an off
// time inside a word of more than 21845 µs is kept at 21845 µs, the longest
// the stream holds, and counted in Shortened (when given). Raises, naming the
// block's line, on a number that does not read and on a time no reading can
// store ("'N' is not a valid time"): a negative time, a word end of more than
// 5592405 µs as the stream finally stores it.
bool BuildEFCStream(const TEFCBlock& Block, TIRStream& Stream, TShortenedPeriods* Shortened = nullptr);

// Where imported codes go: the library, the make and model names of the last
// header, and the model made for them (null until the header's first code).
struct TEFCTarget {
    TIRDB* Database = nullptr;
    QString MakeName;
    QString ModelName;
    TModel* CurrentModel = nullptr;
};
// Builds the stream of a block and adds it to the target; returns what was
// shortened. Raises, naming the block's line, on a code text that does not
// read (no "[...]", bad number, too many pairs), on a status other than "OK"
// and on a code without a hex code (a time too long for it).
TShortenedPeriods ImportEFCCode(const TEFCBlock& Block, TEFCTarget& Target);

// The lines of an import file: UTF-8, or Latin-1 when it is not valid UTF-8;
// NUL characters are dropped.
QStringList DecodeImportLines(const QByteArray& Bytes);
// What an import brought: the codes added, each block left out as
// "name: reason (line L)", and each code added with times shortened as
// "name: what was shortened (line L)", in file order.
struct TEFCImportResult {
    int Imported = 0;
    QStringList LeftOut;
    QStringList Shortened;
};
// Imports the lines into Database inside one update bracket; a block that
// cannot be built is left out and the rest read on.
TEFCImportResult ImportEFCLines(const QStringList& Lines, TIRDB* Database);
// The words for the user on an import that left codes out or shortened
// times: the counts, the blocks left out and the codes shortened (all of a
// few, else the first); empty where nothing was left out or shortened.
QString EFCImportSummary(const TEFCImportResult& Result);

} // namespace zdm
