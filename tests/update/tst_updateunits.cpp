// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/batchrunner.h"
#include "update/signature.h"
#include "update/updateconfig.h"
#include "update/updatescript.h"
#include "updatefixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

// The update's pure parts: configuration, version rule, script text, signatures, and the runner that
// carries out the script on files in a temporary working directory.
class TestUpdateUnits : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test. A slot ending in _data fills the table of rows for
    // the slot of the same name, which then runs once per row and reads the row's columns with
    // QFETCH and QTEST.
    void configurationLines_data();
    void configurationLines();
    void entries_data();
    void entries();
    void namesThatCouldBreakTheScript_data();
    void namesThatCouldBreakTheScript();
    void versionRuleAndFileTable_data();
    void versionRuleAndFileTable();
    void entryLimit();

    void exampleScriptByteForByte();
    void replacementFragments_data();
    void replacementFragments();
    void scriptAndLauncherNames();
    void labelsNeverRunOut();

    void signatures_data();
    void signatures();
    void publicKeyText();
    void signingToolSignsAFolder();

    void runnerReplacesAndDeletesFiles();
    void runnerGivesUpOnAFileItCannotDelete();
    void taskkillEndsOnlyProgramsInsideTheFolder_data();
    void taskkillEndsOnlyProgramsInsideTheFolder();
};

// Encodes text as GB18030 bytes through QTextCodec. It builds the byte form expected both for
// configuration files and for the encoded update script.
static QByteArray gb18030(const QString &text)
{
    return QTextCodec::codecForName("GB18030")->fromUnicode(text);
}

void TestUpdateUnits::configurationLines_data()
{
    // The rows show that updateConfigLines breaks only at CR LF and keeps every empty line. A text
    // that ends in CR LF yields a last empty line, so "a\r\n\r\nb\r\n" gives four lines.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF, empty lines count")
        << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b", ""};
    // A lone LF stays inside its line, so the first line here is "a\nb".
    QTest::newRow("bare LF is no break") << QByteArray("a\nb\r\nc") << QStringList{"a\nb", "c"};
    // The length 9 is needed because the const char* constructor would stop at the first zero
    // byte. With it, the bytes after the zero reach updateConfigLines, which must drop them along
    // with the "d".
    QTest::newRow("zero byte ends the text") << QByteArray("a\r\nb\0c\r\nd", 9) << QStringList{"a", "b"};
    // GB18030 bytes must decode back to the same text, Chinese characters included.
    QTest::newRow("GB18030") << gb18030(QStringLiteral("1,说明.pdf"))
                             << QStringList{QStringLiteral("1,说明.pdf")};
}

void TestUpdateUnits::configurationLines()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    QCOMPARE(updateConfigLines(body), lines);
}

void TestUpdateUnits::entries_data()
{
    // Fields follow the order version, server name, kind, local name; hasTarget tells whether a
    // fourth field was present at all.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hasTarget");
    QTest::addColumn<QString>("targetName");
    QTest::newRow("program") << QByteArray("112,main.exe,2") << true << 112 << "main.exe"
                             << "2" << false << "";
    QTest::newRow("file") << QByteArray("5,readme.txt,1,docs/readme.txt") << true << 5 << "readme.txt"
                          << "1" << true << "docs/readme.txt";
    QTest::newRow("no kind") << QByteArray("7,a.bin") << true << 7 << "a.bin"
                             << "" << false << "";
    // Four empty fields still make a valid entry. The empty version reads as 0, and hasTarget is
    // true because a fourth field exists, even though it is empty.
    QTest::newRow("empty fields kept") << QByteArray(",,,") << true << 0 << ""
                                       << "" << true << "";
    // A version that is not a number does not reject the line; it reads as 0.
    QTest::newRow("version not a number") << QByteArray("1a,a.bin,1,a") << true << 0 << "a.bin"
                                          << "1" << true << "a";
    // The file is GB18030 but the local name is written in UTF-8.
    QTest::newRow("UTF-8 local name")
        << QByteArray("5,") + gb18030(QStringLiteral("手册.pdf")) + ",1," +
               QStringLiteral("说明.pdf").toUtf8()
        << true << 5 << QStringLiteral("手册.pdf") << "1" << true << QStringLiteral("说明.pdf");
    // A line needs at least two fields; a single field or an empty line yields no entry.
    QTest::newRow("one field") << QByteArray("112") << false << 0 << ""
                               << "" << false << "";
    QTest::newRow("empty line") << QByteArray("") << false << 0 << ""
                                << "" << false << "";
}

void TestUpdateUnits::entries()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    // Each line goes through updateConfigLines first, so it is decoded exactly as a downloaded
    // file would be. The size check proves the line held no break.
    const QStringList lines = updateConfigLines(line);
    QCOMPARE(lines.size(), 1);
    const std::optional<UpdateEntry> entry = parseUpdateLine(lines.first());
    QCOMPARE(entry.has_value(), valid);
    // For rows that yield no entry there are no fields to compare.
    if (!valid)
        return;
    QTEST(entry->version, "version");
    QTEST(entry->serverName, "serverName");
    QTEST(entry->kind, "kind");
    QTEST(entry->hasTarget, "hasTarget");
    QTEST(entry->targetName, "targetName");
}

void TestUpdateUnits::namesThatCouldBreakTheScript_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("safe");
    // Each of these characters has a meaning to cmd inside or around a quoted name. A quote ends
    // the name; & | < > separate commands or redirect; ^ escapes; % expands variables; LF ends the
    // command. Any of them in a server name or a kind 1 local name makes the entry unsafe.
    for (const char *c : {"\n", "\"", "&", "|", "<", ">", "^", "%"}) {
        const QString ch = QString::fromLatin1(c);
        // A newline in a row name would garble the test output, so the row shows "LF" instead.
        const char *shown = *c == '\n' ? "LF" : c;
        QTest::addRow("server name with %s", shown) << "5,a" + ch + "b.txt,1,a.txt" << false;
        QTest::addRow("kind 1 local name with %s", shown) << "5,a.txt,1,a" + ch + "b.txt" << false;
    }
    // parseUpdateLine is given the line directly here, so the CR that updateConfigLines would have
    // split off stays in the local name.
    QTest::newRow("CR in the last field") << "5,a.txt,1,a.txt\r" << false;
    // Blanks are harmless in quoted names of kinds 1 and 2.
    QTest::newRow("plain") << "5,a b.txt,1,c d.txt" << true;
    // Kind 2 ignores its fourth field, so the "&" there is never checked.
    QTest::newRow("field 4 is no name for kind 2") << "112,main.exe,2,a&b" << true;
    // Kind 3 names go into "del" unquoted, where blanks, ";" and "=" separate names.
    QTest::newRow("kind 3 with a blank") << "0,old file.txt,3" << false;
    QTest::newRow("kind 3 with =") << "0,a=b.txt,3" << false;
    QTest::newRow("kind 3 plain") << "0,old.txt,3" << true;

    // Local names stay inside the working directory, read with "/" or "\\" as the separator.
    const QStringList outside{"../a.txt",
                              "sub/../../a.txt",
                              "/tmp/a.txt",
                              "..\\a.txt",
                              "sub\\..\\..\\a.txt",
                              "\\\\server\\share\\a.txt",
                              "C:\\a.txt",
                              "c:a.txt",
                              "C:/a.txt",
                              "a//b.txt",
                              "sub/",
                              "",
                              ".",
                              "./a.txt",
                              "..",
                              "... /a.txt",
                              "sub/.. /a.txt"};
    // Every name in the outside list is refused both as a kind 1 target and as a kind 3 name to
    // delete. The list covers parent steps, absolute and UNC paths, drive letters, empty
    // components, trailing separators, "." and "..", and components of only dots and blanks.
    for (const QString &name : outside) {
        QTest::addRow("kind 1 to \"%s\"", qPrintable(name)) << "5,a.txt,1," + name << false;
        QTest::addRow("kind 3 of \"%s\"", qPrintable(name)) << "0," + name + ",3" << false;
    }
    const QStringList inside{"sub/a.txt", "sub\\a.txt",   "a..b.txt", "..a.txt",
                             "a.",        "sub.exe/tool", "tool.exe"};
    // Dots inside a name, a leading "..", a trailing dot and a folder named like a program are all
    // accepted.
    for (const QString &name : inside) {
        QTest::addRow("kind 1 to \"%s\"", qPrintable(name)) << "5,a.txt,1," + name << true;
        QTest::addRow("kind 3 of \"%s\"", qPrintable(name)) << "0," + name + ",3" << true;
    }
    // The server name of a download is no local name; kind 2 replaces the program, wherever it is.
    QTest::newRow("server name with ../") << "5,../a.txt,1,a.txt" << true;
}

void TestUpdateUnits::namesThatCouldBreakTheScript()
{
    QFETCH(QString, line);
    // Every row must parse; only isScriptSafe decides the outcome.
    const std::optional<UpdateEntry> entry = parseUpdateLine(line);
    QVERIFY(entry);
    QTEST(isScriptSafe(*entry), "safe");
}

void TestUpdateUnits::versionRuleAndFileTable_data()
{
    // isNewer compares the entry's version with a number kept per server name. The rows show that
    // 112 is newer for main.exe while 111 is not, 101 is newer for the manual while 100 is not,
    // and a name not in the table takes 1 as newer and 0 as not. A version that does not parse
    // reads as 0, so it never counts as newer.
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QString>("localName");
    QTest::newRow("program 112") << "112,main.exe,2" << true << "Pelmora.exe";
    QTest::newRow("program 111") << "111,main.exe,2" << false << "Pelmora.exe";
    QTest::newRow("manual 101") << "101,specificationV1.0.pdf,1,x.pdf" << true << "PelmoraV1.0.pdf";
    QTest::newRow("manual 100") << "100,specificationV1.0.pdf,1,x.pdf" << false << "PelmoraV1.0.pdf";
    QTest::newRow("unknown 1") << "1,readme.txt,1,readme.txt" << true << "readme.txt";
    QTest::newRow("unknown 0") << "0,readme.txt,1,readme.txt" << false << "readme.txt";
    QTest::newRow("not a number") << "new,readme.txt,1,readme.txt" << false << "readme.txt";
    // The table lookup is case-sensitive. "Main.exe" is therefore an unknown name: its local name
    // stays as written, and 112 is newer than 0.
    QTest::newRow("names are case-sensitive") << "112,Main.exe,2" << true << "Main.exe";
}

void TestUpdateUnits::versionRuleAndFileTable()
{
    QFETCH(QString, line);
    const std::optional<UpdateEntry> entry = parseUpdateLine(line);
    QVERIFY(entry);
    QTEST(isNewer(*entry), "newer");
    // localFileName maps the server name and ignores the entry's own fourth field, as the manual
    // rows with target "x.pdf" show.
    QTEST(localFileName(entry->serverName), "localName");
}

void TestUpdateUnits::entryLimit()
{
    // Builds the given number of valid kind 1 lines, each ending in CR LF, followed by an optional
    // tail. The empty line after the last CR LF is not counted, since lines(500) gives 500.
    const auto lines = [](int entries, const QString &tail = QString()) {
        return updateConfigLines(QStringLiteral("5,f.exe,1,f.exe\r\n").repeated(entries).toLatin1() +
                                 tail.toLatin1());
    };
    // updateEntryCount does not stop at maxUpdateEntries. A list one entry too long reports 501,
    // so the excess stays visible when compared with the limit.
    QCOMPARE(maxUpdateEntries, 500);
    QCOMPARE(updateEntryCount(lines(500)), 500);
    QCOMPARE(updateEntryCount(lines(501)), 501);
    // What follows the line that ends the scan is never handled, so it does not count.
    QCOMPARE(updateEntryCount(lines(3, QStringLiteral("x\r\n") + QStringLiteral("0,a,3\r\n").repeated(600))),
             3);
}

void TestUpdateUnits::exampleScriptByteForByte()
{
    // The example run: "0,old.txt,3" found old.txt, "112,main.exe,2" went to the temporary file 537
    // with the label 88, the program running as Pelmora.exe in the working directory.
    UpdateScript script;
    // The fragments appear in the body in the order they were appended: the delete line first,
    // then the replace block.
    script.appendDelete(QStringLiteral("old.txt"));
    // The target ends in ".exe", so the replace block also ends the running program and retries
    // the delete in a loop under the given label.
    script.appendReplace(QStringLiteral("Pelmora.exe"), QStringLiteral("537"), 88);
    // The script is a header of two lines, the body fragments, an empty line, then a footer. The
    // footer clears the screen, names the version, waits one second, and deletes the launcher and
    // then the batch file itself.
    const QStringList lines{
        QStringLiteral("@echo off"),
        QStringLiteral("echo 欢迎使用TavrinPelmora，正在升级中..."),
        QStringLiteral("del old.txt"),
        QStringLiteral("taskkill /f /im \"Pelmora.exe\""),
        QStringLiteral(":loop88"),
        QStringLiteral("if exist \"Pelmora.exe\" (del \"Pelmora.exe\"  & goto loop88)"),
        QStringLiteral("COPY /y \"537\" \"Pelmora.exe\""),
        QStringLiteral("del \"537\""),
        QString(),
        QStringLiteral("CLS"),
        QStringLiteral("echo 欢迎使用TavrinPelmora，已升级为V1.1.1版本."),
        QStringLiteral("timeout /t 1 >nul"),
        QStringLiteral("del launch.vbs"),
        QStringLiteral("del run.bat"),
    };
    // text() takes the version shown in the final message and the names of the launcher and batch
    // files that the script deletes last. The expected lines are joined with CR LF and end without
    // one.
    const QString text =
        script.text(QStringLiteral("V1.1.1"), QStringLiteral("launch.vbs"), QStringLiteral("run.bat"));
    QCOMPARE(encodeUpdateScript(text), gb18030(lines.join(QStringLiteral("\r\n"))));
    // The launcher is a single VBScript line that runs the batch through WScript.Shell. Window
    // style 0 keeps the window hidden.
    QCOMPARE(encodeUpdateScript(updateLauncherText(QStringLiteral("run.bat"))),
             QByteArray("CreateObject(\"WScript.Shell\").Run \"run.bat\",0"));
}

void TestUpdateUnits::replacementFragments_data()
{
    // A fragment starts and ends with CR LF. A target that is not a program gets a single delete
    // guarded by "if exist", with one blank before ")", and no label.
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("body");
    QTest::newRow("ordinary file") << "readme.txt" << 0
                                   << "\r\nif exist \"readme.txt\" (del \"readme.txt\" )\r\nCOPY /y \"t\" "
                                      "\"readme.txt\"\r\ndel \"t\"\r\n";
    // Only a lower-case ".exe" marks a program, so "TOOL.EXE" gets the plain fragment.
    QTest::newRow("upper-case EXE is no program")
        << "TOOL.EXE" << 0
        << "\r\nif exist \"TOOL.EXE\" (del \"TOOL.EXE\" )\r\nCOPY /y "
           "\"t\" \"TOOL.EXE\"\r\ndel \"t\"\r\n";
    // A program gets taskkill, the label and a loop that deletes until the file is gone. The
    // target is written as given, "../" included, and label 1002 is used unchanged.
    QTest::newRow("program in a folder")
        << "../bin/tool.exe" << 1002
        << "\r\ntaskkill /f /im \"../bin/tool.exe\"\r\n:loop1002\r\nif exist "
           "\"../bin/tool.exe\" (del \"../bin/tool.exe\"  & goto loop1002)\r\nCOPY "
           "/y \"t\" \"../bin/tool.exe\"\r\ndel \"t\"\r\n";
}

void TestUpdateUnits::replacementFragments()
{
    QFETCH(QString, target);
    QFETCH(int, label);
    UpdateScript script;
    script.appendReplace(target, QStringLiteral("t"), label);
    // body() holds only the appended fragments, without header or footer.
    QTEST(script.body(), "body");
    // usesLabel is true exactly when a loop was written. A non-program therefore leaves even label
    // 0 unrecorded.
    QCOMPARE(script.usesLabel(label), target.contains(QLatin1String(".exe")));
}

void TestUpdateUnits::scriptAndLauncherNames()
{
    // Digests from md5sum: "12:34:56" and "123456".
    QCOMPARE(updateLauncherName(QTime(12, 34, 56)), QStringLiteral("95456bfe9e360f986a04f249505f8756.vbs"));
    QCOMPARE(updateBatchName(QTime(12, 34, 56)), QStringLiteral("e10adc3949ba59abbe56e057f20f883e.bat"));
    // batchNameFromLauncher reads the batch name back out of launcher text, blanks included.
    QCOMPARE(batchNameFromLauncher(updateLauncherText(QStringLiteral("a b.bat"))), QStringLiteral("a b.bat"));
    // Only the launcher form with window style 0 is accepted; style 1 yields no name.
    QCOMPARE(batchNameFromLauncher(QStringLiteral("CreateObject(\"WScript.Shell\").Run \"x.bat\",1")),
             QString());
    // An empty batch name in the launcher yields an empty result as well.
    QCOMPARE(batchNameFromLauncher(QStringLiteral("CreateObject(\"WScript.Shell\").Run \"\",0")), QString());
}

void TestUpdateUnits::labelsNeverRunOut()
{
    // Every program the script replaces waits in a loop of its own. More programs than there are
    // numbers to draw from, all drawing the same number, still get labels of their own at once.
    const int programs = 1010;
    // Each call asks freshLabel for a label starting at 1000, after the previous appendReplace has
    // recorded its own. The checks expect 1010 distinct labels, 1000 among them and 2009 in use,
    // so each call moves past the labels already taken.
    QElapsedTimer timer;
    timer.start();
    UpdateScript script;
    for (int i = 0; i < programs; ++i)
        script.appendReplace(QStringLiteral("p%1.exe").arg(i), QStringLiteral("t"), script.freshLabel(1000));
    // The time is read before parsing, so only the appends and label draws are timed.
    const qint64 elapsed = timer.elapsed();
    QSet<QString> labels;
    // The backreferences tie each loop's delete target to its program and its goto to its own
    // label. A fragment therefore counts only if all its parts agree.
    for (auto m = QRegularExpression(QStringLiteral("\r\n:loop(\\d+)\r\nif exist \"p(\\d+).exe\" \\(del "
                                                    "\"p\\2.exe\"  & goto loop\\1\\)"))
                      .globalMatch(script.body());
         m.hasNext();)
        labels.insert(m.next().captured(1));
    QCOMPARE(labels.size(), programs);
    QVERIFY(labels.contains(QStringLiteral("1000")));
    QVERIFY(script.usesLabel(1000 + programs - 1));
    // A start below every used label is returned unchanged.
    QCOMPARE(script.freshLabel(5), 5);
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed))); // a hang, not a speed figure
}

void TestUpdateUnits::signatures_data()
{
    // Each row names one change that signatures() makes to the data, the signature or the key
    // before verifying.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("valid");
    QTest::newRow("as signed") << "none" << true;
    QTest::newRow("one bit of the file") << "bit" << false;
    QTest::newRow("file cut short") << "truncate" << false;
    QTest::newRow("signed with another key") << "otherkey" << false;
    QTest::newRow("signature cut short") << "shortsig" << false;
    QTest::newRow("no signature") << "nosig" << false;
    QTest::newRow("no key") << "nokey" << false;
    // A signature holds only for the name it was made for.
    QTest::newRow("signed for another name") << "othername" << false;
    QTest::newRow("signed for a name in another folder") << "otherfolder" << false;
    QTest::newRow("content alone signed") << "contentonly" << false;
    QTest::newRow("name and content without the zero byte") << "nozero" << false;
}

void TestUpdateUnits::signatures()
{
    QFETCH(QString, change);
    // The keys are made once and shared by every row. A signature from otherKey must fail against
    // key.
    static const TestKey key;
    static const TestKey otherKey;
    const QString name = QStringLiteral("sub/updata.cfg");
    // The data is 20 copies of a 16-byte line, 320 bytes in all. The signed bytes are the name,
    // one zero byte, then the data.
    QByteArray data = QByteArray("112,main.exe,2\r\n").repeated(20);
    // The signed bytes are built here by hand, apart from the program's own code.
    QByteArray signature =
        (change == "otherkey" ? otherKey : key).signBytes("sub/updata.cfg" + QByteArray(1, '\0') + data);
    // The public key goes through hex and back, the way the program reads it, and must come out
    // unchanged.
    QByteArray publicKey = updatePublicKeyFromHex(key.publicKey.toHex());
    QCOMPARE(publicKey, key.publicKey);
    // Byte 17 is the second '1' of the second line; XOR with 0x01 turns 0x31 into 0x30, the digit
    // '0'.
    if (change == "bit")
        data[17] = static_cast<char>(data.at(17) ^ 0x01);
    else if (change == "truncate")
        data.chop(1);
    else if (change == "shortsig")
        signature.chop(1);
    else if (change == "nosig")
        signature.clear();
    else if (change == "nokey")
        publicKey.clear();
    else if (change == "othername")
        signature = key.sign(QStringLiteral("sub/readme.txt"), data);
    else if (change == "otherfolder")
        signature = key.sign(QStringLiteral("updata.cfg"), data);
    else if (change == "contentonly")
        signature = key.signBytes(data);
    else if (change == "nozero")
        signature = key.signBytes(name.toUtf8() + data);
    // Only the unchanged row is expected to verify.
    QTEST(isSignedBy(name, data, signature, publicKey), "valid");
}

void TestUpdateUnits::publicKeyText()
{
    // 64 hex digits make a 32-byte key, and upper and lower case both decode.
    const QByteArray hex("00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100");
    QCOMPARE(updatePublicKeyFromHex(hex), QByteArray::fromHex(hex));
    // 62 or 66 digits are refused, so the length must be exact; any failure yields an empty array.
    QCOMPARE(updatePublicKeyFromHex(hex.left(62)), QByteArray());
    QCOMPARE(updatePublicKeyFromHex(hex + "00"), QByteArray());
    // QByteArray::fromHex skips characters that are not hex. These two rows show that
    // updatePublicKeyFromHex refuses a 'g' or a blank instead.
    QCOMPARE(updatePublicKeyFromHex(QByteArray(hex).replace('a', 'g')), QByteArray());
    QCOMPARE(updatePublicKeyFromHex(QByteArray(hex).replace("00", " 0")), QByteArray());
}

void TestUpdateUnits::signingToolSignsAFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString keyFile = dir.filePath(QStringLiteral("update.key"));
    // runSignTool returns the tool's output, or a null array on failure. keygen writes the secret
    // key file and prints the public key in hex.
    const QByteArray publicHex = runSignTool({QStringLiteral("keygen"), keyFile}).trimmed();
    const QByteArray publicKey = updatePublicKeyFromHex(publicHex);
    QCOMPARE(publicKey.size(), 32);
    // The key file must be readable and writable by its owner alone.
    QCOMPARE(QFile::permissions(keyFile) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray secret = readFile(keyFile);
    // A second keygen on an existing file fails and leaves the secret byte for byte as it was.
    QVERIFY(runSignTool({QStringLiteral("keygen"), keyFile}).isNull()); // never over a key
    QCOMPARE(readFile(keyFile), secret);
    QCOMPARE(runSignTool({QStringLiteral("public-key"), keyFile}).trimmed(), publicHex);

    // The server's update directory as published: nested files, and a signature of an earlier run.
    const QString www = dir.filePath(QStringLiteral("www"));
    // mkpath creates both nested folders at once for the files below.
    QVERIFY(QDir().mkpath(www + QStringLiteral("/sub/deeper")));
    // The files include an empty one, a 70000-byte binary, and a non-ASCII name two folders down.
    const QList<QPair<QString, QByteArray>> files{{QStringLiteral("updata.cfg"), "5,sub/x.dll,1,x.dll"},
                                                  {QStringLiteral("Pelmora"), QByteArray(70000, '\x7f')},
                                                  {QStringLiteral("sub/x.dll"), QByteArray()},
                                                  {QStringLiteral("sub/deeper/说明.pdf"), "manual"}};
    for (const auto &f : files)
        writeFile(QDir(www).filePath(f.first), f.second);
    writeFile(QDir(www).filePath(QStringLiteral("old.sig")), "stale");

    // sign prints each signed file's path relative to the folder, with "/" as the separator, in
    // sorted order. The existing "old.sig" is neither listed nor signed.
    const QByteArray listed = runSignTool({QStringLiteral("sign"), keyFile, www});
    QCOMPARE(QString::fromUtf8(listed).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
             QStringList({"Pelmora", "sub/deeper/说明.pdf", "sub/x.dll", "updata.cfg"}));
    QCOMPARE(readFile(QDir(www).filePath(QStringLiteral("old.sig"))), QByteArray("stale"));
    QVERIFY(!QFileInfo::exists(QDir(www).filePath(QStringLiteral("old.sig.sig"))));
    for (const auto &f : files) {
        // Each signature lies beside its file as name plus ".sig" and holds for the relative path.
        // The bare file name with an "x" added fails.
        const QByteArray signature = readFile(QDir(www).filePath(f.first + QStringLiteral(".sig")));
        QVERIFY2(isSignedBy(f.first, f.second, signature, publicKey), qPrintable(f.first));
        QVERIFY(
            !isSignedBy(QFileInfo(f.first).fileName() + QStringLiteral("x"), f.second, signature, publicKey));
    }
    // The folder is part of the signed name, so the signature of "sub/x.dll" does not hold for
    // "x.dll", even with empty content.
    QVERIFY(!isSignedBy(QStringLiteral("x.dll"), QByteArray(),
                        readFile(QDir(www).filePath(QStringLiteral("sub/x.dll.sig"))), publicKey));

    // A malformed key file and a missing one both make sign fail with a null result.
    writeFile(dir.filePath(QStringLiteral("bad.key")), "not a key\n");
    QVERIFY(runSignTool({QStringLiteral("sign"), dir.filePath(QStringLiteral("bad.key")), www}).isNull());
    QVERIFY(runSignTool({QStringLiteral("sign"), dir.filePath(QStringLiteral("missing.key")), www}).isNull());
}

void TestUpdateUnits::runnerReplacesAndDeletesFiles()
{
    // Each stage file carries its own permissions; the replaced files are expected to end with
    // them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto path = [&](const char *name) { return dir.filePath(QString::fromUtf8(name)); };
    writeFile(path("Pelmora.exe"), "old program");
    writeFile(path("pA"), "new program");
    QVERIFY(QFile::setPermissions(path("pA"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                  QFile::ReadGroup | QFile::ExeGroup));
    writeFile(path("readme.txt"), "old readme");
    writeFile(path("pB"), "new readme");
    QVERIFY(QFile::setPermissions(path("pB"), QFile::ReadOwner | QFile::WriteOwner));
    writeFile(path("说明 1.txt.new"), "new manual"); // a target that is not there yet, with a blank
    writeFile(path("old.txt"), "to go");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

    UpdateScript script;
    script.appendDelete(QStringLiteral("old.txt"));
    script.appendDelete(QStringLiteral("folder")); // "del" leaves folders standing
    script.appendReplace(QStringLiteral("Pelmora.exe"), QStringLiteral("pA"), 7);
    script.appendReplace(QStringLiteral("readme.txt"), QStringLiteral("pB"), 0);
    script.appendReplace(QStringLiteral("说明 1.txt"), QStringLiteral("说明 1.txt.new"), 0);
    // Launcher and batch are written in the encoded form the program produces. The batch names
    // both files so that it can delete them at the end.
    writeFile(path("l.vbs"), encodeUpdateScript(updateLauncherText(QStringLiteral("b.bat"))));
    writeFile(path("b.bat"), encodeUpdateScript(script.text(QStringLiteral("V1.1.1"), "l.vbs", "b.bat")));

    // runUpdateLauncher runs the launcher in the directory and returns its exit code.
    QCOMPARE(runUpdateLauncher(dir.path(), QStringLiteral("l.vbs")), 0);
    // Every stage file, the deleted file, the launcher and the batch itself are gone, while
    // "folder" remains.
    QCOMPARE(listDir(dir.path()),
             QStringList({"Pelmora.exe", "folder", "readme.txt", QStringLiteral("说明 1.txt")}));
    QCOMPARE(readFile(path("Pelmora.exe")), QByteArray("new program"));
    QCOMPARE(readFile(path("readme.txt")), QByteArray("new readme"));
    QCOMPARE(readFile(path("说明 1.txt")), QByteArray("new manual"));
    // The copies carry the permissions of what was copied: the program still starts.
    QCOMPARE(QFile::permissions(path("Pelmora.exe")) & ownerGroupOther,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QCOMPARE(QFile::permissions(path("readme.txt")) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
}

void TestUpdateUnits::runnerGivesUpOnAFileItCannotDelete()
{
    // A folder stands for a program file that can never be deleted: "if exist" sees it, "del" leaves
    // it. (A read-only folder would not do: the tests may run as root.)
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("tool.exe/inside")));
    writeFile(dir.filePath(QStringLiteral("p1")), "new program");
    UpdateScript script;
    script.appendReplace(QStringLiteral("tool.exe"), QStringLiteral("p1"), 5);

    // The short delay and limit keep the test brief. An elapsed time of at least 400 ms shows the
    // loop waited the limit out, and under 10 s shows it did not hang.
    BatchRunner::Limits limits;
    limits.attemptDelayMs = 20;
    limits.waitLimitMs = 400;
    QElapsedTimer timer;
    timer.start();
    // Only the body runs, so no header or footer is involved.
    BatchRunner(dir.path(), limits).run(script.body());
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed >= 400 && elapsed < 10000, qPrintable(QString::number(elapsed)));
    // The script went on after the wait: the downloaded file is gone, the old one stands as it was.
    QCOMPARE(listDir(dir.path()), QStringList{"tool.exe"});
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("tool.exe/inside"))).isDir());
}

void TestUpdateUnits::taskkillEndsOnlyProgramsInsideTheFolder_data()
{
    // Programs run from copies of sleep: in the working directory "work", in a folder inside it, and
    // beside it; "link.exe" in the working directory points to the program beside it.
    QTest::addColumn<QString>("image"); // "%ROOT%" is the folder that holds "work"
    QTest::addColumn<QStringList>("ended");
    // The image is read against the working directory "work". Only a running program whose file
    // matches it inside "work" is ended; "work/other.exe" never is.
    QTest::newRow("that program") << "tool.exe" << QStringList{"work/tool.exe"};
    QTest::newRow("in a folder inside") << "bin/tool.exe" << QStringList{"work/bin/tool.exe"};
    QTest::newRow("beside the folder") << "../tool.exe" << QStringList();
    QTest::newRow("beside, through a folder inside") << "bin/../../tool.exe" << QStringList();
    QTest::newRow("beside, through a missing folder") << "gone.exe/../../tool.exe" << QStringList();
    QTest::newRow("absolute path beside") << "%ROOT%/tool.exe" << QStringList();
    // The link lies inside "work", but the program it points to runs from beside it, so nothing is
    // ended.
    QTest::newRow("a link inside to a program beside") << "link.exe" << QStringList();
}

void TestUpdateUnits::taskkillEndsOnlyProgramsInsideTheFolder()
{
    QFETCH(QString, image);
    QFETCH(QStringList, ended);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Each program is a copy of sleep, so every process has an executable path of its own.
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("work/bin")));
    const QStringList programs{"work/tool.exe", "work/other.exe", "work/bin/tool.exe", "tool.exe"};
    std::vector<std::unique_ptr<QProcess>> running;
    for (const QString &program : programs) {
        QVERIFY(QFile::copy(sleep, root.filePath(program)));
        running.push_back(std::make_unique<QProcess>());
        // Sleeping 30 seconds keeps each process alive past every check below.
        running.back()->start(root.filePath(program), {QStringLiteral("30")});
        QVERIFY(running.back()->waitForStarted());
    }
    // The link is made after the programs start and points to the copy beside "work".
    QVERIFY(QFile::link(root.filePath(QStringLiteral("tool.exe")),
                        root.filePath(QStringLiteral("work/link.exe"))));

    image.replace(QLatin1String("%ROOT%"), root.path());
    // A single taskkill line runs with "work" as the working directory.
    BatchRunner(root.filePath(QStringLiteral("work"))).run("taskkill /f /im \"" + image + "\"");
    QTest::qWait(300); // time for a wrong kill to show
    for (int i = 0; i < programs.size(); ++i) {
        QProcess &p = *running.at(static_cast<size_t>(i));
        if (ended.contains(programs.at(i))) {
            // An ended program stops within 5 s. A forced kill shows as CrashExit, not a normal
            // exit.
            QTRY_COMPARE_WITH_TIMEOUT(p.state(), QProcess::NotRunning, 5000);
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        } else {
            QVERIFY2(p.state() == QProcess::Running, qPrintable(programs.at(i)));
        }
    }
    // Every process is killed and awaited, so none outlives the test or its temporary folder.
    for (auto &p : running) {
        p->kill();
        p->waitForFinished();
    }
}

// QTEST_GUILESS_MAIN builds main around a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestUpdateUnits)
#include "tst_updateunits.moc"
