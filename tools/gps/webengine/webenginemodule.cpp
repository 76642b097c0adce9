// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/gps/webengine/webenginecalls.h"

#include <QCoreApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

QWebEngineView *viewOf(QWidget *widget)
{
    return qobject_cast<QWebEngineView *>(widget);
}

QWidget *makeView(QWidget *parent)
{
    return new QWebEngineView(parent);
}

void preparePage(QWidget *widget)
{
    QWebEngineView *view = viewOf(widget);
    if (!view)
        return;
    // A profile that keeps nothing on disk: no cookie database or cache for a second copy of the
    // program to find locked, and nothing left behind by tests. It outlives every page.
    static QWebEngineProfile *const profile = new QWebEngineProfile(QCoreApplication::instance());
    view->setPage(new QWebEnginePage(profile, view));
    QWebEngineSettings *s = view->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The page comes from the resources and its tiles from the servers configured.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
}

void load(QWidget *widget, const QUrl &url)
{
    if (QWebEngineView *view = viewOf(widget))
        view->load(url);
}

void runJavaScript(QWidget *widget, const QString &script, const std::function<void()> &done)
{
    if (QWebEngineView *view = viewOf(widget))
        view->page()->runJavaScript(script, [done](const QVariant &) { done(); });
    else
        done();
}

const WebEngineCalls calls{makeView, preparePage, load, runJavaScript};

} // namespace

extern "C" Q_DECL_EXPORT const WebEngineCalls *pelmoraWebEngineCalls()
{
    return &calls;
}
