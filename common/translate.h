#pragma once

#include <QCoreApplication>
#include <QString>

// Interface texts are UTF-8 literals translated in the one context the whole window shares.
inline QString trMain(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}
