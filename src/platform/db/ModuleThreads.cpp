#include "ModuleThreads.h"

#include <QThreadPool>
#include <mutex>
#include <utility>

namespace vorn::moduleThreads {

namespace {
std::mutex g_mutex;
QThreadPool *g_pool = nullptr;
} // namespace

QThreadPool *pool()
{
    const std::lock_guard lock(g_mutex);
    if (!g_pool)
        g_pool = new QThreadPool;
    return g_pool;
}

void finish()
{
    QThreadPool *last = nullptr;
    {
        const std::lock_guard lock(g_mutex);
        last = std::exchange(g_pool, nullptr);
    }
    // The pool waits for its jobs and then for its threads when it is destroyed.
    delete last;
}

} // namespace vorn::moduleThreads
