// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Benchmarks and pictures are taken offline: unless told otherwise, the GPS map asks a closed local
// port for its tiles. Call before the first window is made.
inline void keepMapTilesLocal()
{
    for (const char *name :
         {"PELMORA_MAP_TILE_URL", "PELMORA_MAP_HYBRID_TILE_URL", "PELMORA_MAP_HYBRID_LABEL_URL"})
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, QByteArray("http://127.0.0.1:9/{z}/{x}/{y}.png"));
}
