#pragma once

#include <QByteArray>

// Every file the update fetches, its configuration included, comes with a detached Ed25519 signature
// ("<name>.sig", the 64 signature bytes, raw). Nothing unsigned is ever installed.

// The 32 bytes of a public key written as 64 hexadecimal digits; empty for anything else.
QByteArray updatePublicKeyFromHex(const QByteArray &hex);

// True when signature is a valid detached Ed25519 signature of data made with the secret key that
// belongs to publicKey (32 bytes).
bool isSignedBy(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);
