/*
 * Runs mosquitto as a child process from a config written into a temporary folder. start() chooses
 * ports and calls launch() up to five times, trying again with new ports only when the output
 * shows a failed bind. launch() writes the config from the ports and password file set so far, so
 * requirePassword() and enableTls() have no effect on a broker that already runs. The output of
 * all runs gathers in m_output, which launch(), stop() and output() fill from the process.
 */
#include "MqttBroker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {
// Listening on port 0 makes the system pick a free port, which is let go again when probe is
// destroyed. Returns 0 when listening fails.
quint16 brokerFreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
}

MqttBroker::MqttBroker() = default;

MqttBroker::~MqttBroker()
{
    stop();
}

QString MqttBroker::program()
{
    // The second search looks only in the folders given, because an ordinary user's PATH often
    // lacks sbin.
    QString found = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            QStringLiteral("mosquitto"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    return found;
}

bool MqttBroker::start()
{
    if (isRunning())
        return true;
    if (program().isEmpty()) {
        m_error = QStringLiteral("mosquitto is not installed");
        return false;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        // 0 means not chosen yet; a port from setPort() or an earlier run is used as it is.
        if (!m_port)
            m_port = brokerFreePort();
        switch (launch()) {
        case Launch::Running:
            // From now on a taken port makes start() fail instead of being replaced, since clients
            // already use these numbers.
            m_portsKept = true;
            return true;
        case Launch::Failed:
            return false;
        case Launch::PortTaken:
            if (m_portsKept)
                return false;
            // Another program took a port we chose after we let it go.
            m_port = 0;
            // The output is not searched for which listener failed, so both ports are replaced.
            // Without TLS the port stays 0 and launch() writes no second listener.
            if (m_tlsPort)
                m_tlsPort = brokerFreePort();
            break;
        }
    }
    return false;
}

MqttBroker::Launch MqttBroker::launch()
{
    const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return Launch::Failed;
    }
    // With per_listener_settings false the login settings further down hold for both listeners.
    // Logging to stderr puts the ready line into the output that is searched below.
    QString text = QStringLiteral("per_listener_settings false\npersistence false\nlog_dest stderr\n"
                                  "listener %1 127.0.0.1\n")
                       .arg(m_port);
    if (m_tlsPort)
        text += QStringLiteral("listener %1 127.0.0.1\ncafile %2\ncertfile %3\nkeyfile %4\n")
                    .arg(m_tlsPort)
                    .arg(caFile(), m_dir.filePath(QStringLiteral("server.crt")),
                        m_dir.filePath(QStringLiteral("server.key")));
    // As root mosquitto would drop to its own user, who cannot read our files.
    if (::geteuid() == 0)
        text += QStringLiteral("user root\n");
    if (m_passwordFile.isEmpty())
        text += QStringLiteral("allow_anonymous true\n");
    else
        text += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(m_passwordFile);
    file.write(text.toUtf8());
    file.close();
    // Kept across restarts: a failure report shows each run.
    const qsizetype from = m_output.size();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // A killed owner runs no destructor; the broker must not keep its port.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start(program(), { QStringLiteral("-c"), config });
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        return Launch::Failed;
    }
    // Ready once mosquitto says it runs, which it does only after binding
    // every listener: a port that merely accepts may be someone else's.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        m_output += m_process->readAll();
        // Searching from the old end of m_output keeps a " running" or "Address already in use" of
        // an earlier run from deciding this one.
        if (m_output.indexOf(" running", from) >= 0)
            return Launch::Running;
        if (m_process->state() == QProcess::NotRunning)
            break;
        // The short wait lets the loop look at the process state and the deadline again even when
        // mosquitto prints nothing.
        m_process->waitForReadyRead(100);
    }
    m_output += m_process->readAll();
    const bool taken = m_output.indexOf("Address already in use", from) >= 0;
    m_error = QStringLiteral("mosquitto did not listen: ") + QString::fromLocal8Bit(m_output.mid(from));
    stop();
    return taken ? Launch::PortTaken : Launch::Failed;
}

QString MqttBroker::output() const
{
    if (m_process)
        m_output += m_process->readAll();
    return QString::fromLocal8Bit(m_output);
}

// Without -c mosquitto_passwd updates an existing file, so an empty one is made first; removing
// the old one drops the user of an earlier call.
void MqttBroker::requirePassword(const QString& user, const QString& password)
{
    m_passwordFile = m_dir.filePath(QStringLiteral("passwords"));
    QFile::remove(m_passwordFile);
    QFile(m_passwordFile).open(QIODevice::WriteOnly);
    QProcess tool;
    tool.start(QStringLiteral("mosquitto_passwd"), { QStringLiteral("-b"), m_passwordFile, user, password });
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        m_error = QStringLiteral("mosquitto_passwd failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
}

QString MqttBroker::caFile() const
{
    return m_dir.filePath(QStringLiteral("ca.crt"));
}

// Three openssl runs build on each other: a self-signed CA, a server key with its signing request,
// then the server certificate signed with the CA's key. The && chain stops at the first failure,
// whose text run() leaves in m_error.
bool MqttBroker::enableTls()
{
    const auto run = [this](const QStringList& args) {
        QProcess openssl;
        openssl.setWorkingDirectory(m_dir.path());
        openssl.start(QStringLiteral("openssl"), args);
        if (openssl.waitForFinished(20000) && openssl.exitCode() == 0)
            return true;
        m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    };
    QFile ext(m_dir.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // Clients that verify the host compare it with these names, so the address must be listed as
    // an IP entry.
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    ext.close();
    const bool made = run({ "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=Brelvo Test CA", "-keyout", "ca.key", "-out", "ca.crt" })
        && run({ "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
            "server.key", "-out", "server.csr" })
        && run({ "x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.crt" });
    // A second call makes new certificates but keeps the TLS port already chosen.
    if (made && !m_tlsPort)
        m_tlsPort = brokerFreePort();
    return made;
}

void MqttBroker::stop()
{
    if (!m_process)
        return;
    m_output += m_process->readAll();
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    // The last output must be read before reset(), which destroys the process object and what it
    // has buffered.
    m_output += m_process->readAll();
    m_process.reset();
}

bool MqttBroker::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}
