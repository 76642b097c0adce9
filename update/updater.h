#pragma once

#include <QObject>
#include <QStringList>

// Looks for a newer version at start and replaces the program's files after it exits.
class Updater : public QObject
{
    Q_OBJECT
public:
    explicit Updater(QObject *parent = nullptr);

    // Runs after the event loop has returned: writes and starts the replacement script when the
    // update collected any commands during the run.
    void runUpdateScript();

private:
    QStringList m_updateScript;
};
