/*
 * Loads the customer list, searches and pages it, and runs the delete, edit and tag actions on its
 * rows. A load fills m_all; the search copies the matching rows into m_filtered, and the page
 * methods cut their slice from that. m_keys runs parallel to m_all and m_matches holds positions
 * in it, so both must be rebuilt when rows are added, removed or moved. The network calls are
 * coroutines that check after an await whether the controller still exists. Offline, the rows come
 * from the local cache and the queue of waiting customers.
 */
#include "UserListController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "CustomerBoxes.h"
#include "CustomerTagsController.h"
#include "DatabaseService.h"
#include "ServiceRegistry.h"
#include "WalkInFilter.h"

#include <QDebug>

#include <algorithm>
#include <numeric>
#include <exception>
#include <stdexcept>

namespace {
const QString kUserListTag = QStringLiteral("[UserListController] ");

}

UserListController::UserListController(ApiService* api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

UserListController::~UserListController()
{
    qInfo().noquote() << kUserListTag + QStringLiteral("closed");
}

void UserListController::setLoading(bool loading)
{
    // The signal goes out on a real change only, so setting the same state twice does not wake the
    // bindings.
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit isLoadingChanged();
}

void UserListController::setError(const QString& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorMessageChanged();
}

void UserListController::showError(const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message, kSnackbarMs);
}

// Every load shows the whole list from page 1; the search applies again at
// its next change.
void UserListController::setRows(QList<UserList> rows)
{
    m_all = std::move(rows);
    m_filtered = m_all;
    // Must follow the assignment of m_all, as it builds the search keys and positions from the new
    // rows.
    indexRows();
    m_page = 1;
    updatePagination();
}

QCoro::Task<> UserListController::fetchUsersList()
{
    // The controller can be destroyed while a call is awaited. This pointer then turns null, and
    // the coroutine must end without touching a member.
    QPointer<UserListController> self(this);
    setLoading(true);
    setError(QString());
    const bool online = co_await checkNetworkBeforeApiCall(QStringLiteral("Customers"));
    if (!self)
        co_return;
    if (!online) {
        setLoading(false);
        // Customers created offline are in their own queue and not in the cache, so both are read;
        // the waiting ones come last, as in an online load.
        QList<UserList> rows = rowsOfCache() + rowsOfPending();
        if (rows.isEmpty()) {
            // Having no connection is an error only when there is nothing at all to show.
            setError(QStringLiteral("No internet connection. Connect to load customers."));
            co_return;
        }
        qInfo().noquote() << kUserListTag + QStringLiteral("Offline: %1 customers").arg(rows.size());
        setRows(std::move(rows));
        co_return;
    }
    ApiResponse answer;
    if (m_api) {
        auto asking = m_api->fetchUsersList();
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    if (!answer.success || !answer.data) {
        // The rows of an earlier load stay in place on a failure, as setRows is not reached.
        setError(answer.message.isEmpty() ? QStringLiteral("Failed to fetch users") : answer.message);
        setLoading(false);
        co_return;
    }
    // The back office answers a bare list or {"customers": [...]}.
    QJsonValue data = *answer.data;
    if (data.isObject() && data.toObject().value(QLatin1String("customers")).isArray())
        data = data.toObject().value(QLatin1String("customers"));
    if (!data.isArray()) {
        setError(QStringLiteral("An error occurred while fetching users"));
        setLoading(false);
        co_return;
    }
    const QJsonArray raw = data.toArray();
    QList<UserList> rows;
    rows.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // The reason for an element that is no object; fromJson replaces it with its own when a
        // value in the record is of the wrong kind.
        QString why = QStringLiteral("not an object");
        std::optional<UserList> row;
        if (raw[i].isObject())
            row = UserList::fromJson(raw[i].toObject(), &why);
        if (!row) {
            qWarning().noquote() << kUserListTag + QStringLiteral("Customer %1 skipped: ").arg(i) + why;
            // One unreadable record costs its own row, not the whole list.
            continue;
        }
        rows.append(std::move(*row));
    }
    const QList<UserList> pending = rowsOfPending();
    qInfo().noquote() << kUserListTag
            + QStringLiteral("Loaded %1 customers and %2 waiting").arg(rows.size()).arg(pending.size());
    setRows(rows + pending);
    // The raw records are stored, not the rows, so they keep fields UserList does not read.
    // Waiting customers stay out, or they would be listed twice offline.
    saveToCache(raw);
    setLoading(false);
}

QList<UserList> UserListController::rowsOfCache()
{
    const std::optional<QVariantList> cached
        = CustomerBoxes::cached(kUserListTag + QStringLiteral("Cache unreadable: "));
    QList<UserList> out;
    for (const QVariant& record : cached.value_or(QVariantList())) {
        // Cached records pass the same strict reader as fresh ones, and those it rejects are left
        // out without a log line.
        if (auto row = UserList::fromJson(QJsonObject::fromVariantMap(record.toMap())))
            out.append(std::move(*row));
    }
    return out;
}

QList<UserList> UserListController::rowsOfPending()
{
    const std::optional<QVariantList> entries
        = CustomerBoxes::pending(kUserListTag + QStringLiteral("Waiting customers unreadable: "));
    QList<UserList> out;
    for (const QVariant& entry : entries.value_or(QVariantList()))
        out.append(UserList::fromPendingEntry(entry.toMap()));
    return out;
}

// The cache the register also reads: walk-in and default records never go in.
void UserListController::saveToCache(const QJsonArray& raw)
{
    DatabaseService* database = CustomerBoxes::store();
    if (!database)
        return;
    QVariantList records;
    for (const QJsonValue& element : raw) {
        // Gives up the whole write rather than storing part of an answer, so the earlier cache
        // stays as it was.
        if (!element.isObject()) {
            qWarning().noquote() << kUserListTag + QStringLiteral("Cache not written: a customer is not an object");
            return;
        }
        if (!WalkInFilter::isWalkInRecord(element.toObject()))
            records.append(element.toObject().toVariantMap());
    }
    if (const BoxStatus saved = database->saveCustomers(records); !saved)
        qWarning().noquote() << kUserListTag + QStringLiteral("Cache not written: ") + saved.error;
}

// A deleted customer must not stay on offer offline until the next load.
void UserListController::dropFromCache(qint64 id)
{
    const std::optional<QVariantList> cached
        = CustomerBoxes::cached(kUserListTag + QStringLiteral("Cache unreadable: "));
    if (!cached)
        return;
    QVariantList kept;
    for (const QVariant& record : *cached) {
        if (record.toMap().value(QStringLiteral("id")).toLongLong() != id)
            kept.append(record);
    }
    // Nothing was removed, so the write is spared.
    if (kept.size() == cached->size())
        return;
    if (const BoxStatus saved = CustomerBoxes::store()->saveCustomers(kept); !saved)
        qWarning().noquote() << kUserListTag + QStringLiteral("Cache not written: ") + saved.error;
}

void UserListController::filterUsers(const QString& text)
{
    const bool changed = m_query != text;
    m_query = text;
    m_page = 1;
    // The same text again does not refilter but still goes back to page 1. On a change,
    // applyFilter sends pageChanged through updatePagination.
    if (changed) {
        emit searchQueryChanged();
        applyFilter();
    } else {
        emit pageChanged();
    }
}

void UserListController::indexRows()
{
    m_keys.clear();
    m_keys.reserve(m_all.size());
    // Names and e-mails are lowered once here, not for each row at every keystroke. Phones get no
    // key, as applyFilter searches them as they are.
    for (const UserList& row : std::as_const(m_all))
        m_keys.append({ row.name.toLower(), row.email ? row.email->toLower() : QString() });
    matchAllRows();
}

// Every row shows, as for an empty search.
void UserListController::matchAllRows()
{
    // Positions count from 0, so three rows give 0, 1, 2. m_matches and m_matchedQuery must change
    // together, since applyFilter trusts that one is the result of the other.
    m_matches.resize(m_all.size());
    std::iota(m_matches.begin(), m_matches.end(), qsizetype(0));
    m_matchedQuery = QLatin1String("");
}

// Every keystroke refilters; a search that extends the last one looks only
// at the rows that one matched.
void UserListController::applyFilter()
{
    // Keys of another length than m_all would make the positions below point at wrong or absent
    // keys.
    if (m_keys.size() != m_all.size())
        indexRows();
    if (m_query.isEmpty()) {
        m_filtered = m_all;
        matchAllRows();
        updatePagination();
        return;
    }
    const QString q = m_query.toLower();
    const auto matches = [this, &q](qsizetype i) {
        const SearchKey& key = m_keys[i];
        return key.name.contains(q) || key.email.contains(q) || m_all[i].phone.contains(q);
    };
    QList<qsizetype> found;
    // A text that contains q also contains each part of q, so rows the last search rejected cannot
    // match now. Going from "an" to "ann" looks at the earlier matches only; going back to "an",
    // or on to "bo", looks at every row again.
    if (!m_matchedQuery.isNull() && q.contains(m_matchedQuery)) {
        for (const qsizetype i : std::as_const(m_matches)) {
            if (matches(i))
                found.append(i);
        }
    } else {
        for (qsizetype i = 0; i < m_all.size(); ++i) {
            if (matches(i))
                found.append(i);
        }
    }
    m_filtered.clear();
    m_filtered.reserve(found.size());
    for (const qsizetype i : std::as_const(found))
        m_filtered.append(m_all[i]);
    // Kept for the next search to narrow down; found is not used after this.
    m_matches = std::move(found);
    m_matchedQuery = q;
    updatePagination();
}

// Rounds the page count up: 21 rows at 10 a page give (21 + 9) / 10 = 3 pages. An empty list still
// counts as one page, so the page number never falls below 1. The signal is sent even when the
// number stays the same, because the rows behind it may have changed.
void UserListController::updatePagination()
{
    const int total = int(m_filtered.size());
    m_totalPages = std::max(1, (total + m_rowsPerPage - 1) / m_rowsPerPage);
    // A narrower search or a deletion can leave the current page beyond the end.
    if (m_page > m_totalPages)
        m_page = m_totalPages;
    emit pageChanged();
}

// Page 3 at 10 a page starts at position 20; with 25 rows, min(10, 5) gives the last five. A start
// beyond the list gives no rows.
QList<UserList> UserListController::getPaginatedUsers() const
{
    const qsizetype start = qsizetype(m_page - 1) * m_rowsPerPage;
    if (start >= m_filtered.size())
        return {};
    return m_filtered.mid(start, std::min<qsizetype>(m_rowsPerPage, m_filtered.size() - start));
}

int UserListController::getStartIndex() const
{
    // Counts from 0, while getEndIndex is one past the last row shown: page 3 of 25 rows at 10 a
    // page gives 20 and 25, and an empty list gives 0 and 0.
    return m_filtered.isEmpty() ? 0 : (m_page - 1) * m_rowsPerPage;
}

int UserListController::getEndIndex() const
{
    return std::min(getStartIndex() + m_rowsPerPage, int(m_filtered.size()));
}

// Gives at most five neighbouring page numbers, with the current page in the middle where there is
// room. Of 10 pages, page 5 gives 3 to 7, page 9 gives the last five, 6 to 10, and page 2 gives 1
// to 5. With five pages or fewer all of them are listed.
QList<int> UserListController::pageNumbers() const
{
    const int t = m_totalPages;
    const int c = m_page;
    QList<int> out;
    for (int i = 0; i < std::min(t, 5); ++i) {
        if (t > 5 && c > 3 && c < t - 2)
            out.append(c - 2 + i);
        else if (t > 5 && c > 3)
            out.append(t - 4 + i);
        else
            out.append(i + 1);
    }
    return out;
}

QVariantList UserListController::pageRows() const
{
    QVariantList out;
    for (const UserList& row : getPaginatedUsers())
        out.append(row.toRowMap());
    return out;
}

QVariantList UserListController::pageButtons() const
{
    QVariantList out;
    for (const int page : pageNumbers())
        out.append(page);
    return out;
}

void UserListController::goToNextPage()
{
    if (m_page < m_totalPages) {
        ++m_page;
        emit pageChanged();
    }
}

void UserListController::goToPreviousPage()
{
    if (m_page > 1) {
        --m_page;
        emit pageChanged();
    }
}

void UserListController::goToPage(int page)
{
    // A page out of range is ignored rather than moved to the nearest one, and the current page
    // sends no signal.
    if (page >= 1 && page <= m_totalPages && page != m_page) {
        m_page = page;
        emit pageChanged();
    }
}

void UserListController::updateRowsPerPage(int rows)
{
    // updatePagination divides by this number, so 0 must not get in.
    if (rows < 1)
        return;
    m_rowsPerPage = rows;
    m_page = 1;
    updatePagination();
}

// Asks the back office first and changes the lists and the cache only after it agreed, so a
// refused delete leaves the row in place. A refusal and an exception show different messages, and
// both reach the final setLoading(false).
QCoro::Task<> UserListController::deleteCustomer(qint64 id)
{
    qInfo().noquote() << kUserListTag + QStringLiteral("Deleting customer %1").arg(id);
    QPointer<UserListController> self(this);
    setLoading(true);
    try {
        // Without the back office to ask, the delete cannot even start.
        if (!m_api)
            throw std::runtime_error("no back office to ask");
        auto asking = m_api->deleteCustomer(id);
        const ApiResponse answer = co_await std::move(asking);
        if (!self)
            co_return;
        qInfo().noquote() << kUserListTag
                + QStringLiteral("Delete %1: %2").arg(answer.success ? "done" : "refused", answer.message);
        if (answer.success) {
            const auto sameId = [id](const UserList& row) { return row.id == id; };
            // Taken out of both lists, so the rows of a current search stay shown without
            // searching again.
            m_all.removeIf(sameId);
            m_filtered.removeIf(sameId);
            // Positions after the removed row have shifted, so keys and matches are rebuilt. This
            // also makes the next search start from all rows.
            indexRows();
            updatePagination();
            if (getPaginatedUsers().isEmpty() && m_page > 1) {
                --m_page;
                emit pageChanged();
            }
            dropFromCache(id);
            AppSnackbar::instance().showTitled(QStringLiteral("success"), QStringLiteral("Success"),
                QStringLiteral("Customer deleted successfully"), kSnackbarMs);
        } else {
            showError(QStringLiteral("Failed to delete customer"));
        }
    } catch (const std::exception& e) {
        // The exception can come out of the await, when the controller may already be gone.
        if (!self)
            co_return;
        qWarning().noquote() << kUserListTag
                + QStringLiteral("Delete %1 failed: ").arg(id) + QString::fromUtf8(e.what());
        showError(QStringLiteral("An error occurred while deleting customer"));
    }
    setLoading(false);
}

// Asks for the full record and passes it on with editRequested. Without a usable answer it falls
// back to the cached record, so a customer can be opened for editing while the back office is out
// of reach.
QCoro::Task<> UserListController::fetchAndEditCustomer(qint64 id)
{
    qInfo().noquote() << kUserListTag + QStringLiteral("Editing customer %1").arg(id);
    QPointer<UserListController> self(this);
    ApiResponse answer;
    if (m_api) {
        auto asking = m_api->fetchCustomerDetails(id);
        answer = co_await std::move(asking);
        if (!self)
            co_return;
    }
    if (answer.success && answer.data && answer.data->isObject()) {
        emit editRequested(answer.data->toObject().toVariantMap());
        co_return;
    }
    qWarning().noquote() << kUserListTag + QStringLiteral("No details for %1: ").arg(id) + answer.message;
    openEditWithCachedCustomerOrError(id);
}

void UserListController::openEditWithCachedCustomerOrError(qint64 id)
{
    if (const std::optional<QVariantList> cached
        = CustomerBoxes::cached(kUserListTag + QStringLiteral("Cache unreadable: "))) {
        for (const QVariant& record : *cached) {
            const QVariantMap map = record.toMap();
            if (map.value(QStringLiteral("id")).toLongLong() == id) {
                // Passes on the whole stored record, not a table row, so the receiver gets a map
                // of the record as in the online case.
                emit editRequested(map);
                return;
            }
        }
    }
    showError(QStringLiteral("Failed to fetch customer details"));
}

void UserListController::updateTags(qint64 id, const QList<CustomerTag>& tags)
{
    for (UserList& row : m_all) {
        if (row.id == id) {
            // m_filtered holds copies of the rows, so the change shows only after applyFilter
            // copies them again. Tags are not part of the search keys, which therefore stay valid.
            // An unknown id changes nothing.
            row = row.copyWithTags(tags);
            applyFilter();
            return;
        }
    }
}

CustomerTagsController* UserListController::openTags(qint64 id)
{
    // Both stay empty when the id is not in the list; the dialog is created all the same.
    QList<CustomerTag> current;
    QString name;
    for (const UserList& row : std::as_const(m_all)) {
        if (row.id == id) {
            current = row.tags;
            name = row.name;
            break;
        }
    }
    // Parented, so the QML engine never collects it while the dialog shows it.
    auto* dialog = new CustomerTagsController(m_api, id, name, current, this);
    // With this controller as the context object, the connection ends with either side, so the
    // lambda cannot run on a destroyed controller.
    connect(dialog, &CustomerTagsController::saved, this,
        [this, id](const QList<CustomerTag>& tags) { updateTags(id, tags); });
    return dialog;
}

void UserListController::closeTags(CustomerTagsController* dialog)
{
    // Accepts only dialogs that openTags of this controller created as its children; null and
    // foreign ones are ignored.
    if (!dialog || dialog->parent() != this)
        return;
    dialog->dismiss();
    // Deletion waits for the event loop, so a handler of the dialog that is still running can
    // finish first.
    dialog->deleteLater();
}
