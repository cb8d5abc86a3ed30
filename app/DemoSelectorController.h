#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppNavigator;
class QNetworkAccessManager;

// One kind of demo outlet.
struct DemoOutlet {
    QString outletType;
    QString title;
    QString description;
    QString emoji;
};

// The demo-outlet selector: asks the back office for a demo session of the
// chosen kind, takes its tenant, branch and device as the store
// configuration, wipes the local data and the previous demo's login, and
// opens "/login". One selection at a time.
class DemoSelectorController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the splash screen")
    Q_PROPERTY(QVariantList outlets READ outletList CONSTANT)
    Q_PROPERTY(QString loadingType READ loadingType NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
public:
    static constexpr qint64 requestLimitMs = 15000;
    static constexpr qint64 settingsLimitMs = 8000;

    explicit DemoSelectorController(AppNavigator* navigator, QObject* parent = nullptr);
    ~DemoSelectorController() override;

    static const QList<DemoOutlet>& outlets();
    static QString screenUrl();
    // The text sent as "device_uuid": made once and kept in the preferences.
    static QString deviceUuid();
    // Empties the login data a demo leaves behind (preferences, secure token,
    // the process token).
    static void forgetLogin();

    QVariantList outletList() const;
    QString loadingType() const { return m_loading; }
    QString errorText() const { return m_error; }

    // A tap on a card; ignored while a selection is under way.
    Q_INVOKABLE void select(const QString& outletType);
    QCoro::Task<> selectOutlet(QString outletType);

signals:
    void stateChanged();

private:
    QPointer<AppNavigator> m_navigator;
    QNetworkAccessManager* m_network;
    QString m_loading;
    QString m_error;
};
