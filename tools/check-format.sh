#!/usr/bin/env bash
# Fails when a C++ line that a change touches is not in the style of .clang-format; the lines around it
# are left as they are (the code is not reformatted wholesale).
#
#   tools/check-format.sh [BASE]
#
# The change is what lies between BASE and the working tree. Without BASE: since the branch left main,
# or, on main itself (as in CI's clean clone), the last commit. To mend what it finds:
# git clang-format BASE (rewrites just those lines in the working tree).
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-}"
if [ -z "$base" ]; then
  for ref in main origin/main; do
    base="$(git merge-base HEAD "$ref" 2>/dev/null || true)"
    [ -n "$base" ] && break
  done
  if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
    base="$(git rev-parse --verify --quiet HEAD~1 || git rev-parse HEAD)"
  fi
fi
diff="$(git clang-format --diff --extensions h,cpp "$base" -- 2>&1)" || true
case "$diff" in
  "" | *"no modified files to format"* | *"did not modify any files"*)
    echo "check-format: the lines changed since $(git rev-parse --short "$base") are formatted"
    ;;
  *)
    echo "$diff"
    echo "check-format: lines changed since $(git rev-parse --short "$base") are not formatted (git clang-format $(git rev-parse --short "$base") mends them)" >&2
    exit 1
    ;;
esac
