// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/gps/mapscript.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <deque>
#include <initializer_list>

struct WebEngineCalls;

// The GPS tab's web map: our own page (Leaflet with tiles from configurable servers) in a web view,
// driven by short script calls: fixed_position(lon, lat), my_setzoom(z), my_setMapType(type), and
// the trail's gpsTrackAdd(lat, lon), gpsTrackAddMany(points), gpsTrackSet(points), gpsTrackClear().
//
// One call is in the page at a time. A device may send fixes far faster than the page takes them,
// and calls handed over at that rate pile up inside the web engine without bound; so while a call
// runs, later ones wait here, merged: a marker move, a zoom and a map type keep only their newest
// call, trail points gather into one batch (at most kTrailPoints, the oldest dropped), and a trail
// set or clear supersedes the points before it. What waits is thus a handful of calls whatever the
// rate, and the page shows the newest state as soon as it has taken them. A call made while the page
// is idle goes out at once, as written.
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
    // The page's calls. Positions are signed decimal-degree texts (see MapScript).
    // Calls made before the page has loaded run once it has.
    void moveTo(const QString &lon, const QString &lat);
    void setZoom(int zoom);
    void setMapType(GpsMapType type);
    void addTrackPoint(const QString &lat, const QString &lon);
    void setTrack(const std::deque<GpsFix> &fixes);
    void clearTrack();
    // Runs any other script text in the page. It is merged with nothing, and nothing made before it
    // is merged with anything made after it.
    void run(const QString &script);

    // The page's trail keeps as many points (GPS_TRACK_MAX in the page).
    static constexpr int kTrailPoints = 100000;
    // What waits for the page: calls, and trail points in them (for tests and benchmarks).
    int pendingCalls() const { return m_pending.size(); }
    int pendingPoints() const;
    // A call is in the page.
    bool isBusy() const { return m_inFlight; }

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
    // The kinds of call that merge; each but Script stands for one page function (Trail for both
    // gpsTrackSet and gpsTrackClear).
    enum class Call { Move, Zoom, MapType, Points, Trail, Script };
    struct Pending
    {
        Call kind;
        QString script;             // all but Points
        std::deque<QString> points; // Points: "lat,lon" each, oldest first
    };
    // Queues a call, merged with what waits since the last Script, and sends it if the page is idle.
    void enqueue(Call kind, const QString &script);
    void addPoint(const QString &point);
    // The index from which waiting calls may be merged: after the last Script.
    int mergeFrom() const;
    void removePending(int from, std::initializer_list<Call> kinds);
    // Hands the oldest waiting call to the page if it is loaded and takes none at the moment.
    void sendNext();
    void callDone(quint64 generation);

    // Loads the engine's module once per run; null when it cannot be had (said once on stderr).
    static const WebEngineCalls *engine();
    // Makes or takes the web view; false without an engine.
    bool makeView();

    QWidget *m_place;
    QWidget *m_view = nullptr;
    const WebEngineCalls *m_engine = nullptr;
    bool m_loaded = false;
    bool m_loadAsked = false;
    QList<Pending> m_pending;
    bool m_inFlight = false;
    // Counts page loads: the answer to a call made in a page that has since been replaced is late
    // news, and the new page takes calls at once.
    quint64 m_generation = 0;
};
