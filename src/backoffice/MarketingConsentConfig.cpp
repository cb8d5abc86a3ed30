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
