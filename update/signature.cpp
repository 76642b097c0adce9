// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/signature.h"

#include <sodium.h>

#include <cctype>

namespace {
// Gives libsodium an unsigned view of the array's own storage, so the pointer is valid only while
// that array lives and stays unchanged.
const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// sodium_init() may be called any number of times; it fails only when no randomness source can be
// opened, and then nothing is trusted and nothing is signed.
bool sodiumReady()
{
    return sodium_init() >= 0;
}
} // namespace

QByteArray updateSignedMessage(const QString &name, const QByteArray &content)
{
    QByteArray message = name.toUtf8();
    // Reserving the full size first means the two appends never reallocate. For example, name
    // "a.txt" with content "xy" gives 5 + 1 + 2 = 8 bytes.
    message.reserve(message.size() + 1 + content.size());
    message.append('\0');
    message.append(content);
    return message;
}

QByteArray updatePublicKeyFromHex(const QByteArray &hex)
{
    // QByteArray::fromHex skips characters that are not digits. Checking the length and every
    // character first makes input such as digits with blanks come back empty instead of decoding
    // to a shorter key.
    if (hex.size() != 2 * crypto_sign_PUBLICKEYBYTES)
        return {};
    for (const char c : hex) {
        // The cast to unsigned char keeps std::isxdigit defined for bytes above 127.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return {};
    }
    return QByteArray::fromHex(hex);
}

bool isSignedBy(const QString &name, const QByteArray &content, const QByteArray &signature,
                const QByteArray &publicKey)
{
    if (!sodiumReady())
        return false;
    // libsodium reads fixed lengths through these raw pointers, so sizes are checked before any
    // call.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    // Rebuilt exactly as signUpdateFile() builds it, so the same name and content yield the same
    // bytes on both sides.
    const QByteArray message = updateSignedMessage(name, content);
    return crypto_sign_verify_detached(bytes(signature), bytes(message),
                                       static_cast<unsigned long long>(message.size()),
                                       bytes(publicKey)) == 0;
}

UpdateKeyPair updateKeyPairFromSeed(const QByteArray &seed)
{
    if (seed.size() != crypto_sign_SEEDBYTES || !sodiumReady())
        return {};
    UpdateKeyPair pair{QByteArray(crypto_sign_PUBLICKEYBYTES, '\0'),
                       QByteArray(crypto_sign_SECRETKEYBYTES, '\0')};
    // Both buffers were sized above, so libsodium fills them in place.
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                             reinterpret_cast<unsigned char *>(pair.secretKey.data()), bytes(seed));
    return pair;
}

QByteArray newUpdateKeySeed()
{
    if (!sodiumReady())
        return {};
    QByteArray seed(crypto_sign_SEEDBYTES, '\0');
    // The seed must come from libsodium's random source, which is why sodiumReady() is checked
    // first.
    randombytes_buf(seed.data(), static_cast<size_t>(seed.size()));
    return seed;
}

QByteArray signUpdateFile(const QString &name, const QByteArray &content, const QByteArray &secretKey)
{
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES || !sodiumReady())
        return {};
    const QByteArray message = updateSignedMessage(name, content);
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length output is left null because a detached signature always has crypto_sign_BYTES
    // bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(message),
                         static_cast<unsigned long long>(message.size()), bytes(secretKey));
    return signature;
}
