#pragma once

// Receipt data of one dine-in order shared by the template tests and the
// benchmark: two items (one with a variation and a priced extra) for the
// "Grill" kitchen, a tax summary and a split payment. Header only.

#include "ReceiptTemplateParser.h"
#include "SampleReceipts.h"

#include <QVariantList>
#include <QVariantMap>

namespace SampleOrderData {

inline QVariantMap item(const QString& name, const QString& quantity, const QString& amount)
{
    return { { QStringLiteral("item_name"), name }, { QStringLiteral("quantity"), quantity },
        { QStringLiteral("total_currency_price"), amount },
        { QStringLiteral("kitchen_name"), QStringLiteral("Grill") } };
}

inline QVariantList twoItems()
{
    QVariantMap paneer = item(QStringLiteral("Paneer Tikka"), QStringLiteral("2"),
        QStringLiteral("520.00"));
    paneer.insert(QStringLiteral("variations"),
        QVariantList { QVariantMap { { QStringLiteral("name"), QStringLiteral("Full Plate") } } });
    paneer.insert(QStringLiteral("extras"),
        QVariantList { QVariantMap { { QStringLiteral("name"), QStringLiteral("Extra Cheese") },
            { QStringLiteral("price"), QStringLiteral("40.00") } } });
    QVariantMap naan
        = item(QStringLiteral("Butter Naan"), QStringLiteral("3"), QStringLiteral("120.00"));
    naan.insert(QStringLiteral("instruction"), QStringLiteral("Well done"));
    return { paneer, naan };
}

inline QVariantMap taxRow(const QString& name, const QString& amount)
{
    return { { QStringLiteral("tax_name"), name }, { QStringLiteral("tax_rate"), 2.5 },
        { QStringLiteral("tax_amount"), amount } };
}

inline QVariantMap payment(const QString& title, const QString& amount)
{
    return { { QStringLiteral("title"), title }, { QStringLiteral("amount"), amount } };
}

inline QVariantMap order(const QVariantList& items = twoItems())
{
    return {
        { QStringLiteral("tenant_name"), QStringLiteral("Spice Route Kitchen") },
        { QStringLiteral("branch_name"), QStringLiteral("Riverside") },
        { QStringLiteral("branch_address"), QStringLiteral("12 Market Street, Pune 411001") },
        { QStringLiteral("branch_phone"), QStringLiteral("020 5550 1042") },
        { QStringLiteral("food_license"), QStringLiteral("11521998000123") },
        { QStringLiteral("tax_registration"), QStringLiteral("27ABCDE1234F1Z5") },
        { QStringLiteral("logo_url"), QStringLiteral("https://logo.invalid/spice.png") },
        { QStringLiteral("order_number"), QStringLiteral("ORD-1042") },
        { QStringLiteral("token_number"), QStringLiteral("17") },
        { QStringLiteral("kot_number"), QStringLiteral("12") },
        { QStringLiteral("kot_label"), QStringLiteral("KOT #12") },
        { QStringLiteral("order_type"), QStringLiteral("dine_in") },
        { QStringLiteral("order_time"), QStringLiteral("05-03-2026 14:07") },
        { QStringLiteral("collection_code"), QStringLiteral("C1042") },
        { QStringLiteral("cashier_name"), QStringLiteral("Asha") },
        { QStringLiteral("customer_name"), QStringLiteral("Ravi Kumar") },
        { QStringLiteral("customer_phone"), QStringLiteral("9876543210") },
        { QStringLiteral("table_name"), QStringLiteral("T4") },
        { QStringLiteral("waiter_name"), QStringLiteral("Meera") },
        { QStringLiteral("kitchen_name"), QStringLiteral("Grill") },
        { QStringLiteral("items"), items },
        { QStringLiteral("subtotal"), QStringLiteral("640.00") },
        { QStringLiteral("tax"), QStringLiteral("32.00") },
        { QStringLiteral("tax_breakdown"),
            QVariantList { taxRow(QStringLiteral("CGST"), QStringLiteral("16.00")),
                taxRow(QStringLiteral("SGST"), QStringLiteral("16.00")) } },
        { QStringLiteral("discount"), QStringLiteral("0.00") },
        { QStringLiteral("discount_label"), QStringLiteral("Discount") },
        { QStringLiteral("total"), QStringLiteral("672.00") },
        { QStringLiteral("payment_breakdown_lines"),
            QVariantList { payment(QStringLiteral("Cash"), QStringLiteral("400.00")),
                payment(QStringLiteral("Card"), QStringLiteral("272.00")) } },
        { QStringLiteral("payment_status"), QStringLiteral("paid") },
        { QStringLiteral("payment_method"), QStringLiteral("cash") },
    };
}

// Fixed pictures: the sample logo for any address, the real QR drawing.
inline ReceiptPictureSources fixedPictures()
{
    return { [](QString) -> QCoro::Task<std::optional<QImage>> {
                co_return SampleReceipts::fixedLogo();
            },
        &ReceiptTemplateParser::generateQRImage };
}

} // namespace SampleOrderData
