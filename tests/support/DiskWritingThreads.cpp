/*
 * Records which files one thread writes, truncates or syncs through SQLite. install() puts a shim
 * in front of the default VFS; shimOpen() wraps each file it opens, and the shim's calls pass on
 * to the real file, with note() called on the writing ones. Creating a DiskWritingThreads starts a
 * new list for the current thread, and destroying it stops the recording. The record is shared by
 * the process, so a second object takes over the watch. Files opened before the first install()
 * are not seen.
 */
#include "DiskWritingThreads.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Guarded by the mutex because note() runs on whichever thread SQLite writes from.
struct Record {
    std::mutex mutex;
    bool on = false;
    std::thread::id watched;
    QStringList files;
};

Record& record()
{
    static Record r;
    return r;
}

// SQLite provides the memory for this struct, while real points to a block of the size the real
// VFS asks for, owned by the shim from shimOpen() to shimClose().
struct ShimFile {
    sqlite3_file base; // first: SQLite sees a ShimFile as a sqlite3_file
    sqlite3_file* real;
    char name[256];
};

sqlite3_vfs* s_real = nullptr;
sqlite3_vfs s_shim;
sqlite3_io_methods s_methods;

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f)->real;
}

// Lists a file once however often it is written. A file opened without a name, such as a temporary
// one, is listed as an empty string.
void note(sqlite3_file* f)
{
    Record& r = record();
    std::lock_guard lock(r.mutex);
    if (!r.on || std::this_thread::get_id() != r.watched)
        return;
    const QString name = QString::fromUtf8(reinterpret_cast<ShimFile*>(f)->name);
    if (!r.files.contains(name))
        r.files << name;
}

int shimClose(sqlite3_file* f)
{
    sqlite3_file* real = realOf(f);
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    sqlite3_free(real);
    return rc;
}
int shimRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 at)
{
    return realOf(f)->pMethods->xRead(realOf(f), buf, n, at);
}
// The note comes first, so an attempt that fails also counts.
int shimWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 at)
{
    note(f);
    return realOf(f)->pMethods->xWrite(realOf(f), buf, n, at);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    note(f);
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int shimSync(sqlite3_file* f, int flags)
{
    note(f);
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int shimLock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int shimUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int shimCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int shimFileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int shimSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int shimDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
// The shared-memory calls carry no note, so work on the WAL index does not count as a disk write.
int shimShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int shimShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int shimFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), at, n, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), at, p);
}

void makeMethods(const sqlite3_io_methods& real);

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(f);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open, so it stays
    // null until the open has succeeded.
    shim->base.pMethods = nullptr;
    shim->real = static_cast<sqlite3_file*>(sqlite3_malloc(s_real->szOsFile));
    if (!shim->real)
        return SQLITE_NOMEM;
    // Zeroed so that the pMethods test after a failed open finds null unless the real VFS set it.
    std::memset(shim->real, 0, size_t(s_real->szOsFile));
    const QByteArray base = name ? QFileInfo(QString::fromUtf8(name)).fileName().toUtf8() : "";
    qstrncpy(shim->name, base.constData(), sizeof shim->name);
    const int rc = s_real->xOpen(s_real, name, shim->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        // SQLite sees no methods on the shim after a failure, so the real file has to be closed
        // and freed here.
        if (shim->real->pMethods)
            shim->real->pMethods->xClose(shim->real);
        sqlite3_free(shim->real);
        return rc;
    }
    static std::once_flag methodsMade; // every file of the unix layer has the same
    std::call_once(methodsMade, [real = shim->real] { makeMethods(*real->pMethods); });
    shim->base.pMethods = &s_methods;
    return SQLITE_OK;
}

void makeMethods(const sqlite3_io_methods& real)
{
    // Copying first keeps the real layer's version number, which tells SQLite which methods exist;
    // the later ones are replaced only if that version has them.
    s_methods = real;
    s_methods.xClose = shimClose;
    s_methods.xRead = shimRead;
    s_methods.xWrite = shimWrite;
    s_methods.xTruncate = shimTruncate;
    s_methods.xSync = shimSync;
    s_methods.xFileSize = shimFileSize;
    s_methods.xLock = shimLock;
    s_methods.xUnlock = shimUnlock;
    s_methods.xCheckReservedLock = shimCheckReservedLock;
    s_methods.xFileControl = shimFileControl;
    s_methods.xSectorSize = shimSectorSize;
    s_methods.xDeviceCharacteristics = shimDeviceCharacteristics;
    if (s_methods.iVersion >= 2) {
        s_methods.xShmMap = shimShmMap;
        s_methods.xShmLock = shimShmLock;
        s_methods.xShmBarrier = shimShmBarrier;
        s_methods.xShmUnmap = shimShmUnmap;
    }
    if (s_methods.iVersion >= 3) {
        s_methods.xFetch = shimFetch;
        s_methods.xUnfetch = shimUnfetch;
    }
}

} // namespace

// Registered once, as the default, for the rest of the process.
void DiskWritingThreads::install()
{
    static const bool installed = [] {
        sqlite3_initialize();
        // Found before the shim is registered: afterwards the default is the shim itself, and
        // shimOpen() would call itself.
        s_real = sqlite3_vfs_find(nullptr);
        s_shim = *s_real;
        s_shim.zName = "brelvo-disk-writes";
        s_shim.szOsFile = int(sizeof(ShimFile));
        s_shim.pAppData = nullptr;
        s_shim.xOpen = shimOpen;
        return sqlite3_vfs_register(&s_shim, 1) == SQLITE_OK;
    }();
    if (!installed)
        qFatal("the disk-writes shim could not be registered");
}

DiskWritingThreads::DiskWritingThreads()
{
    install();
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.on = true;
    r.watched = std::this_thread::get_id();
    r.files.clear();
}

DiskWritingThreads::~DiskWritingThreads()
{
    Record& r = record();
    std::lock_guard lock(r.mutex);
    r.on = false;
}

// The list is that of the thread that created the object, whichever thread asks, and is copied
// under the lock.
QStringList DiskWritingThreads::filesOfThisThread() const
{
    Record& r = record();
    std::lock_guard lock(r.mutex);
    return r.files;
}
