# The ctest labels of the tests, read by ctest after the tests gtest_discover_tests found (their
# names in unit_tests_TESTS): `ctest -L unit` runs the fast tests alone.
#   stress    storms of signals, concurrent runs and held locks, seconds each
#   pictures  the files read by other programs (ezdxf, LibreCAD, rsvg-convert)
#   terminal  the program in a real terminal (tmux, GNU screen, a pseudo-terminal)
#   unit      every other test: functions in the process, and the program on files and pipes
# A test takes the first label whose pattern matches its name.
set(hingecut_label_patterns
  stress "^(SigtermStorm|SignalsWhileOutputIsBlocked)\\.|^PreviewFiles\\.(SigtermAtAnyMoment|ConcurrentRuns|ALockHeldBy)"
  pictures "\\.(Ezdxf|LibreCad|Rsvg)|^PreviewSheet\\.APolylineWallSheetIsReadPrintedAndRendered$"
  terminal "^(TerminalRun|TerminalTeardown|OtherTerminal|TerminalHabits|ScreenRun|LineEntryTerminal|SignalsAtAQuestion|StopAndContinue|ShellJobs)\\.|(AtA|OnA|ToThe)Terminal")
foreach(test IN LISTS unit_tests_TESTS)
  set(label unit)
  set(patterns ${hingecut_label_patterns})
  while(patterns)
    list(POP_FRONT patterns name pattern)
    if(test MATCHES "${pattern}")
      set(label ${name})
      break()
    endif()
  endwhile()
  set_tests_properties("${test}" PROPERTIES LABELS ${label})
  # A storm or a set of concurrent runs is slow on a loaded machine, not stuck.
  if(label STREQUAL "stress")
    set_tests_properties("${test}" PROPERTIES TIMEOUT 600)
  endif()
endforeach()
