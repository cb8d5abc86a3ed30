#pragma once

#include "BoxStore.h"
#include "CartAnalysisResult.h"
#include "CartItemForOffer.h"
#include "DatabaseService.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>


// Finds without the network which stored offers apply to a cart and what
// each is worth. The stored offers are read again whenever the "offers"
// box has changed since the last analysis, so no withdrawn or replaced
// offer is ever read; a row whose text is unchanged keeps the offer parsed
// from it.
class CompleteOfflineOffersService : public QObject {
    Q_OBJECT
public:
    explicit CompleteOfflineOffersService(DatabaseService* database, QObject* parent = nullptr);
    ~CompleteOfflineOffersService() override;
    DatabaseService* database() const { return m_database; }

    // Fails when the store cannot be read. An offer that cannot be read, or
    // whose type details or discount cannot be worked out, is skipped and
    // logged. The stored texts are taken on this thread; parsing them and
    // judging the offers run on the engine's own thread, one analysis after
    // another, so a download that changed every offer never holds a frame.
    QCoro::Task<BoxResult<offline::CartAnalysisResult>> analyzeCart(
        QList<offline::CartItemForOffer> lines, offline::CustomerData customer);

    // The same, at once and on this thread.
    BoxResult<offline::CartAnalysisResult> analyzeNow(
        const QList<offline::CartItemForOffer>& lines, const offline::CustomerData& customer);

    // Who runs the analyses (tests hold them); null: the engine's thread.
    using JobRunner = std::function<void(std::function<void()>)>;
    void setJobRunner(JobRunner runner) { m_runner = std::move(runner); }

    // Of the automatic candidates: every stackable one, or the single
    // non-stackable one worth at least as much as all of them together (the
    // later one of equal worth).
    static QList<offline::AppliedOffer> selectBestOfferCombination(
        const QList<offline::AppliedOffer>& candidates);

    struct Parsed;

private:
    // One analysis as asked on this thread: the texts when the box changed
    // since the last one asked, the time, the lines.
    struct Asked {
        std::optional<QList<StoredOfferText>> texts;
        quint64 version = 0;
        QDateTime now;
        QList<offline::CartItemForOffer> lines;
    };
    BoxResult<Asked> ask(QList<offline::CartItemForOffer> lines);
    static BoxResult<offline::CartAnalysisResult> run(Parsed& parsed, const Asked& asked);

    DatabaseService* m_database;
    quint64 m_askedVersion = 0; // the box version whose texts were last handed on; 0: none
    std::shared_ptr<Parsed> m_parsed; // used by one analysis at a time
    JobRunner m_runner;
};
