#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The back office's record of a submitted return. Each member is kept only
// when it came with its kind: a recorded return whose answer lacks some is
// still a recorded return, shown with what is known.
struct SaleReturnResult {
    std::optional<qint64> id;
    std::optional<QString> returnNumber;
    std::optional<QString> refundMethod;
    std::optional<double> refundAmount;

    // Always a result; `error` names what was missing or of another kind
    // ("notes" may be null), empty when the answer was complete.
    static SaleReturnResult fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;
};
