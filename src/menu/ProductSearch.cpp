#include "ProductSearch.h"

QString ProductSearch::keyOf(const Product& product)
{
    auto& cached = product.searchKeyCache.m_text;
    if (!cached) {
        const QChar sep(0x0001);
        cached = (product.name + sep + product.description + sep
            + product.barcode.value_or(QString()) + sep + product.shortCode.value_or(QString())
            + sep + product.pluCode.value_or(QString()) + sep + product.sku.value_or(QString()))
                     .toLower();
    }
    return *cached;
}

bool ProductSearch::matches(const Product& product, const QString& query)
{
    return keyOf(product).contains(query);
}

void JoinedSearchKeys::clear()
{
    m_text.clear();
    m_starts.clear();
}

void JoinedSearchKeys::reserve(qsizetype keys, qsizetype characters)
{
    m_text.reserve(characters + keys);
    m_starts.reserve(std::size_t(keys));
}

void JoinedSearchKeys::append(const QString& key)
{
    // U+0002 never appears in a typed query, so no match spans two keys.
    m_starts.push_back(m_text.size());
    m_text += key;
    m_text += QChar(0x0002);
}

SearchScheduler::SearchScheduler(std::function<void(const QString&)> onSearch, qint64 delayMs,
    int immediateLimit, QObject* parent)
    : QObject(parent)
    , m_onSearch(std::move(onSearch))
    , m_delayMs(delayMs)
    , m_immediateLimit(immediateLimit)
{
}

SearchScheduler::~SearchScheduler()
{
    cancelPending();
}

void SearchScheduler::cancelPending()
{
    if (m_pending != 0)
        Clock::instance().cancel(m_pending);
    m_pending = 0;
}

void SearchScheduler::queryChanged(const QString& query)
{
    cancelPending();
    if (query.size() > m_immediateLimit) {
        m_pending = Clock::instance().schedule(m_delayMs, this, [this, query] {
            m_pending = 0;
            m_onSearch(query);
        });
        return;
    }
    m_onSearch(query);
}
