# Hardening of the build types a package is made from: the protections Debian's own packages
# carry, each added only when the compiler or linker takes it and the given flags lack it.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

string(TOUPPER "${CMAKE_BUILD_TYPE}" hardening_build_type)
set(hardening_package_types RELEASE RELWITHDEBINFO MINSIZEREL NONE)
if(NOT HINGECUT_HARDENING OR HINGECUT_SANITIZE OR HINGECUT_FUZZ
   OR NOT hardening_build_type IN_LIST hardening_package_types)
  return()
endif()

# What the user or dpkg-buildflags already gave (CXXFLAGS and LDFLAGS end up in these).
set(given_compile_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${hardening_build_type}} ")
set(given_link_flags " ${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${hardening_build_type}} ")

# Adds the compile option FLAG unless the given flags match PATTERN or the compiler refuses FLAG.
function(harden_compile flag pattern)
  if(given_compile_flags MATCHES "${pattern}")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "HINGECUT_CXX_HAS${flag}" accepted)
  check_cxx_compiler_flag("${flag}" ${accepted})
  if(${accepted})
    add_compile_options("${flag}")
  endif()
endfunction()

# Adds the linker option -z,WORD unless the given link flags have it or the linker refuses it.
function(harden_link word)
  if(given_link_flags MATCHES "-z[, ]*${word}[ ,]")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "HINGECUT_LINKER_HAS_z_${word}" accepted)
  check_linker_flag(CXX "LINKER:-z,${word}" ${accepted})
  if(${accepted})
    add_link_options("LINKER:-z,${word}")
  endif()
endfunction()

harden_compile(-fstack-protector-strong " -f(no-)?stack-protector")
harden_compile(-fstack-clash-protection " -f(no-)?stack-clash-protection")
harden_compile(-fcf-protection " -f(no-)?cf-protection")

# Fortified functions need an optimised build; a compiler that defines the macro itself keeps its own.
set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS} -O2")
check_cxx_source_compiles("#ifdef _FORTIFY_SOURCE
#error the compiler defines it already
#endif
int main() { return 0; }" HINGECUT_FORTIFY_NOT_PREDEFINED)
unset(CMAKE_REQUIRED_FLAGS)
if(HINGECUT_FORTIFY_NOT_PREDEFINED AND NOT given_compile_flags MATCHES "_FORTIFY_SOURCE"
   AND (NOT hardening_build_type STREQUAL "NONE" OR given_compile_flags MATCHES " -O([1-9sgz]|fast)? "))
  add_compile_options(-D_FORTIFY_SOURCE=2)
endif()

# Position-independent executables, as compile and link flags from CMake itself.
if(NOT given_compile_flags MATCHES " -f(no-)?(pie|PIE|pic|PIC) ")
  check_pie_supported(OUTPUT_VARIABLE pie_refused LANGUAGES CXX)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  endif()
endif()

harden_link(relro)
harden_link(now)

# Paths of the source folder stay out of the binary, so that two checkouts build the same bytes.
if(NOT given_compile_flags MATCHES " -f(file|debug|macro)-prefix-map=")
  check_cxx_compiler_flag("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." HINGECUT_CXX_HAS_FILE_PREFIX_MAP)
  if(HINGECUT_CXX_HAS_FILE_PREFIX_MAP)
    add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=." "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  endif()
endif()
