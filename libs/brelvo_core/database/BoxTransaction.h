#pragma once

#include "BoxStatus.h"

class BoxStore;

// Writes made while one is open are shown in memory at once and reach the
// disk together when it commits: one transaction, one disk wait, per file
// written. A failed write, or a transaction left uncommitted, undoes them
// all (the boxes are read back from disk). One opened inside another joins
// it. Never hold one open across a wait: nothing written is durable until
// the commit.
class BoxTransaction {
public:
    explicit BoxTransaction(BoxStore& store);
    ~BoxTransaction();
    BoxTransaction(const BoxTransaction&) = delete;
    BoxTransaction& operator=(const BoxTransaction&) = delete;

    BoxStatus commit();

private:
    BoxStatus finish();
    BoxStore& m_store;
    bool m_open = true;
};
