#pragma once

#include "BoxStore.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class DatabaseService;

// In-memory cache of the current branch's settings document (contact
// details, tax registration and licence numbers). The store configuration
// accessor asks it first and falls back to the store configuration when it
// answers with empty text. Everything is static: one branch per process.
class BranchInfoManager {
public:
    // Set by the core wiring once the database is open (not owned); null
    // before, and then only the in-memory cache changes.
    static void setDatabase(DatabaseService* database);
    static DatabaseService* database();

    // The branch of the last refresh or update.
    static std::optional<int> lastBranchId();

    // Loads the cache from the branch's stored settings; with no stored
    // document (or no database) the cache stays as it was. A store error
    // comes back to the caller and leaves the cache unchanged.
    static BoxStatus refresh(int branchId);

    // Merges the values over the cache and stores the merged document. The
    // cache keeps the merge even when storing fails; the error comes back.
    static BoxStatus updateBranchInfo(int branchId, const QJsonObject& values);

    // The branch's stored settings document, as text-keyed JSON; none when
    // nothing is stored or no database is attached.
    static BoxResult<std::optional<QJsonObject>> storedSettings(int branchId);

    // Each "" when missing or not text-like.
    static QString branchName();
    static QString branchEmail();
    static QString branchPhone();
    static QString city();
    static QString state();
    static QString zipCode();
    static QString taxRegistrationNumber();
    static QString alcoholLicenseNumber();
    static QString businessLicenseNumber();
    static QString foodLicenseNumber();

    // Copies; empty when missing.
    static QJsonObject taxes();
    static QJsonObject licenses();

    static QJsonObject cache();
    // Empties the cache and forgets the branch and database (tests).
    static void reset();
};
