// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>

// What the map page says of itself: type, zoom, centre and marker (its mapState() function).
inline QJsonObject mapStateOf(QWebEngineView *view)
{
    QString json;
    bool done = false;
    view->page()->runJavaScript(QStringLiteral("mapState()"), [&](const QVariant &v) {
        json = v.toString();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return QJsonDocument::fromJson(json.toUtf8()).object();
}
