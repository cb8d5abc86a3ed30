#include "SignedOutTerminal.h"

#include "DotEnv.h"
#include "SecureAppStorage.h"
#include "SessionToken.h"
#include "StoreInfoManager.h"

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
    setSessionBearerToken(QString());
    DotEnv::unload();
}
