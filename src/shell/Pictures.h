#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What a screen's Image shows for a picture address: the capped picture
// provider's source for it.
class Pictures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString source(const QString& address) const;
};
