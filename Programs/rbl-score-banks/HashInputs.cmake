# Writes OUT, a header naming the SHA-256 of the files in INPUTS (their names relative to ROOT and
# their contents), so the generator knows whether banks it rendered before would come out the same.
# The header is rewritten only when the hash changes. INPUTS is separated by "|".
string(REPLACE "|" ";" inputs "${INPUTS}")
set(text "")
foreach(input ${inputs})
    file(SHA256 ${input} digest)
    file(RELATIVE_PATH name ${ROOT} ${input})
    string(APPEND text "${name} ${digest}\n")
endforeach()
string(SHA256 hash "${text}")
set(header "// Generated: the hash of the score bank generator's inputs.\n#pragma once\n#define RBL_SCORE_BANK_INPUTS_HASH \"${hash}\"\n")
if(EXISTS ${OUT})
    file(READ ${OUT} old)
endif()
if(NOT old STREQUAL header)
    file(WRITE ${OUT} "${header}")
endif()
