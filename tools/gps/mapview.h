// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QObject>
#include <QStringList>

struct WebEngineCalls;

// The GPS tab's web map: our own page (Leaflet with tiles from configurable servers) in a web view,
// driven by short script calls: fixed_position(lon, lat), my_setzoom(z), my_setMapType(type).
//
// The web engine starts only when the map is needed: most sessions never look at it, and it costs
// a GL context, several processes and well over a hundred megabytes. Until then the map is a place
// in the window and calls to it wait; the engine starts the first time that place is painted (its
// tab is shown), at start() (a GPS source has opened), or at the first call that needs the page.
class MapView : public QObject
{
    Q_OBJECT
public:
    // view is either a QWebEngineView to drive from now on, or the empty widget that gets one
    // (named webView_gps, filling it) when the map is first needed.
    explicit MapView(QWidget *view);

    // The web engine's sandbox cannot run as root: turn it off then, and say so once. Must run before
    // the first web view is made.
    static void prepareEngine();

    // The tile address templates: the build's defaults unless the environment variables of the same
    // names (PELMORA_MAP_TILE_URL, PELMORA_MAP_HYBRID_TILE_URL, PELMORA_MAP_HYBRID_LABEL_URL) say otherwise.
    static QString tileUrl();
    static QString hybridTileUrl();
    static QString hybridLabelUrl();

    // Starts the engine if it has not, and loads the page (again).
    void load();
    // Starts the engine and loads the page the first time; later calls do nothing.
    void start();
    bool isStarted() const { return m_view != nullptr; }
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void pageLoaded(bool ok);

private:
    // Loads the engine's module once per run; null when it cannot be had (said once on stderr).
    static const WebEngineCalls *engine();
    // Makes or takes the web view; false without an engine.
    bool makeView();

    QWidget *m_place;
    QWidget *m_view = nullptr;
    const WebEngineCalls *m_engine = nullptr;
    bool m_loaded = false;
    bool m_loadAsked = false;
    QStringList m_waiting;
};
