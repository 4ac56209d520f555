#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

namespace vorn {

// The session handle of the engine's own library behind Qt's driver (sqlite3 *, PGconn *),
// known by its type; null when the driver hands out none of that type. A pointer to an
// incomplete type needs Q_DECLARE_OPAQUE_POINTER where this is used.
template <typename Handle> Handle driverHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (h.metaType() != QMetaType::fromType<Handle>())
        return nullptr;
    return *static_cast<const Handle *>(h.constData());
}

} // namespace vorn
