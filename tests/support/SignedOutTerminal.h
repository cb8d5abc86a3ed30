#pragma once

#include "SecureStore.h"
#include "TestEnv.h"

#include <QHash>

// A secure store in memory whose reads, writes and deletes can be made to
// fail, as a locked keyring would.
class FlakySecureStore : public SecureStore {
public:
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    QHash<QString, QString> data;

    SecureStoreResult read(const QString& key) override;
    SecureStoreResult write(const QString& key, const QString& value) override;
    SecureStoreResult remove(const QString& key) override;

    static constexpr auto kError = "keyring locked";
};

// A terminal nobody has set up or signed in to, over the test's own
// folders: the secure app storage initialised empty, no store record and
// no session token. Going away leaves the same state behind and unloads
// the environment file.
class SignedOutTerminal {
public:
    SignedOutTerminal();
    ~SignedOutTerminal();
    SignedOutTerminal(const SignedOutTerminal&) = delete;
    SignedOutTerminal& operator=(const SignedOutTerminal&) = delete;

    // The secure app storage starts again over this store (not owned) until
    // the terminal goes.
    void useSecureStore(SecureStore& store);

private:
    TestEnv m_env;
    bool m_ownStore = false;
};
