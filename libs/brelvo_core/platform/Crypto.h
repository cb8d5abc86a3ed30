#pragma once

#include <QByteArray>
#include <optional>

// AES-256-GCM sealing and secure random bytes (OpenSSL).
namespace Crypto {
// Secure random bytes from the operating system.
QByteArray randomBytes(int count);
// Returns nonce(12) + ciphertext + tag(16); empty when the key is not 32 bytes.
QByteArray seal(const QByteArray& key, const QByteArray& plaintext);
// Opens what seal() produced; nothing when the key is wrong or the data was altered.
std::optional<QByteArray> open(const QByteArray& key, const QByteArray& sealed);
// Leaves OpenSSL's state to the process's end: a thread of ours (a broker
// connect loading its certificates) may still be inside OpenSSL at exit,
// and OpenSSL's own exit handler would free that state under it. Called
// first thing in main, before anything uses OpenSSL.
void keepStateUntilExit();
}
