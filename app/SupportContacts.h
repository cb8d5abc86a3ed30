#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The region's support contacts as the support screens show them, and the
// links their cards open: the same contacts that are shown.
class SupportContacts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route table")
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString phone READ phone CONSTANT)
public:
    using QObject::QObject;

    QString email() const;
    QString phone() const;
    // "mailto:" + the e-mail; "tel:" + the phone's digits only.
    QString emailLink() const;
    QString phoneLink() const;

    // Asks the system to open the link; a link it cannot open is logged as
    // "Could not launch <link>".
    Q_INVOKABLE void openEmail() const;
    Q_INVOKABLE void openPhone() const;
};
