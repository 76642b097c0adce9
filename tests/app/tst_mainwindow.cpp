#include "app/mainwindow.h"
#include "scripteddialogs.h"

#include <QGroupBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void titleSizeAndIcon();
    void toolTabsInOrder();
    void innerPagesStartOnTheirFirstPage();
};

void TestMainWindow::titleSizeAndIcon()
{
    QCOMPARE(MainWindow::versionTitle(), QStringLiteral("TavrinPelmoraV1.1.1"));
    ScriptedDialogs dialogs;
    MainWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.size(), QSize(840, 620));
    QCOMPARE(w.minimumSize(), QSize(840, 620));
    QCOMPARE(w.maximumSize(), QSize(840, 620));
    w.resize(1000, 700);
    QCOMPARE(w.size(), QSize(840, 620));
    QVERIFY(!w.windowIcon().isNull());
    QVERIFY(!QIcon(QStringLiteral(":/quorl.png")).pixmap(32).isNull());
}

void TestMainWindow::toolTabsInOrder()
{
    ScriptedDialogs dialogs;
    MainWindow w;
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"));
    QVERIFY(tabs);
    QCOMPARE(tabs->parentWidget()->objectName(), QStringLiteral("centralWidget"));
    QCOMPARE(tabs->geometry(), QRect(0, 0, 850, 620));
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

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
