#!/usr/bin/env bash
# The README's test command exactly as it stands (warnings as errors through CXXFLAGS), then the
# same unit tests in one process, shuffled and three times over, so that no test leans on
# another's leftovers.
# shellcheck source=.ci/common.sh
source "$(dirname "$0")/../common.sh"

command=$(readme_test_command)
echo "$command"
rm -rf build
CXXFLAGS=-Werror CXX=g++ bash -c "$command"
no_program_left build
build/unit_tests --gtest_shuffle --gtest_repeat=3 --gtest_brief=1
no_program_left build
