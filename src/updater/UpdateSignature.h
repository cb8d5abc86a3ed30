#pragma once

#include <QByteArray>
#include <QString>

// The feed signer's Ed25519 signature over a download and the version the
// feed offers it as, so a genuinely signed older build cannot be passed off
// as a newer one.
namespace UpdateSignature {
// What the signer signs: the version text (UTF-8), one line feed, then the
// file's bytes.
QByteArray signedMessage(const QString& version, const QByteArray& bytes);

// Empty when the signature (base64) of the version and bytes verifies
// against the public key (base64 of the 32 raw key bytes); otherwise why not.
QString refusal(const QByteArray& bytes, const QString& version, const QString& signature, const QString& publicKey);
}
