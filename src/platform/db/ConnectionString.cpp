#include "ConnectionString.h"

#include <QHash>
#include <QStringList>

namespace vorn {

namespace {

// Splits "k=v;k2='v;2'" into lower-case keys and unquoted values.
QHash<QString, QString> splitPairs(const QString &s)
{
    QHash<QString, QString> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        int eq = int(s.indexOf(QLatin1Char('='), i));
        if (eq < 0)
            break;
        const QString key = s.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        while (j < n && s[j] == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && (s[j] == QLatin1Char('"') || s[j] == QLatin1Char('\''))) {
            const QChar q = s[j];
            ++j;
            while (j < n) {
                if (s[j] == q) {
                    if (j + 1 < n && s[j + 1] == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s[j++];
            }
            while (j < n && s[j] != QLatin1Char(';'))
                ++j;
        } else {
            const int semi = int(s.indexOf(QLatin1Char(';'), j));
            const int end = semi < 0 ? n : semi;
            value = s.mid(j, end - j).trimmed();
            j = end;
        }
        if (!key.isEmpty())
            out.insert(key, value);
        i = j + 1;
    }
    return out;
}

QString first(const QHash<QString, QString> &h, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const auto it = h.constFind(QString::fromLatin1(k));
        if (it != h.constEnd())
            return it.value();
    }
    return QString();
}

QString odbcEscape(const QString &v)
{
    // ODBC values holding ; or braces go between braces, inner closing braces doubled.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('{')) ||
        v.contains(QLatin1Char('}')) || v.startsWith(QLatin1Char(' ')) ||
        v.endsWith(QLatin1Char(' '))) {
        QString e = v;
        e.replace(QLatin1String("}"), QLatin1String("}}"));
        return QLatin1Char('{') + e + QLatin1Char('}');
    }
    return v;
}

} // namespace

QString connectionStringValue(const QString &oleDb, const QString &key)
{
    return splitPairs(oleDb).value(key.toLower());
}

QString engineName(Engine engine)
{
    switch (engine) {
    case Engine::SQLite:
        return QStringLiteral("SQLite");
    case Engine::PostgreSQL:
        return QStringLiteral("PostgreSQL");
    case Engine::SqlServer:
        return QStringLiteral("SQL Server");
    case Engine::None:
        break;
    }
    return QStringLiteral("none");
}

namespace {

bool isTrue(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1") ||
           v == QLatin1String("mandatory") || v == QLatin1String("strict");
}

// A libpq connection parameter's value, quoted so that blanks and quotes in a path stay in it.
QString libpqValue(const QString &value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

ConnectionSpec parseConnectionString(const QString &oleDb, const QString &rootCertificate)
{
    ConnectionSpec spec;
    const QHash<QString, QString> kv = splitPairs(oleDb);
    const QString provider = kv.value(QStringLiteral("provider")).trimmed().toLower();
    const QString source = first(kv, {"data source", "server", "host", "address"});
    const QString catalog = first(kv, {"initial catalog", "database"});
    spec.user = first(kv, {"user id", "uid", "user"});
    spec.password = first(kv, {"password", "pwd"});

    // OLE DB's access mode: Read (or "Read" with share flags) opens for reading only.
    spec.readOnly =
        kv.value(QStringLiteral("mode")).trimmed().toLower().startsWith(QLatin1String("read"));
    if (spec.readOnly &&
        kv.value(QStringLiteral("mode")).toLower().contains(QLatin1String("write")))
        spec.readOnly = false;
    // Writers wait for each other's locks instead of failing at once, this long at most.
    const QString timeout = kv.value(QStringLiteral("busy timeout")).trimmed();
    if (!timeout.isEmpty()) {
        bool ok = false;
        spec.busyTimeoutMs = timeout.toInt(&ok);
        if (!ok || spec.busyTimeoutMs < 0) {
            spec.busyTimeoutMs = 30000;
            spec.error = QStringLiteral("the busy timeout is not a number of milliseconds");
        }
    }
    spec.encrypt = isTrue(first(kv, {"encrypt", "use encryption for data"}));
    spec.trustServerCertificate =
        isTrue(first(kv, {"trustservercertificate", "trust server certificate"}));
    if (provider.isEmpty()) {
        spec.error = QStringLiteral("the connection string names no provider");
        return spec;
    }
    if (provider == QLatin1String("sqlite")) {
        spec.engine = Engine::SQLite;
        spec.driver = QStringLiteral("QSQLITE");
        spec.databaseName = source;
        if (source.isEmpty())
            spec.error = QStringLiteral("the SQLite connection names no file");
        return spec;
    }
    if (provider == QLatin1String("postgresql") || provider == QLatin1String("postgres") ||
        provider == QLatin1String("pgsql")) {
        spec.engine = Engine::PostgreSQL;
        spec.driver = QStringLiteral("QPSQL");
        spec.host = source;
        spec.databaseName = catalog;
        const QString port = kv.value(QStringLiteral("port")).trimmed();
        if (!port.isEmpty()) {
            // A port that is not a number must not fall back to the default one silently.
            bool ok = false;
            spec.port = port.toInt(&ok);
            if (!ok || spec.port < 1 || spec.port > 65535) {
                spec.port = -1;
                spec.error = QStringLiteral("the port is not a number from 1 to 65535");
            }
        }
        spec.connectOptions = QStringLiteral("connect_timeout=10");
        // The session's settings travel with the log-in instead of a statement each: a lock
        // held elsewhere ends the wait as busy (as SQLite's busy handler does), the server's
        // notices stay off the program's error output, and a read-only string reads only.
        QString settings = QStringLiteral("-c lock_timeout=%1 -c client_min_messages=warning")
                               .arg(spec.busyTimeoutMs);
        if (spec.readOnly)
            settings += QStringLiteral(" -c default_transaction_read_only=on");
        spec.connectOptions += QStringLiteral(";options=") + libpqValue(settings);
        // Without Encrypt libpq still prefers TLS where the server offers it; with it, TLS or
        // no connection, and the certificate checked against the root and the host's name.
        if (spec.encrypt && spec.trustServerCertificate)
            spec.connectOptions += QStringLiteral(";sslmode=require");
        else if (spec.encrypt) {
            spec.connectOptions += QStringLiteral(";sslmode=verify-full");
            if (!rootCertificate.isEmpty())
                spec.connectOptions +=
                    QStringLiteral(";sslrootcert=") + libpqValue(rootCertificate);
        }
        return spec;
    }
    if (provider.startsWith(QLatin1String("sqloledb")) ||
        provider.startsWith(QLatin1String("sqlncli")) ||
        provider.startsWith(QLatin1String("msoledbsql"))) {
        spec.engine = Engine::SqlServer;
        spec.driver = QStringLiteral("QODBC");
        QString host = source;
        QString port = QStringLiteral("1433");
        const int comma = int(host.indexOf(QLatin1Char(',')));
        if (comma >= 0) {
            port = host.mid(comma + 1).trimmed();
            host = host.left(comma).trimmed();
        }
        spec.host = host;
        bool portOk = false;
        spec.port = port.toInt(&portOk);
        if (!portOk || spec.port < 1 || spec.port > 65535) {
            spec.port = -1;
            spec.error = QStringLiteral("the port is not a number from 1 to 65535");
        }
        QStringList parts;
        parts << QStringLiteral("DRIVER={FreeTDS}") << QStringLiteral("SERVER=") + odbcEscape(host)
              << QStringLiteral("PORT=") + port << QStringLiteral("DATABASE=") + odbcEscape(catalog)
              << QStringLiteral("UID=") + odbcEscape(spec.user)
              << QStringLiteral("PWD=") + odbcEscape(spec.password)
              << QStringLiteral("TDS_Version=7.4") << QStringLiteral("ClientCharset=UTF-8");
        // FreeTDS encrypts with Encryption=require and checks the certificate only against a
        // CA file; trusting the server's certificate leaves the file out.
        if (spec.encrypt) {
            parts << QStringLiteral("Encryption=require");
            if (!spec.trustServerCertificate && !rootCertificate.isEmpty())
                parts << QStringLiteral("CAFile=") + odbcEscape(rootCertificate);
        }
        spec.databaseName = parts.join(QLatin1Char(';'));
        spec.connectOptions = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10");
        return spec;
    }
    spec.error = QStringLiteral("unknown provider");
    return spec;
}

} // namespace vorn
