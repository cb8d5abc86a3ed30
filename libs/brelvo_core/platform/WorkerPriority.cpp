#include "WorkerPriority.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {
#if defined(Q_OS_LINUX)
// The process's nice value, read as the program loads (on its main thread).
const int s_baseNice = getpriority(PRIO_PROCESS, 0);
#endif
}

namespace WorkerPriority {

void lowerThisThread()
{
#if defined(Q_OS_LINUX)
    thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux a nice value is a thread's own (the tid names it); a thread
    // made by a lowered one starts lowered, so the level is absolute.
    const auto tid = id_t(syscall(SYS_gettid));
    const int wanted = qMin(19, s_baseNice + kLevelsBelow);
    if (getpriority(PRIO_PROCESS, tid) < wanted)
        setpriority(PRIO_PROCESS, tid, wanted);
#endif
}

int niceOfThisThread()
{
#if defined(Q_OS_LINUX)
    return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
#else
    return 0;
#endif
}

std::function<void()> lowered(std::function<void()> job)
{
    return [job = std::move(job)] {
        lowerThisThread();
        job();
    };
}

QThreadPool& pool()
{
    static QThreadPool* const shared = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        return p;
    }();
    return *shared;
}

}
