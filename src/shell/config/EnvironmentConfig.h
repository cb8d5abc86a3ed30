#pragma once

#include <QString>

enum class Environment { production, qa, development };

// "Environment." followed by the value's name.
QString environmentText(Environment environment);

// The installation values of the environment file with their defaults, and
// the addresses derived from the current environment. Nothing is cached:
// every getter reads the environment file reader afresh, and throws
// EnvironmentNotLoaded while no file is loaded (unless it says otherwise).
class EnvironmentConfig {
public:
    static Environment currentEnvironment();
    static void setCurrentEnvironment(Environment environment);

    static QString apiBaseUrl(); // API_BASE_URL, else by environment
    static QString adminConsoleDomain(); // ADMIN_CONSOLE_DOMAIN, else by environment
    static QString environmentName(); // ENVIRONMENT upper-cased ("DEVELOPMENT")
    static bool isDebugMode(); // DEBUG_MODE == "true", any case
    static QString deviceType(); // DEVICE_TYPE, "pos"
    static QString branchId(); // BRANCH_ID, "1"
    static QString mqttBrokerHost(); // MQTT_BROKER_HOST
    static int mqttPort(); // MQTT_PORT, 1883 when missing or not a number
    static QString mqttTopicPrefix(); // "kavrin-uk" for a ".co.uk" API host, else "kavrin"
    static bool mqttTls(); // MQTT_TLS == "true", any case
    static QString mqttCaFile(); // MQTT_CA_FILE; empty: the system's certificate authorities
    static QString updateFeedBase(); // UPDATE_FEED_BASE, else the releases folder
    static QString updateAppcastUrl(); // the base and the environment's feed file
    static QString updatePublicKey(); // UPDATE_PUBLIC_KEY: the feed signer's Ed25519 key, base64
    static QString updatePublisher(); // UPDATE_PUBLISHER: the installer's Authenticode signer
    static bool isDemoBuild(); // DEMO_MODE == "true"; false when nothing is loaded

    // Never fail.
    static QString supportEmail();
    static QString supportPhone();

    // Installation secrets: the environment file's value, else the secure
    // store's entry of the same meaning, else empty. Never built in, never
    // to be logged.
    static QString apiKey(); // API_KEY / "api_key"
    static QString mqttUsername(); // MQTT_USERNAME / "mqtt_username"
    static QString mqttPassword(); // MQTT_PASSWORD / "mqtt_password"
    static QString mapsApiKey(); // MAPS_API_KEY / "maps_api_key"

    // The map service: its web API host (MAPS_API_HOST) and its web host for
    // the search page (MAPS_WEB_HOST), the public ones by default; an NMEA
    // log replayed as the device's position (POSITION_NMEA_FILE, none).
    static QString mapsApiHost();
    static QString mapsWebHost();
    static QString positionNmeaFile();

    // Build flavour and its environment file.
    static QString resolvedFlavor(); // "production" in this build
    static QString environmentFileForFlavor(const QString& flavor);
    // BRELVO_ENV_FILE when set; else the flavour's file beside the
    // executable, or ".env" there when the flavour's file is absent.
    static QString environmentFilePath();
};

// Start-up step: loads the environment file into the reader and prints
// "Loaded env: <file>", or "Failed to load <file>: <error>" and leaves the
// reader unloaded so the next read fails. Returns whether it loaded.
bool loadEnvironmentFile();
