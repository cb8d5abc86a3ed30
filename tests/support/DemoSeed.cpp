/*
 * Turns an empty fake back office into a complete demo outlet by registering its answers: menu,
 * staff and login, branch, customers, settings and the areas seeded by the other Demo modules.
 * Most records here are built by small functions that return a new JSON object, so the login, the
 * staff list and the branch answer draw on the same data. Customers are the exception: one shared
 * list is read and changed by the request handlers. A fallback answers routes that were not
 * registered. Picture serving is an extra step that registers the menu, branch, staff and login
 * again with image addresses added.
 */
#include "DemoSeed.h"
#include "DemoCallerId.h"

#include "DemoOffers.h"

#include "DemoMaps.h"
#include "DemoCounterReports.h"
#include "DemoItemsReport.h"
#include "DemoLabels.h"
#include "DemoSalesReport.h"
#include "DemoApprovals.h"
#include "DemoBookings.h"
#include "DemoFloor.h"
#include "DemoReturns.h"
#include "DemoShiftReport.h"
#include "DemoSpecialGroups.h"
#include "DemoStock.h"
#include "DemoProductionPlans.h"
#include "DemoStockReceiving.h"
#include "DemoTill.h"
#include "DemoOrders.h"
#include "DemoOrderFeed.h"
#include "DemoOutletRelay.h"
#include "DemoPreOrders.h"
#include "DemoDelivery.h"
#include "DemoDashboard.h"
#include "DemoDues.h"
#include "DemoPeople.h"
#include "FakeBackOffice.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <memory>

namespace {
// The demo staff member and the PIN that logs them in (see the README).
const QString kDemoEmail = QStringLiteral("maya.fernandes@demo.brelvo.app");
const QString kDemoPin = QStringLiteral("246810");
// A second one whose discounts and cancellations need a manager's code.
const QString kCashierEmail = QStringLiteral("ravi.menon@demo.brelvo.app");
const QString kCashierPin = QStringLiteral("135790");

// Serves the login answer and the staff list, and is the base the cashier's record is built on.
QJsonObject demoEmployee()
{
    return QJsonObject { { QStringLiteral("id"), 101 },
        { QStringLiteral("name"), QStringLiteral("Maya Fernandes") },
        { QStringLiteral("email"), kDemoEmail },
        { QStringLiteral("username"), QStringLiteral("maya") }, { QStringLiteral("role_id"), 6 },
        { QStringLiteral("role"), QStringLiteral("POS Operator") },
        { QStringLiteral("phone"), QStringLiteral("5550101") },
        { QStringLiteral("country_code"), QStringLiteral("+1") },
        { QStringLiteral("branch_id"), 1 }, { QStringLiteral("tenant_id"), 1 },
        { QStringLiteral("status"), 5 },
        { QStringLiteral("create_date"), QStringLiteral("2024-03-07T18:30:00Z") } };
}

// Starts from the other employee's record, so country code, branch, tenant, status and creation
// date are shared. A personal field added there has to be overwritten here too, or both people
// will show the same value.
QJsonObject demoCashier()
{
    QJsonObject cashier = demoEmployee();
    cashier.insert(QStringLiteral("id"), 102);
    cashier.insert(QStringLiteral("name"), QStringLiteral("Ravi Menon"));
    cashier.insert(QStringLiteral("email"), kCashierEmail);
    cashier.insert(QStringLiteral("username"), QStringLiteral("ravi"));
    cashier.insert(QStringLiteral("role_id"), 5);
    cashier.insert(QStringLiteral("role"), QStringLiteral("Cashier"));
    cashier.insert(QStringLiteral("phone"), QStringLiteral("5550102"));
    return cashier;
}

// Checks the login in two steps, tells DemoOrders who signed in, and answers with the user's
// record and permissions. Refusals return before that, so a failed attempt does not change who is
// signed in.
FakeResponse pinLogin(const RecordedRequest& request)
{
    const QJsonObject body = request.json();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString pin = body.value(QLatin1String("pin")).toString();
    const bool manager = email == kDemoEmail && pin == kDemoPin;
    // A refused login: its reason as the validation text. The login screen
    // sends the PIN without an e-mail when nobody was picked from its list.
    const auto refused = [](const QString& why) {
        return FakeResponse::json(QJsonObject { { QStringLiteral("success"), false },
                                      { QStringLiteral("message"), QStringLiteral("Invalid credentials") },
                                      { QStringLiteral("errors"), QJsonObject { { QStringLiteral("validation"), why } } } },
            400);
    };
    // Has to come before the PIN check, which an empty e-mail would fail as well, giving the
    // message about a wrong PIN instead. An e-mail of spaces counts as empty here.
    if (email.trimmed().isEmpty())
        return refused(QStringLiteral("Please select an employee first."));
    // Past this point one of the two pairs has matched, so not being the manager means being the
    // cashier.
    if (!DemoSeed::signsIn(request))
        return refused(QStringLiteral("Invalid PIN. Please try again."));
    DemoOrders::signedIn(manager ? demoEmployee() : demoCashier());
    QJsonArray permissions;
    // Both people get these five permissions. The manager gets two more, seven in all, and their
    // absence is what sets the cashier apart.
    QStringList names { "dashboard", "sales-report", "items-report", "counter-sales-report",
        "inventory/incoming-transfers" };
    if (manager)
        names << "apply-discount" << "cancel-order";
    // The rows differ by name alone: the id is 1 in each, so it cannot be used to tell them apart.
    for (const QString& name : names)
        permissions.append(QJsonObject { { QStringLiteral("id"), 1 },
            { QStringLiteral("title"), name }, { QStringLiteral("name"), name }, { QStringLiteral("access"), 1 } });
    return FakeResponse::json(QJsonObject { { QStringLiteral("success"), true },
        { QStringLiteral("message"), QStringLiteral("Login successful") },
        { QStringLiteral("token"), QStringLiteral("demo-session-token") },
        { QStringLiteral("user"), manager ? demoEmployee() : demoCashier() }, { QStringLiteral("branch_id"), 1 },
        { QStringLiteral("permission"), permissions } });
}

// The demo branch as the back office describes it: contact, tenant, taxes,
// kiosk and POS settings.
QJsonObject demoBranch()
{
    // The coordinates come from DemoMaps rather than being written here, so the branch and the map
    // data share one position. The id must stay 1, as the branch route and the demo session both
    // use it.
    return QJsonObject { { QStringLiteral("id"), 1 }, { QStringLiteral("status"), 5 },
        { QStringLiteral("name"), QStringLiteral("Brelvo Demo Kitchen - Harbour St") },
        { QStringLiteral("email"), QStringLiteral("harbour@demo.brelvo.app") },
        { QStringLiteral("phone"), QStringLiteral("5550100") },
        { QStringLiteral("address"), QStringLiteral("12 Harbour Street") },
        { QStringLiteral("city"), QStringLiteral("Portsmouth") },
        { QStringLiteral("state"), QStringLiteral("NH") },
        { QStringLiteral("zip_code"), QStringLiteral("03801") }, { QStringLiteral("tenant_id"), 1 },
        { QStringLiteral("latitude"), QLatin1String(DemoMaps::branchLatitude) },
        { QStringLiteral("longitude"), QLatin1String(DemoMaps::branchLongitude) },
        { QStringLiteral("tenant"),
            QJsonObject { { QStringLiteral("id"), 1 },
                { QStringLiteral("name"), QStringLiteral("Brelvo Demo Kitchen") },
                { QStringLiteral("subdomain"), QStringLiteral("demo") } } },
        { QStringLiteral("order_types"),
            QJsonObject { { QStringLiteral("dine_in"), true }, { QStringLiteral("takeaway"), true },
                { QStringLiteral("delivery"), true } } },
        { QStringLiteral("licenses"),
            QJsonObject { { QStringLiteral("food_license_number"), QStringLiteral("FL-1001") } } },
        { QStringLiteral("taxes"),
            QJsonObject { { QStringLiteral("tax_reg_number"), QStringLiteral("VAT-DEMO-0001") },
                { QStringLiteral("applied_taxes"),
                    QJsonArray { QJsonObject { { QStringLiteral("tax_name"), QStringLiteral("VAT") },
                        { QStringLiteral("rate"), 5 }, { QStringLiteral("amount"), 0 } } } } } },
        { QStringLiteral("kiosk_settings"),
            QJsonObject { { QStringLiteral("payment_modes"),
                              QJsonArray { QStringLiteral("cash"), QStringLiteral("card") } },
                { QStringLiteral("kot_print"), true }, { QStringLiteral("kot_print_with_qr"), false } } },
        { QStringLiteral("pos_settings"),
            QJsonObject { { QStringLiteral("open_item_enabled"), true },
                { QStringLiteral("till_management_enabled"), true }, { QStringLiteral("pre_order_enabled"), true },
                { QStringLiteral("scale_barcode_format"),
                    QJsonObject { { QStringLiteral("preset"), QStringLiteral("essae_er") } } } } } };
}

// The demo's till session as the end-of-shift report shows it: the open
// one, else the last one closed, else none.
QJsonValue demoTillSession()
{
    // With no session the answer is an explicit JSON null, not an empty object.
    const auto session = DemoTill::session();
    return session ? QJsonValue(*session) : QJsonValue(QJsonValue::Null);
}

// A demo session of any outlet type the selector offers: terminal 1 of
// branch 1 of the demo tenant. The demo server expects no headers.
FakeResponse demoSession(const RecordedRequest& request)
{
    // An outlet type is accepted as long as it is not empty, but the device type must be exactly
    // "pos" in lower case. A missing parameter reads as empty and gives 422.
    const QString outletType = request.query.queryItemValue(QStringLiteral("outlet_type"));
    if (outletType.isEmpty() || request.query.queryItemValue(QStringLiteral("device_type")) != QLatin1String("pos"))
        return FakeResponse::json(QJsonObject { { QStringLiteral("status"), false },
                                      { QStringLiteral("message"), QStringLiteral("Unknown outlet type") } },
            422);
    return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true },
        { QStringLiteral("message"), QStringLiteral("Demo session ready") },
        { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("tenant_id"), 1 }, { QStringLiteral("subdomain"), QStringLiteral("demo") },
                { QStringLiteral("branch_id"), 1 }, { QStringLiteral("device_id"), 1 },
                { QStringLiteral("device_type"), QStringLiteral("POS") } } } });
}

// The demo outlet's customers: the default (walk-in) customer and a few
// regulars, among them a VIP, a business with a GST number and two tagged.
QJsonObject demoCustomer(int id, const char* name, const char* phone, const char* email)
{
    // The username is the part of the e-mail before the at sign, and an empty e-mail gives an
    // empty username. Dues start at 0 and tags as an empty list; callers overwrite what differs,
    // since inserting an existing key replaces its value.
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) },
        { QStringLiteral("username"), QString::fromLatin1(email).section(QLatin1Char('@'), 0, 0) },
        { QStringLiteral("email"), QLatin1String(email) }, { QStringLiteral("branch_id"), 1 },
        { QStringLiteral("phone"), QLatin1String(phone) }, { QStringLiteral("status"), 5 },
        { QStringLiteral("image"), QJsonValue::Null }, { QStringLiteral("country_code"), QStringLiteral("+1") },
        { QStringLiteral("messages"), 0 }, { QStringLiteral("total_due"), 0 }, { QStringLiteral("due_order_count"), 0 },
        { QStringLiteral("tags"), QJsonArray {} } };
}

// The e-mail would give the username "walkin", so it is replaced. The same record answers the
// default-customer route and heads the customer list, which keeps the id 301 the same in both.
QJsonObject demoDefaultCustomer()
{
    QJsonObject walkIn = demoCustomer(301, "Walk-in Customer", "", "walkin@brelvo.local");
    walkIn.insert(QStringLiteral("username"), QStringLiteral("default-customer"));
    return walkIn;
}

QJsonArray demoCustomers()
{
    // Four bare flags are easy to mix up: the order is new, repeat, VIP, loyal. Dormant is false
    // for everyone who has insights.
    const auto insights = [](bool isNew, bool repeat, bool vip, bool loyal) {
        return QJsonObject { { QStringLiteral("is_new_customer"), isNew },
            { QStringLiteral("is_repeat_customer"), repeat }, { QStringLiteral("is_vip_customer"), vip },
            { QStringLiteral("is_loyal_customer"), loyal }, { QStringLiteral("is_dormant"), false } };
    };
    // The id 311 is also written as text in seedCustomerBenefits, where it selects the points and
    // the membership. Change it in both places.
    QJsonObject eleanor = demoCustomer(311, "Eleanor Whitfield", "6035550142", "eleanor.whitfield@mail.example");
    eleanor.insert(QStringLiteral("customer_insights"), insights(false, true, true, true));
    eleanor.insert(QStringLiteral("tags"), QJsonArray { DemoPeople::tag(1) });
    QJsonObject harbour = demoCustomer(312, "Harbour Books Ltd", "6035550177", "accounts@harbourbooks.example");
    // This record gets no insights and no tags, so its customer_insights key is missing rather
    // than null, as it is for the plain customers below.
    harbour.insert(QStringLiteral("gstin"), QStringLiteral("27AAECH1234F1Z5"));
    harbour.insert(QStringLiteral("company_name"), QStringLiteral("Harbour Books Ltd"));
    harbour.insert(QStringLiteral("total_due"), 42.5);
    harbour.insert(QStringLiteral("due_order_count"), 2);
    QJsonObject marcus = demoCustomer(313, "Marcus Oyelaran", "6035550118", "marcus.o@mail.example");
    marcus.insert(QStringLiteral("customer_insights"), insights(false, true, false, false));
    marcus.insert(QStringLiteral("tags"), QJsonArray { DemoPeople::tag(2) });
    QJsonObject priya = demoCustomer(314, "Priya Raman", "6035550163", "priya.raman@mail.example");
    priya.insert(QStringLiteral("customer_insights"), insights(true, false, false, false));
    priya.insert(QStringLiteral("tags"), QJsonArray { DemoPeople::tag(3) });
    // Ten customers, the walk-in first. The last one takes name and phone from DemoCallerId's
    // constants, so the customer and the demo caller cannot drift apart.
    return QJsonArray { demoDefaultCustomer(), eleanor, harbour, marcus, priya,
        demoCustomer(315, "Tomas Lindqvist", "6035550129", "tomas.l@mail.example"),
        demoCustomer(316, "Grace Adebayo", "6035550184", "grace.adebayo@mail.example"),
        demoCustomer(317, "Daniel Kowalski", "6035550106", "dan.kowalski@mail.example"),
        demoCustomer(318, "Sofia Marchetti", "6035550151", "sofia.m@mail.example"),
        demoCustomer(319, DemoCallerId::kCallerName, DemoCallerId::kCallerPhone, "nora.c@mail.example") };
}

// The customer form: phone check with the code "123456", consent asked for,
// and customers created or edited there listed from then on.
void seedCustomerForm(FakeBackOffice& backOffice, std::shared_ptr<QJsonArray> customers)
{
    // Succeeds for whatever number is sent and remembers nothing; the code to enter is fixed in
    // the next handler.
    backOffice.on("POST", QStringLiteral("/admin/customer/send-otp"),
        FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("OTP sent successfully") } }));
    backOffice.on("POST", QStringLiteral("/admin/customer/verify-otp"), [](const RecordedRequest& r) {
        // Compared as a JSON value, so the code must arrive as text. The same digits sent as a
        // number are refused with 422.
        if (r.json().value(QStringLiteral("token")) == QJsonValue(QStringLiteral("123456")))
            return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("OTP verified successfully") } });
        return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("Invalid OTP") } }, 422);
    });
    // The handler holds its own share of the list, which keeps it alive after seeding has
    // returned.
    backOffice.on("POST", QStringLiteral("/admin/customer"), [customers](const RecordedRequest& r) {
        // The new id is 400 plus the current length: with the ten customers built above the first
        // is 410 and the next 411. This gives distinct ids as long as nothing is taken out of the
        // list.
        QJsonObject created = demoCustomer(400 + int(customers->size()), "", "", "");
        const QJsonObject sent = r.json();
        // Each field sent replaces the blank one, and fields not sent keep the defaults of
        // demoCustomer. The username is not derived again from a sent e-mail, so it stays empty
        // unless it is sent too.
        for (auto it = sent.begin(); it != sent.end(); ++it)
            created.insert(it.key(), it.value());
        customers->append(created);
        return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("Customer created successfully") },
                                      { QStringLiteral("data"), created } },
            201);
    });
    backOffice.on("PUT", QStringLiteral("/admin/customer/{id}"), [customers](const RecordedRequest& r) {
        // An id that is not a number becomes 0, which none of the seeded customers has, so it ends
        // in the 404 below.
        const int id = r.pathParams.value(QStringLiteral("id")).toInt();
        for (qsizetype i = 0; i < customers->size(); ++i) {
            // This is a copy of the entry, so the changes count only once it is put back with
            // replace.
            QJsonObject customer = customers->at(i).toObject();
            if (customer.value(QStringLiteral("id")).toInt() != id)
                continue;
            const QJsonObject sent = r.json();
            // A merge, not a replacement: keys that are not sent keep their old values, such as
            // tags and dues when only the phone is edited.
            for (auto it = sent.begin(); it != sent.end(); ++it)
                customer.insert(it.key(), it.value());
            customers->replace(i, customer);
            return FakeResponse::json({ { QStringLiteral("data"), customer } });
        }
        return FakeResponse::json({ { QStringLiteral("message"), QStringLiteral("Customer not found") } }, 404);
    });
    backOffice.on("GET", QStringLiteral("/admin/pos/marketing-consent/config"),
        FakeResponse::json({ { QStringLiteral("data"),
            QJsonObject { { QStringLiteral("enabled"), true },
                { QStringLiteral("business"), QStringLiteral("Brelvo Demo Kitchen") } } } }));
    // The consent is accepted with 201 and an empty object, but not stored.
    backOffice.on("POST", QStringLiteral("/admin/pos/marketing-consent"), FakeResponse::json({}, 201));
}

// Eleanor's loyalty points and Gold membership; the others have neither.
// The customer answers flagged by "status" rather than "success".
FakeResponse demoStatusAnswer(const QJsonValue& data)
{
    return FakeResponse::json(QJsonObject { { QStringLiteral("status"), true }, { QStringLiteral("data"), data } });
}

void seedCustomerBenefits(FakeBackOffice& backOffice)
{
    // Customers without points get a normal answer with 0, not an error. The limits of the
    // programme are the same for everyone; the 240 points of customer 311 exceed the maximum of
    // 200 per redemption, so the cap applies before the balance does.
    backOffice.on("GET", QStringLiteral("/admin/customers/{id}/loyalty/summary"), [](const RecordedRequest& r) {
        const bool eleanor = r.pathParams.value(QStringLiteral("id")) == QLatin1String("311");
        return demoStatusAnswer(QJsonObject {
            { QStringLiteral("loyalty"),
                QJsonObject { { QStringLiteral("points"),
                    QJsonObject { { QStringLiteral("available"), eleanor ? 240 : 0 } } } } },
            { QStringLiteral("loyalty_program"),
                QJsonObject { { QStringLiteral("min_redemption_points"), 50 },
                    { QStringLiteral("max_redemption_points"), 200 } } } });
    });
    backOffice.on("GET", QStringLiteral("/admin/customer-memberships/customer/{id}"), [](const RecordedRequest& r) {
        // No membership is an empty list in a successful answer, which differs from a failed
        // request.
        if (r.pathParams.value(QStringLiteral("id")) != QLatin1String("311"))
            return demoStatusAnswer(QJsonArray {});
        // The discount is a number, while the minimum order amount is text.
        return demoStatusAnswer(QJsonArray { QJsonObject { { QStringLiteral("status"), QStringLiteral("active") },
            { QStringLiteral("plan"),
                QJsonObject { { QStringLiteral("name"), QStringLiteral("Gold") },
                    { QStringLiteral("discount_percentage"), 10 },
                    { QStringLiteral("min_order_amount"), QStringLiteral("20.00") } } } } });
    });
}

void seedCustomers(FakeBackOffice& backOffice)
{
    // One list on the heap, shared by the handlers below and by DemoPeople. Each call makes a new
    // one, so customers added to one seeded outlet do not show up in another.
    auto customers = std::make_shared<QJsonArray>(demoCustomers());
    // Built once here, so a later edit of customer 301 shows in the list but not in this answer.
    backOffice.on("GET", QStringLiteral("/admin/customer/default"), FakeResponse::envelope(demoDefaultCustomer()));
    // The list is read when the request comes in, which is why a customer created through the form
    // appears in the next answer. A response built at this point would stay at the starting list.
    backOffice.on("GET", QStringLiteral("/admin/pos/customers"),
        [customers](const RecordedRequest&) { return FakeResponse::envelope(*customers); });
    // The form and DemoPeople must be given this same pointer; a list of their own would hide
    // their changes from the route above.
    seedCustomerForm(backOffice, customers);
    DemoPeople::seed(backOffice, customers);
    DemoDues::seed(backOffice);
    seedCustomerBenefits(backOffice);
}

// The demo session and the branch record the login refreshes.
void seedTerminal(FakeBackOffice& backOffice)
{
    // Registered as a function because the answer depends on the query, unlike the fixed branch
    // answer that follows.
    backOffice.on("GET", QStringLiteral("/demo/session"), &demoSession);
    backOffice.on("GET", QStringLiteral("/admin/setting/branch/show/1"),
        FakeResponse::envelope(demoBranch()));
    // Without it the terminal fell back to its defaults and asked again every
    // few seconds.
    backOffice.on("GET", QStringLiteral("/pos/feature-flags"),
        FakeResponse::json({ { QStringLiteral("status"), true },
            { QStringLiteral("data"),
                QJsonObject { { QStringLiteral("inventory_advanced"), true },
                    { QStringLiteral("table_reservation"), true }, { QStringLiteral("caller_id"), true } } } }));
}

// The basis of the dialog and scan items: available and with unit type 1 until a caller overwrites
// it. Price and category id are sent as text, like the rows seedCatalogue builds itself, so both
// kinds fit in one list. Names are read as Latin-1, so keep them to plain ASCII.
QJsonObject demoMenuItem(int id, int category, const char* name, const char* price)
{
    return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) },
        { QStringLiteral("flat_price"), QLatin1String(price) }, { QStringLiteral("status"), QStringLiteral("5") },
        { QStringLiteral("is_available"), true }, { QStringLiteral("item_type"), QStringLiteral("5") },
        { QStringLiteral("item_category_id"), QString::number(category) }, { QStringLiteral("unit_type"), 1 } };
}

// What the scanner and the scale labels find: loose tea sold per kg (PLU
// 123, and a barcode of its own), a counted biscotti pack (PLU 45) and a
// bottle with a barcode.
QJsonArray scanItems()
{
    // Unit type and unit are changed together to make the item weighed. Its price is then per kg:
    // 0.25 kg at 40.00 comes to 10.00.
    QJsonObject tea = demoMenuItem(231, 1, "Loose Leaf Tea", "40.00");
    tea.insert(QStringLiteral("unit_type"), 2);
    tea.insert(QStringLiteral("unit"), QStringLiteral("kg"));
    tea.insert(QStringLiteral("plu_code"), QStringLiteral("123"));
    tea.insert(QStringLiteral("barcode"), QStringLiteral("5012345000123"));
    // Keeps unit type 1 and so is counted, although it has a PLU code. Ingredients are one text,
    // allergens a list. It has no barcode, so it can be found by PLU but not by scanning one.
    QJsonObject biscotti = demoMenuItem(215, 2, "Biscotti Pack", "1.50");
    biscotti.insert(QStringLiteral("plu_code"), QStringLiteral("45"));
    biscotti.insert(QStringLiteral("ingredients"),
        QStringLiteral("Wheat flour, sugar, almonds, butter, eggs, baking powder"));
    biscotti.insert(QStringLiteral("allergens"),
        QJsonArray { QStringLiteral("gluten"), QStringLiteral("nuts"), QStringLiteral("milk"), QStringLiteral("eggs") });
    // The opposite case: a barcode and no PLU code.
    QJsonObject water = demoMenuItem(225, 3, "Sparkling Water 500ml", "1.80");
    water.insert(QStringLiteral("barcode"), QStringLiteral("5012345678900"));
    return { tea, biscotti, water };
}

// One item for each dialog a tap can open: sizes, add-ons, a combo and a
// weighed item.
QJsonArray dialogItems()
{
    // A short local name for the function, not a copy of an item.
    const auto item = &demoMenuItem;
    // The same attribute object goes into the item's attribute list and into both variations. The
    // key "Size" under variations repeats its name, so a new name has to be put in both places.
    const QJsonObject size { { QStringLiteral("id"), 1 }, { QStringLiteral("name"), QStringLiteral("Size") },
        { QStringLiteral("status"), 5 } };
    QJsonObject latte = item(205, 1, "Caffe Latte", "3.50");
    latte.insert(QStringLiteral("itemAttributes"), QJsonArray { size });
    latte.insert(QStringLiteral("variations"),
        QJsonObject { { QStringLiteral("Size"),
            QJsonArray { QJsonObject { { QStringLiteral("id"), 31 }, { QStringLiteral("name"), QStringLiteral("Regular") },
                             { QStringLiteral("price"), QStringLiteral("0") }, { QStringLiteral("item_attribute"), size } },
                QJsonObject { { QStringLiteral("id"), 32 }, { QStringLiteral("name"), QStringLiteral("Large") },
                    { QStringLiteral("price"), QStringLiteral("0.80") }, { QStringLiteral("item_attribute"), size } } } } });

    QJsonObject bagel = item(214, 2, "Toasted Bagel", "2.60");
    // The linked item's id is 900 plus the add-on's own, so 901 and 902. The menu here has no rows
    // with those ids, so the name and price must come with the add-on.
    const auto addon = [](int id, const char* name, const char* price) {
        return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("addon_item_id"), 900 + id },
            { QStringLiteral("addon_item_name"), QLatin1String(name) },
            { QStringLiteral("addon_item_convert_price"), QLatin1String(price) } };
    };
    bagel.insert(QStringLiteral("addons"),
        QJsonArray { addon(1, "Cream Cheese", "0.80"), addon(2, "Smoked Salmon", "2.50") });

    const auto option = [](int itemId, const char* name, double extra) {
        return QJsonObject { { QStringLiteral("item_id"), itemId }, { QStringLiteral("item_name"), QLatin1String(name) },
            { QStringLiteral("quantity"), 1 }, { QStringLiteral("extra_price"), extra } };
    };
    // Required, with minimum and maximum both 1: exactly one option is to be chosen from each
    // group.
    const auto group = [](int id, const char* name, QJsonArray options) {
        return QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("name"), QLatin1String(name) },
            { QStringLiteral("min_select"), 1 }, { QStringLiteral("max_select"), 1 },
            { QStringLiteral("is_required"), true }, { QStringLiteral("options"), options } };
    };
    QJsonObject combo = item(224, 3, "Breakfast Combo", "5.90");
    // The options refer to items 201, 202, 211 and 212 of the menu in seedCatalogue and repeat
    // their names, so keep both in step.
    combo.insert(QStringLiteral("is_combo"), true);
    combo.insert(QStringLiteral("combo_groups"),
        QJsonArray { group(1, "Drink", { option(201, "Espresso", 0), option(202, "Cappuccino", 0.5) }),
            group(2, "Pastry", { option(211, "Butter Croissant", 0), option(212, "Blueberry Muffin", 0) }) });

    // Weighed like the tea in scanItems, but with no PLU code or barcode.
    QJsonObject beans = item(206, 1, "House Coffee Beans", "24.00");
    beans.insert(QStringLiteral("unit_type"), 2);
    beans.insert(QStringLiteral("unit"), QStringLiteral("kg"));
    return { latte, bagel, combo, beans };
}

// A small menu for the demo: three categories and a few items in each.
// With a pictures address every item shows "<address>item-<id>.jpg".
void seedCatalogue(FakeBackOffice& backOffice, const QString& pictures = {})
{
    // A tax group as the back office sends it: its entries under "taxes",
    // type 10 a percentage.
    const QJsonObject vat { { QStringLiteral("id"), 1 }, { QStringLiteral("name"), QStringLiteral("VAT 5%") },
        { QStringLiteral("is_default"), true },
        { QStringLiteral("taxes"),
            QJsonArray { QJsonObject { { QStringLiteral("name"), QStringLiteral("VAT") },
                { QStringLiteral("tax_rate"), 5 }, { QStringLiteral("type"), 10 } } } } };
    const struct {
        int id;
        const char* name;
    } categories[] = { { 1, "Coffee" }, { 2, "Bakery" }, { 3, "Sandwiches" } };
    QJsonArray categoryRows;
    // Tax is attached to the category, and the item rows carry none of their own. "inclusive"
    // marks the menu prices as already containing the 5% VAT. The id doubles as the display order.
    for (const auto& c : categories)
        categoryRows.append(QJsonObject { { QStringLiteral("id"), c.id },
            { QStringLiteral("name"), QLatin1String(c.name) }, { QStringLiteral("status"), QStringLiteral("5") },
            { QStringLiteral("display_order"), c.id }, { QStringLiteral("tax_type"), QStringLiteral("inclusive") },
            { QStringLiteral("tax_group"), vat } });
    // The flag at the end decides the item type further down: true is sent as "5", false as "10".
    // Each category number must be one of the three above.
    const struct {
        int id;
        int category;
        const char* name;
        const char* price;
        bool veg;
    } items[] = { { 201, 1, "Espresso", "2.50", true }, { 202, 1, "Cappuccino", "3.40", true },
        { 203, 1, "Flat White", "3.60", true }, { 204, 1, "Iced Latte", "3.90", true },
        { 211, 2, "Butter Croissant", "2.20", true }, { 212, 2, "Blueberry Muffin", "2.80", true },
        { 213, 2, "Cinnamon Roll", "3.10", true }, { 221, 3, "Chicken Club", "6.90", false },
        { 222, 3, "Caprese Panini", "6.20", true }, { 223, 3, "Tuna Melt", "6.50", false } };
    QJsonArray itemRows;
    for (const auto& i : items)
        itemRows.append(QJsonObject { { QStringLiteral("id"), i.id },
            { QStringLiteral("name"), QLatin1String(i.name) },
            { QStringLiteral("flat_price"), QLatin1String(i.price) },
            { QStringLiteral("status"), QStringLiteral("5") }, { QStringLiteral("is_available"), true },
            { QStringLiteral("item_type"), i.veg ? QStringLiteral("5") : QStringLiteral("10") },
            { QStringLiteral("item_category_id"), QString::number(i.category) },
            { QStringLiteral("unit_type"), 1 } });
    // The special items join the ten plain ones before pictures are added, so the step below
    // reaches all 17 rows.
    for (const QJsonValue& row : dialogItems())
        itemRows.append(row);
    for (const QJsonValue& row : scanItems())
        itemRows.append(row);
    if (!pictures.isEmpty()) {
        // The loop variable is a reference into the array, so assigning to it at the end of the
        // body changes the row itself. A plain value would leave the list unchanged.
        for (QJsonValueRef row : itemRows) {
            QJsonObject item = row.toObject();
            // Item 201 gets a file name of item-201.jpg, put directly after the given address,
            // which must therefore end in a slash.
            const QString address = pictures + QStringLiteral("item-%1.jpg").arg(item.value(QLatin1String("id")).toInt());
            for (const char* key : { "thumb", "cover", "preview" })
                item.insert(QLatin1String(key), address);
            row = item;
        }
    }
    backOffice.on("GET", QStringLiteral("/admin/pos-category"),
        FakeResponse::json(QJsonObject { { QStringLiteral("data"), categoryRows } }));
    // The whole menu goes out in one answer, and last_page says that there is no second page.
    backOffice.on("GET", QStringLiteral("/frontend/item"),
        FakeResponse::json(QJsonObject { { QStringLiteral("data"), itemRows },
            { QStringLiteral("meta"), QJsonObject { { QStringLiteral("last_page"), 1 } } } }));
    // The same object that is embedded in each category, so the tax group has one id and one rate
    // in both answers.
    backOffice.on("GET", QStringLiteral("/admin/setting/tax-group"),
        FakeResponse::json(QJsonObject { { QStringLiteral("data"), QJsonArray { vat } } }));
    // The items report receives the finished rows, pictures included, so it works from the menu
    // being served and must be seeded after the rows are complete.
    DemoItemsReport::seed(backOffice, categoryRows, itemRows);
}
}

// Takes the e-mail and PIN as a pair, so one person's PIN with the other's e-mail is refused. The
// match is exact, with no trimming or change of case, and missing fields read as empty text and
// fail. The parameter hides the handler of the same name inside this function.
bool DemoSeed::signsIn(const RecordedRequest& pinLogin)
{
    const QJsonObject body = pinLogin.json();
    const QString email = body.value(QLatin1String("email")).toString();
    const QString pin = body.value(QLatin1String("pin")).toString();
    return (email == kDemoEmail && pin == kDemoPin) || (email == kCashierEmail && pin == kCashierPin);
}

void DemoSeed::seed(FakeBackOffice& backOffice)
{
    // Called without an address, so the items have no picture keys at all until servePictures is
    // used.
    seedCatalogue(backOffice);
    seedTerminal(backOffice);
    seedCustomers(backOffice);
    // Each seeding is a fresh outlet: no till session yet.
    DemoTill::reset();
    // Follows the reset above, so that the till is seeded from a clean state and not with a
    // session left by an earlier outlet in the same process.
    DemoTill::seed(backOffice);
    DemoOrders::seed(backOffice);
    DemoSalesReport::seed(backOffice);
    DemoCounterReports::seed(backOffice);
    DemoFloor::seed(backOffice);
    DemoBookings::seed(backOffice);
    DemoPreOrders::seed(backOffice);
    DemoDelivery::seed(backOffice);
    DemoReturns::seed(backOffice);
    DemoApprovals::seed(backOffice);
    DemoOffers::seed(backOffice);
    DemoDashboard::seed(backOffice);
    DemoOrderFeed::seed(backOffice);
    DemoOutletRelay::seed(backOffice);
    DemoSpecialGroups::seed(backOffice);
    DemoStock::seed(backOffice);
    DemoLabels::seed(backOffice);
    DemoProductionPlans::seed(backOffice);
    DemoCallerId::seed(backOffice);
    QJsonObject settings {
        { QStringLiteral("company_name"), QStringLiteral("Brelvo Demo Kitchen") },
        { QStringLiteral("company_email"), QStringLiteral("hello@demo-kitchen.example") },
        { QStringLiteral("company_website"), QStringLiteral("demo-kitchen.example") },
        { QStringLiteral("site_default_currency_symbol"), QStringLiteral("$") },
        { QStringLiteral("site_phone_verification"), 5 },
    };
    // Delivery settings are added last, so where a key exists in both, the delivery value wins.
    // This has to happen before the settings answer is built below.
    const QJsonObject delivery = DemoDelivery::settings();
    for (auto it = delivery.begin(); it != delivery.end(); ++it)
        settings.insert(it.key(), it.value());
    backOffice.on("GET", QStringLiteral("/frontend/setting"), FakeResponse::envelope(settings));
    // Uploaded logs are acknowledged and not kept.
    backOffice.on(
        "POST", QStringLiteral("/device-logs/upload"), FakeResponse::envelope(QJsonObject {}));
    backOffice.on("GET", QStringLiteral("/pos/users"),
        FakeResponse::envelope(QJsonArray { demoEmployee(), demoCashier() }));
    backOffice.on("POST", QStringLiteral("/auth/pin-login"), &pinLogin);
    // Passes the function, not its result, so the report can ask for the till session when it
    // needs it. A value taken here would be fixed at the moment of seeding.
    DemoShiftReport::seed(backOffice, &demoTillSession);
    DemoMaps::seed(backOffice);
    DemoStockReceiving::seed(backOffice);
    // Anything else the demo does not know answers with an empty success, so
    // the terminal runs rather than stopping on a missing fixture.
    backOffice.setFallback([](const RecordedRequest& request) {
        // A GET most likely expects a list, so it gets an empty array, while other methods get an
        // empty object. As a result a mistyped route shows up as missing data, not as an error.
        if (request.method == "GET")
            return FakeResponse::envelope(QJsonArray {});
        return FakeResponse::envelope(QJsonObject {});
    });
}

// Makes one JPEG of the given size, serves it for each picture name, and registers the answers
// that mention pictures once more with addresses filled in. Works without seed having run for
// those routes, but registers none of the others.
void DemoSeed::servePictures(FakeBackOffice& backOffice, QSize size)
{
    // A photo rather than one colour: noise over a gradient, so the file is
    // as large as a camera's and decodes to the full size.
    QImage photo(size, QImage::Format_RGB32);
    // A fixed seed, so the noise and therefore the picture are the same on each run.
    QRandomGenerator noise(151);
    for (int y = 0; y < photo.height(); ++y) {
        // The cast relies on the RGB32 format above, which stores each pixel as one 32-bit value.
        // Another format would need other code here.
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = int(noise.bounded(64));
            // The gradient reaches at most 190 and the grain at most 63, so red and green stay at
            // 253 or below and the mask does not wrap them round. Blue is at most 63 * 3 = 189.
            // With a width or height of 0 the loop body is not entered, so nothing is divided by
            // 0.
            line[x] = qRgb((x * 191 / size.width() + grain) & 0xff, (y * 191 / size.height() + grain) & 0xff, grain * 3);
        }
    }
    QByteArray jpeg;
    // The buffer writes into the byte array, which is filled by the save below. The response body
    // must therefore be set after it.
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    photo.save(&out, "JPEG", 85);
    FakeResponse picture;
    picture.body = jpeg;
    picture.contentType = "image/jpeg";
    // The name in the path is not looked at: items, logo and staff all receive the same bytes.
    backOffice.on("GET", QStringLiteral("/demo/pictures/{name}"), picture);

    // The base address is written into the answers here, so it must already be the one the
    // terminal will use when this is called.
    const QString address = backOffice.apiBase() + QStringLiteral("/demo/pictures/");
    seedCatalogue(backOffice, address);
    // A separate copy of the record gets the logo, so DemoSeed::branch() goes on returning it
    // without one.
    QJsonObject branch = demoBranch();
    branch.insert(QStringLiteral("logo_url"), address + QStringLiteral("logo.jpg"));
    backOffice.on("GET", QStringLiteral("/admin/setting/branch/show/1"), FakeResponse::envelope(branch));
    QJsonObject employee = demoEmployee();
    // The file name follows the employee's id, as the login handler below does it, so the staff
    // list and the signed-in user show the same address.
    employee.insert(QStringLiteral("image"), address + QStringLiteral("staff-101.jpg"));
    QJsonObject cashier = demoCashier();
    cashier.insert(QStringLiteral("image"), address + QStringLiteral("staff-102.jpg"));
    backOffice.on("GET", QStringLiteral("/pos/users"), FakeResponse::envelope(QJsonArray { employee, cashier }));
    // The signed-in user's avatar.
    backOffice.on("POST", QStringLiteral("/auth/pin-login"), [address](const RecordedRequest& request) {
        // The ordinary login runs in full, including the note to DemoOrders. Its finished body is
        // then parsed again to add the image.
        FakeResponse answer = pinLogin(request);
        QJsonObject body = QJsonDocument::fromJson(answer.body).object();
        QJsonObject user = body.value(QLatin1String("user")).toObject();
        // A refused login has no user, so its answer and status code pass through untouched.
        if (!user.isEmpty()) {
            user.insert(QStringLiteral("image"),
                address + QStringLiteral("staff-%1.jpg").arg(user.value(QLatin1String("id")).toInt()));
            body.insert(QStringLiteral("user"), user);
            answer.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return answer;
    });
}

QJsonObject DemoSeed::branch()
{
    return demoBranch();
}
