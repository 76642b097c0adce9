// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <QProcess>
#include <QtTest>

// Checks the command line parser on argument lists, and the built program's answers on its output
// streams with no display available.
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void answersWithoutADisplay_data();
    void answersWithoutADisplay();
};

// Each row gives the arguments after the program name, the expected action and whether settings
// are to be reset.
void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("reset");
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList() << int(A::Run) << false;
    QTest::newRow("reset and language")
        << QStringList{"--reset-settings", "--lang", "en"} << int(A::Run) << true;
    QTest::newRow("language attached") << QStringList{"--lang=zh"} << int(A::Run) << false;
    QTest::newRow("Qt's options") << QStringList{"-platform", "xcb", "--style=fusion", "-reverse"}
                                  << int(A::Run) << false;
    // Help is chosen even with an unknown option after it, and the reset flag is still set.
    QTest::newRow("help wins over the rest")
        << QStringList{"--reset-settings", "--help", "--bogus"} << int(A::Help) << true;
    QTest::newRow("version") << QStringList{"--version"} << int(A::Version) << false;
    QTest::newRow("language without value") << QStringList{"--lang"} << int(A::Error) << false;
    QTest::newRow("unknown option") << QStringList{"--colour"} << int(A::Error) << false;
    // The word after --lang is its value even when it looks like an option.
    QTest::newRow("a value of a language is no option")
        << QStringList{"--lang", "--help"} << int(A::Run) << false;
    // A positional argument is not accepted.
    QTest::newRow("stray argument") << QStringList{"/dev/ttyUSB0"} << int(A::Error) << false;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(bool, reset);
    // The program name is put first, as it comes in a real argument list.
    const CommandLine line = parseCommandLine(QStringList{"Pelmora"} + arguments);
    QCOMPARE(int(line.action), action);
    QCOMPARE(line.resetSettings, reset);
    // The error text is set exactly when the action is Error.
    QCOMPARE(line.error.isEmpty(), line.action != CommandLine::Action::Error);
}

// Each row gives the exit code and the expected starts of standard output and standard error; an
// empty expectation means nothing may be written there.
void TestCommandLine::answersWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: Pelmora [OPTION]..."
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0
                             << "TavrinPelmora 1.1.1\nCopyright (C) 2026 TavrinPelmora developers\n"
                                "License GPLv3+: GNU GPL version 3 or later"
                             << "";
    // An unknown option exits with code 2 and names itself on standard error.
    QTest::newRow("unknown") << QStringList{"--bogus"} << 2 << ""
                             << "Pelmora: unknown option '--bogus'";
}

void TestCommandLine::answersWithoutADisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    // The display variables are removed, so these answers must come before any window system is
    // needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELMORA_BINARY), arguments);
    // The program gets ten seconds to finish.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
    const QString stdErr = QString::fromUtf8(p.readAllStandardError());
    if (out.isEmpty())
        QVERIFY(stdOut.isEmpty());
    else
        QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut));
    if (err.isEmpty())
        QVERIFY2(stdErr.isEmpty(), qPrintable(stdErr));
    else
        QVERIFY2(stdErr.startsWith(err), qPrintable(stdErr));
    // The help text must mention every option and each environment variable listed here.
    if (arguments.first() == QLatin1String("--help")) {
        for (const char *word : {"--lang", "--reset-settings", "--help", "--version", "PELMORA_LANG",
                                 "PELMORA_EXTRA_PORTS", "PELMORA_MAP_TILE_URL", "PELMORA_MAP_HYBRID_TILE_URL",
                                 "PELMORA_MAP_HYBRID_LABEL_URL", "PELMORA_UPDATE_BASE_URL"})
            QVERIFY2(stdOut.contains(QLatin1String(word)), word);
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
