#pragma once

// What the catalogue, item, payment and pre-order tests add to the rig: the
// store's branch and device, a blocking wait on a task and the console lines.

#include "BackOfficeRig.h"
#include "LogCapture.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroTask>
#include <QtTest>

inline void configureStore(int branchId, int deviceId)
{
    StoreInfoManager::saveStoreInfo(
        QJsonObject { { "branchId", branchId }, { "device", QJsonObject { { "id", deviceId } } } });
}

template <class T> T run(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<>&& task)
{
    QCoro::waitFor(std::move(task));
}

