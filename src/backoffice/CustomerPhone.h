#pragma once

#include <QString>

// A customer's phone with its country code, as every customer screen and slip
// shows it: a number stored with its "+" already carries its code and shows
// alone (trimmed); any other is the code, the separator and the number.
QString phoneWithCountryCode(const QString& countryCode, const QString& phone, const QString& separator = QString());
