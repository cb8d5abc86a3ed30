#pragma once

#include "BoxStore.h"
#include "OfflineOrderResponse.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class DatabaseService;

// Builds the answer the back office would have given for an order taken
// offline (negative mock id, local serial number, figures, token), and hands
// out the offline token numbers. Class-level only: the token mode and the
// counters are shared by the whole process.
//
// Tokens, per local day:
//   sequence mode  terminal n hands out (n-1)*500+1 .. n*500, wrapping after 500;
//                  one counter per branch*1000+terminal, kept in "token_counters";
//   random mode    4 (5 after 12 tries, 6 after 22) digits, unique within the day
//                  in this run; after 40 taken tries the sequence rule.
class LocalOrderResponseService {
public:
    LocalOrderResponseService() = delete;

    struct Options {
        std::optional<QString> existingToken; // given: no token is consumed
        std::optional<QString> kotNumber;
        std::optional<QStringList> kotNumbers;
        std::optional<QMap<qint64, QString>> itemKotMapping;
    };

    static inline const QString CountersBox = QStringLiteral("token_counters");
    static inline const QString OfflineMessage
        = QStringLiteral("Order saved offline. Will sync when internet is available.");

    // The database whose "token_counters" box keeps the counters (not owned);
    // without one the process's box store is used directly.
    static void setDatabase(DatabaseService* database);

    // Reads the token mode and today's counters; never fails (console line).
    static void loadCounters();
    // "random" for the text "random", else "sequence"; stored under "token_mode".
    static void configureTokenMode(const QString& mode);
    static QString tokenMode();

    // The offline order response, keys in the back office's order. Fails
    // (type error) when "items" is neither a list nor JSON text of one, or,
    // when a token must be made, when "branch_id" is present but no number.
    static BoxResult<OfflineOrderResponse> generateOrderResponse(const QString& localOrderNumber,
        const QVariantMap& payload, std::optional<int> terminalIndex = std::nullopt,
        const Options& options = {});
    // Counter writes are durable when a token is returned; this returns at
    // once and stays for callers that wait for them before storing a token.
    static void flushCounters() { }

    // Next token for the branch and terminal.
    static QString generateOfflineTokenNumber(qint64 branchId, int terminalIndex);
    // The next token and the counter entry that keeps it (none in random
    // mode), for a caller that writes the entry in its own transaction.
    struct TokenDraw {
        QString token;
        std::optional<std::pair<QString, QVariantMap>> counter;
    };
    static TokenDraw drawOfflineToken(qint64 branchId, int terminalIndex);
    // -(h+1) with h = (h*31 + UTF-16 code unit) mod 2^45 over the number.
    static qint64 generateMockId(const QString& localOrderNumber);

    // Forgets the mode, counters and random tokens (tests, process start).
    static void resetState();
};
