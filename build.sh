#!/usr/bin/env bash
# ./build.sh        build everything into build/
# ./build.sh test   build, then run every test
# ./build.sh demo   build, then run the demo job on the bundled sample data
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
case "${1:-}" in
  test) ctest --test-dir build -j"$jobs" --output-on-failure ;;
  demo) exec ./tools/demo.sh build/bin ;;
  "") ;;
  *) echo "usage: $0 [test|demo]" >&2; exit 2 ;;
esac
