#include "MenuCatalogueIndex.h"

#include "CatalogueStore.h"
#include "Clock.h"
#include "DatabaseService.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// Freeing tens of thousands of products takes most of a frame; the worker
// that built them frees them too.
void freeOffThread(std::shared_ptr<MenuCatalogueIndexData> data)
{
    if (data)
        QThreadPool::globalInstance()->start([data = std::move(data)]() mutable { data.reset(); });
}

} // namespace

MenuCatalogueIndex::MenuCatalogueIndex(CatalogueStore* store, Builder builder, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_builder(std::move(builder))
    , m_data(std::make_shared<MenuCatalogueIndexData>())
{
    connect(store, &CatalogueStore::productsReplaced, this, [this] { rebuild(); });
    connect(store, &CatalogueStore::productUpdated, this, &MenuCatalogueIndex::onProductUpdated);
    rebuild();
}

MenuCatalogueIndex::~MenuCatalogueIndex() = default;

BoxStatus MenuCatalogueIndex::rebuild()
{
    const quint64 build = ++m_wantedBuild;
    m_changedSinceCopy.clear();
    const auto products = m_store->database()->box(QStringLiteral("products"));
    if (!products) {
        m_shownBuild = build;
        swapIn(std::make_shared<MenuCatalogueIndexData>());
        return products.status();
    }
    // The worker gets its own copy of the rows (values are shared, not
    // deep-copied), as the box may be written while it reads.
    MenuCatalogueIndexData::Rows rows;
    rows.reserve(std::size_t((*products)->size()));
    for (const auto& [key, value] : (*products)->entries()) {
        if (key.isInt())
            rows.emplace_back(key.toInt(), value);
    }
    const QDateTime now = Clock::instance().now();
    if (m_running++ == 0)
        emit buildingChanged();
    // A watcher owned by the index, not a continuation with the index as
    // context: it delivers through the event loop even when the build ended
    // first, and it goes with the index, so a build still running when the
    // index is destroyed never calls back into it.
    auto* watcher = new QFutureWatcher<std::shared_ptr<MenuCatalogueIndexData>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, build] {
        watcher->deleteLater();
        onBuilt(build, watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run([builder = m_builder, rows = std::move(rows), now] {
        return std::shared_ptr<MenuCatalogueIndexData>(builder(rows, now));
    }));
    return BoxStatus::success();
}

void MenuCatalogueIndex::onBuilt(quint64 build, std::shared_ptr<MenuCatalogueIndexData> data)
{
    const bool newest = build == m_wantedBuild && m_shownBuild != build;
    if (newest) {
        // Changes made while the worker read its copy are not in it.
        const auto products = m_store->database()->box(QStringLiteral("products"));
        if (products && data) {
            const QDateTime now = Clock::instance().now();
            for (const qint64 id : std::as_const(m_changedSinceCopy))
                data->update(id, (*products)->get(id), now);
        }
        m_changedSinceCopy.clear();
        m_shownBuild = build;
        swapIn(data ? std::move(data) : std::make_shared<MenuCatalogueIndexData>());
    } else {
        qInfo().noquote() << QStringLiteral(
            "[MenuCatalogueIndex] Dropped a catalogue read superseded by a newer one");
        freeOffThread(std::move(data));
    }
    if (--m_running == 0)
        emit buildingChanged();
}

void MenuCatalogueIndex::swapIn(std::shared_ptr<MenuCatalogueIndexData> data)
{
    freeOffThread(std::exchange(m_data, std::move(data)));
    logWarnings();
    emit changed();
    emit built();
}

void MenuCatalogueIndex::logWarnings()
{
    for (const QString& line : m_data->takeWarnings())
        qWarning().noquote() << line;
}

void MenuCatalogueIndex::onProductUpdated(qint64 id)
{
    const auto products = m_store->database()->box(QStringLiteral("products"));
    if (!products)
        return;
    if (!isCurrent())
        m_changedSinceCopy.insert(id);
    m_data->update(id, (*products)->get(id), Clock::instance().now());
    logWarnings();
    emit changed();
}

QList<MenuCatalogueIndex::ProductPtr> MenuCatalogueIndex::page(
    std::optional<qint64> categoryId, int offset, int limit) const
{
    return m_data->page(categoryId, offset, limit);
}

int MenuCatalogueIndex::count(std::optional<qint64> categoryId) const
{
    return m_data->count(categoryId);
}

QList<MenuCatalogueIndex::ProductPtr> MenuCatalogueIndex::search(const QString& query) const
{
    return m_data->search(query);
}

MenuCatalogueIndex::ProductPtr MenuCatalogueIndex::findByCode(const QString& code) const
{
    return m_data->findByCode(code);
}

MenuCatalogueIndex::ProductPtr MenuCatalogueIndex::product(qint64 id) const
{
    return m_data->product(id);
}

std::shared_ptr<const MenuScanCodes> MenuCatalogueIndex::scanCodes() const
{
    return { m_data, &m_data->scanCodes() };
}
