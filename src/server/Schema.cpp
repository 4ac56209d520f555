/*
 * Splits each engine's embedded schema script into statements and runs them, and reads column
 * capacities from the same scripts. ensure asks isInstalled whether every table of tableNames
 * exists and otherwise calls create. create takes script for the connection's engine, splits it
 * with statements, and executes the pieces in one transaction. capacity looks the lower-case key
 * "table.column" up in a per-engine hash that readCapacities builds once from the script's CREATE
 * TABLE lines, with capacityOf turning each declared type into a ColumnCapacity.
 */
#include "Schema.h"

#include "SchemaScripts.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace vorn {

QStringList Schema::tableNames()
{
    return {QStringLiteral("CP_Type"),        QStringLiteral("KH_ZDY"),  QStringLiteral("CP_YDang"),
            QStringLiteral("XD_File"),        QStringLiteral("TP_File"), QStringLiteral("CK_YP_CR"),
            QStringLiteral("CP_YDang_KHGet"), QStringLiteral("SY_MaxBH")};
}

QString Schema::script(Engine engine)
{
    switch (engine) {
    case Engine::SQLite:
        return QString::fromUtf8(schemascripts::sqlite());
    case Engine::PostgreSQL:
        return QString::fromUtf8(schemascripts::postgresql());
    case Engine::SqlServer:
        return QString::fromUtf8(schemascripts::sqlserver());
    case Engine::None:
        break;
    }
    // Engine::None gives an empty script, so statements returns nothing and create throws.
    return QString();
}

QStringList Schema::statements(const QString &script, Engine engine)
{
    QStringList out;
    QString current;
    bool hasCode = false; // the piece holds more than blanks and comments
    auto flush = [&] {
        if (hasCode)
            out << current.trimmed();
        current.clear();
        hasCode = false;
    };
    if (engine == Engine::SqlServer) {
        // sqlcmd's batch separator: a line that says GO and nothing else.
        const QStringList lines = script.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString t = line.trimmed();
            if (t.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
                flush();
                continue;
            }
            current += line + QLatin1Char('\n');
            // A piece whose lines are all blank or start with -- never sets hasCode, so flush
            // drops it; "-- note\nGO" yields no statement.
            if (!t.isEmpty() && !t.startsWith(QLatin1String("--")))
                hasCode = true;
        }
        flush();
        return out;
    }
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        // A line comment is copied up to its newline and does not set hasCode, so a semicolon
        // inside it never splits; setting i to stop - 1 lets the loop's ++i reach the newline,
        // which is then kept as an ordinary character.
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            current += script.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        // Two quotes in a row are an escaped quote and are stepped over together, so 'it''s; fine'
        // stays one literal and its semicolon does not split; an unclosed quote runs to the end of
        // the script.
        if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n) {
                if (script[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && script[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            const qsizetype stop = qMin(j + 1, n);
            current += script.mid(i, stop - i);
            hasCode = true;
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('$')) {
            // A dollar-quoted body ($$ ... $$ or $tag$ ... $tag$) runs to its closing tag.
            const qsizetype close = script.indexOf(QLatin1Char('$'), i + 1);
            // The candidate tag runs from this $ to the next one; a tag such as "$1 ... $" fails
            // the pattern, and this $ then falls through as an ordinary character.
            const QString tag = close < 0 ? QString() : script.mid(i, close - i + 1);
            static const QRegularExpression tagForm(QStringLiteral("^\\$[A-Za-z_]*\\$$"));
            if (!tag.isEmpty() && tagForm.match(tag).hasMatch()) {
                // The body ends at the same tag; without a closing tag it takes the rest of the
                // script.
                const qsizetype end = script.indexOf(tag, close + 1);
                const qsizetype stop = end < 0 ? n : end + tag.size();
                current += script.mid(i, stop - i);
                hasCode = true;
                i = stop - 1;
                continue;
            }
        }
        // The semicolon ends the piece and is not kept in it.
        if (c == QLatin1Char(';')) {
            flush();
            continue;
        }
        current += c;
        if (!c.isSpace())
            hasCode = true;
    }
    flush();
    return out;
}

bool Schema::isInstalled(Connection &connection)
{
    QSet<QString> present;
    // Names are compared in lower case, so an engine that reports them in another case still
    // matches.
    const QStringList tables = connection.database().tables(QSql::Tables);
    for (const QString &t : tables)
        present.insert(t.toLower());
    const QStringList wanted = tableNames();
    for (const QString &t : wanted) {
        if (!present.contains(t.toLower()))
            return false;
    }
    return true;
}

void Schema::create(Connection &connection)
{
    const QStringList parts = statements(script(connection.engine()), connection.engine());
    if (parts.isEmpty())
        throw DbError(QStringLiteral("No schema is known for this database engine"));
    // The journal mode is only changed outside an open transaction, since SQLite does not switch
    // to write-ahead logging inside one.
    if (!connection.inTransaction() && connection.engine() == Engine::SQLite) {
        // Write-ahead logging: readers no longer block the writer, and a commit costs one
        // append instead of a rewritten journal (two workstations drawing 500 serial numbers
        // each: 0.5 s instead of 10 s). The mode stays with the file; it wants a local disk.
        connection.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // All statements share one transaction, so a failing statement leaves none of the script
    // applied.
    connection.withTransaction([&] {
        for (const QString &sql : parts)
            connection.exec(sql);
    });
}

namespace {

using Capacities = QHash<QString, ColumnCapacity>; // "table.column", lower case

ColumnCapacity capacityOf(const QString &declaration)
{
    // The text pattern takes NVARCHAR(50), VARCHAR(20), CHAR(8) and CHARACTER VARYING(30), each
    // giving its number as the length.
    static const QRegularExpression text(
        QStringLiteral("^N?(?:VAR)?CHAR(?:ACTER)?(?:\\s+VARYING)?\\s*\\(\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression decimal(
        QStringLiteral("^(?:DECIMAL|NUMERIC)\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression integer(QStringLiteral("^(?:INTEGER|INT|SMALLINT)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bigInteger(QStringLiteral("^BIGINT\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = text.match(declaration);
    if (m.hasMatch())
        return ColumnCapacity::text(m.captured(1).toInt());
    // DECIMAL(18, 4) gives precision 18 and scale 4; a type that no pattern matches, such as TEXT
    // or REAL, gives an unknown capacity.
    m = decimal.match(declaration);
    if (m.hasMatch())
        return ColumnCapacity::decimal(m.captured(1).toInt(), m.captured(2).toInt());
    if (integer.match(declaration).hasMatch())
        return ColumnCapacity::integer(32);
    if (bigInteger.match(declaration).hasMatch())
        return ColumnCapacity::integer(64);
    return {};
}

// The columns of every CREATE TABLE of a script: one column a line, as the scripts of db/
// are written.
Capacities readCapacities(const QString &script)
{
    Capacities out;
    static const QRegularExpression table(
        QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:dbo\\.)?(\\w+)\\s*\\("),
        QRegularExpression::CaseInsensitiveOption);
    // The rest of the line keeps its constraints and trailing comma; the type patterns are
    // anchored at its start, so "VARCHAR(20) NOT NULL," still gives 20.
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s+(.+)$"));
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QRegularExpressionMatch t = table.match(line);
        if (t.hasMatch()) {
            current = t.captured(1).toLower();
            continue;
        }
        // Lines outside a CREATE TABLE are skipped.
        if (current.isEmpty())
            continue;
        // A line starting with a closing parenthesis ends the current table.
        if (line.trimmed().startsWith(QLatin1Char(')'))) {
            current.clear();
            continue;
        }
        const QRegularExpressionMatch c = column.match(line);
        if (!c.hasMatch())
            continue;
        const QString name = c.captured(1).toLower();
        // Table-level lines such as PRIMARY KEY (...) or CONSTRAINT ... would otherwise be read as
        // columns named primary or constraint.
        if (name == QLatin1String("primary") || name == QLatin1String("constraint") ||
            name == QLatin1String("unique") || name == QLatin1String("foreign"))
            continue;
        out.insert(current + QLatin1Char('.') + name, capacityOf(c.captured(2).trimmed()));
    }
    return out;
}

const Capacities &capacities(Engine engine)
{
    // The three hashes are built on the first call, all three at once, and kept for the life of
    // the program.
    static const Capacities sqlite = readCapacities(Schema::script(Engine::SQLite));
    static const Capacities postgres = readCapacities(Schema::script(Engine::PostgreSQL));
    static const Capacities sqlServer = readCapacities(Schema::script(Engine::SqlServer));
    switch (engine) {
    case Engine::PostgreSQL:
        return postgres;
    case Engine::SqlServer:
        return sqlServer;
    case Engine::SQLite:
    case Engine::None:
        break;
    }
    // SQLite and Engine::None both use the SQLite script's capacities.
    return sqlite;
}

} // namespace

ColumnCapacity Schema::capacity(const QString &table, const QString &column)
{
    // The engines declare the same lengths (a test holds them to it); the embedded script,
    // always present, is the reference.
    return capacity(Engine::SQLite, table, column);
}

ColumnCapacity Schema::capacity(Engine engine, const QString &table, const QString &column)
{
    // A pair missing from the hash gives a default ColumnCapacity, the unknown value.
    return capacities(engine).value(table.toLower() + QLatin1Char('.') + column.toLower());
}

void Schema::ensure(Connection &connection)
{
    // Only the presence of the tables is checked: a file that has all of them is left as it is,
    // and one table missing makes the whole script run.
    if (!isInstalled(connection))
        create(connection);
}

} // namespace vorn
