#!/usr/bin/env bash
# CI starts on a clean machine with nothing but the base system and git: .ci/run must install what it
# needs before it uses any of it. Plays .ci/run against stand-ins: a PATH that holds only base tools and
# git, a setup script that "installs" the toolchain's commands into that PATH, and a dev.sh that only
# records its call. A command used before the setup ran is not found and fails the run.
# Usage: ci_setup_first_check.sh <source dir>
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
repo=$work/repo
bin=$work/bin
log=$work/calls.log
mkdir -p "$repo/.ci" "$repo/scripts" "$bin"
cp "$source_dir/.ci/run" "$repo/.ci/run"

# What a fresh Debian image has: the shell and the core utilities the scripts use, and git.
for tool in bash env dirname xargs nproc cat chmod; do
  ln -s "$(command -v "$tool")" "$bin/$tool"
done

write_recorder() {
  printf '#!%s\necho "%s $*" >> "%s"\n' "$(command -v bash)" "$1" "$log" > "$bin/$1"
  chmod +x "$bin/$1"
}
write_recorder git

# The setup's stand-in provides the commands that its packages install.
cat > "$repo/scripts/setup-deps.sh" <<SETUP
#!$(command -v bash)
echo "setup-deps" >> "$log"
SETUP
for tool in clang-format cmake ctest; do
  printf 'printf %q > %q\n' "#!$(command -v bash)
echo \"$tool \$*\" >> \"$log\"" "$bin/$tool" >> "$repo/scripts/setup-deps.sh"
  printf 'chmod +x %q\n' "$bin/$tool" >> "$repo/scripts/setup-deps.sh"
done
printf '#!%s\necho "dev.sh $*" >> "%s"\n' "$(command -v bash)" "$log" > "$repo/dev.sh"
chmod +x "$repo/scripts/setup-deps.sh" "$repo/dev.sh" "$repo/.ci/run"

status=0
env -i PATH="$bin" HOME="$work" bash "$repo/.ci/run" > "$work/out.txt" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: .ci/run stopped with status $status on a machine that has only what the setup installs:"
  cat "$work/out.txt"
  exit 1
fi
first=$(head -n 1 "$log")
if [[ $first != setup-deps ]]; then
  echo "FAIL: the first thing CI ran was '$first', not the setup"
  exit 1
fi
echo "OK: CI ran the setup first, then: $(tail -n +2 "$log" | cut -d' ' -f1-2 | tr '\n' ',')"
