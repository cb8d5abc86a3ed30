/*
 * Reads the back office's answer to a submitted return into optionals and writes the known ones
 * back out. All reads go through one reader, and the error is taken from it only after the last
 * field has been asked for.
 */
#include "SaleReturnResult.h"

#include "ReturnJsonReader.h"

SaleReturnResult SaleReturnResult::fromJson(const QJsonObject& json, QString* error)
{
    ReturnJsonReader r(json, QStringLiteral("return result"));
    SaleReturnResult result;
    result.id = r.integer(QStringLiteral("id"));
    result.returnNumber = r.text(QStringLiteral("return_number"));
    // Read for the reader's error only; the value itself is dropped.
    r.text(QStringLiteral("return_type"));
    result.refundMethod = r.text(QStringLiteral("refund_method"));
    result.refundAmount = r.number(QStringLiteral("refund_amount"));
    r.text(QStringLiteral("status"));
    r.optionalText(QStringLiteral("notes"));
    if (error)
        *error = r.error();
    return result;
}

QJsonObject SaleReturnResult::toJson() const
{
    QJsonObject json;
    // An unknown field is left out rather than written as null.
    if (id)
        json.insert(QStringLiteral("id"), *id);
    if (returnNumber)
        json.insert(QStringLiteral("return_number"), *returnNumber);
    if (refundMethod)
        json.insert(QStringLiteral("refund_method"), *refundMethod);
    if (refundAmount)
        json.insert(QStringLiteral("refund_amount"), *refundAmount);
    return json;
}
