#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

// How one launch went.
struct LaunchResult {
    bool started = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
    QString error; // why it did not start
};

// Starts the verified installer and waits for it without blocking the
// interface. On Windows the elevated run goes through PowerShell, named by
// its full path in the system folder; elsewhere the file itself runs.
namespace InstallerLauncher {
QStringList installSwitches(); // "/SILENT" … "/autoupdate=1"
QStringList fallbackSwitches(); // "/SP-" … "/autoupdate=1"

// The Start-Process command: the path as a single-quoted literal with its
// single quotes doubled, RunAs and -Wait.
QString powerShellCommand(const QString& installerPath);

QCoro::Task<LaunchResult> runElevated(QString installerPath);
QCoro::Task<LaunchResult> runDirect(QString installerPath);
QCoro::Task<LaunchResult> run(QString program, QStringList arguments);
}
