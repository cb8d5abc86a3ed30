#pragma once

#include "Category.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>

class Preferences;

// The sub-categories of each category, from the last category answer, kept
// in the preferences store so the category bars can offer them offline.
class SubCategoryCache : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY versionChanged)
public:
    static inline const QString kStorageKey = QStringLiteral("sub_categories_by_category_v1");

    // The process-wide cache over the device preferences.
    static SubCategoryCache& instance();
    // A cache over another preferences store (tests); null: the process store.
    explicit SubCategoryCache(Preferences* preferences, QObject* parent = nullptr);

    int version() const { return m_version; }
    void load();
    void updateFromCategoriesJson(const QJsonArray& categories);
    QList<SubCategoryInfo> forCategory(const QString& categoryId) const;

signals:
    void versionChanged();

private:
    void bump();
    Preferences& store() const;

    Preferences* m_preferences;
    QHash<QString, QList<SubCategoryInfo>> m_byCategory;
    int m_version = 0;
};
