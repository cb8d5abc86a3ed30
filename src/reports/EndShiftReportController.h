#pragma once

#include "ReportPrinter.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class ApiService;
struct ApiResponse;
class PrinterManager;

// The end-of-shift report of this counter: fetched when its screen opens,
// kept as last answered, printed on the receipt printer; at clock-out it
// prints and then completes the clock-out.
class EndShiftReportController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the end-of-shift report route")
    Q_PROPERTY(bool hasReport READ hasReport NOTIFY reportChanged)
    Q_PROPERTY(QVariantMap view READ view NOTIFY reportChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isPrinting READ isPrinting NOTIFY isPrintingChanged)
    Q_PROPERTY(bool isClockingOut READ isClockingOut NOTIFY isClockingOutChanged)

public:
    using ClockOut = std::function<QCoro::Task<>()>;

    EndShiftReportController(ApiService* api, PrinterManager* printers, ClockOut completeClockOut,
        QObject* parent = nullptr);

    const std::optional<QJsonObject>& report() const { return m_report; }
    bool hasReport() const { return m_report.has_value(); }
    QVariantMap view() const { return m_view; }
    bool isLoading() const { return m_isLoading; }
    bool isPrinting() const { return m_isPrinting; }
    bool isClockingOut() const { return m_isClockingOut; }

    QCoro::Task<> fetchReport();
    QCoro::Task<> printReport();
    // Prints, then completes the clock-out without waiting for it; the
    // screen goes with the login route. Later calls do nothing.
    QCoro::Task<> printAndClockOut();

    Q_INVOKABLE void refresh() { fetchReport(); }
    Q_INVOKABLE void print() { printReport(); }
    Q_INVOKABLE void clockOut() { printAndClockOut(); }

    // Tests render through their own renderer.
    void setPrinter(ReportPrinter printer) { m_printer = std::move(printer); }

signals:
    void reportChanged();
    void isLoadingChanged();
    void isPrintingChanged();
    void isClockingOutChanged();

protected:
    // One back-office fetch of the report.
    virtual QCoro::Task<ApiResponse> requestReport();

private:
    void setReport(std::optional<QJsonObject> report);
    void setLoading(bool loading);
    void setPrinting(bool printing);
    QVariantList buildTemplate(const QJsonObject& report, int width) const;
    static void showError(const QString& message);

    QPointer<ApiService> m_api;
    ReportPrinter m_printer;
    ClockOut m_completeClockOut;
    std::optional<QJsonObject> m_report;
    QVariantMap m_view;
    bool m_isLoading = false;
    bool m_isPrinting = false;
    bool m_isClockingOut = false;
    quint64 m_fetchSerial = 0;
};
