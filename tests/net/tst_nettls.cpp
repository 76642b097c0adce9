// SPDX-License-Identifier: GPL-3.0-or-later
// The network pages over TLS, against openssl's own client and server, with certificates made here.
#include "common/boundedwrite.h"
#include "common/hostlineedit.h"
#include "common/mytcpserver.h"
#include "common/receiveview.h"
#include "loopback.h"
#include "messagearea.h"
#include "scripteddialogs.h"
#include "tools/net/nettab.h"
#include "tools/net/tcpclienttab.h"
#include "tools/net/tcpservertab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <cstdio>

namespace {

// An openssl command run to its end; false (with its output) when it failed.
bool openssl(const QStringList &arguments, const QString &directory, QString *output)
{
    QProcess p;
    p.setWorkingDirectory(directory);
    // stderr is merged into stdout, so the text handed back for qWarning includes openssl's error
    // messages, which it prints on stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), arguments);
    // Success needs all three conditions: finishing within 30 s, no crash and exit code 0. A
    // timeout, a crash or a program that never started all count as failure, and the output read
    // so far is still returned.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

// An openssl s_server or s_client; the test talks to it through its standard input and output.
class OpensslPeer
{
public:
    // Starts the process without waiting for it; callers use waitFor to learn when it is ready, as
    // startServer does with the ACCEPT line.
    explicit OpensslPeer(const QStringList &arguments)
    {
        // Merged channels let waitFor match text whichever stream openssl writes it to.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openssl"), arguments);
    }
    ~OpensslPeer()
    {
        // Killed and then reaped for up to 3 s, so a peer never outlives the test row that made
        // it, even when a check failed early.
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    // Waits until the output holds the text; everything it printed so far.
    bool waitFor(const QString &text, int timeoutMs = 10000)
    {
        // qWaitFor keeps the event loop running between polls. Each poll appends newly read output
        // to m_output, so the history builds up across calls and a later waitFor also matches text
        // that arrived earlier. The call returns false when timeoutMs passes without a match.
        return QTest::qWaitFor(
            [&] {
                m_output += QString::fromLocal8Bit(m_process.readAll());
                return m_output.contains(text);
            },
            timeoutMs);
    }
    // The bytes go to the peer's standard input, which s_server and s_client send over the TLS
    // connection.
    void write(const QByteArray &bytes) { m_process.write(bytes); }
    // Holds only what earlier waitFor calls collected; this call reads nothing new from the
    // process.
    QString output() const { return m_output; }

private:
    QProcess m_process;
    QString m_output;
};

// A TLS server of the test whose one client reads 16 KiB and then no more until told.
class SlowTlsServer : public QTcpServer
{
public:
    // Takes the first certificate in the PEM file and reads the key as EC, the kind
    // makeCertificate creates. If the key file cannot be opened, no private key is set.
    SlowTlsServer(const QString &certificate, const QString &key)
    {
        m_config.setLocalCertificate(QSslCertificate::fromPath(certificate).value(0));
        QFile keyFile(key);
        if (keyFile.open(QIODevice::ReadOnly))
            m_config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    }
    // Null until a client connects. Each later connection replaces the socket and destroys the
    // previous one.
    QSslSocket *peer() const { return m_peer.get(); }

protected:
    // Each socket gets the configuration and the 16 KiB read limit before it takes the descriptor
    // and starts the handshake. Once 16 KiB of decrypted data is waiting, it stops reading from
    // the network, and the client's writes back up behind it.
    void incomingConnection(qintptr descriptor) override
    {
        m_peer = std::make_unique<QSslSocket>();
        m_peer->setSslConfiguration(m_config);
        m_peer->setReadBufferSize(16 * 1024);
        m_peer->setSocketDescriptor(descriptor);
        m_peer->startServerEncryption();
    }

private:
    // Starts from the default configuration so the system settings still apply; the constructor
    // adds the certificate and key.
    QSslConfiguration m_config = QSslConfiguration::defaultConfiguration();
    std::unique_ptr<QSslSocket> m_peer;
};

} // namespace

// Each test function gets a fresh NetTab from init and loses it in cleanup. The certificates are
// made once in initTestCase and kept in m_dir for all functions.
class TestNetTls : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientVerifiesAndExchanges_data();
    void clientVerifiesAndExchanges();
    void clientRefusesAServerItCannotVerify_data();
    void clientRefusesAServerItCannotVerify();
    void serverExchangesWithTlsClients();
    void serverRefusesToListenWithFilesItCannotUse_data();
    void serverRefusesToListenWithFilesItCannotUse();
    void tlsPeerThatNeverReadsIsBounded();
    void clientPageTlsPeerThatNeverReadsIsBounded();

private:
    // Builds a path inside the temporary directory; openssl also runs there, so bare names like
    // "ca.pem" and these paths point at the same files.
    QString file(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // With an empty issuer this makes a self-signed root; otherwise it makes a leaf signed by
    // issuer.pem and issuer.key, whose subjectAltName is given.
    bool makeCertificate(const QString &name, const QString &issuer, const QString &subjectAltName);
    QPushButton *clientLink() const;
    // Starts an openssl server with the named certificate on a free port; the port.
    quint16 startServer(std::unique_ptr<OpensslPeer> &server, const QString &certificate);
    void connectClientPage(quint16 port, const QString &host, const QString &caFile);

    // Removed together with everything in it when the test object is destroyed.
    QTemporaryDir m_dir;
    NetTab *m_net = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
};

bool TestNetTls::makeCertificate(const QString &name, const QString &issuer, const QString &subjectAltName)
{
    // EC keys: made at once, where RSA keys take a while.
    const QStringList newKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QString out;
    // Root case: one req -x509 call writes name.key and a self-signed name.pem valid for two days.
    if (issuer.isEmpty()) {
        if (!openssl(QStringList{"req", "-x509"} + newKey +
                         QStringList{"-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj",
                                     "/CN=" + name},
                     m_dir.path(), &out)) {
            qWarning("%s", qPrintable(out));
            return false;
        }
        return true;
    }
    // Truncated on every call because each signed certificate needs its own subjectAltName; the
    // x509 step below reads it within the same call.
    QFile ext(file("ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    ext.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
                  .arg(subjectAltName)
                  .toLatin1());
    ext.close();
    // Two steps: req makes the key and a CSR, and x509 -req signs the CSR with the issuer's
    // certificate and key. The && runs the signing only if the CSR was made, so out holds the
    // output of the step that failed. -CAcreateserial creates the serial file on first use.
    const bool ok =
        openssl(QStringList{"req"} + newKey +
                    QStringList{"-keyout", name + ".key", "-out", name + ".csr", "-subj", "/CN=" + name},
                m_dir.path(), &out) &&
        openssl({"x509", "-req", "-in", name + ".csr", "-CA", issuer + ".pem", "-CAkey", issuer + ".key",
                 "-CAcreateserial", "-out", name + ".pem", "-days", "2", "-extfile", "ext.cnf"},
                m_dir.path(), &out);
    if (!ok)
        qWarning("%s", qPrintable(out));
    return ok;
}

void TestNetTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Roots come first because the leaves below are signed with their files. stranger chains to
    // otherca, which clients here do not trust, and elsewhere is issued only for a name the tests
    // never connect with.
    QVERIFY(makeCertificate("ca", QString(), QString()));
    QVERIFY(makeCertificate("otherca", QString(), QString()));
    QVERIFY(makeCertificate("server", "ca", "IP:127.0.0.1,IP:::1,DNS:localhost"));
    QVERIFY(makeCertificate("stranger", "otherca", "IP:127.0.0.1"));
    QVERIFY(makeCertificate("elsewhere", "ca", "DNS:device.example"));
}

void TestNetTls::init()
{
    // Made before the tab and deleted after it, so it exists for the tab's whole life.
    m_dialogs = new ScriptedDialogs;
    m_net = new NetTab;
    m_net->show();
}

void TestNetTls::cleanup()
{
    delete m_net;
    delete m_dialogs;
}

// The connect button of the client page; the tests read its text to tell whether the page is
// connected.
QPushButton *TestNetTls::clientLink() const
{
    return m_net->tcpClientTab()->findChild<QPushButton *>(QStringLiteral("tcp_client_link"));
}

quint16 TestNetTls::startServer(std::unique_ptr<OpensslPeer> &server, const QString &certificate)
{
    const quint16 port = loopback::freeTcpPort();
    server = std::make_unique<OpensslPeer>(
        QStringList{"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port), "-cert",
                    file(qPrintable(certificate + ".pem")), "-key", file(qPrintable(certificate + ".key"))});
    return server->waitFor(QStringLiteral("ACCEPT")) ? port : 0;
}

// Only starts the connection and does not wait. An empty caFile leaves the client with the system
// CAs alone.
void TestNetTls::connectClientPage(quint16 port, const QString &host, const QString &caFile)
{
    QWidget *page = m_net->tcpClientTab();
    page->findChild<QCheckBox *>(QStringLiteral("tcpClient_tlsCheck"))->setChecked(true);
    page->findChild<QLineEdit *>(QStringLiteral("tcpClient_caFile"))->setText(caFile);
    page->findChild<HostLineEdit *>(QStringLiteral("tcp_ip_c"))->setText(host);
    page->findChild<QSpinBox *>(QStringLiteral("tcp_port_c"))->setValue(port);
    QTest::mouseClick(clientLink(), Qt::LeftButton);
}

void TestNetTls::clientVerifiesAndExchanges_data()
{
    QTest::addColumn<QString>("host");
    // The two rows check the IP and the DNS entries of the server certificate's subjectAltName.
    QTest::newRow("by address") << "127.0.0.1";
    QTest::newRow("by name") << "localhost";
}

void TestNetTls::clientVerifiesAndExchanges()
{
    QFETCH(QString, host);
    std::unique_ptr<OpensslPeer> server;
    const quint16 port = startServer(server, "server");
    QVERIFY2(port, qPrintable(server->output()));
    auto *log = m_net->tcpClientTab()->findChild<QTextEdit *>(QStringLiteral("txtDataClient"));
    connectClientPage(port, host, file("ca.pem"));
    // The button changes its text only once the connection is up, including the handshake.
    QTRY_COMPARE_WITH_TIMEOUT(clientLink()->text(), QStringLiteral("断开"), 10000);
    // The log must hold the success line and nothing else, so no certificate warning was shown.
    QCOMPARE(paragraphs(log), QStringList{QStringLiteral("连接服务器成功")});
    QVERIFY(m_net->tcpClientTab()->socket()->isEncrypted());

    server->write("from the server\n");
    // The received data becomes the second paragraph. Its first line is a header, so section(…, 1)
    // keeps what follows it and trimmed drops the "\n" that was sent.
    QTRY_COMPARE(paragraphs(log).size(), 2);
    QCOMPARE(paragraphs(log).last().section(QLatin1Char('\n'), 1).trimmed(),
             QStringLiteral("from the server"));

    m_net->tcpClientTab()
        ->findChild<QPlainTextEdit *>(QStringLiteral("tcp_client_textEdit"))
        ->setPlainText("ping");
    QTest::mouseClick(m_net->tcpClientTab()->findChild<QPushButton *>(QStringLiteral("tcp_client_send")),
                      Qt::LeftButton);
    // s_server prints what it receives on stdout, where waitFor finds it.
    QVERIFY2(server->waitFor(QStringLiteral("ping")), qPrintable(server->output()));
}

void TestNetTls::clientRefusesAServerItCannotVerify_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QList<int>>("reasons"); // QSslError kinds that must be among those shown

    // stranger is not issued by ca, so its chain cannot be built; elsewhere is issued by ca but
    // not for 127.0.0.1.
    QTest::newRow("issued by a CA not trusted")
        << "stranger"
        << "ca.pem" << QList<int>{QSslError::UnableToGetLocalIssuerCertificate};
    QTest::newRow("issued for another name") << "elsewhere"
                                             << "ca.pem" << QList<int>{QSslError::HostNameMismatch};
    // With no CA file the system store is used, which does not contain the CA made here.
    QTest::newRow("no CA file: only the system's")
        << "server"
        << "" << QList<int>{QSslError::UnableToGetLocalIssuerCertificate};
    QTest::newRow("a CA and a name both wrong")
        << "elsewhere"
        << "otherca.pem"
        << QList<int>{QSslError::UnableToGetLocalIssuerCertificate, QSslError::HostNameMismatch};
}

void TestNetTls::clientRefusesAServerItCannotVerify()
{
    QFETCH(QString, certificate);
    QFETCH(QString, caFile);
    QFETCH(QList<int>, reasons);

    std::unique_ptr<OpensslPeer> server;
    const quint16 port = startServer(server, certificate);
    QVERIFY2(port, qPrintable(server->output()));
    QList<QSslError> seen;
    // Connected before the click so that every error of this handshake lands in seen.
    connect(m_net->tcpClientTab()->socket(), QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors),
            this, [&](const QList<QSslError> &errors) { seen += errors; });
    auto *log = m_net->tcpClientTab()->findChild<QTextEdit *>(QStringLiteral("txtDataClient"));
    connectClientPage(port, "127.0.0.1", caFile.isEmpty() ? QString() : file(qPrintable(caFile)));

    // Waits for exactly one refusal line, which means the page gave up on the connection.
    QTRY_VERIFY_WITH_TIMEOUT(paragraphs(log).filter(QStringLiteral("连接服务器失败,原因:")).size() == 1,
                             10000);
    QVERIFY(!seen.isEmpty());
    QList<int> kinds;
    for (const QSslError &e : seen)
        kinds << int(e.error());
    // Every listed kind must appear; any further errors the socket reports are allowed.
    for (int reason : reasons)
        QVERIFY2(kinds.contains(reason), qPrintable(QString::number(reason)));
    // Every reason, each in a line of its own, before the refusal.
    const QStringList shown = paragraphs(log);
    QStringList expected;
    // The page must show one line per error, in signal order, with the refusal right after. For
    // example, two errors give reason lines at 0 and 1 and the refusal at 2.
    for (const QSslError &e : seen)
        expected << QStringLiteral("证书验证失败:") + e.errorString();
    QCOMPARE(shown.mid(0, expected.size()), expected);
    QVERIFY(shown.at(expected.size()).startsWith(QStringLiteral("连接服务器失败,原因:")));
    // Back to the unconnected text, and no encrypted session remains.
    QCOMPARE(clientLink()->text(), QStringLiteral("连接"));
    QVERIFY(!m_net->tcpClientTab()->socket()->isEncrypted());
}

void TestNetTls::serverExchangesWithTlsClients()
{
    QWidget *page = m_net->tcpServerTab();
    auto *log = page->findChild<QTextEdit *>(QStringLiteral("txtDataServer"));
    auto *targets = page->findChild<QComboBox *>(QStringLiteral("cboxClient"));
    page->findChild<QCheckBox *>(QStringLiteral("tcpServer_tlsCheck"))->setChecked(true);
    page->findChild<QLineEdit *>(QStringLiteral("tcpServer_certFile"))->setText(file("server.pem"));
    page->findChild<QLineEdit *>(QStringLiteral("tcpServer_keyFile"))->setText(file("server.key"));
    const quint16 port = loopback::freeTcpPort();
    page->findChild<QSpinBox *>(QStringLiteral("tcp_port_s"))->setValue(port);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("tcp_server_link")), Qt::LeftButton);
    // Listening starts within the click, so the line is checked without waiting.
    QCOMPARE(paragraphs(log).last(), QStringLiteral("监听成功（TLS）"));

    // -verify_return_error makes s_client abort on any certificate failure, and -verify_ip checks
    // the IP entry, so a connection here proves the page served the right certificate.
    OpensslPeer client({"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(port), "-CAfile",
                        file("ca.pem"), "-verify_return_error", "-verify_ip", "127.0.0.1", "-quiet"});
    // The count reaches 2 once the TLS client is added; index 1 below selects that client.
    QTRY_COMPARE_WITH_TIMEOUT(targets->count(), 2, 10000);
    client.write("hello over tls\n");
    QTRY_VERIFY(paragraphs(log).last().contains(QStringLiteral("hello over tls")));

    targets->setCurrentIndex(1);
    page->findChild<QPlainTextEdit *>(QStringLiteral("tcp_server_textEdit"))->setPlainText("to the client");
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("tcp_server_send")), Qt::LeftButton);
    QVERIFY2(client.waitFor(QStringLiteral("to the client")), qPrintable(client.output()));

    // A client that does not speak TLS never becomes a client; the page says why.
    const int before = paragraphs(log).size();
    std::unique_ptr<QTcpSocket> plain = loopback::connectTo(port);
    QVERIFY(plain);
    // Kept so the handshake-failure line can be matched against this socket's address.
    const quint16 plainPort = plain->localPort();
    // Plain-text bytes instead of a ClientHello, so the server's handshake fails.
    plain->write("GET / HTTP/1.0\r\n\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(paragraphs(log).size() > before, 5000);
    QVERIFY2(paragraphs(log).last().startsWith(QStringLiteral("TLS握手失败:[127.0.0.1:%1]").arg(plainPort)),
             qPrintable(paragraphs(log).last()));
    // The server closes the plain socket, and the client list stays as it was.
    QTRY_COMPARE(plain->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(targets->count(), 2);

    // Stopping also drops a connection that has not finished its handshake, at once.
    std::unique_ptr<QTcpSocket> silent = loopback::connectTo(port);
    QVERIFY(silent);
    // After 100 ms the silent socket is still not listed, so it is in the middle of a handshake
    // when listening stops.
    QTest::qWait(100);
    QCOMPARE(targets->count(), 2);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("tcp_server_link")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(silent->state(), QAbstractSocket::UnconnectedState, 3000);
    // Stopping drops both sockets, leaving only the first combo entry.
    QCOMPARE(targets->count(), 1);
    QCOMPARE(paragraphs(log).last(), QStringLiteral("停止监听成功"));
}

void TestNetTls::serverRefusesToListenWithFilesItCannotUse_data()
{
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");

    // The key belongs to stranger, whose certificate chains to otherca.
    QTest::newRow("key of another certificate") << "server.pem"
                                                << "stranger.key"
                                                << "私钥与证书不匹配";
    // %1 stands for the path of the file the message is about.
    QTest::newRow("certificate missing") << "missing.pem"
                                         << "server.key"
                                         << "无法读取证书文件 %1";
    QTest::newRow("key is no key") << "server.pem"
                                   << "server.pem"
                                   << "私钥文件 %1 中没有未加密的PEM格式私钥";
    QTest::newRow("certificate is no certificate") << "server.key"
                                                   << "server.key"
                                                   << "证书文件 %1 中没有PEM格式的证书";
    QTest::newRow("no certificate given") << ""
                                          << "server.key"
                                          << "未指定证书文件";
}

void TestNetTls::serverRefusesToListenWithFilesItCannotUse()
{
    QFETCH(QString, certificate);
    QFETCH(QString, key);
    QFETCH(QString, reason);

    QWidget *page = m_net->tcpServerTab();
    auto *log = page->findChild<QTextEdit *>(QStringLiteral("txtDataServer"));
    // An empty name gives an empty path, which exercises the no-certificate row; the key always
    // gets a path.
    const QString certPath = certificate.isEmpty() ? QString() : file(qPrintable(certificate));
    const QString keyPath = file(qPrintable(key));
    page->findChild<QCheckBox *>(QStringLiteral("tcpServer_tlsCheck"))->setChecked(true);
    page->findChild<QLineEdit *>(QStringLiteral("tcpServer_certFile"))->setText(certPath);
    page->findChild<QLineEdit *>(QStringLiteral("tcpServer_keyFile"))->setText(keyPath);
    const quint16 port = loopback::freeTcpPort();
    page->findChild<QSpinBox *>(QStringLiteral("tcp_port_s"))->setValue(port);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("tcp_server_link")), Qt::LeftButton);

    const QString line = paragraphs(log).last();
    // Reasons that start like the key message get the key path, the others the certificate path.
    // For example, the "key is no key" row fills in the path of server.pem, because that is the
    // key field there.
    const QString expected = reason.contains(QLatin1String("%1"))
                                 ? reason.arg(reason.startsWith(QStringLiteral("私钥")) ? keyPath : certPath)
                                 : reason;
    // startsWith allows the page to add detail after the expected reason.
    QVERIFY2(line.startsWith(QStringLiteral("监听失败,原因:") + expected), qPrintable(line));
    QCOMPARE(page->findChild<QPushButton *>(QStringLiteral("tcp_server_link"))->text(),
             QStringLiteral("监听"));
    QVERIFY(!m_net->tcpServerTab()->server()->isListening());
    // connectTo yields null because nothing listens on the port.
    QVERIFY(!loopback::connectTo(port));
}

// The bound on what a peer that does not read makes the program hold counts the bytes that wait
// to be encrypted and the encrypted ones the system has not taken.
void TestNetTls::tlsPeerThatNeverReadsIsBounded()
{
    QWidget *page = m_net->tcpServerTab();
    page->findChild<QCheckBox *>(QStringLiteral("tcpServer_tlsCheck"))->setChecked(true);
    page->findChild<QLineEdit *>(QStringLiteral("tcpServer_certFile"))->setText(file("server.pem"));
    page->findChild<QLineEdit *>(QStringLiteral("tcpServer_keyFile"))->setText(file("server.key"));
    const quint16 port = loopback::freeTcpPort();
    page->findChild<QSpinBox *>(QStringLiteral("tcp_port_s"))->setValue(port);
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("tcp_server_link")), Qt::LeftButton);
    myTcpServer *server = m_net->tcpServerTab()->server();
    // The bound is set after listening starts and before the client connects, so it covers this
    // client from its first byte.
    const qint64 bound = 4 * 1024 * 1024;
    server->SetMaxPendingBytes(bound);

    QSslSocket peer;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(file("ca.pem")));
    peer.setSslConfiguration(trust);
    // A 16 KiB read buffer makes the peer stop reading, so sent data piles up on the server's
    // side.
    peer.setReadBufferSize(16 * 1024);
    peer.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QTRY_COMPARE_WITH_TIMEOUT(server->clientCount(), 1, 10000);
    const int id = server->clientIDs().first();

    // Up to 200 chunks of 256 KiB is 50 MiB, far past the 4 MiB bound, so the loop must reach a
    // refusal.
    const QByteArray chunk(256 * 1024, 'x');
    qint64 accepted = 0;
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        if (server->SendData(id, chunk))
            accepted += chunk.size();
        else
            refused = true;
        // The wait lets the event loop encrypt and write, so PendingBytes changes between sends.
        QTest::qWait(5);
        QVERIFY(server->PendingBytes(id) <= bound);
    }
    QVERIFY2(refused, "a TLS peer that never reads was sent to without bound");
    // The refusal may come at most one chunk early: 4194304 − 262144 = 3932160 bytes at least.
    QVERIFY(accepted >= bound - chunk.size());

    // A read buffer size of 0 means no limit, so the peer now takes everything.
    peer.setReadBufferSize(0);
    qint64 drained = 0;
    // The comma expression adds each poll's read to drained and then compares. The refused chunk
    // was never queued, so exactly accepted bytes arrive.
    QTRY_VERIFY_WITH_TIMEOUT((drained += peer.readAll().size(), drained == accepted), 20000);
    QCOMPARE(server->PendingBytes(id), 0);
}

// The same on the TCP client page, through what the user types: 4 MiB a click until the 64 MiB bound
// refuses one, counted with what waits for encryption; all of it arrives once the server reads.
void TestNetTls::clientPageTlsPeerThatNeverReadsIsBounded()
{
    SlowTlsServer server(file("server.pem"), file("server.key"));
    // Port 0 lets the system pick a free port, which serverPort reports.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    connectClientPage(server.serverPort(), QStringLiteral("127.0.0.1"), file("ca.pem"));
    // Waits for both ends, since the server side finishes its handshake separately.
    QTRY_VERIFY_WITH_TIMEOUT(server.peer() && server.peer()->isEncrypted(), 10000);
    QSslSocket *ours = m_net->tcpClientTab()->socket();
    QTRY_VERIFY(ours->isEncrypted());

    QWidget *page = m_net->tcpClientTab();
    auto *area = page->findChild<QPlainTextEdit *>(QStringLiteral("tcp_client_textEdit"));
    auto *log = page->findChild<QTextEdit *>(QStringLiteral("txtDataClient"));
    // 65536 lines of 63 letters and a line break, CR LF on the wire.
    const QString typed = QString(QString(63, QLatin1Char('x')) + QLatin1Char('\n')).repeated(65536);
    // 65536 lines × 65 bytes = 4259840 bytes a click, once each line break goes out as CR LF.
    const qint64 perClick = 65536 * 65;
    qint64 accepted = 0;
    bool refused = false;
    for (int click = 0; click < 64 && !refused; ++click) {
        area->setPlainText(typed);
        // The log is cleared before each click, so paragraph 0 is this click's own result.
        log->clear();
        QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("tcp_client_send")), Qt::LeftButton);
        QTest::qWait(20);
        refused = paragraphs(log).value(0).startsWith(QStringLiteral("未发送"));
        if (!refused)
            accepted += perClick;
        // Checked after every click, whether it was refused or not. 64 clicks come to about 260
        // MiB, well past the 64 MiB bound, so the loop must see a refusal.
        QVERIFY(unsentBytes(ours) <= kMaxUnsentBytes);
    }
    QVERIFY2(refused, "a TLS server that never reads was sent to without bound");
    // The refusal came within one click of the bound.
    QVERIFY(accepted >= kMaxUnsentBytes - perClick);

    // The server now reads without limit, so everything accepted drains, and the page's unsent
    // count must fall to zero.
    server.peer()->setReadBufferSize(0);
    qint64 drained = 0;
    QTRY_VERIFY_WITH_TIMEOUT((drained += server.peer()->readAll().size(), drained == accepted), 30000);
    QCOMPARE(unsentBytes(ours), 0);
}

int main(int argc, char **argv)
{
    // Widget pages need a QApplication rather than a core application.
    QApplication app(argc, argv);
    // Every test here depends on the openssl program, so without it the run exits with 77 and the
    // SKIP line and runs no test.
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        std::fprintf(stderr, "SKIP: openssl is not installed (scripts/deps.sh installs it)\n");
        return 77;
    }
    TestNetTls test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nettls.moc"
