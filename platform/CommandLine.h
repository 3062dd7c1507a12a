#pragma once
// The programs' command lines. -h or --help prints the program's usage on
// standard output and ends it with 0; a wrong option prints the error and the
// usage on standard error. Runs on the main thread at the start of main().
#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

namespace platform {

// Parses `arguments` (the program first) with `parser`, which holds the
// program's own options and description; the help option is added here. On
// -h or --help (also beside a wrong option) the usage goes to standard output
// and the result is 0; on an unknown option or a missing value the error and
// the usage go to standard error and the result is 2. Otherwise the result is
// empty and the program reads its options from `parser`.
std::optional<int> ParseCommandLine(QCommandLineParser& parser, const QStringList& arguments);

// A value the parser took that the program refuses: `error` and the usage go
// to standard error; returns 2 for the program to end with.
int RefuseCommandLine(const QCommandLineParser& parser, const QString& error);

// What a desktop program takes: a description and its one optional argument.
struct TProgramUsage {
    QString description;
    QString argumentName; // "file"; empty for a program that takes none
    QString argumentText; // what the argument does
};

// The desktop programs hand their argument on as it stands (to the window or
// to a running instance), so only the help option is looked for, before any
// application object: a program asked for help needs no display, shows no
// window, takes no single-instance name and hands nothing over. Returns 0
// after printing the usage, empty when help was not asked for.
std::optional<int> AnswerHelp(int argc, char** argv, const TProgramUsage& usage);

} // namespace platform
