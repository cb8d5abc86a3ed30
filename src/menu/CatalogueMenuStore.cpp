#include "CatalogueMenuStore.h"

#include "CatalogueStore.h"
#include "MenuCatalogueIndex.h"
#include "MenuStore.h"

#include <QMetaObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

namespace {

// The index's next build, resumed as the next event after it, or at once
// when the index goes first (its store deleted meanwhile): a plain signal
// wait would then stay suspended for good. Both ends share the handle, so
// a build queued twice finds nothing left to resume.
struct NextBuild {
    MenuCatalogueIndex* index;
    QMetaObject::Connection built;
    QMetaObject::Connection gone;
    ~NextBuild()
    {
        QObject::disconnect(built);
        QObject::disconnect(gone);
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto waiter = std::make_shared<std::coroutine_handle<>>(h);
        const auto resume = [waiter] {
            if (const std::coroutine_handle<> next = std::exchange(*waiter, {}))
                next.resume();
        };
        built = QObject::connect(index, &MenuCatalogueIndex::built, index, resume, Qt::QueuedConnection);
        gone = QObject::connect(index, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept { }
};

// Resumes once the index answers as done asks (at once when it already does).
QCoro::Task<> waitForIndex(MenuCatalogueIndex* index, bool (MenuCatalogueIndex::*done)() const)
{
    QPointer<MenuCatalogueIndex> alive(index);
    while (alive && !(alive->*done)()) {
        NextBuild next { alive.get(), {}, {} };
        co_await next;
    }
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
