/*
 * Checks an Ed25519 signature over a version and a file's bytes with OpenSSL. The inputs are
 * tested first, then the signed message is rebuilt and verified in one call. Each way of failing
 * returns its own text; only a verified signature gives the empty string.
 */
#include "UpdateSignature.h"

#include <openssl/evp.h>

#include <memory>

QByteArray UpdateSignature::signedMessage(const QString& version, const QByteArray& bytes)
{
    // For version "1.2.0" the file's bytes begin after six bytes, the five of the version and the
    // line feed.
    return version.toUtf8() + '\n' + bytes;
}

QString UpdateSignature::refusal(
    const QByteArray& bytes, const QString& version, const QString& signature, const QString& publicKey)
{
    if (publicKey.isEmpty())
        return QStringLiteral("no update signing key is configured (UPDATE_PUBLIC_KEY)");
    if (signature.isEmpty())
        return QStringLiteral("the feed gives no signature for the download");
    const QByteArray key = QByteArray::fromBase64(publicKey.toLatin1());
    const QByteArray sig = QByteArray::fromBase64(signature.toLatin1());
    // Qt's default base64 decoding skips invalid characters instead of failing, so the decoded
    // size is what exposes a malformed key or signature.
    if (key.size() != 32)
        return QStringLiteral("the update signing key is not an Ed25519 public key");
    if (sig.size() != 64)
        return QStringLiteral("the signature is not an Ed25519 signature");
    // The line feed ends the version: one inside it could shift the file's bytes into it.
    if (version.isEmpty() || version.contains(QLatin1Char('\n')))
        return QStringLiteral("the version cannot be signed");
    const QByteArray message = signedMessage(version, bytes);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
            reinterpret_cast<const unsigned char*>(key.constData()), size_t(key.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes internally, so the digest argument has to be null.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return QStringLiteral("the signature cannot be checked");
    // OpenSSL takes Ed25519 messages only in one piece, hence the joined copy. The result may also
    // be negative on an error, so it is compared with 1 and not read as true or false.
    const int verified = EVP_DigestVerify(ctx.get(),
        reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
        reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
    return verified == 1 ? QString() : QStringLiteral("the signature does not match the download and its version");
}
