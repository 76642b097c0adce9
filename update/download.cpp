// SPDX-License-Identifier: GPL-3.0-or-later
#include "update/download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

Download::Download(const QUrl &url, QObject *parent)
    : QObject(parent)
    , manager(new QNetworkAccessManager(this))
{
    connect(manager, &QNetworkAccessManager::finished, this, &Download::replyFinished);
    if (!url.isEmpty())
        get(url);
}

void Download::get(const QUrl &url)
{
    QNetworkRequest request(url);
    // Qt 5 does not follow redirections by default, Qt 6 does: say it, so a 3xx stays a 3xx.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = manager->get(request);
    // Cut off a body that grows beyond the limit as soon as it shows, announced or not.
    const auto cutOffWhenTooLarge = [this, reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > m_sizeLimit || reply->bytesAvailable() > m_sizeLimit)
            reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, cutOffWhenTooLarge);
    connect(reply, &QNetworkReply::readyRead, reply, cutOffWhenTooLarge);
    watchProgress(reply);
}

void Download::watchProgress(QNetworkReply *reply)
{
    if (m_progressTimeoutMs <= 0)
        return;
    // The body stays in the reply until it has finished, so what is buffered is what has arrived.
    // The watch is a child of the reply and goes with it.
    auto *watch = new QTimer(reply);
    watch->setInterval(m_progressTimeoutMs);
    connect(watch, &QTimer::timeout, reply, [reply, watch, periodStart = qint64(0)]() mutable {
        if (reply->isFinished())
            return;
        const qint64 received = reply->bytesAvailable();
        if (received - periodStart < minimumProgressBytes) {
            // Ends in replyFinished() with an error, like any other failed transfer.
            watch->stop();
            reply->abort();
            return;
        }
        periodStart = received;
    });
    watch->start();
}

QByteArray Download::takeData()
{
    const QByteArray body = data;
    data.clear();
    finished = false;
    return body;
}

void Download::replyFinished(QNetworkReply *reply)
{
    // Replies are released as soon as they are handled; a long-running program fetches one file
    // after another with the same object.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError || reply->bytesAvailable() > m_sizeLimit) {
        emit downerror();
        emit downresult(false);
        return;
    }
    data = reply->readAll();
    m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    finished = true;
    emit downfinshed();
    emit downresult(true);
}
