#!/usr/bin/env bash
# Configures and builds the project with the release preset, into
# build/release (Release, tests included).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset release
cmake --build --preset release --parallel "$(nproc)"
