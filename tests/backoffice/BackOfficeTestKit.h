#pragma once

// What the catalogue, item, payment and pre-order tests add to the rig: the
// store's branch and device, a blocking wait on a task and the console lines.

#include "BackOfficeRig.h"
#include "StoreInfoManager.h"

#include <QCoro/QCoroTask>
#include <QStringList>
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

// Every console line while it lives.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { s_lines << text; });
    }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    QString all() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};
