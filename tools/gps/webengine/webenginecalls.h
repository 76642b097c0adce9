// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QString;
class QUrl;
class QWidget;

// What the map asks of the web engine. QtWebEngine lives in a module of its own
// (libpelmora_webengine.so), loaded the first time the map is needed: linked into the program, its
// libraries alone would cost tens of megabytes and a GL context at every start, map or no map.
// The views are QWebEngineViews, handed over as widgets so that the program never names the type.
struct WebEngineCalls
{
    // A web view that is a child of parent.
    QWidget *(*makeView)(QWidget *parent);
    // Gives the view our page: a profile that keeps nothing on disk, scripts on, and a page from the
    // resources that may fetch its tiles from the servers configured.
    void (*preparePage)(QWidget *view);
    void (*load)(QWidget *view, const QUrl &url);
    // Runs the script in the page; done is called on the window's thread once the page has run it
    // (or when the page goes away first).
    void (*runJavaScript)(QWidget *view, const QString &script, const std::function<void()> &done);
};

// The module's one entry point, looked up by this name.
#define PELMORA_WEBENGINE_ENTRY "pelmoraWebEngineCalls"
extern "C" const WebEngineCalls *pelmoraWebEngineCalls();
