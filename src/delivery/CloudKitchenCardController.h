#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class OutletRelayController;

// The "Cloud Kitchen Orders" settings card: reads the relay controller's
// pairing, brands and ring setting, and keeps the pairing dialog's state
// while it is open. Everything it changes goes through the relay controller.
class CloudKitchenCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings route")
    Q_PROPERTY(bool paired READ paired NOTIFY cardChanged)
    Q_PROPERTY(QString followingText READ followingText NOTIFY cardChanged)
    Q_PROPERTY(QStringList brandNames READ brandNames NOTIFY cardChanged)
    Q_PROPERTY(bool ownBrandFollowed READ ownBrandFollowed NOTIFY cardChanged)
    Q_PROPERTY(bool soundEnabled READ soundEnabled NOTIFY cardChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString defaultName READ defaultName NOTIFY dialogChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY dialogChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY dialogChanged)
public:
    // branchId: this terminal's branch (0 when none is configured).
    explicit CloudKitchenCardController(OutletRelayController* relay, int branchId, QObject* parent = nullptr);

    bool paired() const;
    QString followingText() const;
    QStringList brandNames() const;
    bool ownBrandFollowed() const;
    bool soundEnabled() const;
    bool dialogOpen() const { return m_dialogOpen; }
    QString defaultName() const;
    bool connecting() const { return m_connecting; }
    QString errorText() const { return m_error; }

    Q_INVOKABLE void setSoundEnabled(bool value);
    Q_INVOKABLE void openPairing();
    Q_INVOKABLE void closePairing();
    // Pairs with the two texts as typed; the dialog closes on success.
    Q_INVOKABLE void connectDevice(const QString& code, const QString& name);
    Q_INVOKABLE void disconnectDevice();

    // The pairing itself, awaited by tests.
    QCoro::Task<> pairNow(QString code, QString name);

signals:
    void cardChanged();
    void dialogChanged();

private:
    QPointer<OutletRelayController> m_relay;
    int m_branchId = 0;
    bool m_dialogOpen = false;
    bool m_connecting = false;
    QString m_error;
    // Bumped by every opening and closing, so an answer that arrives after
    // its dialog went leaves the next one alone.
    quint64 m_dialogSerial = 0;
};
