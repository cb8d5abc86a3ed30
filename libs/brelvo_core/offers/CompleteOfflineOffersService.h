#pragma once

#include "BoxStore.h"
#include "CartAnalysisResult.h"
#include "CartItemForOffer.h"

#include <QObject>

#include <map>

#include <QCoro/QCoroTask>

class DatabaseService;

// Finds without the network which stored offers apply to a cart and what
// each is worth. The stored offers are read again whenever the "offers"
// box has changed since the last analysis, so no withdrawn or replaced
// offer is ever read; a row whose text is unchanged keeps the offer parsed
// from it.
class CompleteOfflineOffersService : public QObject {
    Q_OBJECT
public:
    explicit CompleteOfflineOffersService(DatabaseService* database, QObject* parent = nullptr);
    DatabaseService* database() const { return m_database; }

    // Fails when the store cannot be read. An offer that cannot be read, or
    // whose type details or discount cannot be worked out, is skipped and
    // logged.
    QCoro::Task<BoxResult<offline::CartAnalysisResult>> analyzeCart(
        QList<offline::CartItemForOffer> lines, offline::CustomerData customer);

    // The same, at once: the store read does not wait.
    BoxResult<offline::CartAnalysisResult> analyzeNow(
        const QList<offline::CartItemForOffer>& lines, const offline::CustomerData& customer);

    // Of the automatic candidates: every stackable one, or the single
    // non-stackable one worth at least as much as all of them together (the
    // later one of equal worth).
    static QList<offline::AppliedOffer> selectBestOfferCombination(
        const QList<offline::AppliedOffer>& candidates);

private:
    BoxResult<QList<CompleteOffer>> loadCompleteOffers();

    struct ParsedRow {
        QString text;
        CompleteOffer offer;
    };

    DatabaseService* m_database;
    quint64 m_parsedVersion = 0; // the box version m_parsed was read at; 0: none
    QList<CompleteOffer> m_parsed;
    std::map<BoxKey, ParsedRow> m_parsedByKey; // the readable rows of m_parsed
};
