#pragma once

#include <QString>

class QIODevice;

// Where the host takes its connection string from. A password must not appear on a command
// line, which every user of the machine can read in the process list: such a string comes
// from the environment, from a file only its owner can read, or from standard input.
struct ConnectionSource
{
    QString commandLine;    // --connection: strings without a password only
    QString file;           // --connection-file: a file readable by its owner alone
    bool fromStdin = false; // --connection-stdin: the first line of standard input
    QString environment;    // the value of VORN_CONNECTION

    struct Result
    {
        QString connectionString; // empty: none was given (the embedded default applies)
        QString error;            // why the given one is refused; never the string itself
    };
    // The first given of standard input, file, environment and command line, checked.
    Result read(QIODevice *standardInput) const;

    // The string a program was given: its options, VORN_CONNECTION and, when fromStdin is
    // set, the first line of its standard input.
    static Result readGiven(const QString &commandLine, const QString &file, bool fromStdin);

    // The environment variable the host reads.
    static const char *environmentVariable() { return "VORN_CONNECTION"; }
    // True when an OLE DB string carries a password (Password= or PWD=, any case).
    static bool holdsPassword(const QString &connectionString);
};
