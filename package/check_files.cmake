# Every file of FILES (paths below STAGE) is in the tree that the install rules laid out there.
foreach(f ${FILES})
  if(NOT EXISTS ${STAGE}/${f})
    message(FATAL_ERROR "the install rules put no ${f} in place under ${STAGE}")
  endif()
endforeach()
