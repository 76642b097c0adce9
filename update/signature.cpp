#include "update/signature.h"

#include <sodium.h>

#include <cctype>

QByteArray updatePublicKeyFromHex(const QByteArray &hex)
{
    if (hex.size() != 2 * crypto_sign_PUBLICKEYBYTES)
        return {};
    for (const char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QByteArray::fromHex(hex);
}

bool isSignedBy(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    // sodium_init() may be called any number of times; it fails only when no randomness source can be
    // opened, and then nothing is trusted.
    if (sodium_init() < 0)
        return false;
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}
