#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

// The outcome of sending one marketing consent record.
enum class ConsentSend {
    done, // sent: removed from the consent queue
    retry, // kept for the next flush
    dropped, // refused for good: removed
};

// Whether the outlet asks for marketing consent, and the sentences it shows.
struct MarketingConsentConfig {
    bool enabled = false;
    QString business;
    QMap<QString, QString> sentences;

    // Enabled only for {"data": {"enabled": true, ...}}; anything else is the
    // disabled configuration. Never fails.
    static MarketingConsentConfig fromResponse(const QJsonValue& answer);
    // {"enabled", "business", "sentences"}, as the cache keeps it under "data".
    QJsonObject toJson() const;
    // The business's own sentence for the channel unless blank, else the
    // built-in one naming the business ("this business" when unnamed).
    QString sentenceFor(const QString& channel) const;
};
