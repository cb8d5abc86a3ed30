/*
 * Serves the stock receiving screens with a paged issue list filtered by status, one issue's
 * detail, the receipt of an issue and its PDF. List loads take a load from m_pages and run through
 * fetchPage, which drops an answer once a newer load has been made, so only the current load
 * settles the list and the busy flag. Actions that nobody awaits go through fetchDetached, which
 * passes an escaping exception to m_uncaught. The controller may be destroyed while a request is
 * out, so its members are used after a wait only when the QPointer taken beforehand still holds.
 */
#include "StockIssuesController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "JsonKinds.h"
#include "ServiceRegistry.h"
#include "StockReceivingFormat.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QColor>
#include <QCoreApplication>
#include <QJsonArray>
#include <QTimer>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {
const QString kOffline
    = QStringLiteral("Internet connection required. Please check your network and try again.");

} // namespace

namespace StockReceivingErrors {
// The zero timer runs the lambda after the present call has returned to the event loop, so the
// throw does not unwind through the coroutine that reports it. The text is captured by value
// because the caller's string is gone by then. Only the text survives: the error arrives as a
// std::runtime_error whatever its first type was.
void throwOnEventLoop(const QString& error)
{
    QTimer::singleShot(0, QCoreApplication::instance(),
        [error] { throw std::runtime_error(error.toStdString()); });
}

QString currentText()
{
    // A bare throw needs an exception in flight, so this may be called only from within a catch
    // block; elsewhere it ends the process.
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}

StockIssuesController::StockIssuesController(
    ApiService* api, ChallanFiles::PdfOpener opener, QObject* parent)
    : QObject(parent)
    , m_api(api ? api : registry().find<ApiService>())
    , m_opener(std::move(opener))
    , m_uncaught(&StockReceivingErrors::throwOnEventLoop)
{
}

void StockIssuesController::onInit()
{
    fetchDetached(m_pages.again());
}

QString StockIssuesController::_friendlyErrorMessage(const QString& message)
{
    // The signs below are in lower case and match anywhere in the lowered text, so "Connection
    // refused" becomes the offline notice. A message without a sign is returned with its own
    // capitals.
    const QString lower = message.toLower();
    for (const char* sign : { "socketexception", "connection", "host lookup", "network", "timeout",
             "timed out", "clientexception" }) {
        if (lower.contains(QLatin1String(sign)))
            return kOffline;
    }
    return message;
}

void StockIssuesController::error(const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message, kNoticeMs);
}

void StockIssuesController::setLoading(bool value)
{
    // A load that replaces one still running finds the flag already true, so the screens get no
    // second signal.
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void StockIssuesController::setDownloading(qint64 id)
{
    // An id of 0 stands for no download.
    if (m_downloadingDcId == id)
        return;
    m_downloadingDcId = id;
    emit downloadingDcIdChanged();
}

QCoro::Task<> StockIssuesController::fetchDetached(std::optional<PageLoads::Load> load)
{
    QPointer<StockIssuesController> self(this);
    // The handler is copied before the wait, so the catch block touches no member and still works
    // when the controller is gone.
    const UncaughtErrors uncaught = m_uncaught;
    // An exception inside fetchPage comes out at the co_await, so the wait has to stay within the
    // try.
    try {
        auto task = fetchPage(load);
        co_await std::move(task);
    } catch (...) {
        uncaught(StockReceivingErrors::currentText());
    }
}

StockIssuesController::IssuePage StockIssuesController::readIssuePage(const QVariantMap& answer)
{
    // The answer nests two values named "data": the outer one is the page, the inner one its rows.
    // {"data": {"data": [...], "last_page": 3}} gives the rows and lastPage 3.
    const QJsonValue data = QJsonValue::fromVariant(answer.value(QStringLiteral("data")));
    if (!data.isObject())
        JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
    const QJsonObject paged = data.toObject();
    IssuePage page;
    page.rows = JsonKinds::readableListWith(paged, QStringLiteral("data"), QStringLiteral("[StockIssues]"),
        [](const QJsonObject& row) { return StockIssue::fromJson(row); });
    const QJsonValue last = paged.value(QStringLiteral("last_page"));
    if (!JsonKinds::isNull(last) && !last.isDouble())
        JsonKinds::fail(QStringLiteral("last_page"), QStringLiteral("a number"), last);
    // Held within an int: a page count beyond it must not overflow the conversion.
    page.lastPage = JsonKinds::isNull(last) ? 1 : VariantRead::clampedInt(last.toDouble());
    return page;
}

// Unlike fetchDetached, this lets a failure through to whoever awaits it.
QCoro::Task<> StockIssuesController::fetchIssues(bool reset)
{
    auto task = fetchPage(reset ? m_pages.reset() : m_pages.again());
    co_await std::move(task);
}

QCoro::Task<> StockIssuesController::fetchPage(std::optional<PageLoads::Load> load)
{
    QPointer<StockIssuesController> self(this);
    // Without a load nothing is changed or signalled.
    if (!load)
        co_return;
    // A reset empties the list before the request, so rows of the former status do not stand under
    // the new one. If the load then fails, the list stays empty; a failed load without reset keeps
    // its rows.
    if (load->reset) {
        m_issues.clear();
        emit issuesChanged();
    }
    emit pagesChanged();
    setLoading(true);
    if (!m_api) {
        // The load and the busy flag are settled before the throw, or the screens would go on
        // showing a load that never ends.
        m_pages.finish(*load, false);
        emit pagesChanged();
        setLoading(false);
        throw std::runtime_error("ApiService is not registered");
    }
    auto task = m_api->getStockIssues(StoreInfoManager::deviceId(), load->page, m_selectedStatus);
    const QVariantMap answer = co_await std::move(task);
    // A newer load owns the list and the busy flag now.
    if (!self || !m_pages.isCurrent(*load))
        co_return;
    // A refusal ends in a notice and is not thrown. An answer without "success" counts as refused.
    if (!answer.value(QStringLiteral("success")).toBool()) {
        m_pages.finish(*load, false);
        emit pagesChanged();
        error(_friendlyErrorMessage(StockReceivingFormat::messageOr(answer, QStringLiteral("Failed to load stock issues"))));
        setLoading(false);
        co_return;
    }
    try {
        // The whole page is read before the list is touched, so an unreadable answer leaves the
        // rows as they were and is finished as failed below.
        const IssuePage read = readIssuePage(answer);
        m_pages.finish(*load, true);
        // Page 1 replaces the rows, so loading it again does not repeat them; later pages are
        // added at the end.
        if (load->page == 1)
            m_issues = read.rows;
        else
            m_issues += read.rows;
        m_lastPage = read.lastPage;
        // On page 2 of 3 there is more, on page 3 of 3 there is not. hasMore has no signal of its
        // own, so it must be set before pagesChanged.
        m_hasMore = m_pages.page() < m_lastPage;
        emit issuesChanged();
        emit pagesChanged();
    } catch (...) {
        m_pages.finish(*load, false);
        emit pagesChanged();
        setLoading(false);
        throw;
    }
    setLoading(false);
}

void StockIssuesController::setStatus(const QString& status)
{
    // Choosing the same status again still reloads from page 1; only the signal is left out. The
    // status is stored first because fetchPage reads it when it makes the request.
    if (m_selectedStatus != status) {
        m_selectedStatus = status;
        emit selectedStatusChanged();
    }
    fetchDetached(m_pages.reset());
}

void StockIssuesController::refresh()
{
    fetchDetached(m_pages.reset());
}

void StockIssuesController::loadMore()
{
    // A "Load more" while a load is out would drop the page being loaded.
    fetchDetached(m_pages.more());
}

QCoro::Task<> StockIssuesController::loadDetail(qint64 id)
{
    QPointer<StockIssuesController> self(this);
    m_isLoadingDetail = true;
    emit isLoadingDetailChanged();
    // The former issue is dropped before the request, so a failed load leaves none selected.
    m_selectedIssue.reset();
    if (!m_api) {
        m_isLoadingDetail = false;
        emit isLoadingDetailChanged();
        co_return;
    }
    auto task = m_api->getStockIssueDetail(id);
    const QVariantMap answer = co_await std::move(task);
    if (!self)
        co_return;
    // A refusal is shown as a notice, while unreadable data is thrown to the awaiting caller once
    // the busy flag is down.
    try {
        if (answer.value(QStringLiteral("success")).toBool()) {
            const QJsonValue data = QJsonValue::fromVariant(answer.value(QStringLiteral("data")));
            if (!data.isObject())
                JsonKinds::fail(QStringLiteral("data"), QStringLiteral("a map"), data);
            m_selectedIssue = StockIssue::fromJson(data.toObject());
        } else {
            error(_friendlyErrorMessage(StockReceivingFormat::messageOr(answer, QStringLiteral("Failed to load details"))));
        }
    } catch (...) {
        m_isLoadingDetail = false;
        emit isLoadingDetailChanged();
        throw;
    }
    m_isLoadingDetail = false;
    emit isLoadingDetailChanged();
}

// Gives false without a notice when there is no client. The payload is taken by value because the
// coroutine outlives the caller's arguments.
QCoro::Task<bool> StockIssuesController::receiveIssue(qint64 id, QVariantMap payload)
{
    QPointer<StockIssuesController> self(this);
    if (!m_api)
        co_return false;
    m_isReceiving = true;
    emit isReceivingChanged();
    auto task = m_api->receiveStockIssue(id, payload);
    const QVariantMap answer = co_await std::move(task);
    // The outcome is shown before the check on self, so the user learns of it even after leaving
    // the screen. This works because error is static and the snackbar is not owned by the
    // controller.
    const bool accepted = answer.value(QStringLiteral("success")).toBool();
    if (accepted)
        AppSnackbar::instance().showTinted(QStringLiteral("success"), QStringLiteral("Success"),
            QStringLiteral("Stock received successfully"), QColor(0xC8, 0xE6, 0xC9), kNoticeMs);
    else
        error(_friendlyErrorMessage(StockReceivingFormat::messageOr(answer, QStringLiteral("Failed to receive stock"))));
    if (!self)
        co_return accepted;
    // The reload is not awaited: the caller gets its result and the receiving flag falls while the
    // list may still be loading.
    if (accepted)
        fetchDetached(m_pages.reset());
    m_isReceiving = false;
    emit isReceivingChanged();
    co_return accepted;
}

// QML numbers are doubles, which hold whole ids exactly up to 2^53.
void StockIssuesController::viewDc(double id, const QString& dcNumber)
{
    downloadDc(qint64(id), dcNumber);
}

QCoro::Task<> StockIssuesController::downloadDc(qint64 id, QString dcNumber)
{
    QPointer<StockIssuesController> self(this);
    // A repeated request for the challan already being downloaded is ignored.
    if (m_downloadingDcId == id || !m_api)
        co_return;
    setDownloading(id);
    auto task = m_api->downloadStockIssueDc(id);
    const std::optional<QByteArray> bytes = co_await std::move(task);
    if (!self)
        co_return;
    if (!bytes || bytes->isEmpty()) {
        error(kOffline);
        setDownloading(0);
        co_return;
    }
    try {
        // A returned text is the reason the file was not opened; number 17 is saved as
        // "DC-17.pdf".
        const std::optional<QString> refused = ChallanFiles::saveAndOpen(
            QStringLiteral("DC-") + dcNumber + QStringLiteral(".pdf"), *bytes, m_opener);
        if (refused)
            error(QStringLiteral("Could not open PDF: ") + *refused);
    } catch (const std::exception& e) {
        // The prefix holds none of the offline signs, so only the exception's own text can turn
        // this into the offline notice.
        error(_friendlyErrorMessage(
            QStringLiteral("Could not load Delivery Challan: ") + QString::fromUtf8(e.what())));
    }
    setDownloading(0);
}

// Built anew on each read. The reference falls back from the reference number to the challan
// number, then to empty, and hasDc tells a missing challan number from an empty one.
QVariantList StockIssuesController::issueCards() const
{
    QVariantList cards;
    for (const StockIssue& issue : m_issues) {
        const auto badge = StockReceivingFormat::issueBadge(issue.status);
        cards << QVariantMap { { QStringLiteral("id"), double(issue.id) },
            { QStringLiteral("badge"), badge.label }, { QStringLiteral("tone"), badge.tone },
            { QStringLiteral("hasDiscrepancy"), issue.hasDiscrepancy },
            { QStringLiteral("reference"), issue.referenceNumber.value_or(issue.dcNumber.value_or(QString())) },
            { QStringLiteral("route"), issue.fromName() + QStringLiteral("  \u2192  ") + issue.toName() },
            { QStringLiteral("date"), StockReceivingFormat::date(issue.date(), true) },
            { QStringLiteral("canReceive"), issue.canReceive() },
            { QStringLiteral("dcNumber"), issue.dcNumber.value_or(QString()) },
            { QStringLiteral("hasDc"), issue.dcNumber.has_value() } };
    }
    return cards;
}
