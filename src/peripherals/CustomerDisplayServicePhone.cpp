/*
 * Turns a phone number typed on the customer's display into the register's selected customer. The
 * number is cut down to its digits and searched for in the customers in memory, then again after a
 * fetch. If there is still no match, a customer is created through the API or, when the failure
 * reads like a network problem, kept in the local database. The steps report progress through
 * setPhoneStatus, which also starts a new mirror pass. One lookup runs at a time, guarded by
 * m_lookupBusy, and after an await resolvePhone checks that the service still exists before it
 * touches a member.
 */
#include "CustomerDisplayService.h"

#include "ApiService.h"
#include "AppConfig.h"
#include "Clock.h"
#include "Customer.h"
#include "CustomerRegister.h"
#include "DatabaseService.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QRegularExpression>

namespace {
// Keeps ASCII digits only, since isDigit() alone also accepts the digits of other scripts. "+44
// (12) 3" gives "44123".
QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    return digits;
}

// Shorter numbers must match in full: a partial number never picks a
// stranger's longer one.
bool samePhone(const QString& stored, const QString& typed)
{
    // Below seven digits nothing matches, so a customer without a stored phone, which is read as
    // an empty text, is never picked.
    if (stored.size() < 7 || typed.size() < 7)
        return false;
    // Only the last ten digits count when both sides have that many, so a country code on one side
    // does no harm: 911234567890 matches 1234567890.
    if (stored.size() >= 10 && typed.size() >= 10)
        return stored.right(10) == typed.right(10);
    return stored == typed;
}

// Goes by the wording of the message, in any letter case and anywhere in it: "Connection refused"
// counts because of "connection". The answer decides whether a failed creation may be kept
// locally.
bool looksOffline(const QString& message)
{
    const QString m = message.toLower();
    for (const char* word : { "network error", "socket", "connection", "host lookup", "timeout", "timed out" })
        if (m.contains(QLatin1String(word)))
            return true;
    return false;
}
} // namespace

// The first match in list order wins when several customers share a number.
std::optional<Customer> CustomerDisplayService::findCustomerByPhone(
    const QList<Customer>& customers, const QString& digits)
{
    const QString typed = digitsOf(digits);
    for (const Customer& customer : customers)
        if (samePhone(digitsOf(customer.phone.value_or(QString())), typed))
            return customer;
    return std::nullopt;
}

QString CustomerDisplayService::dialCode(const QString& countryCode)
{
    const QString code = countryCode.trimmed().toUpper();
    if (code.startsWith(QLatin1Char('+')))
        return code;
    // One to three bare digits already are a dial code and only lack the plus: "44" becomes "+44".
    static const QRegularExpression shortNumber(QStringLiteral("^[0-9]{1,3}$"));
    if (shortNumber.match(code).hasMatch())
        return QLatin1Char('+') + code;
    if (code == QLatin1String("GB") || code == QLatin1String("UK"))
        return QStringLiteral("+44");
    if (code == QLatin1String("US") || code == QLatin1String("CA"))
        return QStringLiteral("+1");
    if (code == QLatin1String("CN"))
        return QStringLiteral("+86");
    // Every other value, an empty one included, ends up here.
    return QStringLiteral("+91");
}

void CustomerDisplayService::onPhoneEntered(const QString& text)
{
    // The task is not awaited: it runs to its first suspension here and continues from the event
    // loop.
    resolvePhone(text);
}

void CustomerDisplayService::setPhoneStatus(const QString& status, const QString& message)
{
    m_phoneStatus = status;
    m_phoneMessage = message;
    // The fields are set and the last text forgotten before the pass starts, because a QCoro task
    // begins running at the call.
    m_lastSentText.clear();
    mirrorCart();
}

QCoro::Task<> CustomerDisplayService::resolvePhone(QString text)
{
    const QString digits = digitsOf(text);
    // A number that is too short, or that arrives during a lookup, is dropped without a change of
    // status.
    if (m_lookupBusy || digits.size() < 7)
        co_return;
    QPointer<CustomerRegister> customers = ServiceRegistry::instance().find<CustomerRegister>();
    if (!customers)
        co_return;
    QPointer<CustomerDisplayService> self(this);
    // Set before the first await, so that a second number typed meanwhile is turned away above.
    m_lookupBusy = true;
    setPhoneStatus(QStringLiteral("searching"));
    try {
        std::optional<Customer> customer = findCustomerByPhone(customers->customers(), digits);
        if (!customer) {
            // The customers in memory may be out of date; fetching before creating avoids a
            // duplicate of one that the server already has.
            co_await customers->fetchCustomers();
            if (!self)
                co_return;
            if (customers)
                customer = findCustomerByPhone(customers->customers(), digits);
        }
        if (!customer) {
            customer = co_await createCustomerFromPhone(digits);
            if (!self)
                co_return;
        }
        if (customer && customers) {
            customers->setSelectedCustomer(*customer);
            setPhoneStatus(QString());
        } else {
            setPhoneStatus(QStringLiteral("error"), QStringLiteral("Sorry, we could not save your number."));
            // Each such error takes a new serial number. A timer left from an earlier error then
            // finds a different number and does not wipe the newer message before its time.
            const quint64 serial = ++m_phoneErrorSerial;
            Clock::instance().schedule(phoneErrorMs, this, [this, serial] {
                if (serial == m_phoneErrorSerial && m_phoneStatus == QLatin1String("error"))
                    setPhoneStatus(QString());
            });
        }
    } catch (const std::exception& e) {
        // The exception may come out of an await during which the service was destroyed.
        if (!self)
            co_return;
        qWarning().noquote() << QStringLiteral("Customer display phone lookup: ") + QString::fromUtf8(e.what());
        ++m_phoneErrorSerial;
        setPhoneStatus(QStringLiteral("error"), QStringLiteral("Sorry, something went wrong."));
    }
    // Reached after success and failure alike, so the next number is accepted; the returns that
    // skip it happen only when the service is gone.
    m_lookupBusy = false;
}

QCoro::Task<std::optional<Customer>> CustomerDisplayService::createCustomerFromPhone(QString digits)
{
    QPointer<ApiService> api = ServiceRegistry::instance().find<ApiService>();
    if (!api)
        co_return std::nullopt;
    // The country travels separately as country_code, so 911234567890 is sent as 1234567890.
    if (digits.size() > 10)
        digits = digits.right(10);
    const QVariantMap body { { QStringLiteral("country_code"), dialCode(AppConfig::companyCountryCode()) },
        { QStringLiteral("email"), QString() }, { QStringLiteral("name"), digits },
        { QStringLiteral("phone"), digits }, { QStringLiteral("status"), 5 }, { QStringLiteral("gstin"), QString() },
        { QStringLiteral("company_name"), QString() } };
    const ApiResponse answer = co_await api->createCustomer(body);
    // Looked up after the await, as the register may have changed while the request ran.
    auto* customers = ServiceRegistry::instance().find<CustomerRegister>();
    if (answer.success && answer.data && answer.data->isObject()) {
        Customer created = Customer::read(answer.data->toObject());
        if (customers)
            customers->appendCustomer(created);
        co_return created;
    }
    auto* database = ServiceRegistry::instance().find<DatabaseService>();
    // A refusal that does not read like a network problem is not saved; the empty result makes
    // resolvePhone show its error message.
    if (!looksOffline(answer.message) || !database)
        co_return std::nullopt;
    const BoxResult<QString> saved = database->savePendingCustomer(body);
    // Passes through the co_await in resolvePhone and ends in its catch block.
    if (!saved.error.isEmpty())
        throw std::runtime_error(saved.error.toStdString());
    // The local id is the negated number behind the prefix, so it cannot equal a positive id:
    // "cust_1718" gives -1718. When the rest is not a number, a 31-bit hash of the whole key takes
    // its place.
    const QString number = saved.value.mid(QStringLiteral("cust_").size());
    bool isNumber = false;
    const qint64 value = number.toLongLong(&isNumber);
    Customer local;
    local.id = -(isNumber ? value : qint64(qHash(saved.value) & 0x7fffffff));
    local.name = digits;
    local.phone = digits;
    if (customers)
        customers->appendCustomer(local);
    co_return local;
}
