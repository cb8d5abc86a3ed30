/*
 * Finds or creates the register's customer for a seated guest and makes it the cart's selection.
 * The search widens step by step: the booking's own customer, the held list by phone, the list
 * fetched anew, and finally a newly created entry. Each step runs only while nothing was found.
 * The controller may vanish during any await, and the cashier may choose someone else meanwhile,
 * so both are checked before the selection is changed.
 */
#include "SeatedGuest.h"

#include "ApiService.h"
#include "CustomersController.h"
#include "FloorNotices.h"
#include "VariantRead.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QtDebug>

#include <exception>

namespace SeatedGuest {

QString phoneDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        // Compared with '0' to '9' rather than QChar::isDigit, which also accepts digits of other
        // scripts.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

std::optional<Customer> findCustomerByPhone(const QList<Customer>& customers, const QString& phone)
{
    const QString wanted = phoneDigits(phone);
    // Without this, a phone with no digits would go on to be compared with every customer.
    if (wanted.isEmpty())
        return std::nullopt;
    for (const Customer& customer : customers) {
        const QString digits = phoneDigits(customer.phone.value_or(QString()));
        if (digits.isEmpty())
            continue;
        if (digits == wanted)
            return customer;
        // Lets a number with a country code meet one without: 915550001234 and 5550001234 share
        // the last ten. The first hit in list order wins, even if a later customer has exactly
        // equal digits.
        if (digits.size() >= 10 && wanted.size() >= 10 && digits.right(10) == wanted.right(10))
            return customer;
    }
    return std::nullopt;
}

QVariantMap newCustomerBody(const QString& name, const QString& phone)
{
    static const QRegularExpression guestPhoneBlanks(QStringLiteral("[\\s-]"));
    QString compact = phone.trimmed();
    // Blanks and hyphens go first so that they cannot split the code: "+1 555-000-1234" becomes
    // "+15550001234", which gives code "+1" and phone "5550001234".
    compact.remove(guestPhoneBlanks);
    QString code = QStringLiteral("+91");
    QString digits = phoneDigits(compact);
    if (compact.startsWith(QLatin1Char('+'))) {
        // None of these codes is the beginning of another, so their order does not affect the
        // match.
        for (const char* known : { "+91", "+44", "+1", "+86" }) {
            const QString candidate = QString::fromLatin1(known);
            if (compact.startsWith(candidate)) {
                code = candidate;
                digits = phoneDigits(compact.mid(candidate.size()));
                break;
            }
        }
    }
    return { { QStringLiteral("country_code"), code }, { QStringLiteral("email"), QString() },
        { QStringLiteral("name"), name.trimmed() }, { QStringLiteral("phone"), digits },
        { QStringLiteral("status"), 5 }, { QStringLiteral("gstin"), QString() },
        { QStringLiteral("company_name"), QString() } };
}

std::optional<qint64> createdCustomerId(const ApiResponse& created)
{
    // Missing data, data that is not an object and an id that is not a JSON number all end as no
    // id; an id sent as text is not converted.
    const QJsonValue id = created.data && created.data->isObject()
        ? created.data->toObject().value(QStringLiteral("id"))
        : QJsonValue();
    // Cut to its whole part; one beyond the qint64 range names nobody.
    return id.isDouble() ? VariantRead::wholePart(id.toDouble()) : std::nullopt;
}

SeatedReservation fromBooking(const AppointmentModel& booking)
{
    SeatedReservation guest;
    guest.id = booking.id;
    guest.customerName = booking.customerName;
    guest.customerPhone = booking.customerPhone;
    guest.guestCount = booking.guestCount;
    guest.customer = booking.customer;
    return guest;
}

QCoro::Task<> load(SeatedReservation guest, CustomersController* customersController, ApiService* api)
{
    const QString name = guest.customerName;
    // Guards against the controller being deleted while the coroutine is suspended; it is tested
    // again after each await.
    QPointer<CustomersController> customers(customersController);
    // A guest without a phone digit is given up here, even when the booking carries a customer.
    if (!customers || phoneDigits(guest.customerPhone).isEmpty()) {
        FloorNotices::guestNotLoaded(name);
        co_return;
    }
    // Taken before the first await, so that any choice made during the lookup shows up as a
    // difference at the end.
    const qint64 selectionAtStart = customers->getSelectedCustomerId();
    std::optional<Customer> found;
    try {
        if (guest.customer) {
            // Built apart from the co_await: a braced list there trips GCC 12.
            QList<BookingCustomer> bookings;
            bookings.append(*guest.customer);
            co_await customers->addBookingCustomers(std::move(bookings));
            if (!customers)
                co_return;
            found = customers->getCustomerById(guest.customer->id);
        }
        if (!found)
            found = findCustomerByPhone(customers->customers(), guest.customerPhone);
        if (!found) {
            // The held list may be out of date; fetching before creating avoids a second entry for
            // a guest who is already registered.
            co_await customers->fetchCustomers();
            if (!customers)
                co_return;
            found = findCustomerByPhone(customers->customers(), guest.customerPhone);
        }
        if (!found && api) {
            const ApiResponse created
                = co_await api->createCustomer(newCustomerBody(name, guest.customerPhone));
            if (!customers)
                co_return;
            if (created.success) {
                // The new customer has to be in the held list before it can be looked up by id. An
                // answer without a usable id still leaves the search by phone.
                co_await customers->fetchCustomers();
                if (!customers)
                    co_return;
                if (const std::optional<qint64> id = createdCustomerId(created))
                    found = customers->getCustomerById(*id);
                if (!found)
                    found = findCustomerByPhone(customers->customers(), guest.customerPhone);
            }
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[TablesView] seated guest lookup failed:" << e.what();
        // Leads into the return below, which matters twice: the cashier sees the notice, and the
        // controller, possibly gone when the exception came, is not touched again.
        found.reset();
    }
    if (!found) {
        FloorNotices::guestNotLoaded(name);
        co_return;
    }
    if (customers->getSelectedCustomerId() != selectionAtStart) {
        // No notice is shown here: the cashier's own choice stands and the skipped guest is just
        // logged.
        qInfo().noquote() << "[TablesView] another customer was chosen meanwhile; guest" << name
                          << "not applied";
        co_return;
    }
    customers->setSelectedCustomer(*found);
}

} // namespace SeatedGuest
