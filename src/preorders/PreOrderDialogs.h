#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class PreOrderController;
class QJSEngine;
class QQmlEngine;

// Opens the pre-order dialogs over the application root: the root's
// dialog layer registers itself as the host and follows the requests.
class PreOrderDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* host READ host WRITE setHost NOTIFY hostChanged)
public:
    static PreOrderDialogs& instance();
    static PreOrderDialogs* create(QQmlEngine*, QJSEngine*);

    QObject* host() const { return m_host; }
    void setHost(QObject* host);
    // A screen is up to show a dialog on.
    bool hasHost() const { return !m_host.isNull(); }

    void openCollectProgress(PreOrderController* controller) { emit collectProgressRequested(controller); }
    void closeCollectProgress() { emit collectProgressClosing(); }

signals:
    void hostChanged();
    void collectProgressRequested(PreOrderController* controller);
    void collectProgressClosing();

private:
    PreOrderDialogs() = default;
    QPointer<QObject> m_host;
};
