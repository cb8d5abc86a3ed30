/*
 * Plays the back office's delivery desk over a fixed table of orders and a map holding what has
 * been done to each of them. Handlers change the map by order id, and the listing and order pages
 * merge its entries into their JSON, so an action shows up on the next read. The aggregator's
 * handlers use the awb, status, courier and freight fields; the partner's use the partner status,
 * carrier, fee and read count. Partner calls follow an order: request quotes, read the status
 * twice, accept, then track. Both sets of routes are registered in either mode; the environment
 * only decides the settings and the starting booking.
 */
#include "DemoDelivery.h"

#include "FakeBackOffice.h"

#include <QJsonArray>
#include <QMap>

namespace {
// The text fields point at string literals, which live for the whole program, so rows can be
// copied freely without owning anything.
struct DemoDeliveryOrder {
    int id;
    const char* serial;
    const char* classification;
    const char* customer;
    const char* address;
    const char* postcode;
    double total;
    const char* placed;
};

// Ids must stay unique because the lookup returns the first match, and they key the shipment map.
// reset() gives 7004 a shipment by number, so that row must stay in the table for the listing to
// show it.
const DemoDeliveryOrder kDemoDeliveries[] = {
    { 7001, "DL-2401", "hyperlocal", "Priya Shah", "14 Harbour Lane", "03801", 18.40, "09:12" },
    { 7002, "DL-2402", "hyperlocal", "Tom Baker", "3 Mill Court", "03801", 12.90, "09:26" },
    { 7003, "DL-2403", "hyperlocal", "Lena Ortiz", "88 Pleasant Street", "03801", 24.10, "09:41" },
    { 7004, "DL-2404", "normal", "Sam Okafor", "201 Route 1 Bypass", "03904", 31.50, "08:55" },
    { 7005, "DL-2405", "normal", "Grace Adebayo", "47 Ocean Boulevard", "03870", 22.75, "09:05" },
};

// What the desk has done to each order since the outlet was seeded.
struct DemoShipment {
    QString awb; // courier aggregator
    // Empty means no aggregator booking: tracking then answers 404 and dress() adds nothing.
    QString status;
    QString partnerStatus; // delivery partner
    // Filled when a quote is accepted, and it decides whether a listing row shows a fee, driver
    // and tracking link.
    QString carrier;
    double fee = 0;
    // Counts status reads since quotes were last requested; from the second one on, the quotes are
    // included.
    int statusReads = 0;
    QString bookedCourier; // courier aggregator
    double freight = 0;
};

// One map for the whole process, so it outlives any single FakeBackOffice and needs reset()
// between outlets. Readers use value(), which returns an empty copy for an unknown id, while
// handlers that change something use [], which inserts the entry.
QMap<int, DemoShipment>& demoShipments()
{
    static QMap<int, DemoShipment> shipments;
    return shipments;
}

// Read from the environment on each call, so set the variable before seeding. Unset or any other
// value means the courier aggregator.
bool demoPartnerMode()
{
    return qEnvironmentVariable("BRELVO_DEMO_DELIVERY") == QLatin1String("partner");
}

// Returns null for an id outside the table, which callers must expect: the outlet's other orders
// can be asked about too.
const DemoDeliveryOrder* demoDeliveryOrder(int id)
{
    for (const DemoDeliveryOrder& o : kDemoDeliveries)
        if (o.id == id)
            return &o;
    return nullptr;
}

QJsonObject demoDeliveryRow(const DemoDeliveryOrder& o)
{
    const DemoShipment s = demoShipments().value(o.id);
    QJsonObject row { { QStringLiteral("id"), o.id }, { QStringLiteral("order_serial_no"), QLatin1String(o.serial) },
        { QStringLiteral("order_type"), 5 }, { QStringLiteral("status"), 4 },
        { QStringLiteral("delivery_classification"), QLatin1String(o.classification) },
        { QStringLiteral("order_datetime"), QStringLiteral("Today, %1").arg(QLatin1String(o.placed)) },
        { QStringLiteral("total_currency_price"), QStringLiteral("$%1").arg(o.total, 0, 'f', 2) },
        { QStringLiteral("customer"), QJsonObject { { QStringLiteral("name"), QLatin1String(o.customer) } } },
        { QStringLiteral("delivery_address"),
            QJsonObject { { QStringLiteral("address"), QLatin1String(o.address) },
                { QStringLiteral("city"), QStringLiteral("Portsmouth") },
                { QStringLiteral("post_code"), QLatin1String(o.postcode) } } } };
    // Aggregator and partner fields are added independently of each other, each only when its own
    // part of the shipment is filled in.
    DemoDelivery::dressRow(o.id, row);
    // The status is present as soon as quotes are requested, well before there is a carrier.
    if (!s.partnerStatus.isEmpty())
        row.insert(QStringLiteral("hubrise_delivery_status"), s.partnerStatus);
    if (!s.carrier.isEmpty()) {
        row.insert(QStringLiteral("hubrise_delivery_carrier"), s.carrier);
        row.insert(QStringLiteral("hubrise_delivery_fee"), s.fee);
        row.insert(QStringLiteral("hubrise_driver_name"), QStringLiteral("Ravi"));
        row.insert(QStringLiteral("hubrise_delivery_tracking_url"),
            QStringLiteral("https://track.example/%1").arg(o.id));
    }
    return row;
}

// Filters by tab and serial in one pass while counting the whole table. The row total in meta
// therefore follows the filter, but the tab counts do not.
FakeResponse demoDeliveryListing(const RecordedRequest& request)
{
    const QString tab = request.query.queryItemValue(QStringLiteral("tab"));
    const QString search = request.query.queryItemValue(QStringLiteral("order_serial_no"));
    QJsonArray rows;
    QJsonObject counts { { QStringLiteral("hyperlocal"), 0 }, { QStringLiteral("normal"), 0 },
        { QStringLiteral("all"), 0 } };
    for (const DemoDeliveryOrder& o : kDemoDeliveries) {
        const QString group = QLatin1String(o.classification);
        // Counted before the filter, so a search never changes the tab figures: 3 hyperlocal, 2
        // normal and 5 in all.
        counts[group] = counts[group].toInt() + 1;
        counts[QStringLiteral("all")] = counts[QStringLiteral("all")].toInt() + 1;
        // A tab that names neither a classification nor "all", or is missing, gives no rows. The
        // search matches part of a serial in any case, so both "2403" and "dl-2403" find order
        // 7003.
        if ((tab == group || tab == QLatin1String("all"))
            && (search.isEmpty() || QLatin1String(o.serial).contains(search, Qt::CaseInsensitive)))
            rows.append(demoDeliveryRow(o));
    }
    return FakeResponse::json({ { QStringLiteral("data"), rows },
        { QStringLiteral("meta"),
            QJsonObject { { QStringLiteral("current_page"), 1 }, { QStringLiteral("last_page"), 1 },
                { QStringLiteral("total"), rows.size() } } },
        { QStringLiteral("counts"), counts } });
}

// Builds the success answer shared by the handlers here; failures are written out where they
// occur. The message key is left out altogether when there is no text.
FakeResponse demoShipAnswer(const QJsonObject& data = {}, const QString& message = {})
{
    QJsonObject body { { QStringLiteral("status"), true }, { QStringLiteral("data"), data } };
    if (!message.isEmpty())
        body.insert(QStringLiteral("message"), message);
    return FakeResponse::json(body);
}

// Air costs the customer 40 (what they paid at checkout), surface 55; the
// freight grows with the weight.
QJsonObject demoSpeeds(double weightKg)
{
    // The first kilogram is included. 0.8 kg adds nothing, while 2.5 kg adds 15 and makes air 77
    // and surface 53; the customer's fee doesn't change with weight.
    const double extra = weightKg > 1 ? (weightKg - 1) * 10 : 0;
    return { { QStringLiteral("air"),
                 QJsonObject { { QStringLiteral("rate"), 62 + extra }, { QStringLiteral("courier_id"), 24 },
                     { QStringLiteral("courier_name"), QStringLiteral("BlueDart Air") },
                     { QStringLiteral("estimated_days"), 1 }, { QStringLiteral("customer_fee"), 40 },
                     { QStringLiteral("mode"), QStringLiteral("air") } } },
        { QStringLiteral("surface"),
            QJsonObject { { QStringLiteral("rate"), 38 + extra }, { QStringLiteral("courier_id"), 31 },
                { QStringLiteral("courier_name"), QStringLiteral("Delhivery Surface") },
                { QStringLiteral("estimated_days"), 4 }, { QStringLiteral("customer_fee"), 55 },
                { QStringLiteral("mode"), QStringLiteral("surface") } } } };
}

FakeResponse demoRates(const RecordedRequest& request)
{
    // The desk's orders have their own postcodes; the outlet's other
    // delivery orders go to the town centre.
    const DemoDeliveryOrder* o = demoDeliveryOrder(request.pathParams.value(QStringLiteral("id")).toInt());
    // An order outside the table has no row to read, so the fallback also keeps the null pointer
    // from being used.
    const QString postcode = o ? QLatin1String(o->postcode) : QStringLiteral("03801");
    const QJsonObject courier { { QStringLiteral("rate"), 45.5 }, { QStringLiteral("courier_id"), 12 },
        { QStringLiteral("courier_name"), QStringLiteral("Dunzo Rider") } };
    // The weight reported here is the one passed to demoSpeeds() below, and the paid charge of 40
    // equals the air customer fee. Keep these equal when changing either, or the desk would see
    // rates for another weight.
    return demoShipAnswer({ { QStringLiteral("weight_kg"), 0.8 },
        { QStringLiteral("branch"), QJsonObject { { QStringLiteral("id"), 1 } } },
        { QStringLiteral("postcode"), postcode }, { QStringLiteral("customer_speed"), QStringLiteral("air") },
        { QStringLiteral("paid_delivery_charge"), 40 },
        { QStringLiteral("hyperlocal"),
            QJsonObject { { QStringLiteral("serviceable"), true }, { QStringLiteral("couriers"), QJsonArray { courier } } } },
        { QStringLiteral("normal"),
            QJsonObject { { QStringLiteral("serviceable"), true },
                { QStringLiteral("couriers"),
                    QJsonArray { demoSpeeds(0.8).value(QStringLiteral("surface")),
                        demoSpeeds(0.8).value(QStringLiteral("air")) } },
                { QStringLiteral("modes"), demoSpeeds(0.8) } } } });
}

FakeResponse demoCheckRate(const RecordedRequest& request)
{
    // A missing or non-numeric weight reads as 0 and so gets the base rates of 62 and 38.
    return demoShipAnswer({ { QStringLiteral("modes"),
        demoSpeeds(request.json().value(QStringLiteral("weight_kg")).toDouble()) } });
}

// An id that isn't a number becomes 0, which matches no order in the table.
int demoOrderId(const RecordedRequest& request)
{
    return request.pathParams.value(QStringLiteral("id")).toInt();
}

// Books any order id, in the table or not. Booking again overwrites the earlier courier and
// freight, and partner fields already in the entry stay.
FakeResponse demoBook(const RecordedRequest& request)
{
    DemoShipment& s = demoShipments()[demoOrderId(request)];
    // Derived from the id so that it is the same on each run: 7001 gives AWB91013.
    s.awb = QStringLiteral("AWB%1").arg(demoOrderId(request) * 13);
    s.status = QStringLiteral("booked");
    const QJsonObject body = request.json();
    const bool hyperlocal = body.value(QStringLiteral("delivery_type")).toString() == QLatin1String("hyperlocal");
    const int courier = body.value(QStringLiteral("courier_id")).toInt();
    // The delivery type wins over the courier id. For a normal delivery, 24 is the air courier
    // offered by demoSpeeds(), and every other id, or none, counts as surface.
    s.bookedCourier = hyperlocal ? QStringLiteral("Dunzo Rider")
        : courier == 24           ? QStringLiteral("BlueDart Air")
                                  : QStringLiteral("Delhivery Surface");
    // The default of 38, the base surface rate, applies whenever the value isn't a JSON number, so
    // a freight sent as text also ends up as 38.
    s.freight = body.value(QStringLiteral("freight")).toDouble(38);
    return demoShipAnswer({}, QStringLiteral("Delivery booked"));
}

FakeResponse demoShipTrack(const RecordedRequest& request)
{
    const DemoShipment s = demoShipments().value(demoOrderId(request));
    // Tests the status of a copy, so asking about an unbooked order leaves no empty entry in the
    // map.
    if (s.status.isEmpty())
        return FakeResponse::json({ { QStringLiteral("status"), false },
            { QStringLiteral("message"), QStringLiteral("No shipment booked") } }, 404);
    const char* steps[][3] = { { "Shipment booked", "Brelvo Demo Kitchen", "Today, 09:40" },
        { "Rider assigned", "Portsmouth", "Today, 09:52" }, { "Picked up", "Brelvo Demo Kitchen", "Today, 10:05" },
        { "In transit", "Portsmouth Hub", "Today, 10:20" }, { "Out for delivery", "Harbour Lane", "Today, 10:41" } };
    // The steps are written oldest first and prepended one by one, so the answer lists the newest,
    // "Out for delivery", at the top. Every booked order gets the same five.
    QJsonArray activities;
    for (const auto& step : steps)
        activities.prepend(QJsonObject { { QStringLiteral("activity"), QLatin1String(step[0]) },
            { QStringLiteral("location"), QLatin1String(step[1]) }, { QStringLiteral("date"), QLatin1String(step[2]) } });
    return demoShipAnswer({ { QStringLiteral("activities"), activities } });
}

// Depends on the id alone; the shipment map isn't consulted, so an unbooked order gets a label
// address as well.
FakeResponse demoShippingLabel(const RecordedRequest& request)
{
    return FakeResponse::json({ { QStringLiteral("status"), true }, { QStringLiteral("type"), QStringLiteral("pdf") },
        { QStringLiteral("label_url"), QStringLiteral("https://labels.example/%1.pdf").arg(demoOrderId(request)) } });
}

FakeResponse demoCancel(const RecordedRequest& request)
{
    // Drops the entire entry, so the order looks as if it was never booked and can be booked
    // again. An order without an entry gets the same answer.
    demoShipments().remove(demoOrderId(request));
    return demoShipAnswer({}, QStringLiteral("Delivery cancelled"));
}

// ---- delivery partner

FakeResponse demoRequestQuotes(const RecordedRequest& request)
{
    DemoShipment& s = demoShipments()[demoOrderId(request)];
    // Starting from an empty shipment sets the read count back to 0. Otherwise a repeated request
    // would show quotes at its first status read, and an earlier carrier and fee would remain on
    // the row.
    s = DemoShipment();
    s.partnerStatus = QStringLiteral("awaiting_quotes");
    return demoShipAnswer({}, QStringLiteral("Quotes requested"));
}

// Each call counts as a read, so it changes state although it is a GET. Quotes stay in the answer
// from the second read on, even after one is accepted. Their shapes differ: the first fee is text
// and the second a number, and the second quote has no drop-off time, so a reader has to cope with
// both.
FakeResponse demoQuoteStatus(const RecordedRequest& request)
{
    // The reference matters: with a copy the read count would be lost and the quotes would never
    // arrive.
    DemoShipment& s = demoShipments()[demoOrderId(request)];
    QJsonObject data { { QStringLiteral("hubrise_delivery_status"),
        s.partnerStatus.isEmpty() ? QJsonValue() : QJsonValue(s.partnerStatus) } };
    // The couriers answer by the second read.
    if (++s.statusReads >= 2)
        data.insert(QStringLiteral("quotes"),
            QJsonArray { QJsonObject { { QStringLiteral("id"), 44 }, { QStringLiteral("carrier"), QStringLiteral("Metro Riders") },
                             { QStringLiteral("fee"), QStringLiteral("12.5") },
                             { QStringLiteral("estimated_pickup_at"), QStringLiteral("10:20") },
                             { QStringLiteral("estimated_dropoff_at"), QStringLiteral("10:45") } },
                QJsonObject { { QStringLiteral("id"), 45 }, { QStringLiteral("carrier"), QStringLiteral("Swift Couriers") },
                    { QStringLiteral("fee"), 9.8 }, { QStringLiteral("estimated_pickup_at"), QStringLiteral("10:35") } } });
    return demoShipAnswer(data);
}

FakeResponse demoAcceptQuote(const RecordedRequest& request)
{
    DemoShipment& s = demoShipments()[demoOrderId(request)];
    // Quote 44 is the first one offered; any other id is taken as the second. Carrier and fee
    // repeat the figures in demoQuoteStatus() and must be kept equal to them.
    const bool metro = request.pathParams.value(QStringLiteral("quote")) == QLatin1String("44");
    s.partnerStatus = QStringLiteral("accepted");
    s.carrier = metro ? QStringLiteral("Metro Riders") : QStringLiteral("Swift Couriers");
    s.fee = metro ? 12.5 : 9.8;
    return demoShipAnswer();
}

FakeResponse demoPartnerCancel(const RecordedRequest& request)
{
    demoShipments().remove(demoOrderId(request));
    return demoShipAnswer({}, QStringLiteral("The courier request was stopped."));
}

// Moves an accepted delivery on to its way at the first call and leaves any other status alone.
// The reply carries no data, so the change is seen through the listing or the status read.
FakeResponse demoTrack(const RecordedRequest& request)
{
    DemoShipment& s = demoShipments()[demoOrderId(request)];
    if (s.partnerStatus == QLatin1String("accepted"))
        s.partnerStatus = QStringLiteral("out_for_delivery");
    return demoShipAnswer();
}
} // namespace

namespace DemoDelivery {

void reset()
{
    // Clearing comes first so that only the starting shipment of the chosen mode remains.
    demoShipments().clear();
    // One normal order is already with the courier.
    DemoShipment booked;
    // No courier name or freight is set, so the order page shows an empty courier and a freight of
    // 0 for this booking, unlike one made through demoBook().
    booked.awb = QStringLiteral("AWB190552");
    booked.status = QStringLiteral("in_transit");
    if (!demoPartnerMode())
        demoShipments().insert(7004, booked);
    else {
        // The same state that accepting quote 44 leaves behind, so this order can be tracked or
        // cancelled without asking for quotes first.
        DemoShipment accepted;
        accepted.partnerStatus = QStringLiteral("accepted");
        accepted.carrier = QStringLiteral("Metro Riders");
        accepted.fee = 12.5;
        demoShipments().insert(7004, accepted);
    }
}

QJsonObject settings()
{
    // The mode named here has to agree with the shipment reset() created, so the environment
    // variable must not change in between.
    if (!demoPartnerMode())
        return { { QStringLiteral("order_setup_delivery_mode"), QStringLiteral("shiprocket") } };
    return { { QStringLiteral("order_setup_delivery_mode"), QStringLiteral("hubrise") },
        { QStringLiteral("delivery_screen_enabled"), true }, { QStringLiteral("courier_booking"), true } };
}

// Leaves the order untouched unless it has an aggregator status, so a partner delivery never gets
// this record.
void dress(int orderId, QJsonObject& order)
{
    const DemoShipment s = demoShipments().value(orderId);
    if (s.status.isEmpty())
        return;
    order.insert(QStringLiteral("shiprocket"),
        QJsonObject { { QStringLiteral("status"), s.status }, { QStringLiteral("order_id"), QStringLiteral("SR-%1").arg(orderId) },
            { QStringLiteral("awb_code"), s.awb }, { QStringLiteral("courier_name"), s.bookedCourier },
            { QStringLiteral("freight"), s.freight }, { QStringLiteral("booked_at"), QStringLiteral("Today, 09:40") },
            { QStringLiteral("tracking_url"), QStringLiteral("https://track.example/") + s.awb } });
}

void dressRow(int orderId, QJsonObject& row)
{
    const DemoShipment s = demoShipments().value(orderId);
    if (!s.awb.isEmpty())
        row.insert(QStringLiteral("shiprocket_awb_code"), s.awb);
    if (!s.status.isEmpty())
        row.insert(QStringLiteral("shiprocket_status"), s.status);
}

void seed(FakeBackOffice& backOffice)
{
    // Runs before any route is registered, so no request can meet bookings left over from an
    // earlier outlet.
    reset();
    backOffice.on("GET", QStringLiteral("/pos/orders/delivery-orders"), &demoDeliveryListing);
    backOffice.on("GET", QStringLiteral("/admin/shiprocket/rates/pos-order/{id}"), &demoRates);
    backOffice.on("POST", QStringLiteral("/admin/shiprocket/check-rate"), &demoCheckRate);
    backOffice.on("POST", QStringLiteral("/admin/shiprocket/book-delivery/pos-order/{id}"), &demoBook);
    backOffice.on("POST", QStringLiteral("/admin/shiprocket/cancel-delivery/pos-order/{id}"), &demoCancel);
    backOffice.on("GET", QStringLiteral("/admin/shiprocket/track/pos-order/{id}"), &demoShipTrack);
    backOffice.on("GET", QStringLiteral("/admin/pos-order/shipping-label/{id}"), &demoShippingLabel);
    // The names in braces are the keys the handlers look up in pathParams; renaming one would make
    // the id read as 0 or the quote as the second one.
    const QString partner = QStringLiteral("/admin/hubrise-delivery/orders/{id}");
    backOffice.on("POST", partner + QStringLiteral("/book"), &demoRequestQuotes);
    backOffice.on("GET", partner + QStringLiteral("/status"), &demoQuoteStatus);
    backOffice.on("POST", partner + QStringLiteral("/quotes/{quote}/accept"), &demoAcceptQuote);
    backOffice.on("POST", partner + QStringLiteral("/cancel"), &demoPartnerCancel);
    backOffice.on("GET", partner + QStringLiteral("/track"), &demoTrack);
}
}
