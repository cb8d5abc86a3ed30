#pragma once

#include "ApiOutcome.h"
#include "Product.h"

#include <QByteArray>
#include <QFuture>
#include <QJsonArray>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

// The rows of a product pull, page by page: each row kept once by the text
// of its "id", then read and sorted by name. A page's kept rows are read on
// the thread pool as soon as it is added, while the next page is fetched.
class ProductPull {
public:
    // What a page said for the pull to go on: its rows, the rows not met
    // before, and "meta"."last_page" (undefined when absent).
    struct Page {
        qsizetype rows = 0;
        int fresh = 0;
        QJsonValue lastPage;
    };

    // The page from the answer's bytes when they scan plainly (see
    // ProductPageScan); the decode then runs on the pool. None otherwise:
    // the caller decodes the page and adds its rows.
    std::optional<Page> addBody(const QByteArray& body);
    // Keeps the page's rows not met before; returns how many it kept.
    int addPage(const QJsonArray& rows);
    // Every kept row as a product, sorted by name; the first unreadable row
    // fails the whole pull. Waits for the pages still being read, and takes
    // them: a second call has no rows.
    ApiOutcome<QList<Product>> products();

    // The products of one page's kept rows, in the order they came.
    struct PageRead {
        std::vector<Product> products;
        qsizetype failedAt = -1; // the first unreadable kept row, or -1
        QString failure;
    };

private:
    bool firstSeen(const QJsonValue& id);

    QList<QFuture<PageRead>> m_pages;
    qsizetype m_kept = 0;
    QSet<qint64> m_seenNumbers;
    QSet<QString> m_seenTexts;
};
