/*
 * Supplies fixed sales figures for a demo outlet as JSON and as small PDF and Excel files built by
 * hand, byte by byte. The workbook is a set of XML parts packed by a minimal ZIP writer, which
 * relies on the checksum and little-endian helpers; the PDF writer notes the offset of each object
 * as it appends it. Seeding builds the answers once and registers them, so the query of a request
 * has no effect on them. The title and workbook builders take their text as parameters and keep no
 * state, so other reports can use them too.
 */
#include "DemoSalesReport.h"

#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>

namespace {
QJsonObject demoSalesFigure(double amount, int orders)
{
    return { { QStringLiteral("amount"), amount }, { QStringLiteral("order_count"), orders } };
}

// The order count is made up from the quantity with whole-number division: 64 sold gives 64 - 16 =
// 48 orders, 9 sold gives 9 - 2 = 7. A null sku leaves the key out altogether, which differs from
// the text "N/A" that one item carries.
QJsonObject demoSalesItem(int id, const char* name, const char* sku, int quantity, double revenue)
{
    QJsonObject item { { QStringLiteral("item_id"), id }, { QStringLiteral("item_name"), QLatin1String(name) },
        { QStringLiteral("quantity"), quantity }, { QStringLiteral("revenue"), revenue },
        { QStringLiteral("order_count"), quantity - quantity / 4 } };
    if (sku)
        item.insert(QStringLiteral("sku"), QLatin1String(sku));
    return item;
}

// Amounts are passed and sent as text with two decimals, unlike the summary, whose amounts are
// JSON numbers. The serial number is made from the id, as in DK-5012.
QJsonObject demoSalesOrder(int id, int type, const char* time, const char* total, int method, int status)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("order_serial_no"), QStringLiteral("DK-%1").arg(id) },
        { QStringLiteral("order_type"), type }, { QStringLiteral("order_datetime"), QLatin1String(time) },
        { QStringLiteral("total_amount_price"), QLatin1String(total) },
        { QStringLiteral("discount_amount_price"), QStringLiteral("0.00") },
        { QStringLiteral("delivery_charge_amount_price"), QStringLiteral("0.00") },
        { QStringLiteral("payment_method"), method }, { QStringLiteral("payment_status"), status },
        { QStringLiteral("transaction"), QJsonValue::Null }, { QStringLiteral("pos_payment_method"), QJsonValue::Null } };
}

// The CRC-32 that ZIP requires, worked out bit by bit without a table. It starts with all bits set
// and is inverted at the end, so empty data gives 0.
quint32 demoSalesCrc(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // sign-extended and disturb the upper 24 bits.
        crc ^= quint8(c);
        // The subtraction gives a mask of all ones when the low bit is set and zero when it is
        // not, so the polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the low bytes of the value, least significant first, as ZIP wants: 0x04034b50 in four
// bytes becomes 50 4b 03 04. Higher bytes that do not fit the count are dropped.
void demoSalesPut(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A ZIP archive of stored (uncompressed) entries: enough for a workbook.
QByteArray demoSalesZip(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // Entries go straight to the output while their directory records gather separately, because
    // the directory has to follow the last entry.
    QByteArray out, directory;
    for (const auto& [name, data] : entries) {
        // Taken before the local header is appended, since the directory must point at the
        // header's first byte. The first entry has offset 0.
        const quint32 offset = quint32(out.size());
        const quint32 crc = demoSalesCrc(data);
        // These 26 bytes are the same in the local header and in the directory record, so they are
        // built once. Their order is fixed by the format.
        QByteArray common;
        demoSalesPut(common, 20, 2); // version needed
        demoSalesPut(common, 0, 2); // flags
        demoSalesPut(common, 0, 2); // stored
        demoSalesPut(common, 0, 2); // time
        // The day is in the low five bits and the month above them, so 0x21 is 1 * 32 + 1. A fixed
        // date also keeps the bytes the same from run to run.
        demoSalesPut(common, 0x21, 2); // date: 1980-01-01
        demoSalesPut(common, crc, 4);
        // Compressed and uncompressed size are equal because the data is stored as it is.
        demoSalesPut(common, quint32(data.size()), 4);
        demoSalesPut(common, quint32(data.size()), 4);
        demoSalesPut(common, quint32(name.size()), 2);
        demoSalesPut(common, 0, 2); // extra
        demoSalesPut(out, 0x04034b50, 4);
        out += common + name + data;
        demoSalesPut(directory, 0x02014b50, 4);
        demoSalesPut(directory, 20, 2); // made by
        directory += common;
        demoSalesPut(directory, 0, 2); // comment
        demoSalesPut(directory, 0, 2); // disk
        demoSalesPut(directory, 0, 2); // internal attributes
        demoSalesPut(directory, 0, 4); // external attributes
        demoSalesPut(directory, offset, 4);
        directory += name;
    }
    // Must be read before the directory is appended, as the closing record gives the place where
    // the directory begins.
    const quint32 start = quint32(out.size());
    out += directory;
    // The closing record, from which readers find the directory: two disk numbers written as one
    // zero, the entry count for this disk and in total, the directory's size and start, and an
    // empty comment.
    demoSalesPut(out, 0x06054b50, 4);
    demoSalesPut(out, 0, 4);
    demoSalesPut(out, quint32(entries.size()), 2);
    demoSalesPut(out, quint32(entries.size()), 2);
    demoSalesPut(out, quint32(directory.size()), 4);
    demoSalesPut(out, start, 4);
    demoSalesPut(out, 0, 2);
    return out;
}
}

namespace DemoSalesReport {

QJsonObject summary()
{
    QJsonArray topItems;
    const QList<std::tuple<const char*, const char*, int, double>> items {
        { "Cappuccino", "BEV-001", 64, 224.00 }, { "Butter Croissant", "BAK-004", 41, 143.50 },
        { "Flat White", "BEV-003", 38, 140.60 }, { "Blueberry Muffin", "BAK-007", 29, 94.25 },
        { "Iced Latte", "BEV-011", 24, 98.40 }, { "Avocado Toast", nullptr, 17, 127.50 },
        { "Cinnamon Roll", "BAK-009", 19, 66.50 }, { "Chai Latte", "BEV-014", 16, 57.60 },
        { "Ham & Cheese Toastie", "KIT-002", 12, 78.00 }, { "Hot Chocolate", "BEV-020", 11, 38.50 },
        { "Banana Bread", "BAK-012", 9, 31.50 }, { "Sparkling Water", "N/A", 8, 16.00 } };
    // Ids are given in list order, 101 to 112, so a row put in the middle shifts the ids after it.
    int id = 101;
    for (const auto& [name, sku, quantity, revenue] : items)
        topItems.append(demoSalesItem(id++, name, sku, quantity, revenue));
    // The figures agree with each other and should be changed together. Order types and payment
    // methods each add up to 1842.65 and 163 orders; sales less tax is 1842.65 - 126.43 = 1716.22;
    // the platforms add up to the delivery figure, 168.20 + 108.20 = 276.40 over 14 + 10 orders;
    // commission on the first is 18% of 168.20, or 30.28.
    const QJsonObject data {
        { QStringLiteral("summary"),
            QJsonObject { { QStringLiteral("total_sales"), 1842.65 }, { QStringLiteral("net_sales"), 1716.22 },
                { QStringLiteral("total_orders"), 163 }, { QStringLiteral("average_order_value"), 11.3 },
                { QStringLiteral("total_guests"), 57 } } },
        { QStringLiteral("order_type_breakdown"),
            QJsonObject { { QStringLiteral("Takeaway"), demoSalesFigure(921.4, 88) },
                { QStringLiteral("Dine In"), demoSalesFigure(644.85, 51) },
                { QStringLiteral("Delivery"), demoSalesFigure(276.4, 24) } } },
        { QStringLiteral("payment_breakdown"),
            QJsonObject { { QStringLiteral("Cash"), demoSalesFigure(612.3, 61) },
                { QStringLiteral("Card"), demoSalesFigure(801.55, 66) },
                { QStringLiteral("UPI"), demoSalesFigure(252.4, 22) },
                { QStringLiteral("Online Wallet"), demoSalesFigure(176.4, 14) } } },
        { QStringLiteral("top_items"), topItems },
        { QStringLiteral("offer_breakdown"),
            QJsonObject { { QStringLiteral("total_discounts"), 64.2 },
                { QStringLiteral("by_source"),
                    QJsonObject { { QStringLiteral("Manual/Direct"), 21.5 }, { QStringLiteral("Swiggy Promo"), 26.4 },
                        { QStringLiteral("Zomato"), 16.3 } } } } },
        { QStringLiteral("aggregator_breakdown"),
            QJsonArray { QJsonObject { { QStringLiteral("platform_id"), 1 }, { QStringLiteral("platform_name"), QStringLiteral("Swiggy") },
                             { QStringLiteral("order_count"), 14 }, { QStringLiteral("revenue"), 168.2 },
                             { QStringLiteral("commission"), 30.28 }, { QStringLiteral("commission_rate"), 18 },
                             { QStringLiteral("net_revenue"), 137.92 } },
                QJsonObject { { QStringLiteral("platform_id"), 2 }, { QStringLiteral("platform_name"), QStringLiteral("Zomato") },
                    { QStringLiteral("order_count"), 10 }, { QStringLiteral("revenue"), 108.2 },
                    { QStringLiteral("commission"), 21.64 }, { QStringLiteral("commission_rate"), 20 },
                    { QStringLiteral("net_revenue"), 86.56 } } } },
        { QStringLiteral("tax_breakdown"),
            QJsonObject { { QStringLiteral("total"), 126.43 },
                { QStringLiteral("by_type"), QJsonObject { { QStringLiteral("CGST 2.5%"), 63.22 }, { QStringLiteral("SGST 2.5%"), 63.21 } } } } },
        { QStringLiteral("filters"), QJsonObject {} },
    };
    return data;
}

QByteArray pdf()
{
    return pdfTitled("Sales Summary Report - Brelvo Demo Kitchen");
}

// The title goes into a PDF string between round brackets as it stands, so brackets in it must be
// balanced and a backslash already escaped.
QByteArray pdfTitled(const QByteArray& title)
{
    // One page with the title: a small but whole PDF.
    const QByteArray text = "BT /F1 18 Tf 72 760 Td (" + title + ") Tj ET";
    // An object's number is its place in this list plus one, and the references such as "2 0 R"
    // rely on that. Reordering the list breaks them. The stream length is measured from the text,
    // so it follows the title.
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, so it points at the object's number. The first is
        // 9, the length of the header line.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // One more than the object count, because entry 0 is the free entry the format demands: five
    // objects give "0 6".
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the ten padded digits and the space before the
    // line break: "0000000009 00000 n ".
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// The values repeat figures from summary() as text, so a change there has to be made here as well.
QByteArray xlsx()
{
    return workbook("Sales Summary",
        { { "Total Sales", "1842.65" }, { "Net Sales", "1716.22" }, { "Total Orders", "163" },
            { "Average Order Value", "11.3" } });
}

// Labels are written as inline strings, which saves a shared-strings part, and values as plain
// numbers, so each value must be numeric text. Nothing is escaped: names and labels must already
// be valid XML text. The first pair lands in A1 and B1, and an empty list gives a sheet without
// rows.
QByteArray workbook(const QByteArray& sheetName, const QList<QPair<QByteArray, QByteArray>>& figures)
{
    QByteArray rows;
    int r = 1;
    for (const auto& [label, value] : figures) {
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r)
            + "\" t=\"inlineStr\"><is><t>" + label + "</t></is></c><c r=\"B" + QByteArray::number(r) + "\"><v>"
            + value + "</v></c></row>";
        ++r;
    }
    const QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                             "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
        + rows + "</sheetData></worksheet>";
    // The parts find each other by name: the root relationship leads to the workbook, its rId1
    // leads through the second relationship part to the sheet, and the content types list both
    // paths. Renaming a part means changing each mention.
    return demoSalesZip({
        { "[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "</Types>" },
        { "_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>" },
        { "xl/workbook.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"" + sheetName + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
        { "xl/_rels/workbook.xml.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "</Relationships>" },
        { "xl/worksheets/sheet1.xml", sheet },
    });
}

void seed(FakeBackOffice& backOffice)
{
    backOffice.on("GET", QStringLiteral("/admin/sales-summary-report"),
        FakeResponse::json(QJsonObject { { QStringLiteral("success"), true },
            { QStringLiteral("message"), QStringLiteral("Sales summary report") },
            { QStringLiteral("data"), summary() } }));
    backOffice.on("GET", QStringLiteral("/admin/sales-report"),
        FakeResponse::json(QJsonObject { { QStringLiteral("data"),
            QJsonArray { demoSalesOrder(5012, 1, "2025-01-15 09:12:44", "12.40", 1, 5),
                demoSalesOrder(5013, 2, "2025-01-15 09:20:03", "8.75", 2, 5),
                demoSalesOrder(5014, 5, "2025-01-15 09:41:37", "23.10", 3, 10) } } }));
    // One response object serves both downloads, so body and content type have to be replaced
    // together before the second registration.
    FakeResponse file;
    file.body = pdf();
    file.contentType = "application/pdf";
    backOffice.on("GET", QStringLiteral("/admin/sales-summary-report/pdf"), file);
    file.body = xlsx();
    file.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    backOffice.on("GET", QStringLiteral("/admin/sales-summary-report/export"), file);
}

}
