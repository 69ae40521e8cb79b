# Makes a program's man page and compresses it as Debian ships man pages
# (gzip -9n: best compression, no name or time stamp). Run as a script:
#   cmake -DGZIP=... -DOUTPUT=page.1.gz -DPAGE=page.1 -P man_page.cmake
#   cmake -DGZIP=... -DOUTPUT=page.1.gz -DHELP2MAN=... -DPROGRAM=... -DVERSION=... -DNAME=...
#         [-DHELP_OPTION=--help] -P man_page.cmake
# PAGE names a page written by hand; without it the page is made by
# help2man from the program's HELP_OPTION output (--help-all by default).
# help2man knows the headings Files: and Environment: but makes any other
# "Heading:" a subsection; "Exit status:" becomes the EXIT STATUS section
# of man-pages(7).
set(required GZIP OUTPUT)
if(NOT DEFINED PAGE)
  list(APPEND required HELP2MAN PROGRAM VERSION NAME)
endif()
foreach(variable IN LISTS required)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake: ${variable} is not set")
  endif()
endforeach()
if(NOT DEFINED HELP_OPTION)
  set(HELP_OPTION --help-all)
endif()

string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
if(DEFINED PAGE)
  configure_file(${PAGE} ${plain} COPYONLY)
else()
  execute_process(
    COMMAND ${HELP2MAN} --no-info --section=1 --help-option=${HELP_OPTION}
      --version-string=${VERSION} --name=${NAME} ${PROGRAM}
    OUTPUT_VARIABLE page
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "help2man failed on ${PROGRAM}")
  endif()
  string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" page "${page}")
  file(WRITE "${plain}" "${page}")
endif()

execute_process(COMMAND ${GZIP} -9nc ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()
