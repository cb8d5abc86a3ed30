#pragma once

#include "ApiResponse.h"
#include "AppointmentModel.h"
#include "Customer.h"
#include "TableModel.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;
class CustomersController;

// The guest seated at an opened table becomes the cart's customer: found by
// booking customer or phone in the register, else created there.
namespace SeatedGuest {

// Every character that is not a decimal digit removed.
QString phoneDigits(const QString& text);
// Equal digits, or equal last ten digits when both have ten or more;
// customers without a phone digit are skipped.
std::optional<Customer> findCustomerByPhone(const QList<Customer>& customers, const QString& phone);
// The register's body for a new guest: a recognised code ("+91", "+44",
// "+1", "+86") split off a "+" phone, else "+91" with all the digits.
QVariantMap newCustomerBody(const QString& name, const QString& phone);
// The id of the customer the register answered a creation with, if any.
std::optional<qint64> createdCustomerId(const ApiResponse& created);
// The guest of a booking.
SeatedReservation fromBooking(const AppointmentModel& booking);

// Selects the guest's customer, or shows "Guest not loaded". Applies only
// when the selected customer is still the one of the start: a cashier who
// chose someone meanwhile keeps that choice.
QCoro::Task<> load(SeatedReservation guest, CustomersController* customers, ApiService* api);

} // namespace SeatedGuest
