/*
 * Holds a payment back while an earlier one for the same order and amount is queued under another
 * method. ask() looks up the queued payment, sets the texts and suspends until answered is
 * emitted; answer() closes the question and emits it, and ask() then withdraws or keeps. The
 * question text doubles as the open flag, so setting or clearing it opens or closes the question.
 */
#include "QueuedChoice.h"

#include "AppSnackbar.h"
#include "MoneyAct.h"
#include "QueuedPayments.h"

#include <QCoro/QCoroSignal>
#include <QLatin1Char>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <optional>

QueuedChoice::QueuedChoice(
    std::function<DatabaseService*()> store, std::function<bool(const QString&)> withdraw, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
    , m_withdraw(std::move(withdraw))
{
}

bool QueuedChoice::withdrawQueued(DatabaseService* store, const QString& key)
{
    MoneyLedger acts(store);
    // When the ledger knows the key, its result is final: a refused withdrawal does not fall
    // through to dropping the queue entry.
    const bool withdrawn = acts.find(key) ? acts.withdraw(key).ok() : QueuedPayments::drop(store, key) > 0;
    // Every screen tells a withdrawal the same way: the cashier sees the
    // queued money will not move.
    if (withdrawn)
        AppSnackbar::instance().showTitled(QStringLiteral("info"), QStringLiteral("Payment withdrawn"),
            QStringLiteral("The queued payment %1 was withdrawn and will not be sent").arg(key), 3000);
    return withdrawn;
}

void QueuedChoice::answer(const QString& choice)
{
    if (!isOpen())
        return;
    // Cleared before answered is emitted, so isOpen() is already false when ask() resumes.
    m_text.clear();
    m_withdrawLabel.clear();
    emit changed();
    emit answered(choice);
}

QCoro::Task<QString> QueuedChoice::ask(qint64 orderId, QString amountText, QString method, bool split, QString name)
{
    DatabaseService* store = m_store ? m_store() : nullptr;
    const std::optional<QVariantMap> waiting = QueuedPayments::find(store, orderId, amountText);
    if (!waiting || isOpen())
        co_return QString();
    const bool queuedSplit = !waiting->value(QStringLiteral("payments")).toList().isEmpty();
    const QString queuedMethod = waiting->value(QStringLiteral("payment_method")).toString();
    // The same kind needs no question: queued "CASH" against method "cash" returns empty, while
    // against "card", or with split set, it asks.
    if (split ? queuedSplit : (!queuedSplit && queuedMethod.compare(method, Qt::CaseInsensitive) == 0))
        co_return QString();
    const QString queuedName = queuedSplit ? QStringLiteral("split") : queuedMethod.toLower();
    m_text = QStringLiteral("A %1 payment of this order is queued and not sent yet. Keep it, or withdraw "
                            "it and pay by %2?")
                 .arg(queuedName, name);
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // SkipEmptyParts leaves no empty word, so index 0 exists; "split payment" becomes "Split
    // Payment".
    for (QString& word : words)
        word[0] = word.at(0).toUpper();
    m_withdrawLabel = QStringLiteral("Withdraw and Pay by ") + words.join(QLatin1Char(' '));
    emit changed();
    QPointer<QueuedChoice> self(this);
    const QString choice = co_await qCoro(this, &QueuedChoice::answered);
    // The object may be destroyed during the wait, so no member is touched before this check.
    if (!self)
        co_return QStringLiteral("cancel");
    if (choice == QLatin1String("withdraw")) {
        const QString key = waiting->value(QStringLiteral("transaction_no")).toString();
        const bool withdrawn = m_withdraw ? m_withdraw(key) : withdrawQueued(m_store ? m_store() : nullptr, key);
        co_return withdrawn ? choice : QStringLiteral("cancel");
    }
    if (choice != QLatin1String("keep"))
        co_return QStringLiteral("cancel");
    m_keptCash = !queuedSplit && queuedMethod.compare(QLatin1String("CASH"), Qt::CaseInsensitive) == 0;
    co_return choice;
}
