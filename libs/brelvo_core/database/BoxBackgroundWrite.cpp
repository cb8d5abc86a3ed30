// Box writes whose rows are written on the store's writer thread.
#include "BoxBackgroundWrite.h"

#include "BoxFile.h"
#include "BoxStore.h"
#include "WorkerPriority.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

using namespace BoxStoreDetail;

namespace {
// One thread: the writes of a store are made one after another, in order.
QThreadPool& writerThread()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}
} // namespace

struct BoxBackgroundWrite::State {
    BoxStore* store = nullptr;
    BoxDiskWait diskWait = BoxDiskWait::Skipped;
    QList<BoxEncodedWrite> writes;
    // The writer's results, read by the store's thread once written.
    QList<BoxStatus> results;
    std::mutex mutex;
    std::condition_variable writtenSignal;
    bool written = false;
    bool handedOver = false; // written, and its settle posted (or nowhere to post)
    // The store's thread only.
    bool settled = false;
    qsizetype applied = 0;
    std::atomic_bool posted { false }; // the posted settle has run, or none can be posted
    BoxStatus status;
    std::vector<std::function<void()>> callbacks;

    // On the writer thread.
    void write()
    {
        // A durable write runs as the box's own would: its file's disk wait
        // and checkpoints as they are.
        const bool skipWait = diskWait == BoxDiskWait::Skipped;
        for (BoxEncodedWrite& w : writes) {
            BoxFile* file = w.box->m_file.get();
            QString error;
            bool good = !skipWait || file->exec("PRAGMA synchronous=NORMAL", &error);
            if (good && skipWait && file->connection->checkpointer)
                file->connection->checkpointer->setBulk(true);
            const qsizetype statements
                = (w.clearFirst ? 1 : 0) + w.removals.size() + w.puts.entries.size();
            const bool batch = statements > 1;
            good = good && (!batch || file->exec("BEGIN IMMEDIATE", &error));
            if (good && statements > 0) {
                good = w.box->writeRows(w.clearFirst, w.removals, w.puts.entries, &error)
                    && (!batch || file->exec("COMMIT", &error));
                if (!good && batch)
                    file->exec("ROLLBACK", nullptr);
            }
            if (skipWait && file->connection->checkpointer)
                file->connection->checkpointer->setBulk(false);
            QString restoring;
            if (skipWait && !file->exec("PRAGMA synchronous=FULL", &restoring) && good) {
                // The rows are in; later writes would not wait for the disk.
                results.append(BoxStatus::failure(
                    QStringLiteral("Box \"%1\": %2").arg(w.box->name(), restoring)));
                break;
            }
            // The bytes are written: freed here, not on the store's thread.
            for (BoxEncodedEntry& e : w.puts.entries)
                e.blob = QByteArray();
            if (!good) {
                results.append(BoxStatus::failure(
                    QStringLiteral("Box \"%1\": %2").arg(w.box->name(), error)));
                break;
            }
            results.append(BoxStatus::success());
        }
        std::lock_guard lock(mutex);
        written = true;
        writtenSignal.notify_all();
    }

    BoxStatus settle()
    {
        if (settled)
            return status;
        {
            std::unique_lock lock(mutex);
            writtenSignal.wait(lock, [this] { return written; });
        }
        settled = true;
        for (qsizetype i = 0; i < writes.size(); ++i) {
            BoxEncodedWrite& w = writes[i];
            const BoxStatus result = i < results.size()
                ? results[i]
                : BoxStatus::failure(
                    QStringLiteral("Box \"%1\": not written after a failure").arg(w.box->name()));
            if (!result) {
                if (status)
                    status = result;
                continue;
            }
            ++applied;
            if (!w.clearFirst && w.removals.isEmpty() && w.puts.entries.isEmpty())
                continue; // nothing written, as a box's own empty write
            w.box->applyToMemory(w.clearFirst, w.removals, w.puts.entries);
            ++store->m_commits;
        }
        writes.clear();
        return status;
    }

    // On the store's thread, after the rows are written.
    void runPosted()
    {
        settle();
        posted = true;
        for (auto& callback : std::exchange(callbacks, {}))
            callback();
    }
};

BoxBackgroundWrite::BoxBackgroundWrite(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

bool BoxBackgroundWrite::isSettled() const
{
    return m_state->settled;
}

BoxStatus BoxBackgroundWrite::status() const
{
    return m_state->status;
}

qsizetype BoxBackgroundWrite::appliedCount() const
{
    return m_state->applied;
}

void BoxBackgroundWrite::waitWritten() const
{
    std::unique_lock lock(m_state->mutex);
    m_state->writtenSignal.wait(lock, [this] { return m_state->handedOver; });
}

BoxStatus BoxBackgroundWrite::settle()
{
    return m_state->settle();
}

void BoxBackgroundWrite::whenSettled(std::function<void()> callback)
{
    if (m_state->posted) {
        m_state->settle();
        callback();
    }
    else
        m_state->callbacks.push_back(std::move(callback));
}

bool BoxBackgroundWrite::involves(const BoxConnection* connection) const
{
    if (m_state->settled)
        return false;
    for (const BoxEncodedWrite& w : m_state->writes) {
        if (w.box->m_file && w.box->m_file->connection.get() == connection)
            return true;
    }
    return false;
}

std::shared_ptr<BoxBackgroundWrite> BoxStore::writeInBackground(
    QList<BoxEncodedWrite> writes, BoxDiskWait diskWait)
{
    settleBackground();
    auto state = std::make_shared<BoxBackgroundWrite::State>();
    state->store = this;
    state->diskWait = diskWait;
    auto handle = std::make_shared<BoxBackgroundWrite>(state);
    const auto postSettle = [state] {
        QObject* app = QCoreApplication::instance();
        if (!app || !QMetaObject::invokeMethod(
                app, [state] { state->runPosted(); }, Qt::QueuedConnection))
            state->posted = true; // nothing to post to: settled on first use
    };
    // Checked here so the writer only writes; a failure writes nothing.
    BoxStatus checked;
    for (BoxEncodedWrite& w : writes) {
        if (!w.box || w.box->m_store != this) {
            checked = BoxStatus::failure(QStringLiteral("No box of this store given"));
            break;
        }
        if (!w.box->m_file) {
            checked = w.box->notOpen();
            break;
        }
        for (const BoxKey& key : std::as_const(w.removals)) {
            if (!key.isValid())
                checked = BoxStatus::failure(
                    QStringLiteral("Box \"%1\": key must be an integer or a text").arg(w.box->name()));
        }
        if (checked && !(w.puts.encoder == w.box->encoder())) {
            // Encoded for another opening (another type or key): encoded again.
            Box::EntryList values;
            values.reserve(w.puts.entries.size());
            for (BoxEncodedEntry& e : w.puts.entries)
                values.append({ std::move(e.key), std::move(e.value) });
            w.puts.encoder = w.box->encoder();
            w.puts.entries.clear();
            checked = w.puts.encoder.encode(values, &w.puts.entries);
        }
        if (!checked)
            break;
    }
    if (!checked || m_txnDepth > 0) {
        // Inside a transaction the rows join it, written here (encoded for
        // the box as it is open, checked above).
        for (qsizetype i = 0; checked && i < writes.size(); ++i) {
            BoxEncodedWrite& w = writes[i];
            checked = w.box->writeEncoded(
                w.clearFirst, w.removals, w.puts.entries, BoxStatus::success());
            if (checked)
                ++state->applied;
        }
        state->settled = true;
        state->written = true;
        state->handedOver = true;
        state->status = checked;
        postSettle();
        return handle;
    }
    state->writes = std::move(writes);
    m_background = handle;
    writerThread().start(WorkerPriority::lowered([state, postSettle] {
        state->write();
        postSettle();
        std::lock_guard lock(state->mutex);
        state->handedOver = true;
        state->writtenSignal.notify_all();
    }));
    return handle;
}

void BoxStore::waitForBackgroundRows() const
{
    if (m_background)
        m_background->waitWritten();
}

void BoxStore::settleBackground(const BoxConnection* connection)
{
    if (!m_background)
        return;
    if (connection && !m_background->involves(connection))
        return;
    const auto pending = std::exchange(m_background, {});
    pending->settle();
}
