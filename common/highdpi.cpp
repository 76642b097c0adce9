// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/highdpi.h"

#include <QGuiApplication>

// Sets the scaling attributes Qt reads when the application is made; fractional screen factors
// pass through unrounded.
void HighDpi::enable()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
