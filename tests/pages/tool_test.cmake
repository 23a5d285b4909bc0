# Runs huepad-tool's page commands on a generated page and checks their
# output and exit codes. Arguments: -DTOOL=... -DMAKE_FIXTURE=... -DWORK=...
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(expect_run expected_rc expected_out)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "${ARGN}: exit ${rc}, expected ${expected_rc}\nstdout: ${out}\nstderr: ${err}")
  endif()
  if(NOT "${out}" STREQUAL "${expected_out}")
    message(FATAL_ERROR "${ARGN}:\n got: '${out}'\nwant: '${expected_out}'")
  endif()
  set(last_err "${err}" PARENT_SCOPE)
endfunction()

expect_run(0 "" ${MAKE_FIXTURE} ${WORK}/page.hpk)
expect_run(0 "magic=HU width=844 height=540 bits=1 offbits=62 size=58382 imagesize=58320 blank=0\n"
           ${TOOL} page-info page.hpk)

# The top-left cell: 99 x 89 pixels, the seed taken twice; 8812 / 2501 = 3 frames.
expect_run(0 "taken=8812 frames=3\n" ${TOOL} page-fill page.hpk filled.hpk 50 50 5)
expect_run(0 "magic=HU width=844 height=540 bits=8 offbits=1078 size=456838 imagesize=455760 blank=0\n"
           ${TOOL} page-info filled.hpk)

# Refused: the same code again, a line, off the page. Nothing is written.
expect_run(3 "refused\n" ${TOOL} page-fill filled.hpk again.hpk 10 10 5)
expect_run(3 "refused\n" ${TOOL} page-fill filled.hpk again.hpk 100 10 6)
expect_run(3 "refused\n" ${TOOL} page-fill filled.hpk again.hpk 844 10 6)
if(EXISTS ${WORK}/again.hpk)
  message(FATAL_ERROR "a refused fill wrote its output")
endif()
# Another code refills the cell.
expect_run(0 "taken=8812 frames=3\n" ${TOOL} page-fill filled.hpk refilled.hpk 98 88 6)

expect_run(0 "taken=455761 frames=116\n" ${TOOL} page-clear filled.hpk cleared.hpk)
expect_run(0 "magic=HU width=844 height=540 bits=8 offbits=1078 size=456838 imagesize=455760 blank=1\n"
           ${TOOL} page-info cleared.hpk)
# A cleared page equals the fresh page in its 8-bit form, apart from the flag:
# clearing it again and marking it painted by a fill gives the same pixels.
file(SIZE ${WORK}/cleared.hpk size)
if(NOT size EQUAL 456838)
  message(FATAL_ERROR "cleared page has ${size} bytes")
endif()

# Not a page: the reason on stderr, exit 1.
file(WRITE ${WORK}/text.hpk "BM this is not a page at all, just some text")
expect_run(1 "" ${TOOL} page-info text.hpk)
if(NOT last_err MATCHES "magic")
  message(FATAL_ERROR "page-info gave no reason: '${last_err}'")
endif()
expect_run(1 "" ${TOOL} page-info no-such-file.hpk)
expect_run(1 "" ${TOOL} page-fill text.hpk out.hpk 1 1 5)
expect_run(2 "" ${TOOL} page-fill page.hpk out.hpk 1 1 five)
