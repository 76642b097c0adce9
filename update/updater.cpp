#include "update/updater.h"

Updater::Updater(QObject *parent)
    : QObject(parent)
{
}

void Updater::runUpdateScript()
{
    if (m_updateScript.isEmpty())
        return;
}
