#include "tools/gps/mapview.h"

#include <QCoreApplication>
#include <QPainter>
#include <QUrl>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

// A variable that is set, even to nothing, wins over the build's default (an empty label overlay
// means none).
QString setting(const char *name, const char *builtIn)
{
    return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QString::fromUtf8(builtIn);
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
    // The page lives in a static library: make sure it is linked and registered.
    Q_INIT_RESOURCE(map);
    Q_INIT_RESOURCE(resources);
}

MapView::MapView(QWebEngineView *view)
    : QObject(view)
    , m_view(view)
{
    registerMapResources();
    // A profile that keeps nothing on disk: no cookie database or cache for a second copy of the
    // program to find locked, and nothing left behind by tests. It outlives every page.
    static QWebEngineProfile *const profile = new QWebEngineProfile(QCoreApplication::instance());
    view->setPage(new QWebEnginePage(profile, view));
    QWebEngineSettings *s = view->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The page comes from the resources and its tiles from the servers configured above.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    connect(view, &QWebEngineView::loadFinished, this, [this](bool ok) {
        m_loaded = ok;
        if (ok) {
            const QStringList waiting = m_waiting;
            m_waiting.clear();
            for (const QString &script : waiting)
                m_view->page()->runJavaScript(script);
        }
        emit loaded(ok);
    });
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
    url.setQuery(query);
    m_loaded = false;
    m_view->load(url);
}

void MapView::run(const QString &script)
{
    if (!m_loaded) {
        m_waiting << script;
        return;
    }
    m_view->page()->runJavaScript(script);
}

QImage MapView::snapshot(int width, int height) const
{
    return cut(grabPage(), width, height, logo());
}

QImage MapView::grabPage() const
{
    return m_view->grab().toImage();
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
