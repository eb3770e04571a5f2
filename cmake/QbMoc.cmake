# moc for every target of the project that runs it (AUTOMOC), through cmake/moc-own-includes.sh.in:
# only the project's own include folders reach it.

function(qb_moc_targets_in dir wrapper)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${wrapper}")
        endif()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        qb_moc_targets_in("${subdir}" "${wrapper}")
    endforeach()
endfunction()

# Called once, after every target is made.
function(qb_moc_own_includes)
    get_target_property(QB_MOC_EXECUTABLE Qt6::moc IMPORTED_LOCATION)
    set(QB_MOC_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
    set(QB_MOC_BINARY_DIR "${PROJECT_BINARY_DIR}")
    set(wrapper "${PROJECT_BINARY_DIR}/moc-own-includes.sh")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/moc-own-includes.sh.in" "${wrapper}"
                   @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
    qb_moc_targets_in("${PROJECT_SOURCE_DIR}" "${wrapper}")
endfunction()
