# Puts the supplied database into the program folder only when none is there:
# the program folder's database holds the user's own word library, which a
# rebuild must never overwrite.
if(NOT EXISTS "${DEST}")
    get_filename_component(dir "${DEST}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SRC}" "${DEST}")
    message(STATUS "Supplied word library installed at ${DEST}")
endif()
