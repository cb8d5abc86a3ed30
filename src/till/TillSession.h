#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// One till session as the back office describes it; the back office owns it
// and computes every figure and "_fmt" text. A newer answer replaces the
// whole record.
struct TillSession {
    qint64 id = 0;
    QString status = QStringLiteral("open");
    std::optional<QString> openedAt;
    std::optional<QString> closedAt;
    double openingBalance = 0;
    QString openingBalanceFmt;
    double openingPettyCash = 0;
    QString openingPettyCashFmt;
    std::optional<QString> openingNote;
    double cashSales = 0;
    QString cashSalesFmt;
    double cashRefunds = 0;
    double pettyCashIn = 0;
    double pettyCashOut = 0;
    double expectedClosing = 0;
    QString expectedClosingFmt;
    std::optional<double> closingBalance;
    std::optional<QString> closingBalanceFmt;
    std::optional<double> closingPettyCash;
    std::optional<QString> closingNote;
    std::optional<double> discrepancy;
    std::optional<QString> discrepancyFmt;
    std::optional<QString> discrepancyReason;
    QList<QVariantMap> pettyCashEntries;

    // Throws JsonKindError when the answer is unreadable: an id that is no
    // integer, a text key holding another kind, entries that are no list of
    // objects. Numbers are read leniently and never fail.
    static TillSession fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // null 0; numbers as they are; anything else through its text form, 0
    // when that is no number.
    static double toDouble(const QJsonValue& value);

    bool isOpen() const { return status == QLatin1String("open"); }
};
