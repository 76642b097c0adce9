// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/mapview.h"

#include "tools/gps/webengine/webenginecalls.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

QT_BEGIN_NAMESPACE
// The context every GL context of the program shares with. QtWebEngine needs one; it is Qt's own
// (exported, not public API), and QtWebEngine sets it up exactly so when it is linked in.
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

// A variable that is set, even to nothing, wins over the build's default (an empty label overlay
// means none).
QString setting(const char *name, const char *builtIn)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromUtf8(builtIn);
}

QOpenGLContext *g_shareContext = nullptr;

void deleteShareContext()
{
    delete g_shareContext;
    g_shareContext = nullptr;
}

// What Qt::AA_ShareOpenGLContexts set before the application would do, done only now: a GL context
// made at every start costs a quarter of a second and megabytes with a software renderer. Without
// it the engine would still show the map, but without GL and with a warning.
void shareGlContexts()
{
    if (qt_gl_global_share_context())
        return;
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    if (!g_shareContext->create()) {
        deleteShareContext();
        return;
    }
    qt_gl_set_global_share_context(g_shareContext);
    qAddPostRoutine(deleteShareContext);
}

// Where the module is: the same place relative to the program in the build tree and installed.
QStringList engineModulePaths()
{
    return {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(PELMORA_WEBENGINE_FROM_BINDIR))};
}

} // namespace

void MapView::prepareEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (::geteuid() != 0 || !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    std::fprintf(stderr, "Running as root: the map's web engine runs without its sandbox.\n");
}

QString MapView::tileUrl()
{
    return setting("PELMORA_MAP_TILE_URL", PELMORA_MAP_TILE_URL);
}

QString MapView::hybridTileUrl()
{
    return setting("PELMORA_MAP_HYBRID_TILE_URL", PELMORA_MAP_HYBRID_TILE_URL);
}

QString MapView::hybridLabelUrl()
{
    return setting("PELMORA_MAP_HYBRID_LABEL_URL", PELMORA_MAP_HYBRID_LABEL_URL);
}

// Outside any namespace, as the resource initialisers are.
static void registerMapResources()
{
    // The page and the logo live in a static library: make sure they are linked and registered.
    Q_INIT_RESOURCE(map);
}

MapView::MapView(QWidget *view)
    : QObject(view)
    , m_place(view)
{
    registerMapResources();
    if (view->inherits("QWebEngineView"))
        makeView();
    else
        view->installEventFilter(this);
}

const WebEngineCalls *MapView::engine()
{
    static const WebEngineCalls *const calls = [] {
        prepareEngine();
        shareGlContexts();
        QStringList errors;
        for (const QString &path : engineModulePaths()) {
            // Only where it is: a failed attempt leaves an error buffer behind for the rest of the run.
            if (!QFileInfo::exists(path)) {
                errors << path + QStringLiteral(": not there");
                continue;
            }
            QLibrary module(path);
            // Chromium's threads live until the process ends: the module must stay.
            module.setLoadHints(QLibrary::PreventUnloadHint);
            using Entry = const WebEngineCalls *(*)();
            if (const auto entry = reinterpret_cast<Entry>(module.resolve(PELMORA_WEBENGINE_ENTRY)))
                return entry();
            errors << module.errorString();
        }
        std::fprintf(stderr, "The map's web engine could not be loaded; the map stays empty.\n  %s\n",
                     qPrintable(errors.join(QStringLiteral("\n  "))));
        return static_cast<const WebEngineCalls *>(nullptr);
    }();
    return calls;
}

bool MapView::makeView()
{
    if (m_view)
        return true;
    m_engine = engine();
    if (!m_engine)
        return false;
    if (m_place->inherits("QWebEngineView")) {
        m_view = m_place;
    } else {
        m_view = m_engine->makeView(m_place);
        m_view->setObjectName(QStringLiteral("webView_gps"));
        auto *layout = new QVBoxLayout(m_place);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        // Its size already where the place has never been shown, so a device's picture is whole.
        m_view->setGeometry(m_place->rect());
        m_view->show();
    }
    m_engine->preparePage(m_view);
    // By name: the signal is QWebEngineView's, whose type the program does not link.
    connect(m_view, SIGNAL(loadFinished(bool)), this, SLOT(pageLoaded(bool)));
    return true;
}

bool MapView::eventFilter(QObject *watched, QEvent *event)
{
    // On screen for the first time: the engine starts once this paint has reached the screen.
    if (watched == m_place && event->type() == QEvent::Paint && !m_loadAsked) {
        m_place->removeEventFilter(this);
        QTimer::singleShot(0, this, &MapView::start);
    }
    return QObject::eventFilter(watched, event);
}

void MapView::pageLoaded(bool ok)
{
    m_loaded = ok;
    sendNext();
    emit loaded(ok);
}

void MapView::start()
{
    if (!m_loadAsked)
        load();
}

void MapView::load()
{
    QUrl url(QStringLiteral("qrc:/map/map.html"));
    QUrlQuery query;
    const auto add = [&query](const char *name, const QString &value) {
        query.addQueryItem(QLatin1String(name), QString::fromLatin1(QUrl::toPercentEncoding(value)));
    };
    add("normal", tileUrl());
    add("hybrid", hybridTileUrl());
    add("labels", hybridLabelUrl());
    add("normalName", tr("普通地图"));
    add("hybridName", tr("混合地图"));
    add("tileError", tr("地图图块无法加载（无网络或图块地址有误）。位置、标记和轨迹照常更新。点击关闭。"));
    url.setQuery(query);
    m_loaded = false;
    m_loadAsked = true;
    ++m_generation;
    m_inFlight = false;
    if (makeView())
        m_engine->load(m_view, url);
}

void MapView::moveTo(const QString &lon, const QString &lat)
{
    enqueue(Call::Move, MapScript::moveTo(lon, lat));
}

void MapView::setZoom(int zoom)
{
    enqueue(Call::Zoom, MapScript::setZoom(zoom));
}

void MapView::setMapType(GpsMapType type)
{
    enqueue(Call::MapType, MapScript::setMapType(type));
}

void MapView::addTrackPoint(const QString &lat, const QString &lon)
{
    addPoint(MapScript::trackPoint(lat, lon));
}

void MapView::setTrack(const std::deque<GpsFix> &fixes)
{
    enqueue(Call::Trail, MapScript::setTrack(fixes));
}

void MapView::clearTrack()
{
    enqueue(Call::Trail, MapScript::clearTrack());
}

void MapView::run(const QString &script)
{
    enqueue(Call::Script, script);
}

int MapView::pendingPoints() const
{
    int n = 0;
    for (const Pending &p : m_pending)
        n += int(p.points.size());
    return n;
}

int MapView::mergeFrom() const
{
    for (int i = m_pending.size() - 1; i >= 0; --i)
        if (m_pending.at(i).kind == Call::Script)
            return i + 1;
    return 0;
}

void MapView::removePending(int from, std::initializer_list<Call> kinds)
{
    for (int i = m_pending.size() - 1; i >= from; --i)
        if (std::find(kinds.begin(), kinds.end(), m_pending.at(i).kind) != kinds.end())
            m_pending.removeAt(i);
}

void MapView::enqueue(Call kind, const QString &script)
{
    // Without an engine nothing would ever run them.
    if (m_loadAsked && !m_view)
        return;
    const int from = mergeFrom();
    // Only the newest of these counts: each sets the page's whole marker, zoom, map type or trail.
    // Taken out and put last, so that the calls still reach the page in the order of their newest.
    switch (kind) {
    case Call::Move:
    case Call::Zoom:
    case Call::MapType:
        removePending(from, {kind});
        break;
    case Call::Trail:
        removePending(from, {Call::Trail, Call::Points});
        break;
    case Call::Points:
    case Call::Script:
        break;
    }
    m_pending.append(Pending{kind, script, {}});
    sendNext();
}

void MapView::addPoint(const QString &point)
{
    if (m_loadAsked && !m_view)
        return;
    // The batch waiting since the last trail set, if any: the marker, zoom and type calls between
    // do not touch the trail, so the point may join it there.
    Pending *batch = nullptr;
    for (int i = m_pending.size() - 1; i >= mergeFrom(); --i) {
        const Call kind = m_pending.at(i).kind;
        if (kind == Call::Trail)
            break;
        if (kind == Call::Points) {
            batch = &m_pending[i];
            break;
        }
    }
    if (!batch) {
        m_pending.append(Pending{Call::Points, QString(), {}});
        batch = &m_pending.last();
    }
    batch->points.push_back(point);
    if (batch->points.size() > size_t(kTrailPoints))
        batch->points.pop_front();
    sendNext();
}

void MapView::sendNext()
{
    if (!m_loaded) {
        // A call is a need: a device may ask before anyone has looked at the map.
        if (!m_view && !m_pending.isEmpty())
            start();
        return;
    }
    if (m_inFlight || m_pending.isEmpty())
        return;
    const Pending next = m_pending.takeFirst();
    const QString script = next.kind == Call::Points ? MapScript::addTrackPoints(next.points) : next.script;
    m_inFlight = true;
    QPointer<MapView> self(this);
    const quint64 generation = m_generation;
    // The answer may come while the page is being destroyed (the engine answers what is open then):
    // the next call goes out from the event loop, where a view or map going away is gone.
    m_engine->runJavaScript(m_view, script, [self, generation] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self, generation] { self->callDone(generation); }, Qt::QueuedConnection);
    });
}

void MapView::callDone(quint64 generation)
{
    if (generation != m_generation)
        return;
    m_inFlight = false;
    sendNext();
}

QImage MapView::snapshot(int width, int height) const
{
    return cut(grabPage(), width, height, logo());
}

QImage MapView::grabPage() const
{
    return (m_view ? m_view : m_place)->grab().toImage();
}

QImage MapView::logo()
{
    static const QImage image(QStringLiteral(":/logo.png"));
    return image;
}

QImage MapView::cut(const QImage &page, int width, int height, const QImage &logo)
{
    QImage out(qMax(0, width), qMax(0, height), QImage::Format_ARGB32_Premultiplied);
    out.fill(0);
    if (out.isNull())
        return out;
    const int x = (page.width() - width) / 2 - 1 - ((page.width() - width) % 2 < 0 ? 1 : 0);
    const int y = (page.height() - height) / 2 - 1 - ((page.height() - height) % 2 < 0 ? 1 : 0);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(-x, -y), page.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(0, height - logo.height()), logo);
    return out;
}
