#pragma once

#include "CustomerDues.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ApiService;

// Everyone owing money on unpaid orders of a period (the last 30 days at
// first), with each customer's orders, a whole-debt settlement per customer
// and the dues printouts. Offline it shows the totals the customer cache
// carries. Scoped to its route.
class CustomerDuesController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the customer dues route")
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    Q_PROPERTY(int entryCount READ entryCount NOTIFY cardsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isOffline READ isOffline NOTIFY cardsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY cardsChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY cardsChanged)
    Q_PROPERTY(QString totalDueText READ totalDueText NOTIFY cardsChanged)
    Q_PROPERTY(QString fromText READ fromText NOTIFY periodChanged)
    Q_PROPERTY(QString toText READ toText NOTIFY periodChanged)
    Q_PROPERTY(QString currencySymbol READ currencySymbol CONSTANT)
public:
    static constexpr qint64 kErrorNoticeMs = 4000;

    explicit CustomerDuesController(ApiService* api, QObject* parent = nullptr);
    ~CustomerDuesController() override;

    // Registration runs the first load.
    void onInit() { load(); }

    QCoro::Task<> load();
    // True when the back office took payment of all the entry's orders;
    // false at once, without a request, for an entry with no order ids.
    QCoro::Task<bool> markCustomerPaid(CustomerDueEntry entry, QString paymentMethod);
    QCoro::Task<> printFullReport();
    QCoro::Task<> printCustomerStatement(qint64 customerId);

    Q_INVOKABLE void reload() { load(); }
    Q_INVOKABLE void toggleExpanded(qint64 customerId);
    // The dialog's "Confirm Payment": the settlement, then its notice.
    Q_INVOKABLE void confirmPayment(qint64 customerId, const QString& paymentMethod);
    Q_INVOKABLE void printReport() { printFullReport(); }
    Q_INVOKABLE void printStatement(qint64 customerId) { printCustomerStatement(customerId); }
    // The date picker: the chip's month to open on (months from 0), whether
    // a day (months from 1) can be picked, and the picked day as the
    // period's start or end.
    Q_INVOKABLE int pickerMonth(bool from) const { return (from ? m_from : m_to).date().month() - 1; }
    Q_INVOKABLE int pickerYear(bool from) const { return (from ? m_from : m_to).date().year(); }
    Q_INVOKABLE bool canPick(int year, int month, int day) const;
    Q_INVOKABLE void pickDay(bool from, int year, int month, int day);
    // A card's dialog header and fields, by customer id.
    Q_INVOKABLE QVariantMap card(qint64 customerId) const;

    QList<CustomerDueEntry> entries() const { return m_entries; }
    bool isLoading() const { return m_loading; }
    QString errorMessage() const { return m_error; }
    double totalDue() const { return m_totalDue; }
    qint64 totalCustomers() const { return m_totalCustomers; }
    bool isOffline() const { return m_offline; }
    QSet<qint64> expandedIds() const { return m_expanded; }
    QSet<qint64> markingIds() const { return m_marking; }
    QDateTime fromDate() const { return m_from; }
    QDateTime toDate() const { return m_to; }
    void setFromDate(const QDateTime& from);
    void setToDate(const QDateTime& to);

    // For the screen.
    QVariantList cards() const;
    int entryCount() const { return int(m_entries.size()); }
    QString summaryText() const;
    QString totalDueText() const;
    QString fromText() const { return m_from.toString(QStringLiteral("dd/MM/yyyy")); }
    QString toText() const { return m_to.toString(QStringLiteral("dd/MM/yyyy")); }
    static QString currencySymbol();
    static QDate firstPickableDate() { return QDate(2020, 1, 1); }
    static QDate lastPickableDate();

signals:
    void cardsChanged();
    void isLoadingChanged();
    void periodChanged();

private:
    bool loadFromCache();
    void setLoading(bool loading);

    QPointer<ApiService> m_api;
    QList<CustomerDueEntry> m_entries;
    bool m_loading = false;
    QString m_error;
    double m_totalDue = 0;
    qint64 m_totalCustomers = 0;
    bool m_offline = false;
    QSet<qint64> m_expanded;
    QDateTime m_from;
    QDateTime m_to;
    QSet<qint64> m_marking;
};
