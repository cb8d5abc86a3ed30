/*
 * Turns the report JSON into nested maps and lists for the screen, with texts ready to show and
 * colours given by name. of() is the entry point: it hands each part of the report to its own
 * builder and collects the results under fixed keys. Amounts come mainly from the back office's
 * "_fmt" texts, while raw figures decide which rows, cards and tones appear. No state is kept, so
 * the same report and symbol give the same view. The discrepancy text is shared with the printout,
 * so both show the same figure.
 */
#include "EndShiftReportView.h"

#include "EndShiftReportPrintout.h"
#include "ReportFigures.h"

#include <QJsonArray>

using ReportFigures::isZeroAt;
using ReportFigures::present;
using ReportFigures::textAt;
using ReportFigures::textOr;

namespace {
// Stands for a missing value in the till and stock rows; summary and payment amounts fall back to
// "0.00" instead.
const QString kDash = QStringLiteral("—");

QString money(const QString& symbol, const QJsonObject& o, const char* key)
{
    // The symbol goes before the fallback as well: with "$" a missing text shows as "$0.00".
    return symbol + textOr(o, key, QStringLiteral("0.00"));
}

QVariantMap row(const QString& label, const QString& value, bool bold = false)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("bold"), bold } };
}

QVariantMap card(const QString& label, const QString& value, const char* accent)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value },
        { QStringLiteral("accent"), QLatin1String(accent) } };
}

QString withUnit(const QString& figure, const QString& unit)
{
    // Without a unit the figure stands alone, with no trailing space.
    return unit.isEmpty() ? figure : figure + QLatin1Char(' ') + unit;
}

// The coloured line under a closed till: its text, its tone, and whether the count matched
// exactly.
QVariantMap strip(const QJsonObject& session)
{
    const QJsonValue d = session.value(QLatin1String("discrepancy"));
    const auto make = [](const QString& text, const char* tone, bool exact) {
        return QVariantMap { { QStringLiteral("text"), text },
            { QStringLiteral("tone"), QLatin1String(tone) }, { QStringLiteral("exact"), exact } };
    };
    // till() asks for a strip only when the session is not open, so this answers for a closed
    // session that carries no discrepancy. It shares the green tone with a match, and only the
    // exact flag tells them apart.
    if (!present(d))
        return make(QStringLiteral("Not closed"), "green", false);
    const double value = ReportFigures::number(d);
    if (value == 0)
        return make(QStringLiteral("Exact match"), "green", true);
    // The text has no sign, so the raw value picks sign, word and tone: 5 with the text "5.00"
    // gives "+5.00 over" in blue, and -5 gives "5.00 short" in red.
    const QString shown = EndShiftReportPrintout::discrepancyText(session);
    if (value > 0)
        return make(QLatin1Char('+') + shown + QStringLiteral(" over"), "blue", false);
    return make(shown + QStringLiteral(" short"), "red", false);
}
}

namespace EndShiftReportView {

QVariantMap banner(const QJsonObject& report)
{
    const QJsonObject counter = report.value(QLatin1String("counter")).toObject();
    const QJsonObject employee = report.value(QLatin1String("employee")).toObject();
    const QString from = textAt(report, "from_date");
    const QString to = textAt(report, "to_date");
    // When both dates are the same, the right side shows that date once instead of a range.
    return { { QStringLiteral("left"),
                 textOr(counter, "device_name", QStringLiteral("Counter")) + QStringLiteral("  ·  ")
                     + textAt(employee, "name") },
        { QStringLiteral("right"), from == to ? from : from + QStringLiteral(" — ") + to } };
}

QVariantMap till(const QJsonObject& session)
{
    // A session without a status counts as open, and any status other than "open" counts as
    // closed. This one flag drives the badge, the actual closing row and the strip.
    const bool open = textOr(session, "status", QStringLiteral("open")) == QLatin1String("open");
    QVariantList rows { row(QStringLiteral("Opening Cash"), textOr(session, "opening_balance_fmt", kDash)) };
    // Opening petty cash, refunds and petty cash movements get a row only when their raw figure is
    // not zero; the other rows stay and show a dash for a missing text.
    if (!isZeroAt(session, "opening_petty_cash"))
        rows << row(QStringLiteral("Opening Petty Cash"), textOr(session, "opening_petty_cash_fmt", kDash));
    rows << row(QStringLiteral("Cash Sales"), textOr(session, "cash_sales_fmt", kDash));
    if (!isZeroAt(session, "cash_refunds"))
        rows << row(QStringLiteral("Cash Refunds"), textOr(session, "cash_refunds_fmt", kDash));
    if (!isZeroAt(session, "petty_cash_in"))
        rows << row(QStringLiteral("Petty Cash In"), textOr(session, "petty_cash_in_fmt", kDash));
    if (!isZeroAt(session, "petty_cash_out"))
        rows << row(QStringLiteral("Petty Cash Out"), textOr(session, "petty_cash_out_fmt", kDash));
    rows << row(QStringLiteral("Expected Closing"), textOr(session, "expected_closing_fmt", kDash), true);
    if (!open)
        rows << row(QStringLiteral("Actual Closing"), textOr(session, "closing_balance_fmt", kDash), true);
    // The list goes into the map even when it is empty, so the screen can read it without a check.
    QStringList notes;
    if (present(session.value(QLatin1String("opening_note"))))
        notes << QStringLiteral("Opening note: ") + textAt(session, "opening_note");
    if (present(session.value(QLatin1String("closing_note"))))
        notes << QStringLiteral("Closing note: ") + textAt(session, "closing_note");
    QVariantMap out { { QStringLiteral("open"), open },
        { QStringLiteral("badge"), open ? QStringLiteral("STILL OPEN") : QStringLiteral("CLOSED") },
        { QStringLiteral("rows"), rows }, { QStringLiteral("notes"), notes } };
    // An open till has no "strip" key at all, so a reader must allow for its absence.
    if (!open)
        out.insert(QStringLiteral("strip"), strip(session));
    return out;
}

QVariantList cards(const QJsonObject& summary, const QString& symbol)
{
    // These six cards are there for every report, zero or not, with counts falling back to "0".
    QVariantList out { card(QStringLiteral("Total Sales"), money(symbol, summary, "total_sales_fmt"), "blue"),
        card(QStringLiteral("Net Sales"), money(symbol, summary, "net_sales_fmt"), "green"),
        card(QStringLiteral("Total Orders"), textOr(summary, "total_orders", QStringLiteral("0")), "purple"),
        card(QStringLiteral("Avg Order Value"), money(symbol, summary, "avg_order_value_fmt"), "orange"),
        card(QStringLiteral("Cancelled"), textOr(summary, "cancel_count", QStringLiteral("0")), "red"),
        card(QStringLiteral("Total Discount"), money(symbol, summary, "discount_amount_fmt"), "teal") };
    const double dueOrders = ReportFigures::number(summary.value(QLatin1String("due_order_count")));
    const double dueAmount = ReportFigures::number(summary.value(QLatin1String("due_amount")));
    // The seventh card appears when either figure is above zero, so an amount without a count is
    // not lost. A count of 3 gives the label "Due (Unpaid) 3 orders".
    if (dueOrders > 0 || dueAmount > 0)
        out << card(QStringLiteral("Due (Unpaid) ")
                    + textOr(summary, "due_order_count", QStringLiteral("0")) + QStringLiteral(" orders"),
            money(symbol, summary, "due_amount_fmt"), "deepOrange");
    return out;
}

QVariantList payments(const QJsonArray& methods, const QString& symbol)
{
    QVariantList out;
    // Methods keep the order of the report, and an empty list gives an empty result.
    for (const QJsonValue& value : methods) {
        const QJsonObject m = value.toObject();
        out << QVariantMap { { QStringLiteral("method"), textAt(m, "method") },
            { QStringLiteral("orders"), textOr(m, "order_count", QStringLiteral("0")) },
            { QStringLiteral("amount"), money(symbol, m, "amount_fmt") } };
    }
    return out;
}

QVariantList stock(const QJsonArray& items)
{
    QVariantList out;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        const double current = ReportFigures::number(item.value(QLatin1String("current_stock")));
        const double consumed = ReportFigures::number(item.value(QLatin1String("consumed_qty")));
        const QString unit = textAt(item, "unit");
        const QJsonValue opening = item.value(QLatin1String("opening_stock"));
        const QJsonValue closing = item.value(QLatin1String("closing_stock"));
        // Follows current_stock even when the row shows a closing stock instead, as the printed
        // mark does.
        const bool outOfStock = current <= 0;
        // The minus on the sold figure is added here, and a consumption of zero or less shows a
        // dash. For the stripes, out.size() is still the index of the row being built, so rows 1,
        // 3, 5 and so on are striped. An out-of-stock row gets no stripe but still counts, which
        // keeps the pattern of the rows after it.
        out << QVariantMap { { QStringLiteral("name"), textAt(item, "item_name") },
            { QStringLiteral("raw"), textAt(item, "item_type") == QLatin1String("raw_material") },
            { QStringLiteral("location"), textAt(item, "location_name") },
            { QStringLiteral("opening"),
                present(opening) ? withUnit(ReportFigures::quantity(opening), unit) : kDash },
            { QStringLiteral("sells"), consumed > 0 },
            { QStringLiteral("sold"),
                consumed > 0 ? withUnit(QLatin1Char('-') + ReportFigures::quantityOf(consumed), unit)
                             : kDash },
            { QStringLiteral("current"),
                withUnit(present(closing) ? ReportFigures::quantity(closing)
                                          : ReportFigures::quantityOf(current),
                    unit) },
            { QStringLiteral("out"), outOfStock },
            { QStringLiteral("striped"), !outOfStock && out.size() % 2 == 1 } };
    }
    return out;
}

QVariantMap of(const QJsonObject& report, const QString& symbol)
{
    // Missing parts turn into empty objects or lists, so these four keys exist for every report.
    QVariantMap view { { QStringLiteral("banner"), banner(report) },
        { QStringLiteral("cards"), cards(report.value(QLatin1String("summary")).toObject(), symbol) },
        { QStringLiteral("payments"),
            payments(report.value(QLatin1String("payment_methods")).toArray(), symbol) },
        { QStringLiteral("stock"), stock(report.value(QLatin1String("stock_items")).toArray()) } };
    const QJsonValue session = report.value(QLatin1String("till_session"));
    // The "till" key is left out without a session, which lets the screen tell no till from an
    // empty one.
    if (present(session))
        view.insert(QStringLiteral("till"), till(session.toObject()));
    return view;
}

}
