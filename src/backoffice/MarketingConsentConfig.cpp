#include "MarketingConsentConfig.h"

#include <QJsonObject>

MarketingConsentConfig MarketingConsentConfig::fromResponse(const QJsonValue& answer)
{
    MarketingConsentConfig config;
    const QJsonValue data = answer.toObject().value(QLatin1String("data"));
    if (!data.isObject() || data.toObject().value(QLatin1String("enabled")) != QJsonValue(true))
        return config;
    const QJsonObject fields = data.toObject();
    config.enabled = true;
    config.business = fields.value(QLatin1String("business")).toString();
    const QJsonObject sentences = fields.value(QLatin1String("sentences")).toObject();
    for (auto it = sentences.begin(); it != sentences.end(); ++it)
        if (it.value().isString())
            config.sentences.insert(it.key(), it.value().toString());
    return config;
}

QJsonObject MarketingConsentConfig::toJson() const
{
    QJsonObject written;
    for (auto it = sentences.begin(); it != sentences.end(); ++it)
        written.insert(it.key(), it.value());
    return { { QStringLiteral("enabled"), enabled }, { QStringLiteral("business"), business },
        { QStringLiteral("sentences"), written } };
}

QString MarketingConsentConfig::sentenceFor(const QString& channel) const
{
    const QString own = sentences.value(channel);
    if (!own.trimmed().isEmpty())
        return own;
    const QString name
        = business.trimmed().isEmpty() ? QStringLiteral("this business") : business.trimmed();
    const QString lead = QStringLiteral("I agree to receive offers and updates from ") + name;
    const QString tail = QStringLiteral(" I can stop at any time.");
    if (channel == QLatin1String("whatsapp"))
        return lead + QStringLiteral(" on WhatsApp.") + tail;
    if (channel == QLatin1String("sms"))
        return lead + QStringLiteral(" by SMS.") + tail;
    if (channel == QLatin1String("email"))
        return lead + QStringLiteral(" by email.") + tail;
    return {};
}
