#include "AppStateController.h"

#include "Clock.h"

#include <QDate>
#include <QDebug>
#include <QPointer>
#include <QScopeGuard>

namespace {
constexpr int kFlagRetryDelays[] = { 5, 15, 45, 120 };
constexpr int kFlagRetries = int(std::size(kFlagRetryDelays));

QString word(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
}

AppStateController::AppStateController(QObject* parent)
    : QObject(parent)
{
}

void AppStateController::setHasDiningTables(bool value)
{
    set(m_hasDiningTables, value);
}

void AppStateController::setMissedCalls(const QVariantList& calls)
{
    set(m_missedCalls, calls);
}

QCoro::Task<> AppStateController::loadFeatureFlags()
{
    if (m_loadingFlags)
        co_return;
    m_loadingFlags = true;
    QPointer<AppStateController> self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_loadingFlags = false;
    });
    quint64 login = m_login;
    try {
        if (!m_services.fetchFeatureFlags
            || (m_services.hasBackOffice && !m_services.hasBackOffice())) {
            answered(m_flagsAnswered, login);
            co_return;
        }
        AppStateServices::Flags flags;
        do {
            login = m_login;
            flags = co_await m_services.fetchFeatureFlags();
            if (!self)
                co_return;
            // A login came while this was out: its outlet is asked now.
        } while (login != m_login);
        set(m_inventoryAdvancedEnabled, flags.values.value(QStringLiteral("inventory_advanced")));
        set(m_tableReservationEnabled, flags.values.value(QStringLiteral("table_reservation")));
        answered(m_flagsAnswered, login);
        if (flags.failed) {
            if (m_flagRetryCount >= kFlagRetries) {
                qInfo().noquote() << "[FeatureFlags] gave up asking for now";
                co_return;
            }
            const int delay = kFlagRetryDelays[m_flagRetryCount++];
            qInfo().noquote() << QStringLiteral(
                "[FeatureFlags] could not reach the server - asking again in %1s")
                                     .arg(delay);
            Clock::instance().schedule(qint64(delay) * 1000, this, [this] { loadFeatureFlags(); });
            co_return;
        }
        m_flagRetryCount = 0;
        set(m_callerIdEnabled, flags.values.value(QStringLiteral("caller_id")));
        qInfo().noquote() << QStringLiteral("[CallerId] add-on flag from the server: ")
                + word(m_callerIdEnabled);
        co_await startCallerId();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[FeatureFlags] failed: ")
                + QString::fromUtf8(e.what());
        if (self)
            answered(m_flagsAnswered, login);
    }
}

QCoro::Task<> AppStateController::startCallerId()
{
    if (m_startingCallerId)
        co_return;
    m_startingCallerId = true;
    QPointer<AppStateController> self(this);
    const auto done = qScopeGuard([self] {
        if (self)
            self->m_startingCallerId = false;
    });
    try {
        const bool registered = m_services.callerIdRegistered && m_services.callerIdRegistered();
        if (!m_callerIdEnabled) {
            if (registered && m_services.stopCallerId)
                co_await m_services.stopCallerId();
            co_return;
        }
        if (registered)
            co_return;
        if (!m_services.orderMqttRegistered || !m_services.orderMqttRegistered()) {
            // Never reset: at most 24 waits in the life of the process.
            if (m_callerIdWaitCount++ >= kCallerIdMaxWaits) {
                qInfo().noquote() << "[CallerId] gave up: the MQTT service was never created";
                co_return;
            }
            qInfo().noquote() << QStringLiteral(
                "[CallerId] waiting for the MQTT service to be created (try %1)")
                                     .arg(m_callerIdWaitCount);
            Clock::instance().schedule(kCallerIdWaitMs, this, [this] { startCallerId(); });
            co_return;
        }
        if (m_services.startCallerId)
            co_await m_services.startCallerId();
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("[CallerId] could not start: ")
                + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> AppStateController::checkProductionPlans()
{
    const quint64 login = m_login;
    if (!m_services.getProductionPlans || (m_services.hasBackOffice && !m_services.hasBackOffice())) {
        answered(m_plansAnswered, login);
        co_return;
    }
    const qint64 branch = m_services.loginBranchId ? m_services.loginBranchId() : 0;
    QPointer<AppStateController> self(this);
    if (branch == 0) {
        answered(m_plansAnswered, login);
        co_return;
    }
    try {
        const QVariantMap result = co_await m_services.getProductionPlans(branch);
        if (!self || login != m_login)
            co_return; // an earlier login's branch (or none)
        if (result.value(QStringLiteral("success")) == QVariant(true)) {
            const QVariant data = result.value(QStringLiteral("data"));
            QVariantList plans;
            if (data.typeId() == QMetaType::QVariantMap
                && data.toMap().contains(QStringLiteral("data")))
                plans = data.toMap().value(QStringLiteral("data")).toList();
            else if (data.typeId() == QMetaType::QVariantList)
                plans = data.toList();
            set(m_hasProductionPlans, !plans.isEmpty());
        }
    } catch (const std::exception&) {
        // the value stays as it was
    }
    if (self)
        answered(m_plansAnswered, login);
}

QCoro::Task<> AppStateController::checkTodayAppointments()
{
    const quint64 login = m_login;
    if (!m_services.fetchAppointments || (m_services.hasBackOffice && !m_services.hasBackOffice())) {
        answered(m_appointmentsAnswered, login);
        co_return;
    }
    const QString today = Clock::instance().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    QPointer<AppStateController> self(this);
    try {
        const QVariantList appointments = co_await m_services.fetchAppointments(today, today);
        if (!self || login != m_login)
            co_return;
        set(m_todayAppointmentsCount, int(appointments.size()));
    } catch (const std::exception&) {
        // the count stays as it was
    }
    if (self)
        answered(m_appointmentsAnswered, login);
}

void AppStateController::refreshForLogin()
{
    ++m_login;
    emit changed();
    loadFeatureFlags(); // each runs on
    checkProductionPlans();
    checkTodayAppointments();
}

bool AppStateController::loginAnswersIn() const
{
    return m_login > 0 && m_flagsAnswered == m_login && m_plansAnswered == m_login
        && m_appointmentsAnswered == m_login;
}

void AppStateController::answered(quint64& kind, quint64 login)
{
    if (login != m_login || kind == login)
        return;
    kind = login;
    emit changed();
}
