#include "window/app/ToolkitThreads.h"

#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace banksift {

namespace {

constexpr int MostPoolThreads = 4;       // a fill's parts are small: more gain little
constexpr uint PoolStackSize = 1u << 19; // the pool's work is a few frames deep

// Holds each of the pool's first tasks on its thread until all that started have come, so that
// each gets a thread of its own.
struct Muster {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    int awaited = 0;
    bool dismissed = false;
};

// The pool starts its threads on the thread that gives it a task, and says there, by a warning,
// that one could not start; those warnings are counted while the pool is first filled. Messages
// of other threads may come meanwhile: they go on to the handler that was there before.
std::atomic<QtMessageHandler> PreviousHandler{nullptr};
std::atomic<Qt::HANDLE> CountingThread{nullptr};
std::atomic<int> StartFailures{0};

void CountStartFailure(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && QThread::currentThreadId() == CountingThread.load() &&
        message.startsWith(QLatin1String("QThread::start:")))
        ++StartFailures;
    if (const QtMessageHandler previous = PreviousHandler.load())
        previous(type, context, message);
}

// Starts the tasks with the failures to start counted; returns how many could not start.
template <typename Task> int StartCounted(QThreadPool& pool, int count, const Task& task) {
    QLoggingCategory* warnings = QLoggingCategory::defaultCategory();
    const bool warningsWere = warnings->isWarningEnabled();
    warnings->setEnabled(QtWarningMsg, true); // counted even where the user silenced them
    StartFailures = 0;
    CountingThread = QThread::currentThreadId();
    PreviousHandler = qInstallMessageHandler(&CountStartFailure);
    for (int i = 0; i < count; ++i)
        pool.start(task);
    qInstallMessageHandler(PreviousHandler.load());
    CountingThread = nullptr;
    warnings->setEnabled(QtWarningMsg, warningsWere);
    return StartFailures.load();
}

} // namespace

bool ReserveToolkitThreads() {
    QThreadPool* pool = QThreadPool::globalInstance();
    const int wanted = std::clamp(QThread::idealThreadCount(), 1, MostPoolThreads);
    pool->setExpiryTimeout(-1); // kept for good, so that none has to be started again
    pool->setStackSize(PoolStackSize);
    pool->setMaxThreadCount(wanted);
    auto muster = std::make_shared<Muster>();
    muster->awaited = wanted;
    // Each task waits for the others, so each runs on a thread of its own: one started for it.
    const int failed = StartCounted(*pool, wanted, [muster] {
        std::unique_lock lock(muster->mutex);
        ++muster->arrived;
        muster->changed.notify_all();
        muster->changed.wait(
            lock, [&] { return muster->dismissed || muster->arrived == muster->awaited; });
    });
    {
        std::unique_lock lock(muster->mutex);
        muster->awaited = wanted - failed; // each thread that started comes, however late
        muster->changed.wait(lock, [&] { return muster->arrived >= muster->awaited; });
        muster->dismissed = true;
    }
    muster->changed.notify_all();
    // A thread that could not start counts as busy in the pool for good; with the limit at what
    // the pool holds, a task waits for a started thread rather than have a new one made.
    return failed < wanted;
}

} // namespace banksift
