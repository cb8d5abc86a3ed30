#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private CUPS scheduler on a free loopback port, with its own folders
// and a backend that forwards each job's bytes to a TCP listener named in
// the device URI ("loopback://127.0.0.1:port"). Starting it points the
// process's CUPS client at it.
class PrivateCupsScheduler {
public:
    // The scheduler refuses requests larger than this (413).
    static constexpr int requestLimit = 100000;

    ~PrivateCupsScheduler();

    // An empty text when it runs, else why it cannot.
    QString start();
    // Stops or resumes the scheduler process, as a hung spooler would.
    void pause(bool paused);
    bool lpadmin(const QStringList& arguments);
    // Adds a raw queue whose jobs reach the loopback listener on port.
    bool addLoopbackQueue(const QString& name, quint16 port);

private:
    QTemporaryDir m_dir;
    QProcess m_cupsd;
    QString m_lpadmin;
    quint16 m_port = 0;
};
