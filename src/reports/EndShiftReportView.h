#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What the end-of-shift screen shows of a report, as ready texts:
//  banner {left, right};
//  till (absent without a session) {open, badge, rows [{label, value, bold}],
//    strip {text, tone, exact} when closed, notes [text]};
//  cards [{label, value, accent}]; payments [{method, orders, amount}];
//  stock [{name, raw, location, opening, sold, sells, current, out, striped}].
// Tones and accents are colour names the screen maps: "green", "blue",
// "red", "purple", "orange", "teal", "deepOrange".
namespace EndShiftReportView {

QVariantMap of(const QJsonObject& report, const QString& currencySymbol);

QVariantMap banner(const QJsonObject& report);
QVariantMap till(const QJsonObject& session);
QVariantList cards(const QJsonObject& summary, const QString& currencySymbol);
QVariantList payments(const QJsonArray& methods, const QString& currencySymbol);
QVariantList stock(const QJsonArray& items);

}
