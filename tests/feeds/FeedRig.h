#pragma once

#include "ClockTasks.h"
#include "Clock.h"
#include "DeviceController.h"
#include "DotEnv.h"
#include "MqttBroker.h"
#include "Preferences.h"
#include "ServiceRegistry.h"
#include "SignedOutTerminal.h"
#include "StoreInfoManager.h"

#include <QCoreApplication>
#include <QtTest>

#include <QCoro/QCoroTask>

#include <memory>

// A signed-out terminal on a manual clock, pointed at a real broker on
// loopback, with a DeviceController registered.
struct FeedRig {
    SignedOutTerminal terminal;
    ManualClock clock;
    MqttBroker broker;

    explicit FeedRig(int branchId = 7)
    {
        Clock::setInstance(&clock);
        StoreInfoManager::saveStoreInfo(
            QJsonObject { { "branchId", branchId }, { "tenantId", 3 } });
        ServiceRegistry::instance().put(new DeviceController(Preferences::instance()));
    }
    ~FeedRig()
    {
        ServiceRegistry::instance().reset();
        Clock::setInstance(nullptr);
    }

    // Points the terminal at the broker's port (running or not).
    bool useBroker(bool running = true)
    {
        if (!broker.start())
            return false;
        DotEnv::loadFromText(QStringLiteral("API_BASE_URL=http://127.0.0.1:9/api\n"
                                            "MQTT_BROKER_HOST=127.0.0.1\nMQTT_PORT=%1\n")
                                 .arg(broker.port()));
        if (!running)
            broker.stop();
        return true;
    }

    // Runs a task to its end, moving the manual clock while it waits on it;
    // each step leaves the client's network thread a moment to answer.
    template <class Task> void finish(Task&& task, qint64 stepMs = 100)
    {
        QVERIFY2(finishOnClock(clock, std::forward<Task>(task), stepMs), "the task did not end");
    }

    // Runs a task to its end with the clock standing, so no time limit on
    // the clock can run out however slow the machine is.
    template <class Task> void settle(Task&& task)
    {
        bool done = false;
        auto runner = [](Task t, bool& flag) -> QCoro::Task<> {
            co_await std::move(t);
            flag = true;
        }(std::forward<Task>(task), done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    }
};
