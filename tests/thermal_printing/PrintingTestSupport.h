#pragma once

#include "AsyncWaits.h"
#include "PrinterConnector.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// Starts a task and keeps its value once it is there, so a test can move
// the clock between the start and the answer.
template <typename T> std::shared_ptr<std::optional<T>> startTask(QCoro::Task<T> task)
{
    auto out = std::make_shared<std::optional<T>>();
    [](QCoro::Task<T> task, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<> {
        out->emplace(co_await std::move(task));
    }(std::move(task), out);
    return out;
}

// A wait the test ends by hand: co_await *gate waits for gate->set(true).
using ManualGate = Settle<bool>;

// A connector under the test's control: records the USB printers
// opened and sent; each open and send answers at once or waits for a gate.
class FakePrinterConnector : public PrinterConnector {
public:
    QStringList opened;
    QList<QByteArray> sent;
    bool deviceExists = true;
    bool sendAnswer = true;
    std::shared_ptr<ManualGate> openGate; // set: open waits for it
    std::shared_ptr<ManualGate> sendGate; // set: send waits for it
    int cancelled = 0; // sends cancelled; a cancel opens the gate with false
    QList<FoundDevice> usbDevices;

    std::unique_ptr<DeviceScan> scanNetwork() override { return std::make_unique<DeviceScan>(); }
    std::unique_ptr<DeviceScan> scanBluetooth() override { return keep(); }
    std::unique_ptr<DeviceScan> scanUsb() override { return keep(); }
    DeviceScan* lastScan = nullptr; // the scan most recently handed out

    QCoro::Task<std::unique_ptr<PrinterLink>> openNetwork(QString, quint16, qint64) override
    {
        co_return std::unique_ptr<PrinterLink> {};
    }

    QCoro::Task<std::unique_ptr<PrinterLink>> openUsb(QString deviceName) override
    {
        opened << deviceName;
        if (auto gate = openGate)
            co_await *gate;
        if (!deviceExists)
            co_return std::unique_ptr<PrinterLink> {};
        co_return std::make_unique<Link>(this);
    }

private:
    std::unique_ptr<DeviceScan> keep()
    {
        auto scan = std::make_unique<DeviceScan>();
        lastScan = scan.get();
        return scan;
    }
    struct Link : PrinterLink {
        explicit Link(FakePrinterConnector* owner)
            : owner(owner)
        {
        }
        QCoro::Task<bool> send(QByteArray bytes) override
        {
            if (auto gate = owner->sendGate) {
                const bool goOn = co_await *gate;
                if (!goOn)
                    co_return false; // cancelled: nothing reaches the printer
            }
            owner->sent << bytes;
            co_return owner->sendAnswer;
        }
        void cancel() override
        {
            ++owner->cancelled;
            if (auto gate = owner->sendGate)
                gate->set(false);
        }
        FakePrinterConnector* owner;
    };
};
