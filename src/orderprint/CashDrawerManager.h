#pragma once

#include "ThermalPrinter.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PrinterProvider;

// Opens the cash drawer on the printer the bill prints on, for the payment
// screens; drawerOpened stays true for 2 s after each kick.
class CashDrawerManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Registered by the application")
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
    Q_PROPERTY(bool cashOnly READ cashOnly CONSTANT)
    Q_PROPERTY(bool drawerOpened READ drawerOpened NOTIFY drawerOpenedChanged)
public:
    static constexpr qint64 openedShownMs = 2000;

    explicit CashDrawerManager(QObject* parent = nullptr);

    // Registry hook: binds the registered provider and stores the drawer flags.
    void onInit();
    // The hook's work, open to the tests.
    QCoro::Task<> bind(PrinterProvider* provider);

    bool enabled() const { return m_enabled; }
    bool cashOnly() const { return m_cashOnly; }
    bool drawerOpened() const { return m_drawerOpened; }

    // True when the kick reached the printer; never throws.
    QCoro::Task<bool> openCashDrawer();
    // The bill's printer: receipt, else custom, else the first configured
    // printer that takes neither KOTs nor labels.
    std::optional<ThermalPrinter> drawerPrinter() const;

signals:
    void drawerOpenedChanged();

private:
    void setDrawerOpened(bool opened);

    bool m_enabled = true;
    bool m_cashOnly = true;
    bool m_drawerOpened = false;
    QPointer<PrinterProvider> m_provider;
};
