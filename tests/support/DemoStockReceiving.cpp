/*
 * Answers the stock receiving calls of the fake back office from two in-memory maps, one of stock
 * issues and one of incoming transfers, and builds the challan PDF byte by byte. seed() refills
 * the maps and registers the routes; the handlers read the maps when a request comes, so a list or
 * detail asked for after a receipt shows the changed record. A record is decided once:
 * receiveIssue() needs status "issued" and decideTransfer() needs "pending", and both store
 * another status, so a second attempt gets 422.
 */
#include "DemoStockReceiving.h"

#include "DemoOrders.h"
#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QMap>

namespace {
QJsonObject demoLocation(int id, const char* name)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) } };
}

QJsonObject demoUser(const char* name)
{
    return { { QStringLiteral("id"), 101 }, { QStringLiteral("name"), QLatin1String(name) } };
}

QJsonObject rawMaterialLine(int id, const char* name, const char* unit, const char* quantity)
{
    return { { QStringLiteral("id"), id }, { QStringLiteral("quantity"), QLatin1String(quantity) },
        { QStringLiteral("received_quantity"), QJsonValue() },
        { QStringLiteral("discrepancy_quantity"), QJsonValue() },
        { QStringLiteral("inventory"),
            QJsonObject { { QStringLiteral("id"), id + 1000 },
                { QStringLiteral("raw_material"),
                    QJsonObject { { QStringLiteral("id"), id + 2000 }, { QStringLiteral("name"), QLatin1String(name) },
                        { QStringLiteral("purchase_unit"), QLatin1String(unit) } } },
                { QStringLiteral("production_item"), QJsonValue() } } } };
}

// Fills in null or false where nothing has happened yet; reset() then replaces single values with
// insert(), which overwrites a key already there.
QJsonObject issue(int id, const char* status, const char* date)
{
    return { { QStringLiteral("id"), id },
        { QStringLiteral("reference_number"), QStringLiteral("SI-2026-%1").arg(id) },
        { QStringLiteral("dc_number"), QJsonValue() }, { QStringLiteral("status"), QLatin1String(status) },
        { QStringLiteral("issue_date"), QLatin1String(date) }, { QStringLiteral("issued_at"), QJsonValue() },
        { QStringLiteral("notes"), QJsonValue() }, { QStringLiteral("has_discrepancy"), false },
        { QStringLiteral("from_location"), demoLocation(3, "Central Store") },
        { QStringLiteral("to_location"), QJsonValue() },
        { QStringLiteral("to_branch"), demoLocation(1, "Harbour St") },
        { QStringLiteral("issued_by"), demoUser("Anita Rao") }, { QStringLiteral("received_by"), QJsonValue() },
        { QStringLiteral("received_at"), QJsonValue() } };
}

// A record's map key has to equal its own "id" value, because the handlers find it by the key
// alone.
struct DemoReceiving {
    QMap<int, QJsonObject> issues; // by id, listed newest first
    QMap<int, QJsonObject> transfers;
};

DemoReceiving& demo()
{
    static DemoReceiving d;
    return d;
}

void reset()
{
    DemoReceiving& d = demo();
    d.issues.clear();
    d.transfers.clear();

    QJsonObject waiting = issue(501, "issued", "2026-12-17T08:30:00Z");
    waiting.insert(QStringLiteral("dc_number"), QStringLiteral("DC-2026-0142"));
    waiting.insert(QStringLiteral("notes"), QStringLiteral("Morning run"));
    // The third line has another shape than the two before it: its name and unit stand directly on
    // the line, with no inventory object and no received or discrepancy keys. Its quantity "12.5"
    // has one decimal, and a full receipt records it as "12.50".
    waiting.insert(QStringLiteral("items"),
        QJsonArray { rawMaterialLine(1, "Flour", "kg", "25.00"), rawMaterialLine(2, "Sugar", "kg", "10.00"),
            QJsonObject { { QStringLiteral("id"), 3 }, { QStringLiteral("quantity"), QStringLiteral("12.5") },
                { QStringLiteral("item_name"), QStringLiteral("Butter") }, { QStringLiteral("unit"), QStringLiteral("kg") } } });
    d.issues.insert(501, waiting);

    QJsonObject received = issue(498, "received", "2026-12-14T07:45:00Z");
    received.insert(QStringLiteral("has_discrepancy"), true);
    received.insert(QStringLiteral("received_by"), demoUser("Priya Nair"));
    // These figures have to agree by hand, as nothing computes them for seeded records: 20.00
    // issued less 18.50 received gives 1.50, so has_discrepancy is true for the whole issue
    // although the cream line came in full.
    QJsonObject milk = rawMaterialLine(4, "Milk", "L", "20.00");
    milk.insert(QStringLiteral("received_quantity"), QStringLiteral("18.50"));
    milk.insert(QStringLiteral("discrepancy_quantity"), QStringLiteral("1.50"));
    QJsonObject cream = rawMaterialLine(5, "Cream", "L", "5.00");
    cream.insert(QStringLiteral("received_quantity"), QStringLiteral("5.00"));
    cream.insert(QStringLiteral("discrepancy_quantity"), QStringLiteral("0.00"));
    received.insert(QStringLiteral("items"), QJsonArray { milk, cream });
    d.issues.insert(498, received);

    QJsonObject cancelled = issue(495, "cancelled", "2026-12-10T09:00:00Z");
    cancelled.insert(QStringLiteral("items"), QJsonArray { rawMaterialLine(6, "Rice", "kg", "50.00") });
    d.issues.insert(495, cancelled);

    d.transfers.insert(77,
        QJsonObject { { QStringLiteral("id"), 77 }, { QStringLiteral("reference_number"), QStringLiteral("GVF-DSP-0091") },
            { QStringLiteral("source_shop_name"), QStringLiteral("Green Valley Farms") },
            { QStringLiteral("status"), QStringLiteral("pending") },
            { QStringLiteral("dispatch_date"), QStringLiteral("2026-12-16") },
            { QStringLiteral("total_value"), QStringLiteral("4820.50") }, { QStringLiteral("notes"), QJsonValue() },
            { QStringLiteral("external_dispatch_id"), 9001 },
            { QStringLiteral("branch"), demoLocation(1, "Harbour St") },
            { QStringLiteral("items"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), 701 }, { QStringLiteral("item_name"), QStringLiteral("Roma Tomatoes") },
                                 { QStringLiteral("quantity"), QStringLiteral("40.00") }, { QStringLiteral("unit"), QStringLiteral("kg") },
                                 { QStringLiteral("unit_cost"), QStringLiteral("62.00") },
                                 { QStringLiteral("matched_inventory_id"), 12 },
                                 { QStringLiteral("matched_raw_material_id"), QJsonValue() },
                                 { QStringLiteral("matched_item_name"), QStringLiteral("Tomatoes") },
                                 { QStringLiteral("match_status"), QStringLiteral("matched") } },
                    QJsonObject { { QStringLiteral("id"), 702 }, { QStringLiteral("item_name"), QStringLiteral("Micro Basil") },
                        { QStringLiteral("quantity"), QStringLiteral("1.50") }, { QStringLiteral("unit"), QStringLiteral("kg") },
                        { QStringLiteral("unit_cost"), QStringLiteral("1560.00") },
                        { QStringLiteral("matched_inventory_id"), QJsonValue() },
                        { QStringLiteral("matched_raw_material_id"), QJsonValue() },
                        { QStringLiteral("match_status"), QStringLiteral("unmatched") } } } } });
    // The total and the quantity are JSON numbers here, unlike the text of transfer 77, and notes,
    // branch, unit cost and the match keys are absent.
    d.transfers.insert(74,
        QJsonObject { { QStringLiteral("id"), 74 }, { QStringLiteral("reference_number"), QStringLiteral("OCB-TR-3310") },
            { QStringLiteral("source_shop_name"), QStringLiteral("Ocean Catch Bros") },
            { QStringLiteral("status"), QStringLiteral("rejected") },
            { QStringLiteral("dispatch_date"), QStringLiteral("2026-12-12") },
            { QStringLiteral("total_value"), 2150 }, { QStringLiteral("external_dispatch_id"), QJsonValue() },
            { QStringLiteral("items"),
                QJsonArray { QJsonObject { { QStringLiteral("id"), 741 }, { QStringLiteral("item_name"), QStringLiteral("Prawns") },
                    { QStringLiteral("quantity"), 6 }, { QStringLiteral("unit"), QStringLiteral("kg") } } } } });
}

// Puts the records on a single page whatever page is asked for; only the status parameter is read,
// and without it no record is left out. The total counts the rows after the filter: "received"
// leaves one of the three seeded issues.
FakeResponse demoPage(const QMap<int, QJsonObject>& records, const RecordedRequest& request)
{
    const QString status = request.query.queryItemValue(QStringLiteral("status"));
    QJsonArray rows;
    // QMap sorts by ascending id, so walking back from the end gives 501, 498, 495. The step back
    // comes before the read because end() points past the last record; with an empty map the loop
    // never starts.
    for (auto it = records.end(); it != records.begin();) {
        --it;
        if (status.isEmpty() || it->value(QStringLiteral("status")).toString() == status)
            rows.append(*it);
    }
    return FakeResponse::json({ { QStringLiteral("success"), true },
        { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("current_page"), 1 }, { QStringLiteral("data"), rows },
                { QStringLiteral("last_page"), 1 }, { QStringLiteral("per_page"), 20 },
                { QStringLiteral("total"), rows.size() } } } });
}

FakeResponse demoDetail(const QMap<int, QJsonObject>& records, const RecordedRequest& request)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    if (!records.contains(id))
        return FakeResponse::failure(404, QStringLiteral("Not found"));
    return FakeResponse::json({ { QStringLiteral("success"), true }, { QStringLiteral("data"), records.value(id) } });
}

FakeResponse receiveIssue(const RecordedRequest& request)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    // An unknown id gives an empty object, whose status is an empty string, so it is refused with
    // the same 422 as an issue already received or cancelled.
    QJsonObject record = demo().issues.value(id);
    if (record.value(QStringLiteral("status")).toString() != QLatin1String("issued"))
        return FakeResponse::failure(422, QStringLiteral("This stock issue cannot be received."));
    QMap<int, double> received;
    for (const QJsonValue& line : request.json().value(QStringLiteral("items")).toArray())
        received.insert(line[QStringLiteral("id")].toInt(), line[QStringLiteral("received_quantity")].toDouble());
    QJsonArray items;
    bool short_ = false;
    for (const QJsonValue& value : record.value(QStringLiteral("items")).toArray()) {
        QJsonObject line = value.toObject();
        const double issued = line.value(QStringLiteral("quantity")).toString().toDouble();
        // A line the request leaves out counts as received in full. For flour issued at 25.00, a
        // sent 24 gives received "24.00" and discrepancy "1.00"; a sent 26 gives "26.00" and
        // "0.00", as a surplus is not counted as a discrepancy.
        const double got = received.value(line.value(QStringLiteral("id")).toInt(), issued);
        line.insert(QStringLiteral("received_quantity"), QString::number(got, 'f', 2));
        line.insert(QStringLiteral("discrepancy_quantity"), QString::number(qMax(0.0, issued - got), 'f', 2));
        // One short line is enough to mark the issue. The margin of 0.001 keeps floating-point
        // residue from counting as a shortage.
        short_ = short_ || issued - got > 0.001;
        items.append(line);
    }
    record.insert(QStringLiteral("items"), items);
    record.insert(QStringLiteral("status"), QStringLiteral("received"));
    record.insert(QStringLiteral("has_discrepancy"), short_);
    // The session's staff member received it.
    const QJsonObject staff = DemoOrders::staff();
    record.insert(QStringLiteral("received_by"),
        QJsonObject { { QStringLiteral("id"), staff.value(QStringLiteral("id")) },
            { QStringLiteral("name"), staff.value(QStringLiteral("name")) } });
    // The request's notes take the place of the seeded ones. If the request has no such key,
    // value() is undefined and insert() removes notes from the record.
    record.insert(QStringLiteral("notes"), request.json().value(QStringLiteral("notes")));
    // The record is a copy, so nothing of the receipt lasts until it is put back under its id.
    demo().issues.insert(id, record);
    return FakeResponse::json({ { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("Stock received") } });
}

// Settles a pending transfer either way; the given status is stored as it stands, and quantities
// are touched only when it is "received". An unknown id has no status and is refused like a
// settled transfer.
FakeResponse decideTransfer(const RecordedRequest& request, const QString& status)
{
    const int id = request.pathParams.value(QStringLiteral("id")).toInt();
    QJsonObject record = demo().transfers.value(id);
    if (record.value(QStringLiteral("status")).toString() != QLatin1String("pending"))
        return FakeResponse::failure(422, QStringLiteral("This transfer is no longer pending."));
    record.insert(QStringLiteral("status"), status);
    if (status == QLatin1String("received")) {
        QMap<int, double> received;
        for (const QJsonValue& line : request.json().value(QStringLiteral("items")).toArray())
            received.insert(line[QStringLiteral("id")].toInt(), line[QStringLiteral("received_quantity")].toDouble());
        QJsonArray items;
        for (const QJsonValue& value : record.value(QStringLiteral("items")).toArray()) {
            QJsonObject line = value.toObject();
            const int lineId = line.value(QStringLiteral("id")).toInt();
            // Unlike in receiveIssue(), a line the request leaves out gets no received_quantity,
            // and no discrepancy is worked out.
            if (received.contains(lineId))
                line.insert(QStringLiteral("received_quantity"), QString::number(received.value(lineId), 'f', 2));
            items.append(line);
        }
        record.insert(QStringLiteral("items"), items);
    }
    demo().transfers.insert(id, record);
    return FakeResponse::json({ { QStringLiteral("success"), true }, { QStringLiteral("message"), QStringLiteral("OK") } });
}

// The title is empty for an id without a record or an issue whose dc_number is null; the PDF then
// carries the fixed words alone.
FakeResponse challan(const QString& title)
{
    FakeResponse r;
    r.body = DemoStockReceiving::challanPdf(title.toLatin1());
    r.contentType = "application/pdf";
    return r;
}
} // namespace

QByteArray DemoStockReceiving::challanPdf(const QByteArray& title)
{
    // The title goes between the parentheses of a PDF string as it is, so it must hold no
    // backslash or unbalanced parenthesis. PDF measures from the lower left corner, so 72 760 puts
    // the line near the top of the 842 high page.
    const QByteArray text = "BT /F1 18 Tf 72 760 Td (Delivery Challan " + title + ") Tj ET";
    // An object's number is its place in this list counted from 1, and references such as "4 0 R"
    // are written by hand, so reordering the list means renumbering them. Length counts the
    // stream's bytes without the line breaks around it: for the title DC-2026-0142 it is 41 + 12 +
    // 7 = 60.
    const QList<QByteArray> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is added, as the table needs the byte where each
        // one begins. The header is 9 bytes long, so object 1 starts at 9 and object 2 at 58.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The count is one more than the objects, 6 for five, because entry 0 heads the list of free
    // objects.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes, which the space before the line break completes; offset 9
    // becomes 0000000009.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

void DemoStockReceiving::seed(FakeBackOffice& backOffice)
{
    reset();
    backOffice.on("GET", QStringLiteral("/pos/stock-issues"),
        [](const RecordedRequest& r) { return demoPage(demo().issues, r); });
    backOffice.on("GET", QStringLiteral("/pos/stock-issues/{id}"),
        [](const RecordedRequest& r) { return demoDetail(demo().issues, r); });
    backOffice.on("POST", QStringLiteral("/pos/stock-issues/{id}/receive"), &receiveIssue);
    backOffice.on("GET", QStringLiteral("/pos/stock-issues/{id}/dc"), [](const RecordedRequest& r) {
        return challan(demo().issues.value(r.pathParams.value(QStringLiteral("id")).toInt())
                .value(QStringLiteral("dc_number"))
                .toString());
    });
    backOffice.on("GET", QStringLiteral("/pos/incoming-transfers"),
        [](const RecordedRequest& r) { return demoPage(demo().transfers, r); });
    backOffice.on("GET", QStringLiteral("/pos/incoming-transfers/{id}"),
        [](const RecordedRequest& r) { return demoDetail(demo().transfers, r); });
    backOffice.on("POST", QStringLiteral("/pos/incoming-transfers/{id}/receive"),
        [](const RecordedRequest& r) { return decideTransfer(r, QStringLiteral("received")); });
    backOffice.on("POST", QStringLiteral("/pos/incoming-transfers/{id}/reject"),
        [](const RecordedRequest& r) { return decideTransfer(r, QStringLiteral("rejected")); });
    backOffice.on("GET", QStringLiteral("/pos/incoming-transfers/{id}/dc"), [](const RecordedRequest& r) {
        return challan(demo().transfers.value(r.pathParams.value(QStringLiteral("id")).toInt())
                .value(QStringLiteral("reference_number"))
                .toString());
    });
}
