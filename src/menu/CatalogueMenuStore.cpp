#include "CatalogueMenuStore.h"

#include "CatalogueStore.h"
#include "MenuCatalogueIndex.h"
#include "MenuStore.h"

#include <QCoro/QCoroSignal>

#include <QPointer>

namespace {

// Resumes once the index answers as done asks (at once when it already does).
QCoro::Task<> waitForIndex(MenuCatalogueIndex* index, bool (MenuCatalogueIndex::*done)() const)
{
    QPointer<MenuCatalogueIndex> alive(index);
    while (alive && !(alive->*done)())
        co_await qCoro(alive.get(), &MenuCatalogueIndex::built);
}

} // namespace

CatalogueMenuStore::CatalogueMenuStore(CatalogueStore* store)
    : m_store(store)
    , m_index(std::make_unique<MenuCatalogueIndex>(store))
{
}

CatalogueMenuStore::~CatalogueMenuStore() = default;

QCoro::Task<BoxResult<QList<Category>>> CatalogueMenuStore::categories()
{
    const auto rows = m_store->getCategories();
    if (!rows.ok())
        co_return BoxResult<QList<Category>>::failure(rows.error);
    QList<Category> out;
    out.reserve(rows.value.size());
    for (const StoredCategory& row : rows.value)
        out.append(MenuStore::categoryFromStoredRow(row));
    co_return out;
}

QCoro::Task<BoxStatus> CatalogueMenuStore::saveCategories(QList<Category> categories)
{
    co_return MenuStore::_saveCategoriesToStore(m_store, categories);
}

QCoro::Task<> CatalogueMenuStore::ready()
{
    // Only the first read waits: later rebuilds answer from the index before.
    auto wait = waitForIndex(m_index.get(), &MenuCatalogueIndex::hasBuilt);
    co_await std::move(wait);
}

QCoro::Task<BoxResult<QList<MenuLocalStore::ProductPtr>>> CatalogueMenuStore::products(
    std::optional<qint64> categoryId, int offset, int limit)
{
    auto wait = ready();
    co_await std::move(wait);
    co_return m_index->page(categoryId, offset, limit);
}

QCoro::Task<BoxResult<MenuLocalStore::ProductPtr>> CatalogueMenuStore::productById(qint64 id)
{
    auto wait = ready();
    co_await std::move(wait);
    co_return m_index->product(id);
}

QCoro::Task<BoxStatus> CatalogueMenuStore::saveProducts(QList<Product> products)
{
    QList<StoredProduct> rows;
    rows.reserve(products.size());
    for (const Product& p : products)
        rows.append(MenuStore::storedRowFromProduct(p));
    const BoxStatus saved = m_store->saveProducts(rows);
    // The saver reads its own products next: it waits for their index, while
    // every other reader goes on with the one before.
    auto wait = waitForIndex(m_index.get(), &MenuCatalogueIndex::isCurrent);
    co_await std::move(wait);
    co_return saved;
}

QList<MenuLocalStore::ProductPtr> CatalogueMenuStore::wholeMenu() const
{
    return m_index->page(std::nullopt, 0, -1);
}

MenuLocalStore::ProductPtr CatalogueMenuStore::findByCode(const QString& code) const
{
    return m_index->findByCode(code);
}
