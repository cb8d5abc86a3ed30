#pragma once

#include "CartOffer.h"

#include <QVariantMap>

// What an offer card shows of one offer in one mode, for QML to draw. The
// card's colours are its own table; the panel's headings use another
// (OfferTypeStyle).
namespace OfferCardView {
// {"id", "name", "type", "displayText", "mainColor", "darkColor", "headerFrom",
//  "headerTo", "badge", "freeItemsMode", "youGet", "freeLines", "rows",
//  "showMessage", "userMessage", "applied", "best", "actionText"}
QVariantMap build(const CartOffer& offer, bool isBestOffer, bool isApplied);
// The configured symbol and two decimals: "₹50.00".
QString money(double amount);
}

// The panel's table of offer types: group headings and the applied types.
namespace OfferTypeStyle {
QString displayName(const QString& type);
QString color(const QString& type);
}
