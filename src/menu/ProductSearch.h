#pragma once

#include "Clock.h"
#include "Product.h"

#include <QObject>

#include <functional>

// Whether a menu product matches a search text, through one lower-cased key
// per product kept on the product itself (so it lives exactly as long).
struct ProductSearch {
    // Name, description, barcode, short code, PLU code and SKU joined by
    // U+0001, lower-cased; a separator keeps a match inside one field.
    static QString keyOf(const Product& product);
    // query is already trimmed and lower-cased; plain substring test.
    static bool matches(const Product& product, const QString& query);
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
