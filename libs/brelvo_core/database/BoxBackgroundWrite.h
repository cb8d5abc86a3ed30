#pragma once

#include "Box.h"
#include "BoxKey.h"
#include "BoxStatus.h"

#include <QList>

#include <functional>
#include <memory>

struct BoxConnection;

// One box's share of a background write: the box emptied (when asked), keys
// removed, then puts encoded ahead by the box's encoder.
struct BoxEncodedWrite {
    Box* box = nullptr;
    QList<BoxKey> removals;
    BoxEncodedPuts puts;
    bool clearFirst = false;
};

// Whether a background write's transactions wait for the disk: skipped for
// boxes that copy another source (as Box::setDiskWaitSkipped), kept for a
// write that must be durable once settled, as a box's own write is when it
// returns.
enum class BoxDiskWait { Skipped, Kept };

// Writes to boxes made on the box store's writer thread, so the store's own
// thread neither runs SQLite nor waits for the disk: each box's rows in a
// transaction of its own, in the order given, waiting for the disk or not as
// asked. A box whose rows fail stops the rest. Memory follows on the store's
// thread when the write is settled: once the rows are written a settle is
// posted there, and any use of one of these boxes' files before that settles
// it first (waiting for the rows), so memory and disk see the writes in one
// order.
class BoxBackgroundWrite {
public:
    struct State;
    explicit BoxBackgroundWrite(std::shared_ptr<State> state);

    // The boxes' memory changed for the rows committed; the first failure.
    bool isSettled() const;
    BoxStatus status() const;
    // How many of the writes, from the first, are in memory (a failure
    // stops the rest).
    qsizetype appliedCount() const;
    // Waits for the rows, then changes the memory (once).
    BoxStatus settle();
    // Waits for the rows and the posting of their settle: memory follows
    // from the event loop.
    void waitWritten() const;
    // Runs on the store's thread from the posted settle (never from inside
    // another box call), at once when that has already run.
    void whenSettled(std::function<void()> callback);
    // Whether its rows go through this file.
    bool involves(const BoxConnection* connection) const;

private:
    std::shared_ptr<State> m_state;
};
