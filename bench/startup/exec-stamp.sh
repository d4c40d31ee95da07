#!/bin/sh
# Records the moment of exec (ms since the epoch) in $KELVRA_BENCH_STAMP, then becomes the host.
date +%s%3N > "$KELVRA_BENCH_STAMP"
exec "$KELVRA_BENCH_TARGET"
