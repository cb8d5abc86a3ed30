#pragma once

#include <QString>

// The floor's notices, each in its fixed colours and place.
namespace FloorNotices {

// "Table Occupied" at the top, orange on light orange, 3 s.
void occupied(const QString& message);
// "Error" at the bottom, dark red on light red.
void error(const QString& message);
// A titled notice at the bottom in the default colours.
void notice(const QString& title, const QString& message);
// The payment and bill outcomes: green "Success" or red "Error", 2 s.
void paymentSuccess(const QString& message);
void paymentError(const QString& message);
// Not answered: kept for the sync engine.
void paymentQueued(const QString& tableName);
// A time-out or an answer that could not be read.
void paymentUnconfirmed(const QString& tableName);
// "Guest not loaded": the seated guest could not become the cart's customer.
void guestNotLoaded(const QString& customerName);

} // namespace FloorNotices
