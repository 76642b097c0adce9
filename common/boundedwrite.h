// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSslSocket>

// The most bytes a peer that does not read may make us hold for it. A peer that never reads would
// otherwise grow the program by whatever the user or a device keeps sending to it.
constexpr qint64 kMaxUnsentBytes = 64 * 1024 * 1024;

// Bytes written to the device that have not left yet. Over TLS they wait first to be encrypted,
// then encrypted for the system to take.
inline qint64 unsentBytes(const QIODevice *device)
{
    const auto *tls = qobject_cast<const QSslSocket *>(device);
    return device->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
}

// Queues the bytes on the device unless its unsent bytes would then pass the bound; false only when
// refused for the bound (nothing queued). A device that cannot take them at all fails as its write does.
inline bool writeWithinBound(QIODevice *device, const QByteArray &bytes, qint64 bound = kMaxUnsentBytes)
{
    if (unsentBytes(device) + bytes.size() > bound)
        return false;
    device->write(bytes);
    return true;
}
