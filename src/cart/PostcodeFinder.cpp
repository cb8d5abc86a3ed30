/*
 * Runs a postcode search as a coroutine: setQuery() cleans the text, find() awaits the lookup it
 * was given, and the answer fills the address list, the availability flag and the message. All
 * properties share the changed() signal, so each step sets its fields first and then emits once.
 * pick() marks one result and hands its map on through picked().
 */
#include "PostcodeFinder.h"

#include <QPointer>

PostcodeFinder::PostcodeFinder(Lookup lookup, QObject* parent)
    : QObject(parent)
    , m_lookup(std::move(lookup))
{
}

void PostcodeFinder::setQuery(const QString& text)
{
    QString kept;
    for (const QChar c : text) {
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
        if (letter || (c >= u'0' && c <= u'9') || c == u' ')
            kept.append(c.toUpper());
    }
    kept.truncate(kMaxLength);
    // Compared after cleaning, so a text that differs only in case or in dropped characters emits
    // nothing.
    if (kept == m_query)
        return;
    m_query = kept;
    emit changed();
}

QStringList PostcodeFinder::resultLabels() const
{
    QStringList labels;
    for (const QVariant& entry : m_results)
        labels.append(entry.toMap().value(QStringLiteral("label")).toString());
    return labels;
}

QString PostcodeFinder::buttonText() const
{
    return m_searching ? QStringLiteral("Searching...") : QStringLiteral("Find");
}

QString PostcodeFinder::resultsHint() const
{
    return QStringLiteral("Select the address (%1 found)").arg(m_results.size());
}

QCoro::Task<> PostcodeFinder::find()
{
    const QString postcode = m_query.trimmed();
    if (postcode.isEmpty()) {
        m_error = QStringLiteral("Enter the postcode first.");
        emit changed();
        co_return;
    }
    // Enter may start a search while one runs: only the latest fills the list.
    const quint64 sequence = ++m_sequence;
    m_searching = true;
    m_error.clear();
    m_results.clear();
    m_chosen = -1;
    emit changed();

    // The finder may be destroyed during the wait. The guard is tested before any member is read,
    // and a result that a newer search has overtaken is dropped without touching the state.
    QPointer<PostcodeFinder> self(this);
    auto lookup = m_lookup(postcode);
    const QVariantMap result = co_await std::move(lookup);
    if (!self || sequence != m_sequence)
        co_return;

    QVariantList entries;
    const QVariant addresses = result.value(QStringLiteral("addresses"));
    if (addresses.typeId() == QMetaType::QVariantList) {
        for (const QVariant& entry : addresses.toList())
            if (entry.typeId() == QMetaType::QVariantMap)
                entries.append(entry.toMap());
    }
    m_searching = false;
    const QVariant available = result.value(QStringLiteral("available"));
    // Anything but a real true, a missing key included, counts as unavailable. The "No addresses
    // found" message is then held back.
    m_available = available.typeId() == QMetaType::Bool && available.toBool();
    m_results = entries;
    if (result.contains(QStringLiteral("error")))
        m_error = result.value(QStringLiteral("error")).toString();
    else if (m_available && m_results.isEmpty())
        m_error = QStringLiteral("No addresses found for that postcode. Type the address below.");
    emit changed();
}

void PostcodeFinder::search()
{
    find();
}

void PostcodeFinder::pick(int index)
{
    if (index < 0 || index >= m_results.size())
        return;
    m_chosen = index;
    emit changed();
    emit picked(m_results.at(index).toMap());
}
