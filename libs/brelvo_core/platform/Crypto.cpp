#include "Crypto.h"

#include <QRandomGenerator>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace {
constexpr int kNonce = 12;
constexpr int kTag = 16;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
}

QByteArray Crypto::randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(out.data()), reinterpret_cast<quint32*>(out.data()) + count / 4);
    for (int i = count - count % 4; i < count; ++i)
        out[i] = char(QRandomGenerator::system()->bounded(256));
    return out;
}

QByteArray Crypto::seal(const QByteArray& key, const QByteArray& plaintext)
{
    if (key.size() != 32)
        return {};
    const QByteArray nonce = randomBytes(kNonce);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray out(kNonce + plaintext.size() + kTag, Qt::Uninitialized);
    memcpy(out.data(), nonce.constData(), kNonce);
    int len = 0;
    auto* cipher = reinterpret_cast<unsigned char*>(out.data() + kNonce);
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
            reinterpret_cast<const unsigned char*>(key.constData()),
            reinterpret_cast<const unsigned char*>(nonce.constData()))
        != 1)
        return {};
    if (!plaintext.isEmpty()
        && EVP_EncryptUpdate(ctx.get(), cipher, &len,
               reinterpret_cast<const unsigned char*>(plaintext.constData()), int(plaintext.size()))
            != 1)
        return {};
    int fin = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + len, &fin) != 1)
        return {};
    if (EVP_CIPHER_CTX_ctrl(
            ctx.get(), EVP_CTRL_GCM_GET_TAG, kTag, out.data() + kNonce + plaintext.size())
        != 1)
        return {};
    return out;
}

std::optional<QByteArray> Crypto::open(const QByteArray& key, const QByteArray& sealed)
{
    if (key.size() != 32 || sealed.size() < kNonce + kTag)
        return std::nullopt;
    const int cipherLen = int(sealed.size()) - kNonce - kTag;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
            reinterpret_cast<const unsigned char*>(key.constData()),
            reinterpret_cast<const unsigned char*>(sealed.constData()))
        != 1)
        return std::nullopt;
    QByteArray out(cipherLen, Qt::Uninitialized);
    int len = 0;
    if (cipherLen > 0
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
               reinterpret_cast<const unsigned char*>(sealed.constData() + kNonce), cipherLen)
            != 1)
        return std::nullopt;
    QByteArray tag = sealed.right(kTag);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1)
        return std::nullopt;
    int fin = 0;
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + len, &fin)
        != 1)
        return std::nullopt;
    return out;
}

void Crypto::keepStateUntilExit()
{
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}
