#pragma once

#include "BillDrawer.h"
#include "DuesSlips.h"
#include "ReceiptFields.h"
#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QVariantMap>

#include <stdexcept>

class PrinterProvider;

// A failure that stops an order's bill; the screens show its message.
class PrintServiceError : public std::runtime_error {
public:
    explicit PrintServiceError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Prints one order: the bill (with the cash-drawer kick for cash) and then
// one KOT per kitchen.
class PrinterService {
public:
    explicit PrinterService(PrinterProvider* provider, ReceiptFields::UserSource user = {});

    // Who is logged in, for print tracking (set by the application).
    void setUserSource(ReceiptFields::UserSource user) { m_user = std::move(user); }
    // Throws PrintServiceError when the bill does not print.
    QCoro::Task<> printOrderReceipt(
        QVariantMap order, bool printKot = true, BillDrawer drawer = BillDrawer::KickForCash);

    // The customer dues slips on the given printer; a failed print throws
    // PrintServiceError with the printer's message.
    QCoro::Task<> printDuesSummary(QString customerName, QString phone, QList<DueOrderRow> orders,
        ThermalPrinter printer, double totalDue);
    QCoro::Task<> printCustomerDuesReport(
        QList<CustomerDueEntry> entries, QDate from, QDate to, ThermalPrinter printer, double grandTotal);
    QCoro::Task<> printCustomerDuesStatement(CustomerDueEntry entry, QDate from, QDate to, ThermalPrinter printer);

    // The steps, open to the tests.
    static bool drawerFlag(const QVariantMap& order);
    static bool _isFullyInclusiveTax(const QVariantMap& data);
    // The bill's layout flags: the stored ones with this bill's overrides;
    // empty when there are none.
    static QVariantMap layoutFlags(
        const QString& storedText, bool retail, bool qsr, const QVariantMap& data);
    // Any money value as text with two decimals: currency signs, "Rs",
    // "INR", grouping commas and blanks dropped; unreadable gives "0.00".
    static QString _cleanCurrencyValue(const QVariant& value);
    // The receipt data map of an order print map: both stages below.
    static QVariantMap prepareReceiptData(const QVariantMap& order, const QString& staffName = {});
    // Order-level fields and item entries, on the given copy.
    static QVariantMap _prepareReceiptData(QVariantMap data, const QString& staffName = {});
    // Discounts, offers, tax summary, charges and payment rows.
    static QVariantMap _prepareReceiptFields(const QVariantMap& in);
    // One item entry as the item rows print it; throws PrintServiceError for
    // extras or selections that are not lists.
    static QVariant receiptItem(const QVariant& entry);

private:
    QCoro::Task<> printSlip(ThermalPrinter printer, QVariantList lines);
    static QString storeName();

    QPointer<PrinterProvider> m_provider;
    ReceiptFields::UserSource m_user;
};
