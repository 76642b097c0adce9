#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

class QWebEngineView;

// The GPS tab's web map: our own page (Leaflet with tiles from configurable servers) in a web view,
// driven by short script calls: fixed_position(lon, lat), my_setzoom(z), my_setMapType(type).
class MapView : public QObject
{
    Q_OBJECT
public:
    explicit MapView(QWebEngineView *view);

    // The web engine's sandbox cannot run as root: turn it off then, and say so once. Must run before
    // the first web view is made.
    static void prepareEngine();

    // The tile address templates: the build's defaults unless the environment variables of the same
    // names (PELMORA_MAP_TILE_URL, PELMORA_MAP_HYBRID_TILE_URL, PELMORA_MAP_HYBRID_LABEL_URL) say otherwise.
    static QString tileUrl();
    static QString hybridTileUrl();
    static QString hybridLabelUrl();

    void load();
    bool isLoaded() const { return m_loaded; }
    // Runs a script text in the page. Calls made before the page has loaded run once it has.
    void run(const QString &script);

    // The picture a device asks for: the view cut to width x height around its centre (one pixel
    // up and left of it), zero pixels where the cut goes past the view, the logo at the bottom left.
    QImage snapshot(int width, int height) const;
    // The two halves of it: what the view shows (the window's thread only), and the cut, which any
    // thread may make.
    QImage grabPage() const;
    static QImage logo();
    static QImage cut(const QImage &page, int width, int height, const QImage &logo);

signals:
    void loaded(bool ok);

private:
    QWebEngineView *m_view;
    bool m_loaded = false;
    QStringList m_waiting;
};
