# Compiles one include of a higher layer's header twice: with the include paths of a lower
# layer's library (ROOTS) it must fail for want of the header, and with those of the header's
# own library (ABOVE) it must build, so the failure is the layer rule at work.
#   cmake -DCOMPILER=c++ -DROOTS=dir,dir -DABOVE=dir,dir,dir -DHEADER=services/console.hpp
#         -DWORK=dir -P layer_check.cmake
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")

# Compiles the probe with the comma-separated include paths `roots`.
function(compile_probe roots result errors)
  string(REPLACE "," ";" roots "${roots}")
  set(flags -std=c++20 -fsyntax-only)
  foreach(root IN LISTS roots)
    list(APPEND flags -I${root})
  endforeach()
  execute_process(COMMAND ${COMPILER} ${flags} ${WORK}/probe.cpp
    RESULT_VARIABLE status ERROR_VARIABLE output OUTPUT_QUIET)
  set(${result} ${status} PARENT_SCOPE)
  set(${errors} "${output}" PARENT_SCOPE)
endfunction()

compile_probe("${ROOTS}" below below_errors)
if(below EQUAL 0)
  message(FATAL_ERROR "${HEADER} builds against the direction of the layers")
endif()
if(NOT below_errors MATCHES "No such file|file not found")
  message(FATAL_ERROR "${HEADER} failed for another reason:\n${below_errors}")
endif()

compile_probe("${ABOVE}" above above_errors)
if(NOT above EQUAL 0)
  message(FATAL_ERROR "${HEADER} does not build in its own layer either:\n${above_errors}")
endif()
message(STATUS "${HEADER}: not found below its layer, builds in it")
