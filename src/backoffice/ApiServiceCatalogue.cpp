// Catalogue pulls: products (every page), categories, tax groups, the
// device's stock figures and menu windows, which feed the local store; the
// inventory list, featured and popular items and kitchens for their screens.

#include "ApiService.h"
#include "ApiServiceTag.h"

#include "Category.h"
#include "ItemModel.h"
#include "JsonKinds.h"
#include "JsonRead.h"
#include "OrderCalls.h"
#include "OutletMenuWindow.h"
#include "PagedPull.h"
#include "Product.h"
#include "ProductPageScan.h"
#include "ProductPull.h"
#include "Slices.h"
#include "StoreInfoManager.h"
#include "SubCategoryCache.h"
#include "WorkerPriority.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

using namespace OrderCalls;
using namespace PagedPull;

namespace {
using ApiServiceTag::kTag;

// The key of a whole-number id whose text is its digits, as JsonRead::text
// writes it; also of text holding exactly those digits, which reads the same.
std::optional<qint64> wholeNumberKey(const QJsonValue& id)
{
    // The limit lies below 2^53, so a double holds each whole number under it exactly and the cast
    // to qint64 loses nothing.
    constexpr qint64 kLimit = 9'000'000'000'000'000; // JsonRead::text's whole-number range
    if (id.isDouble()) {
        const double d = id.toDouble();
        // 42.0 gives 42, while 4.5 fails the first test and infinity the second; those ids are
        // then compared as text by firstSeen.
        if (std::trunc(d) == d && std::abs(d) < double(kLimit))
            return qint64(d);
        return std::nullopt;
    }
    if (!id.isString())
        return std::nullopt;
    const QString text = id.toString();
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QStringView digits = QStringView(text).mid(negative ? 1 : 0);
    // No sign but a leading minus, no leading zero, no "-0": only the way a
    // number is written.
    if (digits.isEmpty() || digits.size() > 16
        || (digits.front() == u'0' && (negative || digits.size() > 1)))
        return std::nullopt;
    // The check above allows at most 16 digits, so n stays under 10^16 and cannot overflow qint64.
    // The text "42" gives 42, the same key as the number; "042" and "+42" give none.
    qint64 n = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    // Text gets the same range as numbers, so "9000000000000000" is refused here just as the
    // number is above.
    if (n >= kLimit)
        return std::nullopt;
    return negative ? -n : n;
}

// The first twelve UTF-16 units of a name as three numbers, so that most
// comparisons of the sort are of numbers: a smaller key is a smaller name
// (names often share their first words).
using SortKey = std::array<quint64, 3>;
// A short name is filled up with zeros, which puts "Tea" before "Tea Pot". Equal keys do not mean
// equal names, so the sort must then compare the full names.
SortKey sortKey(QStringView name)
{
    SortKey key {};
    // Four units go into each number, the first in the highest 16 bits, so comparing numbers is
    // comparing units from left to right. "Abcd" makes the first number 0x0041006200630064.
    for (qsizetype i = 0; i < 12; ++i)
        key[size_t(i / 4)] = key[size_t(i / 4)] << 16 | (i < name.size() ? name[i].unicode() : 0u);
    return key;
}

// Runs work(from, to) over [0, count) in slices, on this thread and on the
// idle threads of the pull's pool.
template <class Work> void inSlices(qsizetype count, Work&& work, qsizetype slice = 256)
{
    // Callers pass lambdas that capture their locals by reference and use the results on the next
    // line, so they rely on each slice being finished when this returns.
    Slices::run(WorkerPriority::pool(), count, slice, std::forward<Work>(work),
        [] { WorkerPriority::lowerThisThread(); });
}

// A stable sort in a few runs sorted side by side, then merged a pair at a
// time: most comparisons of names are off this thread.
template <class T, class Less> void stableSortInRuns(std::vector<T>& items, Less less)
{
    constexpr qsizetype kRuns = 4;
    const qsizetype count = qsizetype(items.size());
    // The count divided by four and rounded up, but at least 1024 so that small lists are not cut
    // too fine. 10000 items give four runs of 2500; 3000 items give runs of 1024, 1024 and 952.
    const qsizetype run = std::max<qsizetype>(1024, (count + kRuns - 1) / kRuns);
    // Positions past the end are clamped to it, because the last slice may be shorter than a run
    // and the merge below asks for from + width.
    const auto at = [&](qsizetype i) { return items.begin() + std::min(i, count); };
    inSlices(
        count, [&](qsizetype from, qsizetype to) { std::stable_sort(at(from), at(to), less); },
        run);
    // With 10000 items, width 2500 merges two pairs into runs of 5000, and width 5000 merges those
    // into one. The slice of 2 * width has to match the run borders, or inplace_merge would be
    // given unsorted halves.
    for (qsizetype width = run; width < count; width *= 2) {
        inSlices(
            count,
            [&](qsizetype from, qsizetype to) {
                // Equal items of the left run stay ahead of those of the right, which keeps the
                // whole sort stable. A last run without a partner has its middle at the end, so
                // nothing moves.
                std::inplace_merge(at(from), at(from + width), at(to), less);
            },
            2 * width);
    }
}

// The kept rows of a page read in the order they came; the first
// unreadable one ends the page's reading.
ProductPull::PageRead readKeptRows(
    const QJsonArray& rows, const std::vector<bool>& kept, qsizetype keptCount)
{
    // The slots are made up front and filled in place. keptCount must therefore be the number of
    // true entries in kept, or empty products would be left over or the index would run past the
    // end.
    ProductPull::PageRead read;
    read.products.resize(size_t(keptCount));
    qsizetype at = 0;
    for (qsizetype i = 0; i < qsizetype(kept.size()); ++i) {
        if (!kept[size_t(i)])
            continue;
        // Reading past the end of a QJsonArray gives an undefined value, which is not an object,
        // so a page with fewer rows than kept is reported as a failure.
        const QJsonValue row = rows.at(i);
        QString error;
        if (!row.isObject())
            error = QStringLiteral("a product row is not a map");
        else if (Product::readJson(row.toObject(), read.products[size_t(at)], &error)) {
            ++at;
            continue;
        }
        // The position counts kept rows only: with the second of three rows dropped and the third
        // unreadable, it is 1. products() tests this field to find a failed page, and the products
        // already read are thrown away.
        read.failedAt = at;
        read.failure = error;
        read.products.clear();
        break;
    }
    return read;
}
// A 200 answer's object and the rows of its "data"; nothing, with the
// reason in `failure`, when either cannot be read.
template <class T>
std::optional<std::pair<QJsonObject, QJsonArray>> decodedRows(
    const HttpAnswer& answer, ApiOutcome<T>& failure)
{
    // Either step that fails has filled `failure`, so a caller can return it unchanged as soon as
    // this gives nothing.
    const Decoded d = decode(answer);
    if (!d.object) {
        failure = ApiOutcome<T>::failure(d.error.text, answer.status);
        return std::nullopt;
    }
    auto rows = dataRows(*d.object, failure);
    if (!rows)
        return std::nullopt;
    return std::pair { *d.object, std::move(*rows) };
}

} // namespace

// Tells whether this id is new to the pull and remembers it. Whole numbers go into a set of their
// own, which spares making a text for each row; 42 and "42" meet there as one id.
bool ProductPull::firstSeen(const QJsonValue& id)
{
    if (const auto number = wholeNumberKey(id)) {
        // Comparing the size before and after tells whether the insert added something, with a
        // single search of the set.
        const qsizetype before = m_seenNumbers.size();
        m_seenNumbers.insert(*number);
        return m_seenNumbers.size() != before;
    }
    // A missing id and a null id share the key "null", so of all the rows passed in without an id,
    // only the first counts as new.
    const qsizetype before = m_seenTexts.size();
    m_seenTexts.insert(
        id.isUndefined() || id.isNull() ? QStringLiteral("null") : JsonRead::text(id));
    return m_seenTexts.size() != before;
}

// Takes a page by scanning its text for ids and the last page number, and leaves the full decode
// to the pool. Nothing is returned or recorded when the scan declines the body; the caller must
// then decode it and use addPage.
std::optional<ProductPull::Page> ProductPull::addBody(const QByteArray& body)
{
    const auto scan = ProductPageScan::scan(body);
    if (!scan)
        return std::nullopt;
    Page page { scan->ids.size(), 0, scan->lastPage };
    std::vector<bool> kept(size_t(page.rows));
    for (qsizetype i = 0; i < page.rows; ++i) {
        const auto& id = scan->ids.at(i);
        // Duplicates are settled here, on the calling thread and in page order, so the earliest
        // row with an id wins and the sets need no lock. A row for which the scan gives no id is
        // kept unchecked.
        kept[size_t(i)] = !id || firstSeen(*id);
        page.fresh += kept[size_t(i)];
    }
    m_kept += page.fresh;
    // The task holds its own body, kept flags and count and never touches this object. That is
    // what lets fetchProducts move the pull elsewhere while pages are still being read.
    m_pages.append(QtConcurrent::run(&WorkerPriority::pool(),
        [body, kept = std::move(kept), count = page.fresh] {
        WorkerPriority::lowerThisThread();
        const QJsonArray rows
            = QJsonDocument::fromJson(body).object().value(QLatin1String("data")).toArray();
        return readKeptRows(rows, kept, count);
    }));
    return page;
}

// The counterpart of addBody for rows that are already decoded. It returns how many rows were new,
// which fetchProducts uses to decide whether to go on.
int ProductPull::addPage(const QJsonArray& rows)
{
    int fresh = 0;
    std::vector<bool> kept(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QJsonValue row = rows.at(i);
        // A row that is not an object is kept on purpose: readKeptRows then reports it and the
        // pull fails, rather than the row vanishing unseen.
        kept[size_t(i)] = !row.isObject() || firstSeen(row.toObject().value(QLatin1String("id")));
        fresh += kept[size_t(i)];
    }
    m_kept += fresh;
    m_pages.append(QtConcurrent::run(&WorkerPriority::pool(), [rows, kept = std::move(kept), fresh] {
        WorkerPriority::lowerThisThread();
        return readKeptRows(rows, kept, fresh);
    }));
    return fresh;
}

// Collects the pages, sorts by name and hands over the products. It empties the page list and the
// count, so it is meant to be called once, after the last page. It blocks until the page tasks are
// done and so belongs on a worker.
ApiOutcome<QList<Product>> ProductPull::products()
{
    using Outcome = ApiOutcome<QList<Product>>;
    const qsizetype count = std::exchange(m_kept, 0);
    // The answer's products are made while the last pages are still read.
    QList<Product> products(count);
    std::vector<PageRead> pages;
    pages.reserve(size_t(m_pages.size()));
    // takeResult() waits for each page in turn. The results land in the order the pages were
    // added, whichever task finished first.
    for (QFuture<PageRead>& page : m_pages)
        pages.push_back(page.takeResult());
    m_pages.clear();
    // Pages come in order, so the first page with a failure holds the
    // earliest unreadable row.
    for (const PageRead& page : pages)
        if (page.failedAt >= 0)
            return Outcome::failure(page.failure, 200);
    struct Entry {
        SortKey key;
        QStringView name;
        Product* product;
    };
    // The entries hold pointers and text views into `pages`, so its products must stay where they
    // are until the sort is over and the moves have been made.
    std::vector<Entry> order;
    order.reserve(size_t(count));
    for (PageRead& page : pages)
        for (Product& product : page.products)
            order.push_back({ sortKey(product.name), product.name, &product });
    // Holds only past the failure check, since a failed page has cleared its products and would
    // leave the total short.
    Q_ASSERT(qsizetype(order.size()) == count);
    // Names compare by UTF-16 unit with case counted, so "Zebra" comes before "apple". Equal names
    // keep the order in which the server sent them, because the sort is stable.
    stableSortInRuns(order, [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    // One move per product into its place.
    Product* const places = products.data();
    // The target pointer is taken once before the slices start, so no worker can make the list
    // detach. Each slice writes only its own places, and each source product is moved from once.
    inSlices(count, [&](qsizetype from, qsizetype to) {
        for (qsizetype at = from; at < to; ++at)
            places[at] = std::move(*order[size_t(at)].product);
    });
    // The husks go on a worker, off the way of the answer.
    WorkerPriority::pool().start(WorkerPriority::lowered(
        [husks = std::make_shared<std::vector<PageRead>>(std::move(pages))]() mutable {
            husks.reset();
        }));
    return Outcome::success(std::move(products));
}

// Pulls page after page, one request at a time, and passes each body to a ProductPull that drops
// repeated ids. It is all or nothing: a failure on a later page returns the failure and gives up
// the pages already read.
QCoro::Task<ApiOutcome<QList<Product>>> ApiService::fetchProducts() const
{
    using Outcome = ApiOutcome<QList<Product>>;
    QueryItems fixed { { QStringLiteral("include_placeholder"), QStringLiteral("1") },
        { QStringLiteral("all_menus"), QStringLiteral("1") } };
    addBranchAndDevice(fixed);

    // This object may be deleted while an answer is awaited. The guard is tested right after each
    // send, before the loop can call a member again.
    QPointer<const ApiService> self(this);
    ProductPull pull;
    // The page limit ends the loop even if the server keeps sending full pages of new rows.
    for (int page = 1; page <= kMaxPages; ++page) {
        ApiRequest r;
        r.path = QStringLiteral("/frontend/item");
        r.query = pageQuery(fixed, page);
        r.headers = HeaderForm::Standard;
        r.tag = QStringLiteral("[fetchProducts]");
        const HttpAnswer answer = co_await send(std::move(r));
        if (!self)
            co_return {};
        if (answer.failed())
            co_return Outcome::failure(*answer.error);
        if (answer.status != 200) {
            qWarning().noquote() << kTag
                    + QStringLiteral("[fetchProducts] page %1: %2 ").arg(page).arg(answer.status)
                    + bodyText(answer);
            co_return Outcome::failure(QStringLiteral("Failed to load products (page %1, HTTP %2)")
                                           .arg(page)
                                           .arg(answer.status),
                answer.status);
        }
        // A plainly written page is only scanned here; its decode and rows
        // are read on the pool while the next page is fetched.
        std::optional<ProductPull::Page> added = pull.addBody(answer.body);
        if (!added) {
            // Reached when the scan declined the body. The page is decoded on this thread, and an
            // unreadable one ends the pull with the reason that decodedRows gives.
            Outcome failure;
            const auto read = decodedRows(answer, failure);
            if (!read)
                co_return failure;
            const auto& [object, rows] = *read;
            added = ProductPull::Page { rows.size(), pull.addPage(rows), lastPage(object) };
        }
        qInfo().noquote() << kTag
                + QStringLiteral("[fetchProducts] page %1: %2 rows").arg(page).arg(added->rows);
        // Any of three signs ends the pull: a page with nothing new, as when the server repeats
        // itself; a page that is not full; or the last page as the answer states it. Rows counts
        // repeats too, so a full page with a few duplicates does not stop it early.
        if (added->fresh == 0 || added->rows < kPageSize || lastPageReached(added->lastPage, page))
            break;
    }
    // The last pages' reading, the sort and the products put in order take
    // milliseconds: workers do it while the screen goes on drawing.
    QFuture<Outcome> sorted = QtConcurrent::run(&WorkerPriority::pool(), [pull = std::move(pull)]() mutable {
        WorkerPriority::lowerThisThread();
        return pull.products();
    });
    // Waiting through a QFuture<void> leaves the result inside `sorted`, where the next line can
    // move it out. No member is used after this point, so the guard needs no further test.
    co_await QFuture<void>(sorted);
    // Taken, not copied: the caller frees the list as its only holder.
    co_return sorted.takeResult();
}

// Hands on the rows as raw JSON after checking only their shape. An empty array is a success with
// no rows.
QCoro::Task<ApiOutcome<QJsonArray>> ApiService::fetchTaxGroups() const
{
    using Outcome = ApiOutcome<QJsonArray>;
    ApiRequest r;
    r.path = QStringLiteral("/admin/setting/tax-group");
    r.tag = QStringLiteral("[fetchTaxGroups]");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to load tax groups (HTTP %1)").arg(answer.status),
            answer.status);
    const Decoded d = decode(answer);
    if (!d.object)
        co_return Outcome::failure(d.error.text, answer.status);
    const QJsonValue data = d.object->value(QLatin1String("data"));
    if (!data.isArray())
        co_return Outcome::failure(
            QStringLiteral("Unexpected tax groups response from server"), 200);
    // One row of the wrong kind refuses the whole answer, so callers may call toObject() on each
    // row without a test.
    for (const QJsonValue& row : data.toArray())
        if (!row.isObject())
            co_return Outcome::failure(QStringLiteral("a tax group row is not a map"), 200);
    co_return Outcome::success(data.toArray());
}

// Returns raw stock rows. As with the tax groups, a single row that is not an object fails the
// call, so a success holds objects only.
QCoro::Task<ApiOutcome<QJsonArray>> ApiService::getInventoryStock() const
{
    using Outcome = ApiOutcome<QJsonArray>;
    ApiRequest r;
    r.path = QStringLiteral("/pos/inventory/stock");
    // An id below 1 is left out of the query altogether rather than sent as a value.
    if (const int device = StoreInfoManager::deviceId(); device >= 1)
        r.query.append({ QStringLiteral("device_id"), QString::number(device) });
    r.tag = QStringLiteral("[getInventoryStock]");
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200)
        co_return Outcome::failure(
            QStringLiteral("Failed to load inventory stock: HTTP %1").arg(answer.status),
            answer.status);
    Outcome failure;
    const auto decoded = decodedRows(answer, failure);
    if (!decoded)
        co_return failure;
    const QJsonArray& rows = decoded->second;
    for (const QJsonValue& row : rows)
        if (!row.isObject())
            co_return Outcome::failure(QStringLiteral("a stock row is not a map"), 200);
    co_return Outcome::success(rows);
}

// Each row is read by itself. The reason for a refused row goes to readableEntries with the tag,
// not to the caller, who gets a plain list without an error.
QList<Category> ApiService::_readCategoryRows(const QJsonArray& rows)
{
    return JsonKinds::readableEntries(rows, QStringLiteral("data"),
        kTag + QStringLiteral("[fetchCategories]"), [](const QJsonObject& row) {
            QString error;
            return JsonKinds::refusedUnless(Category::fromJson(row, &error), error);
        });
}

// Fetches the categories and refreshes a subcategory cache from the same answer: the one given, or
// the shared instance when the argument is null.
QCoro::Task<ApiOutcome<QList<Category>>> ApiService::fetchCategories(SubCategoryCache* cache) const
{
    using Outcome = ApiOutcome<QList<Category>>;
    ApiRequest r;
    r.path = QStringLiteral("/admin/pos-category");
    r.query = { { QStringLiteral("status"), QStringLiteral("5") },
        { QStringLiteral("all_menus"), QStringLiteral("1") } };
    addBranchAndDevice(r.query);
    r.headers = HeaderForm::Standard;
    r.tag = QStringLiteral("[fetchCategories]");
    // Must be set before the wait, while the cache is surely still there. Afterwards the raw
    // pointer is only compared with null, and this guard tells whether a given cache still exists.
    const QPointer<SubCategoryCache> given(cache);
    const HttpAnswer answer = co_await send(std::move(r));
    if (answer.failed())
        co_return Outcome::failure(*answer.error);
    if (answer.status != 200) {
        qWarning().noquote() << kTag + QStringLiteral("[fetchCategories] %1 ").arg(answer.status)
                + bodyText(answer);
        co_return Outcome::failure(QStringLiteral("Failed to load categories"), answer.status);
    }
    Outcome failure;
    const auto decoded = decodedRows(answer, failure);
    if (!decoded)
        co_return failure;
    const QJsonArray& rows = decoded->second;
    // The cache below is fed the raw rows and not this list. Both steps come after the checks, so
    // a failed request leaves the cache as it was.
    QList<Category> categories = _readCategoryRows(rows);
    // A cache the caller gave may have gone while the answer was awaited.
    if (!cache)
        SubCategoryCache::instance().updateFromCategoriesJson(rows);
    else if (given)
        given->updateFromCategoriesJson(rows);
    qInfo().noquote() << kTag + QStringLiteral("[fetchCategories] %1 categories").arg(categories.size());
    co_return Outcome::success(std::move(categories));
}

// Nothing means that the fetch failed; an empty list means that the server answered with no menus.
// Callers should keep the two apart.
QCoro::Task<std::optional<QList<OutletMenuWindow>>> ApiService::fetchEligibleOutletMenus() const
{
    ApiRequest r;
    r.path = QStringLiteral("/admin/outlet-menu/eligible");
    addBranchAndDevice(r.query);
    r.headers = HeaderForm::Standard;
    r.tag = QStringLiteral("[fetchEligibleOutletMenus]");
    co_return _outletMenusResponse(co_await send(std::move(r)));
}

// Reads the answer as a whole or not at all: one unreadable window discards those already read, so
// a caller never works with part of the menus.
std::optional<QList<OutletMenuWindow>> ApiService::_outletMenusResponse(const HttpAnswer& answer)
{
    const Decoded d = decode(answer);
    // A 200 status alone is not enough. "success" has to be the JSON value true and "data" an
    // array, so 1 or the text "true" is refused.
    if (answer.status != 200 || !d.object
        || d.object->value(QLatin1String("success")) != QJsonValue(true)
        || !d.object->value(QLatin1String("data")).isArray()) {
        qWarning().noquote() << kTag + QStringLiteral("[fetchEligibleOutletMenus] ")
                + (answer.failed() ? answer.error->text
                                   : QStringLiteral("%1 ").arg(answer.status) + bodyText(answer));
        return std::nullopt;
    }
    QList<OutletMenuWindow> windows;
    QStringList shown;
    for (const QJsonValue& row : d.object->value(QLatin1String("data")).toArray()) {
        QString error;
        const auto window = OutletMenuWindow::fromJson(row.toObject(), &error);
        // toObject() on a row of another kind gives an empty object, so the row's own kind is
        // tested beside the result of fromJson.
        if (!row.isObject() || !window) {
            qWarning().noquote() << kTag + QStringLiteral("[fetchEligibleOutletMenus] ") + error;
            return std::nullopt;
        }
        windows.append(*window);
        // Gathers one log entry per window, such as "Lunch 11:00-15:00 (12 items)"; a missing
        // start or end time is left blank.
        shown << QStringLiteral("%1 %2-%3 (%4 items)")
                     .arg(window->name, window->startTime.value_or(QString()),
                         window->endTime.value_or(QString()))
                     .arg(window->itemIds.size());
    }
    qInfo().noquote() << kTag + QStringLiteral("[fetchEligibleOutletMenus] ")
            + shown.join(QStringLiteral("; "));
    return windows;
}

namespace {
const QString kNetworkError = QStringLiteral("Network error occurred");

// Sets the message alone and leaves the other fields at the defaults of ApiResponse.
ApiResponse failed(const QString& message)
{
    ApiResponse response;
    response.message = message;
    return response;
}

// The answer's value at key when it is text.
std::optional<QString> textAt(const QJsonObject& answer, const char* key)
{
    // A missing key, null, a number or an object all give nothing, so callers can add their
    // fallback with value_or.
    const QJsonValue value = answer.value(QLatin1String(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}
} // namespace

// Asks for the first page only, ten rows by ascending id, with the search and filter fields sent
// empty. More rows need a change of the query here.
QCoro::Task<ApiResponse> ApiService::fetchInventoryItems(qint64 branchId) const
{
    ApiRequest r;
    r.path = QStringLiteral("/inventory/items");
    r.query = { { QStringLiteral("branch_id"), QString::number(branchId) },
        { QStringLiteral("search"), QString() }, { QStringLiteral("category_id"), QString() },
        { QStringLiteral("unit_type"), QString() }, { QStringLiteral("stock_status"), QString() },
        { QStringLiteral("paginate"), QStringLiteral("1") },
        { QStringLiteral("page"), QStringLiteral("1") },
        { QStringLiteral("per_page"), QStringLiteral("10") },
        { QStringLiteral("order_column"), QStringLiteral("id") },
        { QStringLiteral("order_type"), QStringLiteral("asc") } };
    r.tag = QStringLiteral("[fetchInventoryItems]");
    const HttpAnswer answer = co_await send(std::move(r));
    co_return _inventoryItemsResponse(answer);
}

// Turns the answer into a response without using the network. The order matters: no answer comes
// first, then success, then 401 with its own wording, then all other statuses.
ApiResponse ApiService::_inventoryItemsResponse(const HttpAnswer& answer)
{
    if (answer.failed())
        return failed(kNetworkError);
    const Decoded d = decode(answer);
    if (answer.status == 200) {
        if (!d.object)
            return failed(kNetworkError);
        // The whole answer object becomes the data, not just its "data" member, so whatever stands
        // beside the rows reaches the caller too.
        return ApiResponse { true, QStringLiteral("Inventory items fetched successfully"),
            QJsonValue(*d.object), std::nullopt, false };
    }
    // An error status with an unreadable body gives an empty object here, so the fixed texts below
    // apply instead of the network message.
    const QJsonObject body = d.object.value_or(QJsonObject());
    if (answer.status == 401) {
        const QString fallback = QStringLiteral("Authentication failed");
        // The mere presence of "errors" decides. If it holds an object rather than text, the
        // result is "Authentication failed", even when "message" has a text.
        if (body.contains(QLatin1String("errors")))
            return failed(textAt(body, "errors").value_or(fallback));
        return failed(textAt(body, "message").value_or(fallback));
    }
    return failed(
        textAt(body, "message").value_or(QStringLiteral("Failed to fetch inventory items")));
}

namespace {
// Featured and popular items: the answer's "data" whatever the status.
QCoro::Task<ApiResponse> dashboardItems(const ApiService& api, QString path, QString tag)
{
    // The service is held by reference across the wait, but nothing after the wait uses it.
    ApiRequest r;
    r.path = std::move(path);
    r.headers = HeaderForm::Report;
    r.tag = std::move(tag);
    const HttpAnswer answer = co_await api.send(std::move(r));
    const Decoded d = decode(answer);
    if (!d.object)
        co_return failed(kNetworkError);
    ApiResponse response;
    // Success depends on the status alone, while "data" is copied below for any status. A refusal
    // can therefore carry data, and callers must look at success first.
    response.success = answer.status == 200;
    response.message = response.success ? QStringLiteral("Success")
                                        : textAt(*d.object, "message").value_or(QString());
    if (d.object->contains(QLatin1String("data")))
        response.data = d.object->value(QLatin1String("data"));
    co_return response;
}
} // namespace

QCoro::Task<ApiResponse> ApiService::fetchFeaturedItems() const
{
    co_return co_await dashboardItems(*this, QStringLiteral("/admin/dashboard/featured-items"),
        QStringLiteral("[fetchFeaturedItems]"));
}

QCoro::Task<ApiResponse> ApiService::fetchPopularItems() const
{
    co_return co_await dashboardItems(*this, QStringLiteral("/admin/dashboard/popular-items"),
        QStringLiteral("[fetchPopularItems]"));
}

// Returns the kitchens, or a failure with a message worded for the user. A body that is not a JSON
// object is turned down before the status is looked at.
QCoro::Task<ApiResponse> ApiService::getKitchens() const
{
    ApiRequest r;
    r.path = QStringLiteral("/pos/kitchens");
    r.query = { { QStringLiteral("status"), QStringLiteral("5") } };
    r.tag = QStringLiteral("[getKitchens]");
    const HttpAnswer answer = co_await send(std::move(r));
    const Decoded d = decode(answer);
    // Only the first 300 characters of the body are logged, which keeps a long list from filling
    // the console.
    if (!answer.failed())
        qInfo().noquote() << kTag + QStringLiteral("[getKitchens] ") + bodyText(answer).left(300);
    if (!d.object)
        co_return failed(_getUserFriendlyErrorMessage(d.error));
    qInfo().noquote() << kTag + QStringLiteral("[getKitchens] keys: ")
            + d.object->keys().join(QStringLiteral(", "));
    if (answer.status == 200) {
        // A 200 answer without a "data" key hands over the whole object instead. A "data" that is
        // null is passed on as null, because only a missing key reads as undefined.
        const QJsonValue data = d.object->value(QLatin1String("data"));
        co_return ApiResponse { true, QStringLiteral("Kitchens fetched successfully"),
            data.isUndefined() ? QJsonValue(*d.object) : data, std::nullopt, false };
    }
    // Three cases: a missing or null message gives the fixed text, a text is shown as it is, and
    // any other kind, such as an object, is reported through the friendly wording.
    const QJsonValue message = d.object->value(QLatin1String("message"));
    if (message.isUndefined() || message.isNull())
        co_return failed(QStringLiteral("Failed to fetch kitchens"));
    co_return failed(message.isString() ? message.toString()
                                        : _getUserFriendlyErrorMessage(RequestError::other(
                                            QStringLiteral("\"message\" is not text"))));
}
