#pragma once

#include <QString>

#include <optional>

// What an information-mode check found.
struct UpdateInfo {
    std::optional<QString> latestVersion; // absent when the feed was not read or named none
    bool isUpdateAvailable = false;
};
