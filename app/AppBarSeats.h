#pragma once

#include <QString>

// What the bar's "POS" item needs of the service selection and the table
// binding before it returns to the selling screen. Registered by the
// composition root; without one the item navigates straight away.
class AppBarSeats {
public:
    virtual ~AppBarSeats() = default;

    virtual bool hasTableService() const = 0;
    // The bound table's (or chair's) display value; empty: none selected.
    virtual QString tableDisplay() const = 0;
    virtual bool hasServiceSelection() const = 0;
    virtual QString selectedService() const = 0;
    virtual void selectService(const QString& service) = 0;
    // Empty order id, number, table number and value, takeaway (10), not occupied.
    virtual void clearTableBinding() = 0;
};
