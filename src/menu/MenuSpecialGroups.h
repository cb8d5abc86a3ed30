#pragma once

#include "Product.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

// A promoted group that is on right now; the menu lists it like a category.
struct SpecialGroup {
    QString id;
    QString name;
    QString description;
    QString image;
    QList<std::shared_ptr<const Product>> products; // those on sale at this moment
};

// Where the menu gets its promoted groups. Working them out needs the offers
// code, which depends on the menu, so the app supplies this; without it the
// menu shows only its categories.
class MenuSpecialGroups : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The groups that are on, in the order to show them.
    virtual QList<SpecialGroup> groups() const = 0;
    // "top", "after", or anything else (after all categories).
    virtual QString placement() const = 0;
    // How many categories come before the groups when the placement is "after".
    virtual int afterCount() const = 0;
    // Works the stored groups out again, fetching them first when old.
    virtual QCoro::Task<> refresh() = 0;
    // Works the stored groups out again from what is stored.
    virtual void reevaluate() = 0;

signals:
    // Groups, placement or after-count changed.
    void groupsChanged();
};
