# Fails when a method that QML can call takes or returns a list of values
# (QList<double>, QList<int>, ...): qmlcachegen of Qt 6.4 types such an
# argument as one value, so QML compiled to C++ cannot pass the list ("Could
# not convert argument"), while the byte code of the ci preset can. Such a
# method takes or returns QVariantList instead.
# cmake -DQML_DIR=<build>/qml -P QmlListArguments.cmake
file(GLOB_RECURSE files ${QML_DIR}/Brelvo/*.qmltypes)
set(faults)
foreach(f IN LISTS files)
  file(STRINGS ${f} lines)
  set(component)
  set(method)
  foreach(line IN LISTS lines)
    if(line MATCHES "^        name: \"([^\"]+)\"")
      set(component ${CMAKE_MATCH_1})
    elseif(line MATCHES "^        Method {$")
      set(method "?")
    elseif(line MATCHES "^        Method { name: \"([^\"]+)\".*isList: true")
      list(APPEND faults "${component}.${CMAKE_MATCH_1} returns a list")
    elseif(method AND line MATCHES "^            name: \"([^\"]+)\"")
      set(method ${CMAKE_MATCH_1})
    elseif(method AND line MATCHES "^            isList: true")
      list(APPEND faults "${component}.${method} returns a list")
    elseif(method AND line MATCHES "Parameter { name: \"([^\"]+)\".*isList: true")
      list(APPEND faults "${component}.${method} takes a list (${CMAKE_MATCH_1})")
    elseif(line MATCHES "^        }$")
      set(method)
    endif()
  endforeach()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/QmlCheckReport.cmake)
brelvo_qml_check_report("${files}" "${faults}" "no qmltypes under ${QML_DIR}/Brelvo"
  "Methods called from QML with a list of values (take or return QVariantList)")
