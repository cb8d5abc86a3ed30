#pragma once

#include <QByteArray>

#include <memory>

struct sqlite3;

// Moves a box file's write-ahead log into the database. A long log goes on
// a worker thread, through a connection of its own: the log's commits are
// already durable, and copying a thousand pages over and syncing the
// database is what stalled the GUI thread when SQLite did it inside a
// commit. A short log behind small commits is copied in the commit.
class WalCheckpointer {
public:
    // Takes over the connection's checkpoints (its automatic ones stop).
    WalCheckpointer(sqlite3* connection, QByteArray path);
    // Waits for a checkpoint in progress, so the file can be closed or moved.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Log pages after which a checkpoint is started on the worker (SQLite's
    // own default).
    static constexpr int kPagesPerCheckpoint = 1000;
    // A short log behind small commits (a sale, a firing) is copied inside
    // the commit that brings it to this size: a millisecond or two, where a
    // worker's copies and syncs beside the next commits would slow each of
    // them, and the log is then written again from its start, which costs a
    // commit less than growing it.
    static constexpr int kPagesCopiedInCommit = 200;
    static constexpr int kSmallCommitPages = 16;

    enum class Checkpoint { None, InCommit, OnWorker };
    // What a commit that added `added` pages and left `pages` in the log
    // starts. A bulk write's commits never copy: a pull's batch of a few
    // products is a small commit, and copying in it held the GUI thread.
    static Checkpoint checkpointAfter(int pages, int added, bool bulk = false);

    // Marks the connection's next commits as a bulk write (a pulled catalogue).
    void setBulk(bool bulk);

    // Blocks until no checkpoint is queued or running (tests, benchmarks).
    void waitIdle();

private:
    struct State;
    static int onCommit(void* state, sqlite3*, const char*, int pages);
    sqlite3* m_owner = nullptr;
    std::shared_ptr<State> m_state;
};
