#pragma once

class QThreadPool;

// The module's own threads for work handed aside: freeing a replaced store that nobody waits
// for, thumbnails made beside an upload. Qt's global pool belongs to the host's Qt and outlives
// the module, while the jobs run code of this library: unloading the module would unmap that
// code under a job still running. This pool is ended when the module unloads, after its last
// job has returned.
namespace vorn::moduleThreads {

// The pool, started on first use (again after finish()).
QThreadPool *pool();
// Waits for every job handed to the pool and ends its threads; nothing of the module runs on
// them afterwards.
void finish();

} // namespace vorn::moduleThreads
