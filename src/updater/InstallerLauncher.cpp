/*
 * Runs an installer as a child process and reports the outcome in a LaunchResult, suspending the
 * calling coroutine rather than blocking the thread. Both launch forms end in run(): the elevated
 * one with the install switches, through PowerShell on Windows, the direct one with the fallback
 * switches.
 */
#include "InstallerLauncher.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <QCoro/QCoroProcess>

#include <memory>

QStringList InstallerLauncher::installSwitches()
{
    return { QStringLiteral("/SILENT"), QStringLiteral("/CLOSEAPPLICATIONS"),
        QStringLiteral("/FORCEAPPLICATIONS"), QStringLiteral("/NORESTART"),
        QStringLiteral("/autoupdate=1") };
}

// Differs from installSwitches() only in the first switch, /SP- in place of /SILENT.
QStringList InstallerLauncher::fallbackSwitches()
{
    return { QStringLiteral("/SP-"), QStringLiteral("/CLOSEAPPLICATIONS"),
        QStringLiteral("/FORCEAPPLICATIONS"), QStringLiteral("/NORESTART"),
        QStringLiteral("/autoupdate=1") };
}

QString InstallerLauncher::powerShellCommand(const QString& installerPath)
{
    QString literal = installerPath;
    // Inside a single-quoted PowerShell literal a quote is written twice: C:\It's\a.exe becomes
    // 'C:\It''s\a.exe'.
    literal.replace(QLatin1Char('\''), QStringLiteral("''"));
    QStringList switches;
    for (const QString& s : installSwitches())
        switches << QLatin1Char('\'') + s + QLatin1Char('\'');
    // The comma-joined switches form a PowerShell array, one element per argument. Without -Wait
    // PowerShell would end at once and run() would return while the installer still works.
    return QStringLiteral("Start-Process -FilePath '") + literal
        + QStringLiteral("' -ArgumentList ") + switches.join(QLatin1Char(','))
        + QStringLiteral(" -Verb RunAs -Wait");
}

// The parameters are taken by value because the coroutine outlives its first suspension, when
// references to a caller's temporaries would dangle.
QCoro::Task<LaunchResult> InstallerLauncher::run(QString program, QStringList arguments)
{
    LaunchResult result;
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->start();
    const bool running = co_await qCoro(process.get()).waitForStarted();
    // A quick program may already have ended here: only a failed start counts.
    if (!running && process->error() == QProcess::FailedToStart) {
        result.error = process->errorString();
        co_return result;
    }
    // An installer may take long; a day is the outer limit.
    if (process->state() != QProcess::NotRunning)
        co_await qCoro(process.get()).waitForFinished(24 * 3600 * 1000);
    // Reached only past the failed-start return, so started says nothing about success: a non-zero
    // exit code still counts as started.
    result.started = true;
    // After a crash the process has no meaningful exit code, so -1 stands for it.
    result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    result.standardOutput = QString::fromLocal8Bit(process->readAllStandardOutput());
    result.standardError = QString::fromLocal8Bit(process->readAllStandardError());
    co_return result;
}

QCoro::Task<LaunchResult> InstallerLauncher::runElevated(QString installerPath)
{
#ifdef Q_OS_WIN
    // Never through the search path: a planted powershell.exe would run instead.
    const QString root = QProcessEnvironment::systemEnvironment().value(
        QStringLiteral("SystemRoot"), QStringLiteral("C:\\Windows"));
    const QString powershell
        = root + QStringLiteral("\\System32\\WindowsPowerShell\\v1.0\\powershell.exe");
    // The exit code that comes back is PowerShell's own, not the installer's.
    co_return co_await run(powershell,
        { QStringLiteral("-NoProfile"), QStringLiteral("-Command"), powerShellCommand(installerPath) });
#else
    co_return co_await run(installerPath, installSwitches());
#endif
}

QCoro::Task<LaunchResult> InstallerLauncher::runDirect(QString installerPath)
{
    co_return co_await run(installerPath, fallbackSwitches());
}
