# One bounded fuzzer run, as a test: cmake -DFUZZER=... -DSEEDS=<dir>
# -DDICT=<file> -DWORK=<dir> -DSECONDS=<n> -P run_fuzzer.cmake
# What the run finds goes to a fresh work directory; the committed seeds are
# only read. A crash or a failed check fails the test and leaves its input
# in the work directory.
# The dictionary and the seeds help where they are; a run goes on without
# them. The first corpus folder is the one libFuzzer adds to.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus)
set(dict)
if(EXISTS ${DICT})
  set(dict -dict=${DICT})
endif()
set(seeds)
if(IS_DIRECTORY ${SEEDS})
  set(seeds ${SEEDS})
endif()
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
          ${dict} -artifact_prefix=${WORK}/ ${WORK}/corpus ${seeds}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(GLOB found ${WORK}/crash-* ${WORK}/leak-* ${WORK}/timeout-* ${WORK}/oom-*)
  message(FATAL_ERROR "${FUZZER} failed (${status}); its input: ${found}\n"
                      "replay it with: ${FUZZER} <input>")
endif()
