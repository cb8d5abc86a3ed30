# The unity unit rule (cmake/HeaderCheck.cmake) over tests/layout/handle_units:
# a source that reaches a class only through a handle its header hands out
# (a field, a function's result, a smart pointer, an alias), never naming
# it, stays out of the unit of a source that would lend it the class; one
# that never touches a handle joins that unit.
# Usage: cmake -DSOURCE_DIR=<tree> -P handle_units.cmake
cmake_minimum_required(VERSION 3.25)
set(CMAKE_SOURCE_DIR ${SOURCE_DIR})
include(${SOURCE_DIR}/cmake/HeaderCheck.cmake)
# Every include of the fixture is beside it: no index of the tree's headers.
set_property(GLOBAL PROPERTY BRELVO_HC_INDEXED ON)
set(dir ${CMAKE_CURRENT_LIST_DIR}/handle_units)

set(cases
  "FieldBare apart"
  "ResultMember apart"
  "SharedField apart"
  "ThroughAlias apart"
  "Untouched joins")
set(failed 0)
foreach(c IN LISTS cases)
  separate_arguments(c)
  list(GET c 0 source)
  list(GET c 1 expected)
  _brelvo_hc_units("${dir}/Lender.cpp;${dir}/${source}.cpp" "" 0 units)
  if(units_COUNT EQUAL 1)
    set(got joins)
  else()
    set(got apart)
  endif()
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "${source}.cpp ${got} the lender's unit, expected ${expected}")
    math(EXPR failed "${failed} + 1")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed} case(s) failed")
endif()
