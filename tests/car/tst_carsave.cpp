// SPDX-License-Identifier: GPL-3.0-or-later
#include "ptyboard.h"
#include "scripteddialogs.h"
#include "serial/serialportgroup.h"
#include "serialtabfixture.h"
#include "smalldisk.h"
#include "tools/car/carscopepage.h"
#include "tools/car/cartab.h"
#include "tools/car/scopeseries.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QtEndian>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_scale_div.h>
#include <qwt_widget_overlay.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Wraps a payload as a link frame: the code, its complement 255 - code, the payload, then the
// complement and the code again. For example, code 3 with payload 01 02 gives 03 fc 01 02 fc 03.
QByteArray frame(int code, const QByteArray &payload)
{
    const char k = char(code), inv = char(255 - code);
    return QByteArray(1, k) + QByteArray(1, inv) + payload + QByteArray(1, inv) + QByteArray(1, k);
}

// Byte width of each sample type index, in the order int8, uint8, int16, uint16, int32, uint32,
// float, double. encode, parse and openScope all use the same index.
const int kSizes[] = {1, 1, 2, 2, 4, 4, 4, 8};

// A value in the frame's little-endian form of the type.
QByteArray encode(double v, int type)
{
    // Eight bytes hold the widest type. Only the first kSizes[type] of them are returned.
    char b[8];
    switch (type) {
    // The integer cases convert the double with a plain cast. Every value the tests send fits the
    // type it is sent as.
    case 0:
        qToLittleEndian<qint8>(qint8(v), b);
        break;
    case 1:
        qToLittleEndian<quint8>(quint8(v), b);
        break;
    case 2:
        qToLittleEndian<qint16>(qint16(v), b);
        break;
    case 3:
        qToLittleEndian<quint16>(quint16(v), b);
        break;
    case 4:
        qToLittleEndian<qint32>(qint32(v), b);
        break;
    case 5:
        qToLittleEndian<quint32>(quint32(v), b);
        break;
    // The double is first narrowed to float, then its bit pattern is copied with memcpy and stored
    // little-endian. This keeps NaN, the infinities and -0.0 exactly as the float holds them.
    case 6: {
        const float f = float(v);
        quint32 bits;
        std::memcpy(&bits, &f, 4);
        qToLittleEndian<quint32>(bits, b);
        break;
    }
    // Type 7, and any index above it, sends the double's 64 bits unchanged.
    default: {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        qToLittleEndian<quint64>(bits, b);
        break;
    }
    }
    // Only the type's own width is returned. For example, encode(-2, 2) gives fe ff and
    // encode(300, 3) gives 2c 01.
    return QByteArray(b, kSizes[type]);
}

// A field of the CSV read back as the type it was written for.
double parse(const QByteArray &text, int type, bool *ok)
{
    *ok = true;
    // Non-finite values are matched by these exact spellings only. Any other spelling falls
    // through to the numeric parse below.
    if (text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf" || text == "-inf")
        return text.startsWith('-') ? -INFINITY : INFINITY;
    char *end = nullptr;
    double v;
    // Integer types are parsed as base-10 long long. A field with a point or an exponent stops the
    // parse early, leaves end short of the text's end, and so sets ok to false.
    if (type < 6) {
        v = double(std::strtoll(text.constData(), &end, 10));
    } else if (type == 6) {
        // Float fields go through strtof, so the result is the nearest float widened to double.
        // Comparing its bits with the sent value shows whether the text names exactly that float.
        v = double(std::strtof(text.constData(), &end));
    } else {
        v = std::strtod(text.constData(), &end);
    }
    *ok = !text.isEmpty() && end == text.constData() + text.size();
    // ok is true only for non-empty text that was consumed whole. For "12abc" or "" it is false,
    // even though v still holds whatever was parsed.
    return v;
}

// Equality by bit pattern, so -0.0 and 0.0 differ and finite values must match exactly. Any two
// NaNs count as equal, whatever their sign or payload.
bool sameBits(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Significant digits of a decimal text ("-1.25e+06" has 3).
int significantDigits(const QByteArray &text)
{
    // The mantissa is the text before 'e', or the whole text when there is no exponent.
    QByteArray mantissa = text.left(text.indexOf('e') < 0 ? text.size() : text.indexOf('e'));
    // The sign and the point are dropped so that only digits remain. For example, "-1.25e+06"
    // becomes "125".
    mantissa.replace("-", "").replace(".", "");
    // Leading zeros are not significant: "0.001" becomes "0001" and then "1". The size > 1 guard
    // keeps a lone "0".
    while (mantissa.startsWith('0') && mantissa.size() > 1)
        mantissa.remove(0, 1);
    // Trailing zeros are stripped too, so both "1000000" and "1e+06" count as one digit.
    while (mantissa.endsWith('0') && mantissa.size() > 1)
        mantissa.chop(1);
    return mantissa.size();
}

// The fewest significant digits that read back to the same value of the type.
int fewestDigits(double v, int type)
{
    // Tries 'g' precisions from 1 upward and returns the first one that round-trips. For 0.1f, p =
    // 1 gives "0.1", strtof reads back the same float, and the result is 1. Seventeen digits
    // suffice for any double.
    for (int p = 1; p <= 17; ++p) {
        const QByteArray t = QByteArray::number(v, 'g', p);
        bool ok;
        // The read-back uses the same type-aware parser as the CSV check, so a float candidate is
        // judged as a float and not as a double.
        if (sameBits(parse(t, type, &ok), v))
            return p;
    }
    return 17;
}

// Splits the file on '\n' into raw byte lines. A file that cannot be opened yields an empty list.
// The empty piece after a final newline is dropped, so the count equals the number of rows
// written.
QList<QByteArray> lines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> out = f.readAll().split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// Counts the paints of a widget.
class PaintCounter : public QObject
{
public:
    // Starts watching w on construction. The tests reset the public count between phases and read
    // it afterwards.
    explicit PaintCounter(QWidget *w) { w->installEventFilter(this); }
    int paints = 0;

protected:
    // Counts only Paint events. It returns false so that every event still reaches the widget.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Returns the axis's current scale bounds as an interval, so that QCOMPARE can check them against
// an expected range such as (0, 100).
QwtInterval axis(const QwtPlot *plot, int id)
{
    const QwtScaleDiv &d = plot->axisScaleDiv(id);
    return QwtInterval(d.lowerBound(), d.upperBound());
}

// Any visible QwtWidgetOverlay child of the canvas is taken to be the readout.
bool readoutShown(QWidget *canvas)
{
    for (QwtWidgetOverlay *o : canvas->findChildren<QwtWidgetOverlay *>())
        if (o->isVisible())
            return true;
    return false;
}

// Readout text is rich text. Converting it to plain text and mapping Unicode line separators to
// '\n' lets the tests compare it with simple strings.
QString plain(const QString &richText)
{
    return QTextDocumentFragment::fromHtml(richText).toPlainText().replace(QChar::LineSeparator, '\n');
}

} // namespace

// The fixture supplies m_tab, m_board, m_boardPath, m_dialogs and child<>(). init builds a fresh
// tab for each test and cleanup tears it down.
class TestCarSave : public QObject, protected SerialTabFixture<CarTab>
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void csvReadsBackAsSent_data();
    void csvReadsBackAsSent();
    void csvStartsAtWhatTheBoundKept();
    void cancelledExportLeavesNoFile();
    void exportThatCannotWriteSaysSo();
    void imageSavedAsTheFrame_data();
    void imageSavedAsTheFrame();
    void ccdSavedAsTheLastLine();
    void dialogsStartInTheLastFolderWithATimedName();
    void pauseFreezesThePictureNotTheRecord();
    void readoutAndMarker();
    void twoCursorsMeasureBetweenThem();
    void plotImageIsTheFrozenPicture_data();
    void plotImageIsTheFrozenPicture();
    void fullDiskSaysSoAndKeepsTheEarlierFile_data();
    void fullDiskSaysSoAndKeepsTheEarlierFile();
    void completedNameAsksBeforeReplacing_data();
    void completedNameAsksBeforeReplacing();

private:
    CarScopePage *scope() const { return m_tab->scopePage(); }
    void select(const QString &boxName, const QString &text);
    void openPort();
    void openScope(int channels, int type);
    void sendSamples(const QVector<QVector<double>> &frames, int type);
    // Clicks the button with a save dialog answered by path.
    void clickSave(const QString &button, const QString &path);
    QString exportCsv();
    // Opens the port with one frame of each kind received, so that every save has something to save.
    void readyEveryExport();
    // Clicks an export's button with its dialog answered by path and returns once the export has ended.
    void runExport(const QString &button, const QString &path);
    // Where the files go, apart from the board's link.
    QString out(const QString &name) const { return m_out->filePath(name); }
    // A temporary folder for each test's saved files, created in init and deleted in cleanup. The
    // checks on the folder's file list rely on it starting empty.
    QTemporaryDir *m_out = nullptr;
};

void TestCarSave::initTestCase()
{
    // The board's link must be listed before any test opens a port. A failure in initTestCase
    // fails the whole test case.
    QVERIFY(listBoard("carsave"));
}

void TestCarSave::init()
{
    QVERIFY(setUpTab());
    // A fixed tab size means the plot and canvas have the same size in every test, which the
    // pixel-position and plot-image checks depend on.
    m_tab->resize(840, 595);
    m_out = new QTemporaryDir;
    QVERIFY(m_out->isValid());
}

void TestCarSave::cleanup()
{
    tearDownTab();
    // Deleting the QTemporaryDir removes the folder and every file the test saved. m_out is then
    // reset so that nothing can reach the freed object.
    delete m_out;
    m_out = nullptr;
}

void TestCarSave::select(const QString &boxName, const QString &text)
{
    // Picks a combo entry by its visible text. If the text is missing, QVERIFY2 fails with that
    // text as its message and returns from this helper only.
    auto *box = child<QComboBox>(boxName);
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

void TestCarSave::openPort()
{
    // The port list names the board's link by its path, so selecting m_boardPath picks the
    // fixture's board.
    select("car_portBox", m_boardPath);
    child<QPushButton>("car_OpenCloseButton")->click();
    QVERIFY(m_tab->portGroup()->isOpen());
}

void TestCarSave::openScope(int channels, int type)
{
    // The channel count and sample type are set before the port opens. sendSamples then builds
    // code-3 frames of channels × kSizes[type] bytes.
    child<QSpinBox>("car_ware_num")->setValue(channels);
    auto *types = child<QComboBox>("car_ware_type");
    // The type is looked up by item data, not by position, so the index matches kSizes and encode.
    types->setCurrentIndex(types->findData(type));
    openPort();
}

void TestCarSave::sendSamples(const QVector<QVector<double>> &frames, int type)
{
    // The count is read before sending so that the wait covers only this call's frames. For
    // example, three frames sent after 50 samples waits for 53.
    const qint64 before = scope()->sampleCount();
    QByteArray bytes;
    for (const QVector<double> &f : frames) {
        QByteArray payload;
        for (double v : f)
            payload += encode(v, type);
        // Each row of values becomes one code-3 frame, with the channels' values concatenated in
        // order. All the frames are written in a single write.
        bytes += frame(3, payload);
    }
    QVERIFY(m_board->write(bytes));
    // The long timeout covers large batches crossing the link, such as the thousands of frames in
    // csvStartsAtWhatTheBoundKept.
    QTRY_COMPARE_WITH_TIMEOUT(scope()->sampleCount(), before + frames.size(), 30000);
}

void TestCarSave::clickSave(const QString &button, const QString &path)
{
    // The answer is queued before the click so that the scripted save dialog the button opens
    // returns it. An empty path stands for cancelling the dialog.
    m_dialogs->saveAnswers << path;
    auto *b = child<QPushButton>(button);
    // A disabled button would ignore the click and leave the queued answer for a later dialog.
    QVERIFY(b->isEnabled());
    b->click();
}

QString TestCarSave::exportCsv()
{
    const QString path = out("scope.csv");
    // Returns the path only when exactly one finish was signalled, and with success. Otherwise it
    // returns an empty string, which callers check.
    QSignalSpy finished(scope(), &CarScopePage::csvExportFinished);
    clickSave("car_scope_export_csv", path);
    // A QTRY macro returns from the function it sits in when it times out. Wrapping it in a lambda
    // confines that return, so exportCsv still reaches its own check and returns a string.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000); }();
    if (finished.count() != 1 || !finished.at(0).at(0).toBool())
        return QString();
    return path;
}

void TestCarSave::readyEveryExport()
{
    // All settings come before the port opens. Then the following are written: one 24 × 11 =
    // 264-byte image frame, one 6-byte CCD frame, and three int8 samples.
    select("car_imgBox", QStringLiteral("灰度图像"));
    child<QSpinBox>("car_img_w")->setValue(24);
    child<QSpinBox>("car_img_h")->setValue(11);
    select("car_ccd_num", "1");
    child<QSpinBox>("car_ccd_line")->setValue(6);
    openScope(1, 0);
    QVERIFY(m_board->write(frame(1, QByteArray(24 * 11, '\x60'))));
    QVERIFY(m_board->write(frame(2, QByteArray::fromHex("0a141e28323c"))));
    sendSamples({{1}, {-2}, {3}}, 0);
    // Waiting for both save buttons to become enabled means the later exports never click a
    // disabled button.
    QTRY_VERIFY(child<QPushButton>("car_image_save")->isEnabled());
    QTRY_VERIFY(child<QPushButton>("car_ccd_save")->isEnabled());
}

void TestCarSave::runExport(const QString &button, const QString &path)
{
    // The spy is created before the click so that a finish signalled during the click is still
    // caught.
    QSignalSpy finished(scope(), &CarScopePage::csvExportFinished);
    clickSave(button, path);
    // Only the scope CSV export is waited on, through csvExportFinished. The other saves are
    // checked right after the click, as the other tests check them.
    if (button == QLatin1String("car_scope_export_csv"))
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
}

void TestCarSave::csvReadsBackAsSent_data()
{
    // Each type's extremes and awkward values. Every list's length is a multiple of the three
    // channels, so each frame is full.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("values");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("int8_t") << 0 << QVector<double>{-128, 127, 0, -1, 100, 1};
    QTest::newRow("uint8_t") << 1 << QVector<double>{0, 255, 128};
    QTest::newRow("int16_t") << 2 << QVector<double>{-32768, 32767, 1000, -1000, 0, 10};
    QTest::newRow("uint16_t") << 3 << QVector<double>{65535, 0, 4096};
    QTest::newRow("int32_t") << 4 << QVector<double>{-2147483648.0, 2147483647.0, 1000000, -100000000, 0, 7};
    QTest::newRow("uint32_t") << 5 << QVector<double>{4294967295.0, 0, 100000000};
    // Float values carry the f suffix so that they are exact floats. -3.4028234663852886e38 is the
    // lowest float, 1.4e-45f the smallest subnormal, and 16777216 is 2^24.
    QTest::newRow("float") << 6 << QVector<double>{0.1f,        -3.4028234663852886e38,
                                                   1.4e-45f,    nan,
                                                   inf,         -inf,
                                                   -0.0,        1e6f,
                                                   16777216.0f, 2.5f,
                                                   1.0f / 3.0f, 123456.789f};
    // Double extremes (the maximum and the subnormal 5e-324), a value above 2^53, and 1e21, where
    // the shortest text needs an exponent.
    QTest::newRow("double") << 7 << QVector<double>{0.1,
                                                    1.0 / 3.0,
                                                    std::numeric_limits<double>::max(),
                                                    5e-324,
                                                    nan,
                                                    inf,
                                                    -inf,
                                                    -0.0,
                                                    1e21,
                                                    123456789012345678.0,
                                                    2.5,
                                                    1e-7};
}

void TestCarSave::csvReadsBackAsSent()
{
    QFETCH(int, type);
    QFETCH(QVector<double>, values);
    const int channels = 3;
    openScope(channels, type);
    // The second channel's name contains a comma and quotes. The header must therefore quote it
    // and double the inner quotes, as the expected first line shows.
    child<QLineEdit>("car_wave2")->setText(QStringLiteral("left, \"raw\""));
    QVector<QVector<double>> frames;
    for (int i = 0; i < values.size(); i += channels)
        frames << values.mid(i, channels);
    sendSamples(frames, type);

    const QString path = exportCsv();
    QVERIFY(!path.isEmpty());
    const QList<QByteArray> text = lines(path);
    // The header is "sample" followed by one column per channel. The unnamed channels keep their
    // default names.
    QCOMPARE(text.value(0), QStringLiteral("sample,波形1,\"left, \"\"raw\"\"\",波形3").toUtf8());
    QCOMPARE(text.size(), 1 + frames.size());
    for (int k = 0; k < frames.size(); ++k) {
        // Splitting on ',' is enough for data rows, because numbers never contain a comma; only
        // the header needs quoting.
        const QList<QByteArray> fields = text.at(k + 1).split(',');
        QCOMPARE(fields.size(), 1 + channels);
        // The first field is the row's sample index, counted from 0.
        QCOMPARE(fields.at(0), QByteArray::number(k));
        for (int c = 0; c < channels; ++c) {
            const QByteArray &field = fields.at(c + 1);
            const double sent = frames[k][c];
            bool ok;
            const double back = parse(field, type, &ok);
            QVERIFY2(ok, field.constData());
            // The round trip must be bit-exact: -0.0 must return as -0.0, and 0.1f must read back
            // as that float, not as the double 0.1.
            QVERIFY2(sameBits(back, sent), field.constData());
            if (type < 6) {
                // Integer types must be written plainly, without exponent or point. For example,
                // 2147483647 and not 2.14748e+09.
                QVERIFY2(!field.contains('e') && !field.contains('.'), field.constData());
            } else if (std::isfinite(sent) && sent != 0) {
                // Floating values may use no more digits than the shortest text that round-trips
                // them. 0.1f needs one digit, so "0.100000001" would fail. Zero and non-finite
                // values are left out of this check.
                QVERIFY2(significantDigits(field) <= fewestDigits(sent, type), field.constData());
            }
        }
    }
}

void TestCarSave::csvStartsAtWhatTheBoundKept()
{
    // The capacity is two chunks and 3 × kChunkSize + 100 samples are sent. The check expects the
    // first kept index to be exactly 2 × kChunkSize, which leaves kChunkSize + 100 samples.
    scope()->setHistoryCapacity(2 * ScopeChannel::kChunkSize);
    openScope(1, 2);
    const int n = int(3 * ScopeChannel::kChunkSize + 100);
    QVector<QVector<double>> frames;
    frames.reserve(n);
    for (int k = 0; k < n; ++k)
        frames << QVector<double>{double(qint16(k * 7))};
    sendSamples(frames, 2);
    const qint64 first = scope()->channel(0).firstIndex();
    QCOMPARE(first, 2 * ScopeChannel::kChunkSize);

    const QList<QByteArray> text = lines(exportCsv());
    // One header line plus one row per kept sample. The export starts at the first kept index, not
    // at 0.
    QCOMPARE(text.size(), 1 + int(n - first));
    for (int i = 1; i < text.size(); ++i) {
        const qint64 k = first + i - 1;
        // Each row's index is the absolute sample number, so the first data row begins with 2 ×
        // kChunkSize.
        QCOMPARE(text.at(i), QByteArray::number(k) + ',' + QByteArray::number(qint16(k * 7)));
    }
}

void TestCarSave::cancelledExportLeavesNoFile()
{
    openScope(8, 0);
    // Long enough for many slices; filled through the frame handler to spare the link the time.
    char payload[8];
    // 600000 eight-channel int8 samples are pushed straight into the page. Each 8-byte payload
    // holds one sample per channel, with bytes cycling through (k + 13c) & 0xFF.
    for (int k = 0; k < 600000; ++k) {
        for (int c = 0; c < 8; ++c)
            payload[c] = char((k + 13 * c) & 0xFF);
        scope()->car_add_samples(payload);
    }
    const QString path = out("long.csv");
    // The scripted progress dialog cancels after two updates, so the export stops partway through.
    m_dialogs->cancelProgressAfter = 2;
    QSignalSpy finished(scope(), &CarScopePage::csvExportFinished);
    clickSave("car_scope_export_csv", path);
    // Right after the click, the progress dialog is up and the button is disabled. The export
    // therefore goes on in slices after click() has returned.
    QVERIFY(m_dialogs->progressShown);
    QVERIFY(!child<QPushButton>("car_scope_export_csv")->isEnabled());
    // The window goes on taking frames between the slices.
    QVERIFY(m_board->write(frame(3, QByteArray(8, '\x05'))));
    QTRY_COMPARE(finished.count(), 1);
    // A cancelled export finishes with false.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(scope()->sampleCount(), qint64(600001));

    QCOMPARE(m_dialogs->progressValues.size(), 2);
    // Exactly two progress values were reported, and the last falls short of the 600000 samples,
    // so the export did stop partway.
    QVERIFY(m_dialogs->progressValues.last() < 600000);
    QVERIFY(!m_dialogs->progressShown);
    QVERIFY(!QFile::exists(path));
    // Neither the target nor any other file is left in the folder after the cancel. The user is
    // then told once, and the button is enabled again.
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(m_dialogs->messages(), QStringList{QStringLiteral("导出已取消，没有保存文件。")});
    QVERIFY(child<QPushButton>("car_scope_export_csv")->isEnabled());
}

void TestCarSave::exportThatCannotWriteSaysSo()
{
    openScope(1, 0);
    sendSamples({{1}, {2}}, 0);
    // The "missing" subfolder does not exist, so the file cannot be created. The export finishes
    // with false, no file appears, and a critical error dialog is shown.
    const QString path = out("missing/scope.csv");
    QSignalSpy finished(scope(), &CarScopePage::csvExportFinished);
    clickSave("car_scope_export_csv", path);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(m_dialogs->requests.last().kind, Dialogs::Kind::Critical);
    QCOMPARE(m_dialogs->requests.last().title, QStringLiteral("错误"));
    QVERIFY(m_dialogs->requests.last().text.startsWith(QStringLiteral("写入文件失败：")));
}

void TestCarSave::imageSavedAsTheFrame_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("option");
    // option names the radio buttons to check, separated by commas. An empty option keeps the
    // defaults, which are high bit first, 1 as black and little-endian RGB565, as the flags
    // further down read them.
    QTest::newRow("binarised, low bit first, 0 black")
        << QStringLiteral("二值化图像") << QStringLiteral("car_bin_l,car_img_color_0b");
    QTest::newRow("binarised, defaults") << QStringLiteral("二值化图像") << QString();
    QTest::newRow("grey") << QStringLiteral("灰度图像") << QString();
    QTest::newRow("RGB565 little-endian") << QStringLiteral("彩色图像") << QString();
    QTest::newRow("RGB565 big-endian") << QStringLiteral("彩色图像") << QStringLiteral("car_img_rgb565_b");
}

void TestCarSave::imageSavedAsTheFrame()
{
    QFETCH(QString, format);
    QFETCH(QString, option);
    const int w = 24, h = 11;
    select("car_imgBox", format);
    // The format's position in the box is the type used below: 0 binarised, 1 grey, 2 RGB565.
    const int type = child<QComboBox>("car_imgBox")->currentIndex();
    for (const QString &name : option.split(',', Qt::SkipEmptyParts))
        child<QRadioButton>(name)->setChecked(true);
    child<QSpinBox>("car_img_w")->setValue(w);
    child<QSpinBox>("car_img_h")->setValue(h);
    openPort();
    // Before any image frame arrives there is nothing to save, so the button stays disabled.
    QVERIFY(!child<QPushButton>("car_image_save")->isEnabled());

    // Payload length for 24 × 11 = 264 pixels: 33 bytes at one bit per pixel, 264 bytes of grey,
    // or 528 bytes of RGB565.
    const int length = type == 0 ? w * h / 8 : type == 1 ? w * h : 2 * w * h;
    QByteArray payload(length, 0);
    // The seed depends on type and option, so each row gets different but repeatable bytes.
    QRandomGenerator rng(type * 7 + option.size());
    for (char &c : payload)
        c = char(rng.bounded(256));
    QVERIFY(m_board->write(frame(1, payload)));
    QTRY_VERIFY(child<QPushButton>("car_image_save")->isEnabled());
    // A later frame of other content is what gets saved.
    for (char &c : payload)
        c = char(rng.bounded(256));
    // The shown pixmap's cache key changes when a new picture replaces it. Waiting for that change
    // ensures the second frame is the one on screen before saving.
    const qint64 before = child<QLabel>("car_img_original")->pixmap(Qt::ReturnByValue).cacheKey();
    QVERIFY(m_board->write(frame(1, payload)));
    QTRY_VERIFY(child<QLabel>("car_img_original")->pixmap(Qt::ReturnByValue).cacheKey() != before);

    const QString path = out("frame.png");
    clickSave("car_image_save", path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PNG starts with an 8-byte signature followed by IHDR's length and type. IHDR's big-endian
    // width therefore sits at byte 16 and its height at 20 (0x18 = 24, 0x0b = 11), with bit depth
    // at 24 and colour type at 25.
    const QByteArray png = file.readAll();
    // IHDR: width and height, 8 bits, colour type 0 (grey) or 2 (RGB).
    QCOMPARE(png.mid(16, 4), QByteArray::fromHex("00000018"));
    QCOMPARE(png.mid(20, 4), QByteArray::fromHex("0000000b"));
    QCOMPARE(int(png.at(24)), 8);
    QCOMPARE(int(png.at(25)), type == 2 ? 2 : 0);

    const QImage saved = QImage::fromData(png, "PNG");
    QCOMPARE(saved.size(), QSize(w, h));
    // Each flag is derived from the option text, so an empty option gives the defaults.
    const bool highFirst = !option.contains("car_bin_l");
    const bool oneBlack = !option.contains("car_img_color_0b");
    const bool bigEndian = option.contains("car_img_rgb565_b");
    auto byte = [&](int i) { return uint(uchar(payload.at(i))); };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int i = y * w + x;
            QRgb want;
            if (type == 0) {
                // Pixel i lies in byte i / 8. High-first takes bit 7 - i % 8, so pixel 9 reads bit
                // 6 of byte 1; low-first would read bit 1.
                const uint bit = (byte(i / 8) >> (highFirst ? 7 - i % 8 : i % 8)) & 1;
                // The pixel is black when the bit's value matches the colour that means black: bit
                // 1 with oneBlack, or bit 0 without it. Otherwise it is white.
                const int g = (bit == 1) == oneBlack ? 0 : 255;
                want = qRgb(g, g, g);
            } else if (type == 1) {
                want = qRgb(int(byte(i)), int(byte(i)), int(byte(i)));
            } else {
                // Two bytes make one 16-bit pixel. Big-endian puts the first byte high;
                // little-endian puts the second byte high.
                const uint p =
                    bigEndian ? (byte(2 * i) << 8 | byte(2 * i + 1)) : (byte(2 * i + 1) << 8 | byte(2 * i));
                // 5-6-5 split. For example, p = 0xF800 gives r = 31, which widens to (31 << 3) | 7
                // = 255, with g and b both 0, so the pixel is pure red.
                const uint r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                // Five and six bits widened by repeating their top bits, as the view shows them.
                want = qRgb(int((r << 3) | (r >> 2)), int((g << 2) | (g >> 4)), int((b << 3) | (b >> 2)));
            }
            QCOMPARE(saved.pixel(x, y), want);
        }
    }
}

void TestCarSave::ccdSavedAsTheLastLine()
{
    // Two CCDs of 6 pixels each, so a 12-byte payload holds CCD1's six bytes followed by CCD2's
    // six.
    select("car_ccd_num", "2");
    child<QSpinBox>("car_ccd_line")->setValue(6);
    openPort();
    QVERIFY(!child<QPushButton>("car_ccd_save")->isEnabled());
    QVERIFY(m_board->write(frame(2, QByteArray::fromHex("000000000000 010203040506"))));
    QVERIFY(m_board->write(frame(2, QByteArray::fromHex("00ff807f0a01 fffefdfcfbfa"))));
    // CCD2's minimum in the second frame is 0xfa = 250. Seeing it confirms that the second frame
    // has been taken.
    QTRY_VERIFY(child<QLabel>("car_ccd_gray2_min")->text().endsWith("250"));
    // Closing keeps the line, as it keeps the pictures.
    child<QPushButton>("car_OpenCloseButton")->click();

    const QString path = out("ccd.csv");
    clickSave("car_ccd_save", path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Only the last frame is saved, with one row per pixel and each byte read unsigned: 0xff is
    // 255 and 0x80 is 128.
    QCOMPARE(f.readAll(), QByteArray("pixel,CCD1,CCD2\n"
                                     "0,0,255\n"
                                     "1,255,254\n"
                                     "2,128,253\n"
                                     "3,127,252\n"
                                     "4,10,251\n"
                                     "5,1,250\n"));
}

void TestCarSave::dialogsStartInTheLastFolderWithATimedName()
{
    select("car_ccd_num", "1");
    child<QSpinBox>("car_ccd_line")->setValue(2);
    openPort();
    // One CCD of two pixels, so a 2-byte payload is enough to enable the save.
    QVERIFY(m_board->write(frame(2, QByteArray("\x01\x02", 2))));
    QTRY_VERIFY(child<QPushButton>("car_ccd_save")->isEnabled());

    // Cancelled: nothing written, the folder is not remembered.
    clickSave("car_ccd_save", QString());
    const Dialogs::Request first = m_dialogs->requests.last();
    QCOMPARE(first.kind, Dialogs::Kind::SaveFile);
    // The directory field holds the suggested path. A cancelled dialog leaves the next one
    // starting in the home folder.
    QCOMPARE(QFileInfo(first.directory).absolutePath(), QDir::homePath());

    QDir(m_out->path()).mkdir("sub");
    const QString typed = out("sub/line");
    // A name typed without an extension is saved with ".csv" added.
    clickSave("car_ccd_save", typed);
    QVERIFY(QFile::exists(typed + ".csv"));

    // The oscilloscope's dialog starts where the CCD line went.
    m_dialogs->saveAnswers << QString();
    child<QPushButton>("car_scope_export_image")->click();
    const Dialogs::Request next = m_dialogs->requests.last();
    QCOMPARE(next.kind, Dialogs::Kind::SaveFile);
    const QFileInfo suggested(next.directory);
    QCOMPARE(suggested.absolutePath(), QFileInfo(out("sub")).absoluteFilePath());
    QVERIFY2(QRegularExpression("^scope-\\d{8}-\\d{6}\\.png$").match(suggested.fileName()).hasMatch(),
             qPrintable(suggested.fileName()));
    // mid(6, 15) skips "scope-" and takes the 15 characters of the timestamp. The timestamp must
    // lie within a minute of now.
    const QDateTime when = QDateTime::fromString(suggested.fileName().mid(6, 15), "yyyyMMdd-HHmmss");
    QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 60);
}

void TestCarSave::pauseFreezesThePictureNotTheRecord()
{
    openScope(2, 2);
    // Bringing the scope page to the front lets the canvas be exposed and painted.
    child<QTabWidget>("tabWidget")->setCurrentWidget(scope());
    QVector<QVector<double>> frames;
    for (int k = 0; k < 50; ++k)
        frames << QVector<double>{double(k), double(-k)};
    sendSamples(frames, 2);
    QwtPlot *plot = scope()->plot();
    QVERIFY(QTest::qWaitForWindowExposed(plot->canvas()));
    // The short wait lets pending paints finish before the counter is attached.
    QTest::qWait(20);

    auto *pause = child<QPushButton>("car_scope_pause");
    QCOMPARE(pause->text(), QStringLiteral("暂停"));
    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("继续"));
    QVERIFY(scope()->isPaused());
    const QwtInterval x = axis(plot, QwtPlot::xBottom), y = axis(plot, QwtPlot::yLeft);
    // With 50 samples the x axis shows 0 to 100.
    QCOMPARE(x, QwtInterval(0, 100));

    // The counter is attached only after pausing, so any later paint would be a redraw of the
    // frozen picture.
    PaintCounter paints(plot->canvas());
    frames.clear();
    for (int k = 50; k < 350; ++k)
        frames << QVector<double>{double(k), double(-k)};
    sendSamples(frames, 2);
    QTest::qWait(50);
    QCOMPARE(paints.paints, 0);
    QCOMPARE(axis(plot, QwtPlot::xBottom), x);
    QCOMPARE(axis(plot, QwtPlot::yLeft), y);
    for (int c = 0; c < 2; ++c) {
        QCOMPARE(int(plot->itemList(QwtPlotItem::Rtti_PlotCurve).size()), 8);
        // The curves still hold the 50 points frozen at the pause, while the channels have
        // recorded all 350 samples.
        QCOMPARE(scope()->curve(c)->dataSize(), size_t(50));
        QCOMPARE(scope()->channel(c).count(), qint64(350));
    }

    // The frozen picture still zooms; the live one does not see it.
    paints.paints = 0;
    // Zooming out while paused doubles the x range to 0–200 and repaints, yet the curves stay at
    // 50 points.
    child<QPushButton>("car_x_zoomout")->click();
    QTRY_VERIFY(paints.paints > 0);
    paints.paints = 0;
    QCOMPARE(axis(plot, QwtPlot::xBottom), QwtInterval(0, 200));
    QCOMPARE(scope()->curve(0)->dataSize(), size_t(50));

    pause->click();
    QCOMPARE(pause->text(), QStringLiteral("暂停"));
    QVERIFY(!scope()->isPaused());
    QTRY_VERIFY(paints.paints > 0);
    // Auto-track would have jumped at 101, 202 and 303.
    QCOMPARE(axis(plot, QwtPlot::xBottom), QwtInterval(303, 403));
    for (int c = 0; c < 2; ++c)
        QCOMPARE(scope()->curve(c)->dataSize(), size_t(350));
    QCOMPARE(scope()->curve(1)->sample(349), QPointF(349, -349));

    // Clear empties the plot while paused too; frames then wait for "继续" again.
    pause->click();
    // Clearing while paused empties the curves. A new sample then stays off the plot until the
    // next resume, and the x axis goes back to 0–100.
    child<QPushButton>("car_ware_clear")->click();
    QCOMPARE(scope()->curve(0)->dataSize(), size_t(0));
    sendSamples({{7, 8}}, 2);
    QCOMPARE(scope()->curve(0)->dataSize(), size_t(0));
    pause->click();
    QCOMPARE(scope()->curve(0)->dataSize(), size_t(1));
    QCOMPARE(axis(plot, QwtPlot::xBottom), QwtInterval(0, 100));
}

void TestCarSave::readoutAndMarker()
{
    openScope(3, 4);
    QVector<QVector<double>> frames;
    // Three int32 channels: k × 1000000, -k and k % 3.
    for (int k = 0; k < 20; ++k)
        frames << QVector<double>{double(k * 1000000), double(-k), double(k % 3)};
    sendSamples(frames, 4);
    // With channel 2 hidden, the readout lists only 波形1 and 波形3.
    child<QCheckBox>("car_wave2_chk")->setChecked(false);
    child<QTabWidget>("tabWidget")->setCurrentWidget(scope());
    QwtPlot *plot = scope()->plot();
    // flushReplot applies the pending replot, so that transform maps sample indices to current
    // canvas pixels.
    scope()->flushReplot();
    QWidget *canvas = plot->canvas();
    // The canvas point above sample k, halfway down the canvas.
    auto at = [&](double k) {
        return QPoint(qRound(plot->transform(QwtPlot::xBottom, k)), canvas->height() / 2);
    };

    QVERIFY(!readoutShown(canvas));
    // A plain move with no button held is enough to show the readout.
    QMouseEvent move(QEvent::MouseMove, at(7), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QVERIFY(readoutShown(canvas));
    QCOMPARE(scope()->indexAt(at(7)), qint64(7));
    // At sample 7 the values are 7000000 and 7 % 3 = 1.
    QCOMPARE(plain(scope()->readoutText(at(7))), QStringLiteral("样本 7\n■ 波形1: 7000000\n■ 波形3: 1"));

    // A click that does not move places the marker; the differences follow the pointer.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at(2));
    QCOMPARE(scope()->markerIndex(), qint64(2));
    // The differences are taken from the marker at 2: 7000000 - 2000000 = 5000000 and 1 - 2 = -1.
    QCOMPARE(plain(scope()->readoutText(at(7))),
             QStringLiteral("样本 7\n距标记 5\n■ 波形1: 7000000 (Δ 5000000)\n■ 波形3: 1 (Δ -1)"));
    // Beyond the data only the index is known.
    QCOMPARE(plain(scope()->readoutText(at(40))), QStringLiteral("样本 40\n距标记 38"));

    // A right click, or Escape, removes the marker; in both cases markerIndex returns -1.
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, at(5));
    QCOMPARE(scope()->markerIndex(), qint64(-1));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at(9));
    QCOMPARE(scope()->markerIndex(), qint64(9));
    QTest::keyClick(canvas, Qt::Key_Escape);
    QCOMPARE(scope()->markerIndex(), qint64(-1));

    // A drag is the panner's, not a click.
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, at(5));
    // Pressing at 5, moving to 12 with the button held and releasing is treated as a drag, so no
    // marker is placed.
    QMouseEvent drag(QEvent::MouseMove, at(12), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drag);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, at(12));
    QCOMPARE(scope()->markerIndex(), qint64(-1));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    // Leave hides the readout. processEvents lets the hiding take effect before the check.
    QCoreApplication::processEvents();
    QVERIFY(!readoutShown(canvas));
}

void TestCarSave::twoCursorsMeasureBetweenThem()
{
    openScope(2, 4);
    QVector<QVector<double>> frames;
    // Channel 1 is 10k and channel 2 is 100 - k.
    for (int k = 0; k < 20; ++k)
        frames << QVector<double>{double(10 * k), double(100 - k)};
    sendSamples(frames, 4);
    child<QTabWidget>("tabWidget")->setCurrentWidget(scope());
    QwtPlot *plot = scope()->plot();
    scope()->flushReplot();
    QWidget *canvas = plot->canvas();
    auto at = [&](double k) {
        return QPoint(qRound(plot->transform(QwtPlot::xBottom, k)), canvas->height() / 2);
    };

    // The marker is cursor A; Shift+click places B, and moving A keeps B.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at(5));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, at(8));
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, at(3));
    QCOMPARE(scope()->markerIndex(), qint64(3));
    QCOMPARE(scope()->cursorBIndex(), qint64(8));
    // A is at 3 and B at 8, so Δx = 5 and 1/Δx = 0.2. At sample 8 the values are 80 and 92.
    // Against A's 30 and 97 the differences are 50 and -5, both from the marker and from A to B.
    QCOMPARE(plain(scope()->readoutText(at(8))),
             QStringLiteral("样本 8\n距标记 5\n■ 波形1: 80 (Δ 50)\n■ 波形2: 92 (Δ -5)\n"
                            "光标 A→B：Δx 5，1/Δx 0.2\n■ 波形1: Δy 50\n■ 波形2: Δy -5"));

    // With a rate the distances are in seconds and the inverse in Hz.
    child<QDoubleSpinBox>("car_scope_rateBox")->setValue(1000);
    // At 1000 samples per second, sample 8 lies at 0.008 s and Δx is 0.005 s, so 1/Δx is 200 Hz.
    // The values and their Δy do not change.
    QCOMPARE(plain(scope()->readoutText(at(8))),
             QStringLiteral("样本 8，0.008 s\n距标记 0.005 s\n■ 波形1: 80 (Δ 50)\n■ 波形2: 92 (Δ -5)\n"
                            "光标 A→B：Δx 0.005 s，1/Δx 200 Hz\n■ 波形1: Δy 50\n■ 波形2: Δy -5"));

    // Right-click takes both away.
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, at(5));
    QCOMPARE(scope()->markerIndex(), qint64(-1));
    QCOMPARE(scope()->cursorBIndex(), qint64(-1));
    // With both cursors gone, the readout shows only the time and the values.
    QCOMPARE(plain(scope()->readoutText(at(8))), QStringLiteral("样本 8，0.008 s\n■ 波形1: 80\n■ 波形2: 92"));
}

void TestCarSave::plotImageIsTheFrozenPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("magic");
    // The extension decides the format, in either case ("SVG"). magic is the file's expected first
    // bytes.
    QTest::newRow("png") << QStringLiteral("plot.png") << QByteArray("\x89PNG");
    QTest::newRow("svg") << QStringLiteral("plot.SVG") << QByteArray("<?xml");
    QTest::newRow("pdf") << QStringLiteral("plot.pdf") << QByteArray("%PDF");
}

void TestCarSave::plotImageIsTheFrozenPicture()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, magic);
    openScope(1, 0);
    QVector<QVector<double>> frames;
    for (int k = 0; k < 60; ++k)
        frames << QVector<double>{double((k * 37) % 200 - 100)};
    sendSamples(frames, 0);
    // Pausing before the first save means the second save, made after 200 more samples, must match
    // the first.
    child<QPushButton>("car_scope_pause")->click();

    const QString before = out("before-" + name);
    clickSave("car_scope_export_image", before);
    frames.clear();
    for (int k = 0; k < 200; ++k)
        frames << QVector<double>{double(k % 100)};
    sendSamples(frames, 0);
    const QString after = out("after-" + name);
    clickSave("car_scope_export_image", after);

    QFile a(before), b(after);
    QVERIFY(a.open(QIODevice::ReadOnly));
    QVERIFY(b.open(QIODevice::ReadOnly));
    const QByteArray first = a.readAll();
    QVERIFY(first.startsWith(magic));
    if (name.endsWith("png")) {
        const QImage shot = QImage::fromData(first, "PNG");
        // The PNG has the plot widget's size and matches the image saved after more samples
        // arrived.
        QCOMPARE(shot.size(), scope()->plot()->size());
        QCOMPARE(shot, QImage::fromData(b.readAll(), "PNG"));
        // The curve is in it, in channel 1's red.
        bool red = false;
        // The image is scanned for one pure red pixel from channel 1's curve.
        for (int y = 0; y < shot.height() && !red; ++y)
            for (int x = 0; x < shot.width() && !red; ++x)
                red = shot.pixel(x, y) == qRgb(255, 0, 0);
        QVERIFY(red);
    } else if (name.endsWith("SVG")) {
        const QSize s = scope()->plot()->size();
        // The SVG's viewBox carries the plot's size, and both SVG files are identical. The PDF is
        // checked only by its first bytes.
        QVERIFY(first.contains(
            QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(s.width()).arg(s.height()).toLatin1()));
        QCOMPARE(b.readAll(), first);
    }
    QCOMPARE(m_dialogs->messages(), QStringList());

    // An extension the renderer does not know is said, not guessed.
    clickSave("car_scope_export_image", out("plot.jpg"));
    // An unknown extension writes nothing and shows exactly one message.
    QVERIFY(!QFile::exists(out("plot.jpg")));
    QCOMPARE(m_dialogs->messages().size(), 1);
}

namespace {

QByteArray contents(const QString &path)
{
    // The placeholder makes a comparison with real contents fail with a visible value.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when every byte was written and the flush succeeded.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Every save of the tab: its button and the extension of the file, the plot in the formats given.
void everyExport(const QStringList &plotFormats)
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("extension");
    QTest::newRow("camera picture") << QStringLiteral("car_image_save") << QStringLiteral("png");
    QTest::newRow("CCD line") << QStringLiteral("car_ccd_save") << QStringLiteral("csv");
    QTest::newRow("scope CSV") << QStringLiteral("car_scope_export_csv") << QStringLiteral("csv");
    // Each plot format adds one row, named for example "scope svg".
    for (const QString &format : plotFormats)
        QTest::newRow(qPrintable("scope " + format)) << QStringLiteral("car_scope_export_image") << format;
}

} // namespace

void TestCarSave::fullDiskSaysSoAndKeepsTheEarlierFile_data()
{
    // All three plot formats are tried on the full disk.
    everyExport({"png", "svg", "pdf"});
}

void TestCarSave::fullDiskSaysSoAndKeepsTheEarlierFile()
{
    QFETCH(QString, button);
    QFETCH(QString, extension);
    SmallDisk disk;
    // When SmallDisk is not mounted, the test is skipped with the reason it gives.
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.reason()));
    readyEveryExport();
    const QString earlier = disk.filePath("earlier." + extension);
    const QByteArray earlierBytes = "written before the disk filled\n";
    QVERIFY(writeFile(earlier, earlierBytes));
    QVERIFY(disk.fill());
    // The file list is taken after filling the disk, so the checks below compare against the full
    // disk.
    const QStringList files = disk.files();

    // Two attempts are made: a new file, and replacing the earlier one. Each must show one
    // critical error naming the native path and the system's no-space text. The file list and the
    // earlier contents must both stay unchanged.
    for (const QString &path : {disk.filePath("new." + extension), earlier}) {
        // Clearing before each attempt makes the message count and the last request belong to that
        // attempt alone.
        m_dialogs->clear();
        runExport(button, path);
        QCOMPARE(m_dialogs->messages().size(), 1);
        const Dialogs::Request said = m_dialogs->requests.last();
        QCOMPARE(said.kind, Dialogs::Kind::Critical);
        QCOMPARE(said.title, QStringLiteral("错误"));
        QVERIFY2(said.text.contains(QDir::toNativeSeparators(path)) &&
                     said.text.contains(qt_error_string(ENOSPC)),
                 qPrintable(said.text));
        QCOMPARE(disk.files(), files);
        QCOMPARE(contents(earlier), earlierBytes);
    }
}

void TestCarSave::completedNameAsksBeforeReplacing_data()
{
    // A name typed without an extension gets the one the dialog suggests.
    everyExport({"png"});
}

void TestCarSave::completedNameAsksBeforeReplacing()
{
    QFETCH(QString, button);
    QFETCH(QString, extension);
    readyEveryExport();
    // Lists the kinds of dialog asked, leaving out progress dialogs so that the scope CSV export
    // compares like the other saves.
    auto asked = [this] {
        QList<Dialogs::Kind> kinds;
        for (const Dialogs::Request &r : m_dialogs->requests)
            if (r.kind != Dialogs::Kind::Progress)
                kinds << r.kind;
        return kinds;
    };
    using K = Dialogs::Kind;

    // Nothing there: no question.
    runExport(button, out("fresh"));
    // "fresh", typed without an extension, is saved as fresh.<extension>, with the save dialog as
    // the only question.
    QCOMPARE(asked(), QList<K>({K::SaveFile}));
    QVERIFY(QFile::exists(out("fresh." + extension)));

    const QString shot = out("shot." + extension);
    const QByteArray earlier = "an earlier shot\n";
    QVERIFY(writeFile(shot, earlier));
    // "取消" goes back to the dialog at the completed name; cancelled there, nothing is written.
    m_dialogs->clear();
    // Refusing the replace question reopens the save dialog. That dialog has no queued answer, so
    // the save is cancelled.
    m_dialogs->questionAnswers << false;
    clickSave(button, out("shot"));
    QCOMPARE(asked(), QList<K>({K::SaveFile, K::Question, K::SaveFile}));
    const Dialogs::Request question = m_dialogs->requests.at(1);
    QCOMPARE(question.title, QStringLiteral("询问"));
    QVERIFY2(question.text.contains(QDir::toNativeSeparators(shot)), qPrintable(question.text));
    // The reopened dialog starts at the completed name, shot.<extension>, and the earlier file
    // keeps its bytes.
    QCOMPARE(m_dialogs->requests.at(2).directory, shot);
    QCOMPARE(contents(shot), earlier);

    // "确定" replaces it.
    m_dialogs->clear();
    m_dialogs->questionAnswers << true;
    runExport(button, out("shot"));
    QCOMPARE(asked(), QList<K>({K::SaveFile, K::Question}));
    QCOMPARE(m_dialogs->messages(), QStringList());
    // Once replacing is allowed, the file holds the same bytes as the fresh export of the same
    // data. The folder lists only the two files.
    QCOMPARE(contents(shot), contents(out("fresh." + extension)));
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files),
             QStringList({"fresh." + extension, "shot." + extension}));
}

QTEST_MAIN(TestCarSave)
#include "tst_carsave.moc"
