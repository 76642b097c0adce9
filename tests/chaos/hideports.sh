#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a program in a private mount namespace where the machine's own serial ports are /dev/null,
# so that nothing it clicks can reach a real device. Exits 77 (a skip) where no such namespace can be
# made. Sanitizer reports stop the run: an undefined-behaviour report would otherwise only be printed.
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
# LeakSanitizer's check at exit crashes in its own tracer on the dynamic TLS of the map engine's
# threads ("Tracer caught signal 11", every time with some seeds); without following that TLS it
# completes, and still reports leaks of ours.
export ASAN_OPTIONS="intercept_tls_get_addr=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
if [ -z "$PELMORA_PORTS_HIDDEN" ]; then
    export PELMORA_PORTS_HIDDEN=1
    # As root a plain namespace will do; otherwise one in a user namespace of our own.
    for flags in -m -rm; do
        if unshare $flags --propagation private true 2>/dev/null; then
            exec unshare $flags --propagation private sh "$0" "$@"
        fi
    done
    echo "SKIP: no private mount namespace can be made here (unshare -m and unshare -rm refused)"
    exit 77
fi
for dev in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA* /dev/rfcomm*; do
    [ -e "$dev" ] || continue
    if ! mount --bind /dev/null "$dev"; then
        echo "cannot hide $dev"
        exit 1
    fi
done
exec "$@"
