/*
 * Keeps the sub-categories of each category in a hash and mirrors them as one JSON text in the
 * preferences store. `load` fills the hash from that text, while `updateFromCategoriesJson`
 * replaces it from a category answer and hands the same content to the store for writing. Both end
 * in `bump` when they succeed, so a reader of `forCategory` can tell from the version that its
 * list may be outdated.
 */
#include "SubCategoryCache.h"

#include "JsonRead.h"
#include "Preferences.h"

#include <QDebug>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>

// The heap object is never deleted, so it stays usable while other static objects are torn down at
// exit.
SubCategoryCache& SubCategoryCache::instance()
{
    // The process store is looked up at each use: tests reopen it.
    static SubCategoryCache* cache = new SubCategoryCache(nullptr);
    return *cache;
}

Preferences& SubCategoryCache::store() const
{
    return m_preferences ? *m_preferences : Preferences::instance();
}

SubCategoryCache::SubCategoryCache(Preferences* preferences, QObject* parent)
    : QObject(parent)
    , m_preferences(preferences)
{
}

void SubCategoryCache::bump()
{
    // Raised before the signal, so a slot that reads `version()` already sees the new number.
    ++m_version;
    emit versionChanged();
}

void SubCategoryCache::load()
{
    const QJsonValue stored = store().value(kStorageKey);
    const QString text = stored.toString();
    // A missing key or a value that is not a string also reads as empty text; the lists in memory
    // then stay as they are and no signal goes out.
    if (text.isEmpty())
        return;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    // True for unparsable text and for valid JSON of another kind, such as a list; only the former
    // has a parse error to report.
    if (!doc.isObject()) {
        qWarning().noquote() << QStringLiteral("⚠️ SubCategoryCache: could not load: ")
                + (parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                : QStringLiteral("not an object"));
        return;
    }
    m_byCategory.clear();
    const QJsonObject byCategory = doc.object();
    for (auto it = byCategory.begin(); it != byCategory.end(); ++it) {
        if (!it.value().isArray()) {
            qWarning().noquote() << QStringLiteral("⚠️ SubCategoryCache: could not load: ")
                    + QStringLiteral("entry %1 is not a list").arg(it.key());
            return;
        }
        QList<SubCategoryInfo> list;
        for (const QJsonValue& v : it.value().toArray()) {
            if (!v.isObject()) {
                qWarning().noquote() << QStringLiteral("⚠️ SubCategoryCache: could not load: ")
                        + QStringLiteral("entry %1 holds a non-object").arg(it.key());
                return;
            }
            list.append(SubCategoryInfo::fromJson(v.toObject()));
        }
        if (!list.isEmpty())
            m_byCategory.insert(it.key(), list);
    }
    bump();
}

void SubCategoryCache::updateFromCategoriesJson(const QJsonArray& categories)
{
    QHash<QString, QList<SubCategoryInfo>> fresh;
    QJsonObject stored;
    for (const QJsonValue& c : categories) {
        const QJsonArray subs = c.toObject().value(QLatin1String("sub_categories")).toArray();
        if (subs.isEmpty())
            continue;
        QList<SubCategoryInfo> list;
        for (const QJsonValue& s : subs) {
            if (!s.isObject())
                continue;
            const SubCategoryInfo info = SubCategoryInfo::fromJson(s.toObject());
            if (info.id > 0 && !info.name.isEmpty())
                list.append(info);
        }
        // Equal `order` values keep the order of the answer: A(2), B(1), C(1) becomes B, C, A.
        std::stable_sort(list.begin(), list.end(),
            [](const SubCategoryInfo& a, const SubCategoryInfo& b) { return a.order < b.order; });
        if (list.isEmpty())
            continue;
        // The same key goes into both maps, so when an id occurs twice the later list wins in
        // memory and in the store alike.
        const QString key = JsonRead::text(c.toObject().value(QLatin1String("id")));
        fresh.insert(key, list);
        QJsonArray json;
        for (const SubCategoryInfo& info : list)
            json.append(info.toJson());
        stored.insert(key, json);
    }
    // The whole hash is replaced: a category that is absent from the answer, or left without a
    // usable entry, loses its old list.
    m_byCategory = fresh;
    bump();
    const QString text = QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact));
    // Written in the background: a category answer comes in the middle of a
    // pull, whose screen must not wait for the disk.
    Preferences& preferences = store();
    // The store may be gone by the time the write reports back; the guard then reads null and the
    // callback does nothing.
    const QPointer<Preferences> guard(&preferences);
    preferences.setValueInBackground(kStorageKey, text, [guard](bool ok) {
        if (!ok && guard)
            qWarning().noquote() << QStringLiteral("⚠️ SubCategoryCache: could not persist: ")
                    + guard->lastError();
    });
}

QList<SubCategoryInfo> SubCategoryCache::forCategory(const QString& categoryId) const
{
    return m_byCategory.value(categoryId);
}
