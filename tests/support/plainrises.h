// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/car/scopehistory.h"

#include <cmath>
#include <vector>

// The rises through a band that a plain Schmitt trigger sees over values[k] for k in [a, b) clipped to
// [first, values.size()): what ScopeChannel::rises must report, found one value at a time.
inline ScopeChannel::Rises plainRises(const std::vector<double> &values, qint64 first, qint64 a, qint64 b,
                                      double low, double high)
{
    ScopeChannel::Rises r;
    int state = -1;
    qint64 lowSince = -1;
    for (qint64 k = qMax(a, first); k < qMin(b, qint64(values.size())); ++k) {
        const double v = values[size_t(k)];
        if (!std::isfinite(v))
            continue;
        if (state != 1 && v > high) {
            if (state == 0) {
                if (r.count++ == 0) {
                    r.firstAt = k;
                    r.firstFrom = lowSince;
                }
                r.lastAt = k;
                r.lastFrom = lowSince;
            }
            state = 1;
        } else if (state != 0 && v < low) {
            state = 0;
            lowSince = k;
        }
    }
    return r;
}
