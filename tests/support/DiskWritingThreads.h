#pragma once

#include <QStringList>

// Which files the box store wrote or synced to disk from the calling thread
// since the recorder began: every SQLite file opened after install() goes
// through a shim over the default file system layer that notes each write
// and sync with its thread. One recorder at a time.
class DiskWritingThreads {
public:
    // Before the files to watch are opened; the shim stays for the process.
    static void install();
    DiskWritingThreads();
    ~DiskWritingThreads();
    DiskWritingThreads(const DiskWritingThreads&) = delete;
    DiskWritingThreads& operator=(const DiskWritingThreads&) = delete;

    // The names of the files ("offers.sqlite-wal") written or synced from
    // the thread this recorder was made on, each once, in the order first met.
    QStringList filesOfThisThread() const;
};
