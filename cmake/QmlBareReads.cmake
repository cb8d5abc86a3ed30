# Fails on a QML statement that only reads a property (`controller.count;`),
# the way a binding was once made to depend on a value it does not use:
# QML compiled to C++ drops such a read, and with it the dependency, so the
# binding never reruns there while the byte code of the ci preset reruns it.
# Make the read part of the expression instead.
# cmake -DSOURCE_DIR=<source> -P QmlBareReads.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.qml ${SOURCE_DIR}/app/*.qml ${SOURCE_DIR}/libs/*.qml)
set(faults)
foreach(f IN LISTS files)
  file(STRINGS ${f} candidates REGEX "^[ \t]*[A-Za-z_$][A-Za-z0-9_$.]*;[ \t]*(//.*)?$")
  if(NOT candidates)
    continue()
  endif()
  file(STRINGS ${f} lines)
  set(n 0)
  set(previous "{")
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    string(REGEX REPLACE "[ \t]*//.*$" "" code "${line}")
    string(STRIP "${code}" code)
    if(code STREQUAL "")
      continue()
    endif()
    # A statement of its own (not the end of an expression begun above)
    # that is a name or a chain of names and nothing else.
    if(code MATCHES "^([A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*);$"
        AND NOT code MATCHES "^(break|continue|return|debugger);$"
        AND NOT previous MATCHES "[-+*/%&|^!=<>?:,(\\[]$")
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      string(REGEX REPLACE ";$" "" read "${code}")
      list(APPEND faults "${rel}:${n}: ${read}")
    endif()
    set(previous "${code}")
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/QmlCheckReport.cmake)
brelvo_qml_check_report("${files}" "${faults}" "no QML under ${SOURCE_DIR}"
  "QML statements that only read a value (compiled bindings drop them)")
