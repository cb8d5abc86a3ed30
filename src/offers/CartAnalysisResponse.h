#pragma once

#include "CartOffer.h"
#include "ShippingInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A hint of the back office's cart analysis ("add 50 more for free delivery").
struct Recommendation {
    QString type;
    QString message;
    double potentialSavings = 0;
};

// The parts of the analysis' "data" the terminal uses. Every other part is
// still checked for its kinds: one wrong kind anywhere makes the whole
// answer untrustworthy.
struct CartAnalysisData {
    QList<CartOffer> offers;
    QList<CartOffer> autoApplyOffers;
    std::optional<CartOffer> bestOffer;
    QList<Recommendation> recommendations;
    std::optional<ShippingInfo> shipping;
    std::optional<QJsonObject> shippingJson; // the "shipping" object as sent
};

struct CartAnalysisResponse {
    bool status = false;
    CartAnalysisData data;

    // Nothing, with the reason in error, when any value has the wrong kind.
    static std::optional<CartAnalysisResponse> fromJson(
        const QJsonObject& json, QString* error = nullptr);
};
