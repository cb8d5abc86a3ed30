#pragma once

// The checkout killed and restarted: a child process sells (or fires KOTs,
// or bills dues) in a loop over one data folder against a fake back office
// on loopback, and is killed with SIGKILL at seeded random moments and at
// each named gap of a checkout; then it is restarted in recovery mode until
// nothing is pending. Every marker printed as paid must be at the back
// office, and no marker may be held by two orders (orders counted by their
// "client_order_key", as the real back office counts them). Fired kitchen
// lines must each have been printed, and never twice as a first copy.
// Paid through the cart panel, a bill is marked printed in the print
// records exactly when the printer took it, so an unfinished one stays
// reprintable. Pre-orders made offline (the marker in their notes) reach
// the back office once each when the recovery goes online, and every
// balance collected offline once by its transaction number.

#include "FakeBackOffice.h"
#include "LoopbackPrinter.h"

#include <QEventLoop>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <functional>

class CheckoutCrashRig {
public:
    // What the child does in its loop: cash checkouts, KOT firings (F5),
    // offline dues, payments through the cart panel's action, or pre-orders
    // with balances collected offline.
    enum class Mode { Pay, Fire, Due, Panel, PreOrder };

    // Named gaps: the child's steps in the mode, and for sales the post whose
    // answer is lost (firings and dues are made offline: nothing posts
    // until the recovery runs).
    static QStringList namedGaps(Mode mode = Mode::Pay)
    {
        switch (mode) {
        case Mode::Fire:
            return { "fire-after-order", "fire-after-kitchen", "fire-after-print", "fire-after-cart-status",
                "fire-after-status" };
        case Mode::Due:
            return { "due-after-save", "due-after-record" };
        case Mode::Panel:
            return { "panel-cart-cleared", "bill-print-started", "bill-bytes-sent", "after-save",
                "post-answer-lost" };
        case Mode::PreOrder:
            return { "after-save", "after-update", "after-queue", "cart-cleared" };
        case Mode::Pay:
            break;
        }
        return { "after-save", "after-stamp", "after-token", "after-cart-clear", "post-answer-lost" };
    }

    CheckoutCrashRig(QString childProgram, QStringList environment, quint32 seed, Mode mode = Mode::Pay)
        : m_child(std::move(childProgram))
        , m_environment(std::move(environment))
        , m_random(seed)
        , m_mode(mode)
    {
        m_office.listen();
        if (mode == Mode::Panel)
            m_printer.start();
        m_office.on("POST", "/orders", [this](const RecordedRequest& r) { return order(r); });
        m_office.on("POST", "/transactions", FakeResponse::envelope(QJsonObject { { "success", true } }));
        if (mode == Mode::PreOrder) {
            m_office.on("POST", "/admin/pre-order", [this](const RecordedRequest& r) { return preOrder(r); });
            m_office.on("POST", "/admin/pre-order/{id}/collect-balance",
                [this](const RecordedRequest& r) { return collection(r); });
            m_office.on("GET", "/admin/pre-order", FakeResponse::json(QJsonObject { { "data", QJsonArray {} } }));
        }
        if (mode == Mode::Pay) {
            // Bound orders and holds are placed online; bound orders are paid there.
            m_office.on("POST", "/admin/pos", [this](const RecordedRequest& r) { return order(r); });
            m_office.on("POST", "/frontend/customer/order/payment-update",
                [this](const RecordedRequest& r) { return payment(r); });
        }
    }

    struct Result {
        int kills = 0;
        int lost = 0;
        int duplicated = 0;
        int paid = 0;
        int ordersAtOffice = 0;
        bool clean = false;
        QStringList problems;
        // Firing: kitchen lines never printed, lines printed as new (copy 1) twice.
        int kitchenLines = 0;
        int kitchenLost = 0;
        int printedAsNewTwice = 0;
        // Dues: the customer's cached total due and due count after recovery.
        double dueTotal = -1;
        int dueCount = -1;
        // Sales: holds, paid bound orders, orders paid under two transaction
        // numbers, and second presses of Pay refused or run.
        int held = 0;
        int boundPaid = 0;
        int paidTwice = 0;
        int secondRefused = 0;
        int secondRan = 0;
        // Panel: second taps made, bills marked printed in the print records
        // and stored orders left unmarked (reprintable).
        int secondTaps = 0;
        int billsMarked = 0;
        int billsUnmarked = 0;
        // Pre-orders: balance collections the child reported recorded.
        int collections = 0;
    };

    // `kills` runs, each ended by SIGKILL: every fourth at the next named
    // gap in turn, the others after a random number of the child's lines.
    Result run(int kills)
    {
        Result result;
        for (int i = 0; i < kills; ++i) {
            const QStringList gaps = namedGaps(m_mode);
            const QString gap = i % 4 == 0 ? gaps.at((i / 4) % gaps.size()) : QString();
            if (runOnce(gap, int(m_random.bounded(1, 40))))
                ++result.kills;
        }
        for (int i = 0; i < 20 && !result.clean; ++i)
            result.clean = runRecovery();
        result.paid = int(m_paid.size());
        result.ordersAtOffice = int(m_markerByKey.size());
        for (const QString& marker : std::as_const(m_paid)) {
            if (!m_keysByMarker.contains(marker)) {
                ++result.lost;
                result.problems << "lost " + marker;
            }
        }
        result.kitchenLines = int(m_announced.size());
        for (const QString& line : std::as_const(m_announced)) {
            const QList<int> copies = m_kotCopies.value(line);
            if (copies.isEmpty()) {
                ++result.kitchenLost;
                result.problems << "never printed " + line;
            } else if (copies.count(1) > 1) {
                ++result.printedAsNewTwice;
                result.problems << "printed as new twice " + line;
            }
            if (!m_keysByMarker.contains(line)) {
                ++result.lost;
                result.problems << "not at the back office " + line;
            }
        }
        result.dueTotal = m_dueTotal;
        result.dueCount = m_dueCount;
        notePaymentProblems(result);
        noteBillProblems(result);
        noteCollectionProblems(result);
        for (auto it = m_keysByMarker.cbegin(); it != m_keysByMarker.cend(); ++it) {
            if (it.value().size() > 1) {
                ++result.duplicated;
                result.problems << "duplicated " + it.key() + " under " + QStringList(it.value().values()).join(", ");
            }
        }
        return result;
    }

private:
    // One order post: one order per key; some answers dropped after the
    // order was made, some delayed; at the "post-answer-lost" gap the child
    // is killed while the answer never comes.
    FakeResponse order(const RecordedRequest& request)
    {
        const QJsonObject body = request.json();
        const QString key = body.value("client_order_key").toString();
        // The sync engine sends the items as JSON text, the order calls as a list.
        const QJsonValue sent = body.value("items");
        const QJsonArray items
            = sent.isArray() ? sent.toArray() : QJsonDocument::fromJson(sent.toString().toUtf8()).array();
        const QString marker = items.isEmpty() ? QString() : items.first().toObject().value("item_name").toString();
        if (!m_markerByKey.contains(key)) {
            m_markerByKey.insert(key, marker);
            // Every line of the order (a fired cart holds several).
            for (const QJsonValue& item : items)
                m_keysByMarker[item.toObject().value("item_name").toString()].insert(key);
        }
        // One id per key for good (a bound cart pays its order by it).
        const qint64 id = m_idByKey.contains(key) ? m_idByKey.value(key) : 7000 + m_idByKey.size();
        m_idByKey.insert(key, id);
        FakeResponse answer = FakeResponse::envelope(QJsonObject { { "id", id }, { "order_serial_no", QStringLiteral("SN-%1").arg(id) } });
        if (m_killAtPost) {
            m_killAtPost = false;
            answer.neverAnswer = true;
            QTimer::singleShot(0, [this] { kill(); });
            return answer;
        }
        // A third of the holds is answered after 6 s, past the 5 s limit.
        if (body.value("order_status").toInt() == 34 && m_random.bounded(3) == 0) {
            answer.delayMs = 6000;
            return answer;
        }
        const quint32 dice = m_random.bounded(10);
        if (dice == 0)
            answer.dropConnection = true;
        else if (dice < 3)
            answer.delayMs = int(m_random.bounded(1, 200));
        return answer;
    }

    // A pre-order placed by the sync engine, its marker in its notes: one
    // per key, as the back office counts them; some answers lost.
    FakeResponse preOrder(const RecordedRequest& request)
    {
        const QJsonObject body = request.json();
        const QString key = body.value("client_order_key").toString();
        const QString marker = body.value("preorder_notes").toString();
        // A key sent again with another pre-order is refused, as the back
        // office refuses it: the first one stands.
        if (m_markerByKey.contains(key) && m_markerByKey.value(key) != marker) {
            m_problems << "key " + key + " sent for " + marker + " after " + m_markerByKey.value(key);
            return FakeResponse::json(
                QJsonObject { { "success", false }, { "message", "The client order key is already used" } }, 409);
        }
        if (!m_markerByKey.contains(key)) {
            m_markerByKey.insert(key, marker);
            m_keysByMarker[marker].insert(key);
        }
        if (body.contains("is_pre_order"))
            m_problems << "pre-order posted with its marker " + marker;
        const qint64 id = m_idByKey.contains(key) ? m_idByKey.value(key) : 9000 + m_idByKey.size();
        m_idByKey.insert(key, id);
        FakeResponse answer = FakeResponse::json(QJsonObject { { "success", true },
            { "data", QJsonObject { { "id", id }, { "order_serial_no", QStringLiteral("PO-%1").arg(id) } } } });
        if (m_random.bounded(10) == 0)
            answer.dropConnection = true;
        return answer;
    }

    // A balance collection replayed from the queue, recorded once per
    // transaction number as the back office records payments: one sent
    // again after a kill cut its flush short is that same payment.
    FakeResponse collection(const RecordedRequest& request)
    {
        const QJsonObject body = request.json();
        const QString transaction = body.value("transaction_no").toString();
        if (transaction.isEmpty())
            m_problems << "collection without a transaction number";
        m_collectionsRecorded.insert(transaction);
        return FakeResponse::json(QJsonObject { { "success", true }, { "message", "Balance collected" } });
    }

    // Every reported collection was recorded.
    void noteCollectionProblems(Result& result) const
    {
        result.problems << m_problems;
        result.collections = int(m_collected.size());
        for (const QString& transaction : m_collected) {
            if (!m_collectionsRecorded.contains(transaction)) {
                ++result.lost;
                result.problems << "collection lost " + transaction;
            }
        }
    }

    // A payment on an order the back office holds, counted by its
    // transaction number; a quarter of the answers are lost after the
    // payment was recorded.
    FakeResponse payment(const RecordedRequest& request)
    {
        const QJsonObject body = request.json();
        for (const QJsonValue& id : body.value("order_ids").toArray())
            m_transactionsByOrder[id.toInteger()].insert(body.value("transaction_no").toString());
        FakeResponse answer = FakeResponse::json(QJsonObject { { "success", true } });
        answer.dropConnection = m_random.bounded(4) == 0;
        return answer;
    }

    // "bound <marker> <id>", "held <marker>", "SECOND-REFUSED", "SECOND-RAN".
    void noteSales(const QString& line)
    {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.value(0) == "bound" && words.size() == 3)
            m_boundOrder.insert(words.at(1), words.at(2).toLongLong());
        else if (words.value(0) == "held" && words.size() == 2)
            m_held.insert(words.at(1));
        else if (line == "SECOND-REFUSED")
            ++m_secondRefused;
        else if (line == "SECOND-RAN")
            ++m_secondRan;
    }

    // Every held cart and every paid bound order reached the back office,
    // each bound payment under one transaction number.
    void notePaymentProblems(Result& result) const
    {
        result.held = int(m_held.size());
        for (const QString& marker : m_held) {
            if (!m_keysByMarker.contains(marker)) {
                ++result.lost;
                result.problems << "held cart lost " + marker;
            }
        }
        for (const QString& marker : m_paid) {
            if (!m_boundOrder.contains(marker))
                continue;
            ++result.boundPaid;
            if (m_transactionsByOrder.value(m_boundOrder.value(marker)).isEmpty()) {
                ++result.lost;
                result.problems << "payment lost " + marker;
            }
        }
        for (auto it = m_transactionsByOrder.cbegin(); it != m_transactionsByOrder.cend(); ++it) {
            if (it.value().size() > 1) {
                ++result.paidTwice;
                result.problems << QStringLiteral("order %1 paid as ").arg(it.key())
                        + QStringList(it.value().values()).join(", ");
            }
        }
        result.secondRefused = m_secondRefused;
        result.secondRan = m_secondRan;
        if (m_secondRan > 0)
            result.problems << QStringLiteral("a second press of Pay ran %1 times").arg(m_secondRan);
    }

    // Each stored order once; a bill marked printed only when the printer
    // took it, and marked when the child saw it printed.
    void noteBillProblems(Result& result) const
    {
        if (m_mode != Mode::Panel)
            return;
        result.secondTaps = m_secondTaps;
        QHash<QString, QStringList> serialsByMarker;
        const QList<QByteArray> captures = m_printer.captures();
        for (auto it = m_receipts.cbegin(); it != m_receipts.cend(); ++it) {
            const auto& [marker, marked] = it.value();
            serialsByMarker[marker] << it.key();
            if (marked == 0) {
                ++result.billsUnmarked;
                continue;
            }
            ++result.billsMarked;
            const QByteArray markerBytes = marker.toLatin1();
            const bool atPrinter = std::any_of(captures.cbegin(), captures.cend(),
                [&](const QByteArray& bytes) { return bytes.contains(markerBytes); });
            if (!atPrinter)
                result.problems << "marked printed, never at the printer " + it.key();
        }
        for (const QString& serial : m_billed) {
            if (m_receipts.value(serial).second == 0)
                result.problems << "printed, not marked printed " + serial;
        }
        for (auto it = serialsByMarker.cbegin(); it != serialsByMarker.cend(); ++it) {
            if (it.value().size() > 1) {
                ++result.duplicated;
                result.problems << "stored twice " + it.key() + " as " + it.value().join(", ");
            }
        }
    }

    void kill()
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_killed = true;
            m_process->kill();
        }
    }

    // Starts the child and runs the event loop (the fake lives in it) until
    // the child has ended; false when it ended without being killed.
    bool runOnce(const QString& gap, int killAfterLines)
    {
        QStringList args { "--office", m_office.apiBase(), "--clock-offset", QString::number(400 * ++m_runs) };
        args << modeArgs();
        if (!gap.isEmpty() && gap != "post-answer-lost")
            args << "--pause-at" << gap;
        m_killAtPost = gap == "post-answer-lost";
        int lines = 0;
        const bool random = gap.isEmpty();
        return drive(args, [&](const QString& line) {
            ++lines;
            if (!gap.isEmpty() && line == "GAP " + gap)
                kill();
            else if (random && lines >= killAfterLines)
                kill();
        });
    }

    bool runRecovery()
    {
        bool clean = false;
        drive(QStringList { "--office", m_office.apiBase(), "--clock-offset", QString::number(400 * ++m_runs),
                  "--recover" }
                + modeArgs(),
            [&](const QString& line) { clean = clean || line == "CLEAN"; });
        return clean;
    }

    bool drive(const QStringList& args, const std::function<void(const QString&)>& onLine)
    {
        QProcess process;
        m_process = &process;
        m_killed = false;
        process.setEnvironment(m_environment);
        QByteArray buffer;
        auto readLines = [&] {
            buffer += process.readAllStandardOutput();
            for (qsizetype end; (end = buffer.indexOf('\n')) >= 0;) {
                const QString line = QString::fromUtf8(buffer.left(end)).trimmed();
                buffer.remove(0, end + 1);
                // A line written before the kill still counts: the sale was made.
                if (line.startsWith("paid "))
                    m_paid.insert(line.mid(5));
                notePrintsAndDues(line);
                noteSales(line);
                noteBills(line);
                if (!m_killed)
                    onLine(line);
            }
        };
        QEventLoop loop;
        QObject::connect(&process, &QProcess::readyReadStandardOutput, readLines);
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        process.start(m_child, args);
        // The guard only turns a hang into a failure.
        QTimer::singleShot(60000, &loop, [&] { kill(); });
        if (process.waitForStarted())
            loop.exec();
        readLines();
        m_process = nullptr;
        return m_killed;
    }

    QStringList modeArgs() const
    {
        if (m_mode == Mode::Fire)
            return { "--mode", "fire" };
        if (m_mode == Mode::Due)
            return { "--mode", "due" };
        if (m_mode == Mode::Panel)
            return { "--mode", "panel", "--printer-port", QString::number(m_printer.port()) };
        return {};
    }

    // "billed <serial>", "RECEIPT <marker> <serial> <marked>" (each
    // recovery run tells them all again), "SECOND-TAP".
    void noteBills(const QString& line)
    {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.value(0) == "billed" && words.size() == 2)
            m_billed.insert(words.at(1));
        else if (words.value(0) == "RECEIPT" && words.size() == 4)
            m_receipts.insert(words.at(2), { words.at(1), words.at(3).toInt() });
        else if (line == "SECOND-TAP")
            ++m_secondTaps;
        else if (words.value(0) == "collected" && words.size() == 2)
            m_collected.insert(words.at(1));
    }

    // "cart <line>...": lines put in a cart; "KOT <number> <copy> <line>...":
    // a KOT the kitchen printer took; "DUE <total> <count>": the customer's
    // cached due after a recovery run.
    void notePrintsAndDues(const QString& line)
    {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.value(0) == "cart") {
            for (const QString& name : words.mid(1))
                m_announced.insert(name);
        } else if (words.value(0) == "KOT" && words.size() >= 4) {
            for (const QString& name : words.mid(3))
                m_kotCopies[name] << words.at(2).toInt();
        } else if (words.value(0) == "DUE" && words.size() == 3) {
            m_dueTotal = words.at(1).toDouble();
            m_dueCount = words.at(2).toInt();
        }
    }

    QString m_child;
    QStringList m_environment;
    QRandomGenerator m_random;
    FakeBackOffice m_office;
    QProcess* m_process = nullptr;
    bool m_killed = false;
    bool m_killAtPost = false;
    int m_runs = 0;
    QSet<QString> m_paid;
    QHash<QString, QString> m_markerByKey; // client_order_key -> marker
    QHash<QString, QSet<QString>> m_keysByMarker;
    Mode m_mode = Mode::Pay;
    QHash<QString, qint64> m_idByKey;
    QHash<qint64, QSet<QString>> m_transactionsByOrder;
    QHash<QString, qint64> m_boundOrder; // marker -> order id
    QSet<QString> m_held;
    int m_secondRefused = 0;
    int m_secondRan = 0;
    QSet<QString> m_announced;
    QHash<QString, QList<int>> m_kotCopies;
    double m_dueTotal = -1;
    int m_dueCount = -1;
    LoopbackPrinter m_printer;
    QSet<QString> m_billed;
    QHash<QString, std::pair<QString, int>> m_receipts; // serial -> marker, bills marked printed
    int m_secondTaps = 0;
    QSet<QString> m_collected; // reported by the child
    QSet<QString> m_collectionsRecorded; // by transaction no
    QStringList m_problems;
};
