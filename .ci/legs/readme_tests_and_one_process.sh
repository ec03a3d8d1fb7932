#!/usr/bin/env bash
# The README's test command exactly as it stands (warnings as errors through CXXFLAGS), then each
# tier's tests in one process, shuffled and three times over (the stress tier, seconds a test,
# once), so that no test leans on another's leftovers.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

command=$(readme_test_command)
echo "$command"
rm -rf build
CXXFLAGS=-Werror CXX=g++ bash -c "$command"
no_program_left build
for tier in unit program terminal pictures stress; do
  repeat=3
  [[ $tier == stress ]] && repeat=1
  echo "$tier: shuffled in one process, $repeat times"
  "build/${tier}_tests" --gtest_shuffle --gtest_repeat=$repeat --gtest_brief=1
  no_program_left build
done
