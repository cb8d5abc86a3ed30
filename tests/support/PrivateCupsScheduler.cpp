/*
 * Sets up and runs a cupsd of its own in a temporary folder. start() checks for the programs and
 * for root, makes the folders, links the system's helper programs beside its own backend, writes
 * the config files, then launches cupsd and waits until it accepts connections. addLoopbackQueue()
 * goes through lpadmin(), which needs the program path and the CUPS_SERVER value that start()
 * sets, so start() comes first.
 */
#include "PrivateCupsScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool writeFile(const QString& path, const QByteArray& text, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(permissions);
}

} // namespace

PrivateCupsScheduler::~PrivateCupsScheduler()
{
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        // A scheduler left paused keeps SIGTERM pending, so the kill ends it after five seconds;
        // SIGKILL works on a stopped process too.
        if (!m_cupsd.waitForFinished(5000))
            m_cupsd.kill();
        m_cupsd.waitForFinished(5000);
    }
}

QString PrivateCupsScheduler::start()
{
    const QString cupsd = QStandardPaths::findExecutable("cupsd", { "/usr/sbin", "/usr/bin" });
    m_lpadmin = QStandardPaths::findExecutable("lpadmin", { "/usr/sbin", "/usr/bin" });
    if (cupsd.isEmpty() || m_lpadmin.isEmpty())
        return "cupsd or lpadmin is not installed (cups-daemon, cups-client)";
    if (geteuid() != 0)
        return "the private scheduler runs its capture backend as root only";
    const QString root = m_dir.path();
    for (const char* sub : { "root", "bin/backend", "state", "cache", "spool", "log", "tmp" })
        QDir().mkpath(root + "/" + sub);
    // ServerBin points at this folder, so cupsd looks here for its helpers. The backend folder is
    // not linked and holds just the loopback backend.
    for (const char* sub : { "daemon", "notifier", "filter", "cgi-bin", "monitor" }) {
        if (QFileInfo::exists(QStringLiteral("/usr/lib/cups/") + sub))
            QFile::link(QStringLiteral("/usr/lib/cups/") + sub, root + "/bin/" + sub);
    }
    m_port = freePort();
    const QByteArray backend
        = "#!/bin/bash\n"
          "if [ $# -eq 0 ]; then echo 'direct loopback \"Unknown\" \"Loopback\"'; exit 0; fi\n"
          "hostport=${DEVICE_URI#loopback://}\n"
          "cat \"${6:-/dev/stdin}\" > /dev/tcp/${hostport%:*}/${hostport##*:} || exit 1\n";
    const QByteArray files
        = QStringLiteral("ServerRoot %1/root\nServerBin %1/bin\nStateDir %1/state\n"
                         "CacheDir %1/cache\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                         "DataDir /usr/share/cups\nErrorLog %1/log/error_log\n"
                         "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n"
                         "User lp\nGroup lp\n")
              .arg(root)
              .toUtf8();
    const QByteArray conf
        = QStringLiteral("Listen 127.0.0.1:%1\nWebInterface No\nBrowsing No\n"
                         "LimitRequestBody %2\n"
                         "<Location />\n  Order allow,deny\n  Allow 127.0.0.1\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order allow,deny\n"
                         "    Allow 127.0.0.1\n  </Limit>\n</Policy>\n")
              .arg(m_port)
              .arg(requestLimit)
              .toUtf8();
    // cupsd runs a backend as root only when group and others have no rights to it, hence owner
    // rights alone for that file.
    const auto owner = QFile::ReadOwner | QFile::WriteOwner;
    if (!writeFile(root + "/bin/backend/loopback", backend, owner | QFile::ExeOwner)
        || !writeFile(
            root + "/root/cups-files.conf", files, owner | QFile::ReadGroup | QFile::ReadOther)
        || !writeFile(root + "/root/cupsd.conf", conf, owner | QFile::ReadGroup | QFile::ReadOther))
        return "cannot write the scheduler's files";

    // Set in this process's own environment, so the lpadmin processes started later inherit it.
    qputenv("CUPS_SERVER", QStringLiteral("127.0.0.1:%1").arg(m_port).toUtf8());
    qputenv("CUPS_STATEDIR", (root + "/state").toUtf8());
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps cupsd in the foreground, so m_cupsd follows the scheduler itself and its state and
    // process id stay meaningful.
    m_cupsd.start(
        cupsd, { "-f", "-c", root + "/root/cupsd.conf", "-s", root + "/root/cups-files.conf" });
    if (!m_cupsd.waitForStarted(5000))
        return "cupsd did not start: " + m_cupsd.errorString();
    const bool listening = QTest::qWaitFor(
        [&] {
            // An exited cupsd ends the wait early too; the check after the wait tells that apart
            // from success.
            if (m_cupsd.state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(200);
        },
        15000);
    if (!listening || m_cupsd.state() == QProcess::NotRunning)
        return "cupsd did not come up: " + QString::fromUtf8(m_cupsd.readAll());
    return {};
}

// A stopped process keeps its listening socket, so clients may still connect but get no answer
// until it is resumed.
void PrivateCupsScheduler::pause(bool paused)
{
    ::kill(pid_t(m_cupsd.processId()), paused ? SIGSTOP : SIGCONT);
}

bool PrivateCupsScheduler::lpadmin(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(m_lpadmin, arguments);
    const bool ok = process.waitForFinished(20000) && process.exitCode() == 0;
    if (!ok)
        qWarning().noquote() << "lpadmin" << arguments << process.readAll();
    return ok;
}

// The raw model passes the job's bytes on unfiltered. -E has to follow -p: there it enables the
// queue and lets it accept jobs, while in front it would ask for encryption.
bool PrivateCupsScheduler::addLoopbackQueue(const QString& name, quint16 port)
{
    return lpadmin({ "-p", name, "-v", QStringLiteral("loopback://127.0.0.1:%1").arg(port), "-m",
        "raw", "-E" });
}
