// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <csignal>
#include <sodium.h>

// A key pair made for this run (no secret key lives in the sources) and detached signatures with it.
struct TestKey
{
    QByteArray publicKey;
    QByteArray secretKey; // libsodium's form: the 32-byte seed, then the public key

    TestKey()
        : publicKey(crypto_sign_PUBLICKEYBYTES, '\0')
        , secretKey(crypto_sign_SECRETKEYBYTES, '\0')
    {
        if (sodium_init() < 0)
            qFatal("libsodium cannot start");
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
    }

    // A signature of exactly these bytes.
    QByteArray signBytes(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }

    // What the publisher signs for a file: its name under the base URL, a zero byte, its content.
    QByteArray sign(const QString &name, const QByteArray &content) const
    {
        return signBytes(name.toUtf8() + QByteArray(1, '\0') + content);
    }

    // The secret key as the signing tool reads it: the seed in hex on one line.
    void writeKeyFile(const QString &path) const;
};

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void TestKey::writeKeyFile(const QString &path) const
{
    writeFile(path, secretKey.left(crypto_sign_SEEDBYTES).toHex() + "\n");
}

// Runs the signing tool built with the project; its standard output, or a null array when it failed.
inline QByteArray runSignTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral(PELMORA_SIGN_TOOL), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QByteArray();
    const QByteArray out = tool.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// The permission bits of owner, group and others (QFile adds the bits of the user running us).
const QFile::Permissions ownerGroupOther(0x7077);

// The names in a directory, sorted.
inline QStringList listDir(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Python's http.server over a directory, on a free port of 127.0.0.1, in its own process
// (httpserver.py beside this file).
class TestHttpServer
{
public:
    explicit TestHttpServer(const QString &directory, double delaySeconds = 0)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral(UPDATE_TEST_SERVER), directory, QString::number(delaySeconds)});
        while (!m_process.canReadLine() && m_process.waitForReadyRead(10000)) {
        }
        if (m_process.canReadLine()) {
            const QList<QByteArray> portAndPid = m_process.readLine().simplified().split(' ');
            m_port = static_cast<quint16>(portAndPid.value(0).toUInt());
            m_pid = static_cast<pid_t>(portAndPid.value(1).toInt());
        }
    }

    ~TestHttpServer()
    {
        // Signals go to the server itself: what we started may be a wrapper that runs Python.
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL); // also ends a frozen server
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool isListening() const { return m_port != 0 && m_pid > 0; }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port)); }

    // From now on connections are accepted by the system but never answered.
    void freeze() { ::kill(m_pid, SIGSTOP); }

    // "BEGIN <path>" and "ANSWER <path>" lines so far.
    QStringList log()
    {
        while (m_process.waitForReadyRead(50)) {
        }
        while (m_process.canReadLine())
            m_log.append(QString::fromUtf8(m_process.readLine().trimmed()));
        return m_log;
    }

    // The paths asked for under a folder ("" for all), in order and relative to that folder.
    QStringList requests(const QString &folder = QString())
    {
        QStringList paths;
        for (const QString &line : linesUnder(folder)) {
            if (line.startsWith(QLatin1String("BEGIN ")))
                paths.append(line.mid(6));
        }
        return paths;
    }

    // Every request under the folder was answered before the next one began.
    bool requestsOneAtATime(const QString &folder = QString())
    {
        const QStringList lines = linesUnder(folder);
        for (int i = 0; i < lines.size(); ++i) {
            const QString expected = (i % 2 ? QLatin1String("ANSWER ") : QLatin1String("BEGIN ")) +
                                     lines.at(i - i % 2).section(QLatin1Char(' '), 1);
            if (lines.at(i) != expected)
                return false;
        }
        return lines.size() % 2 == 0;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
    pid_t m_pid = 0;
    QStringList m_log;

    // The log lines of requests under the folder, with the folder cut from their paths.
    QStringList linesUnder(const QString &folder)
    {
        const QString prefix = folder.isEmpty() ? QString() : QLatin1Char('/') + folder;
        QStringList lines;
        for (const QString &line : log()) {
            const QString word = line.section(QLatin1Char(' '), 0, 0);
            const QString path = line.section(QLatin1Char(' '), 1);
            if (path.startsWith(prefix + QLatin1Char('/')))
                lines.append(word + QLatin1Char(' ') + path.mid(prefix.size()));
        }
        return lines;
    }
};
