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
    // With fit, decoded to lie within the Image's sourceSize, else to cover it.
    Q_INVOKABLE QString source(const QString& address, bool fit = false) const;
};
