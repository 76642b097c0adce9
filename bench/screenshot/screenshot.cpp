// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of the window. Each scenario works one tool as a user would: it picks
// the port or socket in the tab's own widgets, opens it with the tab's button and lets a simulated
// board or peer on a pseudo terminal or on 127.0.0.1 talk to it, exactly as the README's first five
// minutes tell the reader to (bench/screenshot/scenes.h); then it saves the window.
//   pelmora_screenshot <uart|car|gsm|gps|net> <folder> [name suffix]
// writes <folder>/<picture><suffix>.png (car makes four pictures: car-image, car-ccd, car-scope,
// car-measure).
//   pelmora_screenshot out.png [tab index [inner tab widget name:page index [WIDTHxHEIGHT]]]
// saves the window as it starts, for looking at a layout ("-" for no inner page; the size is the
// window's, in device-independent pixels).
#include "boardlistener.h"
#include "ptyboard.h"
#include "scenes.h"

#include "app/language.h"
#include "app/mainwindow.h"
#include "bench/support/wait.h"
#include "common/dialogs.h"
#include "common/findbar.h"
#include "common/highdpi.h"
#include "common/mytcpserver.h"
#include "serial/serialportgroup.h"
#include "tools/car/cartab.h"
#include "tools/gps/gpstab.h"
#include "tools/gps/mapview.h"
#include "tools/gsm/gsmtab.h"
#include "tools/net/nettab.h"
#include "tools/net/tcpservertab.h"
#include "tools/uart/uarttab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A message box would spoil the picture and stop the scenario: say what it was and fail instead.
class NoDialogs : public Dialogs::Answerer
{
public:
    bool answerQuestion(const Dialogs::Request &r) override
    {
        fail(r);
        return false;
    }
    QString answerOpenFile(const Dialogs::Request &r) override
    {
        fail(r);
        return QString();
    }
    void showMessage(const Dialogs::Request &r) override { fail(r); }
    bool failed = false;

private:
    void fail(const Dialogs::Request &r)
    {
        std::fprintf(stderr, "the window asked: %s: %s\n", qPrintable(r.title), qPrintable(r.text));
        failed = true;
    }
};

bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        waitProcessingEvents(20);
    }
    return true;
}

// Tiles come from our own server on 127.0.0.1, or from a closed local port when there is none:
// whatever the environment says, the map never reaches out.
void useMapTiles(const QByteArray &base)
{
    qputenv("PELMORA_MAP_TILE_URL", base + "/{z}/{x}/{y}.png");
    qputenv("PELMORA_MAP_HYBRID_TILE_URL", base + "/{z}/{x}/{y}.png");
    qputenv("PELMORA_MAP_HYBRID_LABEL_URL", "");
}

struct Session
{
    MainWindow *window;
    PtyBoard *board;
    NoDialogs *dialogs;
    QString folder;
    QString suffix;

    template <class T> T *widget(const char *name) const
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        if (!w)
            qFatal("no widget %s", name);
        return w;
    }
    void click(const char *name) const { widget<QPushButton>(name)->click(); }
    void page(const char *tabWidget, int index) const
    {
        widget<QTabWidget>(tabWidget)->setCurrentIndex(index);
    }

    // Picks the board in the tab's port list and presses the tab's open button.
    bool openPort(const char *portBox, const char *button, SerialPortGroup *group) const
    {
        auto *box = widget<QComboBox>(portBox);
        box->setCurrentIndex(box->findText(board->path()));
        click(button);
        if (!group->isOpen())
            std::fprintf(stderr, "%s did not open %s\n", button, qPrintable(board->path()));
        return group->isOpen();
    }

    bool save(const QString &name) const
    {
        waitProcessingEvents(300); // the last arrivals are painted
        if (dialogs->failed)
            return false;
        const QString path = QDir(folder).filePath(name + suffix + QStringLiteral(".png"));
        if (!window->grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
        return true;
    }
};

// Hears the program's writes and hands each complete line (ended by `end`) to the hook.
class LineListener
{
public:
    LineListener(PtyBoard *board, char end, std::function<void(const QByteArray &)> onLine)
        : m_listener(board)
        , m_onLine(std::move(onLine))
    {
        m_listener.onPiece = [this, end](const QByteArray &piece) {
            m_pending += piece;
            for (int at; (at = m_pending.indexOf(end)) >= 0;) {
                const QByteArray line = m_pending.left(at).trimmed();
                m_pending.remove(0, at + 1);
                m_onLine(line);
            }
        };
    }

private:
    BoardListener m_listener;
    std::function<void(const QByteArray &)> m_onLine;
    QByteArray m_pending;
};

// ---- serial assistant: a board that greets and prints a reading every half second ----

bool uart(Session &s)
{
    s.page("tabWidget_main", 0);
    // The two boxes the README asks to tick.
    s.widget<QCheckBox>("uart_echo")->setChecked(true);
    s.widget<QCheckBox>("uart_sendnewline_ck")->setChecked(true);
    if (!s.openPort("uart_portBox", "uart_OpenCloseButton", s.window->uartTab()->portGroup()))
        return false;

    s.board->write(scenes::boardGreeting());
    for (int n = 1; n <= scenes::kReadings; ++n) {
        waitProcessingEvents(scenes::kReadingIntervalMs);
        s.board->write(scenes::boardReading(n));
        if (n == 4) {
            s.widget<QPlainTextEdit>("uart_sendEdit")->setPlainText(QStringLiteral("led on"));
            s.click("uart_sendButton");
        }
    }
    // Ctrl+F in the receive area and a word of the readings, as the README goes on.
    auto *area = s.widget<QPlainTextEdit>("uart_recvEdit");
    auto *bar = area->parentWidget()->findChild<FindBar *>();
    if (!bar) {
        std::fprintf(stderr, "the receive area has no find bar\n");
        return false;
    }
    bar->open();
    bar->findChild<QLineEdit *>(QStringLiteral("findBar_edit"))->setText(QLatin1String(scenes::kFoundWord));
    // The byte counts in the title are taken once a second.
    waitProcessingEvents(1100);
    return s.save(QStringLiteral("uart"));
}

// ---- smart car: the camera, CCD and oscilloscope frames of the README, with the tab's defaults ----

bool car(Session &s)
{
    s.page("tabWidget_main", 1);
    s.page("tabWidget", 0);
    if (!s.openPort("car_portBox", "car_OpenCloseButton", s.window->carTab()->portGroup()))
        return false;

    s.board->write(scenes::carFrame(1, scenes::roadImage()));
    if (!s.save(QStringLiteral("car-image")))
        return false;

    s.page("tabWidget", 1);
    for (int i = 0; i < scenes::kCcdLines; ++i) {
        s.board->write(scenes::carFrame(2, scenes::ccdTrackLine(i)));
        waitProcessingEvents(scenes::kCcdIntervalMs);
    }
    if (!s.save(QStringLiteral("car-ccd")))
        return false;

    s.page("tabWidget", 2);
    for (int i = 0; i < scenes::kScopeFrames; ++i) {
        s.board->write(scenes::carFrame(3, scenes::scopeSines(i)));
        waitProcessingEvents(scenes::kScopeIntervalMs);
    }
    if (!s.save(QStringLiteral("car-scope")))
        return false;

    // The README's PID loop as text lines, the measurements open, 100 samples a second.
    s.click("car_OpenCloseButton");
    s.widget<QComboBox>("car_inputBox")->setCurrentIndex(1);
    if (!s.openPort("car_portBox", "car_OpenCloseButton", s.window->carTab()->portGroup()))
        return false;
    // A clean history, a few periods across and the values filling the height.
    s.click("car_ware_clear");
    s.click("car_x_zoomout");
    s.click("car_x_zoomout");
    for (int i = 0; i < 3; ++i)
        s.click("car_y_zoomin");
    s.click("car_y_tozero");
    s.widget<QDoubleSpinBox>("car_scope_rateBox")->setValue(100);
    s.widget<QToolButton>("car_scope_measureToggle")->setChecked(true);
    // A tenth of a second of lines at a time: the same samples as in real time, in a third of it.
    for (int i = 0; i < scenes::kPidLines; i += 10) {
        QByteArray lines;
        for (int k = i; k < qMin(i + 10, scenes::kPidLines); ++k)
            lines += scenes::pidLine(k);
        s.board->write(lines);
        waitProcessingEvents(scenes::kPidIntervalMs * 10 / 3);
    }
    return s.save(QStringLiteral("car-measure"));
}

// ---- GSM: the README's modem, which answers four of the one-click commands ----

bool gsm(Session &s)
{
    s.page("tabWidget_main", 2);
    if (!s.openPort("gsm_portBox", "gsm_OpenCloseButton", s.window->gsmTab()->portGroup()))
        return false;
    LineListener modem(s.board, '\r',
                       [&](const QByteArray &command) { s.board->write(scenes::modemAnswer(command)); });
    for (const char *button : {"gsm_CGMMButton", "gsm_COPSButton", "gsm_CPINButton", "gsm_CSQButton"}) {
        s.click(button);
        waitProcessingEvents(400);
    }
    return s.save(QStringLiteral("gsm"));
}

// ---- GPS: a real receiver's log through the port, the map from local tiles ----

// Asks the map page a yes-or-no question.
bool mapSays(QWebEngineView *view, const QString &script)
{
    bool answered = false, yes = false;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        yes = v.toBool();
        answered = true;
    });
    waitFor([&] { return answered; }, 3000);
    return yes;
}

bool gps(Session &s)
{
    s.page("tabWidget_main", 3);
    GpsTab *tab = s.window->gpsTab();
    if (!waitFor([&] { return tab->map()->isLoaded(); }, 30000)) {
        std::fprintf(stderr, "the map page did not load\n");
        return false;
    }
    if (!s.openPort("gps_portBox", "openCloseButton_gps", tab->portGroup()))
        return false;
    QFile log(QStringLiteral(PELMORA_SAMPLES_DIR "/bt451.nmea"));
    if (!log.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(log.fileName()));
        return false;
    }
    // All of it at once, as `cat` gives it.
    if (!s.board->write(log.readAll()))
        return false;
    auto *map = s.widget<QWebEngineView>("webView_gps");
    const bool shown = waitFor(
        [&] {
            return mapSays(map, QStringLiteral("JSON.parse(mapState()).marker !== null && "
                                               "Array.from(document.querySelectorAll('img.leaflet-tile'))"
                                               ".every(function (t) { return t.complete; })"));
        },
        10000);
    if (!shown) {
        std::fprintf(stderr, "the map did not show the position\n");
        return false;
    }
    return s.save(QStringLiteral("gps"));
}

// ---- network: the TCP server page with three client shells on 127.0.0.1 ----

quint16 serverPort()
{
    // The page's own default when it is free, so that the picture shows what a user would see.
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, 6000))
        return 6000;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool net(Session &s)
{
    s.page("tabWidget_main", 4);
    s.page("tabWidget_4", 0);
    const quint16 port = serverPort();
    s.widget<QSpinBox>("tcp_port_s")->setValue(port);
    s.click("tcp_server_link");
    if (!s.window->netTab()->tcpServerTab()->server()->isListening()) {
        std::fprintf(stderr, "the server page did not listen on %d\n", port);
        return false;
    }
    // Each shell connects, then its line is typed.
    std::vector<std::unique_ptr<QTcpSocket>> shells;
    for (int n = 1; n <= scenes::kClients; ++n) {
        auto shell = std::make_unique<QTcpSocket>();
        shell->connectToHost(QHostAddress::LocalHost, port);
        if (!shell->waitForConnected(3000)) {
            std::fprintf(stderr, "client %d could not connect\n", n);
            return false;
        }
        waitProcessingEvents(250);
        shell->write(scenes::clientLine(n));
        waitProcessingEvents(350);
        shells.push_back(std::move(shell));
    }
    s.widget<QComboBox>("cboxClient")->setCurrentIndex(2); // after 广播, the second client
    s.widget<QPlainTextEdit>("tcp_server_textEdit")->setPlainText(QStringLiteral("interval 5"));
    s.click("tcp_server_send");
    QTcpSocket *second = shells[1].get();
    if (!waitFor([second] { return second->bytesAvailable() > 0; })) {
        std::fprintf(stderr, "the second client heard nothing\n");
        return false;
    }
    return s.save(QStringLiteral("net"));
}

struct Scenario
{
    const char *name;
    bool (*run)(Session &);
};

const Scenario kScenarios[] = {{"uart", uart}, {"car", car}, {"gsm", gsm}, {"gps", gps}, {"net", net}};

// The board goes by the README's name for the program's end of the socat pair, unless a pair of the
// reader's holds that name already.
QString freeBoardPath()
{
    for (int n = 0;; ++n) {
        const QFileInfo link(n == 0 ? QStringLiteral("/tmp/pc") : QStringLiteral("/tmp/pc%1").arg(n));
        if (!link.exists() && !link.isSymLink())
            return link.filePath();
    }
}

// The window as it starts, with a tab and an inner page in front.
int layout(int argc, char **argv)
{
    useMapTiles("http://127.0.0.1:9");
    HighDpi::enable();
    QApplication app(argc, argv);
    // Pictures named for a language must not come out in another.
    if (!useLanguageAskedFor(QCoreApplication::arguments()))
        return 1;
    MainWindow window;
    window.setWindowTitle(MainWindow::versionTitle());
    if (argc > 2)
        window.findChild<QTabWidget *>(QStringLiteral("tabWidget_main"))->setCurrentIndex(atoi(argv[2]));
    if (argc > 3 && qstrcmp(argv[3], "-") != 0) {
        const QStringList inner = QString::fromLocal8Bit(argv[3]).split(QLatin1Char(':'));
        if (auto *tabs = window.findChild<QTabWidget *>(inner.value(0)))
            tabs->setCurrentIndex(inner.value(1).toInt());
    }
    if (argc > 4) {
        const QStringList size = QString::fromLocal8Bit(argv[4]).split(QLatin1Char('x'));
        window.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    window.show();
    waitProcessingEvents(1500);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    const Scenario *scenario = nullptr;
    for (const Scenario &sc : kScenarios)
        if (argc > 2 && qstrcmp(argv[1], sc.name) == 0)
            scenario = &sc;
    if (!scenario) {
        if (argc > 1 && QByteArray(argv[1]).endsWith(".png"))
            return layout(argc, argv);
        std::fprintf(stderr,
                     "usage: %s uart|car|gsm|gps|net <folder> [name suffix]\n"
                     "       %s out.png [tab index [inner tab widget name:page index|- [WIDTHxHEIGHT]]]\n",
                     argv[0], argv[0]);
        return 2;
    }
    // No update is fetched from anywhere but a closed local port.
    qputenv("PELMORA_UPDATE_BASE_URL", "http://127.0.0.1:9/");

    // The board is there before the window, as the README has socat started first.
    const QString boardPath = freeBoardPath();
    PtyBoard::listPorts({boardPath});
    PtyBoard board(boardPath);
    if (!board.plug()) {
        std::fprintf(stderr, "cannot make a pseudo terminal\n");
        return 1;
    }

    HighDpi::enable();
    QApplication app(argc, argv);
    // Pictures named for a language must not come out in another.
    if (!useLanguageAskedFor(QCoreApplication::arguments()))
        return 1;
    QProcess tiles;
    useMapTiles("http://127.0.0.1:9");
    if (qstrcmp(scenario->name, "gps") == 0) {
        tiles.start(QStringLiteral("python3"), {QStringLiteral(PELMORA_SCREENSHOT_DIR "/maptiles.py")});
        if (!tiles.waitForReadyRead(10000)) {
            std::fprintf(stderr, "the tile server did not start\n");
            return 1;
        }
        useMapTiles("http://127.0.0.1:" + tiles.readLine().trimmed());
    }

    NoDialogs dialogs;
    Dialogs::setAnswerer(&dialogs);
    int code = 1;
    {
        MainWindow window;
        window.setWindowTitle(MainWindow::versionTitle());
        window.show();
        waitProcessingEvents(500);
        Session session{&window, &board, &dialogs, QString::fromLocal8Bit(argv[2]),
                        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString()};
        if (scenario->run(session))
            code = 0;
    }
    Dialogs::setAnswerer(nullptr);
    if (tiles.state() != QProcess::NotRunning) {
        tiles.closeWriteChannel(); // the server ends with its input
        tiles.waitForFinished(3000);
    }
    return code;
}
