/*
 * Holds the state of one call and derives its display texts from it. Number, line label and test
 * flag are set once at construction, while the setters fill in the rest and share one changed
 * signal, on which bound QML reads the texts again. Nothing derived is stored, so lookup results
 * may arrive in any order.
 */
#include "CallerIdCall.h"

#include <QDateTime>
#include <QTimeZone>

CallerIdCall::CallerIdCall(QString phone, QString lineLabel, bool isTest, QObject* parent)
    : QObject(parent)
    , m_phone(std::move(phone))
    , m_lineLabel(std::move(lineLabel))
    , m_isTest(isTest)
{
}

void CallerIdCall::setName(std::optional<QString> name)
{
    m_name = std::move(name);
    emit changed();
}

void CallerIdCall::setCustomer(std::optional<Customer> customer)
{
    m_customer = std::move(customer);
    emit changed();
}

void CallerIdCall::setOrderCount(int count)
{
    m_orderCount = count;
    emit changed();
}

void CallerIdCall::setLastOrder(std::optional<QString> lastOrder)
{
    m_lastOrder = std::move(lastOrder);
    emit changed();
}

void CallerIdCall::setLookingUp(bool on)
{
    if (m_lookingUp == on)
        return;
    m_lookingUp = on;
    emit changed();
}

QString CallerIdCall::headerText() const
{
    return m_isTest ? QStringLiteral("Test call") : QStringLiteral("Incoming call");
}

QString CallerIdCall::lineText() const
{
    return m_lineLabel.isEmpty() ? QString() : QStringLiteral("· ") + m_lineLabel;
}

QString CallerIdCall::phoneText() const
{
    return m_phone.startsWith(QLatin1Char('+')) ? m_phone : QStringLiteral("+") + m_phone;
}

QString CallerIdCall::nameText() const
{
    return m_name ? *m_name : QStringLiteral("New caller");
}

// A customer, a name or at least one order is enough; a last-order date alone is not.
bool CallerIdCall::hasDetails() const
{
    return m_customer || m_name || m_orderCount >= 1;
}

// Three orders and a last one on 2024-01-05 give "3 past orders · last on 05/01/2024". A known
// customer without orders or a readable date gets an empty text.
QString CallerIdCall::statusText() const
{
    if (m_lookingUp && !hasDetails())
        return QStringLiteral("Looking up customer…");
    if (!hasDetails())
        return QStringLiteral("Not in your customer list yet.");
    QStringList parts;
    if (m_orderCount > 0)
        parts << QString::number(m_orderCount)
                + (m_orderCount == 1 ? QStringLiteral(" past order") : QStringLiteral(" past orders"));
    if (const auto day = dateOnly(m_lastOrder))
        parts << QStringLiteral("last on ") + *day;
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> CallerIdCall::dateOnly(const std::optional<QString>& text)
{
    if (!text || text->size() < 10)
        return std::nullopt;
    QDate day;
    if (text->size() == 10) {
        // A date alone is a local day already.
        day = QDate::fromString(*text, Qt::ISODate);
    } else {
        // A moment is moved to local time before its day is taken: 23:30 UTC on 5 January is
        // already 6 January two hours further east. Without an offset the text counts as local
        // time.
        const QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
        if (moment.isValid())
            day = moment.toLocalTime().date();
    }
    if (!day.isValid())
        return std::nullopt;
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}
