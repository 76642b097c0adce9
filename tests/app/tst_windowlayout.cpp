// SPDX-License-Identifier: GPL-3.0-or-later
// The window as laid out: its smallest size, what takes the room when it grows, and nothing cut or
// pushed out at the smallest size, in both languages. Run a second time at a scale factor of 2
// (QT_SCALE_FACTOR, as on a 4K screen), where text is drawn at another pixel size.
#include "app/language.h"
#include "app/mainwindow.h"
#include "common/highdpi.h"
#include "pagewalk.h"
#include "scripteddialogs.h"
#include "tools/uart/uarttab.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <functional>

namespace {

const QSize kSmallest(840, 620);

QString nameOf(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Brings every page on the way to w to the front, so that w is laid out and shown.
void bringForward(QWidget *w)
{
    for (QWidget *child = w, *parent = w->parentWidget(); parent;
         child = parent, parent = parent->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(parent))
            stack->setCurrentWidget(child);
    }
}

// Lets the layouts set the geometries the last changes asked for.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// Controls whose text is cut or that lie partly outside their parent, as "widget: what".
QStringList clippedControls(QWidget *page)
{
    QStringList out;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        const bool button = qobject_cast<QAbstractButton *>(w);
        if (!w->isVisible() || !(button || qobject_cast<QLabel *>(w) || qobject_cast<QComboBox *>(w) ||
                                 qobject_cast<QAbstractSpinBox *>(w)))
            continue;
        // A push button shows its caption whole only at its size hint; other controls at their
        // smallest hint (a label's is its text, a spin box's its widest value).
        const QSize least = w->minimumSizeHint();
        const int width = button ? w->sizeHint().width() : least.width();
        if (w->width() < width || w->height() < least.height())
            out << QStringLiteral("%1: %2x%3, needs %4x%5")
                       .arg(nameOf(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(width)
                       .arg(least.height());
        const QRect room = w->parentWidget()->rect();
        if (!room.contains(w->geometry()))
            out << QStringLiteral("%1: at %2,%3 %4x%5 outside %6 (%7x%8)")
                       .arg(nameOf(w))
                       .arg(w->x())
                       .arg(w->y())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(nameOf(w->parentWidget()))
                       .arg(room.width())
                       .arg(room.height());
    }
    return out;
}

} // namespace

class TestWindowLayout : public QObject
{
    Q_OBJECT
public:
    // As the program starts: before the application object.
    static void initMain() { HighDpi::enable(); }

private slots:
    void cleanup() { installLanguage(InterfaceLanguage::Chinese); }
    void opensAtItsSmallestSize();
    void areasTakeTheRoom_data();
    void areasTakeTheRoom();
    void nothingClippedAtTheSmallestSize_data();
    void nothingClippedAtTheSmallestSize();
};

void TestWindowLayout::opensAtItsSmallestSize()
{
    ScriptedDialogs dialogs;
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    settle();
    // Every page fits the smallest size: none pushes the window larger.
    QCOMPARE(w.size(), kSmallest);
    QCOMPARE(w.minimumSize(), kSmallest);
    QCOMPARE(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    // In the screen's own pixels it fits a 4K screen, at a scale of 2 too.
    const QSize device = w.size() * w.devicePixelRatioF();
    QVERIFY2(device.width() <= 3840 && device.height() <= 2160,
             qPrintable(QStringLiteral("%1x%2").arg(device.width()).arg(device.height())));

    w.resize(1400, 1000);
    QTRY_COMPARE(w.size(), QSize(1400, 1000));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"));
    QCOMPARE(tabs->geometry(), w.centralWidget()->rect());
    // Back to the smallest size, and not below.
    w.resize(600, 400);
    QTRY_COMPARE(w.size(), kSmallest);
}

void TestWindowLayout::areasTakeTheRoom_data()
{
    QTest::addColumn<QString>("area");
    for (const char *name :
         {"uart_recvEdit", "gsm_recvEdit", "gsm_sendEdit", "txtDataServer", "tcp_server_textEdit",
          "txtDataClient", "txtDataUdp", "recvEdit_gps", "gps_mapPlace", "car_img_original", "car_img_bin",
          "car_ccd_img1", "car_ccd_img", "car_scope"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestWindowLayout::areasTakeTheRoom()
{
    QFETCH(QString, area);
    ScriptedDialogs dialogs;
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto *widget = w.findChild<QWidget *>(area);
    QVERIFY(widget);
    if (area.startsWith(QLatin1String("uart_")) && !w.uartTab()->layout())
        QSKIP("the serial assistant's page is still placed by fixed geometries");
    bringForward(widget);
    settle();
    QVERIFY(widget->isVisible());
    const QSize before = widget->size();

    w.resize(1400, 1000);
    QTRY_COMPARE(w.size(), QSize(1400, 1000));
    settle();
    const QSize after = widget->size();
    QVERIFY2(after.width() > before.width() && after.height() > before.height(),
             qPrintable(QStringLiteral("%1x%2 -> %3x%4")
                            .arg(before.width())
                            .arg(before.height())
                            .arg(after.width())
                            .arg(after.height())));
}

void TestWindowLayout::nothingClippedAtTheSmallestSize_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("page");
    const char *pages[] = {"tab", "tab_15", "tab_2", "tab_18", "tab_11"};
    for (bool english : {false, true}) {
        for (const char *page : pages)
            QTest::addRow("%s %s", english ? "English" : "Chinese", page)
                << english << QString::fromLatin1(page);
    }
}

void TestWindowLayout::nothingClippedAtTheSmallestSize()
{
    QFETCH(bool, english);
    QFETCH(QString, page);
    QVERIFY(installLanguage(english ? InterfaceLanguage::English : InterfaceLanguage::Chinese));
    ScriptedDialogs dialogs;
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), kSmallest);
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"));
    tabs->setCurrentWidget(tabs->findChild<QWidget *>(page));
    // The auto-answer rules open, with a rule in their table: the larger of their two states.
    for (QAbstractButton *opener : tabs->currentWidget()->findChildren<QAbstractButton *>(
             QRegularExpression(QStringLiteral("_answerOpener$"))))
        opener->setChecked(true);
    for (QTableWidget *table : tabs->currentWidget()->findChildren<QTableWidget *>(
             QRegularExpression(QStringLiteral("_answerTable$")))) {
        QVERIFY(!table->isHidden());
        const QString add = table->objectName().replace(QStringLiteral("Table"), QStringLiteral("AddButton"));
        QVERIFY(!table->parentWidget()->findChild<QAbstractButton *>(add)->isHidden());
    }

    // The page and every page within it (a tab widget keeps its pages in a stack).
    QStringList clipped;
    visitEveryPage(tabs->currentWidget(), [&](QWidget *shown) {
        settle();
        for (const QString &c : clippedControls(shown)) {
            if (!clipped.contains(c))
                clipped << c;
        }
    });
    for (const QString &c : clipped)
        qWarning("%s", qPrintable(c));
    QVERIFY2(clipped.isEmpty(), qPrintable(QStringLiteral("%1 controls cut or outside").arg(clipped.size())));
}

QTEST_MAIN(TestWindowLayout)
#include "tst_windowlayout.moc"
