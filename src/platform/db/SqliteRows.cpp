#include "SqliteRows.h"

#include "DbError.h"
#include "RowStore.h"
#include "SystemMemory.h"

#include <QVarLengthArray>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <sqlite3.h>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// A large fetch is two jobs of about the same size: SQLite stepping through its pages and
// reading the values out, and the store decoding the text into its arenas and filling its
// arrays. Past the first rows they run on two threads, the rows handed over in batches of
// the bytes SQLite gave. A scan or a small category never starts the thread.
constexpr int kRowsOnThisThread = 2048;
constexpr int kRowsPerDirectBatch = 64;
constexpr size_t kDirectBatchBytes = 32 * 1024;
constexpr size_t kBatchBytes = 256 * 1024;
constexpr int kBatches = 4;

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

// Rows as SQLite handed them over, value after value. The batches passed between the threads
// take their pages straight from the kernel and give them back when the fetch ends: from the
// heap they were left in it, resident, under the store's own allocations (3 MB more held after
// 100,000 products).
class RowBatch
{
public:
    enum class Memory { Heap, OwnPages };
    explicit RowBatch(Memory memory = Memory::Heap) : m_ownPages(memory == Memory::OwnPages) {}
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;
    ~RowBatch()
    {
        if (m_ownPages && m_data)
            systemmemory::unmap(m_data, m_capacity);
        else
            std::free(m_data);
    }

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
        size_t capacity = m_capacity   ? m_capacity * 2
                          : m_ownPages ? kBatchBytes + kBatchBytes / 4
                                       : kDirectBatchBytes;
        while (capacity < needed)
            capacity *= 2;
        void *data;
        if (!m_ownPages)
            data = std::realloc(m_data, capacity);
        else if (!m_data)
            data = systemmemory::map(capacity);
        else
            data = systemmemory::remap(m_data, m_capacity, capacity);
        if (!data)
            throw std::bad_alloc();
        m_data = static_cast<char *>(data);
        m_capacity = capacity;
    }

    bool m_ownPages;
    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    int m_rows = 0;
};

using FieldTypes = QVarLengthArray<FieldType, 64>;

// Steps through rows into the batch until it holds maxRows rows or maxBytes bytes; returns
// what the last step returned.
int readRows(sqlite3_stmt *stmt, int rc, const FieldTypes &types, RowBatch &batch, int maxRows,
             size_t maxBytes)
{
    const int cols = int(types.size());
    while (rc == SQLITE_ROW && batch.rows() < maxRows && batch.size() < maxBytes) {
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

// Batches going from the thread stepping the statement to the thread storing the rows, and
// back once stored.
class BatchQueue
{
public:
    explicit BatchQueue(int batches)
    {
        for (int i = 0; i < batches; ++i) {
            m_batches.push_back(std::make_unique<RowBatch>(RowBatch::Memory::OwnPages));
            m_free.push_back(m_batches.back().get());
        }
    }

    // A batch to fill; null once the storing side has given up.
    RowBatch *takeFree()
    {
        return take(m_freeReady, m_free, [&] { return m_stopped; });
    }
    void putFull(RowBatch *b)
    {
        change(m_fullReady, [&] { m_full.push_back(b); });
    }
    // No more batches will come.
    void finish()
    {
        change(m_fullReady, [&] { m_finished = true; });
    }
    // The next batch to store; null when all are stored.
    RowBatch *takeFull()
    {
        return take(m_fullReady, m_full, [&] { return m_finished && m_full.empty(); });
    }
    void giveBack(RowBatch *b)
    {
        change(m_freeReady, [&] { m_free.push_back(b); });
    }
    // The storing side failed: the stepping side stops.
    void stop()
    {
        change(m_freeReady, [&] { m_stopped = true; });
    }

private:
    std::vector<std::unique_ptr<RowBatch>> m_batches;
    std::mutex m_mutex;
    std::condition_variable m_freeReady, m_fullReady;
    std::deque<RowBatch *> m_free, m_full;
    bool m_finished = false;
    bool m_stopped = false;

    template <typename F> void change(std::condition_variable &ready, F &&f)
    {
        {
            std::lock_guard lock(m_mutex);
            f();
        }
        ready.notify_one();
    }
    // The front batch of `from`, waiting for one; null once `over` holds.
    template <typename F>
    RowBatch *take(std::condition_variable &ready, std::deque<RowBatch *> &from, F &&over)
    {
        std::unique_lock lock(m_mutex);
        ready.wait(lock, [&] { return !from.empty() || over(); });
        if (over())
            return nullptr;
        RowBatch *b = from.front();
        from.pop_front();
        return b;
    }
};

// Stores the batches of a queue on a thread of its own; whatever way the stepping side
// leaves, the thread has finished before the store is used again.
class StoringThread
{
public:
    StoringThread(BatchQueue &queue, const FieldTypes &types, RowStore &store,
                  LocalTimes &localTimes)
        : m_queue(queue), m_thread([&queue, &types, &store, &localTimes, this] {
              try {
                  while (RowBatch *b = queue.takeFull()) {
                      storeRows(*b, types, store, localTimes);
                      queue.giveBack(b);
                  }
              } catch (...) {
                  m_failure = std::current_exception();
                  queue.stop();
              }
          })
    {
    }
    StoringThread(const StoringThread &) = delete;
    StoringThread &operator=(const StoringThread &) = delete;
    ~StoringThread() { wait(); }

    // Waits for every batch handed over to be stored; rethrows what storing them threw.
    void wait()
    {
        if (!m_thread.joinable())
            return;
        m_queue.finish();
        m_thread.join();
        if (m_failure && std::uncaught_exceptions() == 0)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    BatchQueue &m_queue;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace

void fetchSqliteRows(sqlite3_stmt *stmt, int rc, int cols, RowStore &store)
{
    const FieldList &fields = store.fields();
    FieldTypes types(cols);
    for (int c = 0; c < cols; ++c)
        types[c] = fields[c].type;
    LocalTimes localTimes;
    {
        RowBatch batch;
        int stored = 0;
        while (rc == SQLITE_ROW && stored < kRowsOnThisThread) {
            batch.clear();
            rc = readRows(stmt, rc, types, batch, kRowsPerDirectBatch, SIZE_MAX);
            storeRows(batch, types, store, localTimes);
            stored += batch.rows();
        }
    }
    if (rc == SQLITE_ROW) {
        BatchQueue queue(kBatches);
        StoringThread storing(queue, types, store, localTimes);
        while (rc == SQLITE_ROW) {
            RowBatch *batch = queue.takeFree();
            if (!batch)
                break; // storing failed; wait() says why
            batch->clear();
            rc = readRows(stmt, rc, types, *batch, INT_MAX, kBatchBytes);
            queue.putFull(batch);
        }
        storing.wait();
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
