/*
 * Keeps the saved printers in an on-disk box, one JSON text per printer under its id, and the
 * printing switches in the preferences. create() prepares the folder, brings in a box from the
 * documents folder, clears a stale lock and opens the box, in that order. Reads parse the box anew
 * on each call, with no cached list, so a change is seen by the next read. The choice of a printer
 * builds on those reads and falls back step by step from the wanted purpose to others.
 * migrateToMultiPrinter() reshapes the saved records once and remembers that in a preference.
 */
#include "PrinterStorage.h"

#include "AppPaths.h"
#include "Clock.h"
#include "Preferences.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>
#include <stdexcept>

namespace {

const QString kTag = QStringLiteral("[PrinterStorage] ");

// A function-local static is built when first asked for, so it does not depend on the order in
// which the globals of different files are built. It starts empty, so it must be tested before it
// is called.
std::function<void(const QString&)>& noticeHandler()
{
    static std::function<void(const QString&)> handler;
    return handler;
}

// Set by the first opening in this process: from then on every lock file of
// the box may be ours, so none is cleared as stale.
bool& boxOpenedOnce()
{
    static bool opened = false;
    return opened;
}

// The box database and its write-ahead log travel together.
const QStringList kDataSuffixes { QString(), QStringLiteral("-wal") };

QString dataFileName()
{
    return PrinterStorage::boxName + QStringLiteral(".sqlite");
}

} // namespace

QString PrinterStorage::folderPath()
{
    return AppPaths::supportDir() + QStringLiteral("/brelvo");
}

// To receive the notice about unreadable settings it must be set before create(), which gives that
// notice while opening the box. A later call replaces the earlier handler.
void PrinterStorage::setNoticeHandler(std::function<void(const QString&)> handler)
{
    noticeHandler() = std::move(handler);
}

PrinterStorage::PrinterStorage(Box* box, Preferences& preferences)
    : m_box(box)
    , m_preferences(preferences)
{
}

// Throws std::runtime_error when the folder cannot be made, the store refuses the directory or the
// box cannot be opened. A failed copy of the legacy box is only logged.
std::unique_ptr<PrinterStorage> PrinterStorage::create()
{
    const QString folder = folderPath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
    // Must come before the box is opened, since it gives way to any box file already in the
    // folder.
    _migrateLegacyBoxFileIfNeeded(folder);
    BoxStore& store = BoxStore::instance();
    if (!boxOpenedOnce() && !store.isBoxOpen(boxName))
        _clearStaleLockFile(folder);
    if (const BoxStatus pointed = store.setDirectory(folder); !pointed)
        throw std::runtime_error(pointed.error.toStdString());
    Box* box = _openBoxSafe();
    return std::unique_ptr<PrinterStorage>(new PrinterStorage(box, Preferences::instance()));
}

// Copies rather than moves, so the files in the documents folder stay where they are. A box
// already in the new folder wins, so its printers are not replaced by old ones.
void PrinterStorage::_migrateLegacyBoxFileIfNeeded(const QString& folder)
{
    if (QFileInfo::exists(folder + QLatin1Char('/') + dataFileName()))
        return;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString legacy = documents + QLatin1Char('/') + dataFileName();
    if (documents.isEmpty() || !QFileInfo::exists(legacy))
        return;
    for (const QString& suffix : kDataSuffixes) {
        const QString from = legacy + suffix;
        const QString to = folder + QLatin1Char('/') + dataFileName() + suffix;
        // The write-ahead log need not exist, so a missing one is passed over.
        if (!QFileInfo::exists(from))
            continue;
        // QFile::copy does not overwrite: it also returns false when the target exists.
        if (!QFile::copy(from, to)) {
            qWarning().noquote() << QStringLiteral("⚠️ ") + kTag
                    + QStringLiteral("Legacy box migration skipped: cannot copy %1").arg(from);
            return;
        }
    }
    qInfo().noquote() << QStringLiteral("✓ ") + kTag
            + QStringLiteral("Migrated printers box from legacy location: ") + documents;
}

// Returns true only when a lock file was really removed.
bool PrinterStorage::_clearStaleLockFile(const QString& folder)
{
    const QFileInfo lock(folder + QLatin1Char('/') + boxName + QStringLiteral(".lock"));
    if (!lock.exists())
        return false;
    // A lock changed within the last staleLockSeconds, or exactly at the cutoff, counts as in use
    // and stays.
    const QDateTime cutoff = Clock::instance().now().addSecs(-staleLockSeconds);
    if (lock.lastModified() >= cutoff)
        return false;
    return QFile::remove(lock.absoluteFilePath());
}

// Tries in turn the box already open in the store, a normal open, and a new box after the
// unreadable one was moved aside. Failure is thrown, so the caller has no status to check.
Box* PrinterStorage::_openBoxSafe()
{
    BoxStore& store = BoxStore::instance();
    if (Box* open = store.box(boxName); open && open->isOpen())
        return open;
    const BoxResult<Box*> first = store.openBox(boxName, BoxValueType::Text);
    if (first) {
        boxOpenedOnce() = true;
        return *first;
    }
    // Printers may still be recovered from the damaged file: keep it aside.
    const BoxResult<QString> moved = store.moveBoxAside(boxName);
    if (!moved) {
        qCritical().noquote() << QStringLiteral("ERROR: ") + kTag
                + QStringLiteral("Box open failed (%1) and could not be moved aside: %2")
                      .arg(first.error, moved.error);
        // With the damaged file still in place a second open would meet it again, so this gives up
        // with the error of the first open; the error of the move is only in the log.
        throw std::runtime_error(first.error.toStdString());
    }
    qCritical().noquote() << QStringLiteral("ERROR: ") + kTag
            + QStringLiteral("Box open failed (%1), moved aside to %2 and starting empty")
                  .arg(first.error, moved.value);
    // Given before the second open, so the user hears of the lost settings even if that open fails
    // too.
    if (noticeHandler())
        noticeHandler()(QStringLiteral(
            "The printer settings could not be read and were set aside. Please add your printers "
            "again."));
    const BoxResult<Box*> second = store.openBox(boxName, BoxValueType::Text);
    if (!second)
        throw std::runtime_error(second.error.toStdString());
    boxOpenedOnce() = true;
    return *second;
}

// Returns the printers in the box's own order. The searches below rely on it: "first" there means
// first in this list.
QList<ThermalPrinter> PrinterStorage::getConnectedPrinters() const
{
    QList<ThermalPrinter> printers;
    for (const auto& [key, value] : m_box->entries()) {
        QString why;
        if (auto printer = ThermalPrinter::fromJsonString(value.toString(), &why)) {
            printers.append(*printer);
            continue;
        }
        // One damaged entry must not hide the other printers.
        qWarning().noquote() << QStringLiteral("✗ ") + kTag
                + QStringLiteral("Error reading printers: skipped entry %1 (%2)")
                      .arg(key.toString(), why);
    }
    return printers;
}

// Replaces the whole saved list: printers not passed in are removed, and an empty list empties the
// box. To change one printer, pass the others along or use addConnectedPrinter().
BoxStatus PrinterStorage::saveConnectedPrinters(const QList<ThermalPrinter>& printers)
{
    QStringList order;
    QHash<QString, ThermalPrinter> byId;
    for (const ThermalPrinter& printer : printers) {
        // An id keeps the place of its first record but the content of its last: A1, B, A2 becomes
        // A2, B.
        if (!byId.contains(printer.id))
            order.append(printer.id);
        byId.insert(printer.id, printer);
    }
    // Of two records of one printer the later one stays.
    for (qsizetype i = order.size() - 1; i >= 0; --i) {
        // Going from the end, a removal at i shifts only entries already checked. With A, B, C
        // where A and C are one printer, C and B find no later match and stay, and A is dropped.
        const ThermalPrinter& printer = byId.value(order.at(i));
        const bool later = std::any_of(order.begin() + i + 1, order.end(),
            [&](const QString& id) { return ThermalPrinter::sameAddressRecord(printer, byId.value(id)); });
        if (later) {
            byId.remove(order.at(i));
            order.removeAt(i);
        }
    }
    // Counts both kinds of duplicate: repeated ids and one printer under two ids.
    if (order.size() < printers.size())
        qWarning().noquote() << QStringLiteral("⚠️ ") + kTag
                + QStringLiteral("Removed %1 duplicate printer(s) before saving")
                      .arg(printers.size() - order.size());
    Box::EntryList puts;
    for (const QString& id : order)
        puts.append({ BoxKey(id), byId.value(id).toJsonString() });
    QList<BoxKey> removals;
    // Compared with byId after the duplicates left it, so the saved entry of a dropped duplicate
    // goes as well.
    for (const BoxKey& key : m_box->keys()) {
        if (!byId.contains(key.toString()))
            removals.append(key);
    }
    // One transaction: a crash leaves the old list or the new one, never less.
    return m_box->update(removals, puts);
}

BoxStatus PrinterStorage::addConnectedPrinter(const ThermalPrinter& printer)
{
    // A record of this printer under its other address id goes with it, or
    // its tickets would print twice.
    QList<BoxKey> removals;
    for (const auto& [key, value] : m_box->entries()) {
        // An entry that cannot be parsed cannot be matched and stays. The printer's own id is kept
        // out of the removals because the put below replaces its record.
        const std::optional<ThermalPrinter> saved = ThermalPrinter::fromJsonString(value.toString());
        if (saved && key.toString() != printer.id && ThermalPrinter::sameAddressRecord(printer, *saved))
            removals.append(key);
    }
    return m_box->update(removals, { { BoxKey(printer.id), printer.toJsonString() } });
}

BoxStatus PrinterStorage::removeConnectedPrinter(const QString& id)
{
    // Removing an id that is not saved counts as success, so a repeated call succeeds too.
    if (!m_box->contains(BoxKey(id)))
        return BoxStatus::success();
    return m_box->remove(BoxKey(id));
}

QList<ThermalPrinter> PrinterStorage::getPrintersByPurpose(PrinterPurpose purpose) const
{
    QList<ThermalPrinter> matching;
    for (const ThermalPrinter& printer : getConnectedPrinters()) {
        if (printer.purpose == purpose)
            matching.append(printer);
    }
    return matching;
}

// Looks in turn for a printer of the purpose marked as default, the one of that purpose with the
// lowest priority number, a multi-purpose one, and then any that may take the job. The result is
// empty when no printer is saved, or when only label printers are and the job is not a label.
std::optional<ThermalPrinter> PrinterStorage::getDefaultPrinterForPurpose(
    PrinterPurpose purpose) const
{
    QList<ThermalPrinter> ofPurpose = getPrintersByPurpose(purpose);
    for (const ThermalPrinter& printer : ofPurpose) {
        if (printer.isDefault)
            return printer;
    }
    if (!ofPurpose.isEmpty()) {
        // The stable sort keeps the box order among equal priorities: of 2, 1, 1 the first 1 is
        // taken.
        std::stable_sort(ofPurpose.begin(), ofPurpose.end(),
            [](const ThermalPrinter& a, const ThermalPrinter& b) { return a.priority < b.priority; });
        return ofPurpose.first();
    }
    const QString name = printerPurposeName(purpose);
    // For custom itself the search above has already found none. Among multi-purpose printers the
    // first in box order is taken; neither isDefault nor priority counts here.
    if (purpose != PrinterPurpose::custom) {
        const QList<ThermalPrinter> custom = getPrintersByPurpose(PrinterPurpose::custom);
        if (!custom.isEmpty()) {
            qInfo().noquote() << QStringLiteral("ℹ️ No %1 printer found, using multi-purpose printer: %2")
                                     .arg(name, custom.first().deviceName);
            return custom.first();
        }
    }
    // A label printer only ever takes label jobs.
    for (const ThermalPrinter& printer : getConnectedPrinters()) {
        // For a label job no label printer is left by this point, so the loop takes the first
        // saved printer, whatever its purpose.
        if (printer.purpose == PrinterPurpose::label && purpose != PrinterPurpose::label)
            continue;
        qInfo().noquote() << QStringLiteral("ℹ️ No %1 printer found, using available printer: %2")
                                 .arg(name, printer.deviceName);
        return printer;
    }
    return std::nullopt;
}

std::optional<ThermalPrinter> PrinterStorage::getPrinterForJob(
    PrinterPurpose purpose, const std::optional<QString>& kitchenName) const
{
    // The kitchen matters only for KOT jobs; other purposes, and KOTs without a kitchen name, go
    // straight to the default search.
    if (purpose == PrinterPurpose::kot && kitchenName) {
        const QList<ThermalPrinter> kot = getPrintersByPurpose(purpose);
        for (const ThermalPrinter& printer : kot) {
            // The match ignores case but not spaces: "Grill" finds "GRILL" but not "Grill ".
            if (printer.kitchenName
                && printer.kitchenName->compare(*kitchenName, Qt::CaseInsensitive) == 0)
                return printer;
        }
        for (const ThermalPrinter& printer : kot) {
            if (!printer.kitchenName || printer.kitchenName->trimmed().isEmpty()) {
                qInfo().noquote()
                    << QStringLiteral("ℹ️ No printer for kitchen \"%1\", using generic KOT printer: %2")
                           .arg(*kitchenName, printer.deviceName);
                return printer;
            }
        }
        const QList<ThermalPrinter> custom = getPrintersByPurpose(PrinterPurpose::custom);
        if (!custom.isEmpty()) {
            qInfo().noquote()
                << QStringLiteral("ℹ️ No KOT printer for kitchen \"%1\", using multi-purpose printer: %2")
                       .arg(*kitchenName, custom.first().deviceName);
            return custom.first();
        }
    }
    // A KOT for a named kitchen gets here only when no KOT printer is generic or names that
    // kitchen and no multi-purpose one is saved. The default search can then return another
    // kitchen's KOT printer, so the ticket still has somewhere to go.
    return getDefaultPrinterForPurpose(purpose);
}

bool PrinterStorage::hasMigrated() const
{
    return m_preferences.getBool(keyMigrated, false);
}

// Handles three cases: printers that all have the receipt purpose are given KOT records beside it,
// an empty box is filled from the list in the preferences, and a box that already holds another
// purpose is only flagged. The result is false, with the flag unset, when storing a record of the
// first case fails.
bool PrinterStorage::migrateToMultiPrinter()
{
    if (hasMigrated())
        return true;
    const QList<ThermalPrinter> saved = getConnectedPrinters();
    const bool severalPurposes = std::any_of(saved.begin(), saved.end(),
        [](const ThermalPrinter& p) { return p.purpose != PrinterPurpose::receipt; });
    if (!severalPurposes && !saved.isEmpty()) {
        const bool enableKot = getEnableKot();
        for (const ThermalPrinter& printer : saved) {
            // This copy keeps the id, so it replaces the saved record instead of adding one.
            const ThermalPrinter receipt
                = printer.copyWith({ .purpose = PrinterPurpose::receipt, .isDefault = true });
            if (const BoxStatus st = addConnectedPrinter(receipt); !st) {
                qWarning().noquote() << kTag + QStringLiteral("Migration failed: ") + st.error;
                return false;
            }
            // The KOT record is left out only when KOTs are switched off and the printer is not
            // for the kitchen. As the switch is on by default, a printer "p1" normally gets a
            // second record, "p1_kot".
            if (!enableKot && !printer.forKitchen)
                continue;
            const ThermalPrinter kot = printer.copyWith({ .id = printer.id + QStringLiteral("_kot"),
                .forKitchen = true,
                .purpose = PrinterPurpose::kot,
                .isDefault = true });
            if (const BoxStatus st = addConnectedPrinter(kot); !st) {
                qWarning().noquote() << kTag + QStringLiteral("Migration failed: ") + st.error;
                return false;
            }
        }
    } else if (saved.isEmpty()) {
        const QString legacy = m_preferences.getString(keyLegacyPrinters);
        if (m_preferences.contains(keyLegacyPrinters) && !legacy.isEmpty()) {
            QString failure;
            QJsonParseError parse;
            const QJsonDocument doc = QJsonDocument::fromJson(legacy.toUtf8(), &parse);
            QList<ThermalPrinter> moved;
            if (parse.error != QJsonParseError::NoError || !doc.isArray())
                failure = parse.error != QJsonParseError::NoError ? parse.errorString()
                                                                   : QStringLiteral("not a list");
            // Every entry is parsed before the first is stored, so one unreadable record stops the
            // move with nothing written. For a text that is not a list, array() is empty and the
            // failure is already set.
            for (const QJsonValue& value : doc.array()) {
                if (!failure.isEmpty())
                    break;
                QString why;
                const auto printer = ThermalPrinter::fromJson(value.toObject(), &why);
                if (!printer)
                    failure = why;
                else
                    moved.append(*printer);
            }
            for (const ThermalPrinter& printer : moved) {
                if (!failure.isEmpty())
                    break;
                if (const BoxStatus st = addConnectedPrinter(printer); !st)
                    failure = st.error;
            }
            if (failure.isEmpty()) {
                // The old list goes only after all its printers are stored; after a failure it is
                // still in the preferences.
                m_preferences.remove(keyLegacyPrinters);
                qInfo().noquote() << kTag
                        + QStringLiteral("Migrated %1 legacy printer(s)").arg(moved.size());
            } else {
                qWarning().noquote() << QStringLiteral("⚠️ ") + kTag
                        + QStringLiteral("Failed to migrate legacy printers: ") + failure;
            }
        }
    }
    // Reached also when nothing needed converting, so later calls return at the top.
    m_preferences.setBool(keyMigrated, true);
    return true;
}

// On until it is switched off; the migration above reads the same default.
bool PrinterStorage::getEnableKot() const
{
    return m_preferences.getBool(keyEnableKot, true);
}

bool PrinterStorage::setEnableKot(bool enabled)
{
    return m_preferences.setBool(keyEnableKot, enabled);
}

bool PrinterStorage::getKotWithQr() const
{
    return m_preferences.getBool(keyKotWithQr, true);
}

bool PrinterStorage::setKotWithQr(bool enabled)
{
    return m_preferences.setBool(keyKotWithQr, enabled);
}

// Only the exact text "58" gives 58 mm; an unset value or any other text, such as "58mm", gives 80
// mm.
PaperSize PrinterStorage::getPaperSize() const
{
    return m_preferences.getString(keyPaperSize, QStringLiteral("80")) == QLatin1String("58")
        ? PaperSize::mm58
        : PaperSize::mm80;
}

// Off until it is switched on, unlike the KOT switches.
bool PrinterStorage::getCashDrawerEnabled() const
{
    return m_preferences.getBool(keyCashDrawerEnabled, false);
}

bool PrinterStorage::setCashDrawerEnabled(bool enabled)
{
    return m_preferences.setBool(keyCashDrawerEnabled, enabled);
}

bool PrinterStorage::setCashDrawerCashOnly(bool cashOnly)
{
    return m_preferences.setBool(keyCashDrawerCashOnly, cashOnly);
}
