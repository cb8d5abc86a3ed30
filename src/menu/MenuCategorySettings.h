#pragma once

#include "Category.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

class Preferences;

// The device's category settings the menu applies: the categories hidden on
// this device and its own category order. Filled by the composition root.
class MenuCategorySettings : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QSet<QString> hiddenCategoryIds() const = 0;
    // Category ids in the device's order; empty: the back office's order.
    virtual QStringList categoryOrder() const = 0;
    // Stores the device's order (empty: back to the back office's).
    virtual void saveCategoryOrder(const QStringList& keys) = 0;

    // The categories named in the device order first, by their (last)
    // position in it, then the others as they came.
    QList<Category> applyCategoryOrder(const QList<Category>& categories) const;

signals:
    // The hidden set or the order changed.
    void changed();
};

// The device's hidden set and category order as the preferences store keeps
// them.
class PreferenceCategorySettings : public MenuCategorySettings {
    Q_OBJECT
public:
    explicit PreferenceCategorySettings(Preferences& preferences, QObject* parent = nullptr);

    QSet<QString> hiddenCategoryIds() const override { return m_hidden; }
    QStringList categoryOrder() const override { return m_order; }
    void saveCategoryOrder(const QStringList& keys) override;

private:
    void load();

    Preferences& m_preferences;
    QSet<QString> m_hidden;
    QStringList m_order;
};
