// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// One HTTP GET into memory at a time, announced by a signal when it ends. The caller takes the body
// and decides what to do with it; this class writes no files.
class Download : public QObject
{
    Q_OBJECT
public:
    // Starts a GET of url at once unless url is empty.
    explicit Download(const QUrl &url = QUrl(), QObject *parent = nullptr);

    // Starts a GET of url with a plain request and returns at once. Redirections are not followed.
    void get(const QUrl &url);

    // The body of the last successful transfer; empties it.
    QByteArray takeData();
    bool isFinished() const { return finished; }

    // The HTTP status of the last successful transfer (0 when the scheme has none). A redirection
    // (3xx) counts as a success with the redirection page as its body: callers that install what they
    // fetch must look at this.
    int httpStatus() const { return m_status; }

    // A transfer whose body grows beyond this many bytes is cut off and fails. Bodies are held in
    // memory, so a server must not be able to make them grow without end.
    void setSizeLimit(qint64 bytes) { m_sizeLimit = bytes; }
    qint64 sizeLimit() const { return m_sizeLimit; }

    // A transfer fails when a whole period of this many milliseconds brings less than
    // minimumProgressBytes of its body (and does not finish it), so that a server that stops
    // sending, or sends a byte now and then, cannot hold a transfer open for ever. The periods are
    // counted from the request on; 0 or less turns the watch off. Applies to transfers started later.
    void setProgressTimeout(int ms) { m_progressTimeoutMs = ms; }
    int progressTimeout() const { return m_progressTimeoutMs; }
    static constexpr qint64 minimumProgressBytes = 1024;

signals:
    void downfinshed();
    void downerror();
    void downresult(bool ok);

private slots:
    void replyFinished(QNetworkReply *reply);

private:
    QByteArray data;
    bool finished = false;
    QNetworkAccessManager *manager;
    int m_status = 0;
    qint64 m_sizeLimit = 256 * 1024 * 1024;
    int m_progressTimeoutMs = 30 * 1000;

    void watchProgress(QNetworkReply *reply);
};
