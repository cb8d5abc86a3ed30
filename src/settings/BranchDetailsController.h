#pragma once

#include "BranchModel.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The branch details page's record, built from the arguments of the route
// that opened it (no back-office request). Loads once, when registered.
class BranchDetailsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the branch details route")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool hasBranch READ hasBranch NOTIFY changed)
    Q_PROPERTY(QString branchId READ branchId NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(QString branchAddress READ branchAddress NOTIFY changed)
    Q_PROPERTY(double distance READ distance NOTIFY changed)
    Q_PROPERTY(QString distanceText READ distanceText NOTIFY changed)
public:
    explicit BranchDetailsController(QVariant routeArguments, QObject* parent = nullptr);

    // Registry start-up hook.
    void onInit();
    void loadBranchDetails();

    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_errorMessage; }
    const std::optional<BranchModel>& branch() const { return m_branch; }
    bool hasBranch() const { return m_branch.has_value(); }
    QString branchId() const { return m_branch ? QString::number(m_branch->id) : QString(); }
    QString branchName() const { return m_branch ? m_branch->name : QString(); }
    QString branchAddress() const { return m_branch ? m_branch->address : QString(); }
    double distance() const { return m_branch ? m_branch->distance : 0; }
    // One decimal and " km": 2.349 gives "2.3 km".
    QString distanceText() const;

    // The error page's "Return to Home" and the header's back button.
    Q_INVOKABLE void returnHome() { emit navigationRequested(QStringLiteral("/home")); }
    Q_INVOKABLE void goBack() { emit backRequested(); }

signals:
    void changed();
    // Replace the current route by this one.
    void navigationRequested(const QString& route);
    void backRequested();

private:
    QVariant m_arguments;
    std::optional<BranchModel> m_branch;
    bool m_loading = true;
    QString m_errorMessage;
};
