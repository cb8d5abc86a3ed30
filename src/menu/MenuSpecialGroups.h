#pragma once

#include "Product.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

// A special product group active now, shown as a menu pseudo-category.
struct SpecialGroup {
    QString id;
    QString name;
    QString description;
    QString image;
    QList<std::shared_ptr<const Product>> products; // evaluated for now
};

// The special groups the menu places among its categories. An interface
// because the groups are evaluated with the offers, which sit above the menu;
// the application fills it, and the menu works without it.
class MenuSpecialGroups : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Active groups in display order.
    virtual QList<SpecialGroup> groups() const = 0;
    // "top", "after", or anything else (after all categories).
    virtual QString placement() const = 0;
    // How many categories come before the groups when the placement is "after".
    virtual int afterCount() const = 0;
    // Evaluates the stored groups for now, syncing them when stale.
    virtual QCoro::Task<> refresh() = 0;
    // Evaluates the stored groups for now again.
    virtual void reevaluate() = 0;

signals:
    // Groups, placement or after-count changed.
    void groupsChanged();
};
