/*
 * Picks a printer and asks the printer provider to kick the cash drawer attached to it. At
 * start-up the provider is looked up, kept as a guarded pointer and given the drawer flags. A kick
 * that succeeds raises the opened flag, and a scheduled call lowers it again. Failures end in the
 * log and a false result, so the caller has no exception to handle.
 */
#include "CashDrawerManager.h"

#include "Clock.h"
#include "PrinterProvider.h"
#include "ServiceRegistry.h"

#include <QDebug>
#include <QPointer>

namespace {
void drawerLog(const QString& text)
{
    qInfo().noquote() << QStringLiteral("[CashDrawerManager] ") + text;
}
}

CashDrawerManager::CashDrawerManager(QObject* parent)
    : QObject(parent)
{
}

void CashDrawerManager::onInit()
{
    // The returned task is dropped. A QCoro task starts at once and runs on without being awaited,
    // so bind has to catch its own errors.
    bind(ServiceRegistry::instance().find<PrinterProvider>());
}

QCoro::Task<> CashDrawerManager::bind(PrinterProvider* provider)
{
    drawerLog(QStringLiteral("CashDrawerManager initializing"));
    m_provider = provider;
    try {
        // Thrown so that a missing provider ends in the same handler and log line as a failed
        // configuration.
        if (!provider)
            throw std::runtime_error("no printer provider registered");
        co_await provider->configureCashDrawer(m_enabled, m_cashOnly);
        drawerLog(QStringLiteral("CashDrawerManager successfully initialized"));
    } catch (const std::exception& e) {
        drawerLog(QStringLiteral("Error initializing CashDrawerManager: ") + QString::fromUtf8(e.what()));
    }
}

std::optional<ThermalPrinter> CashDrawerManager::drawerPrinter() const
{
    if (!m_provider)
        return std::nullopt;
    for (const PrinterPurpose purpose : { PrinterPurpose::receipt, PrinterPurpose::custom }) {
        if (auto printer = m_provider->getDefaultPrinter(purpose))
            return printer;
    }
    // Reached when neither purpose has a default printer; the provider's list order then decides.
    for (const ThermalPrinter& printer : m_provider->connectedPrinters()) {
        if (printer.purpose != PrinterPurpose::kot && printer.purpose != PrinterPurpose::label)
            return printer;
    }
    return std::nullopt;
}

QCoro::Task<bool> CashDrawerManager::openCashDrawer()
{
    if (!m_enabled) {
        drawerLog(QStringLiteral("Cash drawer is disabled"));
        co_return false;
    }
    if (!m_provider) {
        drawerLog(QStringLiteral("Error in CashDrawerManager.openCashDrawer: no printer provider"));
        co_return false;
    }
    // Chosen and copied before the wait, so the kick does not depend on later changes to the
    // printer list.
    const std::optional<ThermalPrinter> printer = drawerPrinter();
    if (!printer) {
        drawerLog(QStringLiteral("No printer connected, cannot open cash drawer"));
        co_return false;
    }
    QPointer<CashDrawerManager> self(this);
    try {
        const PrintResult result = co_await m_provider->openCashDrawer(*printer);
        // The kick went out either way; a manager gone meanwhile shows nothing.
        if (!self)
            co_return result.success;
        if (!result.success) {
            drawerLog(QStringLiteral("Drawer kick failed: ") + result.message);
            co_return false;
        }
    } catch (const std::exception& e) {
        // Uses only the free log function and no members, because the manager may be gone by now.
        drawerLog(QStringLiteral("Error calling printer service openCashDrawer: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    setDrawerOpened(true);
    Clock::instance().schedule(openedShownMs, this, [self] {
        if (self)
            self->setDrawerOpened(false);
    });
    co_return true;
}

void CashDrawerManager::setDrawerOpened(bool opened)
{
    if (m_drawerOpened == opened)
        return;
    m_drawerOpened = opened;
    emit drawerOpenedChanged();
}
