#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

class NetworkConnectivityService;

// The platform's answer to "is there internet access", and its stream of
// status changes (connected or not; an error counts as not connected).
class InternetChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> hasInternetAccess() = 0;
    // Starts the status stream.
    virtual void start() { }

signals:
    void statusChanged(bool connected);
    void statusError(const QString& error);
};

// The default checker: the offline core's probes on the platform's network
// events, owned by the checker alone.
class ProbeInternetChecker : public InternetChecker {
    Q_OBJECT
public:
    explicit ProbeInternetChecker(QObject* parent = nullptr);
    QCoro::Task<bool> hasInternetAccess() override;
    void start() override;

private:
    NetworkConnectivityService* m_probes;
};

// The application's internet flag: tested once at start, then following the
// checker's status stream and the manual checks.
class ConnectivityService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasInternet READ hasInternet NOTIFY hasInternetChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
public:
    // Takes ownership of checker; nullptr: the probe checker.
    explicit ConnectivityService(InternetChecker* checker = nullptr, QObject* parent = nullptr);

    void onInit();
    void onClose();

    bool hasInternet() const { return m_hasInternet; }
    bool isChecking() const { return m_isChecking; }

    QCoro::Task<bool> checkInternetConnection();
    QCoro::Task<> refreshInternetStatus();

signals:
    void hasInternetChanged(bool hasInternet);
    void isCheckingChanged();

private:
    QCoro::Task<> initInternetChecking();
    void onStatus(bool connected);
    void setHasInternet(bool value);
    void setChecking(bool value);

    InternetChecker* m_checker;
    QMetaObject::Connection m_statusSubscription;
    QMetaObject::Connection m_errorSubscription;
    bool m_hasInternet = true;
    bool m_isChecking = false;
};
