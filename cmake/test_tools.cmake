# The programs the tests drive: each test that needs one fails without it, so configuring with the
# tests asked for stops unless every one is there, and names the Debian packages to install.

# Looks PROGRAM up in PATH, as the tests do when they start it; adds NAME and PACKAGES when missing.
macro(check_test_tool program name)
  find_program(HINGECUT_TOOL_${program} ${program} PATHS ENV PATH NO_DEFAULT_PATH)
  if(NOT HINGECUT_TOOL_${program})
    list(APPEND names "${name}")
    list(APPEND packages ${ARGN})
  endif()
endmacro()

# Sets NAMES_VAR to what is missing (names as the README gives them) and PACKAGES_VAR to its packages.
function(find_missing_test_tools names_var packages_var)
  set(names)
  set(packages)
  check_test_tool(tmux tmux tmux)
  check_test_tool(screen "GNU screen" screen)
  # The preview tests read DXF with the system's python3 (/usr/bin/python3, whatever PATH finds
  # first), which is the one Debian's python3-ezdxf serves.
  if(NOT EXISTS /usr/bin/python3)
    list(APPEND names "python3 with ezdxf")
    list(APPEND packages python3 python3-ezdxf)
  else()
    execute_process(COMMAND /usr/bin/python3 -c "import ezdxf" RESULT_VARIABLE no_ezdxf OUTPUT_QUIET ERROR_QUIET)
    if(no_ezdxf)
      list(APPEND names "python3 with ezdxf")
      list(APPEND packages python3-ezdxf)
    endif()
  endif()
  check_test_tool(librecad LibreCAD librecad)
  check_test_tool(rsvg-convert rsvg-convert librsvg2-bin)
  check_test_tool(pdftoppm pdftoppm poppler-utils)
  check_test_tool(man man man-db)
  check_test_tool(groff groff groff-base)
  set(${names_var} "${names}" PARENT_SCOPE)
  set(${packages_var} "${packages}" PARENT_SCOPE)
endfunction()
