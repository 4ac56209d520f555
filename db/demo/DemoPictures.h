#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace vorn {

// Pictures for the demo archive: fabric-like photographs (plain weaves, stripes, checks,
// twills) drawn in code, put into the "YP" folder of a local file store with their file and
// thumbnail records, as an upload would leave them. They go to the products that the archive
// window shows last in its first category, where 刷新 leaves the focus, so that the window's
// strip of thumbnails has something to show at once.
class DemoPictures
{
public:
    struct Summary
    {
        int products = 0;
        int pictures = 0;
    };

    // `storeFolder` is the local file store (its "YP" folder is made when missing).
    // Throws DbError on a database failure; a picture that cannot be written is an error too.
    static Summary fill(Connection &connection, const QString &storeFolder, int products = 10);
};

} // namespace vorn
