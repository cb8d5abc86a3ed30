# Shared build helpers.

# Warnings for our own targets; -Werror only when BRELVO_WERROR is on (CI).
function(brelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(BRELVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# brelvo_add_test(NAME <name> SOURCES <files...> LIBS <libs...>)
# One Qt Test executable registered with CTest; runs offscreen with its own HOME.
function(brelvo_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test brelvo_test_support ${T_LIBS})
  brelvo_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_CONTROLS_STYLE=Material;BRELVO_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
