// The caller ID box on the shop network: one text datagram per call.
#include "CallerIdService.h"

#include "Preferences.h"

#include <QDebug>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QUdpSocket>

namespace {
// Finds a number that follows one of the box's markers, in either letter case; capture 1 is the
// number without its marker. The length limits count characters, spaces and brackets included, so
// parseBoxPacket still has to count the digits.
const QRegularExpression& taggedNumber()
{
    static const QRegularExpression re(
        QStringLiteral(R"((?:<N>|NMBR\s*=|NMBR|number\s*[:=]|caller\s*[:=])\s*(\+?[\d][\d\s\-()]{5,18}\d))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The same number shape without a marker. It also matches a tagged number again, and dates:
// 2024-01-05 yields the eight digits 20240105.
const QRegularExpression& numberRun()
{
    static const QRegularExpression re(QStringLiteral(R"(\+?\d[\d\s\-()]{5,18}\d)"));
    return re;
}

// The address entries of the interfaces that are up, used by readDatagrams when no localNetworks
// peer is set.
QList<QNetworkAddressEntry> systemNetworks()
{
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface& face : QNetworkInterface::allInterfaces())
        if (face.flags().testFlag(QNetworkInterface::IsUp))
            entries << face.addressEntries();
    return entries;
}
}

// Keeps the ASCII digits alone, so a leading plus, separators and digits of other scripts are
// dropped: "+1 (555) 010-0199" becomes "15550100199". A text without digits gives an empty string.
QString CallerIdService::digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    return digits;
}

// Collects the tagged number first and then every run of digits, and takes the tagged one if its
// length is usable, else the longest run. "DATE 20240105 NMBR=5550199" gives 5550199: without the
// tag the eight-digit date would win over the seven-digit number.
std::optional<QString> CallerIdService::parseBoxPacket(const QString& text)
{
    QStringList candidates;
    const QRegularExpressionMatch tagged = taggedNumber().match(text);
    const std::optional<QString> taggedText
        = tagged.hasMatch() ? std::optional<QString>(tagged.captured(1)) : std::nullopt;
    if (taggedText)
        candidates << *taggedText;
    for (auto it = numberRun().globalMatch(text); it.hasNext();)
        candidates << it.next().captured(0);
    std::optional<QString> best;
    for (const QString& candidate : std::as_const(candidates)) {
        const QString digits = digitsOf(candidate);
        // Seven characters can hold too few digits: "1 2 3 4" matches the pattern but has only
        // four. A tagged number outside the range is skipped here too, which leaves the choice to
        // the other runs.
        if (digits.size() < 7 || digits.size() > 15)
            continue;
        // A tagged number of a usable length beats any longer run.
        if (taggedText && candidate == *taggedText)
            return digits;
        // Strictly longer, so of two runs with equally many digits the earlier one stays.
        if (!best || digits.size() > best->size())
            best = digits;
    }
    return best;
}

// Accepts loopback and IPv4 senders inside a subnet of one of the given networks. An IPv6 address
// that only wraps an IPv4 one is converted first and judged as IPv4; any other IPv6 sender except
// loopback is refused. With a prefix length of 24, the first three numbers of the address must
// match.
bool CallerIdService::isLocalSender(const QHostAddress& sender, const QList<QNetworkAddressEntry>& networks)
{
    bool isV4 = false;
    const QHostAddress v4(sender.toIPv4Address(&isV4));
    if (sender.isLoopback() || (isV4 && v4.isLoopback()))
        return true;
    if (!isV4)
        return false;
    for (const QNetworkAddressEntry& entry : networks) {
        // A negative prefix length means the netmask is unknown, so the entry can't vouch for a
        // sender.
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() < 0)
            continue;
        if (v4.isInSubnet(entry.ip(), entry.prefixLength()))
            return true;
    }
    return false;
}

QCoro::Task<bool> CallerIdService::boxEnabled() const
{
    co_return Preferences::instance().getBool(enabledKey, false);
}

QCoro::Task<int> CallerIdService::boxPort() const
{
    co_return int(Preferences::instance().getInt(portKey, defaultPort));
}

quint16 CallerIdService::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void CallerIdService::setBox(bool listening, const QString& error)
{
    if (m_boxListening == listening && m_boxError == error)
        return;
    m_boxListening = listening;
    m_boxError = error;
    emit boxChanged();
}

// Opens the socket if the stored switch is on and none is open yet. Both reads can suspend, and
// meanwhile the service may be destroyed or another start may have opened a socket, so both are
// checked after each wait, self before any member. Nothing suspends between the last check and the
// setting of m_socket, so two starts can't both open one.
QCoro::Task<> CallerIdService::startBoxIfEnabled()
{
    QPointer<CallerIdService> self(this);
    const bool enabled = co_await boxEnabled();
    if (!self || !enabled || m_socket)
        co_return;
    const int port = co_await boxPort();
    if (!self || m_socket)
        co_return;
    auto* socket = new QUdpSocket(this);
    // Every interface; another listener may share the address only when
    // it asked to as well.
    if (port < 1 || port > 65535
        || !socket->bind(QHostAddress::AnyIPv4, quint16(port), QUdpSocket::ShareAddress)) {
        // Built before the socket is deleted, because it reads the socket's error text. The port
        // range is tested before the bind, as the cast to quint16 would turn 65537 into port 1.
        const QString text = QStringLiteral("Could not listen on port %1: %2")
                                 .arg(port)
                                 .arg(port < 1 || port > 65535 ? QStringLiteral("not a port number")
                                                                : socket->errorString());
        delete socket;
        setBox(false, text);
        qWarning().noquote() << QStringLiteral("[CallerId] ❌ ") + text;
        co_return;
    }
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    m_socket = socket;
    connect(socket, &QUdpSocket::readyRead, this, &CallerIdService::readDatagrams);
    setBox(true, QString());
    qInfo().noquote() << QStringLiteral("[CallerId] ✅ Listening for a caller ID box on UDP %1").arg(port);
}

// Closes the socket at once but deletes it later, so a stop made while its readyRead handler runs
// does not destroy the sender in mid-signal. The null m_socket then ends the loop in
// readDatagrams.
QCoro::Task<> CallerIdService::stopBox()
{
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // The last error stays: stopping after a failed start changes nothing and emits nothing.
    setBox(false, m_boxError);
    co_return;
}

// The order matters: startBoxIfEnabled reads the switch and port back from the preferences, so
// they are stored first, and it returns at once while a socket is open, so the old one is closed
// before it runs.
QCoro::Task<> CallerIdService::saveBoxSettings(bool enabled, int port)
{
    QPointer<CallerIdService> self(this);
    Preferences::instance().setBool(enabledKey, enabled);
    Preferences::instance().setInt(portKey, port);
    co_await stopBox();
    if (self && enabled)
        co_await startBoxIfEnabled();
}

void CallerIdService::readDatagrams()
{
    // Once a batch, not once a datagram: a flood would list the interfaces
    // for every datagram before any limit drops it.
    const QList<QNetworkAddressEntry> networks
        = m_peers.localNetworks ? m_peers.localNetworks() : systemNetworks();
    // Empties the queue, since Qt signals readyRead again only after the pending datagram is read.
    // m_socket is tested each round because handling a call may stop the box.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // A box sits on the shop network; anyone further away is not one.
        if (!isLocalSender(datagram.senderAddress(), networks)) {
            qWarning().noquote() << QStringLiteral("[CallerId] 🚫 Dropped a datagram from %1: not on this computer's network")
                                        .arg(datagram.senderAddress().toString());
            continue;
        }
        const QString sender = datagram.senderAddress().toString();
        // Runs after the network check, so distant senders use up none of the allowance. Only a
        // Refused verdict is logged; any other that isn't Allowed drops the datagram silently.
        if (const RateLimit::Verdict v = m_senderRate.take(sender); v != RateLimit::Verdict::Allowed) {
            if (v == RateLimit::Verdict::Refused)
                qWarning().noquote() << QStringLiteral("[CallerId] 🚫 Dropping datagrams from %1: more than %2 a second")
                                            .arg(sender)
                                            .arg(datagramsPerSenderPerSecond);
            continue;
        }
        const QString text = QString::fromUtf8(datagram.data());
        if (const auto digits = parseBoxPacket(text))
            onCall(*digits);
    }
}
