#pragma once

#include <QString>
#include <QCoro/QCoroTask>

// The customer-facing display as the settings page drives it for a test:
// hold the cart mirror off, show a payment, release, back to idle.
class CustomerDisplay {
public:
    virtual ~CustomerDisplay() = default;
    virtual void holdForPayment() = 0;
    virtual QCoro::Task<> showPayment(const QString& amount, const QString& hint,
        const QString& orderNumber, const QString& qrData) = 0;
    virtual void releasePayment() = 0;
    virtual QCoro::Task<> clear() = 0;
};
