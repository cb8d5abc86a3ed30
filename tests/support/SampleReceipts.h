#pragma once

// Printable line lists shared by the renderer tests and the benchmark.
// Header only: users link brelvo_thermal_printing.

#include "ReceiptTemplateParser.h"

#include <QBuffer>
#include <QImage>
#include <QVariantList>
#include <QVariantMap>

namespace SampleReceipts {

inline QVariantMap text(const QString& text, const QVariantMap& styles = {})
{
    QVariantMap line { { QStringLiteral("text"), text } };
    if (!styles.isEmpty())
        line.insert(QStringLiteral("styles"), styles);
    return line;
}

inline QVariantMap split(const QString& left, const QString& right, bool bold = false)
{
    QVariantMap styles { { QStringLiteral("align"), QStringLiteral("split") } };
    if (bold)
        styles.insert(QStringLiteral("bold"), true);
    return text(left + u'|' + right, styles);
}

inline QVariantMap centred(const QString& line, bool bold = false, int size = 1)
{
    return text(line,
        { { QStringLiteral("align"), QStringLiteral("center") }, { QStringLiteral("bold"), bold },
            { QStringLiteral("size"), size } });
}

inline QVariantMap rule(const QString& ch = QStringLiteral("-"))
{
    return { { QStringLiteral("line_type"), QStringLiteral("dashed") },
        { QStringLiteral("line_ch"), ch } };
}

// One item group: its lines as {"text", "styles"} maps.
inline QVariantMap itemGroup(const QStringList& lines, bool boldFirst = true)
{
    QVariantList group;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QVariantMap line { { QStringLiteral("text"), lines[i] } };
        if (i == 0 && boldFirst)
            line.insert(QStringLiteral("styles"), QVariantMap { { QStringLiteral("bold"), true } });
        group << line;
    }
    return { { QStringLiteral("item_group"), group } };
}

// A 96 x 48 logo drawn pixel by pixel (no fonts, no antialiasing), passed
// through PNG like a downloaded one.
inline QImage fixedLogo()
{
    QImage picture(96, 48, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 96; ++x) {
            const bool border = x < 3 || x >= 93 || y < 3 || y >= 45;
            const bool diamond = qAbs(x - 48) + qAbs(y - 24) <= 16;
            const bool stripe = (x / 6) % 2 == 0 && y > 8 && y < 40 && (x < 24 || x > 72);
            if (border || diamond || stripe)
                picture.setPixel(x, y, qRgba(20, 20, 20, 255));
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QImage::fromData(png, "PNG");
}

// A bill of 30 printable lines on 80 mm paper: logo, centred and wrapped
// header, split rows, three item groups, totals and the QR of "ORD-1042".
inline QVariantList receipt30Lines()
{
    const QVariantMap left { { QStringLiteral("align"), QStringLiteral("left") },
        { QStringLiteral("bold"), true } };
    return {
        QVariantMap { { QStringLiteral("logo_image"), fixedLogo() } },
        centred(QStringLiteral("Spice Route Kitchen"), true, 2),
        centred(QStringLiteral("12 Market Street, Riverside Commercial Complex, Pune 411001")),
        centred(QStringLiteral("Phone: 020 5550 1042")),
        centred(QStringLiteral("GSTIN: 27ABCDE1234F1Z5")),
        rule(QStringLiteral("=")),
        centred(QStringLiteral("TAX INVOICE"), true),
        rule(),
        split(QStringLiteral("Order:"), QStringLiteral("ORD-1042")),
        split(QStringLiteral("Date:"), QStringLiteral("2026-03-05 14:07")),
        split(QStringLiteral("Type:"), QStringLiteral("Dine In")),
        split(QStringLiteral("Table:"), QStringLiteral("T4")),
        split(QStringLiteral("Cashier:"), QStringLiteral("Asha")),
        rule(),
        text(QStringLiteral("Item                          Qty     Amount"), left),
        rule(),
        QVariantMap { { QStringLiteral("items"),
            QVariantList {
                itemGroup({ QStringLiteral("Paneer Butter Masala          2     480.00"),
                    QStringLiteral("  + Extra Cheese                    40.00") }),
                itemGroup({ QStringLiteral("Garlic Naan                   4     160.00") }),
                itemGroup({ QStringLiteral("Mango Lassi \U0001F96D              2     120.00"),
                    QStringLiteral("  Note: less sugar") }),
            } } },
        rule(),
        split(QStringLiteral("Subtotal:"), QStringLiteral("Rs.800.00")),
        split(QStringLiteral("CGST 2.5%:"), QStringLiteral("20.00")),
        split(QStringLiteral("SGST 2.5%:"), QStringLiteral("20.00")),
        split(QStringLiteral("Service Charge:"), QStringLiteral("40.00")),
        rule(QStringLiteral("=")),
        split(QStringLiteral("TOTAL:"), QStringLiteral("\u20B9880.00"), true),
        rule(QStringLiteral("=")),
        split(QStringLiteral("Paid by:"), QStringLiteral("UPI")),
        centred(QStringLiteral("Scan to track your order")),
        QVariantMap { { QStringLiteral("qr_code_image"),
            ReceiptTemplateParser::generateQRImage(QStringLiteral("ORD-1042"))
                .value_or(QImage()) } },
        centred(QStringLiteral("Thank you for dining with us! Please visit again soon \U0001F64F")),
        text(QStringLiteral("Powered by Brelvo POS"),
            { { QStringLiteral("align"), QStringLiteral("right") } }),
    };
}

// A bill of 100 items on 80 mm paper, two lines each, without pictures.
inline QVariantList bill100Items()
{
    QVariantList groups;
    for (int i = 1; i <= 100; ++i) {
        groups << itemGroup({ QStringLiteral("Item number %1").arg(i, 3).leftJustified(30)
                + QStringLiteral("1") + QStringLiteral("%1").arg(i * 10, 11, 10),
            QStringLiteral("  + Extra sauce                     15.00") });
    }
    return {
        centred(QStringLiteral("Spice Route Kitchen"), true, 2),
        centred(QStringLiteral("12 Market Street, Riverside Commercial Complex, Pune 411001")),
        rule(),
        split(QStringLiteral("Order:"), QStringLiteral("ORD-2000")),
        split(QStringLiteral("Date:"), QStringLiteral("2026-03-05 14:07")),
        rule(),
        QVariantMap { { QStringLiteral("items"), groups } },
        rule(),
        split(QStringLiteral("Subtotal:"), QStringLiteral("50500.00")),
        split(QStringLiteral("TOTAL:"), QStringLiteral("53025.00"), true),
        centred(QStringLiteral("Thank you!")),
    };
}

} // namespace SampleReceipts
