#include "SqliteRows.h"

#include "DbError.h"
#include "RowStore.h"

#include <QVarLengthArray>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sqlite3.h>

namespace vorn {

namespace {

// Rows are read and stored a few at a time, so the values SQLite handed over are still in the
// cache when the store takes them.
constexpr int kRowsPerBatch = 64;
constexpr size_t kBatchBytes = 32 * 1024;

// What kind of value follows in a batch; a value of bytes has its length in front.
enum class Tag : char {
    Null,
    Integer,
    Real,
    Bytes,
    Text,      // UTF-8 for a text column
    DateText,  // UTF-8 for a date or date-time column
    OtherText, // UTF-16 for any other column, converted as the driver's QString would be
};

// Rows as SQLite handed them over, value after value.
class RowBatch
{
public:
    RowBatch() = default;
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;
    ~RowBatch() { std::free(m_data); }

    void clear()
    {
        m_size = 0;
        m_rows = 0;
    }
    size_t size() const { return m_size; }
    int rows() const { return m_rows; }
    const char *data() const { return m_data; }

    void put(Tag tag) { *room(1) = char(tag); }
    template <typename T> void putNumber(Tag tag, T value)
    {
        char *at = room(1 + sizeof(T));
        at[0] = char(tag);
        std::memcpy(at + 1, &value, sizeof(T));
    }
    void putBytes(Tag tag, const void *bytes, qsizetype length)
    {
        char *at = room(1 + sizeof(qsizetype) + size_t(length));
        at[0] = char(tag);
        std::memcpy(at + 1, &length, sizeof(qsizetype));
        if (length > 0)
            std::memcpy(at + 1 + sizeof(qsizetype), bytes, size_t(length));
    }
    void endRow() { ++m_rows; }

private:
    char *room(size_t n)
    {
        if (m_size + n > m_capacity)
            grow(m_size + n);
        char *at = m_data + m_size;
        m_size += n;
        return at;
    }
    void grow(size_t needed)
    {
        size_t capacity = m_capacity ? m_capacity * 2 : kBatchBytes;
        while (capacity < needed)
            capacity *= 2;
        void *data = std::realloc(m_data, capacity);
        if (!data)
            throw std::bad_alloc();
        m_data = static_cast<char *>(data);
        m_capacity = capacity;
    }

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    int m_rows = 0;
};

using FieldTypes = QVarLengthArray<FieldType, 64>;

// Steps through rows into the batch until it holds maxRows rows; returns what the last step
// returned.
int readRows(sqlite3_stmt *stmt, int rc, const FieldTypes &types, RowBatch &batch, int maxRows)
{
    const int cols = int(types.size());
    while (rc == SQLITE_ROW && batch.rows() < maxRows) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_NULL:
                batch.put(Tag::Null);
                break;
            case SQLITE_INTEGER:
                batch.putNumber(Tag::Integer, qint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                batch.putNumber(Tag::Real, sqlite3_column_double(stmt, c));
                break;
            case SQLITE_BLOB: {
                const void *data = sqlite3_column_blob(stmt, c);
                batch.putBytes(Tag::Bytes, data, sqlite3_column_bytes(stmt, c));
                break;
            }
            default:
                // Text is read before its length: asking for it may convert it.
                if (types[c] == FieldType::String || types[c] == FieldType::Date ||
                    types[c] == FieldType::DateTime) {
                    const unsigned char *text = sqlite3_column_text(stmt, c);
                    batch.putBytes(types[c] == FieldType::String ? Tag::Text : Tag::DateText, text,
                                   sqlite3_column_bytes(stmt, c));
                } else {
                    const void *text = sqlite3_column_text16(stmt, c);
                    batch.putBytes(Tag::OtherText, text, sqlite3_column_bytes16(stmt, c));
                }
            }
        }
        batch.endRow();
        rc = sqlite3_step(stmt);
    }
    return rc;
}

// Appends the batch's rows to the store. Text of a text column is decoded from UTF-8 straight
// into the column's arena; whole numbers and reals go in as they are; anything else reaches
// setValue as the same QVariant Qt's driver would have made, so conversions and conversion
// errors are the driver's.
void storeRows(const RowBatch &batch, const FieldTypes &types, RowStore &store,
               LocalTimes &localTimes)
{
    const int cols = int(types.size());
    const char *p = batch.data();
    for (int i = 0; i < batch.rows(); ++i) {
        const int r = store.appendRow();
        for (int c = 0; c < cols; ++c) {
            const Tag tag = Tag(*p++);
            // A number takes 8 bytes; a value of bytes has its length in front.
            qsizetype length = tag == Tag::Null ? 0 : 8;
            if (tag != Tag::Null && tag != Tag::Integer && tag != Tag::Real) {
                std::memcpy(&length, p, sizeof length);
                p += sizeof length;
            }
            switch (tag) {
            case Tag::Null:
                break; // the new row holds NULLs already
            case Tag::Integer: {
                qint64 value;
                std::memcpy(&value, p, sizeof value);
                store.setInteger(r, c, value);
                break;
            }
            case Tag::Real: {
                double value;
                std::memcpy(&value, p, sizeof value);
                store.setReal(r, c, value);
                break;
            }
            case Tag::Text:
                store.setNewUtf8Text(r, c, QByteArrayView(p, length));
                break;
            case Tag::DateText:
                store.setDateTimeUtf8(r, c, QByteArrayView(p, length), localTimes);
                break;
            case Tag::Bytes: // SQLite gives no data at all for an empty blob
                store.setValue(r, c, QVariant(length ? QByteArray(p, length) : QByteArray()));
                break;
            case Tag::OtherText: { // UTF-16 that may lie unaligned in the batch
                QString text(length / qsizetype(sizeof(QChar)), Qt::Uninitialized);
                std::memcpy(text.data(), p, size_t(text.size()) * sizeof(QChar));
                store.setValue(r, c, QVariant(text));
                break;
            }
            }
            p += length;
        }
    }
}

} // namespace

void fetchSqliteRows(sqlite3_stmt *stmt, int rc, int cols, RowStore &store)
{
    const FieldList &fields = store.fields();
    FieldTypes types(cols);
    for (int c = 0; c < cols; ++c)
        types[c] = fields[c].type;
    LocalTimes localTimes;
    RowBatch batch;
    while (rc == SQLITE_ROW) {
        batch.clear();
        rc = readRows(stmt, rc, types, batch, kRowsPerBatch);
        storeRows(batch, types, store, localTimes);
    }
    // Reset as the driver does when the rows end (which also lets go of the read lock); after
    // a failed step SQLite then names the error, which is reported in the driver's words.
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))) +
                          QStringLiteral(" Unable to fetch row"),
                      DbError::classify(QString::number(rc)));
}

} // namespace vorn
