/*
 * Runs each handed-over job on one dedicated thread: run publishes a pointer to the caller's job
 * under the mutex and wakes loop, which runs it unlocked, stores any exception and signals back;
 * run waits meanwhile, calling the observer once the quiet time passes; the destructor sets the
 * stop flag and joins.
 */
#include "StatementThread.h"

#include <QElapsedTimer>

namespace vorn {

StatementThread::StatementThread() : m_thread([this] { loop(); }) {}

StatementThread::~StatementThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void StatementThread::loop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The predicate covers spurious wakeups and a job handed over before the thread first
        // waited.
        m_wake.wait(lock, [this] { return m_stop || m_job; });
        if (m_stop)
            return;
        const std::function<void()> *job = m_job;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        // Cleared before signalling, since the job lives in run's caller and is gone once run
        // returns.
        m_job = nullptr;
        m_failure = failure;
        m_finished = true;
        m_done.notify_one();
    }
}

void StatementThread::run(const std::function<void()> &job, qint64 quietMs,
                          const std::function<void(qint64 waitedMs)> &waiting)
{
    QElapsedTimer clock;
    clock.start();
    std::unique_lock lock(m_mutex);
    m_job = &job;
    m_finished = false;
    m_failure = nullptr;
    m_wake.notify_one();
    const auto finished = [this] { return m_finished; };
    // With quietMs 500, a 200 ms job never calls waiting; a 2 s job calls it at about 500, 510,
    // 520 ms and so on.
    if (!m_done.wait_for(lock, std::chrono::milliseconds(quietMs), finished)) {
        while (!m_finished) {
            // The observer runs unlocked: it paints and takes the user's answer, while the job
            // may finish meanwhile.
            lock.unlock();
            waiting(clock.elapsed());
            lock.lock();
            m_done.wait_for(lock, std::chrono::milliseconds(10), finished);
        }
    }
    m_finished = false;
    if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
        std::rethrow_exception(failure);
}

} // namespace vorn
