#pragma once

#include <QByteArray>

#include <memory>

struct sqlite3;

// Moves a box file's write-ahead log into the database on a worker thread,
// through a connection of its own. The log's commits are already durable;
// copying them over and syncing the database is what stalled the GUI thread
// every thousand pages when SQLite did it inside a commit.
class WalCheckpointer {
public:
    // Takes over the connection's checkpoints (its automatic ones stop).
    WalCheckpointer(sqlite3* connection, QByteArray path);
    // Waits for a checkpoint in progress, so the file can be closed or moved.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Log pages after which a checkpoint is started (SQLite's own default).
    static constexpr int kPagesPerCheckpoint = 1000;

    // Blocks until no checkpoint is queued or running (tests, benchmarks).
    void waitIdle();

private:
    struct State;
    static int onCommit(void* state, sqlite3*, const char*, int pages);
    sqlite3* m_owner = nullptr;
    std::shared_ptr<State> m_state;
};
