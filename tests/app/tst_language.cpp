// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language.h"
#include "app/mainwindow.h"
#include "pagewalk.h"
#include "scripteddialogs.h"
#include "tools/gps/gpspresenter.h"
#include "tools/gps/gpsreader.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"
#include "tools/gsm/atcatalogue.h"
#include "tools/gsm/gsmtab.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QWebEngineView>
#include <QtTest>

#include <functional>

#include <qwt_plot.h>
#include <qwt_plot_item.h>

namespace {

// True as soon as one character falls in the CJK ideograph blocks or the CJK or full-width
// punctuation blocks, so an English text with a single stray character still counts as Chinese.
// The expression is static and compiled once for all calls.
bool holdsChinese(const QString &text)
{
    // CJK ideographs and the full-width punctuation that goes with them.
    static const QRegularExpression cjk(
        QStringLiteral("[\\x{3000}-\\x{303F}\\x{3400}-\\x{9FFF}\\x{F900}-\\x{FAFF}\\x{FF00}-\\x{FFEF}]"));
    return cjk.match(text).hasMatch();
}

// Falls back to the class name for unnamed widgets, so a report line still tells what kind of
// widget holds the text.
QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Every text the window shows or tells on hover, as "widget: text", pages not in front included.
QStringList shownTexts(QWidget *window)
{
    QStringList out;
    const auto add = [&out](const QWidget *w, const QString &text) {
        if (!text.isEmpty())
            out << nameOf(w) + QStringLiteral(": ") + text;
    };
    add(window, window->windowTitle());
    // findChildren does not return the window itself, so it is put first to have its own tool tip,
    // what's-this and status tip read too.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    // Each cast is tried on its own, so one widget can add several lines, e.g. a line edit gives
    // its tool tip, its text and its placeholder; add drops empty strings, so a widget without
    // text adds nothing.
    for (QWidget *w : widgets) {
        add(w, w->toolTip());
        add(w, w->whatsThis());
        add(w, w->statusTip());
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(w, b->text());
        if (auto *l = qobject_cast<QLabel *>(w))
            add(w, l->text());
        if (auto *g = qobject_cast<QGroupBox *>(w))
            add(w, g->title());
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            add(w, e->text());
            add(w, e->placeholderText());
        }
        if (auto *e = qobject_cast<QTextEdit *>(w))
            add(w, e->toPlainText());
        if (auto *e = qobject_cast<QPlainTextEdit *>(w))
            add(w, e->toPlainText());
        if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
            add(w, s->specialValueText());
        // Every item of a combo box, not only the current one, since the others show when the list
        // opens.
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            for (int i = 0; i < c->count(); ++i)
                add(w, c->itemText(i));
        }
        if (auto *t = qobject_cast<QTabWidget *>(w)) {
            for (int i = 0; i < t->count(); ++i) {
                add(w, t->tabText(i));
                add(w, t->tabToolTip(i));
            }
        }
        // A plot's title, its axis titles and its items' legend titles are not child widgets, so
        // they are read from the plot.
        if (auto *p = qobject_cast<QwtPlot *>(w)) {
            add(w, p->title().text());
            for (int axis = 0; axis < QwtPlot::axisCnt; ++axis)
                add(w, p->axisTitle(axis).text());
            for (const QwtPlotItem *item : p->itemList())
                add(w, item->title().text());
        }
    }
    return out;
}

// Keeps the order of its input; chineseIsTheDefault compares two such lists, which relies on that
// order.
QStringList withChinese(const QStringList &texts)
{
    QStringList out;
    for (const QString &t : texts) {
        if (holdsChinese(t))
            out << t;
    }
    return out;
}

// The width a caption's text gets inside its widget, or -1 for widgets without a one-line caption.
int roomForCaption(QWidget *w, QString &text)
{
    // initFrom takes the widget's font, state and direction, and the rect is the whole widget; the
    // style then returns the part left for the text once the indicator and margins are taken off.
    QStyleOptionButton opt;
    opt.initFrom(w);
    opt.rect = w->rect();
    QStyle::SubElement contents;
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        text = b->text();
        if (qobject_cast<QCheckBox *>(w))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(w))
            contents = QStyle::SE_RadioButtonContents;
        else if (qobject_cast<QPushButton *>(w))
            contents = QStyle::SE_PushButtonContents;
        else
            return -1;
        opt.text = text;
        return w->style()->subElementRect(contents, &opt, w).width();
    }
    auto *l = qobject_cast<QLabel *>(w);
    // Wrapping labels and rich-text labels are skipped, because one line of plain text says
    // nothing about how wide they draw.
    if (!l || l->wordWrap() || Qt::mightBeRichText(l->text()) || l->textFormat() == Qt::RichText)
        return -1;
    text = l->text();
    // The contents rect less the label's margin on each side.
    return l->contentsRect().width() - 2 * l->margin();
}

// Captions that do not fit their widget, as "widget: text (needs N px, has M)".
QStringList cutCaptions(QWidget *window)
{
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        QString text;
        const int room = roomForCaption(w, text);
        // Hidden widgets are skipped, so a page is only measured while it is in front.
        if (room < 0 || text.isEmpty() || !w->isVisible())
            continue;
        int needed = 0;
        // The widest line counts; '&' is removed because it marks a mnemonic and is not drawn, so
        // "&Open" is measured as "Open".
        for (const QString &line : text.split(QLatin1Char('\n')))
            needed = qMax(needed, w->fontMetrics().horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
        // Strictly greater: a caption exactly as wide as its room passes.
        if (needed > room)
            out << QStringLiteral("%1: %2 (needs %3 px, has %4)").arg(nameOf(w), text).arg(needed).arg(room);
    }
    return out;
}

// What the editable fields hold, by the path of object names that leads to each: the presets of AT
// commands, numbers, addresses, the GPRS payload. The oscilloscope's channel names are interface
// texts, not data.
QMap<QString, QString> typedData(QWidget *window)
{
    QMap<QString, QString> out;
    // Object names from the widget up to the window, the window left out, joined with '/'; an
    // unnamed ancestor gives an empty segment. The same path in both windows names the same field.
    const auto path = [window](QWidget *w) {
        QStringList names;
        for (; w && w != window; w = w->parentWidget())
            names.prepend(w->objectName());
        return names.join(QLatin1Char('/'));
    };
    // "car_wave" and one digit: car_wave1 to car_wave9.
    const QRegularExpression channelName(QStringLiteral("^car_wave\\d$"));
    for (auto *w : window->findChildren<QWidget *>()) {
        if (channelName.match(w->objectName()).hasMatch())
            continue;
        // A spin box at its least shows its special text, a caption in the interface's language.
        const auto *spin = qobject_cast<QAbstractSpinBox *>(w ? w->parentWidget() : nullptr);
        if (spin && !spin->specialValueText().isEmpty() && spin->text() == spin->specialValueText())
            continue;
        // Read-only fields show output rather than typed data and are left out.
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->isReadOnly())
            out.insert(path(w), e->text());
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w); p && !p->isReadOnly())
            out.insert(path(w), p->toPlainText());
    }
    return out;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function, so every test starts in Chinese whatever the one before
    // switched to.
    void cleanup() { installLanguage(InterfaceLanguage::Chinese); }
    void choosingTheLanguage_data();
    void choosingTheLanguage();
    void chineseIsTheDefault();
    void englishWindowHoldsNoChinese();
    void captionsFit_data();
    void captionsFit();
    void commandHelpInEnglish();
    void gpsLabelsInEnglish();
    void mapLayerNamesInEnglish();
    void qtDialogsFollowTheLanguage();
};

// Arguments include the program's name at index 0; environment stands for the language variable;
// problem says whether a message is expected, not its words.
void TestLanguage::choosingTheLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("problem");
    const QString p = QStringLiteral("Pelmora");
    QTest::newRow("nothing asked") << QStringList{p} << QString() << false << false;
    QTest::newRow("switch") << QStringList{p, "--lang", "en"} << QString() << true << false;
    QTest::newRow("switch with =") << QStringList{p, "--lang=en"} << QString() << true << false;
    QTest::newRow("environment") << QStringList{p} << QStringLiteral("en") << true << false;
    QTest::newRow("locale-like value") << QStringList{p} << QStringLiteral("en_GB.UTF-8") << true << false;
    QTest::newRow("upper case") << QStringList{p, "--lang", "EN"} << QString() << true << false;
    QTest::newRow("switch beats environment")
        << QStringList{p, "--lang", "zh"} << QStringLiteral("en") << false << false;
    QTest::newRow("last switch wins")
        << QStringList{p, "--lang=zh", "--lang", "en"} << QString() << true << false;
    // An unknown value keeps Chinese and reports a problem.
    QTest::newRow("unknown value") << QStringList{p} << QStringLiteral("fr") << false << true;
    // "--lang" with nothing after it is a problem, and the environment's "en" is then not used
    // either.
    QTest::newRow("switch without value")
        << QStringList{p, "--lang"} << QStringLiteral("en") << false << true;
    // The first argument is taken as the program's name, so "--lang=en" there changes nothing.
    QTest::newRow("the program's name is no switch")
        << QStringList{"--lang=en"} << QString() << false << false;
}

void TestLanguage::choosingTheLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(bool, english);
    QFETCH(bool, problem);
    // Only whether problem is empty is checked, not its wording.
    const LanguageChoice c = chooseLanguage(arguments, environment);
    QCOMPARE(c.language == InterfaceLanguage::English, english);
    QCOMPARE(!c.problem.isEmpty(), problem);
}

void TestLanguage::chineseIsTheDefault()
{
    // Whatever the system's locale says.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ScriptedDialogs dialogs;
    MainWindow w;
    const QStringList chinese = withChinese(shownTexts(&w));
    // More than 250 Chinese texts, so a window falling back to English in places is caught.
    QVERIFY2(chinese.size() > 250, qPrintable(QString::number(chinese.size())));
    QVERIFY(chinese.contains(QStringLiteral("tabWidget_main: 串口调试助手")));

    // English and back: a window made after the switch back is Chinese again.
    QVERIFY(installLanguage(InterfaceLanguage::English));
    QVERIFY(installLanguage(InterfaceLanguage::Chinese));
    MainWindow again;
    QCOMPARE(withChinese(shownTexts(&again)), chinese);
}

void TestLanguage::englishWindowHoldsNoChinese()
{
    ScriptedDialogs dialogs;
    // Built in Chinese before the switch, to compare the fields' starting contents with the
    // English window.
    MainWindow chinese;
    QVERIFY(installLanguage(InterfaceLanguage::English));
    MainWindow w;
    const QStringList texts = shownTexts(&w);
    const QStringList left = withChinese(texts);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    // The main tab's English title, to show the translation was applied and not merely the Chinese
    // removed.
    QVERIFY(texts.contains(QStringLiteral("tabWidget_main: Serial terminal")));

    // What the user typed or will send is data: every editable field starts the same in both
    // languages (the presets of AT commands, numbers, addresses, the GPRS payload), apart from the
    // oscilloscope's channel names.
    QCOMPARE(typedData(&w), typedData(&chinese));
}

void TestLanguage::captionsFit_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void TestLanguage::captionsFit()
{
    QFETCH(bool, english);
    // The window is built after the switch, so it takes its texts in the chosen language.
    QVERIFY(installLanguage(english ? InterfaceLanguage::English : InterfaceLanguage::Chinese));
    ScriptedDialogs dialogs;
    MainWindow w;
    // The GPS labels with about the widest values a receiver gives.
    w.findChild<GpsTab *>()->gps_process(
        QString(), "$GPRMC,235959.99,A,8959.99999,S,17959.99999,W,999.9,359.9,311299,,,A*00\r\n"
                   "$GPVTG,359.9,T,,M,999.9,N,1851.9,K,A*00\r\n"
                   "$GPGGA,235959.99,8959.99999,S,17959.99999,W,1,12,0.5,-1234.5,M,,M,,*00\r\n"
                   "$GPGSA,A,2,,,,,,,,,,,,,1.0,1.0,1.0*00\r\n"
                   "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*00\r\n");
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A page gets its geometry when it is first shown: look at each in turn.
    QStringList cut;
    // processEvents lets a page that was just brought to the front be laid out before it is
    // measured.
    visitEveryPage(&w, [&](QWidget *page) {
        QCoreApplication::processEvents();
        // The same cut caption reached through several pages is reported once.
        for (const QString &c : cutCaptions(page)) {
            if (!cut.contains(c))
                cut << c;
        }
    });
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestLanguage::commandHelpInEnglish()
{
    QVERIFY(installLanguage(InterfaceLanguage::English));
    // Every help id from 0 up to SMS inclusive.
    for (int id = 0; id <= int(AtHelpId::SMS); ++id) {
        const AtHelp &help = atHelp(AtHelpId(id));
        const QString title = GsmTab::tr(help.title);
        const QString explanation = GsmTab::tr(help.explanation);
        QVERIFY2(!holdsChinese(title) && !holdsChinese(explanation), qPrintable(title + explanation));
        // The commands themselves stay as the modem spells them.
        const QString command = QString::fromUtf8(help.title).section(QLatin1Char(' '), 0, 0);
        QVERIFY2(title.startsWith(command), qPrintable(title));
        // The translation keeps at least half the source's CRLF line breaks, by integer division:
        // 5 in the source needs 2.
        QVERIFY(explanation.count(QStringLiteral("\r\n")) >=
                QString::fromUtf8(help.explanation).count(QStringLiteral("\r\n")) / 2);
    }
}

void TestLanguage::gpsLabelsInEnglish()
{
    const QByteArray sentences = "$GPRMC,081530.25,A,3954.6820,N,11624.2110,E,0.0,0.0,010513,,,A*00\r\n"
                                 "$GPGGA,081530.25,3954.6820,N,11624.2110,E,1,08,1.0,56.1,M,,M,,*00\r\n"
                                 "$GPGSA,A,3,,,,,,,,,,,,,1.0,1.0,1.0*00\r\n";
    // The label texts the presenter makes of what is read.
    const auto present = [&sentences](GpsPresenter &presenter) {
        // A new reader for each call; only the GpsFact events of what it reads reach the
        // presenter, other events are passed over.
        GpsReader reader;
        for (const GpsEvent &e : reader.feed(sentences))
            if (const auto *fact = std::get_if<GpsFact>(&e))
                presenter.present(*fact);
        return presenter.labels();
    };
    GpsPresenter chinese;
    const GpsLabelTexts c = present(chinese);
    QCOMPARE(*c[GpsLabel::UtcDate], QStringLiteral("2013年05月01日"));
    // Beijing time is UTC plus 8 hours: 08:15 becomes 16:15.
    QCOMPARE(*c[GpsLabel::BeijingTime], QStringLiteral("16时15分30.250秒"));

    // The Chinese presenter's labels were already taken; a presenter made after the switch gives
    // English ones.
    QVERIFY(installLanguage(InterfaceLanguage::English));
    GpsPresenter english;
    const GpsLabelTexts l = present(english);
    QCOMPARE(*l[GpsLabel::UtcDate], QStringLiteral("2013-05-01"));
    QCOMPARE(*l[GpsLabel::UtcTime], QStringLiteral("08:15:30.250"));
    QCOMPARE(*l[GpsLabel::BeijingTime], QStringLiteral("16:15:30.250"));
    QCOMPARE(*l[GpsLabel::Altitude], QStringLiteral("56.1 m"));
    QVERIFY(!holdsChinese(*l[GpsLabel::FixMode]));
}

void TestLanguage::mapLayerNamesInEnglish()
{
    // The language is set before the page loads, so its layer names are made in English.
    QVERIFY(installLanguage(InterfaceLanguage::English));
    MapView::prepareEngine();
    QWebEngineView view;
    view.resize(400, 300);
    view.show();
    MapView map(&view);
    QSignalSpy loaded(&map, &MapView::loaded);
    map.load();
    QVERIFY(loaded.wait(30000));
    QString names;
    // runJavaScript answers asynchronously; the callback fills names and QTRY waits up to 5 s for
    // it.
    view.page()->runJavaScript(
        QStringLiteral("document.querySelector('.leaflet-control-layers-base').textContent"),
        [&names](const QVariant &v) { names = v.toString(); });
    QTRY_VERIFY_WITH_TIMEOUT(!names.isEmpty(), 5000);
    QVERIFY2(!holdsChinese(names), qPrintable(names));
    // The shown name must be the current translation of the layer's Chinese source text.
    QVERIFY2(names.contains(MapView::tr("混合地图")), qPrintable(names));
}

void TestLanguage::qtDialogsFollowTheLanguage()
{
    const QString ok = QStringLiteral("OK");
    // Without Qt's own Chinese catalogue translate returns the source text, so the check cannot
    // tell anything.
    if (!QFile::exists(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's translations (qttranslations5-l10n) are not installed");
    // The text of a message box's OK button and of the file dialog's buttons.
    QVERIFY(installLanguage(InterfaceLanguage::Chinese));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("打开(&O)"));
    QVERIFY(installLanguage(InterfaceLanguage::English));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), ok);
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
