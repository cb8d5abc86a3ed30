/*
 * Backs a settings card that pairs this device with a relay, shows the brands it follows and
 * switches the sound. The relay controller holds the pairing state; this class reads it on demand
 * and passes its signals on as cardChanged. Only the dialog state lives here: open, connecting,
 * error, and a serial that ties a pairing attempt to the dialog it was started from.
 */
#include "CloudKitchenCardController.h"

#include "AppSnackbar.h"
#include "OutletRelayController.h"

#include <QColor>

#include <algorithm>

CloudKitchenCardController::CloudKitchenCardController(OutletRelayController* relay, int branchId, QObject* parent)
    : QObject(parent)
    , m_relay(relay)
    , m_branchId(branchId)
{
    // A card without a relay is allowed: nothing is connected, and the getters fall back to fixed
    // answers.
    if (!relay)
        return;
    connect(relay, &OutletRelayController::pairingChanged, this, &CloudKitchenCardController::cardChanged);
    connect(relay, &OutletRelayController::soundEnabledChanged, this, &CloudKitchenCardController::cardChanged);
}

bool CloudKitchenCardController::paired() const
{
    return m_relay && m_relay->isPaired();
}

// One outlet gives "Following 1 brand"; three on a device named Till give "Following 3 brands" and
// then the name in quotes.
QString CloudKitchenCardController::followingText() const
{
    if (!m_relay)
        return {};
    const qsizetype count = m_relay->outlets().size();
    QString text = QStringLiteral("Following ") + QString::number(count) + QStringLiteral(" brand");
    if (count != 1)
        text += u's';
    const QString name = m_relay->deviceName();
    if (!name.isEmpty())
        text += QStringLiteral(" as \"") + name + u'"';
    return text;
}

QStringList CloudKitchenCardController::brandNames() const
{
    QStringList names;
    if (!m_relay)
        return names;
    // An outlet without a name is shown by its id, such as "Brand 7".
    for (const PairedOutlet& outlet : m_relay->outlets())
        names << (outlet.name.isEmpty() ? QStringLiteral("Brand ") + QString::number(outlet.id) : outlet.name);
    return names;
}

bool CloudKitchenCardController::ownBrandFollowed() const
{
    if (!m_relay)
        return false;
    const QList<PairedOutlet> outlets = m_relay->outlets();
    return std::any_of(outlets.cbegin(), outlets.cend(),
        [this](const PairedOutlet& o) { return o.id == m_branchId; });
}

// Reads as on when there is no relay.
bool CloudKitchenCardController::soundEnabled() const
{
    return !m_relay || m_relay->soundEnabled();
}

// Branch 4 gives "POS 4"; for a branch of 0 or below the trim leaves just "POS".
QString CloudKitchenCardController::defaultName() const
{
    return (QStringLiteral("POS ") + (m_branchId > 0 ? QString::number(m_branchId) : QString())).trimmed();
}

void CloudKitchenCardController::setSoundEnabled(bool value)
{
    if (m_relay)
        m_relay->setSoundEnabled(value);
}

void CloudKitchenCardController::openPairing()
{
    // The new serial makes an attempt from an earlier dialog stale, so its late result cannot show
    // up in this one.
    ++m_dialogSerial;
    m_dialogOpen = true;
    m_connecting = false;
    m_error.clear();
    emit dialogChanged();
}

void CloudKitchenCardController::closePairing()
{
    if (!m_dialogOpen)
        return;
    ++m_dialogSerial;
    m_dialogOpen = false;
    m_connecting = false;
    m_error.clear();
    emit dialogChanged();
}

void CloudKitchenCardController::connectDevice(const QString& code, const QString& name)
{
    // The task is dropped on return, but the coroutine has already started and runs on to its end.
    auto pairing = pairNow(code, name);
}

// The texts are taken by value because the coroutine outlives the caller's references once it
// suspends.
QCoro::Task<> CloudKitchenCardController::pairNow(QString code, QString name)
{
    // While an attempt is running, further presses are ignored.
    if (!m_relay || m_connecting)
        co_return;
    if (code.trimmed().isEmpty() || name.trimmed().isEmpty()) {
        m_error = QStringLiteral("Enter the pairing code and a name");
        emit dialogChanged();
        co_return;
    }
    m_connecting = true;
    m_error.clear();
    emit dialogChanged();
    QPointer<CloudKitchenCardController> self(this);
    const quint64 serial = m_dialogSerial;
    QPointer<OutletRelayController> relay = m_relay;
    auto pairing = relay->pair(code, name);
    const std::optional<QString> failure = co_await std::move(pairing);
    // The card may have gone with its page, or the dialog closed meanwhile:
    // the pairing still completed in the relay controller.
    if (!self || serial != m_dialogSerial)
        co_return;
    if (failure) {
        m_connecting = false;
        m_error = *failure;
        emit dialogChanged();
        co_return;
    }
    // The relay may have been destroyed during the wait, in which case the count is 0.
    const qsizetype brands = relay ? relay->outlets().size() : 0;
    // Closing also clears the connecting flag, which is still set here.
    closePairing();
    AppSnackbar::instance().showNotice(QStringLiteral("Connected"),
        QStringLiteral("Following ") + QString::number(brands) + QStringLiteral(" brand(s) for Cloud Kitchen orders"),
        AppSnackbar::backgroundFor(QStringLiteral("success")), 3000, false,
        AppSnackbar::glyphFor(QStringLiteral("success")));
}

void CloudKitchenCardController::disconnectDevice()
{
    if (!m_relay)
        return;
    // Nothing here waits for the outcome; the card is refreshed by the relay's pairingChanged
    // signal.
    auto unpairing = m_relay->unpair();
}
