#pragma once

#include <QByteArray>
#include <QString>

// The feed signer's Ed25519 signature over a downloaded file.
namespace UpdateSignature {
// Empty when the signature (base64) of bytes verifies against the public
// key (base64 of the 32 raw key bytes); otherwise why not.
QString refusal(const QByteArray& bytes, const QString& signature, const QString& publicKey);
}
