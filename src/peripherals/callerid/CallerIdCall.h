#pragma once

#include "Customer.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// One call as the incoming-call dialog shows it. The lookup fills in the
// name, the customer and the history while the dialog is open; the texts
// the dialog draws are worked out here.
class CallerIdCall : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the caller ID service")
    Q_PROPERTY(QString phone READ phone CONSTANT)
    Q_PROPERTY(bool isTest READ isTest CONSTANT)
    Q_PROPERTY(QString headerText READ headerText CONSTANT)
    Q_PROPERTY(QString lineText READ lineText CONSTANT)
    Q_PROPERTY(QString phoneText READ phoneText CONSTANT)
    Q_PROPERTY(QString nameText READ nameText NOTIFY changed)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY changed)
    Q_PROPERTY(bool lookingUp READ lookingUp NOTIFY changed)
public:
    CallerIdCall(QString phone, QString lineLabel, bool isTest, QObject* parent = nullptr);

    QString phone() const { return m_phone; }
    QString lineLabel() const { return m_lineLabel; }
    bool isTest() const { return m_isTest; }
    std::optional<QString> name() const { return m_name; }
    std::optional<Customer> customer() const { return m_customer; }
    int orderCount() const { return m_orderCount; }
    std::optional<QString> lastOrder() const { return m_lastOrder; }
    bool lookingUp() const { return m_lookingUp; }
    bool hasCustomer() const { return m_customer.has_value(); }

    void setName(std::optional<QString> name);
    void setCustomer(std::optional<Customer> customer);
    void setOrderCount(int count);
    void setLastOrder(std::optional<QString> lastOrder);
    void setLookingUp(bool on);

    // "Incoming call", or "Test call".
    QString headerText() const;
    // "· " and the line label; empty without one.
    QString lineText() const;
    // The number with one "+" in front.
    QString phoneText() const;
    QString nameText() const;
    bool hasDetails() const;
    bool showSpinner() const { return m_lookingUp && !hasDetails(); }
    QString statusText() const;

    // The local day of an ISO-8601 date or date-time as dd/MM/yyyy; none
    // for a text shorter than 10 characters or not a date.
    static std::optional<QString> dateOnly(const std::optional<QString>& text);

signals:
    void changed();

private:
    QString m_phone;
    QString m_lineLabel;
    bool m_isTest = false;
    std::optional<QString> m_name;
    std::optional<Customer> m_customer;
    int m_orderCount = 0;
    std::optional<QString> m_lastOrder;
    bool m_lookingUp = false;
};
