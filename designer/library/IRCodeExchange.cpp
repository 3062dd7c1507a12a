// IR commands as text: the CSV export and the import of decoded listings.
#include "designer/library/IRCodeExchange.h"

#include "model/Exceptions.h"
#include "model/IRDatabase.h"
#include "model/IRTiming.h"
#include "platform/DebugOutput.h"

#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace zdm {

namespace {

// A field in double quotes with its quotes doubled.
void AppendField(QByteArray& line, const QString& text) {
    line += '"';
    for (const char32_t c : text.toUcs4()) {
        if (c == U'"')
            line += "\"\"";
        else
            line += c < 0x80 ? char(c) : '?';
    }
    line += '"';
}

void WriteAll(QIODevice& stream, const QByteArray& bytes) {
    if (stream.write(bytes) != bytes.size())
        throw EUserError(QStringLiteral("Cannot write the file: ") + stream.errorString());
}

} // namespace

QByteArray CsvLine(const QString& Category, const QString& Name, const QString& HexCode) {
    QByteArray line;
    AppendField(line, Category);
    line += ',';
    AppendField(line, Name);
    line += ',';
    AppendField(line, HexCode);
    line += "\r\n";
    return line;
}

QString CsvExportFileName(const QString& FileName) {
    // Only the name itself decides: a dot in a folder name is no extension.
    return QFileInfo(FileName).fileName().contains(QLatin1Char('.')) ? FileName
                                                                      : FileName + QStringLiteral(".csv");
}

void ExportBranchToCSV(const TZDMObject* Object, QIODevice& Stream, QStringList& Skipped) {
    if (!Object) return;
    // Each kind on its own: a built-in make is a make too, a group a list.
    if (auto* db = qobject_cast<const TIRDB*>(Object))
        for (int i = 0; i < db->GetMakeCount(); ++i)
            ExportBranchToCSV(db->GetMake(i), Stream, Skipped);
    if (auto* builtIn = qobject_cast<const TTavexDorodavMake*>(Object))
        for (int i = 0; i < builtIn->GetTavexCommandGroupCount(); ++i)
            ExportBranchToCSV(builtIn->GetTavexCommandGroup(i), Stream, Skipped);
    if (auto* group = qobject_cast<const TTavexGroup*>(Object))
        for (int i = 0; i < group->GetChildObjectCount(); ++i)
            if (auto* sub = qobject_cast<const TTavexGroup*>(group->GetChildObject(i))) ExportBranchToCSV(sub, Stream, Skipped);
    if (auto* make = qobject_cast<const TMake*>(Object))
        for (int i = 0; i < make->GetModelCount(); ++i)
            ExportBranchToCSV(make->GetModel(i), Stream, Skipped);
    if (auto* list = qobject_cast<const TCommandObjectList*>(Object))
        for (int i = 0; i < list->GetCommandCount(); ++i)
            ExportBranchToCSV(list->GetCommand(i), Stream, Skipped);
    if (auto* stream = qobject_cast<const TIRStream*>(Object)) {
        if (stream->IsEmpty() || stream->GetModulationPeriod() == 0) return;
        QString hexCode;
        try {
            hexCode = stream->GetHexCode();
        } catch (const EIRTimingError&) {
            Skipped << stream->GetCategory() + QStringLiteral(": ") + stream->GetName();
            return;
        }
        WriteAll(Stream, CsvLine(stream->GetCategory(), stream->GetName(), hexCode));
    }
}

TIRProtocolClass ProtocolClassOf(const QString& Protocol) {
    static const QStringList word1{
        QStringLiteral("RC5"),     QStringLiteral("Sony12"),    QStringLiteral("NEC2"),
        QStringLiteral("Pioneer"), QStringLiteral("Mitsubishi"), QStringLiteral("Sony15"),
        QStringLiteral("Sony20"),  QStringLiteral("Panasonic"), QStringLiteral("RC5x"),
        QStringLiteral("NECx2"),   QStringLiteral("Dish_Network"), QStringLiteral("RCA"),
        QStringLiteral("RC6")};
    static const QStringList word2{QStringLiteral("NEC1"), QStringLiteral("JVC"), QStringLiteral("Russound")};
    static const QStringList both{QStringLiteral("Denon"), QStringLiteral("Sharp")};
    if (word1.contains(Protocol)) return ProtocolClassWord1;
    if (word2.contains(Protocol)) return ProtocolClassWord2;
    if (both.contains(Protocol)) return ProtocolClassBoth;
    return ProtocolClassUnknown;
}

bool ClassifyIRProtocol(const QString& Line, TEFCBlock& Block) {
    const qsizetype open = Line.indexOf(QStringLiteral("\t("));
    if (open < 0) return false;
    Block.CodeText.clear();
    const qsizetype start = open + 2;
    const qsizetype close = Line.indexOf(QLatin1Char(')'), start);
    const TIRProtocolClass cls =
        close < 0 ? ProtocolClassUnknown : ProtocolClassOf(Line.mid(start, close - start));
    if (Block.Class == ProtocolClassUnknown)
        Block.Class = cls;
    else if (cls != ProtocolClassUnknown && cls != Block.Class)
        Block.Mixed = true;
    return true;
}

namespace {

int ReadInt(const QString& text) {
    return irtiming::StrToInt(text.trimmed());
}

[[noreturn]] void RefuseTime(qint64 us) {
    throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(us));
}

// A time in microseconds in units of 1/3 µs (in 64 bits: any int fits).
// Whether the stream can hold it is decided where it is stored.
uint64_t ThirdMicroseconds(int us) {
    if (us < 0) RefuseTime(us);
    return uint64_t(us) * 3;
}

// The times a pair was read with, in µs.
struct TReadPair {
    int On = 0;
    int Off = 0;
};

// After every step the collector takes, the first period the stream cannot
// hold (a word end; lengths inside a word are kept at the longest it holds)
// is refused as the longest time read into it.
void RefuseUnstorable(const TIRPeriodsLoadHelper& Helper, const std::vector<TReadPair>& Read) {
    for (int id = 0; id < PeriodLengthCount; ++id) {
        if (Helper.IsStorable(id)) continue;
        int longest = 0;
        for (int i = 0; i < Helper.NumPeriodIDPairs; ++i) {
            const TPeriodIDPair& p = Helper.PeriodIDPairs[size_t(i)];
            if (p.OnPeriodID == id) longest = std::max(longest, Read[size_t(i)].On);
            if (p.OffPeriodID == id) longest = std::max(longest, Read[size_t(i)].Off);
        }
        RefuseTime(longest);
    }
}

QString NamingLine(const QString& Text, const TEFCBlock& Block) {
    return Block.Line > 0 ? Text + QStringLiteral(" (line %1)").arg(Block.Line) : Text;
}

// Every error of a block names the line that starts it.
template <typename F> auto NamingLine(const TEFCBlock& Block, F&& Step) {
    try {
        return Step();
    } catch (ETavexError& e) {
        e.SetMessage(NamingLine(e.Message(), Block));
        throw;
    }
}

bool ReadEFCStream(const TEFCBlock& Block, TIRStream& stream, TShortenedPeriods* shortened) {
    // 1
    QString text = Block.CodeText;
    const qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0) return false;
    const qsizetype close = text.indexOf(QLatin1Char(']'), open);
    if (close < 0) return false;
    // 2
    stream.SetModulationFrequency(ReadInt(text.mid(open + 1, close - open - 1)));
    text.remove(0, close + 1);
    if (text.startsWith(QLatin1Char(';'))) text.remove(0, 1);
    // Lines were joined with spaces: blanks at the ends carry no pair.
    text = text.trimmed();
    // 3
    stream.SetFormat(TIRStreamFormat(Block.Class));
    TIRPeriodsLoadHelper helper;
    helper.Clear();
    std::vector<TReadPair> read;
    // 4
    while (!text.isEmpty()) {
        const qsizetype dash = text.indexOf(QLatin1Char('-'));
        if (dash < 0) break;
        const int on = ReadInt(text.left(dash));
        text.remove(0, dash + 1);
        const qsizetype semicolon = text.indexOf(QStringLiteral("; "));
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        int off = 0;
        bool wordEnd = false;
        if (semicolon >= 0 && space > semicolon) {
            off = ReadInt(text.left(semicolon));
            text.remove(0, semicolon + 2);
            wordEnd = true;
        } else if (space < 0) {
            off = ReadInt(text);
            text.clear();
            wordEnd = true;
        } else {
            off = ReadInt(text.left(space));
            text.remove(0, space + 1);
        }
        helper.AddOnOffPeriod(ThirdMicroseconds(on), ThirdMicroseconds(off), wordEnd);
        read.push_back({on, off});
        if (wordEnd) {
            if (Block.Class == ProtocolClassWord1) break;
            if (helper.GetPeriodLength(15) != 0) break;
        }
    }
    // 5
    if (Block.Class == ProtocolClassBoth) helper.FixFirstWordEnding();
    RefuseUnstorable(helper, read);
    TIRTiming timing;
    helper.LoadStream(timing);
    for (int id = 0; id < PeriodLengthCount; ++id)
        stream.SetPeriodLength(id, timing.PeriodLengths[size_t(id)]);
    for (int i = 0; i < PeriodIDPairCount; ++i)
        stream.SetPeriodIDPair(i, timing.PeriodIDPairs[size_t(i)]);
    stream.SetName(Block.CommandName);
    if (shortened) *shortened = helper.GetShortened();
    return true;
}

} // namespace

bool BuildEFCStream(const TEFCBlock& Block, TIRStream& Stream, TShortenedPeriods* Shortened) {
    return NamingLine(Block, [&] { return ReadEFCStream(Block, Stream, Shortened); });
}

TShortenedPeriods ImportEFCCode(const TEFCBlock& Block, TEFCTarget& Target) {
    TIRStream stream;
    TShortenedPeriods shortened;
    if (!BuildEFCStream(Block, stream, &shortened))
        throw EConvertError(NamingLine(QStringLiteral("No carrier frequency in brackets"), Block));
    NamingLine(Block, [&] {
        // 6
        const QString status = stream.Status();
        if (status != QStringLiteral("OK")) throw EConvertError(status);
        // A modulated code the hex format cannot hold (a gap too long for its
        // 16-bit counts, a carrier too high) could be neither shown nor
        // exported: it is not imported.
        if (stream.GetModulationPeriod() != 0) stream.GetHexCode();
    });
    if (!Target.CurrentModel) {
        TMake* make = Target.Database->GetMakeByName(Target.MakeName);
        if (!make) {
            make = Target.Database->AddNewMake();
            make->SetName(Target.MakeName);
        }
        Target.CurrentModel = make->AddNewModel();
        Target.CurrentModel->SetName(Target.ModelName);
    }
    stream.AutoAssignButtonClass();
    Target.CurrentModel->AddNewCommandObject(TIRStream::StaticClass())->Assign(&stream);
    return shortened;
}

QStringList DecodeImportLines(const QByteArray& Bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(Bytes);
    if (utf8.hasError()) text = QString::fromLatin1(Bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    // A NUL would end a name in the saved library; it carries no text.
    text.remove(QChar(0));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line; it starts no empty one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TEFCImportResult ImportEFCLines(const QStringList& Lines, TIRDB* Database) {
    TEFCImportResult result;
    if (!Database) return result;
    TUpdateScope update(Database);
    TEFCTarget target;
    target.Database = Database;
    for (qsizetype i = 0; i < Lines.size();) {
        const QString& line = Lines[i];
        // Blank lines separate blocks; they are no headers of unnamed models.
        if (line.isEmpty()) {
            ++i;
            continue;
        }
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            // 2: a header starts a new model with its first code.
            platform::OutputDebugString(QStringLiteral("Model: ") + line);
            const qsizetype angle = line.indexOf(QStringLiteral(" <"));
            if (angle >= 0) {
                target.MakeName = line.left(angle).trimmed();
                target.ModelName = line.mid(angle + 2).trimmed();
                const qsizetype close = target.ModelName.indexOf(QStringLiteral("> "));
                if (close >= 0) target.ModelName.replace(close, 2, QStringLiteral(" - "));
            } else {
                target.MakeName.clear();
                target.ModelName = line.mid(1);
            }
            target.CurrentModel = nullptr;
            ++i;
            continue;
        }
        // 3: a code block up to the first empty line.
        TEFCBlock block;
        block.CommandName = line.left(tab).trimmed();
        block.Line = int(i) + 1;
        ClassifyIRProtocol(line, block);
        for (++i; i < Lines.size() && !Lines[i].isEmpty(); ++i)
            if (!ClassifyIRProtocol(Lines[i], block)) block.CodeText += QLatin1Char(' ') + Lines[i];
        // 5: a block that does not read is left out; the rest is read on, and
        // the caller names what was left out once, at the end.
        QString reason;
        if (block.Mixed)
            reason = NamingLine(QStringLiteral("Protocols of different kinds"), block);
        else if (block.Class == ProtocolClassUnknown)
            reason = NamingLine(QStringLiteral("No known protocol"), block);
        else
            try {
                const TShortenedPeriods shortened = ImportEFCCode(block, target);
                ++result.Imported;
                if (shortened.Any())
                    result.Shortened << block.CommandName + QStringLiteral(": ") +
                                            NamingLine(irtiming::ShortenedPeriodsText(shortened), block);
                continue;
            } catch (const std::exception& e) {
                reason = ExceptionMessage(e);
            }
        const QString leftOut = block.CommandName + QStringLiteral(": ") + reason;
        platform::OutputDebugString(QStringLiteral("Import: ") + leftOut);
        result.LeftOut << leftOut;
    }
    return result;
}

QString EFCImportSummary(const TEFCImportResult& Result) {
    if (Result.LeftOut.isEmpty() && Result.Shortened.isEmpty()) return {};
    const auto codes = [](qsizetype n) {
        return n == 1 ? QStringLiteral("1 IR code") : QStringLiteral("%1 IR codes").arg(n);
    };
    // A few are named all; of many, the first.
    constexpr qsizetype AllNamedUpTo = 5;
    const auto named = [](const QStringList& List, const QString& All, const QString& First) {
        const bool all = List.size() <= AllNamedUpTo;
        return QStringLiteral("\r\n\r\n%1\r\n%2")
            .arg(all ? All : First, all ? List.join(QStringLiteral("\r\n")) : List.first());
    };
    QString text = codes(Result.Imported) + QStringLiteral(" imported");
    if (!Result.Shortened.isEmpty())
        text += QStringLiteral(", %1 of them shortened").arg(Result.Shortened.size());
    if (!Result.LeftOut.isEmpty())
        text += QStringLiteral(", ") + codes(Result.LeftOut.size()) + QStringLiteral(" left out");
    text += QLatin1Char('.');
    if (!Result.LeftOut.isEmpty())
        text += named(Result.LeftOut, QStringLiteral("Left out:"), QStringLiteral("The first left out:"));
    if (!Result.Shortened.isEmpty())
        text += named(Result.Shortened, QStringLiteral("Shortened:"), QStringLiteral("The first shortened:"));
    return text;
}

} // namespace zdm
