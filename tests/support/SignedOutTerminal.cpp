#include "SignedOutTerminal.h"

#include "DotEnv.h"
#include "SecureAppStorage.h"
#include "SessionToken.h"
#include "StoreInfoManager.h"

SecureStoreResult FlakySecureStore::read(const QString& key)
{
    if (failReads)
        return SecureStoreResult::failure(QLatin1String(kError));
    return { true, data.contains(key), data.value(key), {} };
}

SecureStoreResult FlakySecureStore::write(const QString& key, const QString& value)
{
    if (failWrites)
        return SecureStoreResult::failure(QLatin1String(kError));
    data.insert(key, value);
    return { true, true, value, {} };
}

SecureStoreResult FlakySecureStore::remove(const QString& key)
{
    if (failRemoves)
        return SecureStoreResult::failure(QLatin1String(kError));
    data.remove(key);
    return { true, false, {}, {} };
}

SignedOutTerminal::SignedOutTerminal()
{
    SecureAppStorage::resetForTests();
    SecureAppStorage::instance().initialize();
    StoreInfoManager::reset();
    setSessionBearerToken(QString());
}

SignedOutTerminal::~SignedOutTerminal()
{
    StoreInfoManager::reset();
    SecureAppStorage::resetForTests();
    if (m_ownStore)
        SecureStore::setInstance(nullptr);
    setSessionBearerToken(QString());
    DotEnv::unload();
}

void SignedOutTerminal::useSecureStore(SecureStore& store)
{
    SecureStore::setInstance(&store);
    m_ownStore = true;
    SecureAppStorage::resetForTests();
    SecureAppStorage::instance().initialize();
}
