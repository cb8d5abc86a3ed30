#pragma once

#include "CoreWiring.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

class ConnectivityService;
class Preferences;

// The composition root: fills the service registry with the core services,
// the back-office client, the queue flushes and the feature controllers in
// their fixed order, once per process.
namespace CompositionRoot {

// One row of the controller registration table: the type's name and how it
// is registered. A type whose subsystem is not built yet has no register.
struct Registration {
    const char* type;
    std::function<void(Preferences& preferences)> registerIt;
    // Registered as a factory: the instance is created at its first lookup.
    bool lazy = false;
};
const QList<Registration>& registrationTable();

QCoro::Task<void> setupDependencies(CoreWiringOptions core = {});

// The log uploader's target, read from the store configuration at each upload.
void installLogUploadTarget();
// The preferences store; a file that cannot be opened is set aside and the
// store starts empty.
Preferences& initPreferencesSafe();
QString getDeviceId();
QString rememberDeviceId(const QString& id);

// Starts the queue flushes and the follow-ups on every return of the internet.
void watchReconnection(ConnectivityService* connectivity);
void runReconnectionFlushes();

// The console list of the services offline work depends on.
void testOfflineServices();
}
