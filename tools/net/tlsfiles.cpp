// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/net/tlsfiles.h"

#include <QFile>
#include <QSslKey>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {

// Whether the private key is the one the certificate was issued for. Qt checks this only when the
// first client shakes hands; a server must refuse to listen with a pair that can never work.
bool keyFitsCertificate(const QByteArray &certificatePem, const QByteArray &keyPem)
{
    // BIO_new_mem_buf gives read-only BIOs over the caller's byte arrays, which outlive them here;
    // each unique_ptr frees its object on every return path, including when an earlier read has
    // failed.
    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
        BIO_new_mem_buf(certificatePem.constData(), int(certificatePem.size())), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new_mem_buf(keyPem.constData(), int(keyPem.size())),
                                                     BIO_free);
    // Only the first certificate in the PEM is read: it is the one the key must belong to, and any
    // further certificates are not checked against the key.
    std::unique_ptr<X509, decltype(&X509_free)> cert(
        PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr), X509_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
    // A certificate or key that did not parse counts as not fitting; X509_check_private_key
    // returns 1 only for a matching pair.
    return cert && key && X509_check_private_key(cert.get(), key.get()) == 1;
}

QSslKey privateKey(const QByteArray &pem)
{
    // QSslKey must be told the algorithm up front, so each is tried in turn and the first that
    // parses is kept; a key that parses under none of them gives the null key.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        const QSslKey key(pem, algorithm, QSsl::Pem, QSsl::PrivateKey);
        if (!key.isNull())
            return key;
    }
    return QSslKey();
}

} // namespace

QByteArray TlsFiles::read(const QString &path, const QString &what, QString *error)
{
    // A path of only whitespace counts as not given. The file is opened by its trimmed path, while
    // the error message shows the path as typed.
    if (path.trimmed().isEmpty()) {
        *error = tr("未指定%1").arg(what);
        return QByteArray();
    }
    QFile file(path.trimmed());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = tr("无法读取%1 %2：%3").arg(what, path, file.errorString());
        return QByteArray();
    }
    // An empty or unreadable-after-open file yields an empty array with no error set; server()
    // then reports that no certificate or key was found.
    return file.readAll();
}

TlsFiles::Server TlsFiles::server(const QString &certificatePath, const QString &keyPath)
{
    Server out;
    // Each step writes its reason into out.error and returns at the first failure, leaving
    // configuration default-constructed; callers tell failure by a non-empty error.
    const QByteArray certPem = read(certificatePath, tr("证书文件"), &out.error);
    if (!out.error.isEmpty())
        return out;
    const QByteArray keyPem = read(keyPath, tr("私钥文件"), &out.error);
    if (!out.error.isEmpty())
        return out;
    // fromData returns every certificate in the file in order; the whole list becomes the local
    // chain, its first entry being the server's own.
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certPem, QSsl::Pem);
    if (chain.isEmpty()) {
        out.error = tr("证书文件 %1 中没有PEM格式的证书").arg(certificatePath);
        return out;
    }
    const QSslKey key = privateKey(keyPem);
    if (key.isNull()) {
        out.error = tr("私钥文件 %1 中没有未加密的PEM格式私钥").arg(keyPath);
        return out;
    }
    // The same PEM bytes are parsed a second time by OpenSSL for the pair check, after Qt has
    // accepted both on their own.
    if (!keyFitsCertificate(certPem, keyPem)) {
        out.error = tr("私钥与证书不匹配");
        return out;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    // Clients are not asked for certificates of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    out.configuration = configuration;
    return out;
}

TlsFiles::Client TlsFiles::client(const QString &caPath)
{
    Client out;
    // The file's authorities are added to the system's, never in place of them, so peers with
    // public certificates still verify.
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    if (!caPath.trimmed().isEmpty()) {
        const QByteArray pem = read(caPath, tr("CA证书文件"), &out.error);
        if (!out.error.isEmpty())
            return out;
        const QList<QSslCertificate> own = QSslCertificate::fromData(pem, QSsl::Pem);
        if (own.isEmpty()) {
            out.error = tr("CA证书文件 %1 中没有PEM格式的证书").arg(caPath);
            return out;
        }
        authorities += own;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(authorities);
    // With VerifyPeer the handshake fails unless the peer's chain leads to one of these
    // authorities.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    out.configuration = configuration;
    return out;
}
