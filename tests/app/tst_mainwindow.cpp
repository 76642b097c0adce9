// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/mainwindow.h"
#include "common/settingsstore.h"
#include "scripteddialogs.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

// Starts a whole main window, with dialogs scripted, and checks its size, the order and state of
// its tabs, the send key, the map's engine profile and the building of pages in turns.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void titleSizeAndIcon();
    void toolTabsInOrder();
    void innerPagesStartOnTheirFirstPage();
    void ctrlReturnSendsFromTheFocusedBox_data();
    void ctrlReturnSendsFromTheFocusedBox();
    void mapKeepsNoFiles();
    void hiddenPagesAreBuiltAfterTheFirstPaint();
};

void TestMainWindow::titleSizeAndIcon()
{
    QCOMPARE(MainWindow::versionTitle(), QStringLiteral("TavrinPelmoraV1.1.1"));
    ScriptedDialogs dialogs;
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // It opens at its smallest size and grows as far as the user likes (tst_windowlayout).
    QCOMPARE(w.size(), QSize(840, 620));
    QCOMPARE(w.minimumSize(), QSize(840, 620));
    w.resize(1000, 700);
    QCOMPARE(w.size(), QSize(1000, 700));
    QVERIFY(!w.windowIcon().isNull());
    // The icon resource draws at 32 pixels.
    QVERIFY(!QIcon(QStringLiteral(":/quorl.png")).pixmap(32).isNull());
}

void TestMainWindow::toolTabsInOrder()
{
    ScriptedDialogs dialogs;
    MainWindow w;
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"));
    QVERIFY(tabs);
    QCOMPARE(tabs->parentWidget()->objectName(), QStringLiteral("centralWidget"));
    // Laid out to fill the window, whatever its size.
    QCOMPARE(w.centralWidget()->layout()->indexOf(tabs), 0);
    // The object names are not in display order: the GSM page is "tab_2", in third place.
    const QStringList names{"tab", "tab_15", "tab_2", "tab_18", "tab_11"};
    const QStringList titles{"串口调试助手", "智能车助手", "GSM调试助手", "GPS定位系统", "网络调试助手"};
    QCOMPARE(tabs->count(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(tabs->widget(i)->objectName(), names.at(i));
        QCOMPARE(tabs->tabText(i), titles.at(i));
    }
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(tabs->isMovable());
    QVERIFY(!tabs->tabsClosable());
    QCOMPARE(tabs->focusPolicy(), Qt::NoFocus);

    // Dragging tabs reorders the pages; nothing of that order survives into the next window.
    tabs->tabBar()->moveTab(4, 0);
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("tab_11"));
    MainWindow fresh;
    QCOMPARE(fresh.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"))->widget(0)->objectName(),
             QStringLiteral("tab"));
}

void TestMainWindow::innerPagesStartOnTheirFirstPage()
{
    ScriptedDialogs dialogs;
    MainWindow w;
    // The inner tab widgets and stacks each open on their first page.
    for (const char *name : {"tabWidget_2", "tabWidget", "tabWidget_3", "tabWidget_4"}) {
        auto *inner = w.findChild<QTabWidget *>(QLatin1String(name));
        QVERIFY2(inner, name);
        QCOMPARE(inner->currentIndex(), 0);
    }
    for (const char *name : {"car_img_stacked", "gps_com_stacked"}) {
        auto *stack = w.findChild<QStackedWidget *>(QLatin1String(name));
        QVERIFY2(stack, name);
        QCOMPARE(stack->currentIndex(), 0);
    }
}

// Each row pairs a field with the button Ctrl+Return clicks from it.
void TestMainWindow::ctrlReturnSendsFromTheFocusedBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::newRow("serial send area") << "uart_sendEdit"
                                      << "uart_sendButton";
    QTest::newRow("serial preset 1") << "uart_sendEdit1"
                                     << "uart_sendButton1";
    QTest::newRow("serial preset 10") << "uart_sendEdit10"
                                      << "uart_sendButton10";
    QTest::newRow("gsm send area") << "gsm_sendEdit"
                                   << "gsm_sendButton";
    QTest::newRow("gsm preset 8") << "gsm_sendEdit8"
                                  << "gsm_sendButton8";
    QTest::newRow("gsm message") << "gsm_smstextEdit"
                                 << "gsm_sendsmsButton";
    QTest::newRow("gprs payload") << "gsm_GPRStext"
                                  << "gsm_GPRSsend";
    QTest::newRow("tcp server") << "tcp_server_textEdit"
                                << "tcp_server_send";
    QTest::newRow("tcp client") << "tcp_client_textEdit"
                                << "tcp_client_send";
    QTest::newRow("udp") << "udp_textEdit"
                         << "udp_send";
}

void TestMainWindow::ctrlReturnSendsFromTheFocusedBox()
{
    QFETCH(QString, box);
    QFETCH(QString, button);
    ScriptedDialogs dialogs;
    MainWindow w;
    auto *edit = w.findChild<QWidget *>(box);
    auto *send = w.findChild<QPushButton *>(button);
    QVERIFY(edit && send);
    QSignalSpy clicks(send, &QPushButton::clicked);
    // With nothing open the button is off, and so is the key.
    send->setEnabled(false);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(clicks.count(), 0);
    send->setEnabled(true);
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    // The keypad's Enter comes with KeypadModifier; both keys click, so the count reaches 2.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(clicks.count(), 2);
    // Plain Return still breaks the line where there are lines to break.
    if (auto *plain = qobject_cast<QPlainTextEdit *>(edit)) {
        plain->setPlainText(QStringLiteral("AT"));
        // The cursor goes to the end, so the break lands after "AT".
        plain->moveCursor(QTextCursor::End);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(plain->toPlainText(), QStringLiteral("AT\n"));
        QCOMPARE(clicks.count(), 2);
    }
}

void TestMainWindow::mapKeepsNoFiles()
{
    ScriptedDialogs dialogs;
    MainWindow w;
    // The engine starts when the map is first needed.
    w.gpsTab()->map()->start();
    auto *view = w.findChild<QWebEngineView *>(QStringLiteral("webView_gps"));
    QVERIFY(view);
    // An off-the-record profile keeps its cookies and cache in memory, not on disk.
    QVERIFY(view->page()->profile()->isOffTheRecord());
}

void TestMainWindow::hiddenPagesAreBuiltAfterTheFirstPaint()
{
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pelmora.conf"));
    // The file is removed first, so it holds only these three values: the GSM page in front, 7
    // data bits and the UDP page of the network tab.
    const auto writeSettings = [&path] {
        QFile::remove(path);
        QSettings file(path, QSettings::IniFormat);
        file.setValue("main/tab", "tab_2");
        file.setValue("uart/dataBits", "7");
        file.setValue("net/page", "udp_page");
    };
    writeSettings();
    const auto tabsOf = [](MainWindow &w) {
        return w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"));
    };

    // Before its first paint only the page shown is built, and the window looks as one built whole.
    MainWindow lazy(path, MainWindow::Build::ShownPageFirst);
    QVERIFY(lazy.gsmTab());
    QVERIFY(!lazy.uartTab() && !lazy.carTab() && !lazy.gpsTab() && !lazy.netTab());
    QCOMPARE(tabsOf(lazy)->currentWidget()->objectName(), QStringLiteral("tab_2"));
    {
        MainWindow whole(path);
        // Pixel for pixel the same as a window built whole from the same file; the block ends that
        // window's life before the lazy one is shown.
        QCOMPARE(lazy.grab().toImage(), whole.grab().toImage());
    }

    // Painted: the others follow, with what the file holds for them.
    lazy.show();
    QTRY_VERIFY_WITH_TIMEOUT(lazy.uartTab() && lazy.carTab() && lazy.gpsTab() && lazy.netTab(), 3000);
    QCOMPARE(lazy.findChild<QComboBox *>(QStringLiteral("uart_dataBitsBox"))->currentText(),
             QStringLiteral("7"));
    QCOMPARE(lazy.findChild<QTabWidget *>(QStringLiteral("tabWidget_4"))->currentWidget()->objectName(),
             QStringLiteral("udp_page"));
    // Building the GPS page does not start its map's engine.
    QVERIFY(!lazy.gpsTab()->map()->isStarted());

    // Shown before its turn, a page is built at once.
    MainWindow early(path, MainWindow::Build::ShownPageFirst);
    // Index 4 is the network page; choosing it builds it at once, without waiting for a paint.
    tabsOf(early)->setCurrentIndex(4);
    QVERIFY(early.netTab());
    QVERIFY(!early.uartTab());

    // Closed before the others were built, the window keeps what the file held for them.
    writeSettings();
    {
        MainWindow closing(path, MainWindow::Build::ShownPageFirst);
        closing.findChild<QLineEdit *>(QStringLiteral("gsm_numEdit"))->setText(QStringLiteral("10086"));
        closing.close();
        QVERIFY(!closing.uartTab());
    }
    QSettings file(path, QSettings::IniFormat);
    // The changed number is saved, and the pages never built keep what the file held for them.
    QCOMPARE(file.value("gsm/number").toString(), QStringLiteral("10086"));
    QCOMPARE(file.value("uart/dataBits").toString(), QStringLiteral("7"));
    QCOMPARE(file.value("net/page").toString(), QStringLiteral("udp_page"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
