# Run with cmake -P. Installs the build tree at BUILD_DIR into WORK_DIR/prefix, then builds and runs
# the consumer program against it, through the CMake package and through pkg-config, after every
# public header has compiled on its own (headers/). With WITH_TASKS the program on the task
# system (Kinetra::tasks, kinetra-tasks.pc) is built and run the same two ways.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
    endif()
    set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_version output how)
    string(STRIP "${output}" output)
    if(NOT output STREQUAL "2.2.2")
        message(FATAL_ERROR "${how}: the consumer printed '${output}', expected 2.2.2")
    endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/kinetra/kinetra.h lib/libkinetra.a lib/cmake/Kinetra/KinetraConfig.cmake
        lib/cmake/Kinetra/KinetraConfigVersion.cmake lib/pkgconfig/kinetra.pc)
    if(NOT EXISTS ${prefix}/${f})
        message(FATAL_ERROR "the install lacks ${f}")
    endif()
endforeach()

# The package puts only include/ on a consumer's path, never the folders inside include/kinetra.
file(READ ${prefix}/lib/pkgconfig/kinetra.pc pc)
if(pc MATCHES "-I[^ \n]*/kinetra")
    message(FATAL_ERROR "kinetra.pc exports an inner include folder:\n${pc}")
endif()

# Both ways of consuming the package pass on the engine's floating-point option: the inline math
# of the headers runs in the consumer's objects.
if(NOT pc MATCHES "Cflags:[^\n]* -ffp-contract=off")
    message(FATAL_ERROR "kinetra.pc does not pass on -ffp-contract=off:\n${pc}")
endif()
file(READ ${prefix}/lib/cmake/Kinetra/KinetraTargets.cmake targets)
if(NOT targets MATCHES "INTERFACE_COMPILE_OPTIONS \"[^\"]*-ffp-contract=off")
    message(FATAL_ERROR "the CMake package does not pass on -ffp-contract=off")
endif()

run(${CMAKE_COMMAND} -S ${HEADERS_DIR} -B ${WORK_DIR}/headers -DCMAKE_PREFIX_PATH=${prefix})
include(ProcessorCount)
ProcessorCount(jobs)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/headers -j ${jobs})

run(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/consumer -DCMAKE_PREFIX_PATH=${prefix}
    -DWITH_TASKS=${WITH_TASKS})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/consumer)
expect_version("${run_output}" "find_package")
if(WITH_TASKS)
    run(${WORK_DIR}/consumer/tasks-consumer)
    expect_version("${run_output}" "find_package, tasks")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs kinetra)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(c++ -std=c++17 ${CONSUMER_DIR}/main.cpp -o ${WORK_DIR}/pc-consumer ${flags})
run(${WORK_DIR}/pc-consumer)
expect_version("${run_output}" "pkg-config")

# The example programs, as a user builds them: through the CMake package, where each one's output
# is checked by its own test, and through pkg-config.
run(${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${WORK_DIR}/examples -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/examples -j ${jobs})
run(${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/examples --output-on-failure)
# The guide's samples, each compiled and run as a program.
find_program(python3 NAMES python3 REQUIRED)
run(${python3} ${GUIDE_DIR}/guide_samples.py ${GUIDE} ${WORK_DIR}/guide-samples)
run(${CMAKE_COMMAND} -S ${GUIDE_DIR} -B ${WORK_DIR}/guide -DCMAKE_PREFIX_PATH=${prefix}
    -DSAMPLES_DIR=${WORK_DIR}/guide-samples)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/guide -j ${jobs})
run(${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/guide --output-on-failure)

# An example on the task system takes its flags from kinetra-tasks (which requires kinetra), and
# exists only where that library is installed.
set(tasks_examples threaded_step)
file(GLOB examples ${EXAMPLES_DIR}/*.cpp)
foreach(example IN LISTS examples)
    get_filename_component(name ${example} NAME_WE)
    set(module kinetra)
    list(FIND tasks_examples ${name} tasks_index)
    if(NOT tasks_index EQUAL -1)
        if(NOT WITH_TASKS)
            continue()
        endif()
        set(module kinetra-tasks)
    endif()
    run(pkg-config --cflags --libs ${module})
    string(STRIP "${run_output}" example_flags)
    separate_arguments(example_flags UNIX_COMMAND "${example_flags}")
    run(c++ -std=c++17 ${example} -o ${WORK_DIR}/pc-${name} ${example_flags})
    run(${WORK_DIR}/pc-${name})
endforeach()

if(WITH_TASKS)
    run(pkg-config --cflags --libs kinetra-tasks)
    string(STRIP "${run_output}" flags)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    run(c++ -std=c++17 ${CONSUMER_DIR}/tasks.cpp -o ${WORK_DIR}/pc-tasks-consumer ${flags})
    run(${WORK_DIR}/pc-tasks-consumer)
    expect_version("${run_output}" "pkg-config, tasks")
endif()
