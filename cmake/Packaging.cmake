# What `make install` puts in place and what the Debian package holds: the program (stripped at
# install time), its manual page, the changelog, the copyright file and the example list.
# Everything installed goes through these rules, so install_manifest.txt lists all of it for
# `make uninstall`. The rules form the component duelsort: the package and the tests install that
# component by name, which writes install_manifest_duelsort.txt and leaves the list of a user's
# own `make install` alone.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME duelsort)
install(TARGETS duelsort RUNTIME DESTINATION bin)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The changelog's latest entry is the release being built: its version must be the project's,
# and its signature names the package's maintainer unless DUELSORT_MAINTAINER says otherwise.
file(STRINGS ${CMAKE_SOURCE_DIR}/doc/changelog DUELSORT_CHANGELOG)
list(GET DUELSORT_CHANGELOG 0 heading)
string(REGEX MATCH "^duelsort \\(([^)]+)\\) " heading "${heading}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "doc/changelog's latest entry is not for version ${PROJECT_VERSION}: ${heading}")
endif()
list(FILTER DUELSORT_CHANGELOG INCLUDE REGEX "^ -- ")
list(GET DUELSORT_CHANGELOG 0 signature)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" signature "${signature}")
set(DUELSORT_MAINTAINER "${signature}" CACHE STRING
  "Maintainer named in the Debian package (Name <address>)")

# The manual page gets the project's version. It and the changelog are installed compressed as
# Debian keeps them: gzip -9n, with no name or time stamp inside, so the same text always gives
# the same bytes.
set(DUELSORT_DOC_DIR ${CMAKE_BINARY_DIR}/doc)
configure_file(${CMAKE_SOURCE_DIR}/doc/duelsort.1 ${DUELSORT_DOC_DIR}/duelsort.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/doc/changelog ${DUELSORT_DOC_DIR}/changelog COPYONLY)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
foreach(name duelsort.1 changelog)
  add_custom_command(OUTPUT ${DUELSORT_DOC_DIR}/${name}.gz
    COMMAND ${GZIP_EXECUTABLE} -9nkf ${name}
    DEPENDS ${DUELSORT_DOC_DIR}/${name}
    WORKING_DIRECTORY ${DUELSORT_DOC_DIR}
    VERBATIM)
endforeach()
add_custom_target(duelsort_docs
  DEPENDS ${DUELSORT_DOC_DIR}/duelsort.1.gz ${DUELSORT_DOC_DIR}/changelog.gz)
add_dependencies(duelsort duelsort_docs)

# The rest of Debian's hardening (the compile side is in BuildFlags.cmake): relocations resolved
# and made read-only at start, where the linker takes ELF's -z options (GNU ld, gold, lld; not the
# linker of macOS). Sanitizer and fuzz builds do without.
if(NOT DUELSORT_SANITIZE AND NOT DUELSORT_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" DUELSORT_LINKER_TAKES_RELRO)
  if(DUELSORT_LINKER_TAKES_RELRO)
    target_link_options(duelsort PRIVATE LINKER:-z,relro,-z,now)
  endif()
endif()

# The copyright file in Debian's machine-readable form, made from LICENSE so that the holder and
# the licence text live in one place.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE DUELSORT_LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" DUELSORT_COPYRIGHT "${DUELSORT_LICENSE}")
set(DUELSORT_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${DUELSORT_LICENSE}" "Permission is hereby granted" start)
string(SUBSTRING "${DUELSORT_LICENSE}" ${start} -1 DUELSORT_LICENSE_TEXT)
string(STRIP "${DUELSORT_LICENSE_TEXT}" DUELSORT_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" DUELSORT_LICENSE_TEXT "${DUELSORT_LICENSE_TEXT}")
string(REPLACE "\n" "\n " DUELSORT_LICENSE_TEXT " ${DUELSORT_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)

# A stripped install also drops the compilers' version notes, as Debian's own strip step does,
# where there is an objcopy to do it.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP AND EXISTS \"${CMAKE_OBJCOPY}\")
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/duelsort\" COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${DUELSORT_DOC_DIR}/duelsort.1.gz DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/copyright ${DUELSORT_DOC_DIR}/changelog.gz
  DESTINATION share/doc/duelsort)
install(FILES ${CMAKE_SOURCE_DIR}/examples/fruit.txt DESTINATION share/doc/duelsort/examples)

# `make package`: a Debian package named duelsort_<version>_<arch>.deb, its library
# dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};duelsort;/")
set(CPACK_PACKAGE_NAME duelsort)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "DUELSORT developers")
set(CPACK_PACKAGE_CONTACT "${DUELSORT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rank a list by choosing between every pair of its items")
set(CPACK_PACKAGE_DESCRIPTION [[
DUELSORT turns an unordered list (a text file, one item per line, up to 200
items) into a ranked list by paired comparison: it shows every pair of items
once, the user picks one of each pair, and the items are ranked by how often
they were picked. The ranked list goes to the screen, to a report file or to
a printer.

It is a text-mode program of the PC era, drawn in 80x25 cells and 16 colours
on today's terminals.]])
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package is labelled with the architecture the program was built for, which is the build
# machine's only in a native build: dpkg's name for the compiler's target (its multiarch
# directory, else what it says it makes), or dpkg's own architecture where neither is known.
set(target "${CMAKE_LIBRARY_ARCHITECTURE}")
if(NOT target)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine OUTPUT_VARIABLE target
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
find_program(DPKG_ARCHITECTURE_EXECUTABLE dpkg-architecture)
if(target AND DPKG_ARCHITECTURE_EXECUTABLE)
  execute_process(COMMAND ${DPKG_ARCHITECTURE_EXECUTABLE} -t ${target} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE architecture OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(architecture)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture})
  endif()
endif()
# The default printer is the spooler's lp, so the spooler's client is suggested.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
# DUELSORT_MAINTAINER defaults to the changelog's signature, a placeholder address at example.org:
# whoever builds a package to hand on sets it (-DDUELSORT_MAINTAINER="Name <address>").
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DUELSORT_MAINTAINER}")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
