#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace labelprint {

// The choice of the expiry month-and-year dialog: a year between the first
// and last date's years and a month that keeps the pair inside them. The
// answer is the chosen month's last day.
class MonthYearDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int year READ year NOTIFY choiceChanged)
    Q_PROPERTY(int month READ month NOTIFY choiceChanged)
    Q_PROPERTY(QVariantList years READ years NOTIFY rangeChanged)
    Q_PROPERTY(QStringList monthNames READ monthNames CONSTANT)
    // Each month as {name, allowed} for the chosen year.
    Q_PROPERTY(QVariantList months READ months NOTIFY choiceChanged)
public:
    explicit MonthYearDialogState(QObject* parent = nullptr);

    // Opens on the initial date's year, kept within the range, and month.
    Q_INVOKABLE void start(const QDateTime& initial, const QDateTime& first, const QDateTime& last);
    Q_INVOKABLE void chooseYear(int year);
    // A month that is not allowed is ignored.
    Q_INVOKABLE void chooseMonth(int month);
    Q_INVOKABLE bool monthAllowed(int month) const;
    // The last day of the chosen month at local midnight.
    Q_INVOKABLE QDateTime result() const { return lastDayOfMonth(m_year, m_month); }

    int year() const { return m_year; }
    int month() const { return m_month; }
    QVariantList years() const;
    QStringList monthNames() const;
    QVariantList months() const;

    // Day 0 of the following month: 31 December for 12, 29 February in
    // leap years.
    static QDateTime lastDayOfMonth(int year, int month);

signals:
    void choiceChanged();
    void rangeChanged();

private:
    void keepMonthInRange();

    QDate m_first;
    QDate m_last;
    int m_year = 0;
    int m_month = 1;
};

} // namespace labelprint
