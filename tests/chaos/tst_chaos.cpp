// SPDX-License-Identifier: GPL-3.0-or-later
// Random actions over the whole window while boards stream and peers come and go.
//
// A seeded generator picks, again and again, one of: a visible enabled button, check box, combo
// box, spin box, slider, tab bar or text field of the page shown; a switch of the main tab; a port
// opened or closed; a board unplugged (and plugged back); a network page's listen, connect or open
// button; a network peer connecting, dropping or sending. Meanwhile a serial
// board streams text, the smart-car board frames, the GPS board NMEA sentences, the modem answers
// its commands, and peers of the TCP server, the TCP client, the UDP page and the GPS source send.
//
// The run fails on a crash or a sanitizer report (the process dies), on a Qt warning about threads
// or sockets, and when the window stays away from its event loop for 5 s (a watchdog thread aborts
// it, naming the seed and the action). Other warnings are listed at the end.
//
//   tst_chaos [--seed N] [--actions N]     or CHAOS_SEED / CHAOS_ACTIONS; CHAOS_VERBOSE=1 prints
//                                          every action. A seed replays the same random
//                                          numbers; what they pick also depends on timing (did
//                                          the port open yet?), so a replay comes close to the
//                                          run rather than repeating it.
//
// The program starts itself again through hideports.sh, in a mount namespace where the machine's
// serial ports are /dev/null, and refuses to run where one of them is still reachable. Every port
// list starts on a test board. Nothing is ever sent beyond 127.0.0.1: every address editor is set
// to it at the start and the actions never touch one; the TCP client, UDP target and GPS source
// ports are spin boxes, so a random port is still a port of this machine.

#include "app/mainwindow.h"
#include "common/ciplineedit.h"
#include "common/dialogs.h"
#include "common/hostlineedit.h"
#include "modemsim.h"
#include "ptyboard.h"
#include "serial/portlists.h"
#include "serial/serialport.h"
#include "tools/car/carimage.h"
#include "tools/car/carscopepage.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMutex>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <glob.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace {

constexpr int kDefaultActions = 1500;
constexpr int kHangMs = 5000;
constexpr int kBeatMs = 50;

// What the run is doing now, for the watchdog and the crash report: plain memory that a signal
// handler or another thread may read.
std::atomic<unsigned> g_seed{0};
std::atomic<int> g_action{0};
std::atomic<int> g_faults{0};
char g_what[256] = "starting";
QMutex g_whatLock;

void printWhere(const char *why)
{
    std::fprintf(stderr, "chaos: %s at action %d of seed %u (%s); replay with CHAOS_SEED=%u\n", why,
                 g_action.load(), g_seed.load(), g_what, g_seed.load());
    std::fflush(stderr);
}

void onDeath()
{
    printWhere("died");
}

void onCrashSignal(int sig)
{
    printWhere("crashed");
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Aborts the process when the GUI thread has not beaten for kHangMs.
class Watchdog
{
public:
    Watchdog()
        : m_last(nowMs())
        , m_thread([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        m_stop = true;
        m_thread.join();
    }
    void beat() { m_last = nowMs(); }

private:
    void watch()
    {
        while (!m_stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (nowMs() - m_last > kHangMs) {
                QMutexLocker lock(&g_whatLock);
                printWhere("the window left its event loop for more than 5 s");
                std::abort();
            }
        }
    }
    std::atomic<qint64> m_last;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Warnings about threads or sockets fail the run; the others are counted and shown once each.
QMutex g_warningsLock;
QMap<QString, int> g_otherWarnings;
bool g_verbose = false;

bool isThreadOrSocketWarning(const QString &text)
{
    const QString t = text.toLower();
    for (const char *needle : {"thread", "socket", "timers cannot", "cannot create children", "killtimer"}) {
        if (t.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

void onQtMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg || type == QtInfoMsg) {
        if (g_verbose)
            std::fprintf(stderr, "debug: %s\n", qPrintable(text));
        return;
    }
    if (isThreadOrSocketWarning(text)) {
        ++g_faults;
        QMutexLocker lock(&g_whatLock);
        std::fprintf(stderr, "FAULT: Qt warning: %s\n", qPrintable(text));
        printWhere("warned about threads or sockets");
        return;
    }
    QMutexLocker lock(&g_warningsLock);
    if (g_otherWarnings[text]++ == 0)
        std::fprintf(stderr, "warning (not a fault): %s\n", qPrintable(text));
}

// Writes what the pty takes now and drops the rest: a board whose port is closed must not hold
// the run up.
void offer(PtyBoard &board, const QByteArray &bytes)
{
    if (board.isPlugged())
        (void)!::write(board.masterFd(), bytes.constData(), size_t(bytes.size()));
}

// Answers every dialog at once: questions by chance, open dialogs with a file of the temporary
// folder, save dialogs with a fresh name in it (or a cancel now and then).
class ChaosDialogs : public Dialogs::Answerer
{
public:
    ChaosDialogs(std::mt19937 &rng, const QString &dir)
        : m_rng(rng)
        , m_dir(dir)
    {
        Dialogs::setAnswerer(this);
    }
    ~ChaosDialogs() override { Dialogs::setAnswerer(nullptr); }

    bool answerQuestion(const Dialogs::Request &) override
    {
        ++questions;
        return m_rng() % 2;
    }
    QString answerOpenFile(const Dialogs::Request &) override
    {
        ++opens;
        const char *names[] = {"send.txt", "send.bin", nullptr};
        const char *name = names[m_rng() % 3];
        return name ? m_dir.filePath(QLatin1String(name)) : QString();
    }
    QString answerSaveFile(const Dialogs::Request &request) override
    {
        ++saves;
        if (m_rng() % 5 == 0)
            return QString();
        const QString suffix = QFileInfo(request.directory).suffix();
        return m_dir.filePath(QStringLiteral("save-%1.%2").arg(saves).arg(suffix.isEmpty() ? "txt" : suffix));
    }
    void showMessage(const Dialogs::Request &request) override
    {
        ++messages;
        ++texts[request.text.left(60)];
    }
    QMap<QString, int> texts;

    int questions = 0, opens = 0, saves = 0, messages = 0;

private:
    std::mt19937 &m_rng;
    QDir m_dir;
};

struct Board
{
    const char *name;
    const char *page; // the main tab whose port list starts on it
    std::unique_ptr<PtyBoard> pty;
};

class Chaos : public QObject
{
public:
    Chaos(unsigned seed, int actions);
    ~Chaos() override;
    // False when the run could not be set up as it must be (a port list off the test boards).
    bool start();
    int failures() const { return m_failures; }

private:
    int pick(int n) { return n <= 0 ? 0 : int(m_rng() % unsigned(n)); }
    QString randomText(int maxLength);
    void note(const QString &what);

    void step();
    void widgetAction();
    void act(QWidget *w);
    void switchTab();
    void toggleBoard();
    void togglePort();
    void toggleLink();
    void showWidget(QWidget *w);
    void peerAction();
    void stream();
    void finish();

    QByteArray nmea(int lines);
    QByteArray carFrames();
    void plug(Board &b);
    void unplug(Board &b);
    QTcpSocket *connectPeer(QList<QPointer<QTcpSocket>> &peers, const char *portBox);
    static void drop(QList<QPointer<QTcpSocket>> &peers, int index, bool abort);
    template <class T> T *find(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    QString pageOf(QWidget *w) const;

    unsigned m_seed;
    int m_total;
    int m_done = 0;
    int m_failures = 0;
    std::mt19937 m_rng;
    QTemporaryDir m_dir;
    Board m_boards[4] = {
        {"uart", "tab", {}}, {"car", "tab_15", {}}, {"gsm", "tab_2", {}}, {"gps", "tab_18", {}}};
    std::unique_ptr<ModemSim> m_modem;
    std::unique_ptr<ChaosDialogs> m_dialogs;
    std::unique_ptr<MainWindow> m_window;
    QTabWidget *m_tabs = nullptr;
    QTcpServer m_clientPeer; // the TCP client page connects here
    QList<QPointer<QTcpSocket>> m_accepted, m_serverPeers, m_gpsPeers;
    QUdpSocket m_udp;
    QList<QByteArray> m_nmea;
    int m_nmeaAt = 0;
    QTimer m_streamTimer, m_beatTimer;
    std::unique_ptr<Watchdog> m_watchdog;
    QMap<QString, int> m_kinds;
    qint64 m_heard[4] = {};
    qint64 m_ticks = 0, m_openTicks = 0; // stream ticks, and the ports open summed over them
    int m_connections[3] = {};           // of the TCP client page, to the TCP server page, to the GPS source
    qint64 m_heardBefore = 0;            // what modems of earlier plugs heard
    QMap<QString, QSet<QString>> m_touched; // per page, the widgets acted on
};

Chaos::Chaos(unsigned seed, int actions)
    : m_seed(seed)
    , m_total(actions)
    , m_rng(seed)
{
}

Chaos::~Chaos() = default;

QString Chaos::randomText(int maxLength)
{
    // No path separators, no '~': a typed file name stays in the temporary working folder.
    static const QString alphabet = QStringLiteral("0123456789ABCDEFabcdefATxyz ,.-_+=?中文");
    const int length = pick(10) == 0 ? pick(300) : pick(maxLength + 1);
    QString out;
    for (int i = 0; i < length; ++i)
        out += alphabet.at(pick(alphabet.size()));
    return out;
}

void Chaos::note(const QString &what)
{
    QMutexLocker lock(&g_whatLock);
    qstrncpy(g_what, what.toUtf8().constData(), sizeof g_what);
    if (g_verbose)
        std::fprintf(stderr, "%d: %s\n", m_done, g_what);
}

QByteArray Chaos::nmea(int lines)
{
    QByteArray out;
    for (int i = 0; i < lines && !m_nmea.isEmpty(); ++i) {
        out += m_nmea.at(m_nmeaAt) + "\r\n";
        m_nmeaAt = (m_nmeaAt + 1) % m_nmea.size();
    }
    return out;
}

QByteArray Chaos::carFrames()
{
    // One frame of each kind, sized from what the page is set to now: right while it is not
    // changed during an open, and a stream with wrong lengths otherwise, which the page must bear.
    auto frame = [](int code, int length) {
        if (length <= 0 || length > 64 * 1024)
            return QByteArray();
        QByteArray f;
        f.append(char(code)).append(char(~code));
        for (int i = 0; i < length; ++i)
            f.append(char((i * 37 + code) & 0xFF));
        return f.append(char(~code)).append(char(code));
    };
    QByteArray out;
    auto *w = find<QSpinBox>("car_img_w");
    auto *h = find<QSpinBox>("car_img_h");
    auto *type = find<QComboBox>("car_imgBox");
    if (w && h && type)
        out += frame(1, CarImage::payloadLength(type->currentIndex(), w->value(), h->value()));
    auto *count = find<QComboBox>("car_ccd_num");
    auto *pixels = find<QSpinBox>("car_ccd_line");
    if (count && pixels)
        out += frame(2, qBound(1, count->currentText().toInt(), 2) * pixels->value());
    auto *waves = find<QComboBox>("car_ware_num");
    auto *waveType = find<QComboBox>("car_ware_type");
    if (waves && waveType)
        out += frame(3, waves->currentText().toInt() * CarScopePage::sampleSize(waveType->currentIndex()));
    return out;
}

void Chaos::plug(Board &b)
{
    b.pty->plug();
    if (qstrcmp(b.name, "gsm") == 0)
        m_modem = std::make_unique<ModemSim>(b.pty.get());
}

void Chaos::unplug(Board &b)
{
    // The modem listens on the board's descriptor: it goes before the descriptor does.
    if (qstrcmp(b.name, "gsm") == 0 && m_modem) {
        m_heardBefore += m_modem->heard().all().size();
        m_modem.reset();
    }
    b.pty->unplug();
}

QString Chaos::pageOf(QWidget *w) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (m_tabs->widget(i)->isAncestorOf(w))
            return m_tabs->widget(i)->objectName();
    }
    return QString();
}

bool Chaos::start()
{
    std::fprintf(stderr, "chaos: seed %u, %d actions (CHAOS_SEED=%u replays this run)\n", m_seed, m_total,
                 m_seed);
    if (!m_dir.isValid())
        return false;
    // Files the window writes by name, and those it is given to read, stay in here.
    QDir::setCurrent(m_dir.path());
    QFile text(m_dir.filePath("send.txt"));
    text.open(QIODevice::WriteOnly);
    text.write("AT\r\nhello board\r\n$GPGGA,,,,,,0,00,,,,,,,*66\r\n");
    text.close();
    QFile binary(m_dir.filePath("send.bin"));
    binary.open(QIODevice::WriteOnly);
    for (int i = 0; i < 3000; ++i)
        binary.putChar(char(i * 7));
    binary.close();

    const QDir nmeaDir(QStringLiteral(PELMORA_SHARED_DATA_DIR "/nmea"));
    for (const QString &name : nmeaDir.entryList({"*.log"}, QDir::Files, QDir::Name)) {
        QFile f(nmeaDir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith('$') || line.startsWith('!'))
                m_nmea << line.trimmed();
        }
    }
    if (m_nmea.isEmpty()) {
        m_nmea << "$GPRMC,092751.000,A,5321.6802,N,00630.3371,W,0.06,31.66,280511,,,A*45"
               << "$GPGGA,092751.000,5321.6802,N,00630.3371,W,1,8,1.03,61.7,M,55.3,M,,*75"
               << "$GPGSA,A,3,10,07,05,02,29,04,08,13,,,,,1.72,1.03,1.38*0A"
               << "$GPGSV,3,1,11,10,63,137,17,07,61,098,15,05,59,290,20,08,54,157,30*70";
    }

    QStringList paths;
    for (Board &b : m_boards) {
        b.pty = std::make_unique<PtyBoard>(m_dir.filePath(QStringLiteral("board-%1").arg(b.name)));
        paths << b.pty->path();
        plug(b);
    }
    PtyBoard::listPorts(paths);

    m_dialogs = std::make_unique<ChaosDialogs>(m_rng, m_dir.path());
    m_window = std::make_unique<MainWindow>();
    m_tabs = find<QTabWidget>("tabWidget_main");
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;

    // What the port lists offer besides the boards must be out of reach: /dev/null here.
    struct stat null;
    ::stat("/dev/null", &null);
    QStringList listed;
    for (const PortInfo &p : m_window->portLists()->enumerator()->ports()) {
        listed << p.location;
        struct stat st;
        const bool board = paths.contains(p.location);
        const bool hidden =
            ::stat(QFile::encodeName(p.location).constData(), &st) == 0 && st.st_rdev == null.st_rdev;
        if (!board && !hidden) {
            std::fprintf(stderr, "FAULT: the port list offers %s, which is not hidden\n",
                         qPrintable(p.location));
            return false;
        }
    }
    std::fprintf(stderr, "chaos: the port lists offer %s\n", qPrintable(listed.join(QLatin1Char(' '))));
    for (QComboBox *box : m_window->findChildren<QComboBox *>()) {
        if (box->findText(paths.first()) < 0)
            continue;
        for (const Board &b : m_boards) {
            if (pageOf(box) == QLatin1String(b.page))
                box->setCurrentIndex(box->findText(b.pty->path()));
        }
        if (!paths.contains(box->currentText())) {
            std::fprintf(stderr, "FAULT: port list %s does not start on a test board\n",
                         qPrintable(box->objectName()));
            return false;
        }
    }
    for (CIPLineEdit *address : m_window->findChildren<CIPLineEdit *>())
        address->setText(QStringLiteral("127.0.0.1"));
    for (HostLineEdit *host : m_window->findChildren<HostLineEdit *>())
        host->setText(QStringLiteral("127.0.0.1"));

    m_clientPeer.listen(QHostAddress::LocalHost);
    connect(&m_clientPeer, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_clientPeer.nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            m_accepted << s;
            ++m_connections[0];
        }
    });
    find<QSpinBox>("tcp_port_c")->setValue(m_clientPeer.serverPort());
    m_udp.bind(QHostAddress::LocalHost);
    connect(&m_udp, &QUdpSocket::readyRead, this, [this] {
        while (m_udp.hasPendingDatagrams())
            m_udp.receiveDatagram();
    });
    find<QSpinBox>("udp_port_d")->setValue(m_udp.localPort());

    m_watchdog = std::make_unique<Watchdog>();
    connect(&m_beatTimer, &QTimer::timeout, this, [this] { m_watchdog->beat(); });
    m_beatTimer.start(kBeatMs);
    connect(&m_streamTimer, &QTimer::timeout, this, &Chaos::stream);
    m_streamTimer.start(30);
    QTimer::singleShot(0, this, &Chaos::step);
    return true;
}

void Chaos::step()
{
    if (m_done >= m_total) {
        finish();
        return;
    }
    g_action = ++m_done;
    const int r = pick(100);
    if (r < 64)
        widgetAction();
    else if (r < 72)
        switchTab();
    else if (r < 78)
        toggleBoard();
    else if (r < 82)
        togglePort();
    else if (r < 86)
        toggleLink();
    else if (r < 94)
        peerAction();
    else
        note(QStringLiteral("pause"));
    // The window runs its event loop a few milliseconds between actions.
    QTimer::singleShot(1 + pick(8), this, &Chaos::step);
}

void Chaos::widgetAction()
{
    QList<QWidget *> candidates;
    const auto children = m_tabs->currentWidget()->findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        // The address editors stay on 127.0.0.1: nothing is ever sent elsewhere. No multicast group
        // is joined, and no TLS file is read.
        bool address = false;
        for (QWidget *p = w; p && !address; p = p->parentWidget())
            address = qobject_cast<CIPLineEdit *>(p) != nullptr || qobject_cast<HostLineEdit *>(p) != nullptr;
        static const QStringList untouched{
            "udp_multicastGroup",   "tcpServer_certFile",  "tcpServer_keyFile", "tcpClient_caFile",
            "tcpServer_certBrowse", "tcpServer_keyBrowse", "tcpClient_caBrowse"};
        if (address || untouched.contains(w->objectName()))
            continue;
        // A spin box's own field is reached through the spin box.
        if (qobject_cast<QLineEdit *>(w) && qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
            continue;
        const bool typing =
            (qobject_cast<QLineEdit *>(w) && !static_cast<QLineEdit *>(w)->isReadOnly()) ||
            (qobject_cast<QPlainTextEdit *>(w) && !static_cast<QPlainTextEdit *>(w)->isReadOnly()) ||
            (qobject_cast<QTextEdit *>(w) && !static_cast<QTextEdit *>(w)->isReadOnly());
        if (typing || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w) ||
            qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QTabBar *>(w) ||
            (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w)))
            candidates << w;
    }
    if (candidates.isEmpty()) {
        note(QStringLiteral("nothing to act on"));
        return;
    }
    QWidget *w = candidates.at(pick(candidates.size()));
    m_touched[pageOf(w)].insert(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                          : w->objectName());
    ++m_kinds[QString::fromLatin1(w->metaObject()->className())];
    act(w);
}

void Chaos::act(QWidget *w)
{
    const QString name = QStringLiteral("%1 %2").arg(w->metaObject()->className(), w->objectName());
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        note(QStringLiteral("click %1").arg(name));
        button->click();
    } else if (auto *box = qobject_cast<QComboBox *>(w)) {
        if (box->count() == 0)
            return note(QStringLiteral("empty %1").arg(name));
        const int i = pick(box->count());
        note(QStringLiteral("choose %1 in %2").arg(i).arg(name));
        box->setCurrentIndex(i);
        emit box->activated(i);
        emit box->textActivated(box->itemText(i));
    } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        // Mostly small values, which is where the boards and the pages meet; now and then any.
        const int span = spin->maximum() - spin->minimum();
        const int v =
            spin->minimum() + (pick(2) ? pick(qMin(span, 100) + 1) : int(m_rng() % (unsigned(span) + 1)));
        note(QStringLiteral("set %1 to %2").arg(name).arg(v));
        spin->setValue(v);
        emit spin->editingFinished();
    } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w)) {
        const double v = dspin->minimum() + (dspin->maximum() - dspin->minimum()) * (m_rng() % 1001) / 1000.0;
        note(QStringLiteral("set %1 to %2").arg(name).arg(v));
        dspin->setValue(v);
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(w)) {
        const int v = slider->minimum() + pick(slider->maximum() - slider->minimum() + 1);
        note(QStringLiteral("slide %1 to %2").arg(name).arg(v));
        slider->setValue(v);
    } else if (auto *bar = qobject_cast<QTabBar *>(w)) {
        const int i = pick(bar->count());
        note(QStringLiteral("page %1 of %2").arg(i).arg(name));
        bar->setCurrentIndex(i);
    } else if (auto *line = qobject_cast<QLineEdit *>(w)) {
        const QString text = randomText(12);
        const bool enter = pick(2);
        note(QStringLiteral("type \"%1\"%2 in %3").arg(text, enter ? " and Return" : "", name));
        line->selectAll();
        // Typed key by key, as a keyboard would; QTest's own typing knows only ASCII.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(line, &press);
            QCoreApplication::sendEvent(line, &release);
        }
        if (enter)
            QTest::keyClick(line, Qt::Key_Return);
        emit line->editingFinished();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        const QString text = randomText(40);
        note(QStringLiteral("write \"%1\" in %2").arg(text, name));
        plain->setPlainText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
        const QString text = randomText(40);
        note(QStringLiteral("write \"%1\" in %2").arg(text, name));
        rich->setPlainText(text);
    }
}

void Chaos::switchTab()
{
    const int i = pick(m_tabs->count());
    note(QStringLiteral("show tab %1").arg(m_tabs->widget(i)->objectName()));
    ++m_kinds[QStringLiteral("tab switch")];
    m_tabs->setCurrentIndex(i);
}

// A board pulled out is plugged back after a moment, or at once when it is chosen again.
void Chaos::toggleBoard()
{
    Board &b = m_boards[pick(4)];
    ++m_kinds[QStringLiteral("board unplug/plug")];
    if (!b.pty->isPlugged()) {
        note(QStringLiteral("plug board %1").arg(b.name));
        plug(b);
        return;
    }
    note(QStringLiteral("unplug board %1").arg(b.name));
    unplug(b);
    QTimer::singleShot(50 + pick(1500), this, [this, &b] {
        if (!b.pty->isPlugged() && m_window)
            plug(b);
    });
}

// What a user does to open or close a port: show its page, mostly pick the page's board, press
// the button. Left to the widget actions alone, ports would be open a fraction of the time.
void Chaos::togglePort()
{
    ++m_kinds[QStringLiteral("port open/close")];
    const Board &b = m_boards[pick(4)];
    QWidget *page = find<QWidget>(b.page);
    m_tabs->setCurrentWidget(page);
    QAbstractButton *button = nullptr;
    for (QAbstractButton *candidate : page->findChildren<QAbstractButton *>()) {
        if (candidate->objectName().contains(QLatin1String("OpenClose"), Qt::CaseInsensitive))
            button = candidate;
    }
    if (!button || !button->isVisible() || !button->isEnabled())
        return note(QStringLiteral("no port button to press on %1").arg(b.page));
    for (QComboBox *box : page->findChildren<QComboBox *>()) {
        const int i = box->findText(b.pty->path());
        if (i >= 0 && box->isEnabled() && pick(4) != 0)
            box->setCurrentIndex(i);
    }
    note(QStringLiteral("press %1").arg(button->objectName()));
    button->click();
}

// Brings up every tab page that holds the widget, as a user clicks through to it.
void Chaos::showWidget(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (auto *tabs = qobject_cast<QTabWidget *>(p)) {
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(w))
                    tabs->setCurrentIndex(i);
            }
        }
    }
}

// The network pages' listen, connect and open buttons, pressed on their shown page: left to the
// widget actions alone, the peers would seldom find anyone to talk to.
void Chaos::toggleLink()
{
    ++m_kinds[QStringLiteral("link listen/connect/close")];
    static const char *const links[] = {"tcp_server_link", "tcp_client_link", "udp_link",
                                        "gps_tcp_server_link"};
    const char *name = links[pick(4)];
    auto *button = find<QAbstractButton>(name);
    if (qstrcmp(name, "gps_tcp_server_link") == 0) {
        auto *source = find<QComboBox>("gps_com");
        if (source->isEnabled()) {
            source->setCurrentIndex(1);
            emit source->activated(1);
        }
    }
    if (qstrcmp(name, "tcp_client_link") == 0 && pick(4) != 0)
        find<QSpinBox>("tcp_port_c")->setValue(m_clientPeer.serverPort());
    showWidget(button);
    if (!button->isVisible() || !button->isEnabled())
        return note(QStringLiteral("%1 out of reach").arg(name));
    note(QStringLiteral("press %1").arg(name));
    button->click();
}

QTcpSocket *Chaos::connectPeer(QList<QPointer<QTcpSocket>> &peers, const char *portBox)
{
    peers.removeAll(nullptr);
    if (peers.size() >= 4)
        drop(peers, 0, true);
    auto *s = new QTcpSocket(this);
    connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
    connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    connect(s, &QAbstractSocket::errorOccurred, s, &QObject::deleteLater);
    s->connectToHost(QHostAddress::LocalHost, quint16(find<QSpinBox>(portBox)->value()));
    const int kind = &peers == &m_serverPeers ? 1 : 2;
    connect(s, &QTcpSocket::connected, this, [this, kind] { ++m_connections[kind]; });
    peers << s;
    return s;
}

void Chaos::drop(QList<QPointer<QTcpSocket>> &peers, int index, bool abort)
{
    peers.removeAll(nullptr);
    if (index >= peers.size())
        return;
    QTcpSocket *s = peers.takeAt(index);
    if (abort)
        s->abort();
    else
        s->disconnectFromHost();
    s->deleteLater();
}

void Chaos::peerAction()
{
    ++m_kinds[QStringLiteral("peer")];
    switch (pick(8)) {
    case 0:
        note(QStringLiteral("connect a peer to the TCP server page"));
        connectPeer(m_serverPeers, "tcp_port_s");
        break;
    case 1:
        note(QStringLiteral("drop a peer of the TCP server page"));
        drop(m_serverPeers, pick(m_serverPeers.size()), pick(2));
        break;
    case 2:
        note(QStringLiteral("connect a GPS source"));
        connectPeer(m_gpsPeers, "gps_tcp_port_s");
        break;
    case 3:
        note(QStringLiteral("drop a GPS source"));
        drop(m_gpsPeers, pick(m_gpsPeers.size()), pick(2));
        break;
    case 4:
        note(QStringLiteral("drop the TCP client page's connection"));
        drop(m_accepted, pick(m_accepted.size()), pick(2));
        break;
    case 5: {
        note(QStringLiteral("burst of datagrams to the UDP page"));
        const quint16 port = quint16(find<QSpinBox>("udp_port_c")->value());
        for (int i = 0, n = 1 + pick(50); i < n; ++i)
            m_udp.writeDatagram(randomText(60).toUtf8(), QHostAddress::LocalHost, port);
        break;
    }
    case 6:
        // The actions move the port boxes anywhere; a user puts them back to reach the peers.
        note(QStringLiteral("point the TCP client and UDP pages at their peers"));
        find<QSpinBox>("tcp_port_c")->setValue(m_clientPeer.serverPort());
        find<QSpinBox>("udp_port_d")->setValue(m_udp.localPort());
        break;
    default: {
        note(QStringLiteral("burst from every peer"));
        const QByteArray burst = randomText(200).toUtf8().repeated(1 + pick(40));
        for (auto *peers : {&m_serverPeers, &m_accepted, &m_gpsPeers}) {
            for (const QPointer<QTcpSocket> &s : *peers) {
                if (s && s->state() == QAbstractSocket::ConnectedState)
                    s->write(peers == &m_gpsPeers ? nmea(40) : burst);
            }
        }
    }
    }
}

void Chaos::stream()
{
    ++m_ticks;
    const auto ports = m_window->findChildren<SerialPort *>();
    m_openTicks += std::count_if(ports.begin(), ports.end(), [](SerialPort *p) { return p->isOpen(); });
    // The boards read what the pages send them, as a board would, and count it.
    for (int i : {0, 1, 3}) {
        char buf[4096];
        ssize_t n;
        while (m_boards[i].pty->isPlugged() && (n = ::read(m_boards[i].pty->masterFd(), buf, sizeof buf)) > 0)
            m_heard[i] += n;
    }
    offer(*m_boards[0].pty, randomText(30).toUtf8() + "\r\n");
    offer(*m_boards[1].pty, carFrames());
    offer(*m_boards[3].pty, nmea(3));
    if (pick(20) == 0)
        offer(*m_boards[2].pty, pick(2) ? "\r\nRING\r\n" : "\r\n+CMTI: \"SM\",1\r\n");
    const QByteArray line = randomText(20).toUtf8() + "\n";
    for (auto *peers : {&m_serverPeers, &m_accepted, &m_gpsPeers}) {
        for (const QPointer<QTcpSocket> &s : *peers) {
            // A peer that does not read is the page's to bear; the test does not queue for it.
            if (s && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 65536)
                s->write(peers == &m_gpsPeers ? nmea(2) : line);
        }
    }
    m_udp.writeDatagram(line, QHostAddress::LocalHost, quint16(find<QSpinBox>("udp_port_c")->value()));
}

void Chaos::finish()
{
    note(QStringLiteral("closing the window"));
    m_streamTimer.stop();
    std::fprintf(stderr, "chaos: %d actions done; by kind:", m_done);
    for (auto it = m_kinds.cbegin(); it != m_kinds.cend(); ++it)
        std::fprintf(stderr, " %s %d,", qPrintable(it.key()), it.value());
    m_heard[2] = m_heardBefore + (m_modem ? m_modem->heard().all().size() : 0);
    std::fprintf(stderr,
                 "\nchaos: the boards heard %lld (serial), %lld (car), %lld (modem), %lld (GPS) bytes",
                 m_heard[0], m_heard[1], m_heard[2], m_heard[3]);
    std::fprintf(stderr, "\nchaos: on average %.2f serial ports were open while the boards streamed",
                 m_ticks ? double(m_openTicks) / double(m_ticks) : 0.0);
    std::fprintf(stderr,
                 "\nchaos: connections made: %d by the TCP client page, %d to the TCP server page, %d to the "
                 "GPS source",
                 m_connections[0], m_connections[1], m_connections[2]);
    std::fprintf(stderr, "\nchaos: dialogs answered: %d questions, %d open, %d save, %d messages\n",
                 m_dialogs->questions, m_dialogs->opens, m_dialogs->saves, m_dialogs->messages);
    // Every page must have been worked on: a run that never reaches one proves nothing about it.
    for (int i = 0; i < m_tabs->count(); ++i) {
        const QString page = m_tabs->widget(i)->objectName();
        const int touched = m_touched.value(page).size();
        std::fprintf(stderr, "chaos: page %s: %d different widgets acted on\n", qPrintable(page), touched);
        if (m_total >= 500 && touched < 5) {
            std::fprintf(stderr, "FAULT: page %s was hardly reached\n", qPrintable(page));
            ++m_failures;
        }
    }
    // The address editors were never acted on: they still name this machine.
    QStringList addresses;
    for (CIPLineEdit *address : m_window->findChildren<CIPLineEdit *>())
        addresses << address->objectName() << address->text();
    for (HostLineEdit *host : m_window->findChildren<HostLineEdit *>())
        addresses << host->objectName() << host->text();
    for (int i = 0; i < addresses.size(); i += 2) {
        if (addresses.at(i + 1) != QLatin1String("127.0.0.1")) {
            std::fprintf(stderr, "FAULT: address editor %s reads %s\n", qPrintable(addresses.at(i)),
                         qPrintable(addresses.at(i + 1)));
            ++m_failures;
        }
    }
    for (auto it = m_dialogs->texts.cbegin(); it != m_dialogs->texts.cend(); ++it)
        std::fprintf(stderr, "chaos: message shown %d times: %s\n", it.value(), qPrintable(it.key()));
    for (auto *peers : {&m_serverPeers, &m_accepted, &m_gpsPeers}) {
        while (!peers->isEmpty())
            drop(*peers, 0, true);
    }
    m_window.reset();
    m_dialogs.reset();
    for (Board &b : m_boards)
        unplug(b);
    m_beatTimer.stop();
    m_watchdog.reset();
    {
        QMutexLocker lock(&g_warningsLock);
        for (auto it = g_otherWarnings.cbegin(); it != g_otherWarnings.cend(); ++it)
            std::fprintf(stderr, "chaos: warning seen %d times: %s\n", it.value(), qPrintable(it.key()));
    }
    QCoreApplication::quit();
}

unsigned numberOption(int argc, char **argv, const char *option, const char *env, unsigned fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], option) == 0)
            return unsigned(QByteArray(argv[i + 1]).toULong());
    }
    return qEnvironmentVariableIsSet(env) ? unsigned(qgetenv(env).toULong()) : fallback;
}

// True when every serial port of the machine is /dev/null here.
bool portsHidden()
{
    struct stat null;
    if (::stat("/dev/null", &null) != 0)
        return false;
    for (const char *pattern :
         {"/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyAMA*", "/dev/rfcomm*"}) {
        glob_t found{};
        if (::glob(pattern, 0, nullptr, &found) == 0) {
            for (size_t i = 0; i < found.gl_pathc; ++i) {
                struct stat st;
                if (::stat(found.gl_pathv[i], &st) == 0 && st.st_rdev != null.st_rdev) {
                    std::fprintf(stderr, "FAULT: %s is reachable\n", found.gl_pathv[i]);
                    globfree(&found);
                    return false;
                }
            }
        }
        globfree(&found);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("PELMORA_PORTS_HIDDEN")) {
        std::vector<char *> args{const_cast<char *>("sh"), const_cast<char *>(PELMORA_HIDE_PORTS)};
        char self[4096] = {};
        if (::readlink("/proc/self/exe", self, sizeof self - 1) > 0)
            args.push_back(self);
        else
            args.push_back(argv[0]);
        for (int i = 1; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execv("/bin/sh", args.data());
        std::perror("chaos: cannot start hideports.sh");
        return 1;
    }
    if (!portsHidden())
        return 1;

    const unsigned seed = numberOption(argc, argv, "--seed", "CHAOS_SEED", std::random_device()());
    const int actions = int(numberOption(argc, argv, "--actions", "CHAOS_ACTIONS", kDefaultActions));
    g_seed = seed;
    g_verbose = qEnvironmentVariableIntValue("CHAOS_VERBOSE") != 0;
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(onDeath);
    else
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(sig, onCrashSignal);
    qInstallMessageHandler(onQtMessage);

    QApplication app(argc, argv);
    Chaos chaos(seed, actions);
    if (!chaos.start())
        return 1;
    app.exec();
    if (g_faults > 0 || chaos.failures() > 0) {
        std::fprintf(stderr,
                     "chaos: FAILED, seed %u: %d warnings about threads or sockets, %d other faults\n", seed,
                     g_faults.load(), chaos.failures());
        return 1;
    }
    std::fprintf(stderr, "chaos: passed, seed %u, %d actions\n", seed, actions);
    return 0;
}
