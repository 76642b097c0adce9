// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// The PEM files the network pages speak TLS with, read and checked before any connection is made.
class TlsFiles
{
    Q_DECLARE_TR_FUNCTIONS(TlsFiles)

public:
    struct Server
    {
        QSslConfiguration configuration; // null when the files cannot be used
        QString error;                   // why not, for the user
    };
    // A server's certificate (the first in the file; the rest are sent along as its chain) and its
    // private key, which must belong to that certificate.
    static Server server(const QString &certificatePath, const QString &keyPath);

    struct Client
    {
        QSslConfiguration configuration;
        QString error;
    };
    // Peers are verified against the system's certificate authorities plus those of the file, when
    // a path is given.
    static Client client(const QString &caPath);

private:
    static QByteArray read(const QString &path, const QString &what, QString *error);
};
