/*
 * Loads incoming transfers page by page for one status and carries out the receipt, rejection and
 * challan download of single transfers. List loads run through fetchPage, where m_pages hands out
 * the load and later tells whether it is still the current one. Receipt and rejection share
 * submit, which starts a fresh load once the server accepts. Work started from QML runs detached,
 * so fetchDetached catches what escapes a list load and passes it to m_uncaught. Code after an
 * await checks that the controller still exists before touching its members.
 */
#include "IncomingTransfersController.h"

#include "ApiService.h"
#include "AppSnackbar.h"
#include "JsonKinds.h"
#include "ServiceRegistry.h"
#include "StockReceivingFormat.h"
#include "VariantRead.h"

#include <QColor>
#include <QJsonArray>

#include <cmath>
#include <stdexcept>

namespace {
const QString kListTag = QStringLiteral("[IncomingTransfers]");

void transferError(const QString& message)
{
    AppSnackbar::instance().showTitled(QStringLiteral("error"), QStringLiteral("Error"), message,
        IncomingTransfersController::kNoticeMs);
}
} // namespace

// Without a given service the registry is asked once, here. The result may be null, so methods
// that send requests test m_api first.
IncomingTransfersController::IncomingTransfersController(
    ApiService* api, ChallanFiles::PdfOpener opener, QObject* parent)
    : QObject(parent)
    , m_api(api ? api : registry().find<ApiService>())
    , m_opener(std::move(opener))
    , m_uncaught(&StockReceivingErrors::throwOnEventLoop)
{
}

void IncomingTransfersController::onInit()
{
    fetchDetached(m_pages.again());
}

void IncomingTransfersController::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void IncomingTransfersController::setSubmitting(bool value)
{
    if (m_isSubmitting == value)
        return;
    m_isSubmitting = value;
    emit isSubmittingChanged();
}

void IncomingTransfersController::setDownloading(qint64 id)
{
    if (m_downloadingDcId == id)
        return;
    m_downloadingDcId = id;
    emit downloadingDcIdChanged();
}

// Runs a load nobody awaits. An exception would otherwise end unseen in the dropped task, so it is
// turned into text for the handler.
QCoro::Task<> IncomingTransfersController::fetchDetached(std::optional<PageLoads::Load> load)
{
    // Copied into the coroutine because the controller may be destroyed during the await, and the
    // catch block must not reach for a member then.
    const UncaughtErrors uncaught = m_uncaught;
    try {
        auto task = fetchPage(load);
        co_await std::move(task);
    } catch (...) {
        uncaught(StockReceivingErrors::currentText());
    }
}

IncomingTransfersController::TransferPage IncomingTransfersController::readTransferPage(
    const QVariantMap& answer)
{
    const QJsonValue data = QJsonValue::fromVariant(answer.value(QStringLiteral("data")));
    TransferPage page;
    const auto read = [](const QJsonObject& row) { return IncomingTransfer::fromJson(row); };
    // Two answer shapes are read. A page object carries its rows under its own "data" beside
    // "last_page"; a bare array is the whole list and therefore page 1 of 1.
    if (data.isObject()) {
        const QJsonObject paged = data.toObject();
        page.rows = JsonKinds::readableListWith(paged, QStringLiteral("data"), kListTag, read);
        const QJsonValue last = paged.value(QStringLiteral("last_page"));
        if (!JsonKinds::isNull(last) && !last.isDouble())
            JsonKinds::fail(QStringLiteral("last_page"), QStringLiteral("a number"), last);
        // Held within an int: a page count beyond it must not overflow the conversion.
        page.lastPage = JsonKinds::isNull(last) ? 1 : VariantRead::clampedInt(last.toDouble());
    } else if (data.isArray()) {
        // The array is wrapped in an object so that both shapes pass through the same row reader.
        page.rows = JsonKinds::readableListWith(
            QJsonObject { { QStringLiteral("data"), data } }, QStringLiteral("data"), kListTag, read);
        page.lastPage = 1;
    }
    return page;
}

// Unlike fetchDetached, this lets a failure reach the awaiting caller.
QCoro::Task<> IncomingTransfersController::fetchTransfers(bool reset)
{
    auto task = fetchPage(reset ? m_pages.reset() : m_pages.again());
    co_await std::move(task);
}

QCoro::Task<> IncomingTransfersController::fetchPage(std::optional<PageLoads::Load> load)
{
    QPointer<IncomingTransfersController> self(this);
    // No load means there is nothing to start, and the state stays untouched.
    if (!load)
        co_return;
    // Old rows go before the request is sent, so rows of the previous status are not shown while
    // the new ones load.
    if (load->reset) {
        m_transfers.clear();
        emit transfersChanged();
    }
    emit pagesChanged();
    setLoading(true);
    if (!m_api) {
        // The load is closed and the busy flag dropped before throwing, since nothing after the
        // throw would do it.
        m_pages.finish(*load, false);
        emit pagesChanged();
        setLoading(false);
        throw std::runtime_error("ApiService is not registered");
    }
    auto task = m_api->getIncomingTransfers(load->page, m_selectedStatus);
    const QVariantMap answer = co_await std::move(task);
    // A newer load owns the list and the busy flag now.
    if (!self || !m_pages.isCurrent(*load))
        co_return;
    if (!answer.value(QStringLiteral("success")).toBool()) {
        m_pages.finish(*load, false);
        emit pagesChanged();
        transferError(StockReceivingFormat::messageOr(answer, QStringLiteral("Failed to load transfers")));
        setLoading(false);
        co_return;
    }
    try {
        const TransferPage read = readTransferPage(answer);
        // Marked as done only after the answer was read: a reading error jumps to the catch block,
        // which closes the load as failed and leaves the rows as they were.
        m_pages.finish(*load, true);
        // Page 1 replaces the list and later pages are appended, so 20 rows followed by 15 from
        // page 2 make 35.
        if (load->page == 1)
            m_transfers = read.rows;
        else
            m_transfers += read.rows;
        // An answer without a page count keeps the last known one. On page 2 of 3 m_hasMore is
        // true, on page 3 of 3 false.
        if (read.lastPage)
            m_lastPage = *read.lastPage;
        m_hasMore = m_pages.page() < m_lastPage;
        emit transfersChanged();
        emit pagesChanged();
    } catch (...) {
        m_pages.finish(*load, false);
        emit pagesChanged();
        setLoading(false);
        throw;
    }
    setLoading(false);
}

// Choosing the current status again still reloads. The status is stored before the load starts
// because fetchPage reads it when sending the request.
void IncomingTransfersController::setStatus(const QString& status)
{
    if (m_selectedStatus != status) {
        m_selectedStatus = status;
        emit selectedStatusChanged();
    }
    fetchDetached(m_pages.reset());
}

void IncomingTransfersController::refresh()
{
    fetchDetached(m_pages.reset());
}

void IncomingTransfersController::loadMore()
{
    // A "Load more" while a load is out would drop the page being loaded.
    fetchDetached(m_pages.more());
}

// Common course of receipt and rejection: await the request, show the outcome, reload. The result
// tells the caller whether the server accepted; texts are taken by value because they are used
// after the await.
QCoro::Task<bool> IncomingTransfersController::submit(
    QCoro::Task<QVariantMap> request, QString successTitle, QString successText, bool tinted,
    QString failureText)
{
    QPointer<IncomingTransfersController> self(this);
    setSubmitting(true);
    const QVariantMap answer = co_await std::move(request);
    const bool accepted = answer.value(QStringLiteral("success")).toBool();
    if (accepted && tinted)
        AppSnackbar::instance().showTinted(QStringLiteral("success"), successTitle, successText,
            QColor(0xC8, 0xE6, 0xC9), kNoticeMs);
    else if (accepted)
        AppSnackbar::instance().showTitled(QStringLiteral("info"), successTitle, successText, kNoticeMs);
    else
        transferError(StockReceivingFormat::messageOr(answer, failureText));
    // The notice above uses no members, so the user learns the outcome even when the screen has
    // closed meanwhile.
    if (!self)
        co_return accepted;
    // Starts again from page 1, as the accepted change may alter which transfers match the status.
    // The submitting flag does not wait for this load to end.
    if (accepted)
        fetchDetached(m_pages.reset());
    setSubmitting(false);
    co_return accepted;
}

QCoro::Task<bool> IncomingTransfersController::receiveTransfer(qint64 id, QVariantMap payload)
{
    if (!m_api)
        co_return false;
    auto task = submit(m_api->receiveIncomingTransfer(id, payload), QStringLiteral("Success"),
        QStringLiteral("Transfer received successfully"), true, QStringLiteral("Failed to receive transfer"));
    co_return co_await std::move(task);
}

QCoro::Task<bool> IncomingTransfersController::rejectTransfer(qint64 id, QString reason)
{
    if (!m_api)
        co_return false;
    auto task = submit(m_api->rejectIncomingTransfer(id, reason), QStringLiteral("Rejected"),
        QStringLiteral("Transfer has been rejected"), false, QStringLiteral("Failed to reject transfer"));
    co_return co_await std::move(task);
}

// QML numbers are doubles, which hold whole ids exactly up to 2^53.
void IncomingTransfersController::viewDc(double id, const QString& name)
{
    downloadDc(qint64(id), name);
}

QCoro::Task<> IncomingTransfersController::downloadDc(qint64 id, QString name)
{
    QPointer<IncomingTransfersController> self(this);
    // A second request for the id already downloading is ignored. Zero in m_downloadingDcId stands
    // for no download.
    if (m_downloadingDcId == id || !m_api)
        co_return;
    setDownloading(id);
    auto task = m_api->downloadIncomingTransferDc(id);
    const std::optional<QByteArray> bytes = co_await std::move(task);
    if (!self)
        co_return;
    if (!bytes || bytes->isEmpty()) {
        transferError(QStringLiteral("Failed to download Delivery Challan"));
        setDownloading(0);
        co_return;
    }
    try {
        // The name is cleaned while saving: reference "A/12" ends as "Transfer-DC-A_12.pdf". A
        // refusal to open is a returned text, a failed save an exception, hence the two notices.
        const std::optional<QString> refused = ChallanFiles::saveAndOpen(
            QStringLiteral("Transfer-DC-") + name + QStringLiteral(".pdf"), *bytes, m_opener);
        if (refused)
            transferError(QStringLiteral("Could not open PDF: ") + *refused);
    } catch (const std::exception& e) {
        transferError(QStringLiteral("Could not load DC: ") + QString::fromUtf8(e.what()));
    }
    setDownloading(0);
}

QVariantList IncomingTransfersController::transferCards() const
{
    QVariantList cards;
    for (const IncomingTransfer& transfer : m_transfers) {
        const auto badge = StockReceivingFormat::transferBadge(transfer.status);
        const qsizetype lines = transfer.items.size();
        // Keys must match what the QML cards read. The card order follows m_transfers, and the
        // text reads "1 item" but "0 items" and "2 items".
        cards << QVariantMap { { QStringLiteral("id"), double(transfer.id) },
            { QStringLiteral("badge"), badge.label }, { QStringLiteral("tone"), badge.tone },
            { QStringLiteral("reference"), transfer.referenceNumber.value_or(QString()) },
            { QStringLiteral("shop"), transfer.sourceShopName },
            { QStringLiteral("date"), StockReceivingFormat::date(transfer.dispatchDate, true) },
            { QStringLiteral("itemsText"),
                QString::number(lines) + (lines == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) },
            { QStringLiteral("canReceive"), transfer.canReceive() },
            { QStringLiteral("hasDc"), transfer.externalDispatchId.has_value() },
            { QStringLiteral("challanName"), transfer.challanName() } };
    }
    return cards;
}
