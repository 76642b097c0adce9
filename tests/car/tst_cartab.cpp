// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/portlists.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "tools/car/carscopepage.h"
#include "tools/car/cartab.h"
#include "tools/car/scopeseries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a frame as the tab expects it: the code byte, its complement 255 - code, the payload,
// then the same two bytes in reverse order. For example, code 1 with payload 0F gives 01 FE 0F FE
// 01. The tests below split such frames across writes and check that the parts join up again.
QByteArray frame(int code, const QByteArray &payload)
{
    const char k = char(code), inv = char(255 - code);
    return QByteArray(1, k) + QByteArray(1, inv) + payload + QByteArray(1, inv) + QByteArray(1, k);
}

// Turns a hex literal into raw bytes, so "0a141e28" becomes the four bytes 10, 20, 30, 40. This
// keeps the payloads in the tests byte-exact and easy to read.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Returns an opaque grey with all three channels equal. For example, grey(128) is qRgb(128, 128,
// 128).
QRgb grey(int g)
{
    return qRgb(g, g, g);
}

// Takes the label's pixmap by value and converts it to RGB32. Without the conversion, pixel()
// could return values that do not compare equal to the qRgb colours the tests expect.
QImage shown(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_RGB32);
}

// Returns the cache key of the label's current pixmap. A new key means a new picture was set,
// which is how the tests tell that a frame was drawn without comparing pixels.
qint64 shownKey(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue).cacheKey();
}

const QRgb kRed = qRgb(255, 0, 0);

// Returns true only when every pixel of row y has exactly this colour. A picture with zero width
// also counts as a match.
bool rowIs(const QImage &img, int y, QRgb colour)
{
    for (int x = 0; x < img.width(); ++x) {
        if (img.pixel(x, y) != colour)
            return false;
    }
    return true;
}

// The rows that are red across the whole picture.
QList<int> redRows(const QImage &img)
{
    // Collects the indices of rows that are fully red, from top to bottom. The CCD tests expect
    // exactly one such row, the threshold line.
    QList<int> rows;
    for (int y = 0; y < img.height(); ++y) {
        if (rowIs(img, y, kRed))
            rows << y;
    }
    return rows;
}

} // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it. So every
// test gets a freshly built tab, and the board and port lists come from the fixture. Anything a
// frame's length depends on must be set before openPort, because the lengths are fixed at open.
class TestCarTab : public QObject, protected SerialTabFixture<CarTab>
{
    Q_OBJECT
private slots:
    // Runs once, before any test.
    void initTestCase();
    void init();
    void cleanup();

    void formDefaults_data();
    void formDefaults();
    void formatListSwitchesOptionsPage();
    void controlsFollowThePort();
    void frameLengthsCapturedAtOpen_data();
    void frameLengthsCapturedAtOpen();
    void lineWidthChangeWaitsForReopen();

    void imagesShown_data();
    void imagesShown();
    void gridOnlyWhenTheViewIsLargeEnough();
    void splitFrameAfterNoiseAndFalseHeader();
    void lastImageFollowsTheRoom();
    void framesOfEveryKindInOneRead();
    void reopenForgetsHalfAFrame();

    void ccdStatisticsAndThreshold_data();
    void ccdStatisticsAndThreshold();
    void closedPortRedrawsOnSliderAndBasis();
    void nothingToRedrawBeforeTheFirstLine();
    void reopenedBufferWithoutLineKeepsPicture();
    void trajectoryScrollsAfterHtLines();
    void trajectoryFollowsSelectedSensor();
    void lineWidthOneHasNoDifferences();

    void textLinesBecomeSamples_data();
    void textLinesBecomeSamples();
    void textLinesExportPauseAndReopen();
    void replayedCaptureEqualsThePort();
    void replayIsPacedAndStops();

private:
    void select(const QString &boxName, const QString &text);
    void openPort();
    void closePort();
    // Sends bytes from the board and waits until the label shows a new picture.
    void sendAndWait(const QByteArray &bytes, const QString &label);
    void openCcd(int count, int width);
    void openTextLines();
    // Sends each chunk from the board as a read of its own.
    void sendChunks(const QByteArrayList &chunks);
};

void TestCarTab::initTestCase()
{
    // The board must be listed once before any test can select its path in the port box.
    QVERIFY(listBoard("car"));
}

void TestCarTab::init()
{
    // Each test starts from a new tab, so values from a previous test cannot carry over.
    QVERIFY(setUpTab());
}

void TestCarTab::cleanup()
{
    // Undoes setUpTab after each test, even one that failed.
    tearDownTab();
}

// Picks a combo item by its exact text. If the text is missing, the failure names that text.
// QVERIFY2 returns only from this helper, but Qt Test still records the failure for the running
// test.
void TestCarTab::select(const QString &boxName, const QString &text)
{
    auto *box = child<QComboBox>(boxName);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

// The board's path has to be chosen in the port box before the button is clicked. The check right
// after the click requires the open to finish at once, not later.
void TestCarTab::openPort()
{
    select("car_portBox", m_boardPath);
    child<QPushButton>("car_OpenCloseButton")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
}

void TestCarTab::closePort()
{
    // The same button toggles the port, so this must only be called while the port is open.
    child<QPushButton>("car_OpenCloseButton")->click();
    QVERIFY(!m_tab->portGroup()->isOpen());
}

// The cache key is read before the write, so a picture that was already showing cannot count as
// the new one. QTRY_VERIFY keeps the event loop running until the key changes or the timeout ends.
void TestCarTab::sendAndWait(const QByteArray &bytes, const QString &label)
{
    auto *l = child<QLabel>(label);
    const qint64 before = shownKey(l);
    QVERIFY(m_board->write(bytes));
    QTRY_VERIFY(shownKey(l) != before);
}

// The sensor count and the line width are set before the open, because the tab reads them only at
// that point.
void TestCarTab::openCcd(int count, int width)
{
    select("car_ccd_num", QString::number(count));
    child<QSpinBox>("car_ccd_line")->setValue(width);
    openPort();
}

// Each row is named "object.property" and gives the value that property must have on a tab that
// was just built.
void TestCarTab::formDefaults_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    auto row = [](const char *object, const char *property, const QVariant &value) {
        // Builds the row name from the two strings and stores the expected value as a QVariant.
        QTest::addRow("%s.%s", object, property) << QString(object) << QByteArray(property) << value;
    };
    row("tabWidget", "currentIndex", 0);
    row("tabWidget", "count", 3);
    row("car_img_stacked", "currentIndex", 0);
    row("car_imgBox", "count", 3);
    row("car_imgBox", "currentText", QStringLiteral("二值化图像"));
    row("car_img_w", "minimum", 1);
    row("car_img_w", "maximum", 999);
    row("car_img_w", "value", 80);
    row("car_img_h", "minimum", 1);
    row("car_img_h", "maximum", 999);
    row("car_img_h", "value", 60);
    row("car_bin_b", "text", QStringLiteral("先高后低"));
    row("car_bin_b", "checked", true);
    row("car_bin_l", "text", QStringLiteral("先低后高"));
    row("car_bin_l", "checked", false);
    row("car_img_color_1b", "text", QStringLiteral("1黑0白"));
    row("car_img_color_1b", "checked", true);
    row("car_img_color_0b", "text", QStringLiteral("0黑1白"));
    row("car_thr_val", "minimum", 0);
    row("car_thr_val", "maximum", 255);
    row("car_thr_val", "value", 128);
    row("car_img_rgb565_l", "text", QStringLiteral("RGB565小端"));
    row("car_img_rgb565_l", "checked", true);
    row("car_img_rgb565_b", "text", QStringLiteral("RGB565大端"));
    row("car_img_original", "scaledContents", false);
    row("car_ccd_num", "count", 2);
    row("car_ccd_num", "currentText", QStringLiteral("1"));
    row("car_ccd_line", "minimum", 1);
    row("car_ccd_line", "maximum", 9999);
    row("car_ccd_line", "value", 128);
    row("car_ccd_img1", "minimumSize", QSize(320, 110));
    row("car_ccd_img2", "minimumSize", QSize(320, 110));
    row("car_ccd_label1", "text", QStringLiteral("线性CCD1"));
    row("car_ccd_label2", "text", QStringLiteral("线性CCD2"));
    for (const char *s : {"car_ccd_val1", "car_ccd_val2"}) {
        row(s, "minimum", 0);
        row(s, "maximum", 255);
        row(s, "value", 128);
        // Stored as an int. formDefaults turns the property's enum value into an int before
        // comparing.
        row(s, "orientation", int(Qt::Vertical));
    }
    row("car_ccd_val1_max", "text", QStringLiteral("255"));
    row("car_ccd_val1_text", "text", QStringLiteral("128"));
    row("car_ccd_val1_min", "text", QStringLiteral("0"));
    row("car_ccd_val2_max", "text", QStringLiteral("255"));
    row("car_ccd_val2_text", "text", QStringLiteral("128"));
    row("car_ccd_val2_min", "text", QStringLiteral("0"));
    row("car_ccd_gray", "text", QStringLiteral("灰度值"));
    row("car_ccd_gray", "checked", false);
    row("radioButton_4", "text", QStringLiteral("差分波形值"));
    row("radioButton_4", "checked", true);
    row("car_ccd_basis", "title", QStringLiteral("二值化依据"));
    for (const char *n : {"1", "2"}) {
        row(qPrintable(QString("car_ccd_gray%1_max").arg(n)), "text", QStringLiteral("最大灰度值："));
        row(qPrintable(QString("car_ccd_gray%1_min").arg(n)), "text", QStringLiteral("最小灰度值："));
        row(qPrintable(QString("car_ccd_gray%1_ave").arg(n)), "text", QStringLiteral("平均灰度值："));
        row(qPrintable(QString("car_ccd_maxdiff%1").arg(n)), "text", QStringLiteral("最大差分值："));
    }
    row("car_ccd_label_track", "text", QStringLiteral("轨迹记录"));
    row("car_ccd_img", "minimumSize", QSize(320, 220));
    row("car_ccd_img_sel", "currentText", QStringLiteral("1"));
    row("car_OpenCloseButton", "text", QStringLiteral("打开串口"));
    row("car_iserror_check", "checked", true);
    row("car_is_relink_check", "checked", true);
}

// Looks up the child by object name and reads the property by name through the meta-object system.
// An invalid QVariant means the object has no such property.
void TestCarTab::formDefaults()
{
    QFETCH(QString, object);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QObject *o = m_tab->findChild<QObject *>(object);
    QVERIFY2(o, qPrintable(object));
    QVariant actual = o->property(property.constData());
    QVERIFY2(actual.isValid(), property.constData());
    // Enum properties such as orientation come back with their own type. Converting them to int
    // lets them compare equal to a row stored as an int.
    if (value.userType() == QMetaType::Int && actual.userType() != QMetaType::Int)
        actual = actual.toInt();
    QCOMPARE(actual, value);
}

void TestCarTab::formatListSwitchesOptionsPage()
{
    // Checks the order and captions of the three pages, and that the third page is the tab's scope
    // page.
    auto *tabs = child<QTabWidget>("tabWidget");
    QCOMPARE(tabs->tabText(0), QStringLiteral("摄像头"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("线性CCD"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("虚拟示波器"));
    QCOMPARE(tabs->widget(2), static_cast<QWidget *>(m_tab->scopePage()));
    auto *box = child<QComboBox>("car_imgBox");
    QCOMPARE(box->itemText(1), QStringLiteral("灰度图像"));
    QCOMPARE(box->itemText(2), QStringLiteral("彩色图像"));
    auto *pages = child<QStackedWidget>("car_img_stacked");
    // Going 2, 1, 0 from the start page 0 makes each step a real change of index. So each step
    // proves that the format combo drives the stacked widget.
    for (int i : {2, 1, 0}) {
        box->setCurrentIndex(i);
        QCOMPARE(pages->currentIndex(), i);
    }
    // isVisibleTo checks that each option widget lives on the page for its format: bit order on
    // the binarised page, threshold on the grey page, and byte order on the colour page.
    QVERIFY(child<QRadioButton>("car_bin_b")->isVisibleTo(pages->widget(0)));
    QVERIFY(child<QSpinBox>("car_thr_val")->isVisibleTo(pages->widget(1)));
    QVERIFY(child<QRadioButton>("car_img_rgb565_b")->isVisibleTo(pages->widget(2)));
}

void TestCarTab::controlsFollowThePort()
{
    // These widgets set how frames are cut, so they must be disabled while the port is open.
    const QStringList frozen{"car_portBox",      "car_baudRateBox",  "car_dataBitsBox",  "car_parityBox",
                             "car_stopBitsBox",  "car_imgBox",       "car_img_w",        "car_img_h",
                             "car_bin_b",        "car_bin_l",        "car_img_color_1b", "car_img_color_0b",
                             "car_img_rgb565_l", "car_img_rgb565_b", "car_ccd_num",      "car_ware_num",
                             "car_ware_type"};
    // These can still be changed while the port is open, so they must stay enabled.
    const QStringList live{"car_ccd_line", "car_thr_val", "car_ccd_val1", "car_ccd_img_sel", "car_ccd_gray"};
    // These widgets belong to the second CCD. They are shown or hidden by the sensor count that
    // was taken at the last open.
    const QStringList second{"car_ccd_img2",      "car_ccd_label2",    "car_ccd_lin2",
                             "car_ccd_val2",      "car_ccd_val2_max",  "car_ccd_val2_min",
                             "car_ccd_val2_text", "car_ccd_gray2_max", "car_ccd_gray2_min",
                             "car_ccd_gray2_ave", "car_ccd_maxdiff2"};
    // open tells the expected state of the port and button. secondShown tells whether the
    // second-sensor widgets should be visible.
    auto check = [&](bool open, bool secondShown) {
        for (const QString &n : frozen)
            QVERIFY2(child<QWidget>(n)->isEnabled() == !open, qPrintable(n));
        for (const QString &n : live)
            QVERIFY2(child<QWidget>(n)->isEnabled(), qPrintable(n));
        for (const QString &n : second)
            QVERIFY2(child<QWidget>(n)->isHidden() == !secondShown, qPrintable(n));
        QCOMPARE(child<QPushButton>("car_OpenCloseButton")->text(),
                 open ? QStringLiteral("关闭串口") : QStringLiteral("打开串口"));
    };
    check(false, false);

    // The second sensor appears with the count captured at open, not with the list's selection.
    select("car_ccd_num", "2");
    check(false, false);
    select("car_imgBox", QStringLiteral("彩色图像"));
    openPort();
    check(true, true);
    // With the colour format open, the binarised view is hidden, since colour frames have no
    // black-and-white picture.
    QVERIFY(child<QLabel>("car_img_bin")->isHidden());
    // The trajectory sensor list gets one entry per sensor counted at open.
    QCOMPARE(child<QComboBox>("car_ccd_img_sel")->count(), 2);
    closePort();
    // After closing, the second sensor stays shown, because the count from the last open still
    // holds.
    check(false, true);

    select("car_ccd_num", "1");
    select("car_imgBox", QStringLiteral("灰度图像"));
    openPort();
    check(true, false);
    // Grey frames do bring back the lower, binarised view.
    QVERIFY(!child<QLabel>("car_img_bin")->isHidden());
    QCOMPARE(child<QComboBox>("car_ccd_img_sel")->count(), 1);
    QCOMPARE(child<QComboBox>("car_ccd_img_sel")->itemText(0), QStringLiteral("1"));
    closePort();
    check(false, false);
}

void TestCarTab::frameLengthsCapturedAtOpen_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("ccds");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVector<int>>("lengths");
    // Lengths for codes 1, 2 and 3. Binarised 80x60 is 80*60/8 = 600 bytes. One CCD of 128 gives
    // 128 bytes. Eight int8_t channels give 8 bytes.
    QTest::newRow("defaults") << 0 << QSize(80, 60) << 1 << 128 << 8 << "int8_t" << QVector<int>{600, 128, 8};
    // 1*1/8 rounds down to 0 image bytes. Two CCDs of 128 give 256 bytes. Eight floats of 4 bytes
    // give 32 bytes.
    QTest::newRow("binarised 1x1, 2 CCDs, 8 floats")
        << 0 << QSize(1, 1) << 2 << 128 << 8 << "float" << QVector<int>{0, 256, 32};
    // 9 pixels / 8 = 1 byte, so the ninth bit has no room in the frame.
    QTest::newRow("binarised 3x3 drops the ninth pixel")
        << 0 << QSize(3, 3) << 1 << 1 << 1 << "uint8_t" << QVector<int>{1, 1, 1};
    // Grey uses one byte per pixel, so 80*60 = 4800. Three doubles of 8 bytes give 24.
    QTest::newRow("grey") << 1 << QSize(80, 60) << 1 << 9999 << 3 << "double" << QVector<int>{4800, 9999, 24};
    // RGB565 uses two bytes per pixel. Two CCDs of 9999 give 19998. Five int16_t give 10.
    QTest::newRow("RGB565") << 2 << QSize(999, 999) << 2 << 9999 << 5 << "int16_t"
                            << QVector<int>{2 * 999 * 999, 19998, 10};
}

// The form is set first and the lengths are read after openCcd, because they are captured when the
// port opens.
void TestCarTab::frameLengthsCapturedAtOpen()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(int, ccds);
    QFETCH(int, lineWidth);
    QFETCH(int, channels);
    QFETCH(QString, type);
    QFETCH(QVector<int>, lengths);
    child<QComboBox>("car_imgBox")->setCurrentIndex(format);
    child<QSpinBox>("car_img_w")->setValue(size.width());
    child<QSpinBox>("car_img_h")->setValue(size.height());
    child<QSpinBox>("car_ware_num")->setValue(channels);
    select("car_ware_type", type);
    openCcd(ccds, lineWidth);
    for (int k = 1; k <= 3; ++k)
        QCOMPARE(m_tab->car_frame_len(k), lengths[k - 1]);
    // Code 0 is not a frame kind, so its length is 0.
    QCOMPARE(m_tab->car_frame_len(0), 0);
    // Closed again, the lengths stay until the next open.
    closePort();
    // Changes the width to a different value (2 when it was 1, otherwise 1). This shows that the
    // closed port keeps the length it captured.
    child<QSpinBox>("car_img_w")->setValue(size.width() == 1 ? 2 : 1);
    QCOMPARE(m_tab->car_frame_len(1), lengths[0]);
}

void TestCarTab::lineWidthChangeWaitsForReopen()
{
    // Opens with one sensor of width 4, so a code-2 frame is 2 + 4 + 2 bytes.
    openCcd(1, 4);
    child<QSpinBox>("car_ccd_line")->setValue(6);
    // The spin box already shows 6, but the length still comes from the last open.
    QCOMPARE(m_tab->car_frame_len(2), 4);
    // A line of the width in force is shown; one of the new width is not a frame yet.
    sendAndWait(frame(2, hex("00000000")), "car_ccd_img1");
    const qint64 key = shownKey(child<QLabel>("car_ccd_img1"));
    // With a 6-byte payload, the two bytes where the 4-pixel trailer should be are 00 00, not FD
    // 02. So this is not a frame, and nothing is drawn.
    QVERIFY(m_board->write(frame(2, hex("000000000000"))));
    QTest::qWait(200);
    QCOMPARE(shownKey(child<QLabel>("car_ccd_img1")), key);
    closePort();
    openPort();
    // Reopening captures the new width, and the 6-byte line now draws.
    QCOMPARE(m_tab->car_frame_len(2), 6);
    sendAndWait(frame(2, hex("000000000000")), "car_ccd_img1");
}

void TestCarTab::imagesShown_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QSize>("size");
    // Names of radio buttons that the test checks before opening the port.
    QTest::addColumn<QStringList>("options"); // radio buttons to check before opening
    QTest::addColumn<int>("threshold");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVector<QRgb>>("upper"); // one colour per image pixel, first row
    QTest::addColumn<QVector<QRgb>>("lower"); // empty: the lower view is hidden
    const QRgb B = grey(0), W = grey(255);
    // With 1 as black, the single set bit of 0x01 is black. High-bit-first order puts it in the
    // last pixel.
    const QVector<QRgb> oneRight{W, W, W, W, W, W, W, B};
    const QVector<QRgb> oneLeft{B, W, W, W, W, W, W, W};
    // High bit first: bits 7 to 0 of 0x01 are 0000 0001, so only pixel 7 is black. For binarised
    // frames, both views show the same pixels.
    QTest::newRow("binarised 0x01 high bit first")
        << 0 << QSize(8, 1) << QStringList() << 128 << hex("01") << oneRight << oneRight;
    // Low bit first reads bit 0 first, so pixel 0 is the black one.
    QTest::newRow("binarised 0x01 low bit first")
        << 0 << QSize(8, 1) << QStringList{"car_bin_l"} << 128 << hex("01") << oneLeft << oneLeft;
    // With 0 as black, the seven clear bits become black and the set bit becomes white.
    const QVector<QRgb> sevenBlack{B, B, B, B, B, B, B, W};
    QTest::newRow("binarised 0x01 zero black") << 0 << QSize(8, 1) << QStringList{"car_img_color_0b"} << 128
                                               << hex("01") << sevenBlack << sevenBlack;
    // 0x81 has bits 0 and 7 set, so both end pixels are black in either bit order.
    const QVector<QRgb> ends{B, W, W, W, W, W, W, B};
    QTest::newRow("binarised 0x81") << 0 << QSize(8, 1) << QStringList{"car_bin_l"} << 128 << hex("81")
                                    << ends << ends;
    // Threshold 20: 10 and 20 become black and 30 and 40 become white, so a value equal to the
    // threshold is black. The upper view shows the raw greys.
    QTest::newRow("grey 10 20 30 40, T 20")
        << 1 << QSize(4, 1) << QStringList() << 20 << hex("0a141e28")
        << QVector<QRgb>{grey(10), grey(20), grey(30), grey(40)} << QVector<QRgb>{B, B, W, W};
    // Every pixel equals the threshold, so all of them become black.
    QTest::newRow("grey all 128, T 128") << 1 << QSize(4, 1) << QStringList() << 128 << hex("80808080")
                                         << QVector<QRgb>(4, grey(128)) << QVector<QRgb>(4, B);
    // Little-endian bytes 00 F8 make 0xF800, full red. E0 07 make 0x07E0, full green. The lower
    // vector is empty because colour frames have no binarised view.
    QTest::newRow("RGB565 little-endian red")
        << 2 << QSize(2, 1) << QStringList() << 128 << hex("00f8e007")
        << QVector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0)} << QVector<QRgb>();
    // Big-endian F8 00 makes 0xF800, red. 00 1F makes 0x001F, blue.
    QTest::newRow("RGB565 big-endian red")
        << 2 << QSize(2, 1) << QStringList{"car_img_rgb565_b"} << 128 << hex("f800001f")
        << QVector<QRgb>{qRgb(255, 0, 0), qRgb(0, 0, 255)} << QVector<QRgb>();
}

// Sets the format and size before opening, since they fix the frame length. The radio options also
// change how the bytes are decoded.
void TestCarTab::imagesShown()
{
    QFETCH(int, format);
    QFETCH(QSize, size);
    QFETCH(QStringList, options);
    QFETCH(int, threshold);
    QFETCH(QByteArray, payload);
    QFETCH(QVector<QRgb>, upper);
    QFETCH(QVector<QRgb>, lower);
    child<QComboBox>("car_imgBox")->setCurrentIndex(format);
    child<QSpinBox>("car_img_w")->setValue(size.width());
    child<QSpinBox>("car_img_h")->setValue(size.height());
    for (const QString &o : options)
        child<QRadioButton>(o)->setChecked(true);
    // The threshold is changed only after the open, so the frame still gets the new value.
    openPort();
    // The threshold stays live while the port is open.
    child<QSpinBox>("car_thr_val")->setValue(threshold);
    sendAndWait(frame(1, payload), "car_img_original");

    auto *view = child<QLabel>("car_img_original");
    const QImage up = shown(view);
    // The drawn picture has the size that CarImage::viewSize works out from the label's size, not
    // the image's pixel size.
    QCOMPARE(up.size(), CarImage::viewSize(view->size()));
    const int W = up.width(), H = up.height();
    const int w = size.width();
    // Sample the middle of each image pixel, away from the grid lines of the lower view.
    auto column = [&](int j) { return (2 * j + 1) * W / (2 * w); };
    for (int j = 0; j < w; ++j) {
        // Sampling both at a quarter of the height and on the last row shows that the one image
        // row is stretched over the whole view height.
        QCOMPARE(up.pixel(column(j), H / 4), upper[j]);
        QCOMPARE(up.pixel(column(j), H - 1), upper[j]);
    }
    auto *bin = child<QLabel>("car_img_bin");
    // An empty lower vector means the binarised view must be hidden, as it is for colour.
    if (lower.isEmpty()) {
        QVERIFY(bin->isHidden());
        return;
    }
    const QImage low = shown(bin);
    QCOMPARE(low.size(), up.size());
    for (int j = 0; j < w; ++j)
        QCOMPARE(low.pixel(column(j), H / 4), lower[j]);
    // In grey mode, the two labels show 25, the average of 10, 20, 30 and 40, and 30. All-128 data
    // shows 128 in both.
    if (format == 1) {
        QCOMPARE(child<QLabel>("car_avr")->text(),
                 threshold == 20 ? QStringLiteral("25") : QStringLiteral("128"));
        QCOMPARE(child<QLabel>("car_mid")->text(),
                 threshold == 20 ? QStringLiteral("30") : QStringLiteral("128"));
    }
    // One image row in a view more than three times larger: column lines only, the centre in navy.
    QVERIFY(3 * w < W && 3 < H);
    QCOMPARE(low.pixel(W / 2, H / 4), qRgb(0, 0, 128));
    // W / w is the first column of image pixel 1, where the lower view draws a grey grid line
    // between pixels 0 and 1.
    QCOMPARE(low.pixel(W / w, H / 4), grey(128));
    // The first column that shows image pixel 1 (where the lower view has its grid line, or just after).
    QCOMPARE(up.pixel((W + w - 1) / w, H / 4), upper[1]);
}

void TestCarTab::gridOnlyWhenTheViewIsLargeEnough()
{
    auto *view = child<QLabel>("car_img_original");
    // Works out the drawn size from the label, so the test can choose an image that just fits the
    // grid rule.
    const QSize drawn = CarImage::viewSize(view->size());
    const int W = drawn.width(), H = drawn.height();
    // An all-white binarised image (1 black, 0 white, zero bytes) just small enough for the grid.
    const int w = (W - 1) / 3, h = (H - 1) / 3;
    child<QSpinBox>("car_img_w")->setValue(w);
    child<QSpinBox>("car_img_h")->setValue(h);
    openPort();
    // Zero bytes make every pixel white under the default 1-black setting, so only the grid lines
    // have a colour.
    sendAndWait(frame(1, QByteArray(w * h / 8, '\0')), "car_img_bin");
    QImage low = shown(child<QLabel>("car_img_bin"));
    // The centre lines are navy, both across and down. Grey lines mark the first boundary between
    // pixels on each axis.
    QCOMPARE(low.pixel(W / 2, 0), qRgb(0, 0, 128));
    QCOMPARE(low.pixel(0, H / 2), qRgb(0, 0, 128));
    QCOMPARE(low.pixel(W / w, 0), grey(128));
    QCOMPARE(low.pixel(0, H / h), grey(128));
    // Just past both first grid lines is an image pixel again, so it is white.
    QCOMPARE(low.pixel(W / w + 1, H / h + 1), grey(255));
    // The upper view has no grid, so its top centre stays white.
    QCOMPARE(shown(view).pixel(W / 2, 0), grey(255));

    // One pixel wider and the view is no longer more than three times the image: no grid.
    closePort();
    child<QSpinBox>("car_img_w")->setValue(w + 1);
    openPort();
    // The new width changes the frame length, so the frame must be sent after reopening at the new
    // size.
    sendAndWait(frame(1, QByteArray((w + 1) * h / 8, '\0')), "car_img_bin");
    low = shown(child<QLabel>("car_img_bin"));
    // With no grid, the whole middle row is white.
    for (int x = 0; x < W; ++x)
        QCOMPARE(low.pixel(x, H / 2), grey(255));
}

void TestCarTab::lastImageFollowsTheRoom()
{
    // A binarised 8 x 1 image, left half white, right half black; then the window grows with the
    // port closed: the frame is drawn again, at the new size, in the smallest view's shape.
    child<QSpinBox>("car_img_w")->setValue(8);
    child<QSpinBox>("car_img_h")->setValue(1);
    openPort();
    // 0x0F read high bit first gives pixels 0 to 3 clear (white) and pixels 4 to 7 set (black).
    sendAndWait(frame(1, hex("0f")), "car_img_original");
    closePort();
    auto *view = child<QLabel>("car_img_original");
    const QSize before = shown(view).size();
    QCOMPARE(before, CarImage::viewSize(view->size()));

    // The resize happens with the port closed. Any new picture can only come from redrawing the
    // last frame.
    m_tab->resize(m_tab->width() + 500, m_tab->height() + 400);
    // QTRY waits for the layout to give the labels their new size and for the redraw that follows.
    QTRY_VERIFY(shown(view).width() > before.width() && shown(view).height() > before.height());
    const QImage up = shown(view);
    QCOMPARE(up.size(), CarImage::viewSize(view->size()));
    QCOMPARE(up.pixel(up.width() / 4, 0), grey(255));
    QCOMPARE(up.pixel(up.width() * 3 / 4, up.height() - 1), grey(0));
    // The lower view is redrawn at the same size as the upper one.
    QCOMPARE(shown(child<QLabel>("car_img_bin")).size(), up.size());
}

void TestCarTab::splitFrameAfterNoiseAndFalseHeader()
{
    child<QSpinBox>("car_img_w")->setValue(8);
    child<QSpinBox>("car_img_h")->setValue(1);
    openPort();
    auto *view = child<QLabel>("car_img_original");
    // The key before any frame lets the test see that the noise and the half frame draw nothing.
    const qint64 before = shownKey(view);
    // Noise, a CCD header whose trailer is wrong (128 pixels: it is judged once 132 bytes are
    // there), codes 0 and 4, then half an image frame.
    QByteArray noise = hex("55") + hex("02fd") + QByteArray(140, '\x33') + hex("00ff04fb");
    QVERIFY(m_board->write(noise + hex("01fe")));
    QTest::qWait(100);
    QCOMPARE(shownKey(view), before);
    // Completes the image frame 01 FE 80 FE 01. With high bit first, 0x80 makes only pixel 0
    // black.
    QVERIFY(m_board->write(hex("80fe01")));
    QTRY_VERIFY(shownKey(view) != before);
    QCOMPARE(shown(view).pixel(0, 0), grey(0));
    QCOMPARE(shown(view).pixel(shown(view).width() - 1, 0), grey(255));
    // At most one byte of the noise may still be held once the frame has been taken.
    QVERIFY(m_tab->receiveBuffered() <= 1);

    // A 1 x 1 binarised image is the frame 01 FE FE 01 with nothing in it; it shows white.
    closePort();
    // The new width changes the frame length, so the port is reopened after setting it.
    child<QSpinBox>("car_img_w")->setValue(1);
    openPort();
    sendAndWait(hex("01fefe01"), "car_img_original");
    QCOMPARE(shown(view).pixel(0, 0), grey(255));
}

void TestCarTab::framesOfEveryKindInOneRead()
{
    child<QSpinBox>("car_img_w")->setValue(8);
    child<QSpinBox>("car_img_h")->setValue(1);
    // Two uint8_t channels make a code-3 frame carry 2 payload bytes.
    child<QSpinBox>("car_ware_num")->setValue(2);
    select("car_ware_type", "uint8_t");
    openCcd(1, 4);
    auto *image = child<QLabel>("car_img_original");
    auto *track = child<QLabel>("car_ccd_img");
    const qint64 imageKey = shownKey(image);
    const qint64 samples = m_tab->scopePage()->sampleCount();
    // Two CCD lines, one image and two samples arrive in a single write. All five frames must be
    // cut from one read.
    QVERIFY(m_board->write(frame(2, hex("10101010")) + frame(1, hex("ff")) + frame(3, hex("0102")) +
                           frame(2, hex("20202020")) + frame(3, hex("0304"))));
    // Waits for both samples. By then the earlier frames in the same write have been handled too.
    QTRY_COMPARE(m_tab->scopePage()->sampleCount(), samples + 2);
    QVERIFY(shownKey(image) != imageKey);
    // 0xFF sets every bit, so with 1 as black the first pixel is black.
    QCOMPARE(shown(image).pixel(0, 0), grey(0));
    // Both lines reached the trajectory record, in order.
    const QImage t = shown(track);
    QCOMPARE(t.height(), 2);
    QCOMPARE(t.pixel(0, 0), grey(0x10));
    QCOMPARE(t.pixel(0, 1), grey(0x20));
}

void TestCarTab::reopenForgetsHalfAFrame()
{
    openCcd(1, 4);
    // Half a line, then the board goes away; the reconnect reopens the port when it is back.
    QVERIFY(m_board->write(hex("02fd112233")));
    QTRY_VERIFY(m_tab->receiveBuffered() == 5);
    m_board->unplug();
    QTRY_VERIFY(!m_tab->portGroup()->isOpen());
    QVERIFY(m_board->plug());
    // The port lists are refreshed so the tab can find the board again before it tries to
    // reconnect.
    m_lists->refresh();
    m_tab->reconnectIfLost();
    // reconnectIfLost reopens at once, so the port is open right after the call.
    QVERIFY(m_tab->portGroup()->isOpen());
    QCOMPARE(m_tab->receiveBuffered(), qsizetype(0));
    // The old half and these three bytes would make a frame; after the reopen they are noise.
    sendAndWait(hex("44fd02") + frame(2, hex("99999999")), "car_ccd_img");
    const QImage t = shown(child<QLabel>("car_ccd_img"));
    // Only the new frame reached the trajectory record, so the record is one row high.
    QCOMPARE(t.height(), 1);
    QCOMPARE(t.pixel(0, 0), grey(0x99));
    // The unplug and reconnect must not have shown any message box.
    QVERIFY(m_dialogs->messages().isEmpty());
}

void TestCarTab::ccdStatisticsAndThreshold_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("greyBasis");
    QTest::addColumn<QStringList>("labels"); // max, min, average, max difference
    QTest::addColumn<int>("sliderValue");
    QTest::addColumn<int>("sliderMaximum");
    QTest::addColumn<int>("redRow");
    QTest::newRow("0 0 255 255, difference basis")
        << hex("0000ffff") << false << QStringList{"255", "0", "127", "255"} << 128 << 255 << 55;
    // 100 100 150 150 has a max difference of 50, which becomes the slider maximum. The row is 110
    // - floor(110 * 40 / 50) = 110 - 88 = 22.
    QTest::newRow("D 50 pulls the slider to 40")
        << hex("64649696") << false << QStringList{"150", "100", "125", "50"} << 40 << 50 << 22;
    // All values are equal, so the difference maximum is 0 and the line is drawn on row 1.
    QTest::newRow("flat line: maximum 0, line on row 1")
        << hex("50505050") << false << QStringList{"80", "80", "80", "0"} << 0 << 0 << 1;
    // On the grey basis, the slider keeps 128 of 255, so the row matches the first case even
    // though the data differs.
    QTest::newRow("grey basis, T 128 on row 55")
        << hex("64649696") << true << QStringList{"150", "100", "125", "50"} << 128 << 255 << 55;
}

void TestCarTab::ccdStatisticsAndThreshold()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, greyBasis);
    QFETCH(QStringList, labels);
    QFETCH(int, sliderValue);
    QFETCH(int, sliderMaximum);
    QFETCH(int, redRow);
    // Chooses the basis before the line arrives, so the first picture is already drawn on that
    // basis.
    child<QRadioButton>(greyBasis ? "car_ccd_gray" : "radioButton_4")->setChecked(true);
    // One sensor of width 4.
    openCcd(1, 4);
    sendAndWait(frame(2, line), "car_ccd_img1");
    QCOMPARE(child<QLabel>("car_ccd_gray1_max")->text(), QStringLiteral("最大灰度值：") + labels[0]);
    QCOMPARE(child<QLabel>("car_ccd_gray1_min")->text(), QStringLiteral("最小灰度值：") + labels[1]);
    QCOMPARE(child<QLabel>("car_ccd_gray1_ave")->text(), QStringLiteral("平均灰度值：") + labels[2]);
    QCOMPARE(child<QLabel>("car_ccd_maxdiff1")->text(), QStringLiteral("最大差分值：") + labels[3]);
    auto *slider = child<QSlider>("car_ccd_val1");
    QCOMPARE(slider->value(), sliderValue);
    QCOMPARE(slider->maximum(), sliderMaximum);
    QCOMPARE(child<QLabel>("car_ccd_val1_text")->text(), QString::number(sliderValue));
    QCOMPARE(child<QLabel>("car_ccd_val1_max")->text(), QString::number(sliderMaximum));
    auto *view = child<QLabel>("car_ccd_img1");
    const QImage pic = shown(view);
    // The picture fills the label, and its height is 110, which the row formula uses.
    QCOMPARE(pic.size(), view->size());
    QCOMPARE(pic.height(), 110);
    // Exactly one red row, the threshold line.
    QCOMPARE(redRows(pic), QList<int>{redRow});
    // Bands: 4 pixels over the view's columns, column x shows pixel floor(4x / width).
    QCOMPARE(pic.pixel(pic.width() / 8, 40), grey(uchar(line[0])));
    QCOMPARE(pic.pixel(pic.width() * 7 / 8, 40), grey(uchar(line[3])));
}

void TestCarTab::closedPortRedrawsOnSliderAndBasis()
{
    child<QRadioButton>("car_ccd_gray")->setChecked(true);
    openCcd(1, 4);
    sendAndWait(frame(2, hex("64649696")), "car_ccd_img1");
    auto *view = child<QLabel>("car_ccd_img1");
    auto *slider = child<QSlider>("car_ccd_val1");
    // With the threshold at 128 on the grey basis, the line is on row 55.
    QCOMPARE(redRows(shown(view)), QList<int>{55});

    // While open, a slider move waits for the next line.
    slider->setValue(255);
    // The value label follows the slider at once, even while the port is open.
    QCOMPARE(child<QLabel>("car_ccd_val1_text")->text(), QStringLiteral("255"));
    QCOMPARE(redRows(shown(view)), QList<int>{55});

    closePort();
    slider->setValue(0);
    QCOMPARE(child<QLabel>("car_ccd_val1_text")->text(), QStringLiteral("0"));
    // The threshold line rows are kept between 1 and 108.
    QCOMPARE(redRows(shown(view)), QList<int>{108}); // 110 - 0 clamps to 108
    slider->setValue(51);
    QCOMPARE(redRows(shown(view)), QList<int>{88}); // 110 - floor(110 * 51 / 255) = 88

    // Switching to the difference basis redraws: 51 > D = 50, so the slider drops to 40.
    child<QRadioButton>("radioButton_4")->setChecked(true);
    QCOMPARE(slider->value(), 40);
    QCOMPARE(slider->maximum(), 50);
    QCOMPARE(child<QLabel>("car_ccd_val1_max")->text(), QStringLiteral("50"));
    QCOMPARE(redRows(shown(view)), QList<int>{22});
    // Back on the grey basis only the maximum is restored.
    child<QRadioButton>("car_ccd_gray")->setChecked(true);
    QCOMPARE(slider->maximum(), 255);
    // The value 40 set by the difference basis stays, so the row uses 40 / 255.
    QCOMPARE(slider->value(), 40);
    QCOMPARE(child<QLabel>("car_ccd_val1_max")->text(), QStringLiteral("255"));
    QCOMPARE(redRows(shown(view)), QList<int>{93}); // 110 - floor(110 * 40 / 255) = 93
}

void TestCarTab::nothingToRedrawBeforeTheFirstLine()
{
    auto *slider = child<QSlider>("car_ccd_val1");
    // The port was never opened, so there is no line to redraw from.
    slider->setValue(10);
    child<QRadioButton>("car_ccd_gray")->setChecked(true);
    QCOMPARE(child<QLabel>("car_ccd_val1_text")->text(), QStringLiteral("10"));
    // No picture yet: the slider and basis changes do not create one.
    QVERIFY(child<QLabel>("car_ccd_img1")->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(slider->maximum(), 255);
    // The statistics labels still have only their prefix and no number.
    QCOMPARE(child<QLabel>("car_ccd_gray1_max")->text(), QStringLiteral("最大灰度值："));
}

void TestCarTab::reopenedBufferWithoutLineKeepsPicture()
{
    openCcd(1, 4);
    sendAndWait(frame(2, hex("0000ffff")), "car_ccd_img1");
    closePort();
    // Reopened with another width and closed before any line came: the old picture stays.
    child<QSpinBox>("car_ccd_line")->setValue(8);
    openPort();
    closePort();
    auto *view = child<QLabel>("car_ccd_img1");
    const qint64 key = shownKey(view);
    // With the port closed, a slider move redraws only when there is a line. The reopened buffer
    // has none, so the picture keeps its key.
    child<QSlider>("car_ccd_val1")->setValue(3);
    QCOMPARE(shownKey(view), key);
    QCOMPARE(child<QLabel>("car_ccd_maxdiff1")->text(), QStringLiteral("最大差分值：255"));
}

void TestCarTab::trajectoryScrollsAfterHtLines()
{
    // Width 2, so each frame is 2 + 2 + 2 = 6 bytes.
    openCcd(1, 2);
    auto *track = child<QLabel>("car_ccd_img");
    const int Ht = track->height();
    QCOMPARE(Ht, 220);
    QByteArray burst;
    // Line i carries i and 255 - i. Over the Ht + 1 = 221 lines, i stays below 256, so each line
    // is unique.
    for (int i = 0; i < Ht + 1; ++i)
        burst += frame(2, QByteArray(1, char(i)) + QByteArray(1, char(255 - i)));
    // The first line alone: one row, both pixels across the record's width.
    sendAndWait(burst.left(6), "car_ccd_img");
    QImage t = shown(track);
    QCOMPARE(t.size(), QSize(track->width(), 1));
    QCOMPARE(t.pixel(0, 0), grey(0));
    QCOMPARE(t.pixel(t.width() - 1, 0), grey(255));

    QVERIFY(m_board->write(burst.mid(6, 6 * (Ht - 1))));
    QTRY_COMPARE(shown(track).height(), Ht);
    t = shown(track);
    QCOMPARE(t.pixel(0, 0), grey(0));
    QCOMPARE(t.pixel(0, Ht - 1), grey(Ht - 1));

    // Line Ht + 1 pushes the oldest out: the record scrolls up by one row.
    sendAndWait(burst.mid(6 * Ht), "car_ccd_img");
    t = shown(track);
    QCOMPARE(t.height(), Ht);
    QCOMPARE(t.pixel(0, 0), grey(1));
    QCOMPARE(t.pixel(0, Ht - 1), grey(Ht));
    // The right pixel of the newest line is 255 - Ht = 35.
    QCOMPARE(t.pixel(t.width() - 1, Ht - 1), grey(255 - Ht));
}

void TestCarTab::trajectoryFollowsSelectedSensor()
{
    // Two sensors of width 2. Each code-2 payload is sensor 1's two bytes followed by sensor 2's
    // two bytes.
    openCcd(2, 2);
    auto *sel = child<QComboBox>("car_ccd_img_sel");
    QCOMPARE(sel->count(), 2);
    QCOMPARE(sel->currentIndex(), 0);
    auto *track = child<QLabel>("car_ccd_img");
    sendAndWait(frame(2, hex("1111") + hex("2222")), "car_ccd_img");
    sendAndWait(frame(2, hex("3333") + hex("4444")), "car_ccd_img");
    QImage t = shown(track);
    QCOMPARE(t.height(), 2);
    // The record follows the selected sensor 0, so it shows 11 and then 33.
    QCOMPARE(t.pixel(0, 0), grey(0x11));
    QCOMPARE(t.pixel(0, 1), grey(0x33));
    // Both sensors have their pictures and statistics.
    QCOMPARE(child<QLabel>("car_ccd_gray2_max")->text(), QStringLiteral("最大灰度值：68"));
    QVERIFY(!child<QLabel>("car_ccd_img2")->pixmap(Qt::ReturnByValue).isNull());

    // Another sensor starts a new record.
    sel->setCurrentIndex(1);
    sendAndWait(frame(2, hex("5555") + hex("6666")), "car_ccd_img");
    t = shown(track);
    QCOMPARE(t.height(), 1);
    QCOMPARE(t.pixel(0, 0), grey(0x66));
}

void TestCarTab::lineWidthOneHasNoDifferences()
{
    // Width 1 means each sensor's line has one pixel and no pair of neighbours to compare.
    openCcd(2, 1);
    sendAndWait(frame(2, hex("c8") + hex("1e")), "car_ccd_img1");
    QCOMPARE(child<QLabel>("car_ccd_maxdiff1")->text(), QStringLiteral("最大差分值：0"));
    // Sensor 2's only value is 0x1E = 30.
    QCOMPARE(child<QLabel>("car_ccd_gray2_ave")->text(), QStringLiteral("平均灰度值：30"));
    // With no differences, the slider maximum is 0, as in the flat-line case, so the line sits on
    // row 1.
    QCOMPARE(child<QSlider>("car_ccd_val1")->maximum(), 0);
    const QImage pic = shown(child<QLabel>("car_ccd_img1"));
    QCOMPARE(redRows(pic), QList<int>{1});
    // 0xC8 = 200 fills the whole band of the single pixel.
    QCOMPARE(pic.pixel(250, 60), grey(200));
}

void TestCarTab::openTextLines()
{
    // The input kind must be chosen before the open. The box is disabled while the port is open.
    select("car_inputBox", QStringLiteral("文本行"));
    openPort();
    QVERIFY(m_tab->scopePage()->readsTextLines());
    QVERIFY(!child<QComboBox>("car_inputBox")->isEnabled());
}

void TestCarTab::sendChunks(const QByteArrayList &chunks)
{
    CarScopePage *page = m_tab->scopePage();
    for (const QByteArray &chunk : chunks) {
        // Every LF ends a line that becomes a sample or is skipped (the chunks hold no empty lines);
        // the part after the last LF stays in the reader.
        const int lf = chunk.lastIndexOf('\n');
        // If the chunk has no LF, everything already held plus the whole chunk stays buffered.
        // Otherwise only the bytes after the last LF stay. For example, "1,2\r" holds 4, then
        // "\n3" holds 1.
        const qsizetype held = lf < 0 ? page->textBuffered() + chunk.size() : chunk.size() - lf - 1;
        // Each LF adds either a sample or a skipped line, so the sum grows by the number of LFs.
        const qint64 lines = page->sampleCount() + page->skippedLines() + chunk.count('\n');
        QVERIFY(m_board->write(chunk));
        // Waiting on both counts and the held length makes sure the whole chunk was read before
        // the next one is sent.
        QTRY_VERIFY(page->sampleCount() + page->skippedLines() == lines && page->textBuffered() == held);
    }
}

void TestCarTab::textLinesBecomeSamples_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QList<QVector<double>>>("samples"); // NaN for a gap
    QTest::addColumn<QStringList>("captions");           // of the channels shown
    QTest::addColumn<int>("skipped");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using Rows = QList<QVector<double>>;

    // Commas, semicolons, spaces and tabs all separate values. The empty field in "-7e-1,,+8" does
    // not take a place, so 8 is the second value and the third is a gap.
    QTest::newRow("separators") << QByteArrayList{"1,2;3\n4 5\t6\n-7e-1,,+8\n"}
                                << Rows{{1, 2, 3}, {4, 5, 6}, {-0.7, 8, nan}}
                                << QStringList{"波形1", "波形2", "波形3"} << 0;
    // Names give columns in the order they first appear: speed, target, x. "target=14" fills only
    // column 2. In "x: 1, 2", x's 1 goes to column 3 and the bare 2 to column 2.
    QTest::newRow("names place values, gaps")
        << QByteArrayList{"speed:12.5 target:13\r\ntarget=14\nx: 1, 2\n"}
        << Rows{{12.5, 13, nan}, {nan, 14, nan}, {nan, 2, 1}} << QStringList{"speed", "target", "x"} << 0;
    // "ok" and the 5000-digit line are skipped, which makes 2. "nan" is a gap, and 1e3 and -inf
    // are read as numbers.
    QTest::newRow("junk and overlong lines")
        << QByteArrayList{"ok\n" + QByteArray(5000, '7') + "\nnan,1e3,-inf\n"} << Rows{{nan, 1000, -inf}}
        << QStringList{"波形1", "波形2", "波形3"} << 2;
    // The CR waits at the end of the first read until its LF arrives in the next one, and the "3"
    // waits for its ",4".
    QTest::newRow("CR LF split across reads") << QByteArrayList{"1,2\r", "\n3", ",4\r\n"}
                                              << Rows{{1, 2}, {3, 4}} << QStringList{"波形1", "波形2"} << 0;
    QTest::newRow("values past the eighth dropped")
        << QByteArrayList{"1 2 3 4 5 6 7 8 9 10\n"} << Rows{{1, 2, 3, 4, 5, 6, 7, 8}}
        << QStringList{"波形1", "波形2", "波形3", "波形4", "波形5", "波形6", "波形7", "波形8"} << 0;
}

// The channel values are compared by index from the sample count at the start, because the history
// may already hold samples.
void TestCarTab::textLinesBecomeSamples()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<QVector<double>>, samples);
    QFETCH(QStringList, captions);
    QFETCH(int, skipped);

    CarScopePage *page = m_tab->scopePage();
    openTextLines();
    const qint64 start = page->sampleCount();
    sendChunks(chunks);
    QCOMPARE(page->sampleCount() - start, qint64(samples.size()));
    QCOMPARE(page->textBuffered(), qsizetype(0));
    QCOMPARE(page->waveCount(), captions.size());
    for (int k = 0; k < samples.size(); ++k) {
        for (int i = 0; i < 8; ++i) {
            // Channels past a row's length are expected to be gaps.
            const double want = samples[k].value(i, std::numeric_limits<double>::quiet_NaN());
            const double got = page->channel(i).value(start + k);
            // NaN never equals NaN, so a gap is checked with isnan.
            QVERIFY2(std::isnan(want) ? std::isnan(got) : got == want,
                     qPrintable(QString("sample %1 channel %2: %3").arg(k).arg(i + 1).arg(got)));
        }
    }
    for (int n = 1; n <= 8; ++n) {
        // Only the first waveCount channels have a visible checkbox. Each caption is either a name
        // read from the lines or a default caption.
        QCOMPARE(!child<QCheckBox>(QString("car_wave%1_chk").arg(n))->isHidden(), n <= captions.size());
        if (n <= captions.size())
            QCOMPARE(child<QLineEdit>(QString("car_wave%1").arg(n))->text(), captions[n - 1]);
    }
    QCOMPARE(page->skippedLines(), qint64(skipped));
    auto *skippedLabel = child<QLabel>("car_scope_skipped");
    QCOMPARE(!skippedLabel->isHidden(), skipped > 0);
    if (skipped > 0)
        QCOMPARE(skippedLabel->text(), QString("已跳过 %1 行").arg(skipped));
    // The curves show what came, as doubles.
    page->flushReplot();
    // flushReplot makes the curve catch up with the history, so its end is the last sample index
    // plus one.
    QCOMPARE(page->series(0)->end(), start + samples.size());
}

void TestCarTab::textLinesExportPauseAndReopen()
{
    CarScopePage *page = m_tab->scopePage();
    openTextLines();
    // The first line names a and b. The second line gives only b, so a has a gap there.
    sendChunks({"a=0.1 b:-2\n", "b:3e-5\n"});
    QCOMPARE(page->sampleCount(), qint64(2));

    // Paused, lines go on into the history while the picture keeps its end.
    child<QPushButton>("car_scope_pause")->click();
    // sendChunks checks the sample and skip counts, which keep growing while the picture is
    // paused.
    sendChunks({"a:1.25\n"});
    QCOMPARE(page->sampleCount(), qint64(3));
    page->flushReplot();
    QCOMPARE(page->series(0)->end(), qint64(2));
    child<QPushButton>("car_scope_pause")->click();
    // Resuming moves the curve's end to the history at once, without a flushReplot.
    QCOMPARE(page->series(0)->end(), qint64(3));

    QTemporaryDir dir;
    const QString path = dir.filePath("lines.csv");
    // The export reports when it is done through this signal. The first argument tells whether it
    // succeeded.
    QSignalSpy finished(page, &CarScopePage::csvExportFinished);
    page->exportCsv(path);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A gap is an empty field.
    QCOMPARE(file.readAll(), QByteArray("sample,a,b\n0,0.1,-2\n1,,3e-05\n2,1.25,\n"));
    file.close();
    // With a sample rate the first column is the time in seconds.
    child<QDoubleSpinBox>("car_scope_rateBox")->setValue(4);
    page->exportCsv(path);
    QTRY_COMPARE(finished.count(), 2);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("seconds,a,b\n0,0.1,-2\n0.25,,3e-05\n0.5,1.25,\n"));
    // Rate 0 brings back the sample-index column for later exports.
    child<QDoubleSpinBox>("car_scope_rateBox")->setValue(0);

    // A reopen starts a new stream: the names and the skipped count go, the history stays.
    sendChunks({"junk\n"});
    QCOMPARE(page->skippedLines(), qint64(1));
    closePort();
    openPort();
    QCOMPARE(page->skippedLines(), qint64(0));
    QVERIFY(child<QLabel>("car_scope_skipped")->isHidden());
    sendChunks({"5\n"});
    // The history keeps counting from 3, so the new line is sample index 3.
    QCOMPARE(page->sampleCount(), qint64(4));
    QCOMPARE(page->channel(0).value(3), 5.0);

    // Back to frames: the binary stream is cut into frames again.
    closePort();
    select("car_inputBox", QStringLiteral("帧"));
    // One uint8_t channel makes a code-3 frame carry a single byte, here 0x2A = 42.
    child<QSpinBox>("car_ware_num")->setValue(1);
    select("car_ware_type", "uint8_t");
    openPort();
    QVERIFY(!page->readsTextLines());
    QVERIFY(m_board->write(frame(3, hex("2a"))));
    QTRY_COMPARE(page->sampleCount(), qint64(5));
    QCOMPARE(page->channel(0).value(4), 42.0);
}

namespace {

// Sample frames of eight int8 channels, with noise and a false header between them.
QByteArray sampleCapture(int frames)
{
    // Each frame carries 8 channels of (i*7 + c*13) % 256 - 128, which stays in the int8 range
    // -128 to 127. This matches the default of 8 int8_t channels.
    QByteArray capture;
    for (int i = 0; i < frames; ++i) {
        QByteArray payload;
        for (int c = 0; c < 8; ++c)
            payload.append(char((i * 7 + c * 13) % 256 - 128));
        capture += frame(3, payload);
        // After every fifth frame come a stray 00, a code-3 header 03 FC, and two bytes that do
        // not finish a frame.
        if (i % 5 == 0)
            capture += hex("0003fc1122");
    }
    return capture;
}

QByteArray exported(CarScopePage *page, const QString &path)
{
    // The spy is created before exportCsv, so a finish signal sent during the call is still
    // counted.
    QSignalSpy finished(page, &CarScopePage::csvExportFinished);
    page->exportCsv(path);
    // wait() returns false if the signal came before it started waiting, so the spy is checked as
    // well. An empty result makes a later comparison fail.
    if (!finished.wait(5000) && finished.isEmpty())
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestCarTab::replayedCaptureEqualsThePort()
{
    const QByteArray capture = sampleCapture(300);
    QTemporaryDir dir;
    const QString capturePath = dir.filePath("capture.bin");
    {
        QFile f(capturePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(capture);
    }

    // Over the port, in reads cut anywhere.
    openPort();
    // Reads of 997 bytes, which does not divide the 12-byte frames, so the cuts fall inside frames
    // and inside the noise. The short waits keep each write a read of its own.
    for (int at = 0; at < capture.size(); at += 997) {
        QVERIFY(m_board->write(capture.mid(at, 997)));
        QTest::qWait(5);
    }
    QTRY_COMPARE(m_tab->scopePage()->sampleCount(), qint64(300));
    // The port is closed first, so the export sees the finished history.
    closePort();
    const QByteArray overPort = exported(m_tab->scopePage(), dir.filePath("port.csv"));
    QVERIFY(overPort.startsWith("sample,"));

    // The same bytes from the file, in a fresh tab, as fast as they go.
    delete m_tab;
    m_tab = new CarTab(m_lists);
    m_tab->show();
    child<QLineEdit>("car_replayFile")->setText(capturePath);
    // Rate 0 replays as fast as the reader takes the bytes.
    child<QSpinBox>("car_replayRate")->setValue(0);
    auto *button = child<QPushButton>("car_replayButton");
    button->click();
    // The port cannot be opened while a replay runs.
    QVERIFY(!child<QPushButton>("car_OpenCloseButton")->isEnabled());
    QTRY_COMPARE(button->text(), QStringLiteral("回放"));
    QCOMPARE(child<QLabel>("car_replayStatus")->text(),
             QStringLiteral("回放结束：%1 字节").arg(capture.size()));
    QVERIFY(child<QPushButton>("car_OpenCloseButton")->isEnabled());
    QCOMPARE(m_tab->scopePage()->sampleCount(), qint64(300));
    // Same bytes, same frames: the export must equal the one from the port.
    QCOMPARE(exported(m_tab->scopePage(), dir.filePath("replay.csv")), overPort);

    // Text lines, when that is the input.
    QFile lines(dir.filePath("lines.txt"));
    QVERIFY(lines.open(QIODevice::WriteOnly));
    lines.write("a=1 b=2\na=3\nb:4\n");
    lines.close();
    // The input kind is read when the replay starts, so it is switched first.
    select("car_inputBox", QStringLiteral("文本行"));
    child<QLineEdit>("car_replayFile")->setText(lines.fileName());
    button->click();
    QTRY_COMPARE(button->text(), QStringLiteral("回放"));
    // The three lines add three samples to the 300 from the binary replay.
    QCOMPARE(m_tab->scopePage()->sampleCount(), qint64(303));
    QCOMPARE(child<QLineEdit>("car_wave1")->text(), QStringLiteral("a"));

    // A file that cannot be read says so and leaves the tab as it was.
    child<QLineEdit>("car_replayFile")->setText(dir.filePath("missing.bin"));
    button->click();
    // A file that cannot be opened never starts the replay, so the button keeps its replay caption
    // at once.
    QCOMPARE(button->text(), QStringLiteral("回放"));
    QVERIFY(child<QLabel>("car_replayStatus")->text().startsWith(QStringLiteral("打开文件失败")));
    QVERIFY(child<QComboBox>("car_inputBox")->isEnabled());
}

void TestCarTab::replayIsPacedAndStops()
{
    const QByteArray capture = sampleCapture(100); // 1,360 bytes
    QTemporaryDir dir;
    QFile f(dir.filePath("capture.bin"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(capture);
    f.close();
    child<QLineEdit>("car_replayFile")->setText(f.fileName());
    // Paces the replay at 2000 bytes a second.
    child<QSpinBox>("car_replayRate")->setValue(2000);
    auto *button = child<QPushButton>("car_replayButton");
    QElapsedTimer clock;
    clock.start();
    button->click();
    // While the replay runs, the button offers to stop it.
    QCOMPARE(button->text(), QStringLiteral("停止回放"));
    // Half way through at 2,000 bytes a second, about half the frames are in.
    QTest::qWait(340);
    const qint64 half = m_tab->scopePage()->sampleCount();
    // The range allows for timer jitter around the halfway point.
    QVERIFY2(half >= 30 && half <= 70, qPrintable(QString::number(half)));
    QTRY_COMPARE(button->text(), QStringLiteral("回放"));
    // The pacing must stretch the whole file over at least 600 ms.
    QVERIFY2(clock.elapsed() >= 600, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_tab->scopePage()->sampleCount(), qint64(100));

    // Stopped by hand, nothing more arrives; while the port is open there is no replay.
    button->click();
    QTest::qWait(100);
    button->click();
    // Compares only the first five characters of the text before the first colon, so the byte
    // count after it does not matter.
    QCOMPARE(child<QLabel>("car_replayStatus")->text().section(QLatin1Char(':'), 0, 0).left(5),
             QStringLiteral("回放已停止"));
    const qint64 stopped = m_tab->scopePage()->sampleCount();
    QTest::qWait(200);
    QCOMPARE(m_tab->scopePage()->sampleCount(), stopped);
    // The stopped run added some frames but not all 100 of them.
    QVERIFY(stopped > 100 && stopped < 200);
    openPort();
    // With the port open, no replay can be started.
    QVERIFY(!button->isEnabled());
}

QTEST_MAIN(TestCarTab)
#include "tst_cartab.moc"
