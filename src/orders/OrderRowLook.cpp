/*
 * Turns an order into the texts, colours and flags of one table row. rowMap() is the meeting
 * point: it calls the date, colour, icon and dine-in helpers here and takes the status menu from
 * OrderStatusTransitions. Dates arrive as text, pass through parseDateTime() and are written out
 * again in one English form, with unreadable text shown as it came. Colours and icons are looked
 * up by status name, not by code, so the names here and the labels in OrderStatusTransitions must
 * agree. Nothing is kept between calls.
 */
#include "OrderRowLook.h"

#include "OrderNumbers.h"
#include "OrderStates.h"
#include "OrderStatusTransitions.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace OrderRowLook {
namespace {
const QString kDash = QStringLiteral("\u2014");

// Fixed to US English, so month names do not follow the system's language.
QLocale rowLookLocale()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

// The whole text must be a number, blanks around it aside: " 07 " gives 7, "30 PM" gives nothing.
std::optional<int> rowLookWhole(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<QDateTime> rowLookIso(const QString& text)
{
    QString t = text.trimmed();
    // "2025-01-15 14:30:00" has its blank at index 10; it becomes the "T" of the ISO form before
    // parsing.
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        dt = QDateTime(d, QTime(0, 0));
    }
    // A time with a zone is moved to the local one, so the day can change: 23:30Z on 15 January
    // shows as 16 January two hours further east.
    return dt.toLocalTime();
}

QString twelveHour(const QTime& t)
{
    // Hours 0 and 12 both leave remainder 0 and are shown as 12: 00:05 gives "12:05 AM", 12:05
    // gives "12:05 PM" and 14:30 gives "2:30 PM".
    const int h = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(h)
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString dayMonthYear(const QDate& d)
{
    return QStringLiteral("%1 %2 %3")
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(rowLookLocale().monthName(d.month(), QLocale::ShortFormat))
        .arg(d.year());
}
} // namespace

std::optional<QDateTime> parseDateTime(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // ISO is tried first; what follows handles just the "02:30 PM, 15-01-2025" form, where the
    // clock is the first part and the date the last.
    if (const auto iso = rowLookIso(text))
        return iso;
    const QStringList parts = text.split(QStringLiteral(", "));
    if (parts.size() < 2)
        return std::nullopt;
    const QStringList dmy = parts.last().trimmed().split(QLatin1Char('-'));
    if (dmy.size() != 3)
        return std::nullopt;
    const auto day = rowLookWhole(dmy[0]);
    const auto month = rowLookWhole(dmy[1]);
    const auto year = rowLookWhole(dmy[2]);
    if (!day || !month || !year)
        return std::nullopt;
    // Splitting at blanks as well as colons keeps the AM/PM mark out of the minute: "02:30 PM"
    // gives "02", "30" and "PM".
    static const QRegularExpression separators(QStringLiteral("[\\s:]+"));
    const QStringList clock = parts.first().trimmed().split(separators, Qt::SkipEmptyParts);
    // A missing or unreadable hour or minute counts as 0, whereas an unreadable day, month or year
    // rejects the whole text.
    int hour = clock.size() > 0 ? rowLookWhole(clock[0]).value_or(0) : 0;
    const int minute = clock.size() > 1 ? rowLookWhole(clock[1]).value_or(0) : 0;
    const bool pm = text.toUpper().contains(QLatin1String("PM"));
    // "02:30 PM" becomes 14:30, "12:15 PM" stays 12:15 and "12:15 AM" becomes 00:15.
    if (pm && hour != 12)
        hour += 12;
    else if (!pm && hour == 12)
        hour = 0;
    const QDate date(*year, *month, *day);
    const QTime time(hour, minute);
    // Catches numbers that parse but do not exist, such as 31-02-2025, or "14:30 PM", whose hour
    // has become 26 by now.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString formatDateParts(const std::optional<QString>& text)
{
    if (!text)
        return kDash;
    const auto dt = parseDateTime(*text);
    // An empty text lands here too and comes back empty; the dash stands for a missing text alone.
    if (!dt)
        return *text;
    return dayMonthYear(dt->date()) + QStringLiteral("  ") + twelveHour(dt->time());
}

QStringList dateCellLines(const std::optional<QString>& text)
{
    if (!text)
        return { kDash };
    const auto dt = parseDateTime(*text);
    if (!dt)
        return { *text };
    return { dayMonthYear(dt->date()), twelveHour(dt->time()) };
}

QString shortDate(const QDate& date)
{
    return QStringLiteral("%1 %2").arg(date.day()).arg(rowLookLocale().monthName(date.month(), QLocale::ShortFormat));
}

// The match is on the full name, so "Prepared" or "Out for Delivery" falls through to the grey.
// That grey is the one colour that depends on the theme.
QColor statusColor(const QString& statusName, bool dark)
{
    const QString s = statusName.toLower();
    if (s == QLatin1String("delivered"))
        return QColor(0x43, 0xA0, 0x47);
    if (s == QLatin1String("accept"))
        return QColor(0x1E, 0x88, 0xE5);
    if (s == QLatin1String("pending"))
        return QColor(0xFB, 0x8C, 0x00);
    if (s == QLatin1String("processing"))
        return QColor(0x8E, 0x24, 0xAA);
    if (s == QLatin1String("canceled"))
        return QColor(0xE5, 0x39, 0x35);
    if (s == QLatin1String("draft"))
        return QColor(0xFF, 0xA0, 0x00);
    if (s == QLatin1String("pre-order"))
        return QColor(0x5E, 0x35, 0xB1);
    return dark ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x61, 0x61, 0x61);
}

QString orderTypeIcon(const QString& orderTypeText)
{
    const QString t = orderTypeText.toLower();
    if (t == QLatin1String("dine in") || t == QLatin1String("dinein"))
        return QStringLiteral("\u2615"); // table service
    if (t == QLatin1String("takeaway"))
        return QStringLiteral("\u26FE"); // bag
    if (t == QLatin1String("delivery"))
        return QStringLiteral("\u26DF"); // van
    return QStringLiteral("\u2630"); // list
}

// rowMap() passes in labels from OrderStatusTransitions::labelFor(). A label changed there without
// a matching change here falls back to the plain dot, and to grey in statusColor().
QString statusIcon(const QString& label)
{
    const QString l = label.toLower();
    if (l == QLatin1String("delivered"))
        return QStringLiteral("\u2714");
    if (l == QLatin1String("accept"))
        return QStringLiteral("\u2713");
    if (l == QLatin1String("pending"))
        return QStringLiteral("\u231B");
    if (l == QLatin1String("processing"))
        return QStringLiteral("\u2699");
    if (l == QLatin1String("canceled"))
        return QStringLiteral("\u2716");
    if (l == QLatin1String("draft"))
        return QStringLiteral("\u270E");
    if (l == QLatin1String("pre-order"))
        return QStringLiteral("\u23F0");
    return QStringLiteral("\u25CF");
}

bool isOpenDineIn(const Order& order)
{
    // These are the codes that settle the question by themselves. Code 13 with the name "Accept"
    // is not active, because 13 is listed; code 99 with that name is, because the name decides
    // when the code is missing or unlisted.
    static const QList<qint64> known { 1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40 };
    bool active = false;
    if (order.status == OrderStatus::Pending || order.status == OrderStatus::Accept || order.status == OrderStatus::Processing) {
        active = true;
    } else if (!order.status || !known.contains(*order.status)) {
        const QString name = order.statusName.value_or(QString()).toLower();
        active = name == QLatin1String("accept") || name == QLatin1String("pending")
            || name == QLatin1String("processing");
    }
    // Either the type code or "dine" anywhere in the type text is enough, so a text such as
    // "Dine-In" counts even when the code is missing.
    const bool dineIn = order.orderType == OrderTypeCode::DineIn
        || order.orderTypeText.value_or(QString()).toLower().contains(QLatin1String("dine"));
    return active && dineIn && order.paymentStatus != PaymentStatus::Paid;
}

QString itemCountText(int count)
{
    if (count < 1)
        return {};
    return QString::number(count) + QStringLiteral(" item") + (count == 1 ? QString() : QStringLiteral("s"));
}

QVariantMap rowMap(const Order& o, const RowContext& c)
{
    QVariantMap m;
    // A missing status is treated as code 0 in the tests below, while isOpenDineIn() reads the
    // order's own optional status.
    const int status = int(o.status.value_or(0));
    // A missing id becomes an invalid QVariant rather than 0, so it cannot be mistaken for a real
    // number.
    m.insert(QStringLiteral("id"), o.id ? QVariant(*o.id) : QVariant());
    m.insert(QStringLiteral("number"), QStringLiteral("#") + OrderNumbers::orderNumberLabel(o));
    const auto secondary = OrderNumbers::secondaryOrderNumber(o.displayOrderNumber, o.localOrderNumber, o.orderSerialNo);
    m.insert(QStringLiteral("ref"), secondary ? QStringLiteral("Ref: ") + *secondary : QString());
    m.insert(QStringLiteral("brand"), o.brandName.value_or(QString()));
    m.insert(QStringLiteral("collection"),
        o.collectionCode && !o.collectionCode->isEmpty() ? QStringLiteral("Collection: ") + *o.collectionCode : QString());
    // Having a scheduled time at all makes the row a scheduled one, even if its text cannot be
    // parsed. Retail hides the chip but keeps the scheduled dates.
    const bool scheduled = o.scheduledAt.has_value();
    m.insert(QStringLiteral("typeChip"), c.retail ? QString() : o.orderTypeText.value_or(QString()));
    m.insert(QStringLiteral("typeIcon"), orderTypeIcon(o.orderTypeText.value_or(QString())));
    m.insert(QStringLiteral("preChip"), !c.retail && scheduled);
    // A missing customer, a missing name and an empty name all end up as "Guest".
    const QString customer = o.customer && o.customer->name ? *o.customer->name : QString();
    m.insert(QStringLiteral("customer"), customer.isEmpty() ? QStringLiteral("Guest") : customer);
    m.insert(QStringLiteral("statusName"), o.statusName.value_or(kDash));
    m.insert(QStringLiteral("statusColor"), statusColor(o.statusName.value_or(QString()), c.dark));
    m.insert(QStringLiteral("amount"), o.displayTotalCurrencyPrice().value_or(kDash));
    m.insert(QStringLiteral("items"), int(o.orderItems.value_or(0)));
    m.insert(QStringLiteral("scheduled"), scheduled);
    // The map holds either scheduledText and placedText or dateLines, never both sets, so a reader
    // must look at "scheduled" first.
    if (scheduled) {
        m.insert(QStringLiteral("scheduledText"), formatDateParts(o.scheduledAt));
        m.insert(QStringLiteral("placedText"), formatDateParts(o.orderDatetime));
    } else {
        m.insert(QStringLiteral("dateLines"), dateCellLines(o.orderDatetime));
    }
    m.insert(QStringLiteral("even"), c.even);
    // A draft's cart button and the cancel control come with their own flows.
    m.insert(QStringLiteral("goToCart"), status != OrderStatus::Draft && isOpenDineIn(o));
    // This flag follows from the status alone; c.mayCancel is applied to the menu options further
    // down.
    m.insert(QStringLiteral("cancellable"), status != OrderStatus::Canceled && !OrderStatusTransitions::isTerminalStatus(status));
    m.insert(QStringLiteral("continueDraft"), status == OrderStatus::Draft);
    QList<OrderStatusTransitions::Option> next;
    // Terminal orders and drafts keep an empty menu. The delivery mode comes from the context, so
    // the row does not read the live setting itself.
    if (!OrderStatusTransitions::isTerminalStatus(status) && status != OrderStatus::Draft)
        next = OrderStatusTransitions::getNextStatuses(status, o.orderType, c.deliveryMode);
    // Cancelling is the act the cancel control guards with "cancel-order";
    // the menu must not be a way around it.
    if (!c.mayCancel)
        next.removeIf([](const OrderStatusTransitions::Option& option) { return option.value == OrderStatus::Canceled; });
    // Icon and colour are found through the option's label, which ties the menu to the same look
    // as the status cell.
    QVariantList options;
    for (const auto& option : next)
        options.append(QVariantMap { { QStringLiteral("value"), option.value },
            { QStringLiteral("label"), option.label }, { QStringLiteral("icon"), statusIcon(option.label) },
            { QStringLiteral("color"), statusColor(option.label, c.dark) } });
    m.insert(QStringLiteral("statusOptions"), options);
    return m;
}

} // namespace OrderRowLook
