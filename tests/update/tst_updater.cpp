// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"
#include "scripteddialogs.h"
#include "update/download.h"
#include "update/updater.h"
#include "update/updatescript.h"
#include "updatefixture.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

// The downloader and the update against a real HTTP server process on 127.0.0.1, and the script
// runner started after "exit" as the program starts it.

namespace {
// Each value picks one step in serve's second loop; Signed leaves the signing tool's output as it
// is.
enum Signing { Signed, Unsigned, OtherKey, Truncated, Redirect, SignedAs };

// A file on the server and how it is signed. Signed: by the publisher's tool over the folder.
// Truncated: the server holds only its first half, the signature is that of the whole. Redirect:
// the name is a folder, which http.server answers with 301, and the signature is that of the empty
// redirection body. SignedAs: the signature is that of the same content under the name signedAs.
struct Served
{
    // Q_DECLARE_METATYPE and QFETCH of a QList<Served> need a default-constructible, copyable
    // type.
    Served() = default;
    Served(const QString &name, const QByteArray &body, Signing signing = Signed,
           const QString &signedAs = {})
        : name(name)
        , body(body)
        , signing(signing)
        , signedAs(signedAs)
    {
    }

    QString name;
    QByteArray body;
    Signing signing = Signed;
    // Read only when signing is SignedAs; it is the name the signature is made under, while the
    // body stays this file's own.
    QString signedAs;
};

// One key per test process, held in a function-local static, so every signature made by serve and
// every publicKey handed to an Updater come from the same key.
const TestKey &testKey()
{
    static const TestKey key;
    return key;
}

// Puts the files in www and signs them with the tool as a publisher would, then spoils what the
// row asks for.
void serve(const QString &www, const QList<Served> &files)
{
    // Bodies go in place before the tool signs, so each signature covers the full, intended
    // content; a Redirect entry becomes an empty folder instead of a file.
    for (const Served &file : files) {
        if (file.signing == Redirect)
            QDir().mkpath(QDir(www).filePath(file.name));
        else
            writeFile(QDir(www).filePath(file.name), file.body);
    }
    // Written once per process into a static QTemporaryDir that lives until exit, so each later
    // call to serve reuses the same key file.
    static const QString keyFile = [] {
        static QTemporaryDir keys;
        const QString path = keys.filePath(QStringLiteral("update.key"));
        testKey().writeKeyFile(path);
        return path;
    }();
    // The tool signs the whole folder; a null result aborts the process, since every row that
    // follows would otherwise be checking unsigned files.
    if (runSignTool({QStringLiteral("sign"), keyFile, www}).isNull())
        qFatal("the signing tool failed on %s", qPrintable(www));
    // Spoiling happens after signing, so each altered file keeps the signature of the intact one
    // and only the alteration can explain a refusal.
    for (const Served &file : files) {
        const QString path = QDir(www).filePath(file.name);
        switch (file.signing) {
        case Signed:
            break;
        case Unsigned:
            QFile::remove(path + QLatin1String(".sig"));
            break;
        case OtherKey:
            // A temporary TestKey, not the shared testKey(), signs name and body here.
            writeFile(path + QLatin1String(".sig"), TestKey().sign(file.name, file.body));
            break;
        case Truncated:
            // For the 500-byte body of the refusal rows, the server then holds 250 bytes, while
            // the .sig still covers all 500.
            writeFile(path, file.body.left(file.body.size() / 2));
            break;
        case Redirect:
            // The signature over an empty body under the folder's name replaces the tool's output,
            // so only the 301 answer itself is left to refuse.
            writeFile(path + QLatin1String(".sig"), testKey().sign(file.name, QByteArray()));
            break;
        case SignedAs:
            // Same body, other name: refusing this file shows that the signature binds the name as
            // well as the content.
            writeFile(path + QLatin1String(".sig"), testKey().sign(file.signedAs, file.body));
            break;
        }
    }
}

// The scripts are written in GB18030; the comparisons in collectsTheScript read them back with the
// same codec.
QString decode(const QByteArray &bytes)
{
    return QTextCodec::codecForName("GB18030")->toUnicode(bytes);
}

// Lower-case hex MD5 of the Latin-1 bytes of text; collectsTheScript and
// startRemovesLeftoverDownloads use it to predict script file names.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// Owner read, write and execute, group read and execute, nothing for others;
// runnerInstallsAfterExit checks that the installed program keeps exactly these.
const QFile::Permissions programPermissions =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;

// A working directory and a program file under one temporary folder, and the files of the server in
// a folder of their own under www.
struct UpdateRun
{
    // Owns the working directory and the program file, and removes both when the run goes out of
    // scope.
    QTemporaryDir root;
    // Unique per run in this process, e.g. "run3", so many rows share one server root and its
    // request log can be filtered by folder.
    QString folder;
    QString www;
    // Members are initialised in declaration order, so root exists before this default initialiser
    // asks it for a path.
    QString work = root.filePath(QStringLiteral("work"));

    UpdateRun(const QString &wwwRoot, const QList<Served> &served, const QStringList &local,
              const QString &program)
    {
        // Counts across all UpdateRun objects in the process, which keeps folders from two rows
        // apart on the shared server.
        static int runs = 0;
        folder = QStringLiteral("run%1").arg(++runs);
        www = QDir(wwwRoot).filePath(folder);
        QDir().mkpath(www);
        QDir().mkpath(work);
        serve(www, served);
        // Each local file holds "local " plus its name, e.g. "local old.txt", so a later check can
        // tell whether it was replaced.
        for (const QString &name : local)
            writeFile(QDir(work).filePath(name), "local " + name.toUtf8());
        // The program may live outside work, e.g. "bin/Pelmora", so its parent folder is created
        // first.
        QDir().mkpath(QFileInfo(root.filePath(program)).path());
        writeFile(root.filePath(program), "old program");
        QFile::setPermissions(root.filePath(program), programPermissions);
    }

    UpdateSettings settings(TestHttpServer &server, const QString &program, bool keyed = true) const
    {
        UpdateSettings s;
        // The trailing slash matters: QUrl::resolved replaces the last path segment of a base
        // without one, so "run3" alone would resolve files beside the folder rather than inside
        // it.
        s.baseUrl = server.baseUrl().resolved(QUrl(folder + QLatin1Char('/')));
        // With keyed false the key is empty; the "no key" row expects no request to reach the
        // server at all.
        s.publicKey = keyed ? testKey().publicKey : QByteArray();
        s.workingDirectory = work;
        s.programFile = root.filePath(program);
        s.runnerProgram = QStringLiteral(PELMORA_EXECUTABLE);
        // Two seconds without progress ends a download; the stall and trickle row depends on this
        // value.
        s.progressTimeoutMs = 2000;
        return s;
    }
};
} // namespace

Q_DECLARE_METATYPE(Served)

class TestUpdater : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void downloadsOneAfterAnother();
    void downloadOutcomes_data();
    void downloadOutcomes();
    void downloadGivesUpWithoutProgress_data();
    void downloadGivesUpWithoutProgress();

    void collectsTheScript_data();
    void collectsTheScript();
    void runnerInstallsAfterExit_data();
    void runnerInstallsAfterExit();
    void runnerStaysInsideTheFolder();
    void configurationLength_data();
    void configurationLength();
    void startRemovesLeftoverDownloads();
    void windowPaintsWhileTheServerKeepsQuiet_data();
    void windowPaintsWhileTheServerKeepsQuiet();

private:
    // Root served by the shared server; each UpdateRun adds its own folder under it.
    QTemporaryDir m_www;
    // One server for all but the window's test. Its short pause before each answer makes requests that
    // overlap show in its log.
    std::unique_ptr<TestHttpServer> m_server;
};

void TestUpdater::initTestCase()
{
    // a.txt and b.txt feed downloadsOneAfterAnother; big.bin, 100000 bytes, sits on both sides of
    // the size limits in downloadOutcomes.
    QVERIFY(m_www.isValid());
    writeFile(m_www.filePath(QStringLiteral("a.txt")), "first");
    writeFile(m_www.filePath(QStringLiteral("b.txt")), "second");
    writeFile(m_www.filePath(QStringLiteral("big.bin")), QByteArray(100000, 'x'));
    // Four 20000-byte files whose prefixes name the server behaviour that the rows of
    // downloadGivesUpWithoutProgress expect for them.
    for (const char *prefix : {"stall-", "trickle-", "slow-", "plain-"})
        writeFile(m_www.filePath(QLatin1String(prefix) + QLatin1String("big.bin")), QByteArray(20000, 'y'));
    // An empty folder, which the "301" row fetches by name.
    QVERIFY(QDir(m_www.path()).mkdir(QStringLiteral("folder")));
    // Port 0 is not passed; baseUrl gives the address actually bound, and 0.03 is the pause in
    // seconds before each answer.
    m_server = std::make_unique<TestHttpServer>(m_www.path(), 0.03);
    QVERIFY(m_server->isListening());
}

void TestUpdater::downloadsOneAfterAnother()
{
    TestHttpServer &server = *m_server;
    const auto url = [&](const char *name) { return server.baseUrl().resolved(QUrl(QLatin1String(name))); };

    Download download;
    QStringList events;
    connect(&download, &Download::downfinshed, this, [&] { events << "downfinshed"; });
    connect(&download, &Download::downerror, this, [&] { events << "downerror"; });
    connect(&download, &Download::downresult, this, [&](bool ok) { events << (ok ? "true" : "false"); });
    // Clears the log, starts one get and waits up to 10 s for two signals: downfinshed or
    // downerror, followed by downresult.
    const auto fetch = [&](const char *name) {
        events.clear();
        download.get(url(name));
        return QTest::qWaitFor([&] { return events.size() == 2; }, 10000);
    };

    // Nothing has been asked for yet; after 200 ms the log must still hold the same count, so a
    // fresh Download sends no request.
    const int before = server.requests().size();
    QTest::qWait(200);
    QCOMPARE(server.requests().size(), before); // an empty address starts nothing
    QVERIFY(fetch("a.txt"));
    QCOMPARE(events, QStringList({"downfinshed", "true"}));
    QVERIFY(fetch("b.txt"));
    QVERIFY(download.isFinished());
    // Two successes in a row keep only the later body, and takeData hands it over once: the next
    // call gives an empty array and isFinished turns false.
    QCOMPARE(download.takeData(), QByteArray("second")); // the later success wins
    QCOMPARE(download.takeData(), QByteArray());
    QVERIFY(!download.isFinished());

    // A success followed by a failure: the failed fetch leaves "first" in place, and only takeData
    // clears it, so the second failure yields nothing.
    QVERIFY(fetch("a.txt"));
    QVERIFY(fetch("missing.txt"));
    QCOMPARE(events, QStringList({"downerror", "false"}));
    QCOMPARE(download.takeData(), QByteArray("first")); // a failure leaves the earlier body
    QVERIFY(fetch("missing.txt"));
    QCOMPARE(download.takeData(), QByteArray());
}

void TestUpdater::downloadOutcomes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("file") << "a.txt" << qint64(1000) << true << 200 << QByteArray("first");
    // Failures report status 0 and no body.
    QTest::newRow("404") << "missing.txt" << qint64(1000) << false << 0 << QByteArray();
    // A 301 counts as a success with status 301 and no body, since the server answers the folder
    // name with a redirect.
    QTest::newRow("301 is a success, but a 3xx") << "folder" << qint64(1000) << true << 301 << QByteArray();
    // The limit is inclusive: 100000 bytes against a limit of 1000 fails, against a limit of
    // 100000 passes.
    QTest::newRow("over the size limit") << "big.bin" << qint64(1000) << false << 0 << QByteArray();
    QTest::newRow("at the size limit")
        << "big.bin" << qint64(100000) << true << 200 << QByteArray(100000, 'x');
}

void TestUpdater::downloadOutcomes()
{
    QFETCH(QString, name);
    QFETCH(qint64, sizeLimit);
    TestHttpServer &server = *m_server;

    Download download;
    download.setSizeLimit(sizeLimit);
    QSignalSpy results(&download, &Download::downresult);
    download.get(server.baseUrl().resolved(QUrl(name)));
    QVERIFY(results.wait(10000));
    QCOMPARE(results.size(), 1);
    // The first emission's first argument, the bool carried by downresult.
    QTEST(results.first().first().toBool(), "ok");
    QTEST(download.httpStatus(), "status");
    QTEST(download.takeData(), "body");
}

void TestUpdater::downloadGivesUpWithoutProgress_data()
{
    // Periods of 1 s: a stalled or trickling body fails after the first one, a slow but steady one
    // (2 KiB every 0.25 s, some 2.5 s in all) gets through.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::newRow("stops halfway") << "stall-big.bin" << false;
    QTest::newRow("one byte every 0.2 s") << "trickle-big.bin" << false;
    QTest::newRow("slow but steady") << "slow-big.bin" << true;
    QTest::newRow("at once") << "plain-big.bin" << true;
}

void TestUpdater::downloadGivesUpWithoutProgress()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    Download download;
    // The default is 30 s; the row then lowers it to 1 s so a stall shows well before the 15 s
    // wait runs out.
    QCOMPARE(download.progressTimeout(), 30000);
    download.setProgressTimeout(1000);
    QSignalSpy errors(&download, &Download::downerror);
    QSignalSpy results(&download, &Download::downresult);
    QElapsedTimer clock;
    clock.start();
    download.get(m_server->baseUrl().resolved(QUrl(name)));
    QVERIFY(results.wait(15000));
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(results.size(), 1);
    QTEST(results.first().first().toBool(), "ok");
    QCOMPARE(errors.size(), ok ? 0 : 1);
    if (ok) {
        QCOMPARE(download.takeData().size(), 20000);
    } else {
        QCOMPARE(download.takeData(), QByteArray());
        // A refusal must come after about one period, at 900 ms or more, and long before the
        // default would have ended it, under 8 s.
        QVERIFY2(elapsed >= 900 && elapsed < 8000, qPrintable(QString::number(elapsed)));
    }
}

void TestUpdater::collectsTheScript_data()
{
    QTest::addColumn<QList<Served>>("served");
    QTest::addColumn<QStringList>("local"); // files in the working directory
    QTest::addColumn<QString>("program");   // the running program, from the temporary root
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<QStringList>("requests");
    // What the script is to do: "del NAME", or "copy TARGET SERVERNAME" with the server file's body.
    QTest::addColumn<QStringList>("commands");

    // Every configuration is named updata.cfg and signed unless a row says otherwise.
    const auto cfg = [](const QByteArray &text, Signing signing = Signed) {
        return Served{QStringLiteral("updata.cfg"), text, signing};
    };
    const Served mainExe{QStringLiteral("main.exe"), "new program"};
    const Served readme{QStringLiteral("readme.txt"), "new readme"};
    // Expected request paths in order: each file, then its .sig.
    const QStringList cfgOnly{"/updata.cfg", "/updata.cfg.sig"};
    const QStringList withMain = cfgOnly + QStringList{"/main.exe", "/main.exe.sig"};
    const QStringList withReadme = cfgOnly + QStringList{"/readme.txt", "/readme.txt.sig"};
    const QString inside = QStringLiteral("work/Pelmora.exe");

    // "0,old.txt,3" deletes a local file, and "112,main.exe,2" replaces the running program; the
    // target is Pelmora.exe because the program sits in work.
    QTest::newRow("the example") << QList<Served>{cfg("0,old.txt,3\r\n112,main.exe,2"), mainExe}
                                 << QStringList{"old.txt"} << inside << true << withMain
                                 << QStringList{"del old.txt", "copy Pelmora.exe main.exe"};
    // The same kind-2 line with 111 instead of 112 fetches nothing beyond the configuration and
    // writes no script.
    QTest::newRow("same version") << QList<Served>{cfg("111,main.exe,2"), mainExe} << QStringList() << inside
                                  << true << cfgOnly << QStringList();
    // The target is written relative to work, so a program in bin becomes ../bin/Pelmora.
    QTest::newRow("program outside the working directory")
        << QList<Served>{cfg("112,main.exe,2"), mainExe} << QStringList() << "bin/Pelmora" << true << withMain
        << QStringList{"copy ../bin/Pelmora main.exe"};
    QTest::newRow("kind 1") << QList<Served>{cfg("5,readme.txt,1,readme.txt"), readme}
                            << QStringList{"readme.txt"} << inside << true << withReadme
                            << QStringList{"copy readme.txt readme.txt"};
    // Kind 1 copies the server file to the local name in the fourth field; without that field the
    // file is still fetched but no command follows.
    QTest::newRow("kind 1 without a local name")
        << QList<Served>{cfg("5,readme.txt,1"), readme} << QStringList() << inside << true << withReadme
        << QStringList();
    QTest::newRow("local name in UTF-8")
        << QList<Served>{cfg("5,readme.txt,1," + QStringLiteral("说明.txt").toUtf8()), readme}
        << QStringList() << inside << true << withReadme
        << QStringList{QStringLiteral("copy 说明.txt readme.txt")};
    // An unknown kind still fetches the file but yields no command.
    QTest::newRow("unknown kind") << QList<Served>{cfg("5,readme.txt,7,readme.txt"), readme} << QStringList()
                                  << inside << true << withReadme << QStringList();
    // A kind-3 line naming specificationV1.0.pdf is expected to delete PelmoraV1.0.pdf, and only
    // when that file exists.
    QTest::newRow("kind 3 with the local file")
        << QList<Served>{cfg("0,specificationV1.0.pdf,3")} << QStringList{"PelmoraV1.0.pdf"} << inside << true
        << cfgOnly << QStringList{"del PelmoraV1.0.pdf"};
    QTest::newRow("kind 3 without the local file")
        << QList<Served>{cfg("0,specificationV1.0.pdf,3")} << QStringList() << inside << true << cfgOnly
        << QStringList();
    // With a bare LF the whole text reads as one line: main.exe is still fetched, but no command
    // comes of it.
    QTest::newRow("bare LF") << QList<Served>{cfg("112,main.exe,2\n0,old.txt,3"), mainExe}
                             << QStringList{"old.txt"} << inside << true << withMain << QStringList();
    // The line with & in its name leads to no request and no command, while the readme line after
    // it proceeds.
    QTest::newRow("& in a name") << QList<Served>{cfg("5,a&b.txt,1,a&b.txt\r\n5,readme.txt,1,readme.txt"),
                                                  readme, Served{QStringLiteral("a&b.txt"), "x"}}
                                 << QStringList() << inside << true << withReadme
                                 << QStringList{"copy readme.txt readme.txt"};
    // An empty first line stops everything: even the valid readme line is neither fetched nor
    // installed.
    QTest::newRow("empty first line") << QList<Served>{cfg("\r\n5,readme.txt,1,readme.txt"), readme}
                                      << QStringList() << inside << true << cfgOnly << QStringList();
    // Two kind-1 lines produce requests strictly in line order and two commands in the same order.
    QTest::newRow("two newer lines, one after the other")
        << QList<Served>{cfg("5,a.txt,1,a.txt\r\n5,b.txt,1,b.txt"), Served{QStringLiteral("a.txt"), "A"},
                         Served{QStringLiteral("b.txt"), "B"}}
        << QStringList() << inside << true
        << cfgOnly + QStringList{"/a.txt", "/a.txt.sig", "/b.txt", "/b.txt.sig"}
        << QStringList{"copy a.txt a.txt", "copy b.txt b.txt"};

    // A refused file is skipped; the next line is handled as usual.
    const QByteArray two("5,x.bin,1,x.bin\r\n5,readme.txt,1,readme.txt");
    // 500 bytes, so the Truncated row serves 250.
    const QByteArray body = QByteArray("0123456789").repeated(50);
    const QStringList x{"/x.bin", "/x.bin.sig"};
    const QStringList readmeOnly{"copy readme.txt readme.txt"};
    QTest::newRow("unsigned file") << QList<Served>{cfg(two), Served{"x.bin", body, Unsigned}, readme}
                                   << QStringList() << inside << true << cfgOnly + x + withReadme.mid(2)
                                   << readmeOnly;
    QTest::newRow("file signed by another key")
        << QList<Served>{cfg(two), Served{"x.bin", body, OtherKey}, readme} << QStringList() << inside << true
        << cfgOnly + x + withReadme.mid(2) << readmeOnly;
    QTest::newRow("truncated file") << QList<Served>{cfg(two), Served{"x.bin", body, Truncated}, readme}
                                    << QStringList() << inside << true << cfgOnly + x + withReadme.mid(2)
                                    << readmeOnly;
    // With a 301 or a 404 only the file itself is requested, never its .sig.
    QTest::newRow("file answered with 301")
        << QList<Served>{cfg(two), Served{"x.bin", {}, Redirect}, readme} << QStringList() << inside << true
        << cfgOnly + x.mid(0, 1) + withReadme.mid(2) << readmeOnly;
    QTest::newRow("file answered with 404")
        << QList<Served>{cfg(two), readme} << QStringList() << inside << true
        << cfgOnly + x.mid(0, 1) + withReadme.mid(2) << readmeOnly;
    QTest::newRow("file signed under another name")
        << QList<Served>{cfg(two), Served{"x.bin", body, SignedAs, "readme.txt"}, readme} << QStringList()
        << inside << true << cfgOnly + x + withReadme.mid(2) << readmeOnly;
    // A server that stops sending, or sends a byte now and then, holds up the rest for 2 s only.
    const QByteArray slowFirst(
        "5,stall-x.bin,1,x.bin\r\n5,trickle-x.bin,1,x.bin\r\n5,readme.txt,1,readme.txt");
    // Each stalling file is dropped after the 2 s progress timeout from settings, and the readme
    // still gets through.
    QTest::newRow("files that stall and trickle")
        << QList<Served>{cfg(slowFirst), Served{"stall-x.bin", body}, Served{"trickle-x.bin", body}, readme}
        << QStringList() << inside << true
        << cfgOnly + QStringList{"/stall-x.bin", "/trickle-x.bin"} + withReadme.mid(2) << readmeOnly;
    // Every file is signed, but the readme is served as the program.
    QTest::newRow("the readme in place of the program")
        << QList<Served>{cfg("112,main.exe,2"), Served{"main.exe", "new readme", SignedAs, "readme.txt"}}
        << QStringList() << inside << true << withMain << QStringList();

    // Without a trusted configuration nothing else is fetched.
    const QByteArray oneFile("5,readme.txt,1,readme.txt");
    // Each refused configuration stops the run after the configuration and its signature.
    QTest::newRow("unsigned configuration") << QList<Served>{cfg(oneFile, Unsigned), readme} << QStringList()
                                            << inside << true << cfgOnly << QStringList();
    QTest::newRow("configuration signed by another key")
        << QList<Served>{cfg(oneFile, OtherKey), readme} << QStringList() << inside << true << cfgOnly
        << QStringList();
    QTest::newRow("configuration signed under another name")
        << QList<Served>{Served{"updata.cfg", oneFile, SignedAs, "readme.txt"}, readme} << QStringList()
        << inside << true << cfgOnly << QStringList();
    // A configuration answered with 301 is refused before its .sig is asked for.
    QTest::newRow("configuration answered with 301")
        << QList<Served>{cfg({}, Redirect), readme} << QStringList() << inside << true
        << QStringList{"/updata.cfg"} << QStringList();
    QTest::newRow("no configuration") << QList<Served>{readme} << QStringList() << inside << true
                                      << QStringList{"/updata.cfg"} << QStringList();
    // Without a key nothing at all is requested, not even the configuration.
    QTest::newRow("no key") << QList<Served>{cfg("0,old.txt,3\r\n112,main.exe,2"), mainExe}
                            << QStringList{"old.txt"} << inside << false << QStringList() << QStringList();
}

void TestUpdater::collectsTheScript()
{
    QFETCH(QList<Served>, served);
    QFETCH(QStringList, local);
    QFETCH(QString, program);
    QFETCH(bool, keyed);
    QFETCH(QStringList, commands);
    UpdateRun run(m_www.path(), served, local, program);

    Updater updater(run.settings(*m_server, program, keyed));
    // The Updater works on its own once constructed; the test only polls isDone, for up to 20 s.
    QTRY_VERIFY_WITH_TIMEOUT(updater.isDone(), 20000);
    QTEST(m_server->requests(run.folder), "requests");
    // Per folder, so other rows' traffic on the shared server does not count.
    QVERIFY(m_server->requestsOneAtATime(run.folder));

    // What work should hold after a run that writes nothing: the user's files plus the program
    // when it lives inside work.
    QStringList expectedEntries = local;
    if (program.startsWith(QLatin1String("work/")))
        expectedEntries.append(program.mid(5));
    // The script names come from the clock, so the call is bracketed by two readings and every
    // second between them is tried.
    const QTime before = QTime::currentTime();
    const QString launcher = updater.writeUpdateScripts();
    const QTime after = QTime::currentTime();
    // With nothing to do the launcher name is empty and no file, temporary or script, may remain.
    if (commands.isEmpty()) {
        QCOMPARE(launcher, QString());
        expectedEntries.sort();
        QCOMPARE(listDir(run.work), expectedEntries); // nothing written, nothing left
        return;
    }

    const QDir work(run.work);
    const QString launcherText = decode(readFile(work.filePath(launcher)));
    // Splitting CreateObject("WScript.Shell").Run "X",0 on quotes gives sections CreateObject(,
    // WScript.Shell, ).Run and X, so section 3 is the batch name.
    const QString batch = launcherText.section(QLatin1Char('"'), 3, 3);
    QCOMPARE(launcherText, "CreateObject(\"WScript.Shell\").Run \"" + batch + "\",0");
    bool namedByTheTime = false;
    // The loop starts at the whole second of before; a match needs the launcher to be md5 of
    // "hh:mm:ss" plus .vbs and the batch md5 of "hhmmss" plus .bat, for the same second.
    for (QTime t(before.hour(), before.minute(), before.second()); t <= after; t = t.addSecs(1)) {
        namedByTheTime = namedByTheTime || (launcher == md5(t.toString("hh:mm:ss")) + ".vbs" &&
                                            batch == md5(t.toString("hhmmss")) + ".bat");
    }
    QVERIFY2(namedByTheTime, qPrintable(launcher + " " + batch));

    // The downloaded files and wait labels the run chose, in the order the script names them.
    const QString text = decode(readFile(work.filePath(batch)));
    QStringList temporaries;
    // Temporary file names in the order the COPY lines name them.
    for (auto m = QRegularExpression("COPY /y \"([^\"]+)\"").globalMatch(text); m.hasNext();)
        temporaries.append(m.next().captured(1));
    QStringList labels;
    // Wait-loop labels, one per program target, in script order.
    for (auto m = QRegularExpression(":loop(\\d+)\r\n").globalMatch(text); m.hasNext();)
        labels.append(m.next().captured(1));

    QString body;
    // Rebuilds the script body command by command, taking temporaries and labels in order, and
    // compares it whole afterwards.
    for (const QString &command : commands) {
        const QStringList parts = command.split(QLatin1Char(' '));
        if (parts.at(0) == QLatin1String("del")) {
            body += "\r\ndel " + parts.at(1);
            continue;
        }
        const QString target = parts.at(1);
        QVERIFY(!temporaries.isEmpty());
        const QString temporary = temporaries.takeFirst();
        // A temporary never takes the name of a file the user already has.
        QVERIFY2(!local.contains(temporary), qPrintable(temporary)); // never a file of the user's
        // Targets containing ".exe" get a taskkill and a loop that deletes until the file is gone;
        // bin/Pelmora has no ".exe" and takes the plain delete.
        if (target.contains(QLatin1String(".exe"))) {
            QVERIFY(!labels.isEmpty());
            const QString label = labels.takeFirst();
            body += "\r\ntaskkill /f /im \"" + target + "\"\r\n:loop" + label + "\r\nif exist \"" + target +
                    "\" (del \"" + target + "\"  & goto loop" + label + ")";
        } else {
            body += "\r\nif exist \"" + target + "\" (del \"" + target + "\" )";
        }
        body += "\r\nCOPY /y \"" + temporary + "\" \"" + target + "\"\r\ndel \"" + temporary + "\"\r\n";

        // The temporary must hold exactly the body of the served file named third in the command.
        for (const Served &file : served) {
            if (file.name == parts.at(2))
                QCOMPARE(readFile(work.filePath(temporary)), file.body);
        }
        // The copy will carry these permissions over to the file it replaces.
        if (QFileInfo::exists(work.filePath(target)))
            QCOMPARE(QFile::permissions(work.filePath(temporary)), QFile::permissions(work.filePath(target)));
        // Every temporary must remain in work until the script runs.
        expectedEntries.append(temporary);
    }
    QVERIFY(temporaries.isEmpty());
    QVERIFY(labels.isEmpty());
    // The full expected text: the header line, the rebuilt body, then a tail that waits a second
    // and deletes the launcher and the batch.
    const QString expected = QStringLiteral("@echo off\r\necho 欢迎使用TavrinPelmora，正在升级中...") + body +
                             QStringLiteral("\r\nCLS\r\necho 欢迎使用TavrinPelmora，已升级为V1.1.1版本.\r\n"
                                            "timeout /t 1 >nul\r\ndel ") +
                             launcher + "\r\ndel " + batch;
    QCOMPARE(text, expected);
    // Compares the bytes too, so the file must be GB18030-encoded, not merely decodable.
    QCOMPARE(readFile(work.filePath(batch)), QTextCodec::codecForName("GB18030")->fromUnicode(expected));
    expectedEntries << launcher << batch;
    expectedEntries.sort();
    QCOMPARE(listDir(run.work), expectedEntries);
}

void TestUpdater::runnerInstallsAfterExit_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("after"); // the working directory when the runner is done
    // old.txt is deleted, Pelmora.exe replaced, and keep.txt, named by no line, stays as it was.
    QTest::newRow("the example") << QByteArray("0,old.txt,3\r\n112,main.exe,2") << "work/Pelmora.exe"
                                 << QStringList{"old.txt", "keep.txt"}
                                 << QStringList{"Pelmora.exe", "keep.txt"};
    // The program lies in bin, so work ends up holding only the replaced readme.
    QTest::newRow("program outside, and a file")
        << QByteArray("112,main.exe,2\r\n5,readme.txt,1,readme.txt") << "bin/Pelmora"
        << QStringList{"readme.txt"} << QStringList{"readme.txt"};
}

void TestUpdater::runnerInstallsAfterExit()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, program);
    QFETCH(QStringList, local);
    QFETCH(QStringList, after);
    UpdateRun run(
        m_www.path(),
        {Served{"updata.cfg", config}, Served{"main.exe", "new program"}, Served{"readme.txt", "new readme"}},
        local, program);
    {
        // The Updater is destroyed before the wait, so the installation has to go on in the
        // detached runner after the updater is gone.
        Updater updater(run.settings(*m_server, program));
        QTRY_VERIFY_WITH_TIMEOUT(updater.isDone(), 20000);
        updater.runUpdateScript();
    }
    // Our executable, started detached with the runner switch, carries out the script and removes
    // the downloaded files and both scripts.
    QTRY_COMPARE_WITH_TIMEOUT(listDir(run.work), after, 20000);
    QCOMPARE(readFile(run.root.filePath(program)), QByteArray("new program"));
    // Permissions masked with ownerGroupOther before comparing, so only the owner, group and other
    // bits count.
    QCOMPARE(QFile::permissions(run.root.filePath(program)) & ownerGroupOther, programPermissions);
    if (local.contains("readme.txt"))
        QCOMPARE(readFile(QDir(run.work).filePath("readme.txt")), QByteArray("new readme"));
    // In the row without keep.txt an empty array is expected.
    QCOMPARE(readFile(QDir(run.work).filePath("keep.txt")),
             local.contains("keep.txt") ? "local keep.txt" : "");
}

void TestUpdater::runnerStaysInsideTheFolder()
{
    // A validly signed configuration that aims at files and programs beside the working directory,
    // and one ordinary line that shows the script did run.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    UpdateRun run(m_www.path(), {}, {}, "work/Pelmora");
    const QString root = run.root.path();
    const QStringList outsideFiles{"outside.txt", "abs.txt", "victim.txt", "victim2.txt", "bin.exe/sleeper"};
    QVERIFY(QDir(root).mkdir(QStringLiteral("bin.exe")));
    for (const QString &name : outsideFiles) {
        if (name != QLatin1String("bin.exe/sleeper"))
            writeFile(QDir(root).filePath(name), "outside " + name.toUtf8());
    }
    QVERIFY(QFile::copy(sleep, QDir(root).filePath(QStringLiteral("bin.exe/sleeper"))));
    // Links in the working directory to a folder, a file and a name outside it: names that read as
    // inside but lead out.
    QVERIFY(QDir(root).mkdir(QStringLiteral("outdir")));
    writeFile(QDir(root).filePath(QStringLiteral("outdir/y.txt")), "outside y");
    writeFile(QDir(root).filePath(QStringLiteral("linked.txt")), "outside linked");
    // linkdir leads to a folder outside work, link.txt to a file outside, and dangling.txt to a
    // name outside that does not exist yet.
    QVERIFY(QFile::link(QDir(root).filePath(QStringLiteral("outdir")), QDir(run.work).filePath("linkdir")));
    QVERIFY(
        QFile::link(QDir(root).filePath(QStringLiteral("linked.txt")), QDir(run.work).filePath("link.txt")));
    QVERIFY(QFile::link(QStringLiteral("../new.txt"), QDir(run.work).filePath("dangling.txt")));
    const QByteArray sleeperBytes = readFile(QDir(root).filePath(QStringLiteral("bin.exe/sleeper")));
    QProcess sleeper;
    sleeper.start(QDir(root).filePath(QStringLiteral("bin.exe/sleeper")), {QStringLiteral("60")});
    QVERIFY(sleeper.waitForStarted());

    const QByteArray r = root.toUtf8();
    // Lines aim outside by ../, an absolute path, a backslash, kind-3 deletions, the running
    // sleeper, x.exe/../.., and through each link; only the final readme line is ordinary.
    const QByteArray config = "5,readme.txt,1,../outside.txt\r\n"
                              "5,readme.txt,1," +
                              r +
                              "/abs.txt\r\n"
                              "5,readme.txt,1,..\\outside.txt\r\n"
                              "0,../victim.txt,3\r\n"
                              "0," +
                              r +
                              "/victim2.txt,3\r\n"
                              "5,readme.txt,1,../bin.exe/sleeper\r\n"
                              "5,readme.txt,1,x.exe/../../bin.exe/sleeper\r\n"
                              "5,readme.txt,1,linkdir/x.txt\r\n"
                              "5,readme.txt,1,linkdir/y.txt\r\n"
                              "0,linkdir/y.txt,3\r\n"
                              "5,readme.txt,1,link.txt\r\n"
                              "5,readme.txt,1,dangling.txt\r\n"
                              "5,readme.txt,1,readme.txt";
    serve(run.www, {Served{"updata.cfg", config}, Served{"readme.txt", "new readme"}});
    {
        Updater updater(run.settings(*m_server, "work/Pelmora"));
        QTRY_VERIFY_WITH_TIMEOUT(updater.isDone(), 20000);
        updater.runUpdateScript();
    }
    // Only the ordinary readme line may take effect; every other line must leave work and the
    // folder around it unchanged.
    QTRY_COMPARE_WITH_TIMEOUT(listDir(run.work),
                              QStringList({"Pelmora", "link.txt", "linkdir", "readme.txt"}), 20000);
    // The listing leaves out a link that leads nowhere: it is still there, and nothing came of it.
    for (const char *link : {"dangling.txt", "link.txt", "linkdir"})
        QVERIFY2(QFileInfo(QDir(run.work).filePath(link)).isSymLink(), link);
    QCOMPARE(listDir(QDir(root).filePath(QStringLiteral("outdir"))), QStringList{"y.txt"});
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("outdir/y.txt"))), QByteArray("outside y"));
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("linked.txt"))), QByteArray("outside linked"));
    QCOMPARE(readFile(QDir(run.work).filePath("readme.txt")), QByteArray("new readme"));
    for (const QString &name : outsideFiles) {
        if (name != QLatin1String("bin.exe/sleeper"))
            QCOMPARE(readFile(QDir(root).filePath(name)), "outside " + name.toUtf8());
    }
    // Byte-for-byte unchanged, and still running below, so neither replacement nor taskkill
    // reached it.
    QCOMPARE(readFile(QDir(root).filePath(QStringLiteral("bin.exe/sleeper"))), sleeperBytes);
    // No new file appeared next to work, e.g. no new.txt through the dangling link.
    QCOMPARE(listDir(root), QStringList({"abs.txt", "bin.exe", "linked.txt", "outdir", "outside.txt",
                                         "victim.txt", "victim2.txt", "work"}));
    QCOMPARE(sleeper.state(), QProcess::Running);
    sleeper.kill();
    sleeper.waitForFinished();
}

void TestUpdater::configurationLength_data()
{
    QTest::addColumn<int>("entries");
    // The rows lie on either side of maxUpdateEntries, the first named as the most allowed.
    QTest::newRow("500 programs, the most allowed") << 500;
    QTest::newRow("1010 programs") << 1010;
}

void TestUpdater::configurationLength()
{
    // Each line installs the same small program under a name of its own.
    QFETCH(int, entries);
    QTemporaryDir www;
    QByteArray config;
    for (int i = 0; i < entries; ++i)
        config += "5,tool.bin,1,t" + QByteArray::number(i) + ".exe\r\n";
    UpdateRun run(www.path(), {Served{"updata.cfg", config}, Served{"tool.bin", "program"}}, {},
                  "work/Pelmora");
    // A server of its own, built without the pause argument the shared one gets, so hundreds of
    // fetches are not held up for each answer.
    TestHttpServer server(www.path());
    QVERIFY(server.isListening());

    QElapsedTimer clock;
    clock.start();
    Updater updater(run.settings(server, "work/Pelmora"));
    QTRY_VERIFY_WITH_TIMEOUT(updater.isDone(), 120000);
    const qint64 elapsed = clock.elapsed();
    const QString body = updater.script().body();
    // Beyond the limit, the configuration is refused in a single step, before any file is fetched.
    if (entries > maxUpdateEntries) {
        // Refused whole, at once: nothing fetched but the configuration, nothing to install.
        QCOMPARE(server.requests(run.folder), QStringList({"/updata.cfg", "/updata.cfg.sig"}));
        QVERIFY(updater.script().isEmpty());
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
        QCOMPARE(listDir(run.work), QStringList{"Pelmora"});
        return;
    }
    QSet<QString> labels;
    for (auto m = QRegularExpression(":loop(\\d+)\r\n").globalMatch(body); m.hasNext();)
        labels.insert(m.next().captured(1));
    // Labels must be distinct, one per entry, or two wait loops would jump to the same label.
    QCOMPARE(labels.size(), entries);
    QCOMPARE(body.count(QStringLiteral("taskkill")), entries);
    qDebug() << entries << "programs collected in" << elapsed << "ms";
}

void TestUpdater::startRemovesLeftoverDownloads()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    // A process that has already exited, so its pid names downloads that no running process owns.
    QProcess finished;
    finished.start(QStringLiteral("true"), QStringList());
    QVERIFY(finished.waitForStarted());
    const QString gone = QString::number(finished.processId());
    QVERIFY(finished.waitForFinished());
    QProcess alive;
    alive.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(alive.waitForStarted());
    const QString running = QString::number(alive.processId());
    const QString own = QString::number(QCoreApplication::applicationPid());

    // Expected to be removed: a name with no pid, names with the exited pid, and one with this
    // process's own pid.
    const QStringList stale{"pelmora-update-Ab3dE9.tmp", "pelmora-update-" + gone + "-Zz0011.tmp",
                            "pelmora-update-" + own + "-Qq1234.tmp",
                            "pelmora-update-" + gone + "-Old999.tmp"};
    // Expected to stay: the running process's file, the exited pid's file named by the fresh
    // script, and names that only resemble the pattern, e.g. a .part suffix, a prefix or a
    // seven-character tail.
    const QStringList kept{"pelmora-update-" + running + "-Ab1234.tmp",
                           "pelmora-update-" + gone + "-Cd5678.tmp",
                           "pelmora-update-notes.txt",
                           "pelmora-update-Ab3dE9.tmp.part",
                           "my-pelmora-update-Ab3dE9.tmp",
                           "pelmora-update-Ab3dE99.tmp",
                           "readme.txt"};
    for (const QString &name : stale + kept)
        writeFile(QDir(work.path()).filePath(name), QByteArray(1000, 'x'));
    // A folder matching the pattern must survive as well.
    QVERIFY(QDir(work.path()).mkdir(QStringLiteral("pelmora-update-Dir123.tmp")));
    // A script written a moment ago may be running: what it names stays. One from yesterday protects
    // nothing.
    const QString fresh = md5(QStringLiteral("120000")) + QStringLiteral(".bat");
    const QString old = md5(QStringLiteral("120001")) + QStringLiteral(".bat");
    writeFile(QDir(work.path()).filePath(fresh),
              encodeUpdateScript("\r\nCOPY /y \"pelmora-update-" + gone + "-Cd5678.tmp\" \"a.txt\""));
    writeFile(QDir(work.path()).filePath(old),
              encodeUpdateScript("\r\nCOPY /y \"pelmora-update-" + gone + "-Old999.tmp\" \"a.txt\""));
    {
        QFile script(QDir(work.path()).filePath(old));
        QVERIFY(script.open(QIODevice::ReadWrite));
        QVERIFY(
            script.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }

    // The clean-up happens in the constructor: the listing is checked right after it, with no key
    // and no base address.
    UpdateSettings settings; // no key, no server: the clean-up runs all the same
    settings.workingDirectory = work.path();
    Updater updater(settings);
    QStringList expected = kept + QStringList{"pelmora-update-Dir123.tmp", fresh, old};
    expected.sort();
    QCOMPARE(listDir(work.path()), expected);
    alive.kill();
    alive.waitForFinished();
}

void TestUpdater::windowPaintsWhileTheServerKeepsQuiet_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("silent server") << true;
    QTest::newRow("slow server") << false;
}

void TestUpdater::windowPaintsWhileTheServerKeepsQuiet()
{
    QFETCH(bool, silent);
    // Seconds the server waits before answering; the first paint must come sooner.
    const double delay = 5.0;
    QTemporaryDir www;
    UpdateRun run(www.path(),
                  {Served{"updata.cfg", "5,readme.txt,1,readme.txt"}, Served{"readme.txt", "new readme"}}, {},
                  "work/Pelmora");
    TestHttpServer server(www.path(), delay);
    QVERIFY(server.isListening());
    if (silent)
        server.freeze();
    // MainWindow builds its own Updater from these defaults; they are restored to the build's
    // settings at the end.
    Updater::setDefaultSettings(run.settings(server, "work/Pelmora"));

    // Records the time of the first paint event anywhere in the application, measured from just
    // before the window is built.
    struct FirstPaint : QObject
    {
        QElapsedTimer clock;
        qint64 at = -1;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint && at < 0)
                at = clock.elapsed();
            // Returning false lets every event go on to its target, so painting is not disturbed.
            return false;
        }
    } paint;
    qApp->installEventFilter(&paint);
    ScriptedDialogs dialogs;
    paint.clock.start();
    auto *window = new MainWindow;
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(paint.at >= 0, 15000);
    qApp->removeEventFilter(&paint);
    // The window painted before the server could have answered, so start-up did not wait on the
    // update check.
    QVERIFY2(paint.at < delay * 1000, qPrintable(QString::number(paint.at)));
    QVERIFY(!window->updater()->isDone());
    // Only with the slow server: the configuration was asked for once at start-up and has not been
    // answered.
    if (!silent)
        QTRY_COMPARE(server.requests(run.folder),
                     QStringList{"/updata.cfg"}); // asked at start-up, not answered

    // Closing before the configuration has arrived: no script, nothing in the working directory.
    window->updater()->runUpdateScript();
    // runUpdateScript was called before the configuration came, so deleting the window leaves only
    // the program in work.
    delete window;
    QCOMPARE(listDir(run.work), QStringList{"Pelmora"});
    Updater::setDefaultSettings(UpdateSettings::fromBuild());
}

QTEST_MAIN(TestUpdater)
#include "tst_updater.moc"
