#include "WalCheckpointer.h"

#include "WorkerPriority.h"

#include <QThreadPool>

#include <sqlite3.h>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
// One thread for every box: checkpoints are disk-bound, running them side
// by side would only make each slower.
QThreadPool& checkpointThread()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
}

struct WalCheckpointer::State : std::enable_shared_from_this<State> {
    QByteArray path;
    std::mutex mutex;
    std::condition_variable idle;
    bool queued = false;
    bool running = false;
    bool closed = false;
    sqlite3* connection = nullptr; // used only by the running checkpoint
    int lastPages = 0; // the log's pages after the last commit (its thread only)
    bool bulk = false; // the owner's thread only

    void run()
    {
        {
            std::lock_guard lock(mutex);
            queued = false;
            if (closed)
                return;
            running = true;
        }
        if (!connection
            && sqlite3_open_v2(path.constData(), &connection,
                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                == SQLITE_OK) {
            sqlite3_busy_timeout(connection, 2000);
            sqlite3_exec(connection, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        }
        // Passive: never waits for the GUI thread's readers or writers; what
        // it cannot copy now goes with the next one.
        if (connection)
            sqlite3_wal_checkpoint_v2(
                connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        std::lock_guard lock(mutex);
        running = false;
        idle.notify_all();
    }
};

WalCheckpointer::WalCheckpointer(sqlite3* connection, QByteArray path)
    : m_state(std::make_shared<State>())
{
    m_state->path = std::move(path);
    m_owner = connection;
    sqlite3_wal_hook(connection, &WalCheckpointer::onCommit, m_state.get());
}

WalCheckpointer::~WalCheckpointer()
{
    sqlite3_wal_hook(m_owner, nullptr, nullptr);
    std::unique_lock lock(m_state->mutex);
    m_state->closed = true;
    m_state->idle.wait(lock, [this] { return !m_state->running; });
    if (m_state->connection)
        sqlite3_close_v2(m_state->connection);
    m_state->connection = nullptr;
}

void WalCheckpointer::waitIdle()
{
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [this] { return !m_state->queued && !m_state->running; });
}

void WalCheckpointer::setBulk(bool bulk)
{
    m_state->bulk = bulk;
}

WalCheckpointer::Checkpoint WalCheckpointer::checkpointAfter(int pages, int added, bool bulk)
{
    if (pages >= kPagesPerCheckpoint)
        return Checkpoint::OnWorker;
    if (bulk)
        return Checkpoint::None;
    // Bulk writes (a catalogue's batches) leave their copies to the worker;
    // so does a log already long when a small commit comes.
    if (added <= kSmallCommitPages && pages >= kPagesCopiedInCommit
        && pages < 2 * kPagesCopiedInCommit)
        return Checkpoint::InCommit;
    return Checkpoint::None;
}

int WalCheckpointer::onCommit(void* opaque, sqlite3* connection, const char* name, int pages)
{
    auto* raw = static_cast<State*>(opaque);
    // Fewer pages than last time: the log was written again from its start.
    const int added = pages >= raw->lastPages ? pages - raw->lastPages : pages;
    raw->lastPages = pages;
    const Checkpoint checkpoint = checkpointAfter(pages, added, raw->bulk);
    if (checkpoint == Checkpoint::InCommit) {
        // Passive: when the worker is copying, the next commit tries again.
        sqlite3_wal_checkpoint_v2(connection, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    if (checkpoint == Checkpoint::None)
        return SQLITE_OK;
    std::lock_guard lock(raw->mutex);
    if (raw->queued || raw->closed)
        return SQLITE_OK;
    raw->queued = true;
    // The job keeps the state alive past a close; a closed state skips.
    checkpointThread().start(
        WorkerPriority::lowered([state = raw->shared_from_this()] { state->run(); }));
    return SQLITE_OK;
}
