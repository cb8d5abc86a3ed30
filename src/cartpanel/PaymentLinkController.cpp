/*
 * Collects an online payment for one order and, separately, watches an unpaid order's link. In the
 * dialog, start() asks which methods are offered, selectFlow() loads a QR or a link and then
 * starts the poll, and both the poll and the cashier's record by hand end in runPaidSequence(),
 * which closes the dialog after a short delay. Every wait may outlast the dialog, so the
 * coroutines check that the object still exists, and mostly that m_open still holds, before they
 * touch members again. The customer display is held once at start and released once, by close() or
 * the destructor.
 */
#include "PaymentLinkController.h"

#include "ApiService.h"
#include "AsyncWait.h"
#include "ReceiptTemplateParser.h"

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QPainter>

#include <QCoro/QCoroSignal>

namespace {
// Missing data or a JSON array gives an empty object, so the lookups that follow find nothing
// instead of failing.
QJsonObject answerObject(const ApiResponse& answer)
{
    return answer.data && answer.data->isObject() ? answer.data->toObject() : QJsonObject();
}

bool isPaidAnswer(const ApiResponse& answer)
{
    const QJsonValue status = answerObject(answer).value(QStringLiteral("payment_status"));
    // toBool() gives false for anything but a JSON boolean, so an is_paid of 1 or "true" does not
    // count as paid.
    return answer.success && status.isObject()
        && status.toObject().value(QStringLiteral("is_paid")).toBool() == true;
}

QString answerText(const QJsonValue& value)
{
    // Ids may arrive as text or as a number; 12345 becomes "12345", with up to 15 significant
    // digits kept. Any other type gives an empty text.
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return {};
}

// A QR code of the text on white, as an image address QML can show.
QString qrAddress(const QString& text)
{
    const std::optional<QImage> code = ReceiptTemplateParser::generateQRImage(text);
    if (!code)
        return {};
    // The extra 32 pixels leave a white margin of 16 on each side, so a 200 x 200 code becomes 232
    // x 232. A new QImage has undefined pixels, hence the fill before drawing.
    QImage onWhite(code->size() + QSize(32, 32), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the image is saved.
    QPainter(&onWhite).drawImage(16, 16, *code);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    onWhite.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}
}

PaymentLinkController::PaymentLinkController(
    ApiService* api, PaymentLinkSetup setup, PaymentDisplayPeers display, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_setup(std::move(setup))
    , m_display(std::move(display))
    , m_phone(m_setup.customerPhone.value_or(QString()).trimmed())
{
    m_poll.setInterval(pollMs);
    connect(&m_poll, &ClockTimer::timeout, this, [this] { checkPaid(); });
}

PaymentLinkController::~PaymentLinkController()
{
    // close() has already released the display when m_open is false, and without start() it was
    // never held.
    if (m_open && m_started && m_display.releasePayment)
        m_display.releasePayment();
}

QString PaymentLinkController::title() const
{
    return QStringLiteral("Collect payment · Order ") + m_setup.orderNumber;
}

QString PaymentLinkController::hint() const
{
    return m_method == QLatin1String("upiQr")
        ? QStringLiteral("Open any UPI app (Google Pay, PhonePe, Paytm), scan this QR and pay.")
        : QStringLiteral("Scan with your phone camera and complete the payment on the page that opens.");
}

QString PaymentLinkController::codeImage() const
{
    // The link is drawn for the "link" method, otherwise the QR text; with neither, the back
    // office's own image address is passed on undrawn.
    QString text;
    if (m_method == QLatin1String("link") && !m_shortUrl.isEmpty())
        text = m_shortUrl;
    else if (!m_qrData.isEmpty())
        text = m_qrData;
    else
        return m_qrImageUrl;
    if (m_drawnCode.first != text)
        m_drawnCode = { text, qrAddress(text) };
    return m_drawnCode.second;
}

void PaymentLinkController::setPhone(const QString& phone)
{
    // An unchanged phone emits nothing, which keeps a two-way binding in QML from looping.
    if (phone == m_phone)
        return;
    m_phone = phone;
    emit changed();
}

bool PaymentLinkController::sendEnabled() const
{
    // Only digits count, so "+91 98765 43210" has 12 and passes, while "123-4567" has 7 and does
    // not.
    qsizetype digits = 0;
    for (const QChar c : m_phone)
        digits += c.isDigit() ? 1 : 0;
    return m_canSend && !m_sending && digits >= 8;
}

QString PaymentLinkController::markPaidQuestion() const
{
    return QStringLiteral("Only do this if you have seen the customer's payment of ") + m_setup.amountText
        + QStringLiteral(" go through. The order will be recorded as paid online.");
}

QStringList PaymentLinkController::actionLabels() const
{
    QStringList labels;
    for (const PaymentLinkAction& action : m_setup.actions)
        labels << action.label;
    return labels;
}

void PaymentLinkController::start()
{
    // A second call would hold the display again, although it is released only once.
    if (m_started)
        return;
    m_started = true;
    if (m_display.holdForPayment)
        m_display.holdForPayment();
    startFlow();
}

QCoro::Task<> PaymentLinkController::startFlow()
{
    QPointer<PaymentLinkController> self(this);
    ApiResponse options;
    if (m_api) {
        auto asking = m_api->getPaymentOptions();
        options = co_await std::move(asking);
    }
    if (!self || !m_open)
        co_return;
    if (!options.success) {
        m_loading = false;
        m_error = QStringLiteral("Payment links are not available yet. Please update the server and try again.");
        emit changed();
        co_return;
    }
    const QJsonObject body = answerObject(options);
    m_linkOffered = body.value(QStringLiteral("payment_link")).toBool() == true;
    m_upiQrOffered = body.value(QStringLiteral("upi_qr")).toBool() == true;
    m_canSend = body.value(QStringLiteral("can_send")).toBool() == true;
    m_gateway = body.value(QStringLiteral("gateway")).toString();
    if (m_upiQrOffered || m_linkOffered) {
        // The UPI QR is preferred when both are offered; the link then remains as its fallback in
        // selectFlow().
        auto selecting = selectFlow(m_upiQrOffered ? QStringLiteral("upiQr") : QStringLiteral("link"));
        co_await std::move(selecting);
        co_return;
    }
    m_loading = false;
    m_error = QStringLiteral("No online payment gateway is enabled. Enable one in settings to use payment links.");
    emit changed();
}

void PaymentLinkController::select(const QString& method)
{
    if (method == m_method || !m_open || m_paid)
        return;
    selectFlow(method);
}

QCoro::Task<> PaymentLinkController::selectFlow(QString method)
{
    QPointer<PaymentLinkController> self(this);
    // Polling rests while a method loads and resumes only if loading gave no error, so checkPaid()
    // does not run on a half-loaded choice.
    m_poll.stop();
    m_method = method;
    m_loading = true;
    m_error.clear();
    emit changed();
    const bool upi = method == QLatin1String("upiQr");
    auto loading = upi ? loadUpiQr() : loadLink();
    QString error = co_await std::move(loading);
    if (!self || !m_open)
        co_return;
    // Only a failed QR falls back, and only when links are offered. If the link fails too, its
    // error replaces the QR's.
    if (upi && !error.isEmpty() && m_linkOffered) {
        qInfo().noquote() << QStringLiteral("UPI QR unavailable (") + error
                + QStringLiteral("), falling back to the payment link");
        m_upiQrOffered = false;
        // Set before loadLink(), because the hint it sends to the customer display depends on the
        // method.
        m_method = QStringLiteral("link");
        emit changed();
        auto fallback = loadLink();
        error = co_await std::move(fallback);
        if (!self || !m_open)
            co_return;
    }
    m_error = error;
    m_loading = false;
    emit changed();
    if (m_error.isEmpty())
        m_poll.start();
}

QCoro::Task<QString> PaymentLinkController::loadLink()
{
    QPointer<PaymentLinkController> self(this);
    if (!m_api)
        co_return QStringLiteral("The back-office client is not available");
    auto creating = m_api->createPaymentLink(m_setup.orderId);
    const ApiResponse answer = co_await std::move(creating);
    // The empty text is no success here: selectFlow() makes its own check and stops as well.
    if (!self)
        co_return {};
    if (!answer.success)
        co_return answer.message;
    m_shortUrl = answerText(answerObject(answer).value(QStringLiteral("link")).toObject().value(QStringLiteral("short_url")));
    if (m_display.showPayment)
        m_display.showPayment(m_setup.amountText, hint(), m_setup.orderNumber, m_shortUrl, QString(), m_gateway);
    co_return {};
}

QCoro::Task<QString> PaymentLinkController::loadUpiQr()
{
    QPointer<PaymentLinkController> self(this);
    if (!m_api)
        co_return QStringLiteral("The back-office client is not available");
    auto generating = m_api->generateQrCode(m_setup.orderId);
    const ApiResponse answer = co_await std::move(generating);
    if (!self)
        co_return {};
    if (!answer.success)
        co_return answer.message;
    const QJsonObject qr = answerObject(answer).value(QStringLiteral("qr_code")).toObject();
    m_qrImageUrl = answerText(qr.value(QStringLiteral("image_url")));
    m_qrData = answerText(qr.value(QStringLiteral("qr_data")));
    m_qrId = answerText(qr.value(QStringLiteral("id")));
    if (m_display.showPayment)
        m_display.showPayment(m_setup.amountText, hint(), m_setup.orderNumber, m_qrData, m_qrImageUrl, m_gateway);
    co_return {};
}

QCoro::Task<> PaymentLinkController::checkPaid()
{
    if (m_paid || !m_open || !m_api)
        co_return;
    QPointer<PaymentLinkController> self(this);
    // Without a QR id there is no QR status to ask for, so the order's link status is asked
    // instead.
    const bool byQr = m_method == QLatin1String("upiQr") && !m_qrId.isEmpty();
    auto checking = byQr ? m_api->checkQrCodeStatus(m_qrId) : m_api->checkPaymentLinkStatus(m_setup.orderId);
    const ApiResponse answer = co_await std::move(checking);
    if (!self || !m_open || !isPaidAnswer(answer))
        co_return;
    co_await runPaidSequence();
}

QCoro::Task<> PaymentLinkController::runPaidSequence()
{
    // A poll answer and a manual record may both find the order paid.
    if (m_paid)
        co_return;
    QPointer<PaymentLinkController> self(this);
    m_poll.stop();
    // Set before the first wait, so a second caller arriving during the closing delay is turned
    // away by the check above and onPaid runs once.
    m_paid = true;
    ++m_paidSequences;
    emit changed();
    if (m_display.showPaid)
        m_display.showPaid(m_setup.amountText, m_setup.orderNumber);
    if (m_setup.onPaid)
        m_setup.onPaid();
    co_await asyncwait::sleepFor(this, closeAfterPaidMs);
    // The cashier may have closed the dialog during the delay; then there is nothing left to
    // close.
    if (self && m_open)
        close(true);
}

void PaymentLinkController::send()
{
    if (!sendEnabled())
        return;
    sendFlow(m_phone.trimmed());
}

QCoro::Task<> PaymentLinkController::sendFlow(QString phone)
{
    QPointer<PaymentLinkController> self(this);
    m_sending = true;
    m_status.clear();
    emit changed();
    ApiResponse answer;
    if (m_api) {
        auto creating = m_api->createPaymentLink(m_setup.orderId, phone);
        answer = co_await std::move(creating);
    }
    if (!self || !m_open)
        co_return;
    m_sending = false;
    const QJsonValue sent = answerObject(answer).value(QStringLiteral("sent"));
    if (answer.success && sent.isObject() && sent.toObject().value(QStringLiteral("sent")).toBool() == true) {
        // Any channel other than "sms", a missing one included, is reported as WhatsApp.
        const bool sms = sent.toObject().value(QStringLiteral("channel")).toString() == QLatin1String("sms");
        m_status = QStringLiteral("Link sent by ") + (sms ? QStringLiteral("SMS") : QStringLiteral("WhatsApp"))
            + QStringLiteral(". You can keep the order as due - it is marked paid when the customer pays.");
    } else {
        m_status = QStringLiteral("Could not send the link. The customer can scan the QR instead.");
    }
    emit changed();
}

void PaymentLinkController::answerMarkPaid(bool yes)
{
    m_askingMarkPaid = false;
    emit changed();
    // A second yes while a record is under way is ignored, so the payment is not recorded twice at
    // once.
    if (yes && m_open && !m_recording)
        markPaidFlow();
}

QCoro::Task<> PaymentLinkController::markPaidFlow()
{
    QPointer<PaymentLinkController> self(this);
    m_recording = true;
    emit changed();
    MoneyOutcome outcome = MoneyOutcome::Refused;
    // Without a handler the outcome stays Refused and the cashier is told to try again.
    if (m_setup.onMarkPaid) {
        auto marking = m_setup.onMarkPaid();
        outcome = co_await std::move(marking);
    }
    if (!self || !m_open)
        co_return;
    m_recording = false;
    if (outcome == MoneyOutcome::Queued) {
        // Sent when the back office can be reached; the poll then sees it paid.
        m_queued = true;
        m_status = QStringLiteral("Payment queued (offline)");
        emit changed();
        co_return;
    }
    if (outcome != MoneyOutcome::Done) {
        m_status = QStringLiteral("Could not record the payment. Please try again.");
        emit changed();
        co_return;
    }
    emit changed();
    // Returns at once if the poll found the payment while it was being recorded.
    co_await runPaidSequence();
}

void PaymentLinkController::runAction(int index)
{
    // The index is a position in actionLabels(), which keeps the order of m_setup.actions. The
    // action's task is not awaited.
    if (index < 0 || index >= m_setup.actions.size() || !m_setup.actions[index].onTap)
        return;
    m_setup.actions[index].onTap();
}

void PaymentLinkController::copyLink() const
{
    // The clipboard needs a QGuiApplication; under a plain QCoreApplication, or with no link yet,
    // nothing is copied.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); app && !m_shortUrl.isEmpty())
        QGuiApplication::clipboard()->setText(m_shortUrl);
}

void PaymentLinkController::close(bool paid)
{
    if (!m_open)
        return;
    // Cleared first, so a repeated close returns early and the flows still waiting stop at their
    // next check.
    m_open = false;
    m_poll.stop();
    if (m_started && m_display.releasePayment)
        m_display.releasePayment();
    // Stored before the signal, so result() gives the answer even when it is first called after
    // closing.
    m_closedWith = paid;
    emit closed(paid);
}

QCoro::Task<bool> PaymentLinkController::result()
{
    if (m_closedWith)
        co_return *m_closedWith;
    const std::optional<bool> paid = co_await qCoro(this, &PaymentLinkController::closed);
    co_return paid.value_or(false);
}

UnpaidPaymentWatcher::UnpaidPaymentWatcher(
    ApiService* api, QString orderId, std::function<void()> onPaid, qint64 intervalMs, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_orderId(std::move(orderId))
    , m_onPaid(std::move(onPaid))
{
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &ClockTimer::timeout, this, [this] { check(); });
    m_timer.start();
}

UnpaidPaymentWatcher::~UnpaidPaymentWatcher()
{
    *m_alive = false;
}

void UnpaidPaymentWatcher::setOrderId(const QString& orderId)
{
    if (orderId == m_orderId)
        return;
    // Only a different order gets here, so setting the same id again does not revive a watcher
    // that has stopped.
    m_orderId = orderId;
    m_failures = 0;
    if (!m_timer.isActive())
        m_timer.start();
}

QCoro::Task<> UnpaidPaymentWatcher::check()
{
    // A tick that comes while an answer is still awaited is skipped, so checks do not overlap.
    if (m_busy || !m_api)
        co_return;
    m_busy = true;
    // This copy of the shared flag outlives the watcher; the destructor sets it to false, and no
    // member may be read after a wait until it is checked.
    const std::shared_ptr<bool> alive = m_alive;
    try {
        auto checking = m_api->checkPaymentLinkStatus(m_orderId);
        const ApiResponse answer = co_await std::move(checking);
        if (!*alive)
            co_return;
        if (!answer.success) {
            // Failures must be consecutive: two failures, a success and two more leave the count
            // at 2 and the timer running. A check that throws leaves the count as it was.
            if (++m_failures >= maxFailures)
                m_timer.stop();
        } else {
            m_failures = 0;
            if (isPaidAnswer(answer)) {
                m_timer.stop();
                if (m_onPaid)
                    m_onPaid();
            }
        }
    } catch (const std::exception&) {
        // A check that throws is only skipped.
    }
    // Checked again because onPaid may have destroyed the watcher.
    if (*alive)
        m_busy = false;
}
