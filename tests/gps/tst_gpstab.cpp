#include "../net/loopback.h"
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/serialport.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"
#include "tools/net/mytcpserver.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <functional>

#include "mapstate.h"

// The GPS tab through its real sources: a receiver on a pty, a device on a loopback TCP connection,
// and the map page with tiles from a local server.
class TestGpsTab : public QObject, protected SerialTabFixture<GpsTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void receiverFillsLabelsAndMovesTheMap();
    void receiverLogThroughThePort();
    void receiveArea();
    void deviceConnectsAndIsAlone();
    void mapPictureReplies_data();
    void mapPictureReplies();
    void pushedFiles();
    void pushedFilesStayInTheFolder();
    void unfinishedPushKeepsTheOldFile_data();
    void unfinishedPushKeepsTheOldFile();
    void refusedPushEndsAfterTheStallTime();
    void unreadRepliesAreBounded_data();
    void unreadRepliesAreBounded();
    void queuedRequestsLeaveWithTheirDevice_data();
    void queuedRequestsLeaveWithTheirDevice();
    void disconnectDropsAHalfSentence();
    void failedListenSaysWhy();

private:
    template <class T> T *widget(const QString &name) const
    {
        T *c = m_tab->template findChild<T *>(name);
        if (!c)
            qFatal("no widget %s", qPrintable(name));
        return c;
    }
    QString label(const QString &name) const { return widget<QLabel>(name)->text(); }
    QString area() const { return widget<QTextEdit>("recvEdit_gps")->toPlainText(); }
    QJsonObject mapState();
    // Starts the server on a free port and connects a device to it.
    std::unique_ptr<QTcpSocket> connectDevice();
    // Reads one map image reply: its payload, or empty when none came whole.
    static QByteArray readReply(QTcpSocket &device);
    // Opens the GPS port on the pty board.
    bool openPort();
    // Files in the working directory, hidden ones too.
    static QStringList folder();

    QProcess m_tiles;
    QTemporaryDir m_work;
    QString m_oldDir;
    quint16 m_port = 0;
};

void TestGpsTab::initTestCase()
{
    QVERIFY(listBoard("gps"));
    m_tiles.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_TEST_SOURCE_DIR "/tileserver.py")});
    QVERIFY(m_tiles.waitForReadyRead(10000));
    const QByteArray base = "http://127.0.0.1:" + m_tiles.readLine().trimmed();
    qputenv("PELMORA_MAP_TILE_URL", base + "/normal/{z}/{x}/{y}.png");
    qputenv("PELMORA_MAP_HYBRID_TILE_URL", base + "/hybrid/{z}/{y}/{x}");
    qputenv("PELMORA_MAP_HYBRID_LABEL_URL", "");
    // Pushed files and save.jpg go to the working directory.
    QVERIFY(m_work.isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_work.path());
}

void TestGpsTab::cleanupTestCase()
{
    QDir::setCurrent(m_oldDir);
    m_tiles.closeWriteChannel(); // the server ends with its input
    if (!m_tiles.waitForFinished(3000))
        m_tiles.kill();
    m_tiles.waitForFinished();
}

void TestGpsTab::init()
{
    QVERIFY(setUpTab());
    m_tab->resize(840, 595);
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->isLoaded(), 30000);
}

void TestGpsTab::cleanup()
{
    tearDownTab();
}

QJsonObject TestGpsTab::mapState()
{
    return mapStateOf(widget<QWebEngineView>("webView_gps"));
}

std::unique_ptr<QTcpSocket> TestGpsTab::connectDevice()
{
    m_port = loopback::freeTcpPort();
    widget<QComboBox>("gps_com")->setCurrentIndex(1);
    widget<QSpinBox>("gps_tcp_port_s")->setValue(m_port);
    widget<QPushButton>("gps_tcp_server_link")->click();
    if (!m_tab->server()->isListening())
        return nullptr;
    auto device = loopback::connectTo(m_port);
    if (device && !QTest::qWaitFor([&] { return m_tab->server()->clientCount() == 1; }, 3000))
        return nullptr;
    return device;
}

QByteArray TestGpsTab::readReply(QTcpSocket &device)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (got.size() >= 7) {
            quint32 n = 0;
            memcpy(&n, got.constData() + 3, 4);
            if (got.size() >= qint64(n) + 9)
                break;
        }
        device.waitForReadyRead(20);
        got += device.readAll();
        QCoreApplication::processEvents();
    }
    if (got.size() < 9 || !got.startsWith(QByteArray("$\x02\xFD", 3)))
        return QByteArray();
    quint32 n = 0;
    memcpy(&n, got.constData() + 3, 4);
    if (got.size() != qint64(n) + 9 || !got.endsWith(QByteArray("\xFD\x02", 2)))
        return QByteArray();
    return got.mid(7, int(n));
}

bool TestGpsTab::openPort()
{
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    return m_tab->portGroup()->isOpen();
}

QStringList TestGpsTab::folder()
{
    return QDir::current().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                     QDir::Name);
}

void TestGpsTab::receiverFillsLabelsAndMovesTheMap()
{
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
    QVERIFY(!widget<QComboBox>("gps_com")->isEnabled());
    QCOMPARE(label("label_gps_utc_data"), QStringLiteral("未知"));

    const QByteArray log = "$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n"
                           "$GPRMC,081530.25,A,0420.1234,N,00030.5678,W,0.5,54.7,010513,,,A*6C\r\n"
                           "$GPVTG,54.7,T,,M,0.5,N,36.0,K*48\r\n"
                           "$GPGGA,081530.25,0420.1234,N,00030.5678,W,1,08,0.9,545.4,M,46.9,M,,*47\r\n"
                           "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
    // In irregular pieces, a poll or more apart.
    for (int at = 0, step = 7; at < log.size(); at += step, step = step * 3 % 41 + 5) {
        QVERIFY(m_board->write(log.mid(at, step)));
        QTest::qWait(15);
    }
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("11"));
    QCOMPARE(label("label_gps_location"), QStringLiteral("3D定位"));
    QCOMPARE(label("label_latitude"), QStringLiteral("04.3353900N"));
    QCOMPARE(label("label_latitude_2"), QStringLiteral("=04°20.1234'N"));
    QCOMPARE(label("label_longitude"), QStringLiteral("-000.5094633W"));
    QCOMPARE(label("label_longitude_2"), QStringLiteral("=000°30.5678'W"));
    QCOMPARE(label("label_gps_utc_data"), QStringLiteral("2013年05月01日"));
    QCOMPARE(label("label_gps_utc_time"), QStringLiteral("08时15分30.250秒"));
    QCOMPARE(label("label_gps_utc8_time"), QStringLiteral("16时15分30.250秒"));
    QCOMPARE(label("label_gps_seed"), QStringLiteral("10.000m/s"));
    QCOMPARE(label("label_gps_seed_2"), QStringLiteral("=36.0km/h"));
    QCOMPARE(label("label_lgps_high"), QStringLiteral("545.4米"));
    QCOMPARE(label("label_gps_num"), QStringLiteral("08"));
    // Near the equator and the prime meridian the map moves too.
    QTRY_VERIFY_WITH_TIMEOUT(!mapState().value(QStringLiteral("marker")).isNull(), 5000);
    const QJsonArray marker = mapState().value(QStringLiteral("marker")).toArray();
    QCOMPARE(marker.at(0).toDouble(), 4.33539);
    QCOMPARE(marker.at(1).toDouble(), -0.5094633);
}

// A real receiver's log (southern hemisphere, six decimals of minutes, GPGSA saying 2D), in irregular
// pieces through the port: the labels end as the log's last sentences say, the marker where gpsd puts it.
void TestGpsTab::receiverLogThroughThePort()
{
    QFile f(QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea/quectel.log"));
    if (!f.exists())
        QSKIP("the receiver logs are not here");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
    for (int at = 0, step = 1; at < log.size(); at += step, step = (step * 37 + 11) % 700 + 1) {
        QVERIFY(m_board->write(log.mid(at, step)));
        QTest::qWait(2);
    }
    QTRY_COMPARE(label("label_gps_utc_time"), QStringLiteral("02时21分02.000秒"));
    QCOMPARE(label("label_latitude"), QStringLiteral("-36.7459913S"));
    QCOMPARE(label("label_latitude_2"), QStringLiteral("=36°44.759484'S"));
    QCOMPARE(label("label_longitude"), QStringLiteral("174.7345483E"));
    QCOMPARE(label("label_gps_utc8_time"), QStringLiteral("10时21分02.000秒"));
    QCOMPARE(label("label_lgps_high"), QStringLiteral("56.1米"));
    QCOMPARE(label("label_gps_num_view"), QStringLiteral("16"));
    QCOMPARE(label("label_gps_location"), QStringLiteral("2D定位"));
    QTRY_VERIFY_WITH_TIMEOUT(
        qAbs(mapState().value(QStringLiteral("marker")).toArray().at(0).toDouble() + 36.7459914) < 2e-7,
        5000);
    QVERIFY(qAbs(mapState().value(QStringLiteral("marker")).toArray().at(1).toDouble() - 174.7345484) < 2e-7);
}

void TestGpsTab::receiveArea()
{
    auto *box = widget<QComboBox>("gps_portBox");
    box->setCurrentIndex(box->findText(m_boardPath));
    widget<QPushButton>("openCloseButton_gps")->click();
    widget<QCheckBox>("checkBox_gps_re16")->setChecked(true);
    QVERIFY(m_board->write("$GP\r\n"));
    QTRY_COMPARE(area(), QStringLiteral("24 47 50 0D 0A "));
    widget<QCheckBox>("checkBox_gps_re16")->setChecked(false);
    widget<QPushButton>("gps_cleanButton")->click();
    // Markup in received text is shown as text; a zero byte hides the rest of its chunk.
    QVERIFY(m_board->write(QByteArray("<b>A</b>\0B", 10)));
    QTRY_COMPARE(area(), QStringLiteral("<b>A</b>"));
    // The area keeps its bound however much comes.
    QByteArray line(100, 'x');
    line += "\r\n";
    for (int i = 0; i < 40; ++i) {
        QVERIFY(m_board->write(line.repeated(20)));
        QTest::qWait(12);
    }
    QTRY_VERIFY(area().endsWith(QStringLiteral("xxxx\n")));
    QVERIFY(widget<QTextEdit>("recvEdit_gps")->document()->characterCount() <= GpsTab::kAreaChars * 5 / 4);
}

void TestGpsTab::deviceConnectsAndIsAlone()
{
    auto device = connectDevice();
    QVERIFY(device);
    QVERIFY(!widget<QComboBox>("gps_com")->isEnabled());
    QCOMPARE(widget<QPushButton>("gps_tcp_server_link")->text(), QStringLiteral("停止"));
    QTRY_VERIFY(area().contains(QStringLiteral("监听成功")));
    QTRY_VERIFY(area().contains(QStringLiteral("上线通知:[127.0.0.1:%1]").arg(device->localPort())));
    // A second device is let in and put out at once, without a word.
    auto second = loopback::connectTo(m_port);
    QVERIFY(second);
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QAbstractSocket::UnconnectedState, 3000);
    QCOMPARE(area().count(QStringLiteral("上线通知")), 1);
    // Data comes in, shown with its sender.
    device->write("$GPGSV,3,1,07*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("07"));
    QVERIFY(area().contains(QStringLiteral("[127.0.0.1:%1]").arg(device->localPort())));
    widget<QPushButton>("gps_tcp_server_link")->click();
    QTRY_VERIFY(area().contains(QStringLiteral("下线通知")));
    QTRY_VERIFY(area().contains(QStringLiteral("停止监听成功")));
    QVERIFY(widget<QComboBox>("gps_com")->isEnabled());
}

void TestGpsTab::mapPictureReplies_data()
{
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<bool>("jpg");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("notice");
    QTest::newRow("rgb565 default size") << QByteArray() << false << QSize(320, 240) << QString();
    QTest::newRow("rgb565 smaller") << QByteArray("$QRSET,12,N,RGB565,160,90*\r\n") << false << QSize(160, 90)
                                    << QString();
    QTest::newRow("jpg") << QByteArray("$QRSET,25,N,JPG,0,0*\r\n") << true << QSize(320, 240) << QString();
    // A picture larger than 1024 a side is refused, and the size stays as it was.
    QTest::newRow("too large keeps the size")
        << QByteArray("$QRSET,12,N,RGB565,160,90*\r\n$QRSET,12,N,RGB565,65535,65535*\r\n") << false
        << QSize(160, 90) << QStringLiteral("拒绝地图图片尺寸65535×65535：宽和高最多1024像素");
}

void TestGpsTab::mapPictureReplies()
{
    QFETCH(QByteArray, setup);
    QFETCH(bool, jpg);
    QFETCH(QSize, size);
    QFETCH(QString, notice);
    auto device = connectDevice();
    QVERIFY(device);
    if (!setup.isEmpty()) {
        device->write(setup);
        QTest::qWait(300);
    }
    // The tiles of the normal map are red; wait until they show.
    QTRY_VERIFY_WITH_TIMEOUT(m_tab->map()->snapshot(64, 64).pixel(32, 10) == qRgb(255, 0, 0), 15000);
    device->write("$QRLOC,3020.1234,N,12030.5678,E*\r\n");
    const QByteArray payload = readReply(*device);
    QVERIFY(!payload.isEmpty());
    QImage picture;
    if (jpg) {
        QVERIFY(picture.loadFromData(payload, "JPG"));
        QFile saved(QStringLiteral("save.jpg"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), payload);
    } else {
        QCOMPARE(payload.size(), size.width() * size.height() * 2);
        picture = QImage(reinterpret_cast<const uchar *>(payload.constData()), size.width(), size.height(),
                         size.width() * 2, QImage::Format_RGB16)
                      .copy();
    }
    QCOMPARE(picture.size(), size);
    // Map above, logo at the bottom left.
    const QRgb top = picture.pixel(size.width() / 2, 5);
    QVERIFY2(qRed(top) > 200 && qGreen(top) < 60 && qBlue(top) < 60, qPrintable(QString::number(top, 16)));
    const QRgb logo = picture.pixel(60, size.height() - 15);
    QVERIFY2(qBlue(logo) > qRed(logo), qPrintable(QString::number(logo, 16)));
    // The map was moved there first.
    QTRY_COMPARE(mapState().value(QStringLiteral("marker")).toArray().at(1).toDouble(), 120.5094633);
    if (!notice.isEmpty())
        QCOMPARE(area().count(notice), 1);
    QVERIFY(!area().contains(QStringLiteral("拒绝地图图片尺寸")) || !notice.isEmpty());
}

void TestGpsTab::pushedFiles()
{
    auto device = connectDevice();
    QVERIFY(device);
    QByteArray content("HE$LO*\0\xFF", 8);
    device->write("$QRFLE,8,a.txt*" + content + "$GPGSV,3,1,05*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("05"));
    QFile a(QStringLiteral("a.txt"));
    QVERIFY(a.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), content);
    // A name never leaves the working directory.
    device->write("$QRFLE,5,../b.txt*WORLD");
    QTRY_VERIFY(QFile::exists(QStringLiteral("b.txt")));
    QTRY_COMPARE(QFileInfo(QStringLiteral("b.txt")).size(), qint64(5));
    QVERIFY(!QFile::exists(QStringLiteral("../b.txt")));
    // Names that are no file are refused, and their bytes are not taken for sentences.
    device->write("$QRFLE,11,..*$GPGSV,1,1*$GPGSV,3,1,06*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("06"));
    QVERIFY(area().contains(QStringLiteral("拒绝接收文件")));
}

void TestGpsTab::pushedFilesStayInTheFolder()
{
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    QFile v(victim);
    QVERIFY(v.open(QIODevice::WriteOnly) && v.write("PRECIOUS") == 8);
    v.close();
    QVERIFY(QFile::link(victim, QStringLiteral("link.txt")));
    // What a file made here by the user gets: the umask's bits.
    QFile usual(QStringLiteral("usual.txt"));
    QVERIFY(usual.open(QIODevice::WriteOnly));
    usual.close();

    auto device = connectDevice();
    QVERIFY(device);
    // Hidden names are refused like "..", also behind a folder part.
    device->write("$QRFLE,5,.bashrc*HELLO$QRFLE,5,../.profile*WORLD$GPGSV,3,1,05*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("05"));
    QVERIFY(!QFile::exists(QStringLiteral(".bashrc")) && !QFile::exists(QStringLiteral(".profile")));
    QVERIFY(!QFile::exists(QStringLiteral("../.profile")));
    QCOMPARE(area().count(QStringLiteral("拒绝接收文件")), 2);

    // A link under the pushed name is replaced by the file, not written through.
    device->write("$QRFLE,4,link.txt*DATA$GPGSV,3,1,06*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("06"));
    const QFileInfo pushed(QStringLiteral("link.txt"));
    QVERIFY(!pushed.isSymLink());
    QVERIFY(pushed.isFile());
    QFile p(pushed.filePath());
    QVERIFY(p.open(QIODevice::ReadOnly));
    QCOMPARE(p.readAll(), QByteArray("DATA"));
    QVERIFY(v.open(QIODevice::ReadOnly));
    QCOMPARE(v.readAll(), QByteArray("PRECIOUS"));
    QCOMPARE(pushed.permissions(), QFileInfo(usual).permissions());
    QVERIFY(folder().filter(QStringLiteral(".pelmora")).isEmpty());
    QFile::remove(QStringLiteral("link.txt"));
    QFile::remove(QStringLiteral("usual.txt"));
}

void TestGpsTab::unfinishedPushKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("disconnect");
    QTest::newRow("bytes stop coming") << false;
    QTest::newRow("device leaves") << true;
}

// A push that does not finish takes nothing from the folder: the file of that name stays as it
// was, and the half-written one is gone.
void TestGpsTab::unfinishedPushKeepsTheOldFile()
{
    QFETCH(bool, disconnect);
    QFile old(QStringLiteral("keep.txt"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("OLD") == 3);
    old.close();
    const QStringList before = folder();
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$QRFLE,10,keep.txt*abc");
    QTRY_VERIFY(area().contains(QStringLiteral("QRFLE")));
    // Until all its bytes are there, the file of that name is left alone.
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("OLD"));
    old.close();
    if (disconnect)
        device->disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(area().contains(QStringLiteral("文件接收中断")), GpsParser::kFileStallMs + 3000);
    QVERIFY(area().contains(QStringLiteral("keep.txt")));
    QCOMPARE(folder(), before);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("OLD"));
    old.close();
    QFile::remove(QStringLiteral("keep.txt"));
    if (disconnect)
        return;
    // Afterwards sentences are read again.
    device->write("$GPGSV,3,1,09*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("09"));
}

// A refused push whose bytes never come does not swallow what follows for ever.
void TestGpsTab::refusedPushEndsAfterTheStallTime()
{
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$QRFLE,5,..*");
    QTRY_VERIFY(area().contains(QStringLiteral("拒绝接收文件")));
    QTest::qWait(GpsParser::kFileStallMs + 500);
    device->write("$GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1*3A\r\n");
    QTRY_COMPARE(label("label_gps_location"), QStringLiteral("3D定位"));
}

void TestGpsTab::unreadRepliesAreBounded_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("tcp device") << false;
    QTest::newRow("serial device") << true;
}

// A device that asks for pictures and never reads them: what waits for it stays bounded, and the
// area says so once, not once per dropped picture.
void TestGpsTab::unreadRepliesAreBounded()
{
    QFETCH(bool, serial);
    std::unique_ptr<QTcpSocket> device;
    std::function<void(const QByteArray &)> send;
    std::function<qint64()> unsent;
    if (serial) {
        QVERIFY(openPort());
        send = [this](const QByteArray &b) { QVERIFY(m_board->write(b)); };
        unsent = [this] { return m_tab->portGroup()->port()->bytesToWrite(); };
    } else {
        device = connectDevice();
        QVERIFY(device);
        // The device takes one byte and no more; the rest waits in the system and then in the program.
        device->setReadBufferSize(1);
        const int id = m_tab->server()->clientIDs().value(0);
        send = [&device](const QByteArray &b) { device->write(b); };
        unsent = [this, id] { return m_tab->server()->PendingBytes(id); };
    }
    const qint64 reply = 1024 * 1024 * 2 + 9;
    send("$QRSET,12,N,RGB565,1024,1024*\r\n");
    QTest::qWait(300);
    // More pictures than the bound and every buffer of the system on the way hold.
    send(QByteArray("$QRLOC,3020.1234,N,12030.5678,E*\r\n").repeated(24) + "$GPGSV,3,1,42*00\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(label("label_gps_num_view"), QStringLiteral("42"), 60000);
    QVERIFY2(unsent() <= GpsTab::kMaxUnsentBytes + reply, qPrintable(QString::number(unsent())));
    QVERIFY(unsent() > GpsTab::kMaxUnsentBytes / 2);
    QCOMPARE(area().count(QStringLiteral("设备未取走回复，地图图片已丢弃")), 1);
}

void TestGpsTab::queuedRequestsLeaveWithTheirDevice_data()
{
    QTest::addColumn<bool>("stopServer");
    QTest::newRow("device leaves") << false;
    QTest::newRow("server stops") << true;
}

// Map moves a device asked for take three seconds each; when it goes, they go with it, and the
// next device is served at once. The device leaves and the next one comes from timers, that is
// while the tab is waiting between moves.
void TestGpsTab::queuedRequestsLeaveWithTheirDevice()
{
    QFETCH(bool, stopServer);
    auto first = connectDevice();
    QVERIFY(first);
    std::unique_ptr<QTcpSocket> next;
    QElapsedTimer sinceSent;
    qint64 servedAfter = -1;
    QTimer::singleShot(1500, this, [&] {
        if (stopServer) {
            widget<QPushButton>("gps_tcp_server_link")->click();
            widget<QPushButton>("gps_tcp_server_link")->click();
        } else {
            first->disconnectFromHost();
        }
    });
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        if (!next && area().contains(QStringLiteral("下线通知")) && m_tab->server()->isListening() &&
            m_tab->server()->clientCount() == 0) {
            next = loopback::connectTo(m_port);
            if (!next)
                return;
            next->write("$GPRMC,081530.25,A,3020.1234,N,12030.5678,E,0.5,54.7,010513,,,A*6C\r\n");
            sinceSent.start();
        }
        if (servedAfter < 0 && sinceSent.isValid() &&
            label("label_latitude") == QStringLiteral("30.3353900N"))
            servedAfter = sinceSent.elapsed();
    });
    watch.start(5);
    first->write(QByteArray("$QRPLO,3020.1234,N,12030.5678,E*\r\n").repeated(20));
    QTRY_VERIFY_WITH_TIMEOUT(servedAfter >= 0, 90000);
    qInfo("served %lld ms after its sentence", static_cast<long long>(servedAfter));
    QVERIFY2(servedAfter < 1000, qPrintable(QString::number(servedAfter)));
}

void TestGpsTab::disconnectDropsAHalfSentence()
{
    auto device = connectDevice();
    QVERIFY(device);
    device->write("$GPGSV,3,1,");
    QTest::qWait(200);
    device->disconnectFromHost();
    QTRY_VERIFY(area().contains(QStringLiteral("下线通知")));
    auto again = loopback::connectTo(m_port);
    QVERIFY(again);
    again->write("12*00\r\n$GPGSV,3,1,04*00\r\n");
    QTRY_COMPARE(label("label_gps_num_view"), QStringLiteral("04"));
}

void TestGpsTab::failedListenSaysWhy()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
    widget<QComboBox>("gps_com")->setCurrentIndex(1);
    widget<QSpinBox>("gps_tcp_port_s")->setValue(holder.serverPort());
    widget<QPushButton>("gps_tcp_server_link")->click();
    QVERIFY(!m_tab->server()->isListening());
    QCOMPARE(widget<QPushButton>("gps_tcp_server_link")->text(), QStringLiteral("监听"));
    QVERIFY(widget<QComboBox>("gps_com")->isEnabled());
    QTRY_VERIFY(area().contains(QStringLiteral("监听失败,原因:")));
}

QTEST_MAIN(TestGpsTab)
#include "tst_gpstab.moc"
