#pragma once

#include <QJsonObject>
#include <QString>

// Puts the token printed on the customer's ticket into an order payload
// before it goes to the back office. A null or blank token leaves any
// "token" already in the payload untouched. Returns the payload.
QJsonObject& withPrintedToken(QJsonObject& payload, const QString& token);
