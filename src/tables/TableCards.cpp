/*
 * Turns a table's JSON form and the mode flags into one flat map for a card to draw. The record is
 * parsed first, then the shared card rules pick texts, widths and ARGB values, and each colour is
 * wrapped as a QColor on its way into the map. Nothing is kept between calls, but the "since" text
 * also depends on the Clock, so the same record can give another map later.
 */
#include "TableCards.h"

#include "Clock.h"
#include "MoneyRounding.h"
#include "TableCardRules.h"

#include <QColor>
#include <QJsonObject>

namespace {
QColor cardColour(QRgb argb)
{
    // fromRgba keeps the alpha byte, whereas the QColor(QRgb) constructor ignores it and would
    // draw the faint group fills opaque.
    return QColor::fromRgba(argb);
}

// The tests run in order and the first match wins, so a merged table with order info to show gives
// "order", not "merged".
QString cardLowerBox(const TableModel& table)
{
    using namespace TableCardRules;
    if (showsOrderInfo(table))
        return QStringLiteral("order");
    if (showsSeatedGuest(table))
        return QStringLiteral("guest");
    if (isMerged(table))
        return QStringLiteral("merged");
    return QStringLiteral("available");
}
}

QVariantMap TableCards::describe(const QVariantMap& tableJson, const QVariantMap& options)
{
    using namespace TableCardRules;
    QString error;
    const auto read = TableModel::fromJson(QJsonObject::fromVariantMap(tableJson), &error);
    // On a record that does not read, the map holds just "valid" and "error", so a reader must
    // check "valid" before using another key.
    if (!read)
        return { { QStringLiteral("valid"), false }, { QStringLiteral("error"), error } };
    const TableModel& t = *read;
    const Flags flags { options.value(QStringLiteral("isMergeLead")).toBool(),
        options.value(QStringLiteral("isSwapSource")).toBool(),
        options.value(QStringLiteral("isTargetSelected")).toBool() };
    const bool longOccupied = isOccupiedForLongTime(t);
    // A table without a group still gets the first group colour, so the group keys are present on
    // every valid card.
    const QRgb group = mergeColor(t.mergeGroupId);

    QVariantMap card {
        { QStringLiteral("valid"), true },
        { QStringLiteral("name"), t.name },
        { QStringLiteral("capacity"), t.capacity },
        { QStringLiteral("background"), cardColour(backgroundColor(t, flags)) },
        { QStringLiteral("border"), cardColour(borderColor(t, flags)) },
        { QStringLiteral("borderWidth"), borderWidth(t, flags) },
        { QStringLiteral("iconColor"), cardColour(iconColor(t, flags)) },
        { QStringLiteral("merged"), isMerged(t) },
        { QStringLiteral("badgeText"), mergeBadgeText(t) },
        { QStringLiteral("groupColor"), cardColour(group) },
        { QStringLiteral("groupFill"), cardColour(atOpacity(group, 0.1)) },
        { QStringLiteral("groupBorder"), cardColour(atOpacity(group, 0.5)) },
        { QStringLiteral("mergedFill"), cardColour(atOpacity(group, 0.08)) },
        { QStringLiteral("mergedBorder"), cardColour(atOpacity(group, 0.3)) },
        { QStringLiteral("mergedText"), mergedWithText(t) },
        { QStringLiteral("lowerBox"), cardLowerBox(t) },
        { QStringLiteral("longOccupied"), longOccupied },
    };
    // Stays empty for a free or merged table; "statusDot" is inserted even then, but "dotFill" and
    // "dotIcon" are not. Unpaid is tested before long occupied, so a table that is both shows
    // "Unpaid".
    QString dot;
    if (t.isOccupied && !isMerged(t)) {
        if (isUnpaid(t)) {
            dot = QStringLiteral("Unpaid");
            card.insert(QStringLiteral("dotFill"), cardColour(0xFFFFF3E0));
            card.insert(QStringLiteral("dotIcon"), cardColour(0xFFF57C00));
        } else if (longOccupied) {
            dot = QStringLiteral("Long Occupied");
            card.insert(QStringLiteral("dotFill"), cardColour(0xFFFFEBEE));
            card.insert(QStringLiteral("dotIcon"), cardColour(0xFFEF5350));
        } else {
            dot = QStringLiteral("Occupied");
            // Opacity 0.1 gives an alpha of 255 × 0.1 = 25.5, rounded to 26.
            card.insert(QStringLiteral("dotFill"), cardColour(atOpacity(0xFFFF6F00, 0.1)));
            card.insert(QStringLiteral("dotIcon"), cardColour(0xFFFF6F00));
        }
    }
    card.insert(QStringLiteral("statusDot"), dot);
    if (t.currentOrder) {
        const CurrentOrder& order = *t.currentOrder;
        card.insert(QStringLiteral("orderNo"), lastDigits(order.orderNo));
        card.insert(QStringLiteral("total"), QString::number(MoneyRounding::round(order.total), 'f', 2));
        // The serving person's name comes first, then the creator's, else an empty text.
        card.insert(QStringLiteral("server"), order.servedByName.value_or(order.creatorName.value_or(QString())));
    }
    card.insert(QStringLiteral("orderFill"), cardColour(orderBoxFill(t)));
    card.insert(QStringLiteral("orderLine"), cardColour(orderLineColor(t)));
    card.insert(QStringLiteral("since"), formatSinceTime(t.occupiedSince, Clock::instance().now()));
    if (t.seatedReservation)
        card.insert(QStringLiteral("guestText"), guestText(*t.seatedReservation));
    return card;
}
