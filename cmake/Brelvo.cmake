# Shared build helpers.
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/HeaderCheck.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/SourceUnits.cmake)

# Warnings for our own targets; -Werror only when BRELVO_WERROR is on (CI).
function(brelvo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  if(BRELVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # The library's header check (brelvo_check_headers) is made here, in the
  # library's own folder, where the imported targets it links are seen.
  get_target_property(type ${target} TYPE)
  if(BRELVO_HEADER_CHECK AND type STREQUAL "STATIC_LIBRARY")
    add_library(${target}_headers OBJECT)
    target_link_libraries(${target}_headers PRIVATE $<TARGET_PROPERTY:${target},LINK_LIBRARIES>)
  endif()
endfunction()

# QtTest defines its build and source folders per test folder, which would
# make the shared precompiled header unusable; no test looks them up.
function(brelvo_test_flags target)
  brelvo_warnings(${target})
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# moc for a test's own sources, run on each file alone: a test's classes
# need nothing from its includes, and following the include path cost moc
# seconds per test where the file alone takes milliseconds. Tests have no
# forms, so they need no autogen step at all.
function(brelvo_test_moc target)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  foreach(src IN LISTS ARGN)
    get_filename_component(path ${src} ABSOLUTE)
    file(STRINGS ${path} meta REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    if(NOT meta)
      continue()
    endif()
    get_filename_component(name ${src} NAME_WE)
    if(src MATCHES "\\.cpp$")
      set(out ${out_dir}/${name}.moc)
    else()
      set(out ${out_dir}/moc_${name}.cpp)
      target_sources(${target} PRIVATE ${out})
    endif()
    add_custom_command(OUTPUT ${out}
      COMMAND Qt6::moc ${path} -o ${out}
      DEPENDS ${path} Qt6::moc
      COMMENT "moc ${src} for ${target}" VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  if(outputs)
    target_include_directories(${target} PRIVATE ${out_dir})
    add_custom_target(${target}_moc DEPENDS ${outputs})
    add_dependencies(${target} ${target}_moc)
  endif()
endfunction()

# brelvo_add_test(NAME <name> SOURCES <files...> LIBS <libs...>)
# One Qt Test executable registered with CTest; runs offscreen with its own HOME.
# With BRELVO_TEST_GROUPS a test whose one source ends in QTEST_MAIN or
# QTEST_GUILESS_MAIN takes its class's name as first argument, so that
# brelvo_group_tests can move it into its folder's grouped program.
function(brelvo_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  brelvo_test_moc(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test brelvo_test_support ${T_LIBS})
  brelvo_test_flags(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${BRELVO_TEST_TIMEOUT_FACTOR}")
  set(command ${T_NAME})
  if(BRELVO_TEST_GROUPS)
    brelvo_test_group_class(${T_NAME} "${T_SOURCES}" class)
    if(class)
      set_target_properties(${T_NAME} PROPERTIES BRELVO_TEST_CLASS ${class} BRELVO_TEST_PROGRAM ${T_NAME})
      brelvo_test_group_unit(${T_NAME} 1)
      set(command "$<TARGET_FILE:$<TARGET_PROPERTY:${T_NAME},BRELVO_TEST_PROGRAM>>" ${class})
      set_property(GLOBAL APPEND PROPERTY BRELVO_GROUPABLE_TESTS ${T_NAME})
    endif()
  endif()
  add_test(NAME ${T_NAME} COMMAND ${command})
  set_target_properties(${T_NAME} PROPERTIES BRELVO_TEST_COMMAND "${command}")
  # Every window of a test draws in software: an OpenGL context on a busy
  # machine can fail to start. Qt Test's own limit for one function is the
  # program's, so a slower build (the sanitizers') moves both.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;QT_QUICK_CONTROLS_STYLE=Material;BRELVO_BINARY_DIR=${CMAKE_BINARY_DIR};BRELVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};QTEST_FUNCTION_TIMEOUT=${T_TIMEOUT}000")
endfunction()

# brelvo_add_test_run(<name> <test>): one more CTest entry that runs the
# test of brelvo_add_test as it does, wherever its class is linked, with its
# time-out (other properties, such as the environment, are set by the caller).
function(brelvo_add_test_run name test)
  get_target_property(command ${test} BRELVO_TEST_COMMAND)
  add_test(NAME ${name} COMMAND ${command})
  get_test_property(${test} TIMEOUT timeout)
  set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout})
endfunction()

# The class a test's one source runs through QTEST_MAIN or QTEST_GUILESS_MAIN;
# nothing for a test with a main() of its own or several sources.
function(brelvo_test_group_class test sources out)
  set(${out} "" PARENT_SCOPE)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources n)
  if(NOT n EQUAL 1)
    return()
  endif()
  get_filename_component(path ${sources} ABSOLUTE)
  file(STRINGS ${path} main REGEX "^QTEST_(GUILESS_)?MAIN\\([A-Za-z0-9_]+\\)")
  if(main MATCHES "\\(([A-Za-z0-9_]+)\\)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endif()
endfunction()

# Test sources compiled <batch> to a unit, each after TestGroup.h, so their
# QTEST_MAIN registers the class with the main() of brelvo_test_group_main;
# with the header check, in units that hide nothing (cmake/SourceUnits.cmake).
function(brelvo_test_group_unit target batch)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch}
    UNITY_BUILD_CODE_BEFORE_INCLUDE "#include <TestGroup.h>")
  if(BRELVO_HEADER_CHECK AND batch GREATER 1)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    set(generated ${sources})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_BINARY_DIR}/")
    list(FILTER generated INCLUDE REGEX "^${CMAKE_BINARY_DIR}/")
    # A group built without the precompiled header sees nothing beforehand.
    get_target_property(no_pch ${target} DISABLE_PRECOMPILE_HEADERS)
    set(seen ${BRELVO_TEST_PCH_SEEN})
    if(no_pch)
      set(seen)
    endif()
    brelvo_source_units(${target} "${sources}" "${generated}" "${seen}" ${batch} n FRONT)
  endif()
  target_link_libraries(${target} PRIVATE brelvo_test_group_main)
  # File-local types in a test class's fields, once the source is included
  # by its unit.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Each test folder's tests linked into one program, their sources compiled a
# few to a unit: a test source spends most of its compile loading the shared
# precompiled header, which a unit then loads once for several. Every test
# keeps its own CTest entry (the program runs the class it is given), its
# timeout and its folder. A test whose definitions clash with another's of
# its folder stays a program of its own.
function(brelvo_group_tests)
  get_property(tests GLOBAL PROPERTY BRELVO_GROUPABLE_TESTS)
  set(keys)
  set(nopch_keys)
  foreach(t IN LISTS tests)
    get_target_property(no_pch ${t} DISABLE_PRECOMPILE_HEADERS)
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_BINARY_DIR}/")
    get_target_property(dir ${t} SOURCE_DIR)
    get_filename_component(source ${sources} ABSOLUTE BASE_DIR ${dir})
    get_source_file_property(skip ${source} TARGET_DIRECTORY ${t} SKIP_PRECOMPILE_HEADERS)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/tests ${dir})
    string(MAKE_C_IDENTIFIER "${rel}" key)
    if(no_pch OR skip)
      # Its one source is its unit: the source's skip is the target's. Those
      # of a folder (the journeys: a QApplication each, which the shared
      # header is built without) still share units of their own.
      set_target_properties(${t} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
      set(key ${key}_nopch)
      list(APPEND nopch_keys ${key})
    endif()
    list(APPEND members_${key} ${t})
    list(APPEND keys ${key})
  endforeach()
  list(REMOVE_DUPLICATES keys)
  foreach(key IN LISTS keys)
    set(members)
    set(sources)
    set(libs)
    set(includes)
    set(defs)
    set(deps)
    foreach(t IN LISTS members_${key})
      get_target_property(t_defs ${t} COMPILE_DEFINITIONS)
      set(clash OFF)
      foreach(d IN LISTS t_defs)
        string(REGEX REPLACE "=.*" "" name "${d}")
        foreach(known IN LISTS defs)
          string(REGEX REPLACE "=.*" "" known_name "${known}")
          if(known_name STREQUAL name AND NOT known STREQUAL d)
            set(clash ON)
          endif()
        endforeach()
      endforeach()
      if(clash)
        continue()
      endif()
      list(APPEND members ${t})
      if(t_defs)
        list(APPEND defs ${t_defs})
      endif()
      get_target_property(dir ${t} SOURCE_DIR)
      get_target_property(t_sources ${t} SOURCES)
      foreach(s IN LISTS t_sources)
        if(NOT IS_ABSOLUTE "${s}")
          set(s ${dir}/${s})
        endif()
        # The member's own moc output: the group runs moc for itself.
        if(NOT s MATCHES "^${CMAKE_BINARY_DIR}/")
          list(APPEND sources ${s})
        endif()
      endforeach()
      get_target_property(t_libs ${t} LINK_LIBRARIES)
      list(APPEND libs ${t_libs})
      get_target_property(t_includes ${t} INCLUDE_DIRECTORIES)
      if(t_includes)
        list(FILTER t_includes EXCLUDE REGEX "_moc$")
        list(APPEND includes ${t_includes})
      endif()
      get_target_property(t_deps ${t} MANUALLY_ADDED_DEPENDENCIES)
      if(t_deps)
        list(APPEND deps ${t_deps})
      endif()
    endforeach()
    list(LENGTH members n)
    if(n LESS 2)
      continue()
    endif()
    foreach(v sources libs includes defs deps)
      list(REMOVE_DUPLICATES ${v})
    endforeach()
    set(group tst_group_${key})
    if(key IN_LIST nopch_keys)
      # Named after its folder where that has no other group.
      string(REGEX REPLACE "_nopch$" "" plain ${key})
      if(NOT plain IN_LIST keys)
        set(group tst_group_${plain})
      endif()
    endif()
    add_executable(${group} ${sources})
    if(key IN_LIST nopch_keys)
      set_target_properties(${group} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
    endif()
    set_target_properties(${group} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/groups)
    # After moc, whose output joins the units.
    brelvo_test_moc(${group} ${sources})
    brelvo_test_group_unit(${group} ${BRELVO_TEST_UNITY_BATCH})
    target_link_libraries(${group} PRIVATE ${libs})
    target_include_directories(${group} PRIVATE ${includes})
    target_compile_definitions(${group} PRIVATE ${defs})
    brelvo_test_flags(${group})
    if(deps)
      add_dependencies(${group} ${deps})
    endif()
    foreach(t IN LISTS members)
      set_target_properties(${t} PROPERTIES EXCLUDE_FROM_ALL ON BRELVO_TEST_PROGRAM ${group})
    endforeach()
  endforeach()
endfunction()

# ---- build speed ----
# Most of a translation unit's time is spent parsing Qt's headers, so each
# library of ours with several sources gets a precompiled header of the Qt
# headers every one of them uses, and all tests share one of QtTest's.
set(BRELVO_LIB_PCH_HEADERS
  <QObject> <QString> <QStringList> <QByteArray> <QList> <QHash> <QMap> <QVariant>
  <QDateTime> <QJsonObject> <QJsonArray> <QJsonDocument> <QJsonValue> <QDebug> <QTimer>
  <QPointer> <QDir> <QFile> <memory> <functional> <optional>)
set(BRELVO_TEST_PCH_HEADERS <QtTest> <QSignalSpy> <QNetworkAccessManager> <QNetworkReply>
  <QCoro/QCoroTask> <QCoro/QCoroNetworkReply>)
# The Qt classes those show every unit (cmake/HeaderCheck.cmake): the
# library one shows most of QtCore.
set(BRELVO_LIB_PCH_SEEN QtCore)
set(BRELVO_TEST_PCH_SEEN QtCore QtTest QNetworkAccessManager QNetworkReply)

# Collects the targets defined in a folder and below.
function(brelvo_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    brelvo_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(brelvo_cpp_source_count target out)
  get_target_property(sources ${target} SOURCES)
  set(n 0)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  set(${out} ${n} PARENT_SCOPE)
endfunction()

# The byte code qmlcachegen writes for one QML or JavaScript file: an array
# in a namespace of its own after <QtQml/qqmlprivate.h>.
set(BRELVO_QML_BYTECODE_SOURCE "/\\.rcc/qmlcache/[^/]+/[^/]+_(qml|js|mjs)\\.cpp$")

# Our own sources of a library compiled a few to a unit: the Qt and
# template code they share is then compiled once per unit, not per source.
# So is the byte code of its QML files, whose compile is mostly the header
# and the precompiled header. Other generated sources stay alone; a source
# whose file-local names clash with another's is marked
# SKIP_UNITY_BUILD_INCLUSION where it is listed.
function(brelvo_unity_build target units_out)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH dir_rel ${CMAKE_SOURCE_DIR} ${dir})
  set(alone ${BRELVO_UNITY_ALONE})
  list(FILTER alone INCLUDE REGEX "^${dir_rel}/")
  set(merged 0)
  set(units 0)
  set(ours)
  set(generated)
  set(tail)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.cpp$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE "${s}")
      set(s ${dir}/${s})
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${s})
    if(s MATCHES "${BRELVO_QML_BYTECODE_SOURCE}")
      math(EXPR merged "${merged} + 1")
      list(APPEND generated ${s})
    elseif(BRELVO_HEADER_CHECK AND s MATCHES "_qmltyperegistrations\\.cpp$")
      list(APPEND tail ${s})
    elseif(NOT rel MATCHES "^(src|libs|app|tests)/" OR rel IN_LIST alone)
      set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      math(EXPR units "${units} + 1")
    else()
      math(EXPR merged "${merged} + 1")
      list(APPEND ours ${s})
    endif()
  endforeach()
  # moc's collection file (and with the header check the QML type
  # registration) would each parse the library's headers once more in a
  # compile of their own: <target>_tail.cpp includes them instead, and ends
  # the last unit, after every source (a unit lists its files in the order
  # of the target's sources, where the registration comes first).
  get_target_property(automoc ${target} AUTOMOC)
  get_target_property(bin ${target} BINARY_DIR)
  if(automoc)
    list(APPEND tail ${bin}/${target}_autogen/mocs_compilation.cpp)
  endif()
  set(tail_unit)
  if(tail)
    set(tail_unit ${bin}/${target}_tail.cpp)
    list(TRANSFORM tail REPLACE "(.+)" "#include \"\\1\"\n" OUTPUT_VARIABLE text)
    string(JOIN "" text ${text})
    file(CONFIGURE OUTPUT ${tail_unit} CONTENT "${text}")
    target_sources(${target} PRIVATE ${tail_unit})
    set_source_files_properties(${tail} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
  if(BRELVO_HEADER_CHECK)
    brelvo_source_units(${target} "${ours}" "${generated}" "${BRELVO_LIB_PCH_SEEN}" ${BRELVO_UNITY_BATCH} n)
    math(EXPR units "${units} + ${n}")
    if(tail_unit)
      math(EXPR last "${n} - 1")
      set_source_files_properties(${tail_unit} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP unit_${last})
    endif()
  else()
    math(EXPR units "${units} + (${merged} + ${BRELVO_UNITY_BATCH} - 1) / ${BRELVO_UNITY_BATCH}")
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRELVO_UNITY_BATCH})
  endif()
  set(${units_out} ${units} PARENT_SCOPE)
  # GCC takes coroutine frames holding file-local types for types leaking
  # out of a header once the source is included by the unit.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# The header check of a library (cmake/HeaderCheck.cmake), after the
# precompiled header of <pch> (none when empty); <seen> is what that header
# shows every unit.
function(brelvo_check_headers target pch seen)
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  set(headers)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.h$")
      continue()
    endif()
    get_filename_component(path ${s} ABSOLUTE BASE_DIR ${dir})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${path})
    if(rel MATCHES "^(src|libs|app|tests)/")
      list(APPEND headers ${path})
    endif()
  endforeach()
  set(check ${target}_headers)
  if(NOT TARGET ${check})
    return()
  endif()
  set(stubs)
  if(headers)
    brelvo_header_units("${headers}" "${seen}" units)
    set(u 0)
    while(u LESS units_COUNT)
      set(text "")
      foreach(h IN LISTS units_${u})
        string(APPEND text "#include \"${h}\"\n")
      endforeach()
      set(stub ${CMAKE_BINARY_DIR}/header_check/${target}/unit_${u}.cpp)
      file(CONFIGURE OUTPUT ${stub} CONTENT "${text}")
      list(APPEND stubs ${stub})
      math(EXPR u "${u} + 1")
    endwhile()
  else()
    set(stubs ${CMAKE_BINARY_DIR}/header_check/${target}/none.cpp)
    file(CONFIGURE OUTPUT ${stubs} CONTENT "// no headers\n")
  endif()
  target_sources(${check} PRIVATE ${stubs})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
  target_include_directories(${check} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
  target_compile_options(${check} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
  # Loading a precompiled header costs a header a fraction of parsing Qt's:
  # a library without one of its own borrows the shared one.
  if(headers AND pch)
    target_precompile_headers(${check} REUSE_FROM ${pch})
  endif()
endfunction()

# Called once at the end of the top-level CMakeLists.txt.
function(brelvo_precompile_headers)
  if(BRELVO_TEST_GROUPS)
    brelvo_group_tests()
  endif()
  brelvo_collect_targets(${CMAKE_SOURCE_DIR} targets)
  set(tests)
  set(test_libs)
  set(benches)
  # Our libraries share two precompiled headers of the Qt headers they use,
  # one with QCoro's task for those that link QCoro: each is built once, and
  # loading one costs a unit half a second where parsing the headers costs
  # it four. Each QML module's generated plugin class, plugin import and
  # byte code loader (one file each, three to five seconds of QtQml's
  # headers apiece) share two more; the plugin's two are built as a static
  # plugin, which the headers read.
  foreach(host brelvo_lib_pch brelvo_lib_coro_pch brelvo_qml_pch brelvo_qml_plugin_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/${host}.cpp "// precompiled header host\n")
    add_library(${host} OBJECT ${CMAKE_BINARY_DIR}/${host}.cpp)
    set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
      POSITION_INDEPENDENT_CODE ON)
    brelvo_warnings(${host})
  endforeach()
  target_link_libraries(brelvo_lib_pch PRIVATE Qt6::Core)
  target_precompile_headers(brelvo_lib_pch PRIVATE ${BRELVO_LIB_PCH_HEADERS})
  target_link_libraries(brelvo_lib_coro_pch PRIVATE Qt6::Core QCoro6::Core)
  target_precompile_headers(brelvo_lib_coro_pch PRIVATE ${BRELVO_LIB_PCH_HEADERS} <QCoro/QCoroTask>)
  target_link_libraries(brelvo_qml_pch PRIVATE Qt6::Qml)
  target_precompile_headers(brelvo_qml_pch PRIVATE ${BRELVO_LIB_PCH_HEADERS} <QtQml/qqmlprivate.h>)
  target_link_libraries(brelvo_qml_plugin_pch PRIVATE Qt6::Qml)
  target_compile_definitions(brelvo_qml_plugin_pch PRIVATE QT_PLUGIN QT_STATICPLUGIN QT_DEPRECATED_WARNINGS)
  target_precompile_headers(brelvo_qml_plugin_pch PRIVATE ${BRELVO_LIB_PCH_HEADERS}
    <QtPlugin> <QtQml/qqmlextensionplugin.h>)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    # Test and benchmark code drives the product code; it needs no
    # optimising of its own, and generated QML and resource code needs no
    # debug information (both set by the ci preset).
    get_target_property(dir ${t} SOURCE_DIR)
    if(BRELVO_TEST_CXX_FLAGS AND (dir MATCHES "^${CMAKE_SOURCE_DIR}/(tests|bench)(/|$)" OR t MATCHES "^tst_group_"))
      separate_arguments(flags UNIX_COMMAND "${BRELVO_TEST_CXX_FLAGS}")
      target_compile_options(${t} PRIVATE ${flags})
    endif()
    if(BRELVO_GENERATED_CXX_FLAGS)
      get_target_property(sources ${t} SOURCES)
      list(FILTER sources INCLUDE REGEX "/\\.rcc/(qmlcache/|qrc_)|_qmlcache_loader\\.cpp$")
      # A source with options of its own is left out of its unit.
      if(BRELVO_UNITY_BUILD AND type STREQUAL "STATIC_LIBRARY" AND t MATCHES "^brelvo_" AND NOT t MATCHES "plugin$")
        list(FILTER sources EXCLUDE REGEX "${BRELVO_QML_BYTECODE_SOURCE}")
      endif()
      if(sources)
        set_source_files_properties(${sources} TARGET_DIRECTORY ${t} PROPERTIES COMPILE_OPTIONS "${BRELVO_GENERATED_CXX_FLAGS}")
      endif()
    endif()
    # QML compiled to byte code alone: the engine's JIT runs the bindings,
    # and the compiler skips a C++ unit per QML file.
    get_target_property(uri ${t} QT_QML_MODULE_URI)
    if(BRELVO_QML_BYTECODE_ONLY AND uri)
      set_property(TARGET ${t} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
    set(qml_pch)
    if(t MATCHES "^brelvo_.*(plugin|plugin_init)$" AND (type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "OBJECT_LIBRARY"))
      set(qml_pch brelvo_qml_plugin_pch)
    elseif(BRELVO_QML_BYTECODE_ONLY AND t MATCHES "^brelvo_.*_qmlcache$" AND type STREQUAL "OBJECT_LIBRARY")
      # Byte code only: the loader is its one source.
      set(qml_pch brelvo_qml_pch)
    endif()
    if(qml_pch)
      target_precompile_headers(${t} REUSE_FROM ${qml_pch})
      # Their moc collection file is empty.
      get_target_property(bin ${t} BINARY_DIR)
      set_source_files_properties(${bin}/${t}_autogen/mocs_compilation.cpp
        TARGET_DIRECTORY ${t} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
    if(t MATCHES "^tst_" AND type STREQUAL "EXECUTABLE")
      list(APPEND tests ${t})
    elseif(type STREQUAL "EXECUTABLE" AND dir MATCHES "^${CMAKE_SOURCE_DIR}/(bench|tests)(/|$)")
      # A benchmark, or a program a test runs (a crash test's child, a peer).
      list(APPEND benches ${t})
    elseif(type STREQUAL "STATIC_LIBRARY" AND t MATCHES "^brelvo_" AND NOT t MATCHES "plugin$")
      brelvo_cpp_source_count(${t} n)
      set(unity OFF)
      if(BRELVO_UNITY_BUILD AND n GREATER_EQUAL 3)
        brelvo_unity_build(${t} n)
        set(unity ON)
      endif()
      # The moc collection file loads it too: a full one then parses in a
      # third of the time. The header check borrows it, and a library
      # without one the one with QCoro's task. A library of one unit loads it
      # too (its moc collection is in that unit); one of a single source
      # would load it twice, for that source and an empty moc collection.
      get_target_property(libs ${t} LINK_LIBRARIES)
      set(pch brelvo_lib_pch)
      if(libs MATCHES "(^|;)QCoro6::")
        set(pch brelvo_lib_coro_pch)
      endif()
      if(unity OR n GREATER_EQUAL 2)
        target_precompile_headers(${t} REUSE_FROM ${pch})
      else()
        set(pch brelvo_lib_coro_pch)
      endif()
      if(BRELVO_HEADER_CHECK)
        if(dir MATCHES "^${CMAKE_SOURCE_DIR}/tests(/|$)")
          list(APPEND test_libs ${t})
        else()
          brelvo_check_headers(${t} ${pch} "${BRELVO_LIB_PCH_SEEN}")
        endif()
      endif()
    endif()
  endforeach()
  if(NOT tests)
    return()
  endif()
  # One precompiled header for every test: same libraries, same definitions.
  file(WRITE ${CMAKE_BINARY_DIR}/brelvo_test_pch.cpp "// precompiled header host\n")
  add_library(brelvo_test_pch OBJECT ${CMAKE_BINARY_DIR}/brelvo_test_pch.cpp)
  if(BRELVO_TEST_CXX_FLAGS)
    separate_arguments(flags UNIX_COMMAND "${BRELVO_TEST_CXX_FLAGS}")
    target_compile_options(brelvo_test_pch PRIVATE ${flags})
  endif()
  target_link_libraries(brelvo_test_pch PRIVATE Qt6::Test brelvo_test_support QCoro6::Network)
  target_precompile_headers(brelvo_test_pch PRIVATE ${BRELVO_TEST_PCH_HEADERS})
  brelvo_test_flags(brelvo_test_pch)
  foreach(t IN LISTS tests)
    target_precompile_headers(${t} REUSE_FROM brelvo_test_pch)
  endforeach()
  foreach(t IN LISTS test_libs)
    # QtTest's headers read QT_WIDGETS_LIB: a library with widgets cannot
    # load the tests' precompiled header.
    get_target_property(libs ${t} LINK_LIBRARIES)
    set(pch brelvo_test_pch)
    if("Qt6::Widgets" IN_LIST libs)
      set(pch "")
    endif()
    brelvo_check_headers(${t} "${pch}" "${BRELVO_TEST_PCH_SEEN}")
    # Built as the tests are, for their precompiled header.
    if(TARGET ${t}_headers)
      target_compile_options(${t}_headers PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR ${flags})
    endif()
  endforeach()
  # A benchmark (or a test's helper program) is a test's size and includes:
  # alone it spent nine tenths of its compile parsing them. The tests' header
  # is valid only where the Qt modules QtTest's headers read are the tests'
  # own (test support brings them; widgets are not among them), so the other
  # benchmarks load the libraries' one. moc runs on their sources as on a test's: with AUTOMOC
  # each compiled a moc collection of its own, empty but for one, loading
  # that header for nothing.
  foreach(t IN LISTS benches)
    brelvo_test_flags(${t})
    get_target_property(sources ${t} SOURCES)
    get_target_property(dir ${t} SOURCE_DIR)
    list(TRANSFORM sources PREPEND ${dir}/ REGEX "^[^/]")
    brelvo_test_moc(${t} ${sources})
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs MATCHES "(^|;)brelvo_test_(support|terminal)(;|$)" AND NOT "Qt6::Widgets" IN_LIST libs)
      target_precompile_headers(${t} REUSE_FROM brelvo_test_pch)
    else()
      target_precompile_headers(${t} REUSE_FROM brelvo_lib_coro_pch)
    endif()
  endforeach()
endfunction()
