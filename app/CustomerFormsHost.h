#pragma once

#include "CustomerForms.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Where the application root's dialogs over every screen (the caller ID's
// add-customer panel) find the customer forms.
class CustomerFormsHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(CustomerForms* forms READ forms CONSTANT)
public:
    static CustomerFormsHost* create(QQmlEngine*, QJSEngine*);

    // The registered forms, made at the first read.
    CustomerForms* forms() const;

private:
    CustomerFormsHost() = default;
};
