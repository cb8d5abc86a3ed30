#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>

// The weighing scale. Serial-port discovery runs helper processes; they are
// tracked so they can be stopped when the program ends abruptly.
class ScaleController : public QObject {
    Q_OBJECT
public:
    explicit ScaleController(QObject* parent = nullptr);

    // A discovery helper that has been started (not owned).
    void trackHelperProcess(QProcess* process);
    int pendingHelperCount() const { return int(m_helpers.size()); }

    // Sends a termination signal to every helper still running (errors per
    // process are ignored) and forgets them all.
    void killPendingHelperProcesses();

private:
    QList<QPointer<QProcess>> m_helpers;
};
