# The end of a rule run over a tree as a script (include_rule.cmake, raw_cast_rule.cmake).
# qx_rule_report(<rule> <violations> <clean>): with EXPECT set, the run passes only when the
# violations are exactly the lines of that file (the rule's own test over a fixture tree that breaks
# it); without, it fails naming every violation, or reports the tree clean with the text <clean>.
function(qx_rule_report rule violations clean)
  if(EXPECT)
    file(STRINGS ${EXPECT} expected ENCODING UTF-8)
    if(NOT violations STREQUAL expected)
      list(JOIN expected "\n  " wanted)
      list(JOIN violations "\n  " found)
      message(FATAL_ERROR "${rule}: expected\n  ${wanted}\nfound\n  ${found}")
    endif()
    list(LENGTH violations count)
    message(STATUS "${rule}: ${ROOT} breaks the ${count} expected lines")
    return()
  endif()
  if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "${rule} broken:\n  ${text}")
  endif()
  message(STATUS "${rule}: ${ROOT} clean; ${clean}")
endfunction()
