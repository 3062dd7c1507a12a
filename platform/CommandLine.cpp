/*
 * Parses the programs' command lines with QCommandLineParser, adds the help option, and maps help
 * and errors to exit codes 0 and 2. AnswerHelp scans the raw arguments first and builds a core
 * application and parser only when help is asked for.
 */
#include "platform/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace platform {

std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows these options and ends."));
    parser.addOption(help);
    const bool parsed = parser.parse(arguments);
    // Help is checked before the parse result, so it wins beside a wrong option.
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fflush(stdout);
        return 0;
    }
    if (!parsed) return RefuseCommandLine(parser, parser.errorText());
    return std::nullopt;
}

int RefuseCommandLine(const QCommandLineParser& parser, const QString& error) {
    // The usage follows the error after a blank line.
    std::fprintf(stderr, "%s\n\n%s", qPrintable(error), qPrintable(parser.helpText()));
    return 2;
}

std::optional<int> AnswerHelp(int argc, char** argv, const TProgramUsage& usage) {
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break; // what follows is an argument, not an option
        // The loop ends at the first help option found.
        asked = std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0;
    }
    if (!asked) return std::nullopt;
    // A core application names the program in the usage and needs no display.
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(usage.description);
    if (!usage.argumentName.isEmpty())
        parser.addPositionalArgument(usage.argumentName, usage.argumentText,
                                     QLatin1Char('[') + usage.argumentName + QLatin1Char(']'));
    // The parser finds help again here, so the result is 0; value_or also turns an empty result
    // into 0. The core application is destroyed on return.
    return ParseCommandLine(parser, QCoreApplication::arguments()).value_or(0);
}

} // namespace platform
