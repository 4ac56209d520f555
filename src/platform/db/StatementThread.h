#pragma once

#include <QtGlobal>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace vorn {

// A thread of its own that runs a connection's statements one at a time, so that the thread
// that hands one over stays free while the statement waits on the server: to keep its windows
// painted, and to let the user give the wait up.
class StatementThread
{
public:
    StatementThread();
    ~StatementThread();
    StatementThread(const StatementThread &) = delete;
    StatementThread &operator=(const StatementThread &) = delete;

    // Runs `job` on the thread and returns once it has returned (rethrowing what it threw).
    // Meanwhile, once `quietMs` have passed, calls `waiting` with the time waited so far on the
    // calling thread, again every few milliseconds until the job is done.
    void run(const std::function<void()> &job, qint64 quietMs,
             const std::function<void(qint64 waitedMs)> &waiting);

private:
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job was handed over, or the thread is to stop
    std::condition_variable m_done; // the job has returned
    const std::function<void()> *m_job = nullptr;
    std::exception_ptr m_failure;
    bool m_finished = false;
    bool m_stop = false;
    std::thread m_thread; // last: starts once the members above exist
};

} // namespace vorn
