/*
 * Opens a connection on a new SQLite file in a temporary folder; ok() is false if either step
 * fails.
 */
#include "ScratchDatabase.h"

namespace vorn::test {

ScratchDatabase::ScratchDatabase()
{
    m_ok = m_dir.isValid() && m_connection.open(QStringLiteral("Provider=SQLite;Data Source=") +
                                                m_dir.filePath(QStringLiteral("scratch.db")));
}

} // namespace vorn::test
