#pragma once

#include "ApiOutcome.h"

#include <QJsonArray>
#include <QList>
#include <QSet>

struct Product;

// The rows of a product pull, page by page: each row kept once by the text
// of its "id", then read and sorted by name.
class ProductPull {
public:
    // Keeps the page's rows not met before; returns how many it kept.
    int addPage(const QJsonArray& rows);
    // Every kept row as a product, sorted by name; the first unreadable row
    // fails the whole pull. The rows are read on the thread pool's workers.
    ApiOutcome<QList<Product>> products() const;

private:
    bool firstSeen(const QJsonObject& row);

    QList<QJsonValue> m_kept;
    QSet<qint64> m_seenNumbers;
    QSet<QString> m_seenTexts;
};
