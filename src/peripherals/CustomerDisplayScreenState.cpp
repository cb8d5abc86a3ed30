#include "CustomerDisplayScreenState.h"

#include <QFile>
#include <QVariantMap>

#include <algorithm>

CustomerDisplayScreenState::CustomerDisplayScreenState(QObject* parent)
    : QObject(parent)
    , m_message(CustomerDisplayContent::idleMessage())
{
}

void CustomerDisplayScreenState::setMessage(const CustomerDisplayContent& message)
{
    m_message = message;
    emit changed();
}

void CustomerDisplayScreenState::setPhoneCallback(PhoneCallback callback)
{
    m_onPhone = std::move(callback);
    emit changed();
}

QString CustomerDisplayScreenState::paymentCaption() const
{
    return m_message.caption.isEmpty() ? QStringLiteral("Scan to pay") : m_message.caption;
}

QVariantList CustomerDisplayScreenState::lines() const
{
    // The message names no line, so a line is known by what it is (its
    // name and choices): a quantity, price or note changed is that line
    // changed; two lines alike are told apart by their order.
    QVariantList list;
    for (const CustomerDisplayLine& line : m_message.lines)
        list << QVariantMap { { QStringLiteral("key"), line.name + QLatin1Char('\n') + line.detail },
            { QStringLiteral("name"), line.name }, { QStringLiteral("qty"), line.qty },
            { QStringLiteral("price"), line.price }, { QStringLiteral("detail"), line.detail },
            { QStringLiteral("note"), line.note } };
    return list;
}

QVariantList CustomerDisplayScreenState::rows() const
{
    QVariantList list;
    for (const CustomerDisplayRow& row : m_message.rows)
        list << QVariantMap { { QStringLiteral("label"), row.label }, { QStringLiteral("value"), row.value },
            { QStringLiteral("discount"), row.discount } };
    return list;
}

QString CustomerDisplayScreenState::phoneError() const
{
    return m_message.phoneStatus == QLatin1String("error") ? m_message.phoneMessage : QString();
}

QString CustomerDisplayScreenState::busyText() const
{
    // The veil covers the cart only.
    return m_message.mode == CustomerDisplayMode::cart ? m_message.busyText : QString();
}

QString CustomerDisplayScreenState::qrImage() const
{
    // A code of qrData is drawn instead; a "data:" address is decoded by the
    // image itself, never fetched.
    return qrData().isEmpty() ? m_message.qrImageUrl.value_or(QString()) : QString();
}

QString CustomerDisplayScreenState::gatewayText() const
{
    const QString name = CustomerDisplayContent::gatewayName(m_message.gateway);
    return name.isEmpty() ? QString() : QStringLiteral("Payments securely processed by ") + name;
}

QString CustomerDisplayScreenState::gatewayLogo() const
{
    const QString key = m_message.gateway.trimmed().toLower();
    if (key.isEmpty())
        return {};
    const QString path = QStringLiteral("/assets/images/payment_gateways/") + key + QStringLiteral(".png");
    return QFile::exists(QLatin1Char(':') + path) ? QStringLiteral("qrc:") + path : QString();
}

void CustomerDisplayScreenState::setScreenHeight(qreal height)
{
    if (qFuzzyCompare(m_screenHeight, height))
        return;
    m_screenHeight = height;
    emit changed();
}

qreal CustomerDisplayScreenState::qrSide() const
{
    const qreal share = m_message.gateway.isEmpty() ? 0.55 : 0.48;
    return std::clamp(m_screenHeight * share, 160.0, 900.0);
}

void CustomerDisplayScreenState::submitPhone(const QString& digits)
{
    if (!digits.isEmpty() && m_onPhone)
        m_onPhone(digits);
}
