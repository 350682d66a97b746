# cmake -DPROGRAM=<executable> -DOUTPUT=<file> -P CaptureStdout.cmake
# Runs the program and stores its standard output in the file; fails if the program fails or
# writes nothing, so that an empty text can never make two passes agree.
get_filename_component(directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
execute_process(COMMAND ${PROGRAM} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} failed: ${result}")
endif()
file(SIZE ${OUTPUT} size)
if(size EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} wrote nothing")
endif()
