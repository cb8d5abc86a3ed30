#pragma once

#include "OrderDetails.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class OrdersController;

// The two actions of the order page's pre-order panel: moving the pre-order
// to another time through a date and a time picker, and collecting its
// balance; both through the registered pre-order controller, then the
// page's order reloaded.
class OrderPagePreOrders : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the order page")
    // "", "date", "time" or "collect".
    Q_PROPERTY(QString dialog READ dialog NOTIFY changed)
    // The picker's days, as dates at midnight.
    Q_PROPERTY(QDateTime earliestDay READ earliestDay NOTIFY changed)
    Q_PROPERTY(QDateTime latestDay READ latestDay NOTIFY changed)
    Q_PROPERTY(QDateTime initialDay READ initialDay NOTIFY changed)
    Q_PROPERTY(int initialHour READ initialHour NOTIFY changed)
    Q_PROPERTY(int initialMinute READ initialMinute NOTIFY changed)
    Q_PROPERTY(QString balanceLine READ balanceLine NOTIFY changed)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
public:
    static constexpr qint64 kNoticeMs = 2000;
    static constexpr qint64 kLatestDays = 365;

    explicit OrderPagePreOrders(OrdersController* orders, QObject* parent = nullptr);

    QString dialog() const { return m_dialog; }
    QDate earliestDate() const { return m_earliest.date(); }
    QDate latestDate() const { return m_latest.date(); }
    QDate initialDate() const { return m_initialDate; }
    QDateTime earliestDay() const { return QDateTime(earliestDate(), QTime(0, 0)); }
    QDateTime latestDay() const { return QDateTime(latestDate(), QTime(0, 0)); }
    QDateTime initialDay() const { return QDateTime(m_initialDate, QTime(0, 0)); }
    int initialHour() const { return m_initialHour; }
    int initialMinute() const { return m_initialMinute; }
    QString balanceLine() const { return m_balanceLine; }
    QString amountText() const { return m_amountText; }

    // "Change": the date picker, bounded from now to a year on.
    Q_INVOKABLE void openReschedule();
    // A day chosen: the time picker follows.
    Q_INVOKABLE void chooseDate(const QDate& date);
    Q_INVOKABLE void chooseDay(const QDateTime& day) { chooseDate(day.toLocalTime().date()); }
    // A time chosen on the chosen day: checked, then sent.
    Q_INVOKABLE void chooseTime(int hour, int minute);
    // "Collect": the "Collect Balance Payment" dialog.
    Q_INVOKABLE void openCollect();
    // "Confirm Payment".
    Q_INVOKABLE void confirmCollect(const QString& amountText, const QString& methodKey, const QString& transactionNo);
    // "Cancel", a tap outside, or a picker closed without a value.
    Q_INVOKABLE void closeDialog();

    QCoro::Task<bool> reschedule(QDateTime newTime);
    QCoro::Task<bool> collect(double amount, int methodCode, QString transactionNo);

    // "cash" 1, "card" 2, "online" 3; any other key 1.
    static int methodCode(const QString& key);

signals:
    void changed();

private:
    std::optional<qint64> shownOrderId() const;
    void setDialog(const QString& dialog);

    QPointer<OrdersController> m_orders;
    QString m_dialog;
    std::optional<qint64> m_orderId;
    QDateTime m_earliest;
    QDateTime m_latest;
    QDate m_initialDate;
    int m_initialHour = 0;
    int m_initialMinute = 0;
    QDate m_chosenDate;
    QString m_balanceLine;
    QString m_amountText;
};
