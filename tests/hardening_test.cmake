# The program is built with the hardening Debian builds its packages with:
# a position-independent program, full RELRO and BIND_NOW (read by readelf
# from the program's headers), the stack protector and fortified libc calls
# (hardening-check, from Debian's devscripts, which checks all of these).
#   cmake -DZEL=<the built zel> -P hardening_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

run(readelf --file-header --program-headers --dynamic --wide ${ZEL})
check("out MATCHES \"Type: +DYN \"" "${ZEL} is not a position-independent program:\n${out}")
check("out MATCHES \"GNU_RELRO\"" "${ZEL} has no RELRO segment")
check("out MATCHES \"\\\\(FLAGS\\\\) +BIND_NOW\" OR out MATCHES \"\\\\(FLAGS_1\\\\) +Flags: [A-Z ]*NOW\""
      "${ZEL} is not bound at once (no BIND_NOW): RELRO is only partial")

# Control-flow protection is not asked for: Debian 12's start files and
# libstdc++ are built without it, so no program linked there carries the
# mark (nor is it in Debian 12's hardening=+all).
find_program(HARDENING_CHECK hardening-check REQUIRED)
execute_process(COMMAND ${HARDENING_CHECK} --nocfprotection ${ZEL} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
message(STATUS "${out}")
check("status EQUAL 0" "hardening-check finds ${ZEL} not hardened (${status}):\n${out}${err}")
