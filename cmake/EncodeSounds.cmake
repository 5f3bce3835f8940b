# Encodes every sound/<name>.wav of a packer input folder to sound/<name>.ogg with oggenc, with a
# fixed serial number so that the same sound always gives the same bytes. A sound whose Ogg file
# is newer than its WAVE is left alone.
#
# Usage: cmake -DDIR=<folder> -P EncodeSounds.cmake
cmake_minimum_required(VERSION 3.25)
find_program(QX_OGGENC oggenc REQUIRED)
file(GLOB waves ${DIR}/sound/*.wav)
foreach(wave ${waves})
  string(REGEX REPLACE "\\.wav$" ".ogg" ogg ${wave})
  if(EXISTS ${ogg} AND ${ogg} IS_NEWER_THAN ${wave})
    continue()
  endif()
  execute_process(COMMAND ${QX_OGGENC} --quiet --serial 20240611 --quality 4 --output ${ogg} ${wave}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "oggenc failed on ${wave}")
  endif()
endforeach()
