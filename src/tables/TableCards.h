#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// What a table card shows, worked out from the table record for the card
// to draw: texts, which lower box, and the state colours.
class TableCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // table: the dining table's JSON form. options: isMergeLead,
    // isSwapSource, isTargetSelected, salon (bools).
    Q_INVOKABLE static QVariantMap describe(const QVariantMap& table, const QVariantMap& options);
};
