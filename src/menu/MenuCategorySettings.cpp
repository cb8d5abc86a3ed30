/*
 * Sorts the menu's categories by the device's own order and keeps the hidden set and that order in
 * memory, read from the preferences. Both are loaded at construction and again when either key
 * changes. Saving writes to the preferences only; m_order is replaced by load alone.
 */
#include "MenuCategorySettings.h"

#include "PosSettingsKeys.h"
#include "Preferences.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>

#include <algorithm>

QList<Category> MenuCategorySettings::applyCategoryOrder(const QList<Category>& categories) const
{
    const QStringList order = categoryOrder();
    if (order.isEmpty())
        return categories;
    // With order 3, 1, 3 and categories 1, 2, 3, the positions are 3 at 2 and 1 at 1, so the
    // result is 1, 3, 2.
    QHash<QString, int> position;
    for (int i = 0; i < order.size(); ++i)
        position.insert(order[i], i); // a key listed twice takes its last position
    QList<Category> named;
    QList<Category> rest;
    for (const Category& c : categories)
        (position.contains(c.id) ? named : rest).append(c);
    std::stable_sort(named.begin(), named.end(), [&position](const Category& a, const Category& b) {
        return position.value(a.id) < position.value(b.id);
    });
    return named + rest;
}

PreferenceCategorySettings::PreferenceCategorySettings(Preferences& preferences, QObject* parent)
    : MenuCategorySettings(parent)
    , m_preferences(preferences)
{
    load();
    connect(&preferences, &Preferences::changed, this, [this](const QString& key) {
        if (key != PosSettingsKeys::kHidden && key != PosSettingsKeys::kOrder)
            return;
        // Loaded before the signal goes out, so its receivers already read the new values.
        load();
        emit changed();
    });
}

void PreferenceCategorySettings::load()
{
    // Ids may be stored as strings or numbers; 12 becomes "12" to compare with category ids.
    // Entries of other kinds are skipped.
    const auto texts = [this](const QString& key) {
        QStringList out;
        for (const QJsonValue& v : m_preferences.value(key).toArray()) {
            if (v.isString())
                out.append(v.toString());
            else if (v.isDouble())
                out.append(QString::number(v.toInteger()));
        }
        return out;
    };
    const QStringList hidden = texts(PosSettingsKeys::kHidden);
    m_hidden = QSet<QString>(hidden.begin(), hidden.end());
    m_order = texts(PosSettingsKeys::kOrder);
}

void PreferenceCategorySettings::saveCategoryOrder(const QStringList& keys)
{
    // A failed write is only logged; the caller is not told.
    if (!m_preferences.setValue(PosSettingsKeys::kOrder, QJsonArray::fromStringList(keys)))
        qWarning().noquote() << QStringLiteral("Error saving pos_category_order setting: ")
                + m_preferences.lastError();
}
