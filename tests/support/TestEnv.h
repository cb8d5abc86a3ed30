#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own HOME and XDG folders in a temporary directory, so the
// support folder, preferences and secure store start empty.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();

    QString root() const { return m_dir.path(); }
    QString supportDir() const;
    // Environment for a child process sharing these folders.
    QStringList processEnvironment() const;

    // Path of a program built into the build tree's bin folder.
    static QString builtProgram(const QString& name);

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldData, m_oldConfig, m_oldCache;
};
