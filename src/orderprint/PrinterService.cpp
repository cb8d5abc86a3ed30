/*
 * Prints an order's bill and kitchen tickets, and the customer dues slips, through the provider's
 * print manager. printOrderReceipt settles the drawer question, prepares the data, applies the
 * layout flags, finds a logo, prints the bill and then the KOTs. The three dues methods build
 * their lines with DuesSlips and share printSlip, which renders and sends them. Failures reach the
 * caller as PrintServiceError. Provider and manager may vanish during a wait, so printOrderReceipt
 * holds them in QPointers and tests them again.
 */
#include "PrinterService.h"

#include "OrderStates.h"
#include "PrinterManager.h"
#include "PrinterProvider.h"
#include "Clock.h"
#include "MoneyRounding.h"
#include "ReceiptGenerator.h"
#include "Preferences.h"
#include "ReceiptLogoResolver.h"
#include "ReceiptUtils.h"
#include "StoreInfoManager.h"
#include "VariantRead.h"

#include <QDebug>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

void serviceLog(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[PrinterService] ") + text;
}

// A payment method meaning cash: 1 (number or text) or "cash" in any case.
bool isCash(const QVariant& method)
{
    if (!VariantRead::present(method))
        return false;
    if (VariantRead::isNumber(method))
        return method.toDouble() == wire(PaymentMethodCode::Cash);
    const QString text = method.toString().trimmed().toLower();
    return text == PaymentMethodCode::Cash || text == QLatin1String("cash");
}

} // namespace

PrinterService::PrinterService(PrinterProvider* provider, ReceiptFields::UserSource user)
    : m_provider(provider)
    , m_user(std::move(user))
{
}

bool PrinterService::drawerFlag(const QVariantMap& order)
{
    QVariant method = order.value(QStringLiteral("pos_payment_method"));
    // The POS method wins; the general one counts only when it is absent.
    if (!VariantRead::present(method))
        method = order.value(QStringLiteral("payment_method"));
    const QVariant lines = order.value(QStringLiteral("payment_lines"));
    // Lines count only for a split payment. With card and cash lines the drawer opens whatever the
    // main method says; with a single line, or a split without cash, the main method decides.
    if (lines.typeId() == QMetaType::QVariantList && lines.toList().size() > 1) {
        for (const QVariant& line : lines.toList()) {
            if (line.typeId() == QMetaType::QVariantMap && isCash(line.toMap().value(QStringLiteral("method"))))
                return true;
        }
    }
    return isCash(method);
}

bool PrinterService::_isFullyInclusiveTax(const QVariantMap& data)
{
    bool sawTaxed = false;
    for (const QVariant& entry : data.value(QStringLiteral("items")).toList()) {
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap item = entry.toMap();
        // Untaxed items say nothing about the pricing and are passed over. If no item is taxed the
        // answer is false, so the subtotal and tax rows are not hidden on that ground.
        if (ReceiptUtils::number(item.value(QStringLiteral("tax_amount"))) <= 0)
            continue;
        sawTaxed = true;
        const QVariant taxType = item.value(QStringLiteral("tax_type"));
        // Any one of three marks is enough. tax_type is read only when it is text, since it may
        // also hold another kind of value.
        const bool inclusive = item.value(QStringLiteral("is_inclusive_tax")) == QVariant(true)
            || item.value(QStringLiteral("tax_pricing_type")).toString().toLower() == QLatin1String("inclusive")
            || (taxType.typeId() == QMetaType::QString && taxType.toString().toLower() == QLatin1String("inclusive"));
        if (!inclusive)
            return false;
    }
    return sawTaxed;
}

QVariantMap PrinterService::layoutFlags(
    const QString& storedText, bool retail, bool qsr, const QVariantMap& data)
{
    QVariantMap flags;
    // Null means that nothing is stored and the rules below start from no flags. The rules run
    // after the stored flags are read, so they override them, and they only ever switch a row off.
    if (!storedText.isNull()) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(storedText.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            return {}; // unreadable flags: no overrides either
        if (doc.isObject())
            flags = doc.object().toVariantMap();
    }
    if (retail) {
        flags.insert(QStringLiteral("show_token"), false);
        flags.insert(QStringLiteral("show_order_type"), false);
    }
    if (qsr && _isFullyInclusiveTax(data)) {
        flags.insert(QStringLiteral("show_subtotal"), false);
        flags.insert(QStringLiteral("show_tax_detail"), false);
    }
    QVariant token = data.value(QStringLiteral("token_number"));
    if (!VariantRead::present(token))
        token = data.value(QStringLiteral("token"));
    const QString tokenText = VariantRead::present(token) ? token.toString().trimmed() : QString();
    // A missing, blank, "0" or "null" token hides the token row, even where the stored layout asks
    // for it.
    if (tokenText.isEmpty() || tokenText == QLatin1String("0") || tokenText == QLatin1String("null"))
        flags.insert(QStringLiteral("show_token"), false);
    const QVariant preOrder = data.value(QStringLiteral("pre_order_label"));
    if (preOrder.typeId() == QMetaType::QString && !preOrder.toString().isEmpty()) {
        static const QRegularExpression notNumber(QStringLiteral("[^0-9.\\-]"));
        const QString due = data.value(QStringLiteral("balance_due")).toString().remove(notNumber);
        bool ok = false;
        const double balance = due.toDouble(&ok);
        // The limit lies just below one hundredth: a balance of 0.01 still counts as due, a
        // rounding rest of 0.004 does not. "₹1,250.00" is stripped to 1250.00 and hides the
        // payment method; text without digits does not parse and leaves the flag alone.
        if (ok && balance > 0.009)
            flags.insert(QStringLiteral("show_payment_method"), false);
    }
    return flags;
}

QString PrinterService::_cleanCurrencyValue(const QVariant& value)
{
    if (!VariantRead::present(value))
        return QStringLiteral("0.00");
    static const QRegularExpression signs(QStringLiteral("[₹$£€¥]"));
    static const QRegularExpression rupees(
        QStringLiteral("\\bRs\\b\\.?"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression inr(QStringLiteral("\\bINR\\b"), QRegularExpression::CaseInsensitiveOption);
    // Grouping commas and blanks too: "₹1,250.00" is 1250.00, never 0.00.
    static const QRegularExpression grouping(QStringLiteral("[,\\s]"));
    QString text = value.toString();
    // The order matters: blanks go last because the word patterns need a boundary. "Rs 50" loses
    // "Rs" and then the blank, giving 50; with blanks removed first, "Rs50" would no longer match
    // and would count as 0.
    text.remove(signs).remove(rupees).remove(inr).remove(grouping);
    bool ok = false;
    const double amount = text.toDouble(&ok);
    return QString::number(MoneyRounding::round(ok ? amount : 0), 'f', 2);
}

QCoro::Task<> PrinterService::printOrderReceipt(QVariantMap order, bool printKot, BillDrawer drawer)
{
    // The members are read only before the first wait. From there on the coroutine works with
    // locals, so it does not depend on this service still being there.
    QPointer<PrinterProvider> provider = m_provider;
    if (!provider || provider->connectedPrinters().isEmpty())
        throw PrintServiceError(QStringLiteral("No printer configured"));
    // The printers may go while the logo or the bill is awaited (a shutdown).
    const QPointer<PrinterManager> manager = provider->manager();
    const bool openDrawer = drawer == BillDrawer::KickForCash && drawerFlag(order);
    const std::optional<PrintingUser> staff = m_user ? m_user() : std::nullopt;
    QVariantMap data = prepareReceiptData(ReceiptFields::enrichForTracking(order, m_user), staff ? staff->name : QString());

    const QString key = QStringLiteral("receipt_template_config");
    // A key that is not stored is passed as a null text, which layoutFlags tells apart from stored
    // text it cannot read.
    const QVariantMap flags = layoutFlags(Preferences::instance().contains(key)
            ? Preferences::instance().getString(key)
            : QString(),
        StoreInfoManager::isRetailType(StoreInfoManager::outletType()), StoreInfoManager::isQsrMode(), data);
    // Empty flags are not inserted, so a layout that came with the order data stays in force.
    if (!flags.isEmpty())
        data.insert(key, flags);

    const QString logo = data.value(QStringLiteral("logo_url")).toString();
    // The text form covers both a boolean false and the word "False". A logo is looked up only
    // when the data has none and the layout does not forbid it, which saves a wait.
    const QString showLogo = data.value(key).toMap().value(QStringLiteral("show_logo")).toString().toLower();
    if (logo.isEmpty() && showLogo != QLatin1String("false")) {
        const QString resolved = co_await ReceiptLogoResolver::resolve();
        if (!resolved.isEmpty())
            data.insert(QStringLiteral("logo_url"), resolved);
    }
    if (!manager)
        throw PrintServiceError(QStringLiteral("No printer configured"));

    QCoro::Task<PrintJobResult> billing = manager->printCustomerReceipt(ReceiptFields::forBill(data), openDrawer);
    const PrintJobResult bill = co_await std::move(billing);
    std::optional<QString> billFailure;
    if (bill.success) {
        serviceLog(QStringLiteral("Bill printed on ") + (bill.printer ? bill.printer->deviceName : QString()));
    } else {
        serviceLog(QStringLiteral("Bill failed: ") + bill.message);
        billFailure = QStringLiteral("Receipt print failed: ") + bill.message;
        // Without a bill printer the kitchen must still get its tickets, so that failure is kept
        // until the end. Any other failure throws here, and then no KOT is sent.
        if (bill.failureReason != PrintJobFailureReason::noPrinterConfigured)
            throw PrintServiceError(*billFailure);
    }

    // Provider and manager are tested again, as both may have gone while the bill printed. In that
    // case the KOTs are skipped without an error.
    if (printKot && provider && manager && provider->isKotPrintEnabled()) {
        // The customer's name and phone are blanked only now, after the bill was built from the
        // same data, so the bill data was made with them and the kitchen tickets go without.
        data.insert(QStringLiteral("customer_name"), QString());
        data.insert(QStringLiteral("customer_phone"), QString());
        const QVariant scheduled = data.value(QStringLiteral("scheduled_at_formatted"));
        // A scheduled order shows its scheduled time to the kitchen in place of the order time.
        if (scheduled.typeId() == QMetaType::QString && !scheduled.toString().isEmpty())
            data.insert(QStringLiteral("order_time"), scheduled);
        QCoro::Task<QList<PrintJobResult>> kots = manager->printKOTsByKitchen(data);
        const QList<PrintJobResult> results = co_await std::move(kots);
        // A KOT that fails is only logged; it does not make the call fail.
        for (const PrintJobResult& r : results)
            serviceLog(QStringLiteral("KOT %1: %2")
                    .arg(r.kitchenName.value_or(QStringLiteral("General")),
                        r.success ? (r.printer ? r.printer->deviceName : QString()) : r.message));
    }
    // A skipped bill is reported once the KOTs have gone out.
    if (billFailure)
        throw PrintServiceError(*billFailure);
}

QString PrinterService::storeName()
{
    const QString tenant = StoreInfoManager::tenantName();
    return tenant.isEmpty() ? QStringLiteral("Store") : tenant;
}

// Printer and lines are taken by value, so the coroutine owns them across the wait. Rendering
// comes before sending: lines that cannot be rendered throw and nothing reaches the printer.
QCoro::Task<> PrinterService::printSlip(ThermalPrinter printer, QVariantList lines)
{
    QPointer<PrinterProvider> provider = m_provider;
    if (!provider)
        throw PrintServiceError(QStringLiteral("No printer configured"));
    const RenderedReceipt rendered
        = ReceiptGenerator::generateReceiptBytes(lines, printer.charsPerLine, printer.paperSize);
    if (!rendered.ok())
        throw PrintServiceError(rendered.error);
    QCoro::Task<PrintResult> sending = provider->manager()->printRawBytes(printer, rendered.bytes);
    const PrintResult result = co_await std::move(sending);
    // A printer that did not take the slip is an error for the screen.
    if (!result.success)
        throw PrintServiceError(result.message);
}

QCoro::Task<> PrinterService::printDuesSummary(
    QString customerName, QString phone, QList<DueOrderRow> orders, ThermalPrinter printer, double totalDue)
{
    // An error thrown in printSlip passes through the co_await below to the caller; the other two
    // dues methods work the same way.
    QCoro::Task<> slip = printSlip(printer,
        DuesSlips::summaryLines(storeName(), customerName, phone, orders, totalDue, Clock::instance().now().date()));
    co_await std::move(slip);
}

QCoro::Task<> PrinterService::printCustomerDuesReport(
    QList<CustomerDueEntry> entries, QDate from, QDate to, ThermalPrinter printer, double grandTotal)
{
    QCoro::Task<> slip = printSlip(printer,
        DuesSlips::reportLines(storeName(), entries, from, to, grandTotal, Clock::instance().now().date()));
    co_await std::move(slip);
}

QCoro::Task<> PrinterService::printCustomerDuesStatement(
    CustomerDueEntry entry, QDate from, QDate to, ThermalPrinter printer)
{
    // The statement's lines are laid out to a fixed width, so it is worked out from the same two
    // printer values that printSlip renders with.
    const int width = ReceiptGenerator::charsPerLineFor(printer.charsPerLine, printer.paperSize);
    QCoro::Task<> slip = printSlip(
        printer, DuesSlips::statementLines(storeName(), entry, from, to, width, Clock::instance().now().date()));
    co_await std::move(slip);
}
