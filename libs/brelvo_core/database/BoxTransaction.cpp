// Writes to several boxes committed together.
#include "BoxTransaction.h"

#include "BoxFile.h"
#include "BoxStore.h"

#include <utility>

using namespace BoxStoreDetail;

BoxStatus BoxStore::writeTogether(const QList<BoxWrite>& writes)
{
    for (const BoxWrite& w : writes) {
        if (!w.box)
            return BoxStatus::failure(QStringLiteral("No box given"));
        if (!w.box->m_file)
            return w.box->notOpen();
        if (w.box->m_file->connection != writes.first().box->m_file->connection)
            return BoxStatus::failure(
                QStringLiteral("Box \"%1\" does not share the file of box \"%2\"")
                    .arg(w.box->name(), writes.first().box->name()));
    }
    BoxTransaction transaction(*this);
    for (const BoxWrite& w : writes) {
        if (const BoxStatus written = w.box->update(w.removals, w.puts); !written)
            return written;
    }
    return transaction.commit();
}

void BoxStore::failTransaction(const QString& error)
{
    if (m_txnError.isEmpty())
        m_txnError = error;
}

BoxStatus BoxStore::endTransaction()
{
    QString error = m_txnError;
    bool good = error.isEmpty();
    for (const auto& connection : m_txnConnections) {
        if (good) {
            good = connection->exec("COMMIT", &error);
            if (good)
                ++m_commits;
        } else {
            connection->exec("ROLLBACK", nullptr);
        }
    }
    if (!good) {
        // Memory went ahead of the disk: read the boxes back.
        for (Box* b : std::as_const(m_txnBoxes)) {
            if (b->m_file)
                readEntries(b->m_file.get(), b->m_cipherKey, b->m_type, b->m_name, b->m_entries,
                    b->m_unreadable);
            b->m_version = nextVersion();
        }
    }
    m_txnConnections.clear();
    m_txnBoxes.clear();
    m_txnError.clear();
    return good ? BoxStatus::success() : BoxStatus::failure(error);
}

// ---- BoxTransaction ----

BoxTransaction::BoxTransaction(BoxStore& store)
    : m_store(store)
{
    ++m_store.m_txnDepth;
}

BoxTransaction::~BoxTransaction()
{
    if (m_open) {
        m_store.failTransaction(QStringLiteral("the transaction was left without a commit"));
        finish();
    }
}

BoxStatus BoxTransaction::commit()
{
    if (!m_open)
        return BoxStatus::failure(QStringLiteral("the transaction has ended"));
    return finish();
}

BoxStatus BoxTransaction::finish()
{
    m_open = false;
    if (--m_store.m_txnDepth > 0) {
        // Nested: the outermost one commits; report what is known so far.
        return m_store.m_txnError.isEmpty() ? BoxStatus::success()
                                            : BoxStatus::failure(m_store.m_txnError);
    }
    return m_store.endTransaction();
}
