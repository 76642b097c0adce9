// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineView>

// A script's string result in the page, or an empty string when none came within 5 s.
inline QString pageString(QWebEngineView *view, const QString &script)
{
    QString result;
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &v) {
        result = v.toString();
        done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

// The messages of the errors nothing in the page caught (its pageErrors() function).
inline QStringList pageErrorsOf(QWebEngineView *view)
{
    QStringList errors;
    const QJsonArray list =
        QJsonDocument::fromJson(pageString(view, QStringLiteral("pageErrors()")).toUtf8()).array();
    for (const QJsonValue &e : list)
        errors << e.toString();
    return errors;
}

// What the map page says of itself: type, zoom, centre and marker (its mapState() function).
inline QJsonObject mapStateOf(QWebEngineView *view)
{
    return QJsonDocument::fromJson(pageString(view, QStringLiteral("mapState()")).toUtf8()).object();
}
