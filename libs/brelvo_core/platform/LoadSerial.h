#pragma once

#include <QtGlobal>

#include <optional>

// Newest wins: each load takes a serial, and only the answer of the newest
// load may land. An answer for a view that has moved on (another order, a
// reset list) is dropped, however late it comes.
class LoadSerial {
public:
    quint64 next() { return ++m_serial; }
    bool isCurrent(quint64 serial) const { return serial == m_serial; }
    // The view moved on with no load of its own (closed, cleared).
    void invalidate() { ++m_serial; }

private:
    quint64 m_serial = 0;
};

// The loads of a paged list under "Load more". The page counter is the
// page the view shows or is loading: a reset load asks for page 1 and makes
// every load still out stale; "Load more" asks for the next page and is
// refused while a load is out (its answer would be dropped and a page lost);
// a load that fails, or is dropped, puts the counter back.
class PageLoads {
public:
    struct Load {
        quint64 serial = 0;
        int page = 1;
        int previousPage = 1; // the counter before the load
        bool reset = false; // the list starts again from this page
    };

    Load reset()
    {
        const Load load { m_serial.next(), 1, 1, true };
        m_page = 1;
        m_busy = true;
        return load;
    }
    // The page the counter is on, loaded again (the first load, a retry).
    Load again()
    {
        const Load load { m_serial.next(), m_page, m_page, false };
        m_busy = true;
        return load;
    }
    std::optional<Load> more()
    {
        if (m_busy)
            return std::nullopt;
        const Load load { m_serial.next(), m_page + 1, m_page, false };
        m_page = load.page;
        m_busy = true;
        return load;
    }
    bool isCurrent(const Load& load) const { return m_serial.isCurrent(load.serial); }
    // The load's answer came: true when it may land. A failed load puts the
    // counter back, so the next "Load more" asks for the same page again.
    bool finish(const Load& load, bool succeeded)
    {
        if (!isCurrent(load))
            return false;
        m_busy = false;
        if (!succeeded)
            m_page = load.previousPage;
        return true;
    }
    int page() const { return m_page; }

private:
    LoadSerial m_serial;
    int m_page = 1;
    bool m_busy = false;
};
