// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language.h"
#include "app/mainwindow.h"
#include "common/ciplineedit.h"
#include "common/settingsstore.h"
#include "scripteddialogs.h"
#include "tools/car/carscopepage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Collects what is written to standard error (file descriptor 2) while it lives. Through a pipe,
// which no limit on file sizes touches.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        if (::pipe(m_pipe) != 0)
            qFatal("no pipe");
        ::fcntl(m_pipe[1], F_SETPIPE_SZ, 1 << 20);
        ::dup2(m_pipe[1], 2);
    }
    ~StderrCapture() { text(); }
    QString text()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            ::close(m_pipe[1]);
            m_saved = -1;
            char buffer[4096];
            for (ssize_t n; (n = ::read(m_pipe[0], buffer, sizeof buffer)) > 0;)
                m_text.append(buffer, int(n));
            ::close(m_pipe[0]);
        }
        return QString::fromLocal8Bit(m_text);
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
    QByteArray m_text;
};

template <class T> T *widget(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no widget %s", name);
    return c;
}

QMap<QString, QString> defaults()
{
    MainWindow plain;
    return plain.settings()->values();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What QSettings writes for a list nested `depth` deep (QDataStream, version 4.0: a type number
// and a count per level), in the escapes it uses: a little under 1 MiB for 60 000 levels, which
// its reader decodes by recursing once per level.
QByteArray nestedVariant(int depth)
{
    QByteArray value = "@Variant(";
    for (int i = 0; i < depth; ++i)
        value += "\\0\\0\\0\\t\\0\\0\\0\\x1";
    return value + "\\0\\0\\0\\t\\0\\0\\0\\0)";
}

// A readable settings file of more than 1 MiB: good values, then a long comment.
QByteArray oversized(const QByteArray &good)
{
    return good + "; " + QByteArray(1024 * 1024, 'x') + "\n";
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "key=value" for every key of the map, in the order of the keys.
QStringList entries(const QMap<QString, QString> &values)
{
    QStringList out;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    return out;
}

// Every key of the settings file with its value, as "key=value".
QStringList fileEntries(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    QMap<QString, QString> values;
    for (const QString &key : file.allKeys())
        values.insert(key, file.value(key).toString());
    return entries(values);
}

// Puts a widget in the state the store writes as value, as the user would.
void setValue(QWidget *w, const QString &value)
{
    if (auto *box = qobject_cast<QComboBox *>(w)) {
        const int index = box->findText(value);
        box->setCurrentIndex(index >= 0 ? index : value.toInt());
    } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->setChecked(value == QLatin1String("true"));
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        spin->setValue(value.toInt());
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(w)) {
        slider->setValue(value.toInt());
    } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        edit->setText(value);
    } else if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) {
        edit->setPlainText(value);
    } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        tabs->setCurrentWidget(tabs->findChild<QWidget *>(value));
    } else if (auto *address = qobject_cast<CIPLineEdit *>(w)) {
        address->setText(value);
    } else {
        QFAIL(w->metaObject()->className());
    }
}

QMap<QString, QString> defaultsIn(InterfaceLanguage language)
{
    if (!installLanguage(language))
        qFatal("the language cannot be installed");
    return defaults();
}

// The program itself, with its settings under configHome.
void startProgram(QProcess &p, const QString &configHome, const QStringList &arguments = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PELMORA_BINARY), arguments);
}

} // namespace

Q_DECLARE_METATYPE(InterfaceLanguage)

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void cleanup();

    void firstRunIsTheDefaults();
    void changedValueIsWrittenAndTheDefaultDropped_data();
    void changedValueIsWrittenAndTheDefaultDropped();
    void fileOfEveryDefaultGivesTheLanguagesDefaults_data();
    void fileOfEveryDefaultGivesTheLanguagesDefaults();
    void chineseRunThenEnglishRunNamesTheChannelsInEnglish();
    void windowClosedAndBuiltAgainRestoresEverything();
    void writtenWithinFiveSecondsOfAChange();
    void badFiles_data();
    void badFiles();
    void ownValuesStartingWithAtComeBack();
    void programStartsWithARefusedFile_data();
    void programStartsWithARefusedFile();
    void failedWriteLeavesTheOldFile();
    void resetSettingsKeepsTheOldFile_data();
    void resetSettingsKeepsTheOldFile();
    void resetSettingsFailsAloud();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("pelmora/pelmora.conf")); }
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;
};

namespace {

// The find bar's box under a receive area (the box holding the area holds its bar too).
QCheckBox *findOption(QWidget *area, const char *name)
{
    auto *box = area->parentWidget()->findChild<QCheckBox *>(QLatin1String(name));
    if (!box)
        qFatal("no %s under %s", name, qPrintable(area->objectName()));
    return box;
}

} // namespace

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("pelmora"))));
}

void TestSettings::cleanup()
{
    installLanguage(InterfaceLanguage::Chinese);
}

void TestSettings::firstRunIsTheDefaults()
{
    const QMap<QString, QString> plain = defaults();
    MainWindow w(path());
    QCOMPARE(w.settings()->values(), plain);
    // Every tab has its say, in readable keys.
    for (const char *key : {"uart/baudRate", "uart/preset10", "car/baudRate", "gsm/number", "gps/baudRate",
                            "tcpServer/port", "tcpClient/serverAddress", "udp/targetPort", "main/tab"})
        QVERIFY2(plain.contains(QLatin1String(key)), key);
    QCOMPARE(plain.value("uart/baudRate"), QStringLiteral("115200"));
    QVERIFY(!QFile::exists(path()));
    w.close();
    // Nothing the user left as it was is written.
    QCOMPARE(fileEntries(path()), QStringList());
}

void TestSettings::changedValueIsWrittenAndTheDefaultDropped_data()
{
    // A widget of each kind the tools hand over, with a value the store writes for it.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const struct
    {
        const char *row, *name, *key, *value;
    } rows[] = {
        {"list by text", "uart_baudRateBox", "uart/baudRate", "9600"},
        {"list by position", "gsm_parityBox", "gsm/parity", "2"},
        {"check box", "uart_sendHex_ck7", "uart/preset7Hex", "true"},
        {"check box cleared", "gsm_sendnewline_ck", "gsm/sendNewline", "false"},
        {"spin box", "uart_cycletime_ms", "uart/cycleMs", "250"},
        {"slider", "gsm_volumeslider", "gsm/volume", "70"},
        {"line edit", "gsm_numEdit", "gsm/number", "13800138000"},
        {"line edit emptied", "gsm_numEdit", "gsm/number", ""},
        {"text area", "gsm_smstextEdit", "gsm/smsText", "two\nlines "},
        {"page", "tabWidget_3", "gsm/page", "gsm_page2"},
        {"address editor", "udp_ip_d", "udp/targetAddress", "127.0.0.2"},
        {"translated name", "car_wave3", "car/scopeChannel3Name", "速度"},
        // Another channel's default is no default of this one.
        {"another channel's name", "car_wave3", "car/scopeChannel3Name", "波形1"},
    };
    for (const auto &r : rows)
        QTest::newRow(r.row) << QString::fromUtf8(r.name) << QString::fromUtf8(r.key)
                             << QString::fromUtf8(r.value);
}

// Only what differs from its default is in the file, and it comes back; set back to the default,
// the key goes.
void TestSettings::changedValueIsWrittenAndTheDefaultDropped()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QString original;
    {
        MainWindow w(path());
        original = w.settings()->values().value(key);
        QVERIFY2(original != value, qPrintable(original));
        setValue(widget<QWidget>(w, qPrintable(name)), value);
        QCOMPARE(w.settings()->values().value(key), value);
        w.close();
    }
    QCOMPARE(fileEntries(path()), QStringList{key + QLatin1Char('=') + value});

    MainWindow again(path());
    QCOMPARE(again.settings()->values().value(key), value);
    setValue(widget<QWidget>(again, qPrintable(name)), original);
    QCOMPARE(again.settings()->values().value(key), original);
    QVERIFY(again.settings()->save());
    QCOMPARE(fileEntries(path()), QStringList());
}

void TestSettings::fileOfEveryDefaultGivesTheLanguagesDefaults_data()
{
    QTest::addColumn<InterfaceLanguage>("written");
    QTest::addColumn<InterfaceLanguage>("started");
    QTest::newRow("Chinese file, English start") << InterfaceLanguage::Chinese << InterfaceLanguage::English;
    QTest::newRow("English file, Chinese start") << InterfaceLanguage::English << InterfaceLanguage::Chinese;
    QTest::newRow("Chinese file, Chinese start") << InterfaceLanguage::Chinese << InterfaceLanguage::Chinese;
}

// An older version wrote every value, the defaults of its language too: started in any language,
// the window shows that language's defaults, says nothing about them and drops them from the file.
void TestSettings::fileOfEveryDefaultGivesTheLanguagesDefaults()
{
    QFETCH(InterfaceLanguage, written);
    QFETCH(InterfaceLanguage, started);
    const QMap<QString, QString> old = defaultsIn(written);
    {
        QSettings file(path(), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        for (auto it = old.constBegin(); it != old.constEnd(); ++it)
            file.setValue(it.key(), it.value());
    }
    QCOMPARE(fileEntries(path()), entries(old));
    const QMap<QString, QString> expected = defaultsIn(started);
    const bool english = started == InterfaceLanguage::English;
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(expected.value(QStringLiteral("car/scopeChannel%1Name").arg(i)),
                 (english ? QStringLiteral("Wave %1") : QStringLiteral("波形%1")).arg(i));

    QString errors;
    {
        StderrCapture capture;
        MainWindow w(path());
        QCOMPARE(entries(w.settings()->values()), entries(expected));
        QCOMPARE(widget<QLineEdit>(w, "car_wave1")->text(), expected.value("car/scopeChannel1Name"));
        w.close();
        errors = capture.text();
    }
    QVERIFY2(!errors.contains(path()), qPrintable(errors));
    QCOMPARE(fileEntries(path()), QStringList());
}

// The reported case: a run in Chinese, then one in English. The channels are named in English on the
// page and in the header of the exported CSV; a name the user gave stays as it was given.
void TestSettings::chineseRunThenEnglishRunNamesTheChannelsInEnglish()
{
    {
        MainWindow w(path());
        widget<QLineEdit>(w, "car_wave3")->setText(QStringLiteral("速度"));
        w.close();
    }
    QVERIFY(installLanguage(InterfaceLanguage::English));
    MainWindow w(path());
    const QString csv = m_dir->filePath(QStringLiteral("scope.csv"));
    auto *scope = w.findChild<CarScopePage *>();
    QVERIFY(scope);
    widget<QSpinBox>(w, "car_ware_num")->setValue(8);
    scope->captureSettings();
    QSignalSpy finished(scope, &CarScopePage::csvExportFinished);
    scope->exportCsv(csv);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(finished.at(0).at(0).toBool());
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names << (i == 3 ? QStringLiteral("速度") : QStringLiteral("Wave %1").arg(i));
    for (int i = 1; i <= 8; ++i)
        QCOMPARE(widget<QLineEdit>(w, qPrintable(QStringLiteral("car_wave%1").arg(i)))->text(),
                 names.at(i - 1));
    QCOMPARE(QString::fromUtf8(readAll(csv)).section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("sample,") + names.join(QLatin1Char(',')));
}

void TestSettings::windowClosedAndBuiltAgainRestoresEverything()
{
    QMap<QString, QString> set;
    {
        MainWindow w(path());
        widget<QComboBox>(w, "uart_baudRateBox")->setCurrentIndex(3);
        widget<QComboBox>(w, "gsm_parityBox")->setCurrentIndex(2);
        widget<QCheckBox>(w, "uart_iserror_check")->setChecked(false);
        widget<QLineEdit>(w, "uart_sendEdit7")->setText(QStringLiteral("AT+CSQ, 中文 \"quoted\""));
        widget<QCheckBox>(w, "uart_sendHex_ck7")->setChecked(true);
        widget<QPlainTextEdit>(w, "uart_sendEdit")->setPlainText(QStringLiteral("two\nlines "));
        widget<QSpinBox>(w, "uart_cycletime_ms")->setValue(250);
        widget<QLineEdit>(w, "gsm_numEdit")->setText(QStringLiteral("13800138000"));
        widget<QSpinBox>(w, "tcp_port_s")->setValue(7001);
        widget<QSpinBox>(w, "gps_tcp_port_s")->setValue(6100);
        widget<QSpinBox>(w, "car_img_w")->setValue(40);
        widget<QTabWidget>(w, "tabWidget_3")->setCurrentIndex(2);
        // Each receive area's find choices, told apart by the area they sit under.
        findOption(widget<QWidget>(w, "uart_recvEdit"), "findBar_regex")->setChecked(true);
        findOption(widget<QWidget>(w, "gsm_txEdit"), "findBar_case")->setChecked(true);
        widget<QTabWidget>(w, "tabWidget_4")->setCurrentIndex(2);
        // The current tool tab is found by its page, wherever it has been dragged to.
        auto *tabs = widget<QTabWidget>(w, "tabWidget_main");
        tabs->tabBar()->moveTab(3, 0);
        tabs->setCurrentWidget(widget<QWidget>(w, "tab_18"));
        set = w.settings()->values();
        w.close();
    }
    QSettings file(path(), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    QCOMPARE(file.value("uart/baudRate").toString(), QStringLiteral("9600"));
    QCOMPARE(file.value("gsm/parity").toString(), QStringLiteral("2"));
    QCOMPARE(file.value("main/tab").toString(), QStringLiteral("tab_18"));
    QCOMPARE(file.value("uart/findRegex").toString(), QStringLiteral("true"));
    QCOMPARE(file.value("gsm/historyFindCase").toString(), QStringLiteral("true"));
    QVERIFY(!file.contains("gsm/receiveFindCase"));

    MainWindow again(path());
    QCOMPARE(again.settings()->values(), set);
    QCOMPARE(widget<QComboBox>(again, "uart_baudRateBox")->currentText(), QStringLiteral("9600"));
    QCOMPARE(widget<QLineEdit>(again, "uart_sendEdit7")->text(), QStringLiteral("AT+CSQ, 中文 \"quoted\""));
    QCOMPARE(widget<QPlainTextEdit>(again, "uart_sendEdit")->toPlainText(), QStringLiteral("two\nlines "));
    QVERIFY(findOption(widget<QWidget>(again, "uart_recvEdit"), "findBar_regex")->isChecked());
    QVERIFY(!findOption(widget<QWidget>(again, "gsm_recvEdit"), "findBar_case")->isChecked());
    QCOMPARE(widget<QTabWidget>(again, "tabWidget_main")->currentWidget()->objectName(),
             QStringLiteral("tab_18"));
    // The order of the tabs is not kept.
    QCOMPARE(widget<QTabWidget>(again, "tabWidget_main")->widget(0)->objectName(), QStringLiteral("tab"));
}

void TestSettings::writtenWithinFiveSecondsOfAChange()
{
    MainWindow w(path());
    auto *number = widget<QLineEdit>(w, "gsm_numEdit");
    number->clear();
    // Typed, as a user changes it: the store waits for input and does not look while none comes.
    QTest::keyClicks(number, QStringLiteral("10086"));
    QElapsedTimer clock;
    clock.start();
    const auto saved = [this] {
        QSettings file(path(), QSettings::IniFormat);
        return file.value("gsm/number").toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(saved(), QStringLiteral("10086"), 8000);
    QVERIFY2(clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));
}

void TestSettings::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");
    // Keys that must come back with the saved values and keys that must fall back, with the
    // words standard error must show for the fallen-back ones.
    QTest::addColumn<QStringList>("good");
    QTest::addColumn<QStringList>("badKeys");
    QTest::addColumn<bool>("keptAsBad");

    const QByteArray good = "[uart]\ndataBits=7\n[tcpServer]\nport=7002\n";
    QTest::newRow("garbage bytes") << QByteArray::fromHex("00ff13fe8899aabb0a5b787a0d0a3d3dfffefd0a") + good
                                   << false << QStringList{"uart/dataBits=7", "tcpServer/port=7002"}
                                   << QStringList() << true;
    QTest::newRow("empty") << QByteArray() << false << QStringList() << QStringList() << false;
    QTest::newRow("wrong types")
        << good + "[uart]\nbaudRate=abc\nparity=odd\nsendHex=maybe\n[gsm]\nsmsText=a, b\n"
        << false << QStringList{"uart/dataBits=7", "tcpServer/port=7002"}
        << QStringList{"uart/baudRate", "uart/parity", "uart/sendHex", "gsm/smsText"} << false;
    QTest::newRow("out of range") << good + "[uart]\nparity=99\ntimedSendMs=-3\n[udp]\nlocalPort=-"
                                            "1\ntargetAddress=300.1.1.1\n[main]\ntab=tab_99\n"
                                  << false << QStringList{"uart/dataBits=7", "tcpServer/port=7002"}
                                  << QStringList{"uart/parity", "uart/timedSendMs", "udp/localPort",
                                                 "udp/targetAddress", "main/tab"}
                                  << false;
    QTest::newRow("unknown keys") << good + "[uart]\nfutureOption=1\n[future]\nthing=2\n"
                                  << false << QStringList{"uart/dataBits=7", "tcpServer/port=7002"}
                                  << QStringList{"uart/futureOption", "future/thing"} << false;
    QTest::newRow("unreadable") << good << true << QStringList() << QStringList() << true;

    // Values of QSettings' own serialized types are never written by the store: the whole file is
    // refused before QSettings decodes any of it, wherever the value hides.
    const struct
    {
        const char *row;
        QByteArray value;
    } serialized[] = {
        {"rectangle", "@Rect(1 2 3 4)"},
        {"quoted", "\"@Size(1 2)\""},
        {"blanks and quotes first", " \t\"\" \"@Point(1 2)\""},
        {"in a list", "a, @Variant(\\0\\0\\0\\x2\\0\\0\\0\\x1)"},
        {"hexadecimal escape", "\\x40Rect(1 2 3 4)"},
        {"octal escape", "\\100Rect(1 2 3 4)"},
        {"escape past 16 bits", "\\x10040Rect(1 2 3 4)"},
        {"after an escape that yields nothing", "\\q\\x@Size(1 2)"},
        {"after a line continuation", "\\\n@Size(1 2)"},
        {"alone", "@"},
    };
    for (const auto &v : serialized)
        QTest::newRow(v.row) << good + "[gsm]\nnumber=" + v.value + "\n"
                             << false << QStringList() << QStringList() << true;
    QTest::newRow("after an escaped zero byte")
        << good + "[gsm]\nnumber=\\" + QByteArray(1, '\0') + "@Size(1 2)\n"
        << false << QStringList() << QStringList() << true;
    QTest::newRow("list nested 60 000 deep") << good + "[gsm]\nnumber=" + nestedVariant(60000) + "\n"
                                             << false << QStringList() << QStringList() << true;
    QTest::newRow("over 1 MiB") << oversized(good) << false << QStringList() << QStringList() << true;
    // Looks like one, but is none: text in a comment, behind "=" in a value, in quotes, doubled.
    QTest::newRow("no serialized value")
        << good + "; x=@Rect(1 2 3 4)\n[uart]\npreset1=a=@Rect(1 2 3 4)\npreset2=\"x, @Size(1 2)\"\n"
                  "preset3=@@Rect(1 2 3 4)\npreset4=\" @Point(1 2)\"\n"
        << false
        << QStringList{"uart/dataBits=7",
                       "tcpServer/port=7002",
                       "uart/preset1=a=@Rect(1 2 3 4)",
                       "uart/preset2=x, @Size(1 2)",
                       "uart/preset3=@Rect(1 2 3 4)",
                       "uart/preset4= @Point(1 2)"}
        << QStringList() << false;
}

void TestSettings::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QFETCH(QStringList, good);
    QFETCH(QStringList, badKeys);
    QFETCH(bool, keptAsBad);
    if (unreadable) {
        // Root reads any file whatever its mode: a folder in its place cannot be read by anyone.
        QVERIFY(QDir().mkpath(path()));
    } else {
        writeFile(path(), content);
    }
    const QMap<QString, QString> plain = defaults();

    QString errors;
    QMap<QString, QString> values;
    {
        StderrCapture capture;
        MainWindow w(path());
        values = w.settings()->values();
        errors = capture.text();
        w.close();
    }
    QStringList expected = good;
    for (auto it = plain.constBegin(); it != plain.constEnd(); ++it) {
        if (!std::any_of(good.begin(), good.end(),
                         [&](const QString &g) { return g.startsWith(it.key() + QLatin1Char('=')); }))
            expected << it.key() + QLatin1Char('=') + it.value();
    }
    for (const QString &e : qAsConst(expected)) {
        const QString key = e.section(QLatin1Char('='), 0, 0);
        QCOMPARE(key + QLatin1Char('=') + values.value(key), e);
    }
    for (const QString &key : qAsConst(badKeys)) {
        const QStringList lines =
            errors.split(QLatin1Char('\n')).filter(QLatin1String(": ") + key + QLatin1String(": "));
        QVERIFY2(lines.size() == 1, qPrintable(key + QStringLiteral(" in:\n") + errors));
    }
    if (badKeys.isEmpty() && !keptAsBad)
        QVERIFY2(errors.trimmed().isEmpty() || !errors.contains(path()), qPrintable(errors));
    if (keptAsBad)
        QVERIFY2(errors.contains(path() + QStringLiteral(": cannot be read")), qPrintable(errors));
    // The next write keeps what could not be read and replaces it with a readable file, of what
    // was read well; with nothing of that no file is made.
    QCOMPARE(QFileInfo::exists(path() + QStringLiteral(".bad")), keptAsBad);
    QCOMPARE(QFileInfo(path()).isFile(), !good.isEmpty() || !keptAsBad);
    MainWindow again(path());
    QCOMPARE(again.settings()->values(), values);
}

// Texts the user typed that look like QSettings' serialized values are written so that they read
// back as text, and the file is not taken for a bad one.
void TestSettings::ownValuesStartingWithAtComeBack()
{
    const QStringList texts{"@Variant(x)", "@", "a, @Size(1 2)", " @Point(1 2)", "\\x40Rect(1 2 3 4)"};
    QMap<QString, QString> set;
    {
        MainWindow w(path());
        for (int i = 0; i < texts.size(); ++i)
            widget<QLineEdit>(w, qPrintable(QStringLiteral("uart_sendEdit%1").arg(i + 1)))
                ->setText(texts.at(i));
        set = w.settings()->values();
        w.close();
    }
    QString errors;
    {
        StderrCapture capture;
        MainWindow again(path());
        QCOMPARE(again.settings()->values(), set);
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(set.value(QStringLiteral("uart/preset%1").arg(i + 1)), texts.at(i));
        again.close();
        errors = capture.text();
    }
    QVERIFY2(!errors.contains(path()), qPrintable(errors));
    QVERIFY(!QFile::exists(path() + QStringLiteral(".bad")));
}

void TestSettings::programStartsWithARefusedFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("list nested 60 000 deep") << "[gsm]\nnumber=" + nestedVariant(60000) + "\n";
    QTest::newRow("over 1 MiB") << oversized("[gsm]\nnumber=10086\n");
}

// The program itself: it starts, says so in one line, and leaves the file as it was (it becomes
// ".bad" at the first write, above).
void TestSettings::programStartsWithARefusedFile()
{
    QFETCH(QByteArray, content);
    writeFile(path(), content);
    QProcess p;
    startProgram(p, m_dir->path());
    QVERIFY(p.waitForStarted());
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT((errors += p.readAllStandardError()).contains("the defaults are used") ||
                                 p.state() != QProcess::Running,
                             20000);
    QVERIFY2(errors.contains(QFile::encodeName(path()) + ": cannot be read"), errors.constData());
    // Reading the file is the first thing the window does: still there well after it, it got past.
    QTest::qWait(3000);
    QCOMPARE(p.state(), QProcess::Running);
    p.kill();
    p.waitForFinished(10000);
    QVERIFY(readAll(path()) == content);
}

void TestSettings::failedWriteLeavesTheOldFile()
{
    {
        MainWindow w(path());
        widget<QLineEdit>(w, "gsm_numEdit")->setText(QStringLiteral("10086"));
        QVERIFY(w.settings()->save());
    }
    const QByteArray before = [this] {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(before.contains("10086"));

    MainWindow w(path());
    widget<QLineEdit>(w, "gsm_numEdit")->setText(QStringLiteral("12345"));
    // A disk that takes only a few bytes more; as root no folder or mode refuses a write.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    bool written = true;
    QString errors;
    {
        StderrCapture capture;
        written = w.settings()->save();
        ::setrlimit(RLIMIT_FSIZE, &old);
        errors = capture.text();
    }
    std::signal(SIGXFSZ, SIG_DFL);
    QVERIFY(!written);
    QVERIFY2(errors.contains(QStringLiteral("cannot be written")), qPrintable(errors));
    QFile f(path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestSettings::resetSettingsKeepsTheOldFile_data()
{
    // What lies beside the settings file before the reset, and the name the reset must keep it as.
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("keptAs");
    QTest::newRow("first reset") << QString() << ".old";
    QTest::newRow("an earlier copy") << ".old"
                                     << ".old.1";
    QTest::newRow("a folder and two earlier copies") << ".old .old.1 .old.2"
                                                     << ".old.3";
}

void TestSettings::resetSettingsKeepsTheOldFile()
{
    QFETCH(QString, taken);
    QFETCH(QString, keptAs);
    QMap<QString, QByteArray> before;
    for (const QString &suffix : taken.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (suffix == QLatin1String(".old") && taken.contains(QLatin1String(".old.1")))
            QVERIFY(QDir().mkpath(path() + suffix));
        else
            writeFile(path() + suffix, "[gsm]\nnumber=1" + suffix.toUtf8() + "\n");
        before.insert(suffix, readAll(path() + suffix));
    }
    writeFile(path(), "[gsm]\nnumber=10086\n");
    QProcess p;
    startProgram(p, m_dir->path(), {QStringLiteral("--reset-settings")});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path() + keptAs), 10000);
    QByteArray errors;
    QTRY_VERIFY_WITH_TIMEOUT(
        (errors += p.readAllStandardError()).contains("kept as " + QFile::encodeName(path() + keptAs)),
        10000);
    p.terminate();
    p.waitForFinished(10000);
    QCOMPARE(readAll(path() + keptAs), QByteArray("[gsm]\nnumber=10086\n"));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        QCOMPARE(readAll(path() + it.key()), it.value());
    // The window started from the defaults: whatever it wrote has no number of its own.
    if (QFile::exists(path()))
        QCOMPARE(QSettings(path(), QSettings::IniFormat).value("gsm/number").toString(),
                 defaults().value("gsm/number"));
}

// A folder the reset cannot rename in: it says so and ends, and nothing starts from the old settings
// as if they had been reset.
void TestSettings::resetSettingsFailsAloud()
{
    const QString folder = m_dir->filePath(QStringLiteral("pelmora"));
    writeFile(path(), "[gsm]\nnumber=10086\n");
    // As root no mode bit refuses a rename: a read-only bind mount does.
    const auto mount = [](const QStringList &arguments) {
        QProcess m;
        m.start(QStringLiteral("mount"), arguments);
        return m.waitForFinished(10000) && m.exitStatus() == QProcess::NormalExit && m.exitCode() == 0;
    };
    if (!mount({QStringLiteral("--bind"), folder, folder}))
        QSKIP("no bind mount allowed here to make a read-only folder");
    const bool readOnly = mount({QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder});
    QProcess p;
    if (readOnly) {
        startProgram(p, m_dir->path(), {QStringLiteral("--reset-settings")});
        p.waitForFinished(20000);
    }
    const bool finished = p.state() == QProcess::NotRunning;
    if (!finished) {
        p.kill();
        p.waitForFinished(10000);
    }
    QProcess umount;
    umount.start(QStringLiteral("umount"), {folder});
    QVERIFY(umount.waitForFinished(10000) && umount.exitCode() == 0);
    QVERIFY2(readOnly, "the bind mount could not be made read-only");
    QVERIFY2(finished, "the program started with the old settings");
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("the settings were not reset: ") + path()), qPrintable(errors));
    QCOMPARE(errors.count(QLatin1Char('\n')), 1);
    QCOMPARE(readAll(path()), QByteArray("[gsm]\nnumber=10086\n"));
    QVERIFY(!QFile::exists(path() + QStringLiteral(".old")));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
