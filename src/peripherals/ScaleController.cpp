#include "ScaleController.h"

ScaleController::ScaleController(QObject* parent)
    : QObject(parent)
{
}

void ScaleController::trackHelperProcess(QProcess* process)
{
    m_helpers.append(process);
}

void ScaleController::killPendingHelperProcesses()
{
    for (const QPointer<QProcess>& process : std::as_const(m_helpers)) {
        if (process && process->state() != QProcess::NotRunning)
            process->terminate();
    }
    m_helpers.clear();
}
