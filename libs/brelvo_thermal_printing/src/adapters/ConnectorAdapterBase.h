#pragma once

#include "BasePrinterAdapter.h"
#include "PrinterConnector.h"

#include <QHash>

#include <functional>
#include <memory>

// What the adapters over the printer connector share: the printers whose
// last connect succeeded, and one discovery stream fed by the running scan.
class ConnectorAdapterBase : public BasePrinterAdapter {
public:
    explicit ConnectorAdapterBase(PrinterConnector& connector)
        : m_connector(connector)
    {
    }

    QCoro::Task<> stopDiscovery() override
    {
        m_scan.reset();
        co_return;
    }
    QCoro::Task<bool> isConnected(ThermalPrinter printer) override
    {
        co_return m_connected.contains(printer.id);
    }
    bool hasJobRunning() const override { return m_jobs > 0; }

protected:
    // A connect's outcome with the connection it opened for its job.
    struct Opened {
        PrintResult result;
        std::unique_ptr<PrinterLink> link;
    };
    // Held by a connect or print for as long as it waits on its printer.
    class Job {
    public:
        explicit Job(ConnectorAdapterBase& adapter)
            : m_adapter(adapter)
        {
            ++m_adapter.m_jobs;
        }
        ~Job() { --m_adapter.m_jobs; }
        Job(const Job&) = delete;
        Job& operator=(const Job&) = delete;

    private:
        ConnectorAdapterBase& m_adapter;
    };

    void markConnected(const ThermalPrinter& printer)
    {
        m_connected.insert(printer.id, printer.copyWith({ .isConnected = true }));
    }
    void markDisconnected(const ThermalPrinter& printer) { m_connected.remove(printer.id); }

    // Keeps the scan running and feeds its devices into the one stream.
    PrinterDiscoveryStream* follow(std::unique_ptr<DeviceScan> scan,
        std::function<ThermalPrinter(const FoundDevice&)> makeRecord)
    {
        m_scan = std::move(scan);
        m_output.follow(m_scan.get(), std::move(makeRecord));
        return &m_output;
    }
    DeviceScan* runningScan() const { return m_scan.get(); }

    PrinterConnector& m_connector;

private:
    QHash<QString, ThermalPrinter> m_connected;
    int m_jobs = 0;
    std::unique_ptr<DeviceScan> m_scan;
    PrinterDiscoveryStream m_output;
};
