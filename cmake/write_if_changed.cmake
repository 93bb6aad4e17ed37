# write_if_changed(<file> <text>): writes the text unless the file holds it
# already. WHY: an unchanged generated source keeps its time, so nothing
# that depends on it is compiled or linked again.

function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()
