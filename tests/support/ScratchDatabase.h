#pragma once

#include "platform/db/Connection.h"

#include <QTemporaryDir>

namespace vorn::test {

// An empty SQLite file in a temporary folder with a connection open on it, for tests that
// make their own small tables.
class ScratchDatabase
{
public:
    ScratchDatabase();
    bool ok() const { return m_ok; }
    Connection &connection() { return m_connection; }
    QString path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    Connection m_connection;
    bool m_ok = false;
};

} // namespace vorn::test
