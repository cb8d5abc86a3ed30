// The journal of a KOT firing, in the offline orders' file: its order key,
// the order it made, the KOT numbers and the prints tried, kept until the
// cart is cleared so a firing cut short by a restart resumes with them.
#include "PaymentController.h"
#include "PaymentLog.h"

#include "BoxStore.h"
#include "KitchenOps.h"
#include "Preferences.h"

namespace {
// The preferences key an older version kept the journal under, and the box
// (in the offline orders' file) it lives in now.
const QString JournalKey = QStringLiteral("kot_firing_journal");
const QString JournalBox = QStringLiteral("kot_firing_journal");
const QString JournalEntry = QStringLiteral("current");

using PaymentLog::warn;
} // namespace

Box* KitchenOps::journalBox(Preferences* prefs)
{
    const BoxResult<Box*> opened = BoxStore::instance().openBox(JournalBox);
    if (!opened) {
        warn(QStringLiteral("Could not open the KOT firing journal: ") + opened.error);
        return nullptr;
    }
    Box* box = *opened;
    // A journal an older version left in the preferences is moved in once;
    // it leaves the preferences only after it is stored here.
    if (prefs && prefs->contains(JournalKey)) {
        const QJsonObject old = prefs->getObject(JournalKey);
        const BoxStatus moved = old.isEmpty() ? box->remove(JournalEntry)
                                              : box->put(JournalEntry, old.toVariantMap());
        if (!moved) {
            warn(QStringLiteral("Could not move the KOT firing journal: ") + moved.error);
            return nullptr;
        }
        prefs->remove(JournalKey);
    }
    return box;
}

KitchenOps::Journal KitchenOps::load(Preferences* prefs, const QString& fingerprint)
{
    Journal j;
    j.fingerprint = fingerprint;
    Box* box = journalBox(prefs);
    if (!box)
        return j;
    const QJsonObject o = QJsonObject::fromVariantMap(box->get(JournalEntry).toMap());
    if (o.value(QStringLiteral("fingerprint")).toString() != fingerprint)
        return j;
    j.key = o.value(QStringLiteral("key")).toString();
    j.orderNumber = o.value(QStringLiteral("order_number")).toString();
    if (o.value(QStringLiteral("server_id")).isDouble())
        j.serverId = o.value(QStringLiteral("server_id")).toInteger();
    j.savedLocally = o.value(QStringLiteral("saved_locally")).toBool();
    j.assignment = o.value(QStringLiteral("assignment")).toObject();
    j.attempts = o.value(QStringLiteral("attempts")).toObject();
    j.done = o.value(QStringLiteral("done")).toArray();
    return j;
}

// Inside an open box transaction the write joins its commit.
BoxStatus KitchenOps::store(Preferences* prefs, const Journal& j)
{
    Box* box = journalBox(prefs);
    if (!box)
        return BoxStatus::failure(QStringLiteral("The KOT firing journal is not available"));
    QJsonObject o { { QStringLiteral("fingerprint"), j.fingerprint },
        { QStringLiteral("key"), j.key }, { QStringLiteral("order_number"), j.orderNumber },
        { QStringLiteral("saved_locally"), j.savedLocally },
        { QStringLiteral("assignment"), j.assignment }, { QStringLiteral("attempts"), j.attempts },
        { QStringLiteral("done"), j.done } };
    if (j.serverId)
        o.insert(QStringLiteral("server_id"), *j.serverId);
    const BoxStatus stored = box->put(JournalEntry, o.toVariantMap());
    if (!stored)
        warn(QStringLiteral("Could not write the KOT firing journal: ") + stored.error);
    return stored;
}

void KitchenOps::drop(Preferences* prefs)
{
    Box* box = journalBox(prefs);
    if (box && box->contains(JournalEntry)) {
        if (const BoxStatus dropped = box->remove(JournalEntry); !dropped)
            warn(QStringLiteral("Could not drop the KOT firing journal: ") + dropped.error);
    }
}

bool KitchenOps::pending(Preferences* prefs)
{
    Box* box = journalBox(prefs);
    return box && !box->get(JournalEntry).toMap().isEmpty();
}

void KitchenOps::markTried(Journal& j, const QVariantList& groups)
{
    QHash<QString, int> before;
    for (const QVariant& value : groups) {
        const QString kotNumber = value.toMap().value(QStringLiteral("kot_number")).toString();
        if (j.done.contains(kotNumber))
            continue;
        const int tried = j.attempts.value(kotNumber).toInt();
        before.insert(kotNumber, tried);
        j.attempts.insert(kotNumber, tried + 1);
    }
    j.triedBefore = before;
}
