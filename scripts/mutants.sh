#!/usr/bin/env bash
# Mutation testing: one-line mutants of the stated numbers and comparisons in source files, each
# built alone in a private copy of the tree and judged by one CTest label's tests. See --help.
set -euo pipefail
exec python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/mutants.py" "$@"
