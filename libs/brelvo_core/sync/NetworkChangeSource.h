#pragma once

#include <QList>
#include <QObject>

class ClockTimer;

// Connection kinds as the platform's network-change facility reports them.
enum class ConnectionKind { Wifi, Ethernet, Mobile, Bluetooth, Vpn, Other, None };

using ConnectionKinds = QList<ConnectionKind>;

// Where network-change events come from. An event equal to the one before is
// dropped here, so listeners only see real changes.
class NetworkChangeSource : public QObject {
    Q_OBJECT
public:
    explicit NetworkChangeSource(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The connections present now (throws when the platform cannot tell).
    virtual ConnectionKinds currentKinds() = 0;
    // Starts delivering changed().
    virtual void start() = 0;
    virtual void stop() = 0;

    // QNetworkInformation where a backend answers, else interface polling.
    static NetworkChangeSource* createDefault(QObject* parent = nullptr);

signals:
    void changed(const ConnectionKinds& kinds);
    void failed(const QString& error);

protected:
    void publish(const ConnectionKinds& kinds);

private:
    ConnectionKinds m_last;
    bool m_hasLast = false;
};

// Events from QNetworkInformation (reachability and transport medium).
class QtNetworkChangeSource : public NetworkChangeSource {
    Q_OBJECT
public:
    // nullptr when no backend can be loaded or it cannot tell reachability.
    static QtNetworkChangeSource* tryCreate(QObject* parent = nullptr);

    ConnectionKinds currentKinds() override;
    void start() override;
    void stop() override;

private:
    explicit QtNetworkChangeSource(QObject* parent)
        : NetworkChangeSource(parent)
    {
    }
    bool m_started = false;
};

// Polls the network interfaces on the process clock: the fallback where the
// platform has no change notifications.
class PollingNetworkChangeSource : public NetworkChangeSource {
    Q_OBJECT
public:
    explicit PollingNetworkChangeSource(qint64 intervalMs = 10000, QObject* parent = nullptr);

    ConnectionKinds currentKinds() override;
    void start() override;
    void stop() override;

private:
    ClockTimer* m_timer;
};

// A source driven by hand: for tests and for hosts without any network facility.
class ManualNetworkChangeSource : public NetworkChangeSource {
    Q_OBJECT
public:
    explicit ManualNetworkChangeSource(
        ConnectionKinds initial = { ConnectionKind::Ethernet }, QObject* parent = nullptr)
        : NetworkChangeSource(parent)
        , m_current(std::move(initial))
    {
    }

    ConnectionKinds currentKinds() override { return m_current; }
    void start() override { m_started = true; }
    void stop() override { m_started = false; }

    // Delivers an event (when started), as the platform would.
    void setKinds(const ConnectionKinds& kinds)
    {
        m_current = kinds;
        if (m_started)
            publish(kinds);
    }
    void raiseError(const QString& error) { emit failed(error); }

private:
    ConnectionKinds m_current;
    bool m_started = false;
};

Q_DECLARE_METATYPE(ConnectionKinds)
