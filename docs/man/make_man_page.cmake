# cmake -DSCDOC=... -DSOURCE=page.1.scd -DOUTPUT=page.1 -P make_man_page.cmake:
# turns a manual page from scdoc's form into roff (gzip then packs it).
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
