/*
 * Turns stored rows into entries held by id, with sorted lists of pointers to the available ones,
 * one overall and one per category. A full build inserts row by row and joins the search keys at
 * the end; a single change goes through update, which takes the old entry out and inserts the new
 * row. The lists point into m_entries, whose nodes stay put when the map grows, so an entry must
 * leave the lists before it is erased. Pages, counts and searches read the lists, while code
 * look-ups go through hashes from code to id.
 */
#include "MenuCatalogueIndexData.h"

#include "CatalogueStore.h"
#include "DatabaseService.h"
#include "MenuStore.h"
#include "VariantRead.h"

#include <algorithm>
#include <utility>

std::unique_ptr<MenuCatalogueIndexData> MenuCatalogueIndexData::build(
    const Rows& rows, const QDateTime& now)
{
    auto data = std::make_unique<MenuCatalogueIndexData>();
    data->m_entries.reserve(rows.size());
    data->m_scanCodes.reserve(qsizetype(rows.size()));
    for (const auto& [id, value] : rows) {
        if (VariantRead::present(value))
            data->insert(id, value.toMap(), now);
    }
    // Joined here, on the building thread, so the first search after a swap does not pay for it.
    data->joinKeys();
    return data;
}

// The one order for both placing and finding entries; the binary searches in insert and remove
// fail if they ever use different ones.
bool MenuCatalogueIndexData::before(const Entry* a, const Entry* b)
{
    return MenuScanCodes::before(*a, *b);
}

void MenuCatalogueIndexData::update(qint64 id, const QVariant& stored, const QDateTime& now)
{
    // Drop only the codes this product owned, then re-add from its new row.
    const auto old = m_entries.find(id);
    if (old != m_entries.end() && old->second.product) {
        const Product& p = *old->second.product;
        const std::optional<QString> codes[CodeKinds]
            = { p.barcode, p.shortCode, p.pluCode, p.sku };
        for (int kind = 0; kind < CodeKinds; ++kind) {
            // When two products share a code, the last one inserted holds it. If 7 and then 9 took
            // the same barcode, the hash says 9, and taking out 7 must leave that alone.
            if (codes[kind] && m_codes[kind].value(*codes[kind]) == id)
                m_codes[kind].remove(*codes[kind]);
        }
    }
    // Has to run before insert, which overwrites the sort fields that remove needs to find the old
    // place.
    remove(id);
    if (VariantRead::present(stored))
        insert(id, stored.toMap(), now);
}

void MenuCatalogueIndexData::insert(qint64 id, const QVariantMap& stored, const QDateTime& now)
{
    // The entry must not be in any list at this point, since changing its sort fields there would
    // break the list's order.
    Entry& e = m_entries[id];
    e.id = id;
    // Rows without a readable category share the list under -1, and a missing sort order counts as
    // 0.
    e.categoryId = VariantRead::integer(stored.value(QStringLiteral("category_id"))).value_or(-1);
    e.sortOrder = VariantRead::integer(stored.value(QStringLiteral("sort_order"))).value_or(0);
    e.name = stored.value(QStringLiteral("name")).toString();
    e.available = CatalogueStore::rowAvailable(stored);
    QVariantMap converted = DatabaseService::deepConvertToStringKeyedMap(stored);
    // A row without a creation time would be given the clock's, and the
    // clock is the GUI thread's.
    const QString created = QStringLiteral("created_at");
    if (!VariantRead::present(converted.value(created)))
        converted.insert(created, now.toString(Qt::ISODateWithMs));
    QString error;
    const auto row = StoredProduct::fromDatabase(converted, &error);
    if (row) {
        auto product = std::make_shared<const Product>(MenuStore::productFromStoredRow(*row));
        e.searchKey = ProductSearch::keyOf(*product);
        // Listed in the order of CodeKind, as in update; the position picks the hash.
        const std::optional<QString> codes[CodeKinds]
            = { product->barcode, product->shortCode, product->pluCode, product->sku };
        for (int kind = 0; kind < CodeKinds; ++kind) {
            if (codes[kind] && !codes[kind]->isEmpty())
                m_codes[kind].insert(*codes[kind], id);
        }
        e.product = std::move(product);
    } else {
        m_warnings.append(
            QStringLiteral("⚠️ [MenuCatalogueIndex] Skipping corrupt product \"%1\": %2")
                .arg(e.name.isEmpty() ? QString::number(id) : e.name, error));
    }
    if (!e.available)
        return;
    // Unreadable rows keep their place, as the store counts them when paging.
    const auto place = [&e](std::vector<const Entry*>& list) {
        list.insert(std::upper_bound(list.begin(), list.end(), &e, before), &e);
    };
    place(m_all);
    place(m_byCategory[e.categoryId]);
    // The same condition as in remove, so that each add is matched by one removal.
    if (e.product)
        m_scanCodes.add(e, e.product);
    m_keysDirty = true;
}

// Looks the entry up by its stored place. Ids break ties, so the lower bound is the entry itself
// if it is listed, and the pointer check keeps a neighbour from being erased instead.
void MenuCatalogueIndexData::remove(qint64 id)
{
    const auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    const Entry* e = &it->second;
    const auto drop = [e](std::vector<const Entry*>& list) {
        const auto at = std::lower_bound(list.begin(), list.end(), e, before);
        if (at != list.end() && *at == e)
            list.erase(at);
    };
    if (e->available) {
        m_keysDirty = true;
        drop(m_all);
        drop(m_byCategory[e->categoryId]);
        if (e->product)
            m_scanCodes.remove(*e, *e->product);
    }
    // Comes last: the lists and the scan codes are cleared through e, which dies here.
    m_entries.erase(it);
}

QStringList MenuCatalogueIndexData::takeWarnings()
{
    return std::exchange(m_warnings, {});
}

// Null for a category that never had an available product; one that lost them all keeps an empty
// list.
const std::vector<const MenuCatalogueIndexData::Entry*>* MenuCatalogueIndexData::listOf(
    std::optional<qint64> categoryId) const
{
    if (!categoryId)
        return &m_all;
    const auto it = m_byCategory.constFind(*categoryId);
    return it == m_byCategory.constEnd() ? nullptr : &it.value();
}

QList<MenuCatalogueIndexData::ProductPtr> MenuCatalogueIndexData::page(
    std::optional<qint64> categoryId, int offset, int limit) const
{
    QList<ProductPtr> out;
    const auto* list = listOf(categoryId);
    if (!list)
        return out;
    const qsizetype size = qsizetype(list->size());
    const qsizetype start = std::clamp<qsizetype>(offset, 0, size);
    // With 10 entries, offset 8 and limit 5 give 8 to 10, so two entries; offset 12 is clamped to
    // 10 and gives none.
    const qsizetype end = limit < 0 ? size : std::clamp<qsizetype>(start + limit, 0, size);
    out.reserve(end - start);
    for (qsizetype i = start; i < end; ++i) {
        // Unreadable rows use up their slot, so a page can be shorter than limit before the list
        // ends. count includes them too, which keeps offsets and totals in step.
        if ((*list)[i]->product)
            out.append((*list)[i]->product);
    }
    return out;
}

int MenuCatalogueIndexData::count(std::optional<qint64> categoryId) const
{
    const auto* list = listOf(categoryId);
    return list ? int(list->size()) : 0;
}

void MenuCatalogueIndexData::joinKeys() const
{
    qsizetype size = 0;
    for (const Entry* e : m_all)
        size += e->searchKey.size();
    m_joinedKeys.clear();
    m_joinedKeys.reserve(qsizetype(m_all.size()), size);
    // Unreadable entries add their empty key as well, because search takes the position of a key
    // as the position in m_all.
    for (const Entry* e : m_all)
        m_joinedKeys.append(e->searchKey);
    m_keysDirty = false;
}

QList<MenuCatalogueIndexData::ProductPtr> MenuCatalogueIndexData::search(const QString& query) const
{
    QList<ProductPtr> out;
    if (query.isEmpty()) {
        for (const Entry* e : m_all) {
            if (e->product)
                out.append(e->product);
        }
        return out;
    }
    // Rewrites the mutable key cache from a const method, so one index must not be searched from
    // two threads at once.
    if (m_keysDirty)
        joinKeys();
    m_joinedKeys.forEachMatch(query, [this, &out](qsizetype i) {
        if (const Entry* e = m_all[std::size_t(i)]; e->product)
            out.append(e->product);
    });
    return out;
}

MenuCatalogueIndexData::ProductPtr MenuCatalogueIndexData::findByCode(const QString& code) const
{
    if (code.isEmpty())
        return {};
    // Goes through the hashes in CodeKind order, so a barcode wins over another product's equal
    // SKU.
    for (const auto& codes : m_codes) {
        const auto it = codes.constFind(code);
        if (it != codes.constEnd())
            return product(it.value());
    }
    return {};
}

// Null both for an unknown id and for a row that did not read.
MenuCatalogueIndexData::ProductPtr MenuCatalogueIndexData::product(qint64 id) const
{
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : it->second.product;
}
