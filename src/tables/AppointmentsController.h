#pragma once

#include "AppointmentModel.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>
#include <utility>

class ApiService;

// The bookings of four days from the selected one, grouped by day and
// counted by status, the text search over all bookings, and status changes
// told to the back office. Held in memory only.
class AppointmentsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Found in the service registry")
    Q_PROPERTY(QVariantList appointments READ appointmentsForQml NOTIFY appointmentsChanged)
    Q_PROPERTY(QVariantMap appointmentsByDate READ appointmentsByDateForQml NOTIFY appointmentsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY loadingChanged)
    Q_PROPERTY(QDateTime selectedDate READ selectedDate NOTIFY selectedDateChanged)
    Q_PROPERTY(QVariantMap statusCounts READ statusCountsForQml NOTIFY appointmentsChanged)
    Q_PROPERTY(QVariantList searchResults READ searchResultsForQml NOTIFY searchChanged)
    Q_PROPERTY(bool isSearchMode READ isSearchMode NOTIFY searchChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchChanged)

public:
    static const QString kLoadError;
    // The seven codes the calendar, the counts and the sheet know.
    static const QStringList kStatusCodes;

    // api null: the registered one.
    explicit AppointmentsController(ApiService* api = nullptr, QObject* parent = nullptr);

    // The registered controller, made and registered (not permanent) when
    // there is none.
    static AppointmentsController& ensureRegistered();

    const QList<AppointmentModel>& appointments() const { return m_appointments; }
    // Keys in the order their day was first met.
    const QList<std::pair<QString, QList<AppointmentModel>>>& byDate() const { return m_byDate; }
    QList<AppointmentModel> appointmentsOn(const QString& day) const;
    const QList<std::pair<QString, int>>& statusCounts() const { return m_counts; }
    const QList<AppointmentModel>& searchResults() const { return m_results; }
    bool isLoading() const { return m_loading; }
    QString error() const { return m_error; }
    QDateTime selectedDate() const { return m_selectedDate; }
    bool isSearchMode() const { return m_searchMode; }
    bool isSearching() const { return m_searching; }
    std::optional<AppointmentModel> find(qint64 id) const;

    // Never fail to the caller; a call during a load makes one more load.
    QCoro::Task<> fetchAppointments();
    QCoro::Task<> search(QString query);
    // True when the back office accepted it; only then the loaded copy changes.
    QCoro::Task<bool> updateStatus(
        qint64 id, QString status, std::optional<QString> staffNotes = std::nullopt);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void changeDate(const QDateTime& date);
    Q_INVOKABLE void stepDays(int days);
    Q_INVOKABLE void goToday();
    Q_INVOKABLE void enterSearchMode();
    Q_INVOKABLE void exitSearchMode();

    QVariantList appointmentsForQml() const;
    QVariantMap appointmentsByDateForQml() const;
    QVariantMap statusCountsForQml() const;
    QVariantList searchResultsForQml() const;

signals:
    void appointmentsChanged();
    void loadingChanged();
    void selectedDateChanged();
    void searchChanged();

private:
    ApiService& api() const;
    void rebuildCounts();
    void setLoading(bool loading);

    QPointer<ApiService> m_api;
    QList<AppointmentModel> m_appointments;
    QList<std::pair<QString, QList<AppointmentModel>>> m_byDate;
    QList<std::pair<QString, int>> m_counts;
    QList<AppointmentModel> m_results;
    QDateTime m_selectedDate;
    QString m_error;
    bool m_loading = false;
    bool m_reloadPending = false;
    bool m_searchMode = false;
    bool m_searching = false;
};
