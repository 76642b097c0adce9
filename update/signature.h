// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Every file the update fetches, its configuration included, comes with a detached Ed25519 signature
// ("<name>.sig", the 64 signature bytes, raw). Nothing unsigned is ever installed.
//
// A signature covers the file's name as the program asks for it (its path under the base URL, "/"
// between folders, UTF-8), a zero byte, then the content. Signing the content alone would let any
// signed file stand in for any other: the readme for the program, say.

// The bytes a signature covers.
QByteArray updateSignedMessage(const QString &name, const QByteArray &content);

// The 32 bytes of a public key written as 64 hexadecimal digits; empty for anything else.
QByteArray updatePublicKeyFromHex(const QByteArray &hex);

// True when signature is a valid detached Ed25519 signature of the file name with this content,
// made with the secret key that belongs to publicKey (32 bytes).
bool isSignedBy(const QString &name, const QByteArray &content, const QByteArray &signature,
                const QByteArray &publicKey);

// The publisher's side. A secret key is kept as its 32-byte seed; keyPairFromSeed() gives the public
// key (32 bytes) and the secret key libsodium signs with (64 bytes), both empty for a seed of
// another size.
struct UpdateKeyPair
{
    QByteArray publicKey;
    QByteArray secretKey;
};
UpdateKeyPair updateKeyPairFromSeed(const QByteArray &seed);
// A new random seed; empty when libsodium cannot start.
QByteArray newUpdateKeySeed();
// The signature of the file name with this content; empty when the secret key has the wrong size.
QByteArray signUpdateFile(const QString &name, const QByteArray &content, const QByteArray &secretKey);
