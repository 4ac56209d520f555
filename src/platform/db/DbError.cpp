#include "DbError.h"

namespace vorn {

DbFailure DbError::classify(const QString &nativeCode, const QString &text)
{
    const QString code = nativeCode.trimmed();
    bool numeric = false;
    const int sqliteCode = code.toInt(&numeric);
    if (numeric && code.size() <= 4) {
        switch (sqliteCode & 0xff) {
        case 5: // SQLITE_BUSY
        case 6: // SQLITE_LOCKED
            return DbFailure::Busy;
        case 8: // SQLITE_READONLY
            return DbFailure::ReadOnly;
        case 11: // SQLITE_CORRUPT
        case 26: // SQLITE_NOTADB
            return DbFailure::Corrupt;
        case 14: // SQLITE_CANTOPEN
            return DbFailure::Connection;
        default:
            break;
        }
    }
    if (code.size() == 5) {
        // SQLSTATE: class 08 is the connection, 57P0x a server going away.
        if (code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0")))
            return DbFailure::Connection;
        if (code == QLatin1String("25006"))
            return DbFailure::ReadOnly;
        if (code == QLatin1String("55P03") || code == QLatin1String("40P01") ||
            code == QLatin1String("57014"))
            return DbFailure::Busy;
        if (code == QLatin1String("22001"))
            return DbFailure::TooLong;
        if (code.startsWith(QLatin1String("XX00")))
            return DbFailure::Corrupt;
    }
    // Without a code (a broken PostgreSQL connection, a failed open) the engine's words say it.
    if (code.isEmpty()) {
        // libpq's words for a TLS handshake that was required and failed: a server without
        // TLS, a certificate that does not verify, a root certificate that is missing.
        if (text.contains(QLatin1String("SSL")) || text.contains(QLatin1String("certificate")))
            return DbFailure::Encryption;
        if (text.contains(QLatin1String("server closed the connection")) ||
            text.contains(QLatin1String("no connection to the server")))
            return DbFailure::Connection;
        if (text.contains(QLatin1String("database disk image is malformed")) ||
            text.contains(QLatin1String("file is not a database")))
            return DbFailure::Corrupt;
        if (text.contains(QLatin1String("readonly database")))
            return DbFailure::ReadOnly;
        if (text.contains(QLatin1String("database is locked")))
            return DbFailure::Busy;
    }
    return DbFailure::Other;
}

} // namespace vorn
