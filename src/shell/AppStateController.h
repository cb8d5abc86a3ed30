#pragma once

#include <QMap>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// The back-office calls and the caller identification the application
// state uses; the composition root fills them (empty: not available).
struct AppStateServices {
    // True while a back-office client is registered.
    std::function<bool()> hasBackOffice;
    // The add-on flags and whether they are the fallback of a failed fetch.
    struct Flags {
        QMap<QString, bool> values;
        bool failed = false;
    };
    std::function<QCoro::Task<Flags>()> fetchFeatureFlags;
    std::function<QCoro::Task<QVariantMap>(qint64 branchId)> getProductionPlans;
    // Appointments between two "yyyy-MM-dd" dates; throws on failure.
    std::function<QCoro::Task<QVariantList>(QString from, QString to)> fetchAppointments;
    // The branch id of the staff login (preferences "branch_id", 0 when absent).
    std::function<qint64()> loginBranchId;

    // Caller identification.
    std::function<bool()> callerIdRegistered;
    std::function<QCoro::Task<>()> stopCallerId;
    std::function<bool()> orderMqttRegistered;
    // Creates, registers and initialises it on the order MQTT service.
    std::function<QCoro::Task<>()> startCallerId;
};

// The terminal-wide switches of the app bar and the drawer: the back
// office's add-ons, dining tables, production plans, today's appointments
// and the missed calls.
class AppStateController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasDiningTables READ hasDiningTables WRITE setHasDiningTables NOTIFY changed)
    Q_PROPERTY(bool inventoryAdvancedEnabled READ inventoryAdvancedEnabled NOTIFY changed)
    Q_PROPERTY(bool tableReservationEnabled READ tableReservationEnabled NOTIFY changed)
    Q_PROPERTY(bool callerIdEnabled READ callerIdEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList missedCalls READ missedCalls WRITE setMissedCalls NOTIFY changed)
    Q_PROPERTY(bool hasProductionPlans READ hasProductionPlans NOTIFY changed)
    Q_PROPERTY(int todayAppointmentsCount READ todayAppointmentsCount NOTIFY changed)
    // The flags, plans and appointments asked for the last login have all
    // been answered (or have failed): what the app bar and drawer offer is
    // that outlet's from here on. False until a login asks.
    Q_PROPERTY(bool loginAnswersIn READ loginAnswersIn NOTIFY changed)
public:
    static constexpr int kCallerIdMaxWaits = 24;
    static constexpr qint64 kCallerIdWaitMs = 5000;

    explicit AppStateController(QObject* parent = nullptr);

    void setServices(AppStateServices services) { m_services = std::move(services); }

    QCoro::Task<> loadFeatureFlags();
    QCoro::Task<> checkProductionPlans();
    QCoro::Task<> checkTodayAppointments();
    // A login: asks the three again for it. An answer to an ask made before
    // it is the previous outlet's, or no outlet's, and is dropped.
    void refreshForLogin();

    bool hasDiningTables() const { return m_hasDiningTables; }
    void setHasDiningTables(bool value);
    bool inventoryAdvancedEnabled() const { return m_inventoryAdvancedEnabled; }
    bool tableReservationEnabled() const { return m_tableReservationEnabled; }
    bool callerIdEnabled() const { return m_callerIdEnabled; }
    QVariantList missedCalls() const { return m_missedCalls; }
    void setMissedCalls(const QVariantList& calls);
    bool hasProductionPlans() const { return m_hasProductionPlans; }
    int todayAppointmentsCount() const { return m_todayAppointmentsCount; }
    bool loginAnswersIn() const;

signals:
    void changed();

private:
    QCoro::Task<> startCallerId();
    // The ask of that login has been answered.
    void answered(quint64& kind, quint64 login);
    template <class T> void set(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        emit changed();
    }

    AppStateServices m_services;
    bool m_hasDiningTables = false;
    bool m_inventoryAdvancedEnabled = true;
    bool m_tableReservationEnabled = false;
    bool m_callerIdEnabled = false;
    QVariantList m_missedCalls;
    bool m_hasProductionPlans = false;
    int m_todayAppointmentsCount = 0;

    // Logins asked for so far, and the last one each kind has answered.
    quint64 m_login = 0;
    quint64 m_flagsAnswered = 0;
    quint64 m_plansAnswered = 0;
    quint64 m_appointmentsAnswered = 0;

    bool m_loadingFlags = false;
    int m_flagRetryCount = 0;
    bool m_startingCallerId = false;
    int m_callerIdWaitCount = 0;
};
