/*
 * Turns the report JSON into maps and lists of finished texts for the screen, and collects the
 * employees for the filter. The two entry points treat malformed input differently: employees()
 * reads lists through counterListAt, which throws on a wrong type, while of() uses toArray() and
 * toObject(), which turn a wrong type into an empty value. Amounts shown come from the "_fmt"
 * texts, whereas the raw numbers decide whether optional parts appear. Neither function keeps
 * state.
 */
#include "CounterSalesView.h"

#include "ReportFigures.h"

#include <QJsonArray>

#include <algorithm>
#include <stdexcept>

namespace {
// A list that is not present counts as empty, but a value of another type throws. Entries are
// checked up front, so callers can use toObject() on each without testing it again.
QJsonArray counterListAt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!ReportFigures::present(value))
        return {};
    if (!value.isArray())
        throw std::runtime_error(std::string(key) + " is not a list");
    const QJsonArray list = value.toArray();
    for (const QJsonValue& entry : list)
        if (!entry.isObject())
            throw std::runtime_error(std::string("an entry of ") + key + " is not an object");
    return list;
}

// The id as an integer, or as the integer its text holds; 0 when neither.
qint64 counterEmployeeId(const QJsonValue& value)
{
    // A value that is not a number is read as text: " 42 " gives 42, while "A7", an empty text or
    // null gives 0. employees() takes 0 as "no id" and skips the entry.
    if (value.isDouble())
        return ReportFigures::whole(value);
    bool ok = false;
    const qint64 id = value.toString().trimmed().toLongLong(&ok);
    return ok ? id : 0;
}

// The currency goes straight in front of the text, with no rounding or regrouping: "$" and "12.50"
// give "$12.50", and an absent value gives "$0.00".
QString counterMoney(const QJsonObject& object, const char* key, const QString& currency)
{
    const QJsonValue text = object.value(QLatin1String(key));
    return currency + (ReportFigures::present(text) ? ReportFigures::text(text) : QStringLiteral("0.00"));
}

QString counterShownCount(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return ReportFigures::present(value) ? ReportFigures::text(value) : QStringLiteral("0");
}

bool counterViewAbove0(const QJsonObject& object, const char* key)
{
    return ReportFigures::numberAt(object, key) > 0;
}

// The accent is passed on as a name such as "blue", not as a colour value.
QVariantMap counterCard(const QString& label, const QString& value, const char* tone)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("accent"), QLatin1String(tone) } };
}
}

namespace CounterSalesView {

// Walks the days in the order of the report. An employee with id 7 named "Ann" on the first day
// and "Anna" on the second is listed once, as "Ann". The controller calls this before of(), so its
// exception is what rejects a report with malformed days.
QVariantList employees(const QJsonObject& report)
{
    struct Found {
        qint64 id;
        QString name;
    };
    // Filled in the order of finding, which the stable sort below keeps for two ids with the same
    // name.
    std::vector<Found> found;
    for (const QJsonValue& day : counterListAt(report, "days")) {
        for (const QJsonValue& entry : counterListAt(day.toObject(), "employees")) {
            const QJsonObject e = entry.toObject();
            const qint64 id = counterEmployeeId(e.value(QLatin1String("creator_id")));
            if (id == 0)
                continue;
            // A linear search over those found so far, so the cost grows with entries times
            // distinct employees; that suits the staff of one counter.
            if (std::any_of(found.begin(), found.end(), [id](const Found& f) { return f.id == id; }))
                continue;
            // An entry without a usable name is labelled by its id, for example "Employee #7", so
            // it can still be chosen as a filter.
            found.push_back({ id,
                ReportFigures::textOr(e, "employee_name", QStringLiteral("Employee #%1").arg(id)) });
        }
    }
    // Character codes, not the locale: capitals first.
    std::stable_sort(found.begin(), found.end(),
        [](const Found& a, const Found& b) { return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0; });
    QVariantList list;
    for (const Found& f : found)
        list << QVariantMap { { QStringLiteral("id"), f.id }, { QStringLiteral("name"), f.name } };
    return list;
}

// Builds the three parts one after the other, each from its own key of the report. A missing key
// gives an empty list for payments or days, while the six standard cards are still made with
// "0.00" and "0".
QVariantMap of(const QJsonObject& report, const QString& currency)
{
    const QJsonObject s = report.value(QLatin1String("summary")).toObject();
    QVariantList cards {
        counterCard(QStringLiteral("Total Sales"), counterMoney(s, "total_sales_fmt", currency), "blue"),
        counterCard(QStringLiteral("Net Sales"), counterMoney(s, "net_sales_fmt", currency), "green"),
        counterCard(QStringLiteral("Total Orders"), counterShownCount(s, "total_orders"), "purple"),
        counterCard(QStringLiteral("Avg Order Value"), counterMoney(s, "avg_order_value_fmt", currency), "orange"),
        counterCard(QStringLiteral("Cancelled Orders"), counterShownCount(s, "cancel_count"), "red"),
        counterCard(QStringLiteral("Total Discount"), counterMoney(s, "discount_amount_fmt", currency), "teal"),
    };
    // The seventh card appears when either raw figure is above 0, so an unpaid amount with a count
    // of 0 is still shown. The order count is part of the label because the card's value holds the
    // amount.
    if (counterViewAbove0(s, "due_order_count") || counterViewAbove0(s, "due_amount"))
        cards << counterCard(QStringLiteral("Due (Unpaid) ") + counterShownCount(s, "due_order_count")
                + QStringLiteral(" orders"),
            counterMoney(s, "due_amount_fmt", currency), "deepOrange");

    QVariantList payments;
    for (const QJsonValue& value : report.value(QLatin1String("payment_methods")).toArray()) {
        const QJsonObject m = value.toObject();
        // The method's name is passed through as the report gives it, while the count and the
        // amount fall back to "0" and "0.00".
        payments << QVariantMap { { QStringLiteral("method"), ReportFigures::textAt(m, "method") },
            { QStringLiteral("orders"), counterShownCount(m, "order_count") },
            { QStringLiteral("amount"), counterMoney(m, "amount_fmt", currency) } };
    }

    QVariantList days;
    for (const QJsonValue& value : report.value(QLatin1String("days")).toArray()) {
        const QJsonObject d = value.toObject();
        QVariantList staff;
        for (const QJsonValue& entry : d.value(QLatin1String("employees")).toArray()) {
            const QJsonObject e = entry.toObject();
            // Each flag is worked out once and used twice: it picks between figure and dash, and
            // is handed on beside the text, so the screen need not compare texts to know which it
            // got.
            const bool cancelled = counterViewAbove0(e, "cancel_count");
            const bool discounted = counterViewAbove0(e, "discount_amount");
            // For two cancelled orders worth 15.00 in "$", the cancels text is "2  $15.00", with
            // two spaces between count and amount.
            staff << QVariantMap {
                { QStringLiteral("name"), ReportFigures::textOr(e, "employee_name", QStringLiteral("Unknown")) },
                { QStringLiteral("orders"), counterShownCount(e, "order_count") },
                { QStringLiteral("sales"), counterMoney(e, "total_sales_fmt", currency) },
                { QStringLiteral("cancels"),
                    cancelled ? counterShownCount(e, "cancel_count") + QStringLiteral("  ")
                            + counterMoney(e, "cancel_amount_fmt", currency)
                              : QStringLiteral("—") },
                { QStringLiteral("cancelled"), cancelled },
                { QStringLiteral("discount"),
                    discounted ? counterMoney(e, "discount_amount_fmt", currency) : QStringLiteral("—") },
                { QStringLiteral("discounted"), discounted },
            };
        }
        // Unlike the employee rows, a day without cancellations or discount gets an empty text
        // rather than a dash, and no separate flag; an empty text means there is nothing to show.
        days << QVariantMap {
            { QStringLiteral("date"), ReportFigures::textAt(d, "date") },
            { QStringLiteral("orders"), counterShownCount(d, "order_count") + QStringLiteral(" orders") },
            { QStringLiteral("cancelled"),
                counterViewAbove0(d, "cancel_count")
                    ? counterShownCount(d, "cancel_count") + QStringLiteral(" cancelled")
                    : QString() },
            { QStringLiteral("discount"),
                counterViewAbove0(d, "discount_amount")
                    ? QStringLiteral("disc: ") + counterMoney(d, "discount_amount_fmt", currency)
                    : QString() },
            { QStringLiteral("sales"), counterMoney(d, "total_sales_fmt", currency) },
            { QStringLiteral("employees"), staff },
        };
    }
    return { { QStringLiteral("cards"), cards }, { QStringLiteral("payments"), payments },
        { QStringLiteral("days"), days } };
}

}
