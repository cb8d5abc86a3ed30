#pragma once

#include "Clock.h"
#include "Product.h"

#include <QObject>

#include <algorithm>
#include <functional>
#include <vector>

// Whether a menu product matches a search text, through one lower-cased key
// per product kept on the product itself (so it lives exactly as long).
struct ProductSearch {
    // Name, description, barcode, short code, PLU code and SKU joined by
    // U+0001, lower-cased; a separator keeps a match inside one field.
    static QString keyOf(const Product& product);
    // query is already trimmed and lower-cased; plain substring test.
    static bool matches(const Product& product, const QString& query);
};

// Search keys joined into one text, so a query is one scan of contiguous
// memory instead of one search per product.
class JoinedSearchKeys {
public:
    void clear();
    void reserve(qsizetype keys, qsizetype characters);
    void append(const QString& key);
    qsizetype size() const { return qsizetype(m_starts.size()); }
    // Calls found(i) for each key holding the (non-empty) query, ascending.
    template <class Found> void forEachMatch(const QString& query, Found&& found) const
    {
        const QStringView text(m_text);
        qsizetype from = 0;
        while ((from = text.indexOf(query, from)) >= 0) {
            const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), from);
            const qsizetype key = qsizetype(next - m_starts.begin()) - 1;
            found(key);
            from = next == m_starts.end() ? m_text.size() : *next;
        }
    }

private:
    QString m_text;
    std::vector<qsizetype> m_starts; // where each key begins
};

// Turns every change of a search box into a search: at once for texts of at
// most immediateLimit characters, otherwise after delayMs without a change.
class SearchScheduler : public QObject {
    Q_OBJECT
public:
    explicit SearchScheduler(std::function<void(const QString&)> onSearch, qint64 delayMs = 250,
        int immediateLimit = 1, QObject* parent = nullptr);
    ~SearchScheduler() override;

    void queryChanged(const QString& query);
    bool hasPending() const { return m_pending != 0; }

private:
    void cancelPending();

    std::function<void(const QString&)> m_onSearch;
    qint64 m_delayMs;
    int m_immediateLimit;
    Clock::TimerId m_pending = 0;
};
