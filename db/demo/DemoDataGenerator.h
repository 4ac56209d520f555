#pragma once

#include "platform/db/Connection.h"

#include <QDate>
#include <QString>
#include <functional>

namespace vorn {

// Fills a database with a made-up but plausible sample archive: a category tree of fabrics
// three levels deep, products with Chinese and English names, compositions, widths, weights,
// colours, prices and suppliers, the item dictionary's common names (kind "YPName"),
// sample-taking documents and stock movements.
//
// The same options give the same rows. Keys have a letter where serial numbers have digits
// (products YD0000001, categories LB0001, dictionary items ZD0001, documents NY0000001, lines
// NL00000001, movements CR0000001), so they never collide with numbers that Get_SY_MaxBH
// draws later. Everything goes in one transaction with batched, prepared inserts.
class DemoDataGenerator
{
public:
    struct Options
    {
        int products = 1000;
        quint64 seed = 1;
        QDate today = QDate::currentDate(); // sample takings fall in the 180 days up to it
    };

    struct Summary
    {
        int categories = 0;
        int products = 0;
        int dictionaryItems = 0;
        int documents = 0;
        int sampleTakingLines = 0;
        int stockMovements = 0;
        // The top-level category with the most products (for benchmarks of a large fetch).
        QString largestCategory;
        int largestCategoryProducts = 0;
    };

    // Called now and then with the number of products written so far.
    using Progress = std::function<void(int productsWritten)>;

    explicit DemoDataGenerator(Options options);

    // Writes everything in one transaction; throws DbError (after rolling back) on failure.
    Summary fill(Connection &connection, const Progress &progress = {});

    // True when any of the module's tables holds a row.
    static bool hasData(Connection &connection);
    // Empties the module's tables and the serial-number counters.
    static void clear(Connection &connection);

    // The key and number of the n-th product (1-based), as fill() makes them.
    static QString productKey(int n);

private:
    Options m_options;
};

} // namespace vorn
