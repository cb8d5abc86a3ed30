# Unity units that hide nothing (with BRELVO_HEADER_CHECK, on in the ci
# preset). A unit lends each source what the sources before it included, so
# a source using a type it does not include compiles there and stops every
# build without units. Here a source joins a unit by the header check's rule
# (cmake/HeaderCheck.cmake): only where no earlier source of the unit makes
# visible one of the names it uses that it alone would not see (a type, a
# namespace, a free function of any case, a class it reaches through a
# handle its headers hand out), nor a Qt class its headers only
# declare, and where no earlier source defines one of its own names at
# namespace scope or keeps to itself a name it uses (a helper in its
# unnamed namespace). The libraries' sources and the grouped test programs'
# both.

# <target>'s unity units: <ours> at most <batch> a unit by the rule, then
# <generated> (byte code and moc output, which name none of ours) where a
# unit has room and in units of their own after. <seen> is what the
# target's precompiled header shows every unit. Sets <units_out> to the
# number of units. With FRONT a source may also go before a unit's sources
# (cmake/HeaderCheck.cmake), and the target's sources are put in that order:
# <ours> must be listed in its SOURCES as given.
function(brelvo_source_units target ours generated seen batch units_out)
  _brelvo_hc_units("${ours}" "${seen}" ${batch} units ${ARGN})
  set(count ${units_COUNT})
  if("FRONT" IN_LIST ARGN)
    get_target_property(rest ${target} SOURCES)
    list(REMOVE_ITEM rest ${ours})
    set(ordered)
    set(u 0)
    while(u LESS count)
      list(APPEND ordered ${units_${u}})
      math(EXPR u "${u} + 1")
    endwhile()
    set_property(TARGET ${target} PROPERTY SOURCES ${ordered} ${rest})
  endif()
  set(u 0)
  while(u LESS count)
    list(LENGTH units_${u} size_${u})
    set_source_files_properties(${units_${u}} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP unit_${u})
    math(EXPR u "${u} + 1")
  endwhile()
  set(u 0)
  foreach(s IN LISTS generated)
    while(u LESS count AND size_${u} GREATER_EQUAL batch)
      math(EXPR u "${u} + 1")
    endwhile()
    if(u EQUAL count)
      math(EXPR count "${count} + 1")
      set(size_${u} 0)
    endif()
    math(EXPR size_${u} "${size_${u}} + 1")
    set_source_files_properties(${s} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP unit_${u})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(${units_out} ${count} PARENT_SCOPE)
endfunction()
