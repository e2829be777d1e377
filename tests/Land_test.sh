#!/usr/bin/env bash
# The lander (scripts/land) on a small repository of the test's own, whose build is a stand-in
# that fails when the checkout holds broken.txt and notes which files of the checkout each build
# finds written since the build before it:
#   tests/Land_test.sh ROOT
# Checked: a branch made before main moved lands without rewriting the files main changed since
# its base (ninja would recompile them); a batch keeps its order, refuses a branch that does not
# rebase cleanly ("conflict"), tries its branches one by one when it fails ("failed LOG",
# "landed"), and leaves out commits main already holds; the fuzz replay and the benchmarks' short
# run follow the tests, and a branch that fails only there does not land; a branch dropped while
# it builds reads "dropped"; main only ever fast-forwards.
set -uo pipefail
root="$(cd "${1:?usage: tests/Land_test.sh ROOT}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export LAND_DIR="$work/land" LAND_TEST_WRITTEN="$work/written.log"
repo="$work/repo"
failures=0

fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
expect_equal() {  # p_what p_expected p_actual
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
commit_file() {  # p_file p_text p_message: writes and commits one file on the current branch
  printf '%s\n' "$2" > "$1" && git add "$1" && git commit -q -m "$3"
}
status_of() { cat "$LAND_DIR/status/$1" 2>/dev/null; }

git init -q -b main "$repo"
cd "$repo" || exit 1
git config user.name lander-test
git config user.email lander-test@localhost
mkdir scripts
cp "$root/scripts/land" scripts/land
# The stand-in build: compares each tracked file's inode and time with the last build's list.
cat > scripts/build <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/debug
: > build/debug/CTestTestfile.cmake
git ls-files -z | xargs -0 stat -c '%n %i %.9Y' | sort > build/debug/files.new
if [ -f build/debug/files ]; then
  comm -13 build/debug/files build/debug/files.new | cut -d' ' -f1 | sed 's/^/written /' >> "$LAND_TEST_WRITTEN"
fi
mv build/debug/files.new build/debug/files
echo build >> "$LAND_TEST_WRITTEN"
# A branch dropped while its build runs: the drop arrives, and the build fails.
if [ -e drop-me.txt ]; then touch "$LAND_DIR/drop/$(cat drop-me.txt)"; exit 1; fi
[ ! -e broken.txt ]
EOF
chmod +x scripts/build
# The stand-in fuzz replay, which CI runs after the tests: fails when the checkout holds
# fuzz-broken.txt.
cat > scripts/fuzz <<'EOF'
#!/usr/bin/env bash
cd "$(dirname "$0")/.."
echo "fuzz $*" >> "$LAND_TEST_WRITTEN"
[ ! -e fuzz-broken.txt ]
EOF
chmod +x scripts/fuzz
# The stand-in short run of the benchmarks, which CI runs last: fails when the checkout holds
# bench-broken.txt.
cat > scripts/bench-short <<'EOF'
#!/usr/bin/env bash
cd "$(dirname "$0")/.."
echo "bench" >> "$LAND_TEST_WRITTEN"
[ ! -e bench-broken.txt ]
EOF
chmod +x scripts/bench-short
echo build/ > .gitignore
for name in a b c d; do echo "$name" > "$name.txt"; done
git add . && git commit -q -m base

git checkout -q -b one main && commit_file a.txt a-one "one changes a"
git checkout -q -b two main && commit_file b.txt b-two "two changes b"
git checkout -q -b three two && commit_file c.txt c-three "three changes c"
git checkout -q -b clash main && commit_file a.txt a-clash "clash changes a"
git checkout -q -b broken main && commit_file broken.txt broken "broken breaks the build"
git checkout -q -b fuzzy main && commit_file fuzz-broken.txt fuzzy "fuzzy breaks the fuzz replay"
git checkout -q -b benchy main && commit_file bench-broken.txt benchy "benchy breaks a benchmark"
git checkout -q -b dropped main && commit_file drop-me.txt dropped "dropped is dropped while it builds"
git checkout -q main

land() { "$repo/scripts/land" "$@" > "$work/land.out" 2>&1; }

# The first landing builds the tree anew, then replays the fuzz inputs and runs the benchmarks'
# short mode after the tests.
land one || fail "one did not land: $(cat "$work/land.out")"
expect_equal "one's status" landed "$(status_of one)"
expect_equal "main after one" "$(git rev-parse one)" "$(git rev-parse main)"
expect_equal "one's steps" "build build fuzz replay bench" "$(grep -v '^written' "$LAND_TEST_WRITTEN" | paste -sd' ')"

# A branch that breaks only the fuzz replay does not land.
main_before="$(git rev-parse main)"
land fuzzy && fail "the lander landed a branch whose fuzz replay fails"
case "$(status_of fuzzy)" in
  failed*) ;;
  *) fail "fuzzy's status: expected 'failed LOG', got '$(status_of fuzzy)'" ;;
esac
expect_equal "main after fuzzy" "$main_before" "$(git rev-parse main)"

# Nor does one that breaks only a benchmark's short run.
land benchy && fail "the lander landed a branch whose benchmark short run fails"
case "$(status_of benchy)" in
  failed*) ;;
  *) fail "benchy's status: expected 'failed LOG', got '$(status_of benchy)'" ;;
esac
expect_equal "main after benchy" "$main_before" "$(git rev-parse main)"

# A branch dropped while it builds reads "dropped", in its status and in the lander's log.
land dropped && fail "the lander reported success for a dropped branch"
expect_equal "dropped's status" dropped "$(status_of dropped)"
grep -q "dropped: failed" "$work/land.out" && fail "the lander logged the dropped branch as failed"
grep -q "^dropped: dropped" "$work/land.out" || fail "the caller was not told the branch was dropped"

# two was made before one landed: its rebase writes b.txt alone, not a.txt back to its base's text
# and then to main's.
: > "$LAND_TEST_WRITTEN"
two_tip="$(git rev-parse two)"
land two || fail "two did not land: $(cat "$work/land.out")"
expect_equal "two's status" landed "$(status_of two)"
expect_equal "the files two's build found written" "written b.txt" "$(grep '^written' "$LAND_TEST_WRITTEN" | sort -u)"
expect_equal "a.txt after two" a-one "$(git show main:a.txt)"
expect_equal "b.txt after two" b-two "$(git show main:b.txt)"
expect_equal "the branch two itself" "$two_tip" "$(git rev-parse two)"

# One batch, taken in the queue's order (broken, clash, three): clash does not rebase, the batch
# fails on broken, and its branches are tried one by one. three still holds two's old commit,
# which main already has in another form: it is left out.
main_before="$(git rev-parse main)"
land clash three broken && fail "the lander reported success for a batch with a conflict and a broken build"
expect_equal "clash's status" conflict "$(status_of clash)"
expect_equal "three's status" landed "$(status_of three)"
case "$(status_of broken)" in
  "failed $LAND_DIR/logs/"*) [ -s "$(status_of broken | cut -d' ' -f2)" ] || fail "broken's failure log is empty" ;;
  *) fail "broken's status: expected 'failed LOG', got '$(status_of broken)'" ;;
esac
expect_equal "the commits three added to main" "three changes c" "$(git log --format=%s "$main_before..main")"
expect_equal "main's parent after three" "$main_before" "$(git rev-parse main~1)"
expect_equal "a.txt after the batch" a-one "$(git show main:a.txt)"
expect_equal "c.txt after the batch" c-three "$(git show main:c.txt)"
[ -z "$(git ls-tree main broken.txt)" ] || fail "broken.txt reached main"
expect_equal "the branch two after the batch" "$two_tip" "$(git rev-parse two)"
expect_equal "the branches' own commits" "clash changes a" "$(git log -1 --format=%s clash)"
[ -z "$(git -C "$LAND_DIR/tree" status --porcelain)" ] || fail "the integration tree is left with changes"
[ ! -d "$(git -C "$LAND_DIR/tree" rev-parse --git-path rebase-merge)" ] || fail "the integration tree is left in a rebase"
[ -z "$(find "$LAND_DIR/queue" "$LAND_DIR/taken" -mindepth 1)" ] || fail "branches are left in the queue"

if [ "$failures" -gt 0 ]; then
  echo "the lander's test: $failures failed (the last lander's output below)"
  cat "$work/land.out"
  exit 1
fi
echo "the lander's test: passed"
