#!/usr/bin/env bash
# The copies of the prompt runner beside a program and inside a bundle follow the runner: after a change
# to the runner alone, building the program (or the bundle) leaves a copy equal to the runner just built,
# though neither relinks. Played on a small project that places a stand-in runner as the real build does
# (framework/prompt/prompt_runner_copy.cmake).
# Usage: runner_copy_check.sh <source dir> <cmake> <C++ compiler> <ninja>
set -euo pipefail
source_dir=$1
cmake=$2
compiler=$3
ninja=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project=$work/project
build=$work/build
mkdir -p "$project"

cat > "$project/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.22)
project(runner_copy_check CXX)
add_executable(tarragon-prompt runner.cpp)
set_target_properties(tarragon-prompt PROPERTIES RUNTIME_OUTPUT_DIRECTORY \${CMAKE_BINARY_DIR}/runner)
include("$source_dir/framework/prompt/prompt_runner_copy.cmake")
# Two programs in one folder share a copy; the module's copy goes into its bundle.
add_executable(program program.cpp)
add_executable(other_program program.cpp)
set_target_properties(program other_program PROPERTIES RUNTIME_OUTPUT_DIRECTORY \${CMAKE_BINARY_DIR}/app)
tarragon_place_prompt_runner(program)
tarragon_place_prompt_runner(other_program)
add_library(bundle MODULE module.cpp)
set_target_properties(bundle PROPERTIES LIBRARY_OUTPUT_DIRECTORY \${CMAKE_BINARY_DIR}/Check.vst3/Contents/x86_64-linux)
tarragon_place_prompt_runner(bundle)
PROJECT
echo 'int main() { return 1; }' > "$project/runner.cpp"
echo 'int main() { return 0; }' > "$project/program.cpp"
echo 'int module_value() { return 0; }' > "$project/module.cpp"

run() {
  if ! "$@" > "$work/out.txt" 2>&1; then
    echo "FAIL: $*"
    cat "$work/out.txt"
    exit 1
  fi
}
runner=$build/runner/tarragon-prompt
beside_program=$build/app/tarragon-prompt
in_bundle=$build/Check.vst3/Contents/x86_64-linux/tarragon-prompt
# The copy is the runner as last built.
expect_current() {
  if ! cmp -s "$runner" "$2"; then
    echo "FAIL: after $1, ${2#"$build"/} is not the runner just built"
    exit 1
  fi
}

run "$cmake" -S "$project" -B "$build" -G Ninja -DCMAKE_MAKE_PROGRAM="$ninja" -DCMAKE_CXX_COMPILER="$compiler"
run "$cmake" --build "$build"
expect_current "the first build" "$beside_program"
expect_current "the first build" "$in_bundle"

# The runner alone changes: a build of the program, then one of the bundle.
version=2
for target in program bundle; do
  copy=$beside_program
  [[ $target == program ]] || copy=$in_bundle
  echo "int main() { return $version; }" > "$project/runner.cpp"
  run "$cmake" --build "$build" --target "$target"
  status=0
  "$runner" || status=$?
  if [[ $status -ne $version ]]; then
    echo "FAIL: building $target did not rebuild the runner"
    exit 1
  fi
  expect_current "a change to the runner and a build of $target" "$copy"
  version=$((version + 1))
done
echo "OK: the copies beside the program and in the bundle follow the runner"
