# The ending both QML checks share: nothing read is a fault of the check
# itself; any fault found stops the build with the list.
function(brelvo_qml_check_report files faults missing heading)
  if(NOT files)
    message(FATAL_ERROR "${missing}")
  endif()
  if(faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "${heading}:\n  ${text}")
  endif()
endfunction()
