#pragma once

#include "TillSession.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class ApiService;

// The one way to the back office's till: the session the terminal last
// learned of, opening, petty cash and closing. Registered once for the
// process; logging out does not touch it. It never reads the till setting:
// its callers do.
class TillController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the composition root")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasActiveSession READ hasActiveSession NOTIFY currentSessionChanged)
    Q_PROPERTY(QVariantMap currentSession READ currentSessionMap NOTIFY currentSessionChanged)
public:
    // api: the back-office client; unset, the registered one at onInit.
    explicit TillController(ApiService* api = nullptr, QObject* parent = nullptr);

    void onInit();

    bool isLoading() const { return m_loading; }
    const std::optional<TillSession>& currentSession() const { return m_session; }
    QVariantMap currentSessionMap() const;
    bool hasActiveSession() const { return m_session && m_session->isOpen(); }

    // Afterwards the session is what the back office reported: none when it
    // reported none, failed or could not be read.
    QCoro::Task<> checkCurrentSession();
    QCoro::Task<bool> openTill(
        double openingBalance, double openingPettyCash, std::optional<QString> note);
    QCoro::Task<bool> addPettyCash(
        QString type, double amount, QString reason, std::optional<QString> note);
    // The closed session, or none on any failure (the held one then stays).
    QCoro::Task<std::optional<TillSession>> closeTill(double closingBalance,
        double closingPettyCash, std::optional<QString> note,
        std::optional<QString> discrepancyReason);

signals:
    void isLoadingChanged();
    void currentSessionChanged();

private:
    void setLoading(bool loading);
    void setSession(std::optional<TillSession> session);

    QPointer<ApiService> m_api;
    std::optional<TillSession> m_session;
    bool m_loading = false;
};
