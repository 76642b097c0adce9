// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "slowdown.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"
#include "tools/gps/nmeareplay.h"
#include "tools/gps/replaypacer.h"
#include "tools/gps/skyview.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

// A recorded NMEA log played again into the GPS tab: when each line is due, and the tab's replay
// source from start to end, stopped and started again.
class TestGpsReplay : public QObject, protected SerialTabFixture<GpsTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pacing_data();
    void pacing();
    void playsAtTheReceiversPace_data();
    void playsAtTheReceiversPace();
    void aMinuteOfLogKeepsTheReceiversClock();
    void realLogAsFastAsPossible();
    void stopAndPlayAgain();
    void deviceSentencesAreIgnored();
    void bigFileGoesInBoundedPieces();
    void missingFileSaysSo();
    void emptyNameSaysSo();

private:
    QString label(const char *name) { return child<QLabel>(QLatin1String(name))->text(); }
    QString area() { return child<QTextEdit>("recvEdit_gps")->toPlainText(); }
    QPushButton *button() { return child<QPushButton>("gps_replayButton"); }
    // Writes the file and plays it at the speed of that index of gps_replaySpeed.
    QString write(const QByteArray &bytes);
    void play(const QString &path, int speed);
    static QByteArray rmc(const QTime &t)
    {
        return "$GPRMC," + t.toString(QStringLiteral("hhmmss")).toLatin1() +
               ".00,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n";
    }

    QTemporaryDir m_work;
    QString m_oldDir;
    int m_files = 0;
};

void TestGpsReplay::initTestCase()
{
    QVERIFY(listBoard("gps"));
    // A device's pushed files would land in the working folder.
    QVERIFY(m_work.isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_work.path());
}

void TestGpsReplay::init()
{
    QVERIFY(setUpTab());
    // The map's engine takes the window for a while as it starts: not in the middle of a replay.
    m_tab->map()->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->isLoaded(), 30000);
}

void TestGpsReplay::cleanup()
{
    tearDownTab();
}

QString TestGpsReplay::write(const QByteArray &bytes)
{
    const QString path = m_work.filePath(QStringLiteral("log%1.nmea").arg(++m_files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestGpsReplay::play(const QString &path, int speed)
{
    child<QComboBox>("gps_com")->setCurrentIndex(3);
    child<QLineEdit>("gps_replayFile")->setText(path);
    child<QComboBox>("gps_replaySpeed")->setCurrentIndex(speed);
    button()->click();
}

void TestGpsReplay::pacing_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QList<qint64>>("delays");
    const QByteArray gsv = "$GPGSV,1,1,01,05,06,110,19*70\r\n";
    QTest::newRow("a burst a second")
        << QByteArrayList{"$GPRMC,120000.00,A,x*00\r\n", gsv, "$GPRMC,120001.00,A,x*00\r\n"} << 1.0
        << QList<qint64>{0, 0, 1000};
    QTest::newRow("ten times as fast")
        << QByteArrayList{"$GPRMC,120000.00,A,x*00\r\n", gsv, "$GPRMC,120001.00,A,x*00\r\n"} << 10.0
        << QList<qint64>{0, 0, 100};
    QTest::newRow("fractions of a second, GGA")
        << QByteArrayList{"$GPGGA,120000.50,x*00", "$GPGGA,120001.25,x*00", "$GPGGA,120001.3,x*00"} << 1.0
        << QList<qint64>{0, 750, 50};
    QTest::newRow("past midnight") << QByteArrayList{"$GPRMC,235959.00,A*00", "$GPRMC,000000.00,A*00"} << 2.0
                                   << QList<qint64>{0, 500};
    QTest::newRow("other talkers") << QByteArrayList{"$GNRMC,120000,A*00", "$GNGGA,120002,1*00"} << 1.0
                                   << QList<qint64>{0, 2000};
    QTest::newRow("no times: ten a second")
        << QByteArrayList{gsv, gsv, gsv} << 1.0 << QList<qint64>{0, 100, 100};
    QTest::newRow("no times, twice as fast")
        << QByteArrayList{gsv, gsv, gsv} << 2.0 << QList<qint64>{0, 50, 50};
    QTest::newRow("as fast as possible")
        << QByteArrayList{"$GPRMC,120000.00,A*00", gsv, "$GPRMC,120005.00,A*00"} << 0.0
        << QList<qint64>{0, 0, 0};
    QTest::newRow("comments and blank lines are never waited for")
        << QByteArrayList{"# a receiver\r\n", gsv, "\r\n", "# more\n", gsv} << 1.0
        << QList<qint64>{0, 0, 0, 0, 100};
    QTest::newRow("searching receiver, then its clock")
        << QByteArrayList{gsv, "$GPRMC,,V,,,,,,,,,,N*53", "$GPRMC,120000.00,A*00", gsv,
                          "$GPRMC,120001.00,A*00"}
        << 1.0 << QList<qint64>{0, 100, 100, 0, 1000};
    QTest::newRow("a clock that goes back or jumps is not waited for")
        << QByteArrayList{"$GPRMC,120010,A*00", "$GPRMC,120000,A*00", "$GPRMC,120001,A*00",
                          "$GPRMC,130001,A*00", "$GPRMC,130002,A*00"}
        << 1.0 << QList<qint64>{0, 0, 1000, 0, 1000};
    QTest::newRow("a time that is none") << QByteArrayList{"$GPRMC,1200x0,A*00", "$GPRMC,126000,A*00", gsv}
                                         << 1.0 << QList<qint64>{0, 100, 100};
}

void TestGpsReplay::pacing()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(double, speed);
    QFETCH(QList<qint64>, delays);
    ReplayPacer pacer(speed);
    for (int round = 0; round < 2; ++round) {
        QList<qint64> got;
        for (const QByteArray &line : lines)
            got << pacer.delayBefore(line);
        QCOMPARE(got, delays);
        pacer.restart(); // and the same again from the start
    }
}

void TestGpsReplay::playsAtTheReceiversPace_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("speed"); // index in gps_replaySpeed
    QTest::addColumn<int>("stepMs");
    QByteArray timed;
    for (int i = 0; i < 8; ++i)
        timed += rmc(QTime(23, 59, 56).addSecs(i)) + "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n";
    QTest::newRow("a second apart at 10x") << timed << 3 << 100;
    QTest::newRow("a second apart at 5x") << timed << 2 << 200;
    QTest::newRow("no times at 1x") << QByteArray("$GPGSV,1,1,01,05,06,110,19*70\r\n").repeated(8) << 0
                                    << 100;
}

// Each step after the one before as the receiver's clock says, the progress bar running to its
// end, and the tab saying so and keeping what it showed.
void TestGpsReplay::playsAtTheReceiversPace()
{
    QFETCH(QByteArray, log);
    QFETCH(int, speed);
    QFETCH(int, stepMs);
    QList<qint64> at;
    QList<int> progress;
    QElapsedTimer clock;
    // When each sentence came out (several may come together after a late turn of the timer).
    connect(m_tab->replay(), &NmeaReplay::sentences, this, [&](const QByteArray &batch) {
        for (int n = batch.count("\n$GP") + 1; n > 0; --n)
            at << clock.elapsed();
    });
    connect(m_tab->replay(), &NmeaReplay::progressChanged, this, [&](int p) { progress << p; });
    clock.start();
    play(write(log), speed);
    QCOMPARE(button()->text(), QStringLiteral("停止回放"));
    QVERIFY(!child<QComboBox>("gps_com")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(button()->text(), QStringLiteral("开始回放"), 10000);
    QCOMPARE(at.size(), log.count("\n$GP") + 1);
    // Each when the receiver's clock says, counted from the start: never early, and late by little
    // (the timer's own lateness does not add up).
    const int perStep = at.size() / 8;
    for (int i = 0; i < at.size(); ++i) {
        const qint64 late = at[i] - i / perStep * stepMs;
        QVERIFY2(late >= -2 && late < NmeaReplay::kMaxLagMs + 150,
                 qPrintable(QStringLiteral("step %1 late by %2 ms").arg(i).arg(late)));
    }
    QVERIFY(std::is_sorted(progress.begin(), progress.end()));
    QCOMPARE(progress.last(), NmeaReplay::kProgressRange);
    QCOMPARE(child<QProgressBar>("gps_replayProgress")->value(),
             child<QProgressBar>("gps_replayProgress")->maximum());
    QTRY_VERIFY(area().contains(QStringLiteral("回放结束")));
    QVERIFY(child<QComboBox>("gps_com")->isEnabled());
    if (log.startsWith("$GPRMC")) {
        QCOMPARE(label("label_gps_utc_time"), QStringLiteral("00时00分03.000秒"));
        QCOMPARE(label("label_gps_utc_data"), QStringLiteral("2013年05月01日"));
    } else {
        QCOMPARE(label("label_gps_num_view"), QStringLiteral("01"));
    }
}

// Over a minute of the receiver's clock, played ten times as fast, the replay ends within 5 % of
// six seconds: the waits are counted from the start, not each from the last.
void TestGpsReplay::aMinuteOfLogKeepsTheReceiversClock()
{
    QByteArray log;
    for (int i = 0; i <= 60; ++i)
        log += rmc(QTime(12, 0).addSecs(i)) + "$GPGSV,1,1,01,05,06,110,19*70\r\n";
    NmeaReplay replay;
    QSignalSpy finished(&replay, &NmeaReplay::finished);
    QElapsedTimer t;
    t.start();
    QVERIFY(replay.start(write(log), 10));
    QVERIFY(finished.wait(20000));
    QVERIFY2(qAbs(t.elapsed() - 6000) < 300, qPrintable(QString::number(t.elapsed())));
}

// A real receiver's log, as fast as possible: it ends within moments, with the labels and the
// whole track that the same log gives through the serial port.
void TestGpsReplay::realLogAsFastAsPossible()
{
    const QString path = QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea/quectel.log");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        QSKIP("the receiver logs are not here");
    const QByteArray log = f.readAll();

    // Through the port first, in irregular pieces.
    auto *box = child<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    child<QPushButton>("openCloseButton_gps")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
    for (int at = 0, step = 1; at < log.size(); at += step, step = (step * 37 + 11) % 700 + 1) {
        QVERIFY(m_board->write(log.mid(at, step)));
        QTest::qWait(2);
    }
    QTRY_COMPARE(label("label_gps_utc_time"), QStringLiteral("02时21分02.000秒"));
    QTest::qWait(100);
    QStringList byPort;
    for (int i = 0; i < kGpsLabelCount; ++i)
        byPort << label(GpsTab::labelName(GpsLabel(i)));
    const std::deque<GpsFix> trackByPort = m_tab->track().fixes();
    QVERIFY(trackByPort.size() > 10);
    child<QPushButton>("openCloseButton_gps")->click();
    child<QPushButton>("gps_clearTrackButton")->click();
    for (int i = 0; i < kGpsLabelCount; ++i)
        child<QLabel>(QLatin1String(GpsTab::labelName(GpsLabel(i))))->clear();

    QElapsedTimer t;
    t.start();
    play(path, 4);
    QTRY_COMPARE_WITH_TIMEOUT(button()->text(), QStringLiteral("开始回放"), 5000);
    QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
    for (int i = 0; i < kGpsLabelCount; ++i)
        QCOMPARE(label(GpsTab::labelName(GpsLabel(i))), byPort[i]);
    QCOMPARE(label("label_latitude"), QStringLiteral("-36.7459913S"));
    QVERIFY(m_tab->track().fixes() == trackByPort);
    QVERIFY(!child<GpsSkyView>("gps_skyView")->shown().isEmpty());
    QTRY_VERIFY2(area().contains(QStringLiteral("回放结束")), qPrintable(area().right(300)));
}

// Stopped halfway it stays where it was; played again, it starts from the first line.
void TestGpsReplay::stopAndPlayAgain()
{
    QByteArray log;
    for (int i = 0; i < 20; ++i)
        log += rmc(QTime(10, 0, 0).addSecs(i));
    const QString path = write(log);
    play(path, 3);
    QTRY_COMPARE(label("label_gps_utc_time"), QStringLiteral("10时00分02.000秒"));
    button()->click();
    QCOMPARE(button()->text(), QStringLiteral("开始回放"));
    QTRY_VERIFY(area().contains(QStringLiteral("回放已停止")));
    QVERIFY(!m_tab->replay()->isRunning());
    const int stoppedAt = child<QProgressBar>("gps_replayProgress")->value();
    QVERIFY(stoppedAt > 0 && stoppedAt < 1000);
    const QString shown = label("label_gps_utc_time");
    QTest::qWait(400);
    QCOMPARE(label("label_gps_utc_time"), shown);

    QElapsedTimer t;
    t.start();
    button()->click();
    QTRY_COMPARE(label("label_gps_utc_time"), QStringLiteral("10时00分00.000秒"));
    QVERIFY(t.elapsed() < 1000);
    QTRY_COMPARE(label("label_gps_utc_time"), QStringLiteral("10时00分01.000秒"));
    QVERIFY(child<QProgressBar>("gps_replayProgress")->value() < stoppedAt);
    QVERIFY(!area().contains(QStringLiteral("回放结束")));
}

// A device's sentences in a log are not acted on: no file is written, no map moved for it; the
// receiver's sentences around them are.
void TestGpsReplay::deviceSentencesAreIgnored()
{
    const QString path = write(
        "$QRSET,5,S,JPG,0,0*\r\n$QRFLE,5,pushed.txt*HELLO\r\n" + rmc(QTime(8, 15, 30)) +
        "$QRLOC,3020.1234,N,12030.5678,E*\r\n$QRPLO,3020.1234,N,12030.5678,E*\r\n" + rmc(QTime(8, 15, 31)));
    play(path, 4);
    QTRY_COMPARE(button()->text(), QStringLiteral("开始回放"));
    QCOMPARE(label("label_gps_utc_time"), QStringLiteral("08时15分31.000秒"));
    QCOMPARE(int(m_tab->track().size()), 2);
    QVERIFY(!QFile::exists(QStringLiteral("pushed.txt")));
    QVERIFY(!m_tab->reader().collectingFile());
    QVERIFY(!m_tab->gps_link_active());
}

// A log of megabytes, one line of it far too long, goes through in pieces of bounded size while
// the window keeps its turns.
void TestGpsReplay::bigFileGoesInBoundedPieces()
{
    QByteArray log;
    const int fixes = 30000;
    for (int i = 0; i < fixes; ++i) {
        log += rmc(QTime(0, 0).addSecs(i));
        if (i == fixes / 2)
            log += QByteArray(3 * NmeaReplay::kMaxLineBytes, 'x') + "\r\n";
    }
    const QString path = write(log);
    int largest = 0;
    connect(m_tab->replay(), &NmeaReplay::sentences, this,
            [&](const QByteArray &b) { largest = qMax(largest, int(b.size())); });
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { longestGap = qMax(longestGap, sinceTick.restart()); });
    tick.start(10);
    sinceTick.start();
    play(path, 4);
    QTRY_COMPARE_WITH_TIMEOUT(button()->text(), QStringLiteral("开始回放"), 30000);
    QCOMPARE(int(m_tab->track().size()), fixes);
    QVERIFY2(largest <= NmeaReplay::kMaxBatchBytes + NmeaReplay::kMaxLineBytes,
             qPrintable(QString::number(largest)));
    QVERIFY2(longestGap < 500 * kSlowdown, qPrintable(QString::number(longestGap)));
}

void TestGpsReplay::missingFileSaysSo()
{
    // What the browse button picks is what plays.
    m_dialogs->fileAnswers << m_work.filePath(QStringLiteral("not-there.nmea"));
    child<QComboBox>("gps_com")->setCurrentIndex(3);
    child<QToolButton>("gps_replayBrowse")->click();
    QCOMPARE(child<QLineEdit>("gps_replayFile")->text(), m_work.filePath(QStringLiteral("not-there.nmea")));
    button()->click();
    QCOMPARE(button()->text(), QStringLiteral("开始回放"));
    QTRY_VERIFY(area().contains(QStringLiteral("无法打开回放文件")));
    QVERIFY(child<QComboBox>("gps_com")->isEnabled());
    QVERIFY(!m_tab->replay()->isRunning());
}

void TestGpsReplay::emptyNameSaysSo()
{
    play(QString(), 0);
    QCOMPARE(button()->text(), QStringLiteral("开始回放"));
    QTRY_VERIFY(area().contains(QStringLiteral("未选择文件")));
    QVERIFY(!m_tab->replay()->isRunning());
}

QTEST_MAIN(TestGpsReplay)
#include "tst_gpsreplay.moc"
