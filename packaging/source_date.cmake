# Read by cpack before it packs: one time for every file and archive member, so that one commit always
# gives the same package bytes. A SOURCE_DATE_EPOCH from the environment wins; then the last commit's
# time; outside a git checkout, the date of the changelog's newest entry.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()

execute_process(COMMAND git -C "${CPACK_HINGECUT_SOURCE_DIR}" log -1 --format=%ct
  OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_failed)
if(git_failed OR NOT source_date MATCHES "^[0-9]+$")
  file(STRINGS "${CPACK_HINGECUT_SOURCE_DIR}/packaging/changelog" signature REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^ -- .*>  " "" signature_date "${signature}")
  execute_process(COMMAND date -d "${signature_date}" +%s
    OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT source_date MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no time for the package's files: neither git nor the changelog's date gave one; "
    "set SOURCE_DATE_EPOCH")
endif()
set(ENV{SOURCE_DATE_EPOCH} "${source_date}")
