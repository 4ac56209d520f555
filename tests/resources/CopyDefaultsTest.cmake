# A rebuild puts newer defaults beside the host program but never undoes a user's edit:
#   cmake -DSCRIPT=<cmake/CopyDefaults.cmake> -DWORK=<empty folder> -P CopyDefaultsTest.cmake
set(shipped "${WORK}/shipped")
set(bin "${WORK}/bin")
set(stamps "${WORK}/stamps")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${shipped}")

function(build)
    execute_process(COMMAND "${CMAKE_COMMAND}" -DDEST=${bin} -DSTAMPS=${stamps}
                            "-DFILES=${shipped}/VORN.ini;${shipped}/样品标签.rmf"
                            -P "${SCRIPT}"
                    RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "the copy failed: ${rc}")
    endif()
endfunction()

function(expect file text)
    file(READ "${bin}/${file}" got)
    if(NOT got STREQUAL text)
        message(FATAL_ERROR "${file}: expected '${text}', found '${got}'")
    endif()
endfunction()

# The first build copies every default.
file(WRITE "${shipped}/VORN.ini" "[Windows]\nShowImport=1\n")
file(WRITE "${shipped}/样品标签.rmf" "label v1")
build()
expect(VORN.ini "[Windows]\nShowImport=1\n")
expect(样品标签.rmf "label v1")

# The user switches the import off; a newer module ships new defaults of both files.
file(WRITE "${bin}/VORN.ini" "[Windows]\nShowImport=0\n")
file(WRITE "${shipped}/VORN.ini" "[Windows]\nShowImport=1\nShowStockButtons=0\n")
file(WRITE "${shipped}/样品标签.rmf" "label v2")
build()
expect(VORN.ini "[Windows]\nShowImport=0\n")
expect(样品标签.rmf "label v2")

# Built again: still the user's, and the unedited template follows once more.
file(WRITE "${shipped}/样品标签.rmf" "label v3")
build()
expect(VORN.ini "[Windows]\nShowImport=0\n")
expect(样品标签.rmf "label v3")

# A removed file comes back as the current default.
file(REMOVE "${bin}/VORN.ini")
build()
expect(VORN.ini "[Windows]\nShowImport=1\nShowStockButtons=0\n")
file(REMOVE_RECURSE "${WORK}")
