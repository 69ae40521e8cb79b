# Makes a program's man page from its --help-all output with help2man, then
# compresses it as Debian ships man pages. Run as a script:
#   cmake -DHELP2MAN=... -DPROGRAM=... -DVERSION=... -DNAME=... -DOUTPUT=page.1.gz -P man_page.cmake
# help2man knows the headings Files: and Environment: but makes any other
# "Heading:" a subsection; "Exit status:" becomes the EXIT STATUS section
# of man-pages(7).
foreach(variable IN ITEMS HELP2MAN PROGRAM VERSION NAME OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "man_page.cmake: ${variable} is not set")
  endif()
endforeach()

execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --help-option=--help-all
    --version-string=${VERSION} --name=${NAME} ${PROGRAM}
  OUTPUT_VARIABLE page
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" page "${page}")

string(REGEX REPLACE "\\.gz$" "" plain "${OUTPUT}")
file(WRITE "${plain}" "${page}")
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${plain}" FORMAT raw COMPRESSION GZip)
